// Reading AIFF and AIFC files built byte by byte: samples, rates, loops, instrument data,
// application chunks, and every way a file can be wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <tuple>

#include "libs/pelvo/PelvoImpl.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvo;
using namespace NSPelvoTest;

namespace {

// Keeps what one open call answered. The reader goes on reading from its source after the open, so
// the source a test passes in must live as long as this object is read from.
struct COpened
{
    uint32_t fCode = 0;
    CFormat fFormat = {};
    CAppChunk fApp = {};
    std::unique_ptr<IFrameReader> fReader;
};

class PelvoReader : public testing::Test
{
protected:
    // A negative size, the default, stands for the whole source, so a negative size can't reach
    // CreateFrameReader through this helper; a test that needs one has to call it directly.
    COpened Open(CMemoryReader& source, int64_t size = -1)
    {
        COpened o;
        // A start value that none of the expected codes equals, so an open that left the code
        // unwritten would fail the comparison instead of passing by luck.
        o.fCode = 12345;
        o.fReader.reset(
            fPelvo->CreateFrameReader(&source, size < 0 ? source.Size() : size, &o.fFormat, &o.fApp, &o.fCode));
        return o;
    }

    std::unique_ptr<IPelvo> fPelvo{NSPelvoInternal::CreatePelvo("IPelvo", nullptr)};
};

// Checks that samples of every width are scaled by their place in 24 bits: 8-bit values are
// multiplied by 65536 and 16-bit values by 256. So 0x7F becomes 127 x 65536 = 8323072, and 0x7FFF
// becomes 32767 x 256 = 8388352. Whole numbers of 24 bits fit a float exactly, which is why the
// results can be compared for equality.
TEST_F(PelvoReader, SamplesArriveOnTheTwentyFourBitScale)
{
    struct Case
    {
        uint16_t fBits;
        // Being set also turns the form from AIFF into AIFC. With "sowt" the bytes of a sample
        // come low byte first, so 0x00, 0x80 is -32768 and reads as -8388608.
        std::optional<std::string> fCompression;
        Bytes fBytes;
        std::vector<float> fExpected;
        // Equal to the bit depth for big-endian data; little-endian 16-bit has a code of its own,
        // since the depth alone could not tell the two apart.
        uint32_t fFormatCode;
    } cases[] = {
        {8, {}, {0x7F, 0x80, 0x00, 0xFF}, {8323072, -8388608, 0, -65536}, 8},
        {16, {}, {0x80, 0x00, 0x00, 0x01, 0x7F, 0xFF}, {-8388608, 256, 8388352}, 16},
        {16, "sowt", {0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF}, {-8388608, 256, -256}, kFormat16BitLittleEndian},
        {16, "NONE", {0x80, 0x00, 0x00, 0x01}, {-8388608, 256}, 16},
        {20, {}, {0x12, 0x34, 0x5F}, {1193055}, 20},
        {22, {}, {0x12, 0x34, 0x5F, 0x80, 0x00, 0x00}, {1193055, -8388608}, 22},
        {24, {}, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00, 0x01}, {-1, 8388607, 1}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fBits << " bits " << c.fCompression.value_or(""));
        // Depths of 20 and 22 bits are stored in three bytes like 24. Their spare low bits are not
        // masked away: 0x12, 0x34, 0x5F at 20 bits is expected as 0x12345F = 1193055.
        const uint32_t bytesPerSample = c.fBits == 8 ? 1 : c.fBits == 16 ? 2 : 3;
        const uint32_t frames = uint32_t(c.fBytes.size() / bytesPerSample);
        CMemoryReader source(BuildForm({Comm(1, frames, c.fBits, 44100, c.fCompression), Ssnd(c.fBytes)},
                                       c.fCompression ? "AIFC" : "AIFF"));
        COpened o = Open(source);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        EXPECT_EQ(o.fFormat.fFormatCode, c.fFormatCode);
        EXPECT_EQ(o.fFormat.fFrameCount, frames);
        // The cases are mono, so one float per frame is enough.
        std::vector<float> got(frames);
        ASSERT_EQ(o.fReader->ReadFrames(0, got.data(), frames), kPelvoNoError);
        EXPECT_EQ(got, c.fExpected);
    }
}

TEST_F(PelvoReader, RatesAndChannelsComeFromComm)
{
    for (uint32_t rate : {8000u, 11025u, 32000u, 44100u, 48000u, 96000u, 192000u}) {
        // One stereo 16-bit frame takes 2 x 2 = 4 bytes, which is all the sound data COMM promises
        // here.
        CMemoryReader source(BuildForm({Comm(2, 1, 16, rate), Ssnd(Bytes(4))}));
        COpened o = Open(source);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        EXPECT_EQ(o.fFormat.fSampleRate, rate);
        EXPECT_EQ(o.fFormat.fChannels, 2u);
    }
}

