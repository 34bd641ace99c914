// The WAV library through its factory: round trips, hand-made files, damaged headers and the
// codes of the host's streams.
#include "platform/vindel/tests/VindelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NSVindel;
using namespace NSVindelTest;

namespace {

// Drives the library through its factory and streams in memory. Write turns frames into file
// bytes, Open parses bytes into a format and a reader, and ReadAll opens and then reads every
// frame. Round trips chain Write and ReadAll, while the tests of headers build their bytes by hand
// and look at the code Open returns. The reader goes on reading through fSource, which the next
// Open replaces, so a reader is good only until then.
class VindelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        uint32_t code = 0;
        fVindel.reset(Vindel_Create("IVindel", &code));
        // Asserted rather than expected: the tests call through fVindel without looking at it
        // again.
        ASSERT_EQ(code, kVindelNoError);
        ASSERT_TRUE(fVindel);
    }

    CFormat Format(uint32_t channels, uint32_t bits, uint32_t rate = 44100)
    {
        // Fields not set here stay zero, so no instrument is asked for until a test sets
        // fHasInstrument.
        CFormat format{};
        format.fChannels = channels;
        format.fFormatCode = bits;
        format.fSampleRate = rate;
        format.fLoopKind = kLoopKindNone;
        format.fLoopDirection = kLoopForward;
        return format;
    }

    // Samples are interleaved, and a last frame that is not complete would be dropped by the
    // division below.
    Bytes Write(const CFormat& format, const std::vector<float>& frames, const Bytes& app = {})
    {
        CMemoryWriter sink;
        // The chunk carries the address of the data as an integer, so app has to stay alive while
        // the writer is created. Empty data passes a null chunk instead.
        const CAppChunk chunk{reinterpret_cast<uintptr_t>(app.data()), uint32_t(app.size())};
        uint32_t code = 0;
        Owned<IFrameWriter> writer(fVindel->CreateFrameWriter(&sink, &format, app.empty() ? nullptr : &chunk, &code));
        EXPECT_EQ(code, kVindelNoError);
        // The expectation above has already recorded the failure; this only keeps the test from
        // calling through null.
        if (!writer)
            return {};
        EXPECT_EQ(writer->WriteFrames(uint32_t(frames.size() / format.fChannels), frames.data()), kVindelNoError);
        EXPECT_EQ(writer->Finish(), kVindelNoError);
        // Taken after Finish, since a file is complete only then.
        return sink.fBytes;
    }

    // Hands the code back instead of checking it, so that refusals can be tested with the same
    // helper.
    uint32_t Open(const Bytes& bytes, CFormat& format, CAppChunkInfo& app, Owned<IFrameReader>& reader)
    {
        fSource = std::make_unique<CMemoryReader>(bytes);
        uint32_t code = 0;
        reader.reset(fVindel->CreateFrameReader(fSource.get(), fSource->Size(), &format, &app, &code));
        return code;
    }

    std::vector<float> ReadAll(const Bytes& bytes, CFormat& format)
    {
        CAppChunkInfo app{};
        Owned<IFrameReader> reader;
        EXPECT_EQ(Open(bytes, format, app, reader), kVindelNoError);
        // Widened before multiplying, so that the sample count cannot wrap at 32 bits.
        std::vector<float> frames(size_t(format.fFrameCount) * format.fChannels);
        if (reader) {
            EXPECT_EQ(reader->ReadFrames(0, frames.data(), format.fFrameCount), kVindelNoError);
        }
        return frames;
    }

    Owned<IVindel> fVindel;
    std::unique_ptr<CMemoryReader> fSource;
};

} // namespace

