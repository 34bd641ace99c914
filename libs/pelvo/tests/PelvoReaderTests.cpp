// Reading AIFF and AIFC files built byte by byte: samples, rates, loops, instrument data,
// application chunks, and every way a file can be wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "libs/pelvo/PelvoImpl.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvo;
using namespace NSPelvoTest;

namespace {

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
    COpened Open(CMemoryReader& source, int64_t size = -1)
    {
        COpened o;
        o.fCode = 12345;
        o.fReader.reset(
            fPelvo->CreateFrameReader(&source, size < 0 ? source.Size() : size, &o.fFormat, &o.fApp, &o.fCode));
        return o;
    }

    std::unique_ptr<IPelvo> fPelvo{NSPelvoInternal::CreatePelvo("IPelvo", nullptr)};
};

TEST_F(PelvoReader, SamplesArriveOnTheTwentyFourBitScale)
{
    struct Case
    {
        uint16_t fBits;
        std::optional<std::string> fCompression;
        Bytes fBytes;
        std::vector<float> fExpected;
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
        const uint32_t bytesPerSample = c.fBits == 8 ? 1 : c.fBits == 16 ? 2 : 3;
        const uint32_t frames = uint32_t(c.fBytes.size() / bytesPerSample);
        CMemoryReader source(BuildForm({Comm(1, frames, c.fBits, 44100, c.fCompression), Ssnd(c.fBytes)},
                                       c.fCompression ? "AIFC" : "AIFF"));
        COpened o = Open(source);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        EXPECT_EQ(o.fFormat.fFormatCode, c.fFormatCode);
        EXPECT_EQ(o.fFormat.fFrameCount, frames);
        std::vector<float> got(frames);
        ASSERT_EQ(o.fReader->ReadFrames(0, got.data(), frames), kPelvoNoError);
        EXPECT_EQ(got, c.fExpected);
    }
}