TEST_F(PelvoReader, InterleavesFramesAndHonoursTheSoundDataOffset)
{
    const Bytes samples = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    // SSND stands before COMM, so the reader can't rely on knowing the frame size when it meets
    // the sound data. The offset of 6 puts six filler bytes of 0xEE ahead of the first frame.
    CMemoryReader source(BuildForm({Ssnd(samples, 6), Comm(2, 3, 16)}));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    float frames[4];
    // Starts at frame 1, which skips the samples 1 and 2. The next two frames hold 3, 4, 5 and 6,
    // each times 256: 768, 1024, 1280, 1536.
    ASSERT_EQ(o.fReader->ReadFrames(1, frames, 2), kPelvoNoError);
    EXPECT_EQ(std::vector<float>(frames, frames + 4), (std::vector<float>{768, 1024, 1280, 1536}));
}

struct ErrorCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* fName;
    Bytes fFile;
    uint32_t fCode;
};

class PelvoReaderErrors : public PelvoReader, public testing::WithParamInterface<ErrorCase>
{};

TEST_P(PelvoReaderErrors, AnswersTheCode)
{
    CMemoryReader source(GetParam().fFile);
    COpened o = Open(source);
    EXPECT_EQ(o.fCode, GetParam().fCode);
    // A reader must come back exactly when the code is success; a failed open that still returned
    // one would be caught here.
    EXPECT_EQ(o.fReader != nullptr, GetParam().fCode == kPelvoNoError);
}

// Lets a case spell out the first eight bytes of COMM (channels, frame count, bits) and adds a
// valid rate, so that only those fields can be the reason for the answer.
CChunk RawComm(Bytes head)
{
    const Bytes ext = ExtendedRate(44100);
    head.insert(head.end(), ext.begin(), ext.end());
    return {"COMM", head};
}

// The counterpart of RawComm: channels, frames and bits are fixed at 1, 1 and 16, and the case
// gives the ten bytes of the rate.
CChunk CommWithRate(Bytes ext)
{
    Bytes d = {0, 1, 0, 0, 0, 1, 0, 16};
    d.insert(d.end(), ext.begin(), ext.end());
    return {"COMM", d};
}

