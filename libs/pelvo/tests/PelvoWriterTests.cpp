// Writing AIFF: chunk layout, sample packing and saturation, the Finish rules, and files that
// read back with the same loop and instrument data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "libs/pelvo/PelvoImpl.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvo;
using namespace NSPelvoTest;

namespace {

class PelvoWriter : public testing::Test
{
protected:
    // The sink must outlive the writer, so tests declare it first. Several callers pass a
    // temporary format that is gone once Create returns, so the writer must not depend on its
    // address later. The code is handed out on success as well as on refusal.
    std::unique_ptr<IFrameWriter> Create(CMemoryWriter& sink, const CFormat& format, const CAppChunk* app = nullptr,
                                         uint32_t* codeOut = nullptr)
    {
        uint32_t code = 0;
        std::unique_ptr<IFrameWriter> writer(fPelvo->CreateFrameWriter(&sink, &format, app, &code));
        if (codeOut)
            *codeOut = code;
        return writer;
    }

    std::unique_ptr<IPelvo> fPelvo{NSPelvoInternal::CreatePelvo("IPelvo", nullptr)};
};

// Reduces a file to its chunk ids and sizes in file order, so one comparison checks both. The
// sizes leave out the pad byte: an APPL chunk of nine bytes takes up ten.
std::vector<std::pair<std::string, uint32_t>> Layout(const Bytes& file)
{
    std::vector<std::pair<std::string, uint32_t>> layout;
    for (const CChunkEntry& c : ListChunks(file))
        layout.emplace_back(c.fId, c.fSize);
    return layout;
}

TEST_F(PelvoWriter, LoopFileLayout)
{
    CFormat format = MakeFormat(1, 16);
    format.fLoopKind = kLoopKindLooping;
    format.fLoopDirection = kLoopForwardBackward;
    format.fLoopStart = 100;
    format.fLoopEnd = 200;
    CMemoryWriter sink;
    auto writer = Create(sink, format);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->IsValid());
    const std::vector<float> frames(150, 0.0f);
    ASSERT_EQ(writer->WriteFrames(150, frames.data()), kPelvoNoError);
    // With 150 of the 200 frames needed, Finish is refused but the writer stays open, and the next
    // 50 frames are accepted. After the Finish that succeeds, both calls are refused.
    EXPECT_EQ(writer->Finish(), kPelvoIllegalCallSequence); // the loop end is not written yet
    ASSERT_EQ(writer->WriteFrames(50, frames.data()), kPelvoNoError);
    ASSERT_EQ(writer->Finish(), kPelvoNoError);
    EXPECT_EQ(writer->Finish(), kPelvoIllegalCallSequence);
    EXPECT_EQ(writer->WriteFrames(1, frames.data()), kPelvoIllegalCallSequence);

    const Bytes& file = sink.fBytes;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The FORM size leaves out its own id and size field. Here the file has 12 + 44 + 28 + 416 +
    // 26 = 526 bytes, so the field holds 518.
    EXPECT_EQ(GetBE32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "AIFF");
    using L = std::vector<std::pair<std::string, uint32_t>>;
    // MARK takes 2 bytes for the count, 18 for the first marker and 16 for the second. SSND is 8
    // bytes of offset and block size plus 200 frames of 2 bytes. COMM comes last because Finish
    // writes it.
    EXPECT_EQ(Layout(file), (L{{"MARK", 36}, {"INST", 20}, {"SSND", 408}, {"COMM", 18}}));