TEST(VindelFactory, AcceptsOnlyItsInterfaceName)
{
    // One name differs only in case and one only by an added character, so the comparison must be
    // exact and cover the whole name.
    for (const char* name : {"ivindel", "IVindel2", "", "IPelvo"}) {
        uint32_t code = 0;
        EXPECT_EQ(Vindel_Create(name, &code), nullptr) << name;
        EXPECT_EQ(code, kVindelInvalidArgument);
    }
    uint32_t code = 0;
    EXPECT_EQ(Vindel_Create(nullptr, &code), nullptr);
    Owned<IVindel> vindel(Vindel_Create("IVindel", &code));
    ASSERT_TRUE(vindel);
    EXPECT_TRUE(vindel->IsValid());
    EXPECT_EQ(vindel->Shutdown(0), kVindelNoError);
}

TEST_F(VindelTest, EveryWritableDepthRoundTripsOnTheScale)
{
    // Values the depth holds exactly, with the extremes of its range.
    struct Case
    {
        uint32_t bits;
        float step; // the smallest change the depth keeps
    };
    // The step is 2 to the power of 24 minus the bits, because every depth shares the 24-bit
    // scale: 24 bits move by 1, 16 bits by 256, 8 bits by 65536.
    for (const Case c : {Case{8, 65536.0f}, Case{16, 256.0f}, Case{20, 16.0f}, Case{22, 4.0f}, Case{24, 1.0f}}) {
        SCOPED_TRACE(c.bits);
        std::vector<float> frames;
        // Rounded to whole steps, so no depth loses anything. The peak of 8000000 keeps the sine
        // inside the range of 8388608.
        for (int i = 0; i < 300; ++i)
            frames.push_back(std::round(std::sin(i * 0.05) * 8000000.0f / c.step) * c.step);
        frames.push_back(-8388608.0f);
        // The range is not symmetrical: the top value is one step short of full scale, 8388352 at
        // 16 bits.
        frames.push_back(8388608.0f - c.step);
        const Bytes file = Write(Format(2, c.bits, 48000), frames);
        CFormat format{};
        const std::vector<float> back = ReadAll(file, format);
        EXPECT_EQ(format.fChannels, 2u);
        EXPECT_EQ(format.fFormatCode, c.bits);
        EXPECT_EQ(format.fSampleRate, 48000u);
        // 300 sine samples and the two extremes make 302, or 151 frames of two channels.
        EXPECT_EQ(format.fFrameCount, 151u);
        // Compared exactly, which is fair because a float holds every 24-bit integer.
        EXPECT_EQ(back, frames);
    }
}

TEST_F(VindelTest, WritingRoundsHalfAwayFromZeroAndSaturates)
{
    const std::vector<float> frames = {256.4f, -256.6f, 1e9f, -1e9f, std::nanf("")};
    CFormat format{};
    const std::vector<float> back = ReadAll(Write(Format(1, 16), frames), format);
    // The rounding is on the 24-bit scale, and the low byte is then dropped downwards: -256.6
    // becomes -257, which is -2 steps of 256, or -512. Rounding straight to the nearest 16-bit
    // step would give -256. In the same way 1e9 stops at 8388607 and comes back as 32767 steps,
    // 8388352. Not-a-number becomes silence.
    EXPECT_EQ(back, (std::vector<float>{256.0f, -512.0f, 8388352.0f, -8388608.0f, 0.0f}));
}