// Here 1001 answers compression types and bit depths that aren't read, 999 a file that is
// malformed, and 991 success. The rate bytes are an exponent biased by 16383 and a mantissa:
// 0x3FFE gives 0.5, 0x401F gives 2^32, the top bit of 0xC00E makes 44100 negative, and 0x7FFF is
// infinity. A size of 0xFFFFFFF8 taken as signed is -8, which would cancel the 8-byte chunk header
// and leave a walk standing still. SsndWithoutAWholeFrame has 5 bytes where a stereo 24-bit frame
// needs 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelvoReaderErrors,
    testing::Values(
        ErrorCase{"Plain", BuildForm({Comm(1, 2, 16), Ssnd(Bytes(4))}), 991},
        ErrorCase{"AifcNone", BuildForm({Comm(1, 2, 16, 44100, "NONE"), Ssnd(Bytes(4))}, "AIFC"), 991},
        ErrorCase{"LongCommInAiffIsExamined", BuildForm({Comm(1, 2, 16, 44100, "ulaw"), Ssnd(Bytes(4))}), 1001},
        ErrorCase{"SowtInCapitals", BuildForm({Comm(1, 2, 16, 44100, "SOWT"), Ssnd(Bytes(4))}, "AIFC"), 1001},
        ErrorCase{"CompressionCutAtZero",
                  BuildForm({Comm(1, 2, 16, 44100, std::string("sow\0", 4)), Ssnd(Bytes(4))}, "AIFC"), 1001},
        ErrorCase{"SowtNotSixteenBits", BuildForm({Comm(1, 2, 8, 44100, "sowt"), Ssnd(Bytes(4))}, "AIFC"), 999},
        ErrorCase{"TwelveBits", BuildForm({Comm(1, 2, 12), Ssnd(Bytes(4))}), 1001},
        ErrorCase{"ThirtyTwoBits", BuildForm({Comm(1, 2, 32), Ssnd(Bytes(8))}), 1001},
        ErrorCase{"SevenBytes", Bytes(7, 'F'), 999}, ErrorCase{"FormOnly", BuildForm({}), 999},
        ErrorCase{"NoComm", BuildForm({Ssnd(Bytes(4))}), 999},
        ErrorCase{"ShortComm", BuildForm({{"COMM", Bytes(17, 1)}, Ssnd(Bytes(4))}), 999},
        ErrorCase{"CommCutByEndOfFile", BuildForm({{"COMM", Bytes(10, 1), 18}}), 999},
        ErrorCase{"NoChannels", BuildForm({Comm(0, 2, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"NegativeChannels", BuildForm({Comm(-1, 2, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"TooManyFrames", BuildForm({Comm(1, 0x80000000u, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"RateZero", BuildForm({Comm(1, 2, 16, 0), Ssnd(Bytes(4))}), 999},
        ErrorCase{"RateBelowOne", BuildForm({CommWithRate({0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}), Ssnd(Bytes(4))}),
                  999},
        ErrorCase{"RateNegative", BuildForm({CommWithRate({0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), Ssnd(Bytes(4))}),
                  999},
        ErrorCase{"RateInfinite", BuildForm({CommWithRate({0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), Ssnd(Bytes(4))}),
                  999},
        ErrorCase{"RateTooLarge", BuildForm({CommWithRate({0x40, 0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0}), Ssnd(Bytes(4))}),
                  999},
        ErrorCase{"NoSsnd", BuildForm({Comm(1, 2, 16)}), 999},
        ErrorCase{"SsndWithoutAWholeFrame", BuildForm({Comm(2, 3, 24), Ssnd(Bytes(5))}), 999},
        ErrorCase{"SsndOffsetPastTheData", BuildForm({Comm(1, 2, 16), {"SSND", {0, 0, 0, 8, 0, 0, 0, 0, 1, 2, 3, 4}}}),
                  999},
        ErrorCase{"SsndHeaderCutByEndOfFile", BuildForm({Comm(1, 2, 16), {"SSND", {0, 0, 0, 0}, 12}}), 999},
        ErrorCase{"NegativeChunkSizeBeforeComm",
                  BuildForm({{"JUNK", Bytes(4), 0xFFFFFFF8}, Comm(1, 2, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"NoFramesNoSsnd", BuildForm({Comm(1, 0, 16)}), 991},
        ErrorCase{"RawCommWithNegativeFrames",
                  BuildForm({RawComm({0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 16}), Ssnd(Bytes(4))}), 999}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.fName); });

// A source of any size: its header bytes, then bytes made from their position.
class CLargeSource final : public IByteReader
{
public:
    CLargeSource(Bytes header, int64_t size) : fHeader(std::move(header)), fSize(size) {}
    // The shifted terms make distant places differ. Two positions exactly 2^32 apart share their
    // low bits, but bit 32 lands on bit 5 of the result, so an offset cut to 32 bits yields a
    // wrong byte instead of a matching one.
    static uint8_t ByteAt(int64_t position) { return uint8_t(position ^ (position >> 9) ^ (position >> 27)); }
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // Compares the count with what is left after the position instead of adding the two, so a
        // huge count can't overflow the sum.
        if (position < 0 || count < 0 || count > fSize - position)
            return kPelvoReadError;
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (int64_t i = 0; i < count; ++i)
            bytes[i] = position + i < int64_t(fHeader.size()) ? fHeader[size_t(position + i)] : ByteAt(position + i);
        return kPelvoNoError;
    }

private:
    Bytes fHeader;
    int64_t fSize;
};

// The format's sizes are 32-bit and unsigned: a file may hold up to 4 GiB of sound data (as
// long as its frames fit 31 bits), and whatever lies before it.
TEST_F(PelvoReader, FilesOverTwoGiBReadToTheirLastFrame)
{
    struct Case
    {
        const char* fName;
        uint32_t fJunk;   // a chunk of this many bytes before the sound data
        uint32_t fFrames; // 16-bit stereo
    };
    for (const Case& c :
         {Case{"sound data of 3 GiB", 0, 805306368}, Case{"3 GiB before the sound data", 0xC0000000u, 1000},
          Case{"sound data of almost 4 GiB", 0, 1073741800}}) {
        // Nothing of these sizes is allocated: only the headers are in memory, and the other bytes
        // are computed when asked for.
        SCOPED_TRACE(c.fName);
        const uint64_t soundBytes = uint64_t(c.fFrames) * 4;
        const uint64_t junkChunk = c.fJunk == 0 ? 0 : 8 + uint64_t(c.fJunk);
        // The form type, the COMM chunk (8-byte header and 18 bytes), the junk chunk, then SSND's
        // header, its offset and block size fields, and the frames. The largest case comes to 46 +
        // 4294967200 = 4294967246, just under the 32-bit limit.
        const uint64_t formSize = 4 + (8 + 18) + junkChunk + 8 + 8 + soundBytes;
        ASSERT_LE(formSize, 0xFFFFFFFFu);
        // Only COMM is built, but the FORM size already counts everything that follows, so further
        // chunks can be appended behind it.
        Bytes header = BuildForm({Comm(2, c.fFrames, 16)}, "AIFF", uint32_t(formSize));
        // Only the chunk's header is stored. Its size is even, so no pad byte follows and SSND
        // starts right after the junk's last byte.
        if (c.fJunk != 0) {
            PutText(header, "JUNK");
            PutBE32(header, c.fJunk);
        }
        // Where the SSND header begins: 12 + 26 = 38 without junk, and 46 + 3 GiB with it.
        const int64_t junkEnd = int64_t(header.size()) + int64_t(c.fJunk);
        Bytes tail;
        PutText(tail, "SSND");
        PutBE32(tail, uint32_t(8 + soundBytes));
        PutBE32(tail, 0);
        PutBE32(tail, 0);
        // The junk's bytes are made up; the sound data's header is placed after them.
        CLargeSource source(header, int64_t(8 + formSize));
        // Lays a few bytes over another source at a given position. This is how the SSND header
        // can sit 3 GiB into the file without the header vector having to reach that far.
        class CWithSoundHeader final : public IByteReader
        {
        public:
            CWithSoundHeader(IByteReader& inner, int64_t at, Bytes bytes)
                : fInner(inner), fAt(at), fBytes(std::move(bytes))
            {}
            uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
            {
                // The inner source fills the whole buffer first and the overlaid bytes then
                // replace theirs, so a read that covers the header only in part still comes out
                // right.
                const uint32_t code = fInner.ReadAt(position, count, buffer);
                for (int64_t i = 0; code == kPelvoNoError && i < count; ++i)
                    if (position + i >= fAt && position + i < fAt + int64_t(fBytes.size()))
                        static_cast<uint8_t*>(buffer)[i] = fBytes[size_t(position + i - fAt)];
                return code;
            }

        private:
            IByteReader& fInner;
            int64_t fAt;
            Bytes fBytes;
        } file(source, junkEnd, tail);
        CFormat format{};
        CAppChunk app{};
        uint32_t code = 0;
        const std::unique_ptr<IFrameReader> reader(
            fPelvo->CreateFrameReader(&file, int64_t(8 + formSize), &format, &app, &code));
        ASSERT_EQ(code, kPelvoNoError);
        EXPECT_EQ(format.fFrameCount, c.fFrames);
        // The 16 bytes of the SSND header, offset and block size are behind this point, so frame 0
        // starts here.
        const int64_t data = junkEnd + int64_t(tail.size());
        float frames[2 * 10];
        // The last ten frames end exactly at the end of the source, so an offset that is too large
        // fails to read and one that is too small gives other bytes.
        ASSERT_EQ(reader->ReadFrames(c.fFrames - 10, frames, 10), kPelvoNoError);
        for (int i = 0; i < 20; ++i) {
            // Four bytes per stereo frame, then two per sample, with i running over both channels.
            const int64_t at = data + (int64_t(c.fFrames) - 10) * 4 + 2 * i;
            // The cast to int16_t brings back the sign that joining two unsigned bytes loses; the
            // factor of 256 is the 16-bit scale.
            EXPECT_EQ(frames[i], float(int16_t(CLargeSource::ByteAt(at) << 8 | CLargeSource::ByteAt(at + 1))) * 256.0f)
                << i;
        }
    }
    CMemoryReader source(BuildForm({Comm(1, 2, 16), Ssnd(Bytes(4))}));
    CFormat format;
    CAppChunk app;
    uint32_t code = 0;
    // Called without Open, which would turn the negative size into the real one.
    EXPECT_EQ(fPelvo->CreateFrameReader(&source, -1, &format, &app, &code), nullptr);
    EXPECT_EQ(code, kPelvoInvalidArgument);
}

TEST_F(PelvoReader, ReadFramesChecksItsRange)
{
    // COMM with no frames needs no SSND, so the open succeeds and gives a reader over nothing.
    CMemoryReader empty(BuildForm({Comm(1, 0, 16)}));
    COpened o = Open(empty);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    float buffer[2];
    // Asking for no frames at the very end is in range; asking for one is not.
    EXPECT_EQ(o.fReader->ReadFrames(0, buffer, 0), kPelvoNoError);
    EXPECT_EQ(o.fReader->ReadFrames(0, buffer, 1), kPelvoInvalidArgument);

    CMemoryReader source(BuildForm({Comm(1, 2, 16), Ssnd(Bytes(4))}));
    o = Open(source);
    // Frames 1 and 2 are wanted, but the file has only frames 0 and 1.
    EXPECT_EQ(o.fReader->ReadFrames(1, buffer, 2), kPelvoInvalidArgument);
    // First frame plus count wraps to 1 in 32 bits, which would look like a valid end in a file of
    // two frames.
    EXPECT_EQ(o.fReader->ReadFrames(0xFFFFFFFF, buffer, 2), kPelvoInvalidArgument);
    // A null buffer is refused as soon as there is a frame to store, and accepted when the count
    // is zero.
    EXPECT_EQ(o.fReader->ReadFrames(0, nullptr, 1), kPelvoInvalidArgument);
    EXPECT_EQ(o.fReader->ReadFrames(0, nullptr, 0), kPelvoNoError);
    EXPECT_EQ(o.fReader->ReadFrames(1, buffer, 1), kPelvoNoError);
}

// A recording that stopped leaves its sound data (and the FORM) claiming more than the file
// holds, or a sound data chunk shorter than COMM says: the whole frames that are there are read,
// as sox and libsndfile read them, and a loop is kept within them.
TEST_F(PelvoReader, SoundDataCutShortReadsTheWholeFramesThatAreThere)
{
    Bytes samples; // stereo 16-bit, frame k holds k + 1 and -(k + 1)
    for (int k = 0; k < 2000; ++k) {
        PutBE16(samples, uint16_t(k + 1));
        PutBE16(samples, uint16_t(-(k + 1)));
    }
    // Builds a file whose COMM always claims 2000 frames. The stated size goes into SSND's size
    // field and counts the 8 bytes of offset and block size; the present count is how many sample
    // bytes really follow. SSND comes last, so that the file's end is what cuts it.
    const auto file = [&](uint32_t stated, size_t present, std::vector<CChunk> before = {},
                          std::optional<uint32_t> formSize = std::nullopt) {
        Bytes data = {0, 0, 0, 0, 0, 0, 0, 0};
        data.insert(data.end(), samples.begin(), samples.begin() + std::ptrdiff_t(present));
        before.insert(before.begin(), Comm(2, 2000, 16));
        before.push_back({"SSND", data, stated});
        Bytes bytes = BuildForm(before, "AIFF", formSize);
        if (present & 1)
            bytes.pop_back(); // the pad byte of an odd chunk: the file ends in the frame
        return bytes;
    };
    const std::vector<CChunk> loop = {Inst(60, 0, 0, 127, 1, 1, 2), Mark({{1, 100, "a"}, {2, 1800, "b"}})};
    // Both markers lie within COMM's 2000 frames but behind the 1000 that are left after the cut.
    const std::vector<CChunk> loopAfterTheCut = {Inst(60, 0, 0, 127, 1, 1, 2), Mark({{1, 1200, "a"}, {2, 1800, "b"}})};
    struct Case
    {
        const char* fName;
        Bytes fFile;
        uint32_t fFrames;
        uint32_t fLoopKind{kLoopKindNone};
        uint32_t fLoopEnd{0};
    };
    // Each stereo 16-bit frame takes 4 bytes, so 4001 bytes give 1000 frames with one byte over,
    // and 2400 give 600. With 1000 frames left, the loop from 100 to 1800 ends at 1000, while the
    // one that starts at 1200 has nothing left and disappears.
    const Case cases[] = {
        {"cut in a frame", file(8 + 8000, 4001), 1000},
        {"cut between frames", file(8 + 8000, 4000), 1000},
        {"sizes near 4 GiB", file(0xFFFFFFF0u, 2400, {}, 0xFFFFFFF0u), 600},
        {"placeholder sizes of a writer that stopped", file(0xADDE1AB0u, 3000, {}, 0xADDE1AB0u), 750},
        {"a chunk that holds fewer frames than COMM says", file(8 + 400, 400), 100},
        {"the loop cut at the end", file(8 + 8000, 4000, loop), 1000, kLoopKindLooping, 1000},
        {"the loop beyond the end", file(8 + 8000, 4000, loopAfterTheCut), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        CMemoryReader source(c.fFile);
        COpened o = Open(source);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        // Stops the case here if the count is wrong, because the buffer and the loop below take
        // their size from the expected count.
        ASSERT_EQ(o.fFormat.fFrameCount, c.fFrames);
        EXPECT_EQ(o.fFormat.fLoopKind, c.fLoopKind);
        if (c.fLoopKind != kLoopKindNone) {
            EXPECT_EQ(o.fFormat.fLoopStart, 100u);
            EXPECT_EQ(o.fFormat.fLoopEnd, c.fLoopEnd);
        }
        std::vector<float> frames(2 * c.fFrames);
        ASSERT_EQ(o.fReader->ReadFrames(0, frames.data(), c.fFrames), kPelvoNoError);
        for (uint32_t k = 0; k < c.fFrames; ++k) {
            // The value names its frame, so a read that started at the wrong place or swapped the
            // channels would show at once.
            ASSERT_EQ(frames[2 * k], float(k + 1) * 256.0f) << k;
            ASSERT_EQ(frames[2 * k + 1], -float(k + 1) * 256.0f) << k;
        }
        // The range check follows the frames that are there, not COMM's 2000.
        EXPECT_EQ(o.fReader->ReadFrames(c.fFrames, frames.data(), 1), kPelvoInvalidArgument);
    }
    // The offset's bytes come first: what is left of the chunk holds the frames.
    CMemoryReader offset(BuildForm({Comm(1, 2, 16), {"SSND", {0, 0, 0, 2, 0, 0, 0, 0, 9, 9, 0, 7}}}));
    COpened o = Open(offset);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    // SSND holds 12 bytes: 8 of header fields, 2 skipped by the offset, and 2 that remain, which
    // make one of the two frames COMM claims.
    EXPECT_EQ(o.fFormat.fFrameCount, 1u);
    // 6 bytes x 0x2AAAAAAB frames wraps to 2 in 32 bits: the 8 bytes there hold one frame.
    CMemoryReader wraps(BuildForm({Comm(2, 0x2AAAAAABu, 24), Ssnd(Bytes(8))}));
    EXPECT_EQ(Open(wraps).fFormat.fFrameCount, 1u);
    // Frames of other sizes: 24-bit, and AIFC's little-endian 16-bit.
    for (const auto& [comm, type, frames] :
         {std::tuple{Comm(1, 100, 24), "AIFF", 33u}, std::tuple{Comm(1, 100, 16, 44100, "sowt"), "AIFC", 50u}}) {
        // 101 sample bytes hold 33 whole 24-bit frames (99 bytes) or 50 whole 16-bit ones (100
        // bytes), although the chunk claims 300.
        Bytes data(8 + 101, 0);
        CMemoryReader cut(BuildForm({comm, {"SSND", data, 8 + 300}}, type));
        cut.fBytes.pop_back(); // the pad byte: the file ends in the frame
        EXPECT_EQ(Open(cut).fFormat.fFrameCount, frames) << type;
    }
}

// The container is walked once, a block of headers at a time: a flood of empty chunks costs few
// reads.
TEST_F(PelvoReader, AFloodOfEmptyChunksIsWalkedInAFewReads)
{
    std::vector<CChunk> chunks = {Comm(1, 2, 16)};
    // Each empty chunk is a bare 8-byte header, 800000 bytes in all. Reading them one at a time
    // would take at least 100000 reads.
    chunks.insert(chunks.end(), 100000, CChunk("junk", {}));
    chunks.push_back(Ssnd(Bytes{0, 1, 0, 2}));
    CMemoryReader source(BuildForm(chunks));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    EXPECT_EQ(o.fFormat.fFrameCount, 2u);
    // Fewer than 50 reads over that stretch means blocks of more than 16000 bytes on average.
    EXPECT_LT(source.fReads, 50);
}

TEST_F(PelvoReader, LargeReadsEqualSmallReadsWithinBoundedBlocks)
{
    const uint32_t frames = 40000;
    Bytes samples(frames * 2 * 3);
    // The added i / 251 breaks the 256-byte cycle of i * 7, so a block read from a wrong place
    // doesn't easily match the right one.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7 + i / 251);
    CMemoryReader source(BuildForm({Comm(2, frames, 24), Ssnd(samples)}));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    std::vector<float> whole(frames * 2), pieces(frames * 2);
    // Forgets the reads made while opening, so the limit below applies to the sample reads alone.
    source.fLargestRead = 0;
    ASSERT_EQ(o.fReader->ReadFrames(0, whole.data(), frames), kPelvoNoError);
    // At most 32767 samples of 3 bytes, 98301 bytes, in one read. The 240000 bytes of sound
    // therefore need three reads or more, and a block may end inside a stereo frame.
    EXPECT_LE(source.fLargestRead, 32767 * 3);
    // Steps of 999 put the borders of the small reads at other places than those of the large one;
    // the last step has 40 frames.
    for (uint32_t first = 0; first < frames; first += 999)
        ASSERT_EQ(o.fReader->ReadFrames(first, pieces.data() + first * 2, std::min(999u, frames - first)),
                  kPelvoNoError);
    EXPECT_EQ(whole, pieces);
}

TEST_F(PelvoReader, HostFailuresComeBackAsTheirCodes)
{
    // The sound data starts at byte 54 and ends at byte 254.
    const Bytes file = BuildForm({Comm(1, 100, 16), Ssnd(Bytes(200))});
    // The host's own code comes back unchanged in these cases except for 1500, which is answered
    // as 996.
    struct Case
    {
        uint32_t fHostCode;
        uint32_t fResult;
    } cases[] = {{100123, 100123}, {1500, 996}, {999, 999}, {997, 997}, {1000, 1000}};
    for (const Case& c : cases) {
        CMemoryReader atOpen(file);
        // Every read that asks for at least one byte fails, so the open meets the code on its
        // first real read.
        atOpen.FailFrom(0, c.fHostCode);
        EXPECT_EQ(Open(atOpen).fCode, c.fResult) << c.fHostCode;

        CMemoryReader atRead(file);
        COpened o = Open(atRead);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        // Set after the open has succeeded. The 100 frames end at byte 254, beyond the limit, so
        // the code can only come from the sample read itself.
        atRead.FailFrom(100, c.fHostCode);
        float frames[100];
        EXPECT_EQ(o.fReader->ReadFrames(0, frames, 100), c.fResult) << c.fHostCode;
    }
}

struct LoopCase
{
    const char* fName;
    // Placed after SSND in the order given, which lets the table put INST before MARK or behind
    // it.
    std::vector<CChunk> fChunks; // besides COMM (100 frames) and SSND
    uint32_t fKind, fDirection, fStart, fEnd;
    uint32_t fHasInstrument;
};

class PelvoReaderLoops : public PelvoReader, public testing::WithParamInterface<LoopCase>
{};

TEST_P(PelvoReaderLoops, LoopAndInstrumentAsStored)
{
    const LoopCase& c = GetParam();
    std::vector<CChunk> chunks = {Comm(1, 100, 8), Ssnd(Bytes(100))};
    chunks.insert(chunks.end(), c.fChunks.begin(), c.fChunks.end());
    CMemoryReader source(BuildForm(chunks));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    EXPECT_EQ(o.fFormat.fLoopKind, c.fKind);
    EXPECT_EQ(o.fFormat.fLoopDirection, c.fDirection);
    EXPECT_EQ(o.fFormat.fLoopStart, c.fStart);
    EXPECT_EQ(o.fFormat.fLoopEnd, c.fEnd);
    // Tested separately from the loop, because a file can lose its loop and keep its instrument.
    EXPECT_EQ(o.fFormat.fHasInstrument, c.fHasInstrument);
    if (c.fHasInstrument) {
        EXPECT_EQ(o.fFormat.fBaseNote, 48u);
        // The field is unsigned and carries a negative detune as its two's complement bits, so it
        // is cast back before the comparison.
        EXPECT_EQ(int32_t(o.fFormat.fDetune), -10);
        EXPECT_EQ(o.fFormat.fLowNote, 36u);
        EXPECT_EQ(o.fFormat.fHighNote, 60u);
    } else {
        // Without an instrument the fields hold 253 and 123 rather than zero, since 0 is itself a
        // valid note and a valid detune.
        EXPECT_EQ(o.fFormat.fBaseNote, 253u);
        EXPECT_EQ(o.fFormat.fDetune, 123u);
        EXPECT_EQ(o.fFormat.fLowNote, 253u);
        EXPECT_EQ(o.fFormat.fHighNote, 253u);
    }
    float frames[100];
    // Unusable loop or instrument data must not keep the samples from being read.
    EXPECT_EQ(o.fReader->ReadFrames(0, frames, 100), kPelvoNoError);
}

const CChunk kMarks = Mark({{1, 10, "one"}, {2, 90, "two"}});

// The numbers are loop kind, direction, start, end and whether there is an instrument. Play mode 1
// gives 44 and 99, mode 2 gives 44 and 100, and mode 0 with both markers found gives 43. In modes
// 1 and 2 a positive marker id that isn't found drops the instrument too, while an id of zero or
// below, or reversed markers, costs only the loop. Positions are clamped to the 100 frames: 10 to
// 500 becomes 10 to 100, and 300 to 500 becomes empty and is no loop. Notes, play modes or marker
// lists that are out of bounds drop both.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelvoReaderLoops,
    testing::Values(
        LoopCase{"NoInst", {kMarks}, 42, 99, 0, 0, 0},
        LoopCase{"Forward", {kMarks, Inst(48, -10, 36, 60, 1, 1, 2)}, 44, 99, 10, 90, 1},
        LoopCase{"ForwardBackward", {Inst(48, -10, 36, 60, 2, 1, 2), kMarks}, 44, 100, 10, 90, 1},
        LoopCase{"MarkersOnly", {kMarks, Inst(48, -10, 36, 60, 0, 1, 2)}, 43, 99, 10, 90, 1},
        LoopCase{"MarkersOnlyIdMissing", {kMarks, Inst(48, -10, 36, 60, 0, 1, 3)}, 42, 99, 0, 0, 1},
        LoopCase{"MarkersOnlyNoMark", {Inst(48, -10, 36, 60, 0, 1, 2)}, 42, 99, 0, 0, 1},
        LoopCase{"LoopIdMissing", {kMarks, Inst(48, -10, 36, 60, 1, 1, 3)}, 42, 99, 0, 0, 0},
        LoopCase{"LoopBeginIdMissing", {kMarks, Inst(48, -10, 36, 60, 1, 3, 2)}, 42, 99, 0, 0, 0},
        LoopCase{"BackwardBeginIdMissing", {kMarks, Inst(48, -10, 36, 60, 2, 3, 2)}, 42, 99, 0, 0, 0},
        LoopCase{"LoopBeginIdZeroMissing", {kMarks, Inst(48, -10, 36, 60, 1, 0, 2)}, 42, 99, 0, 0, 1},
        LoopCase{"LoopNoMark", {Inst(48, -10, 36, 60, 1, 1, 2)}, 42, 99, 0, 0, 0},
        LoopCase{"LoopIdsZeroNoMark", {Inst(48, -10, 36, 60, 1, 0, 0)}, 42, 99, 0, 0, 1},
        LoopCase{"NegativeMarkerId", {kMarks, Inst(48, -10, 36, 60, 1, 0xFFFF, 2)}, 42, 99, 0, 0, 1},
        LoopCase{"ReversedMarkers", {kMarks, Inst(48, -10, 36, 60, 1, 2, 1)}, 42, 99, 0, 0, 1},
        LoopCase{"EndClampedToFrames",
                 {Mark({{1, 10, "a"}, {2, 500, "b"}}), Inst(48, -10, 36, 60, 1, 1, 2)},
                 44,
                 99,
                 10,
                 100,
                 1},
        LoopCase{"EqualAfterClamping",
                 {Mark({{1, 300, "a"}, {2, 500, "b"}}), Inst(48, -10, 36, 60, 1, 1, 2)},
                 42,
                 99,
                 0,
                 0,
                 1},
        LoopCase{"FirstMarkerWithIdWins",
                 {Mark({{1, 10, "a"}, {1, 20, "b"}, {2, 90, "c"}}), Inst(48, -10, 36, 60, 1, 1, 2)},
                 44,
                 99,
                 10,
                 90,
                 1},
        LoopCase{"NoteOutOfRange", {kMarks, Inst(200, -10, 36, 60, 1, 1, 2)}, 42, 99, 0, 0, 0},
        LoopCase{"PlayModeOutOfRange", {kMarks, Inst(48, -10, 36, 60, 3, 1, 2)}, 42, 99, 0, 0, 0},
        LoopCase{"MarkersOverrunChunk",
                 {{"MARK", {0, 2, 0, 1, 0, 0, 0, 10, 40, 'a'}}, Inst(48, -10, 36, 60, 1, 1, 2)},
                 42,
                 99,
                 0,
                 0,
                 0},
        LoopCase{"MarkCountHuge",
                 {{"MARK", {0xFF, 0xFF, 0, 1, 0, 0, 0, 10, 0, 0}}, Inst(48, -10, 36, 60, 1, 1, 2)},
                 42,
                 99,
                 0,
                 0,
                 0},
        LoopCase{"MarkBeyondFile", {Inst(48, -10, 36, 60, 1, 1, 2), {"MARK", Bytes(4), 0x7FFFFFF0}}, 42, 99, 0, 0, 0}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.fName); });

TEST_F(PelvoReader, DetuneIsClampedWhenRead)
{
    // The stored detune of -100 is below the range of -50 to 50 and is brought to its lower end,
    // not treated as a broken instrument.
    CMemoryReader source(BuildForm({Comm(1, 1, 8), Inst(60, -100, 0, 127, 0, 0, 0), Ssnd(Bytes(1))}));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    EXPECT_EQ(int32_t(o.fFormat.fDetune), -50);
}

TEST_F(PelvoReader, OnlyTheFirstApplicationChunkWithinTheSourceCounts)
{
    const Bytes data = {1, 2, 3, 4, 5};
    Bytes file = BuildForm({Comm(1, 1, 8), Appl("KVTp", data), Appl("Othr", {9}), Ssnd(Bytes(1))});
    CMemoryReader source(file);
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    EXPECT_EQ(o.fApp.fSignature, Code("KVTp"));
    // The chunk holds 9 bytes, but the four of the signature are not counted in the size.
    EXPECT_EQ(o.fApp.fSize, 5u);
    // Checked before the iterators are formed, since a wrong offset would put them outside the
    // vector.
    ASSERT_LE(o.fApp.fData + 5, file.size());
    // The data is given as a position in the source, just after the signature, and not as a copy.
    EXPECT_EQ(Bytes(file.begin() + long(o.fApp.fData), file.begin() + long(o.fApp.fData) + 5), data);

    // Neither chunk can be used: one claims 100 bytes where 5 are left, the other is too short for
    // a four-byte signature. The file still opens, as if it had no application chunk.
    struct Case
    {
        const char* fName;
        CChunk fAppl;
    } absent[] = {
        {"PastTheSource", {"APPL", {'K', 'V', 'T', 'p', 1}, 100}},
        {"ShorterThanSignature", {"APPL", {'K', 'V'}}},
    };
    for (const Case& c : absent) {
        // The chunk goes last, so that its claimed size runs past the end of the source and not
        // into another chunk.
        CMemoryReader other(BuildForm({Comm(1, 1, 8), Ssnd(Bytes(1)), c.fAppl}));
        COpened a = Open(other);
        ASSERT_EQ(a.fCode, kPelvoNoError) << c.fName;
        EXPECT_EQ(a.fApp.fSignature, 0u) << c.fName;
        EXPECT_EQ(a.fApp.fData, 0u) << c.fName;
        EXPECT_EQ(a.fApp.fSize, 0u) << c.fName;
    }
}

} // namespace