    const auto chunks = ListChunks(file);
    const Bytes mark(file.begin() + long(chunks[0].fDataAt), file.begin() + long(chunks[0].fDataAt) + 36);
    // Two markers follow; the first has id 1, position 100 and a name of 10 characters.
    Bytes expectedMark = {0, 2, 0, 1, 0, 0, 0, 100, 10};
    PutText(expectedMark, "Loop Start");
    // The length byte and 10 characters make 11 bytes, so a zero evens out the name. The second
    // name needs one too, with 1 + 8 bytes.
    expectedMark.push_back(0);
    // The explicit length of 7 is needed because the text starts with a zero byte, which would
    // otherwise end it at once. It holds id 2, position 200 (0xC8) and name length 8.
    PutText(expectedMark, std::string("\0\x02\0\0\0\xC8\x08", 7));
    PutText(expectedMark, "Loop End");
    expectedMark.push_back(0);
    EXPECT_EQ(mark, expectedMark);
    const Bytes inst(file.begin() + long(chunks[1].fDataAt), file.begin() + long(chunks[1].fDataAt) + 20);
    // The format asks for a loop but no instrument, so INST carries defaults: base note 60, notes
    // 0 to 127, velocities 1 to 127. Then comes the sustain loop with play mode 2 for forward and
    // backward, from marker 1 to marker 2, and an empty release loop.
    EXPECT_EQ(inst, (Bytes{60, 0, 0, 127, 1, 127, 0, 0, 0, 2, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0}));
    const size_t comm = chunks[3].fDataAt;
    // After one channel, 200 frames and 16 bits comes the rate as an 80-bit float. The exponent
    // 0x400E is 15 above the bias 0x3FFF, and the mantissa starts with 0xAC44, so the value is
    // 44100.
    EXPECT_EQ(Bytes(file.begin() + long(comm), file.begin() + long(comm) + 18),
              (Bytes{0, 1, 0, 0, 0, 200, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PelvoWriter, ChunksPresentOnlyWhenNeeded)
{
    using L = std::vector<std::pair<std::string, uint32_t>>;
    struct Case
    {
        const char* fName;
        CFormat fFormat;
        std::optional<Bytes> fAppData;
        uint32_t fFrames;
        L fLayout;
    };
    // An instrument without a loop brings an INST chunk but no MARK, since there are no loop
    // points to name.
    CFormat instrument = MakeFormat(1, 16);
    instrument.fHasInstrument = 1;
    instrument.fBaseNote = 48;
    instrument.fDetune = uint32_t(-10);
    instrument.fLowNote = 36;
    instrument.fHighNote = 60;
    // SSND sizes are 8 plus the sound bytes: 3 frames of 2 channels at 3 bytes give 26. APPL is
    // the 4-byte signature plus the data, so 5 bytes give 9. An odd size stays odd in the header,
    // though a pad byte follows.
    Case cases[] = {
        {"Plain", MakeFormat(2, 24), {}, 3, L{{"SSND", 26}, {"COMM", 18}}},
        {"Instrument", instrument, {}, 2, L{{"INST", 20}, {"SSND", 12}, {"COMM", 18}}},
        {"AppChunkOddSize", MakeFormat(1, 16), Bytes{1, 2, 3, 4, 5}, 1, L{{"APPL", 9}, {"SSND", 10}, {"COMM", 18}}},
        {"EightBitOddFrames", MakeFormat(1, 8), {}, 3, L{{"SSND", 11}, {"COMM", 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        CMemoryWriter sink;
        // The data address travels as a 64-bit integer, so nothing keeps the bytes alive by
        // itself. They belong to the case table, which outlasts the writer.
        CAppChunk app = {Code("KVTp"), 0, 0};
        if (c.fAppData)
            app = {Code("KVTp"), uint64_t(uintptr_t(c.fAppData->data())), uint32_t(c.fAppData->size())};
        auto writer = Create(sink, c.fFormat, c.fAppData ? &app : nullptr);
        ASSERT_TRUE(writer);
        const std::vector<float> frames(c.fFrames * c.fFormat.fChannels, 0.0f);
        ASSERT_EQ(writer->WriteFrames(c.fFrames, frames.data()), kPelvoNoError);
        ASSERT_EQ(writer->Finish(), kPelvoNoError);
        EXPECT_EQ(Layout(sink.fBytes), c.fLayout);
        EXPECT_EQ(sink.fBytes.size() % 2, 0u);
        EXPECT_EQ(GetBE32(sink.fBytes, 4), sink.fBytes.size() - 8);
        const auto chunks = ListChunks(sink.fBytes);
        if (c.fName == std::string("Instrument")) {
            const size_t at = chunks[0].fDataAt;
            // Detune -10 is stored as the byte 0xF6. Both loops have play mode 0 and marker ids 0,
            // as the file has no markers.
            EXPECT_EQ(Bytes(sink.fBytes.begin() + long(at), sink.fBytes.begin() + long(at) + 20),
                      (Bytes{48, 0xF6, 36, 60, 1, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        }
        if (c.fAppData) {
            const size_t at = chunks[0].fDataAt;
            // Ten bytes are taken although the chunk size is nine, so that the zero pad byte is
            // checked as well.
            EXPECT_EQ(Bytes(sink.fBytes.begin() + long(at), sink.fBytes.begin() + long(at) + 10),
                      (Bytes{'K', 'V', 'T', 'p', 1, 2, 3, 4, 5, 0}));
        }
    }
}

// Values are on the 24-bit scale whatever the format. They are rounded and limited there first,
// and the low bits are dropped afterwards. So -256.6 becomes -257, or 0xFFFEFF, and its top 16
// bits are 0xFFFE. For 1193055, which is 0x12345F, 20 bits clear the last four bits and 22 bits
// the last two. NaN becomes silence.
TEST_F(PelvoWriter, SamplesArePackedRoundedAndSaturated)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint32_t fFormatCode;
        float fValue;
        Bytes fBytes;
    } cases[] = {
        {16, 256.4f, {0x00, 0x01}},
        {16, -256.6f, {0xFF, 0xFE}},
        {8, 65535.5f, {0x01}},
        {24, -0.5f, {0xFF, 0xFF, 0xFF}},
        {24, 0.49f, {0x00, 0x00, 0x00}},
        {20, 1193055.0f, {0x12, 0x34, 0x50}},
        {22, 1193055.0f, {0x12, 0x34, 0x5C}},
        {24, 8388607.0f, {0x7F, 0xFF, 0xFF}},
        {24, 8388607.6f, {0x7F, 0xFF, 0xFF}},
        {24, 1e9f, {0x7F, 0xFF, 0xFF}},
        {24, -1e9f, {0x80, 0x00, 0x00}},
        {24, inf, {0x7F, 0xFF, 0xFF}},
        {24, -inf, {0x80, 0x00, 0x00}},
        {24, nan, {0x00, 0x00, 0x00}},
        {16, 9e6f, {0x7F, 0xFF}},
        {16, -9e6f, {0x80, 0x00}},
        {8, -9e6f, {0x80}},
        {8, nan, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fFormatCode << " bits, value " << c.fValue);
        // One frame alone, and a run long enough for the four-at-a-time path.
        for (uint32_t run : {1u, 9u}) {
            CMemoryWriter sink;
            auto writer = Create(sink, MakeFormat(1, c.fFormatCode));
            ASSERT_TRUE(writer);
            // Nine equal values make two groups of four and one left over, so grouped and single
            // conversion must agree within one run.
            const std::vector<float> values(run, c.fValue);
            ASSERT_EQ(writer->WriteFrames(run, values.data()), kPelvoNoError);
            ASSERT_EQ(writer->Finish(), kPelvoNoError);
            const auto chunks = ListChunks(sink.fBytes);
            ASSERT_EQ(chunks[0].fId, "SSND");
            for (uint32_t i = 0; i < run; ++i) {
                // The first 8 bytes of SSND data are its offset and block size; samples start
                // after them.
                const size_t at = chunks[0].fDataAt + 8 + i * c.fBytes.size();
                EXPECT_EQ(Bytes(sink.fBytes.begin() + long(at), sink.fBytes.begin() + long(at + c.fBytes.size())),
                          c.fBytes)
                    << "run " << run << ", sample " << i;
            }
        }
    }
}

TEST_F(PelvoWriter, ConversionMatchesRoundingHalfAwayFromZero)
{
    std::vector<float> values;
    // The steps start just below the lowest storable value, -8388608, and end at 8388597. The
    // upper limit is therefore reached through 8388607.5 in the list that follows, not through
    // this loop.
    for (int32_t k = -8388610; k <= 8388610; k += 4099) {
        for (float fraction : {0.0f, 0.25f, 0.5f, 0.75f, -0.5f})
            values.push_back(float(k) + fraction);
    }
    // 0.49999997 is the largest float below one half. Adding 0.5 to it in float arithmetic gives
    // 1, so a converter that simply adds and truncates would store 1 where 0 is right.
    for (float v : {0.49999997f, -0.49999997f, -0.0f, 4194303.5f, -4194303.5f, 2097151.75f, 8388607.5f, -8388608.5f})
        values.push_back(v);
    CMemoryWriter sink;
    auto writer = Create(sink, MakeFormat(1, 24));
    ASSERT_EQ(writer->WriteFrames(uint32_t(values.size()), values.data()), kPelvoNoError);
    ASSERT_EQ(writer->Finish(), kPelvoNoError);
    const size_t at = ListChunks(sink.fBytes)[0].fDataAt + 8;
    for (size_t i = 0; i < values.size(); ++i) {
        // In double the added half is exact. The reference also starts from the stored float, so a
        // fraction that was lost when a large k was added doesn't matter.
        const double x = values[i];
        const double rounded = std::clamp(std::trunc(x >= 0 ? x + 0.5 : x - 0.5), -8388608.0, 8388607.0);
        const uint8_t* p = sink.fBytes.data() + at + 3 * i;
        // The three bytes go to the top of the word so that the shift back extends the sign: FF FF
        // FF becomes 0xFFFFFF00 and then -1.
        const int32_t stored = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8) >> 8;
        ASSERT_EQ(stored, int32_t(rounded)) << "value " << values[i];
    }
}

TEST_F(PelvoWriter, CreationRefusesBadFormats)
{
    struct Case
    {
        const char* fName;
        CFormat fFormat;
        uint32_t fCode;
    };
    // Starts from a 16-bit stereo format and applies the case's change, so the refusal can be
    // traced to the fields named there.
    auto with = [](auto change) {
        CFormat f = MakeFormat(2, 16);
        change(f);
        return f;
    };
    // In the second case, 0x80000000 channels of 2 bytes come to 2^32, which wraps to 0 in 32
    // bits. The third is one above 32767, the largest value of COMM's signed 16-bit channel field.
    Case cases[] = {
        {"NoChannels", with([](CFormat& f) { f.fChannels = 0; }), 993},
        {"ChannelsWrapBytesPerFrame", with([](CFormat& f) { f.fChannels = 0x80000000u; }), 1001},
        {"TooManyChannels", with([](CFormat& f) { f.fChannels = 32768; }), 1001},
        {"LittleEndian", with([](CFormat& f) { f.fFormatCode = kFormat16BitLittleEndian; }), 1001},
        {"TwelveBits", with([](CFormat& f) { f.fFormatCode = 12; }), 993},
        {"NoRate", with([](CFormat& f) { f.fSampleRate = 0; }), 993},
        {"LoopBackwards", with([](CFormat& f) {
             // Start and end are equal, so the loop would hold no frames; the end must lie beyond
             // the start.
             f.fLoopKind = 43;
             f.fLoopStart = 5;
             f.fLoopEnd = 5;
         }),
         993},
        {"LoopDirection", with([](CFormat& f) {
             f.fLoopKind = 44;
             f.fLoopEnd = 5;
             f.fLoopDirection = 7;
         }),
         993},
        {"LoopKind", with([](CFormat& f) { f.fLoopKind = 45; }), 993},
        {"Detune", with([](CFormat& f) {
             // 51 is one step past the limit of 50 cents that AIFF sets for detune.
             f.fHasInstrument = 1;
             f.fDetune = 51;
         }),
         993},
        {"BaseNote", with([](CFormat& f) {
             // MIDI notes end at 127, so 128 is the first base note out of range.
             f.fHasInstrument = 1;
             f.fBaseNote = 128;
             f.fHighNote = 127;
         }),
         993},
    };
    for (const Case& c : cases) {
        CMemoryWriter sink;
        uint32_t code = 0;
        EXPECT_FALSE(Create(sink, c.fFormat, nullptr, &code)) << c.fName;
        EXPECT_EQ(code, c.fCode) << c.fName;
    }
    CMemoryWriter sink;
    // A size of 10 with a null address is refused at creation, before the writer could read from
    // it.
    const CAppChunk missingData = {Code("KVTp"), 0, 10};
    uint32_t code = 0;
    EXPECT_FALSE(Create(sink, MakeFormat(1, 16), &missingData, &code));
    EXPECT_EQ(code, kPelvoInvalidArgument);
}

TEST_F(PelvoWriter, WriteFramesArguments)
{
    CMemoryWriter sink;
    auto writer = Create(sink, MakeFormat(2, 16));
    const float frames[4] = {};
    EXPECT_EQ(writer->WriteFrames(0, frames), kPelvoNoError);
    EXPECT_EQ(writer->WriteFrames(0, nullptr), kPelvoNoError);
    EXPECT_EQ(writer->WriteFrames(1, nullptr), kPelvoInvalidArgument);
    // The array holds just two stereo frames, so the huge counts here and in the next call must be
    // turned down before the samples are touched. The refusals leave the writer usable: two real
    // frames and Finish still succeed.
    EXPECT_EQ(writer->WriteFrames(0x80000000u, frames), kPelvoInvalidArgument);
    // Frames that would take the sound data past its limit are refused before any is read.
    EXPECT_EQ(writer->WriteFrames(0x7FFFFFFFu, frames), kPelvoIllegalCallSequence);
    EXPECT_EQ(writer->WriteFrames(2, frames), kPelvoNoError);
    EXPECT_EQ(writer->Finish(), kPelvoNoError);
}

TEST_F(PelvoWriter, SinkFailuresComeBackAsTheirCodes)
{
    for (uint32_t hostCode : {1000u, 998u, 100777u}) {
        CMemoryWriter sink;
        auto writer = Create(sink, MakeFormat(1, 16));
        ASSERT_TRUE(writer);
        // Creation has already written the headers, so failing from the current end makes the
        // sample data the first write to fail.
        sink.FailFrom(int64_t(sink.fBytes.size()), hostCode);
        const float frames[8] = {};
        EXPECT_EQ(writer->WriteFrames(8, frames), hostCode);

        CMemoryWriter early;
        // Failing from offset 0 hits the headers written during creation, so no writer comes back
        // and the sink's own code is handed out.
        early.FailFrom(0, hostCode);
        uint32_t code = 0;
        EXPECT_FALSE(Create(early, MakeFormat(1, 16), nullptr, &code));
        EXPECT_EQ(code, hostCode);
    }
}

TEST_F(PelvoWriter, UnfinishedAndFailedFinishStates)
{
    const float frames[6] = {1, 2, 3, 4, 5, 6};
    {
        // Deleted before Finish: no COMM, and the sizes still hold the placeholder.
        CMemoryWriter sink;
        auto writer = Create(sink, MakeFormat(2, 16));
        ASSERT_EQ(writer->WriteFrames(3, frames), kPelvoNoError);
        writer.reset();
        EXPECT_EQ(GetBE32(sink.fBytes, 4), 0xADDE1AB0u);
        EXPECT_EQ(GetBE32(sink.fBytes, 16), 0xADDE1AB0u);
        // 12 bytes of FORM header, 16 of SSND header with offset and block size, and 3 frames of 2
        // channels at 2 bytes. Deleting the writer adds nothing to the file.
        EXPECT_EQ(sink.fBytes.size(), 12u + 16u + 12u);
    }
    {
        // The sink fails while COMM is written: Finish answers its code and the writer is closed.
        CMemoryWriter sink;
        auto writer = Create(sink, MakeFormat(2, 16));
        ASSERT_EQ(writer->WriteFrames(3, frames), kPelvoNoError);
        sink.FailFrom(int64_t(sink.fBytes.size()) + 1, kPelvoDiskFull);
        EXPECT_EQ(writer->Finish(), kPelvoDiskFull);
        EXPECT_EQ(writer->Finish(), kPelvoIllegalCallSequence);
        EXPECT_EQ(writer->WriteFrames(1, frames), kPelvoIllegalCallSequence);
    }
    {
        // The sink fails while the SSND size is patched, then works again: the writer is
        // closed, and a retried WriteFrames leaves the headers alone.
        CMemoryWriter sink;
        auto writer = Create(sink, MakeFormat(2, 16));
        ASSERT_EQ(writer->WriteFrames(3, frames), kPelvoNoError);
        const Bytes before = sink.fBytes;
        // Offset 16 is the SSND size field, after the 12-byte FORM header and the 4-byte chunk id.
        // The later limit of INT64_MAX lets the sink work again.
        sink.FailFrom(16, kPelvoDiskFull);
        EXPECT_EQ(writer->Finish(), kPelvoDiskFull);
        sink.FailFrom(INT64_MAX, kPelvoDiskFull);
        EXPECT_EQ(writer->WriteFrames(3, frames), kPelvoIllegalCallSequence);
        EXPECT_EQ(writer->Finish(), kPelvoIllegalCallSequence);
        // Equal bytes show that neither the failed Finish nor the refused calls after it left a
        // COMM chunk or a changed size behind.
        EXPECT_EQ(sink.fBytes, before);
    }
}

TEST_F(PelvoWriter, LoopsAndInstrumentReadBack)
{
    // What is read can differ from what was written. A loop without an instrument comes back with
    // one, because its INST chunk carries default notes 60, 0 and 127. Direction 100 survives with
    // kind 44 but reads as 99 with kind 43. With neither loop nor instrument, the note fields read
    // 253.
    struct Case
    {
        uint32_t fKind, fDirection, fHasInstrument;
        uint32_t fReadKind, fReadDirection, fReadHasInstrument, fBaseNote, fLowNote, fHighNote;
    } cases[] = {
        {44, 99, 0, 44, 99, 1, 60, 0, 127},  {44, 100, 0, 44, 100, 1, 60, 0, 127},
        {43, 100, 0, 43, 99, 1, 60, 0, 127}, {44, 100, 1, 44, 100, 1, 48, 36, 60},
        {42, 99, 1, 42, 99, 1, 48, 36, 60},  {42, 99, 0, 42, 99, 0, 253, 253, 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fKind << "/" << c.fDirection << "/" << c.fHasInstrument);
        CFormat format = MakeFormat(2, 24, 48000);
        format.fLoopKind = c.fKind;
        format.fLoopDirection = c.fDirection;
        // The loop end of 93 lies within the 100 frames written below; a later one would make
        // Finish refuse.
        if (c.fKind != 42) {
            format.fLoopStart = 7;
            format.fLoopEnd = 93;
        }
        if (c.fHasInstrument) {
            format.fHasInstrument = 1;
            format.fBaseNote = 48;
            format.fDetune = uint32_t(-10);
            format.fLowNote = 36;
            format.fHighNote = 60;
        }
        CMemoryWriter sink;
        auto writer = Create(sink, format);
        std::vector<float> frames(200);
        // The samples are whole numbers in the 24-bit range, from -8388608 for the first to
        // -328511 for the last, so they must come back unchanged.
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = float((int(i) * 40503) % 16777216 - 8388608);
        ASSERT_EQ(writer->WriteFrames(100, frames.data()), kPelvoNoError);
        ASSERT_EQ(writer->Finish(), kPelvoNoError);

        CMemoryReader source(sink.fBytes);
        CFormat read;
        CAppChunk app;
        uint32_t code = 0;
        std::unique_ptr<IFrameReader> reader(fPelvo->CreateFrameReader(&source, source.Size(), &read, &app, &code));
        ASSERT_EQ(code, kPelvoNoError);
        EXPECT_EQ(read.fChannels, 2u);
        EXPECT_EQ(read.fFormatCode, 24u);
        EXPECT_EQ(read.fSampleRate, 48000u);
        EXPECT_EQ(read.fFrameCount, 100u);
        EXPECT_EQ(read.fLoopKind, c.fReadKind);
        EXPECT_EQ(read.fLoopDirection, c.fReadDirection);
        EXPECT_EQ(read.fLoopStart, c.fKind == 42 ? 0u : 7u);
        EXPECT_EQ(read.fLoopEnd, c.fKind == 42 ? 0u : 93u);
        EXPECT_EQ(read.fHasInstrument, c.fReadHasInstrument);
        EXPECT_EQ(read.fBaseNote, c.fBaseNote);
        EXPECT_EQ(read.fLowNote, c.fLowNote);
        EXPECT_EQ(read.fHighNote, c.fHighNote);
        // Detune is compared just for cases that set it. The cast back to signed checks that the
        // stored byte 0xF6 is read as -10 and not as 246.
        if (c.fHasInstrument) {
            EXPECT_EQ(int32_t(read.fDetune), -10);
        }
        std::vector<float> back(200);
        ASSERT_EQ(reader->ReadFrames(0, back.data(), 100), kPelvoNoError);
        EXPECT_EQ(back, frames);
    }
}

} // namespace