TEST_F(VindelTest, LoopsInstrumentAndApplicationDataRoundTrip)
{
    struct Case
    {
        uint32_t kind, direction, start, end;
        uint32_t hasInstrument, base, detune, low, high;
    };
    // A loop with an instrument, a loop alone, a loop that only marks its points, and an
    // instrument alone. The detune crosses as an unsigned value, so -10 is passed in two's
    // complement and must come back with the same bits.
    const Case cases[] = {
        {kLoopKindLooping, kLoopForward, 100, 200, 1, 40, uint32_t(-10), 36, 60},
        {kLoopKindLooping, kLoopForwardBackward, 0, 300, 0, 0, 0, 0, 0},
        {kLoopKindMarkers, kLoopForward, 5, 6, 1, 60, 25, 0, 127},
        {kLoopKindNone, kLoopForward, 0, 0, 1, 127, 0, 12, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CFormat format = Format(1, 24);
        format.fLoopKind = c.kind;
        format.fLoopDirection = c.direction;
        format.fLoopStart = c.start;
        // The end is one past the last frame played. The sampler chunk holds the last frame
        // itself, so 200 stands in the file as 199 and the reader adds one; 5 to 6 is a loop of a
        // single frame.
        format.fLoopEnd = c.end;
        format.fHasInstrument = c.hasInstrument;
        format.fBaseNote = c.base;
        format.fDetune = c.detune;
        format.fLowNote = c.low;
        format.fHighNote = c.high;
        // Five bytes, an odd size: the chunk needs a pad byte, which the size reported below must
        // leave out.
        const Bytes app = {'T', 'E', 'M', 'P', 'O'};
        // 300 frames let the second loop end exactly at the end of the data; with fewer, Finish
        // would refuse it.
        const Bytes file = Write(format, std::vector<float>(300, 0.0f), app);

        CFormat back{};
        CAppChunkInfo info{};
        Owned<IFrameReader> reader;
        ASSERT_EQ(Open(file, back, info, reader), kVindelNoError);
        // The marker kind survives as a play count of one in the sampler chunk.
        EXPECT_EQ(back.fLoopKind, c.kind);
        EXPECT_EQ(back.fLoopDirection, c.direction);
        EXPECT_EQ(back.fLoopStart, c.start);
        EXPECT_EQ(back.fLoopEnd, c.end);
        // A loop alone reads as a sampler's defaults.
        EXPECT_EQ(back.fHasInstrument, 1u);
        EXPECT_EQ(back.fBaseNote, c.hasInstrument ? c.base : 60u);
        EXPECT_EQ(back.fDetune, c.hasInstrument ? c.detune : 0u);
        EXPECT_EQ(back.fLowNote, c.hasInstrument ? c.low : 0u);
        EXPECT_EQ(back.fHighNote, c.hasInstrument ? c.high : 127u);
        ASSERT_EQ(info.fSize, 5u);
        // The position is that of the content, counted from the start of the file, past the
        // chunk's own header.
        EXPECT_EQ(Bytes(file.begin() + info.fPosition, file.begin() + info.fPosition + 5), app);
    }

    CFormat plain{};
    // Starts at nonzero values, so the size checked at the end must have been written by the
    // reader.
    CAppChunkInfo info{1, 1};
    Owned<IFrameReader> reader;
    ASSERT_EQ(Open(Write(Format(1, 16), {0.0f}), plain, info, reader), kVindelNoError);
    EXPECT_EQ(plain.fLoopKind, kLoopKindNone);
    EXPECT_EQ(plain.fHasInstrument, 0u);
    // 253 and the 123 below lie outside the ranges of a note (0 to 127) and a detune (-50 to 50),
    // so they cannot be taken for real data.
    EXPECT_EQ(plain.fBaseNote, 253u);
    EXPECT_EQ(plain.fDetune, 123u);
    EXPECT_EQ(info.fSize, 0u);
}

TEST_F(VindelTest, HandMadeFilesOfEveryReadableEncoding)
{
    struct Case
    {
        const char* name;
        Bytes format;
        Bytes data;
        uint32_t code;
        std::vector<float> frames;
    };
    // A 40-byte format chunk: the 16 plain bytes, then the extension's size of 22, the valid bits,
    // the speaker mask and the sub-format. Here 20 valid bits sit in a three-byte container.
    Bytes extensible = FormatContent(1, 8000, 24, 3, 0xFFFE);
    Put16(extensible, 22);
    Put16(extensible, 20);
    Put32(extensible, 4);
    // The first two bytes are the format tag, 1 for PCM; the other fourteen must match
    // kSubFormatTail, or the file is refused as unsupported.
    const uint8_t pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    extensible.insert(extensible.end(), pcmGuid, pcmGuid + 16);
    Bytes extensibleFloat = extensible;
    // Patched by offset: 14 holds the container bits, 12 the block align, 18 the valid bits and 24
    // the tag inside the sub-format, 3 for float.
    extensibleFloat[14] = 32;
    extensibleFloat[12] = 4;
    extensibleFloat[18] = 32;
    extensibleFloat[24] = 3;

    // The expected frames are on the 24-bit scale. Eight-bit samples are unsigned around 0x80, so
    // 0xFF is 127 * 65536 = 8323072. The 32-bit sample is 128 above the lowest value, and 128 /
    // 256 gives the half in -8388607.5. The 12-bit sample fills a two-byte container and reads as
    // 16 bits: 16 * 256 = 4096. The float 0.5 is half of 8388608.
    const Case cases[] = {
        {"8-bit", FormatContent(1, 8000, 8, 1), {0x80, 0xFF, 0x00, 0x7F}, 8, {0, 8323072, -8388608, -65536}},
        {"16-bit", FormatContent(1, 8000, 16, 2), {0x00, 0x80, 0x01, 0x00}, 16, {-8388608, 256}},
        {"24-bit", FormatContent(1, 8000, 24, 3), {0x5F, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, 24, {1193055, -1}},
        {"32-bit", FormatContent(1, 8000, 32, 4), {0x80, 0x00, 0x00, 0x80}, 24, {-8388607.5f}},
        {"float", FormatContent(1, 8000, 32, 4, 3), {0x00, 0x00, 0x00, 0x3F}, 24, {4194304}},
        {"12-bit", FormatContent(1, 8000, 12, 2), {0x10, 0x00}, 16, {4096}},
        {"extensible 20-bit", extensible, {0x50, 0x34, 0x12}, 20, {1193040}},
        {"extensible float", extensibleFloat, {0x00, 0x00, 0x80, 0xBF}, 24, {-8388608}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chunks;
        PutChunk(chunks, "fmt ", c.format);
        PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O'}); // skipped
        PutChunk(chunks, "data", c.data);
        CFormat format{};
        const Bytes file = WaveFile(chunks);
        const std::vector<float> frames = ReadAll(file, format);
        EXPECT_EQ(format.fFormatCode, c.code);
        EXPECT_EQ(frames, c.frames);

        // The integer reads give the same values where the file holds integers of up to three
        // bytes, and are refused for the others.
        CAppChunkInfo app{};
        Owned<IFrameReader> reader;
        ASSERT_EQ(Open(file, format, app, reader), kVindelNoError);
        // Bits rounded up to whole bytes, as the reader does it: 12 bits give 1 + 1 = 2.
        const uint32_t container = c.format[14] / 8u + (c.format[14] % 8 ? 1 : 0);
        // Filled with 77 so that a read reporting success without writing anything is caught.
        std::vector<int16_t> as16(frames.size(), 77);
        std::vector<int32_t> as24(frames.size(), 77);
        const uint32_t code16 = reader->ReadFramesInt16(0, as16.data(), format.fFrameCount);
        const uint32_t code24 = reader->ReadFramesInt24(0, as24.data(), format.fFrameCount);
        EXPECT_EQ(code16, container <= 2 ? kVindelNoError : kVindelUnsupportedFormat);
        // Narrower samples are widened, so the 24-bit read takes containers of one, two or three
        // bytes; the four-byte integers and the floats are refused.
        EXPECT_EQ(code24, container <= 3 ? kVindelNoError : kVindelUnsupportedFormat);
        for (size_t i = 0; i < frames.size(); ++i) {
            if (code16 == kVindelNoError) {
                EXPECT_EQ(as16[i] * 256, frames[i]) << i;
            }
            if (code24 == kVindelNoError) {
                EXPECT_EQ(float(as24[i]), frames[i]) << i;
            }
        }
    }
}

TEST_F(VindelTest, DamagedAndUnknownFilesAreRefusedByTheirCodes)
{
    // Puts the extra chunks between the format and the data, so the reader walks over them before
    // it finds the samples.
    const auto file = [](const Bytes& format, uint32_t dataSize, const Bytes& extra = {}) {
        Bytes chunks;
        PutChunk(chunks, "fmt ", format);
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        PutId(chunks, "data");
        Put32(chunks, dataSize);
        chunks.insert(chunks.end(), 8, 0);
        return WaveFile(chunks);
    };
    Bytes smplTooManyLoops;
    {
        Bytes content(36, 0);
        // Byte 28 holds the loop count. Two loops need 48 bytes, but only 24 follow the fixed part
        // of 36.
        content[28] = 2; // two loops, room for one
        content.insert(content.end(), 24, 0);
        PutChunk(smplTooManyLoops, "smpl", content);
    }
    Bytes instShort;
    // Four bytes, where the reader needs seven.
    PutChunk(instShort, "inst", {60, 0, 0, 0});
    Bytes riffx = file(FormatContent(1, 8000, 16, 2), 8);
    riffx[3] = 'X';
    Bytes notRiff = riffx;
    notRiff[0] = 'J';
    Bytes noData;
    PutChunk(noData, "fmt ", FormatContent(1, 8000, 16, 2));
    Bytes noFormat;
    PutChunk(noFormat, "data", {0, 0});
    Bytes badId = file(FormatContent(1, 8000, 16, 2), 8);
    // Byte 12 is the first character of the "fmt " id, right after the RIFF header.
    badId[12] = 1;
    Bytes zeroIdFirst; // the first chunk's id is zero bytes
    // PutId copies four bytes by address, so the zeros do not end the id early. An id of zeros
    // passes as padding only once both the format and the data have been found.
    PutChunk(zeroIdFirst, "\0\0\0\0", {});
    PutChunk(zeroIdFirst, "fmt ", FormatContent(1, 8000, 16, 2));
    PutChunk(zeroIdFirst, "data", Bytes(8, 0));
    Bytes zeroIdBeforeData; // zero bytes where a chunk should be, before the data: no padding
    PutChunk(zeroIdBeforeData, "fmt ", FormatContent(1, 8000, 16, 2));
    PutChunk(zeroIdBeforeData, "\0\0\0\0", {});
    PutChunk(zeroIdBeforeData, "data", Bytes(8, 0));
    Bytes cut = file(FormatContent(1, 8000, 16, 2), 8);
    // Three bytes are left after the RIFF header, too few for a chunk header, so the walk ends
    // without a format.
    cut.resize(15);

    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t code;
    };
    // The format cases go wrong in the point they name. 65535 channels of 8 bits state the block
    // align that fits them, so it is the channel limit that refuses them. "block align off" states
    // 2 where two channels of two bytes need 4. Damage gives the bad-format code; a form the
    // library does not read gives the unsupported one.
    const Case cases[] = {
        {"no channels", file(FormatContent(0, 8000, 16, 0), 8), kVindelBadFormat},
        {"65535 channels", file(FormatContent(65535, 8000, 8, 65535), 8), kVindelBadFormat},
        {"block align off", file(FormatContent(2, 8000, 16, 2), 8), kVindelBadFormat},
        {"no rate", file(FormatContent(1, 0, 16, 2), 8), kVindelBadFormat},
        {"short format", file(Bytes(14, 1), 8), kVindelBadFormat},
        {"smpl loop count beyond its chunk", file(FormatContent(1, 8000, 16, 2), 8, smplTooManyLoops),
         kVindelBadFormat},
        {"short inst", file(FormatContent(1, 8000, 16, 2), 8, instShort), kVindelBadFormat},
        {"compressed", file(FormatContent(1, 8000, 4, 2, 2), 8), kVindelUnsupportedFormat},
        {"64-bit float", file(FormatContent(1, 8000, 64, 8, 3), 8), kVindelUnsupportedFormat},
        {"40 bits", file(FormatContent(1, 8000, 40, 5), 8), kVindelUnsupportedFormat},
        {"big-endian RIFX", riffx, kVindelUnsupportedFormat},
        {"not RIFF", notRiff, kVindelBadFormat},
        {"no data", WaveFile(noData), kVindelBadFormat},
        {"no format", WaveFile(noFormat), kVindelBadFormat},
        {"unprintable chunk id", badId, kVindelBadFormat},
        {"chunk id of zero bytes", WaveFile(zeroIdFirst), kVindelBadFormat},
        {"zero bytes before the data", WaveFile(zeroIdBeforeData), kVindelBadFormat},
        {"eleven bytes", Bytes(11, 'R'), kVindelBadFormat},
        {"header cut in a chunk header", cut, kVindelBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFormat format{};
        CAppChunkInfo app{};
        Owned<IFrameReader> reader;
        EXPECT_EQ(Open(c.bytes, format, app, reader), c.code);
        EXPECT_EQ(reader, nullptr);
    }
}

// A recording that stopped leaves a data chunk (and a RIFF chunk) claiming more than the file
// holds: the whole frames that are there are read, and a chunk cut short after the data ends the
// walk.
TEST_F(VindelTest, FilesCutShortReadTheWholeFramesThatAreThere)
{
    const Bytes format = FormatContent(2, 8000, 16, 4);
    Bytes samples;
    // Ten different 16-bit values, five stereo frames of four bytes, so a read that starts at the
    // wrong place shows up.
    for (uint32_t i = 0; i < 10; ++i)
        Put16(samples, 1000 * i + 1);
    // The stated size and the bytes present are set apart on purpose. WaveFile counts the bytes
    // really there, so here the RIFF size stays true and only the data chunk claims too much.
    const auto file = [&](uint32_t stated, size_t present, const Bytes& after) {
        Bytes chunks;
        PutChunk(chunks, "fmt ", format);
        PutId(chunks, "data");
        Put32(chunks, stated);
        chunks.insert(chunks.end(), samples.begin(), samples.begin() + std::ptrdiff_t(present));
        chunks.insert(chunks.end(), after.begin(), after.end());
        return WaveFile(chunks);
    };
    Bytes listCut;
    PutId(listCut, "LIST");
    Put32(listCut, 100);
    listCut.insert(listCut.end(), 3, 'x');
    Bytes riffTooLong = file(20, 20, {});
    // Raises the RIFF size to 65535, far past the end of the file; the reader takes the smaller of
    // the two as the limit.
    riffTooLong[4] = 0xFF;
    riffTooLong[5] = 0xFF;

    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t frames;
    };
    // 18 bytes hold four frames of four bytes, and the two left over are dropped. The size near 4
    // GiB must be compared in 64 bits, or it could wrap and seem to fit.
    const Case cases[] = {
        {"data cut in a frame", file(400, 18, {}), 4},
        {"data cut between frames", file(400, 16, {}), 4},
        {"data size near 4 GiB", file(0xFFFFFFF0, 20, {}), 5},
        {"RIFF longer than the file", riffTooLong, 5},
        {"a chunk after the data cut short", file(20, 20, listCut), 5},
        {"less than a chunk header after the data", file(20, 20, {'L', 'I', 'S'}), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFormat read{};
        const std::vector<float> frames = ReadAll(c.bytes, read);
        ASSERT_EQ(read.fFrameCount, c.frames);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], float(1000 * i + 1) * 256.0f) << i;
    }
}

// Chunk headers are read a block at a time, so a flood of empty chunks costs few reads.
TEST_F(VindelTest, AFloodOfEmptyChunksIsWalkedInAFewReads)
{
    Bytes chunks;
    PutChunk(chunks, "fmt ", FormatContent(1, 8000, 16, 2));
    // 800000 bytes of bare headers, which would take 100000 reads if they were fetched one at a
    // time.
    for (int i = 0; i < 100000; ++i)
        PutChunk(chunks, "junk", {});
    PutChunk(chunks, "data", {1, 0, 2, 0});
    CFormat format{};
    CAppChunkInfo app{};
    Owned<IFrameReader> reader;
    ASSERT_EQ(Open(WaveFile(chunks), format, app, reader), kVindelNoError);
    // Two frames show that the walk got past the flood to the data behind it.
    EXPECT_EQ(format.fFrameCount, 2u);
    // Open made a new stream, so this counts the whole parsing of the header, the format included.
    EXPECT_LT(fSource->fReads, 50);
}

TEST_F(VindelTest, ReaderChecksItsArgumentsAndPassesTheHostsCodesOn)
{
    // Twenty samples in two channels are ten frames, numbered 0 to 9. 256 is one step at 16 bits,
    // hence the 1 and the 256 expected from the integer reads.
    const Bytes file = Write(Format(2, 16), std::vector<float>(20, 256.0f));
    CFormat format{};
    CAppChunkInfo app{};
    Owned<IFrameReader> reader;
    ASSERT_EQ(Open(file, format, app, reader), kVindelNoError);
    float buffer[20];
    EXPECT_EQ(reader->ReadFrames(0, buffer, 0), kVindelNoError);
    // Frames 9 and 10 are asked for, but 10 does not exist: the request is refused whole, not
    // shortened to what is there.
    EXPECT_EQ(reader->ReadFrames(9, buffer, 2), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFrames(0, nullptr, 1), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFrames(9, buffer, 1), kVindelNoError);
    int16_t buffer16[20];
    int32_t buffer24[20];
    EXPECT_EQ(reader->ReadFramesInt16(9, buffer16, 2), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFramesInt24(9, buffer24, 2), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFramesInt16(0, nullptr, 1), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFramesInt24(0, nullptr, 1), kVindelInvalidArgument);
    EXPECT_EQ(reader->ReadFramesInt16(9, buffer16, 1), kVindelNoError);
    EXPECT_EQ(reader->ReadFramesInt24(9, buffer24, 1), kVindelNoError);
    EXPECT_EQ(buffer16[0], 1);
    EXPECT_EQ(buffer24[1], 256);

    // A code of the host's own must come back unchanged from each of the three reads.
    fSource->fAnswer = 100123;
    EXPECT_EQ(reader->ReadFrames(0, buffer, 1), 100123u);
    EXPECT_EQ(reader->ReadFramesInt16(0, buffer16, 1), 100123u);
    EXPECT_EQ(reader->ReadFramesInt24(0, buffer24, 1), 100123u);
    // One of the library's own codes is passed on just the same when a stream answers with it.
    fSource->fAnswer = kVindelBadFormat;
    EXPECT_EQ(reader->ReadFrames(0, buffer, 1), kVindelBadFormat);
    fSource->fAnswer = 5000; // no stream may answer this
    EXPECT_EQ(reader->ReadFrames(0, buffer, 1), kVindelProgrammingError);

    uint32_t code = 0;
    // The stream still answers 5000, so reading from it would not give the invalid-argument code
    // expected here.
    EXPECT_EQ(fVindel->CreateFrameReader(fSource.get(), -1, &format, &app, &code), nullptr);
    EXPECT_EQ(code, kVindelInvalidArgument);
    EXPECT_EQ(fVindel->CreateFrameReader(nullptr, 10, &format, &app, &code), nullptr);
    EXPECT_EQ(code, kVindelInvalidArgument);
}

TEST_F(VindelTest, WriterRefusesWhatItCannotWriteAndKeepsItsOrder)
{
    CMemoryWriter sink;
    uint32_t code = 0;
    struct Case
    {
        CFormat format;
        uint32_t code;
    };
    // An empty loop: the end is one past the last frame, so it has to be greater than the start.
    CFormat loopBackwards = Format(1, 16);
    loopBackwards.fLoopKind = kLoopKindLooping;
    loopBackwards.fLoopStart = 10;
    loopBackwards.fLoopEnd = 10;
    CFormat loopWithoutDirection = Format(1, 16);
    loopWithoutDirection.fLoopKind = kLoopKindLooping;
    loopWithoutDirection.fLoopDirection = 0;
    loopWithoutDirection.fLoopEnd = 10;
    CFormat badNote = Format(1, 16);
    badNote.fHasInstrument = 1;
    badNote.fBaseNote = 128;
    CFormat badDetune = Format(1, 16);
    badDetune.fHasInstrument = 1;
    // One past the limit of 50 cents; a detune further up belongs to the next note, tuned down.
    badDetune.fDetune = 51;
    // 12 bits can be read from a file, where they come back as format code 16, but 12 is not a
    // code that can be written. 40000 channels exceed the limit of 32767.
    const Case cases[] = {
        {Format(1, 12), kVindelUnsupportedFormat},     {Format(0, 16), kVindelUnsupportedFormat},
        {Format(40000, 16), kVindelUnsupportedFormat}, {Format(1, 16, 0), kVindelInvalidArgument},
        {loopBackwards, kVindelInvalidArgument},       {badNote, kVindelInvalidArgument},
        {badDetune, kVindelInvalidArgument},           {loopWithoutDirection, kVindelInvalidArgument},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fVindel->CreateFrameWriter(&sink, &c.format, nullptr, &code), nullptr);
        EXPECT_EQ(code, c.code);
    }
    // Without a loop the direction is not looked at.
    CFormat noLoop = Format(1, 16);
    noLoop.fLoopDirection = 0;
    Owned<IFrameWriter> plainWriter(fVindel->CreateFrameWriter(&sink, &noLoop, nullptr, &code));
    EXPECT_EQ(code, kVindelNoError);

    CFormat looping = Format(1, 16);
    looping.fLoopKind = kLoopKindLooping;
    looping.fLoopStart = 0;
    // The frame count is not known when the writer is created, so whether the loop fits can be
    // judged only in Finish.
    looping.fLoopEnd = 200;
    // Shares the sink with the writer above, which does no harm because this test looks at codes
    // and never at the bytes.
    Owned<IFrameWriter> writer(fVindel->CreateFrameWriter(&sink, &looping, nullptr, &code));
    ASSERT_EQ(code, kVindelNoError);
    const std::vector<float> frames(150, 0.0f);
    EXPECT_EQ(writer->WriteFrames(150, frames.data()), kVindelNoError);
    EXPECT_EQ(writer->Finish(), kVindelIllegalCallSequence); // the loop runs past the frames
    // The refused Finish leaves the writer open: 50 more frames reach the loop's end at 200, and
    // the next Finish succeeds.
    EXPECT_EQ(writer->WriteFrames(50, frames.data()), kVindelNoError);
    EXPECT_EQ(writer->Finish(), kVindelNoError);
    // Once Finish has succeeded the file is closed, and both further frames and a second Finish
    // are out of order.
    EXPECT_EQ(writer->WriteFrames(1, frames.data()), kVindelIllegalCallSequence);
    EXPECT_EQ(writer->Finish(), kVindelIllegalCallSequence);

    // Four bytes at address zero. The format is the one accepted above, so the refusal can come
    // only from this chunk.
    const CAppChunk nowhere{0, 4};
    EXPECT_EQ(fVindel->CreateFrameWriter(&sink, &looping, &nowhere, &code), nullptr);
    EXPECT_EQ(code, kVindelInvalidArgument);
}

TEST_F(VindelTest, OddSizedDataIsPaddedAndTheLayoutIsPlain)
{
    const Bytes file = Write(Format(1, 8), {0.0f, 65536.0f, -65536.0f});
    // The RIFF header, the format chunk of 8 + 16 bytes, the data header, three samples and one
    // pad byte: 48 bytes, with no other chunks.
    ASSERT_EQ(file.size(), 12u + 24u + 8u + 3u + 1u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size is 40 and counts the pad byte; it fits in the lowest byte, so one byte is
    // enough to compare.
    EXPECT_EQ(file[4], file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    // The data size leaves the pad out, unlike the RIFF size.
    EXPECT_EQ(file[40], 3);
    // Silence is 0x80, and one step of 65536 up or down gives 0x81 and 0x7F; the final zero is the
    // pad.
    EXPECT_EQ((Bytes(file.begin() + 44, file.end())), (Bytes{0x80, 0x81, 0x7F, 0x00}));
}