TEST_F(PelvoReader, RatesAndChannelsComeFromComm)
{
    for (uint32_t rate : {8000u, 11025u, 32000u, 44100u, 48000u, 96000u, 192000u}) {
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
    CMemoryReader source(BuildForm({Ssnd(samples, 6), Comm(2, 3, 16)}));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    float frames[4];
    ASSERT_EQ(o.fReader->ReadFrames(1, frames, 2), kPelvoNoError);
    EXPECT_EQ(std::vector<float>(frames, frames + 4), (std::vector<float>{768, 1024, 1280, 1536}));
}

struct ErrorCase
{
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
    EXPECT_EQ(o.fReader != nullptr, GetParam().fCode == kPelvoNoError);
}

CChunk RawComm(Bytes head)
{
    const Bytes ext = ExtendedRate(44100);
    head.insert(head.end(), ext.begin(), ext.end());
    return {"COMM", head};
}

CChunk CommWithRate(Bytes ext)
{
    Bytes d = {0, 1, 0, 0, 0, 1, 0, 16};
    d.insert(d.end(), ext.begin(), ext.end());
    return {"COMM", d};
}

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
        ErrorCase{"ShortSsnd", BuildForm({Comm(1, 3, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"SsndOffsetEatsTheData", BuildForm({Comm(1, 2, 16), {"SSND", {0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4}}}),
                  999},
        // 6 bytes x 0x2AAAAAAB frames wraps to 2 in 32 bits.
        ErrorCase{"SsndCheckDoesNotWrap", BuildForm({Comm(2, 0x2AAAAAABu, 24), Ssnd(Bytes(8))}), 999},
        ErrorCase{"NegativeChunkSizeBeforeComm",
                  BuildForm({{"JUNK", Bytes(4), 0xFFFFFFF8}, Comm(1, 2, 16), Ssnd(Bytes(4))}), 999},
        ErrorCase{"NoFramesNoSsnd", BuildForm({Comm(1, 0, 16)}), 991},
        ErrorCase{"RawCommWithNegativeFrames",
                  BuildForm({RawComm({0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 16}), Ssnd(Bytes(4))}), 999}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.fName); });

TEST_F(PelvoReader, SourceSizeMustFitThirtyOneBits)
{
    CMemoryReader source(BuildForm({Comm(1, 2, 16), Ssnd(Bytes(4))}));
    EXPECT_EQ(Open(source, int64_t(1) << 31).fCode, kPelvoInvalidArgument);
    CFormat format;
    CAppChunk app;
    uint32_t code = 0;
    EXPECT_EQ(fPelvo->CreateFrameReader(&source, -1, &format, &app, &code), nullptr);
    EXPECT_EQ(code, kPelvoInvalidArgument);
}

TEST_F(PelvoReader, ReadFramesChecksItsRange)
{
    CMemoryReader empty(BuildForm({Comm(1, 0, 16)}));
    COpened o = Open(empty);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    float buffer[2];
    EXPECT_EQ(o.fReader->ReadFrames(0, buffer, 0), kPelvoNoError);
    EXPECT_EQ(o.fReader->ReadFrames(0, buffer, 1), kPelvoInvalidArgument);

    CMemoryReader source(BuildForm({Comm(1, 2, 16), Ssnd(Bytes(4))}));
    o = Open(source);
    EXPECT_EQ(o.fReader->ReadFrames(1, buffer, 2), kPelvoInvalidArgument);
    EXPECT_EQ(o.fReader->ReadFrames(0xFFFFFFFF, buffer, 2), kPelvoInvalidArgument);
    EXPECT_EQ(o.fReader->ReadFrames(0, nullptr, 1), kPelvoInvalidArgument);
    EXPECT_EQ(o.fReader->ReadFrames(0, nullptr, 0), kPelvoNoError);
    EXPECT_EQ(o.fReader->ReadFrames(1, buffer, 1), kPelvoNoError);
}

TEST_F(PelvoReader, TruncatedSoundDataReadsUpToTheCut)
{
    // SSND claims 2000 frames, the file ends after 1000 of them.
    Bytes file = BuildForm({Comm(1, 2000, 16), {"SSND", Bytes(8 + 2000, 0), 8 + 4000}});
    CMemoryReader source(file);
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    std::vector<float> frames(2000);
    EXPECT_EQ(o.fReader->ReadFrames(0, frames.data(), 1000), kPelvoNoError);
    EXPECT_EQ(o.fReader->ReadFrames(0, frames.data(), 2000), kPelvoBadFormat);
    EXPECT_EQ(o.fReader->ReadFrames(1001, frames.data(), 10), kPelvoBadFormat);
}

// The container is walked once, a block of headers at a time: a flood of empty chunks costs few
// reads.
TEST_F(PelvoReader, AFloodOfEmptyChunksIsWalkedInAFewReads)
{
    std::vector<CChunk> chunks = {Comm(1, 2, 16)};
    chunks.insert(chunks.end(), 100000, CChunk("junk", {}));
    chunks.push_back(Ssnd(Bytes{0, 1, 0, 2}));
    CMemoryReader source(BuildForm(chunks));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    EXPECT_EQ(o.fFormat.fFrameCount, 2u);
    EXPECT_LT(source.fReads, 50);
}

TEST_F(PelvoReader, LargeReadsEqualSmallReadsWithinBoundedBlocks)
{
    const uint32_t frames = 40000;
    Bytes samples(frames * 2 * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7 + i / 251);
    CMemoryReader source(BuildForm({Comm(2, frames, 24), Ssnd(samples)}));
    COpened o = Open(source);
    ASSERT_EQ(o.fCode, kPelvoNoError);
    std::vector<float> whole(frames * 2), pieces(frames * 2);
    source.fLargestRead = 0;
    ASSERT_EQ(o.fReader->ReadFrames(0, whole.data(), frames), kPelvoNoError);
    EXPECT_LE(source.fLargestRead, 32767 * 3);
    for (uint32_t first = 0; first < frames; first += 999)
        ASSERT_EQ(o.fReader->ReadFrames(first, pieces.data() + first * 2, std::min(999u, frames - first)),
                  kPelvoNoError);
    EXPECT_EQ(whole, pieces);
}

TEST_F(PelvoReader, HostFailuresComeBackAsTheirCodes)
{
    const Bytes file = BuildForm({Comm(1, 100, 16), Ssnd(Bytes(200))});
    struct Case
    {
        uint32_t fHostCode;
        uint32_t fResult;
    } cases[] = {{100123, 100123}, {1500, 996}, {999, 999}, {997, 997}, {1000, 1000}};
    for (const Case& c : cases) {
        CMemoryReader atOpen(file);
        atOpen.FailFrom(0, c.fHostCode);
        EXPECT_EQ(Open(atOpen).fCode, c.fResult) << c.fHostCode;

        CMemoryReader atRead(file);
        COpened o = Open(atRead);
        ASSERT_EQ(o.fCode, kPelvoNoError);
        atRead.FailFrom(100, c.fHostCode);
        float frames[100];
        EXPECT_EQ(o.fReader->ReadFrames(0, frames, 100), c.fResult) << c.fHostCode;
    }
}

struct LoopCase
{
    const char* fName;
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
    EXPECT_EQ(o.fFormat.fHasInstrument, c.fHasInstrument);
    if (c.fHasInstrument) {
        EXPECT_EQ(o.fFormat.fBaseNote, 48u);
        EXPECT_EQ(int32_t(o.fFormat.fDetune), -10);
        EXPECT_EQ(o.fFormat.fLowNote, 36u);
        EXPECT_EQ(o.fFormat.fHighNote, 60u);
    } else {
        EXPECT_EQ(o.fFormat.fBaseNote, 253u);
        EXPECT_EQ(o.fFormat.fDetune, 123u);
        EXPECT_EQ(o.fFormat.fLowNote, 253u);
        EXPECT_EQ(o.fFormat.fHighNote, 253u);
    }
    float frames[100];
    EXPECT_EQ(o.fReader->ReadFrames(0, frames, 100), kPelvoNoError);
}

const CChunk kMarks = Mark({{1, 10, "one"}, {2, 90, "two"}});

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
    EXPECT_EQ(o.fApp.fSize, 5u);
    ASSERT_LE(o.fApp.fData + 5, file.size());
    EXPECT_EQ(Bytes(file.begin() + long(o.fApp.fData), file.begin() + long(o.fApp.fData) + 5), data);

    struct Case
    {
        const char* fName;
        CChunk fAppl;
    } absent[] = {
        {"PastTheSource", {"APPL", {'K', 'V', 'T', 'p', 1}, 100}},
        {"ShorterThanSignature", {"APPL", {'K', 'V'}}},
    };
    for (const Case& c : absent) {
        CMemoryReader other(BuildForm({Comm(1, 1, 8), Ssnd(Bytes(1)), c.fAppl}));
        COpened a = Open(other);
        ASSERT_EQ(a.fCode, kPelvoNoError) << c.fName;
        EXPECT_EQ(a.fApp.fSignature, 0u) << c.fName;
        EXPECT_EQ(a.fApp.fData, 0u) << c.fName;
        EXPECT_EQ(a.fApp.fSize, 0u) << c.fName;
    }
}

} // namespace
