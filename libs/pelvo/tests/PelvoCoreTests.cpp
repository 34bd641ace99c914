// The chunk layer, the 80-bit rates, counted strings and the result-code conversions.
#include <gtest/gtest.h>

#include <new>

#include "libs/pelvo/ByteOrder.h"
#include "libs/pelvo/CountedString.h"
#include "libs/pelvo/Extended.h"
#include "libs/pelvo/FrameReader.h"
#include "libs/pelvo/IFFChunks.h"
#include "libs/pelvo/PelvoErrors.h"
#include "libs/pelvo/tests/PelvoTestSupport.h"

using namespace NSPelvoInternal;
using namespace NSPelvoInternal::NSTrasko;
using namespace NSPelvoTest;

namespace {

// A growable medium over memory; reads past its end are a format error.
class CVectorMedia : public CMedia
{
public:
    explicit CVectorMedia(Bytes bytes = {}) : fBytes(std::move(bytes)) {}
    int64_t GetSize() override { return int64_t(fBytes.size()); }
    int64_t GetPosition() override { return fPosition; }
    void SetPosition(int64_t position) override { fPosition = position; }
    void ReadAt(int64_t position, int64_t count, void* destination) override
    {
        // Checked before the copy, so a failed read changes neither the destination nor the
        // position. A read that ends exactly at the last byte is allowed.
        if (position < 0 || position + count > GetSize())
            throw XBadFormat();
        std::memcpy(destination, fBytes.data() + position, size_t(count));
        fPosition = position + count;
    }
    void WriteAt(int64_t position, int64_t count, const void* source) override
    {
        // Grows the store when a write ends past it and never shrinks it, so patching a size field
        // near the start keeps what follows.
        if (size_t(position + count) > fBytes.size())
            fBytes.resize(size_t(position + count));
        std::memcpy(fBytes.data() + position, source, size_t(count));
        fPosition = position + count;
    }
    // Public so that the tests can compare the stored bytes directly.
    Bytes fBytes;
    int64_t fPosition = 0;
};

// Each code goes in through ThrowIfFailure and comes out through ResultFromException. The last row
// holds numbers that name no code: 0 and 990 lie below the named range, 1003 and 99999 between it
// and the application codes, and all four become 996.
TEST(PelvoCodes, HostCodesRoundTripThroughExceptions)
{
    struct Case
    {
        uint32_t fHostCode;
        uint32_t fResult;
    } cases[] = {
        {991, 991},   {992, 992},   {993, 993},       {994, 994},       {995, 995},
        {996, 996},   {997, 997},   {998, 998},       {999, 999},       {1000, 1000},
        {1001, 1001}, {1002, 1002}, {100000, 100000}, {123456, 123456}, {0xFFFFFFFF, 0xFFFFFFFF},
        {1003, 996},  {99999, 996}, {0, 996},         {990, 996},
    };
    for (const Case& c : cases) {
        const uint32_t result = CallGuarded([&] {
            ThrowIfFailure(c.fHostCode);
            // Reached for 991 alone, the one code on which ThrowIfFailure returns.
            return uint32_t(991);
        });
        EXPECT_EQ(result, c.fResult) << "host code " << c.fHostCode;
    }
}

// XMyInvalidArgmuent is also a std::logic_error, yet must give 993 and not 996, which pins the
// order of the tests in ResultFromException. The thrown int is no std::exception, so it checks the
// catch-all branch of CallGuarded.
TEST(PelvoCodes, ExceptionsMapInOrder)
{
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw std::bad_alloc(); }), 992u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw XPosition(); }), 999u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw XBase(); }), 1002u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw XMyInvalidArgmuent(); }), 993u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw std::logic_error("x"); }), 996u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw std::runtime_error("x"); }), 1002u);
    EXPECT_EQ(CallGuarded([]() -> uint32_t { throw 5; }), 1002u);
}

// One row of the lookup table. fDataAt and fSize are compared when the outcome is kFound; the
// other rows leave them at 0.
struct FindCase
{
    const char* fName;
    Bytes fFile;
    uint32_t fSought;
    enum { kThrows, kAbsent, kFound } fOutcome;
    int64_t fDataAt; // where the medium stands when found
    uint32_t fSize;
};

class PelvoFindChunk : public testing::TestWithParam<FindCase>
{};

TEST_P(PelvoFindChunk, WalksChunksWithinBounds)
{
    const FindCase& c = GetParam();
    CVectorMedia media(c.fFile);
    // A new reader for each row, so nothing noted by an earlier walk can answer the lookup.
    CIFFReader reader(media, Code("FORM"));
    uint32_t size = 0;
    if (c.fOutcome == FindCase::kThrows) {
        EXPECT_THROW(reader.FindChunk(c.fSought, &size), XBadFormat);
        return;
    }
    const bool found = reader.FindChunk(c.fSought, &size);
    // An assertion, because position and size mean nothing once the outcome itself is wrong.
    ASSERT_EQ(found, c.fOutcome == FindCase::kFound);
    if (found) {
        EXPECT_EQ(media.GetPosition(), c.fDataAt);
        EXPECT_EQ(size, c.fSize);
    }
}

// Puts loose bytes after a finished form, so that a row can end in a piece too short to be a chunk
// header.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Expected positions add 12 bytes of form header, 8 for each chunk header and the data padded to
// even length. OddSizeIsPadded gives 12 + (8 + 5 + 1) + 8 = 34. A bad container header throws,
// while a bad chunk size or a cut-off header ends the walk and answers absent. Taken as signed,
// 0xFFFFFFF8 is -8, which would cancel the 8-byte header and leave the walk standing still. A form
// size larger than the file does not prevent a find.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelvoFindChunk,
    testing::Values(FindCase{"SevenBytes", Bytes(7, 0), Code("COMM"), FindCase::kThrows, 0, 0},
                    FindCase{"FormHeaderOnly", BuildForm({}), Code("COMM"), FindCase::kThrows, 0, 0},
                    FindCase{"NotAForm",
                             [] {
                                 // Changing the first byte turns the container id into RORM, which
                                 // differs from the id given to the reader.
                                 Bytes b = BuildForm({{"COMM", Bytes(18)}});
                                 b[0] = 'R';
                                 return b;
                             }(),
                             Code("COMM"), FindCase::kThrows, 0, 0},
                    FindCase{"FormSizeBelowFour", BuildForm({{"COMM", Bytes(18)}}, "AIFF", 3), Code("COMM"),
                             FindCase::kThrows, 0, 0},
                    FindCase{"Absent", BuildForm({{"COMM", Bytes(18)}}), Code("SSND"), FindCase::kAbsent, 0, 0},
                    FindCase{"OddSizeIsPadded", BuildForm({{"ABCD", Bytes(5)}, {"COMM", Bytes(18)}}), Code("COMM"),
                             FindCase::kFound, 12 + 14 + 8, 18},
                    FindCase{"FormSizeBeyondFile", BuildForm({{"ABCD", Bytes(4)}, {"COMM", Bytes(18)}}, "AIFF", 100000),
                             Code("COMM"), FindCase::kFound, 12 + 12 + 8, 18},
                    FindCase{"FormSizeOverTwoGiB",
                             BuildForm({{"ABCD", Bytes(4)}, {"COMM", Bytes(18)}}, "AIFF", 0x80000010u), Code("COMM"),
                             FindCase::kFound, 12 + 12 + 8, 18},
                    FindCase{"FirstChunkReadEvenPastFormSize", BuildForm({{"COMM", Bytes(18)}}, "AIFF", 4),
                             Code("COMM"), FindCase::kFound, 20, 18},
                    FindCase{"MinusEightEndsWalk", BuildForm({{"ABCD", Bytes(4), 0xFFFFFFF8}, {"COMM", Bytes(18)}}),
                             Code("COMM"), FindCase::kAbsent, 0, 0},
                    FindCase{"NegativeSizeEndsWalk", BuildForm({{"ABCD", Bytes(4), 0x80000000}, {"COMM", Bytes(18)}}),
                             Code("COMM"), FindCase::kAbsent, 0, 0},
                    FindCase{"HugeSizeEndsWalk", BuildForm({{"ABCD", Bytes(4), 0x7FFFFFFF}, {"COMM", Bytes(18)}}),
                             Code("COMM"), FindCase::kAbsent, 0, 0},
                    FindCase{"FoundPastManyDistinctIds",
                             [] {
                                 // 26 letters with two suffixes make 52 distinct ids, more than
                                 // the 32 the reader notes, so COMM has to be found by walking
                                 // again. Each empty chunk takes 8 bytes, which puts the data at
                                 // 12 + 416 + 8 = 436.
                                 std::vector<CChunk> chunks;
                                 for (char c = 'A'; c <= 'Z'; ++c)
                                     for (char d : {'a', 'b'})
                                         chunks.push_back({std::string{'X', c, d, ' '}, {}});
                                 chunks.push_back({"COMM", Bytes(18)});
                                 return BuildForm(chunks);
                             }(),
                             Code("COMM"), FindCase::kFound, 12 + 52 * 8 + 8, 18},
                    FindCase{"CutOffHeaderEndsWalk",
                             Concat(BuildForm({{"ABCD", Bytes(4)}}, "AIFF", 30), {'C', 'O', 'M'}), Code("COMM"),
                             FindCase::kAbsent, 0, 0}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.fName); });

TEST(PelvoChunks, ReadChunkDataStopsAtTheMediumNotTheChunk)
{
    Bytes file = BuildForm({{"INST", Bytes(4, 7)}, {"COMM", Bytes(18, 9)}});
    CVectorMedia media(file);
    CIFFReader reader(media, Code("FORM"));
    uint8_t twenty[20];
    // The 20 bytes are 4 of INST data, the 8-byte COMM header and the first 8 bytes of COMM data.
    // Index 3 is therefore the last 7, and index 19 is already a 9.
    ASSERT_TRUE(reader.ReadChunkData(Code("INST"), twenty, 0, 20)); // runs into COMM, as stored
    EXPECT_EQ(twenty[3], 7);
    EXPECT_EQ(twenty[19], 9);
    uint8_t big[64];
    // COMM data starts at 32 and the file ends at 50, so 64 bytes run past the medium and throw.
    // The absent MARK below answers false instead.
    EXPECT_THROW(reader.ReadChunkData(Code("COMM"), big, 0, 64), XBadFormat);
    EXPECT_FALSE(reader.ReadChunkData(Code("MARK"), big, 0, 1));
}

TEST(PelvoChunks, ClosingPadsOddChunksAndPatchesSizes)
{
    // Both counts give a 26-byte file. With 5 bytes a zero pad is added, the chunk size stays 5
    // and the form size counts the pad: 4 for the type, 8 for the chunk header and 6 of data make
    // 18. With 6 bytes no pad is needed.
    for (int count : {5, 6}) {
        CVectorMedia media;
        CIFFWriter writer(media);
        writer.BeginForm(Code("FORM"), Code("AIFF"));
        writer.BeginChunk(Code("ABCD"));
        // Offset 16 is the chunk's size field, after 12 bytes of form header and 4 of chunk id. It
        // holds the placeholder until EndChunk patches it.
        EXPECT_EQ(GetBE32(media.fBytes, 16), CIFFWriter::kPlaceholderSize);
        const Bytes data(size_t(count), 0x55);
        writer.WriteBytes(count, data.data());
        writer.EndChunk();
        writer.EndForm();
        const size_t padded = size_t(count + (count & 1));
        ASSERT_EQ(media.fBytes.size(), 20 + padded);
        EXPECT_EQ(GetBE32(media.fBytes, 16), uint32_t(count));
        EXPECT_EQ(GetBE32(media.fBytes, 4), uint32_t(12 + padded));
        if (count & 1) {
            EXPECT_EQ(media.fBytes.back(), 0);
        }
    }
}

// The first two bytes hold the sign and an exponent biased by 16383, the other eight a mantissa
// whose top bit is set. 44100 is 0xAC44 with exponent 15, hence 0x400E. 8000 is 0x1F40, shifted
// left by three to 0xFA00, with exponent 12, hence 0x400B. A negative rate sets the top bit, and
// zero is all zero bytes.
TEST(PelvoExtended, KnownRatesConvertBothWays)
{
    struct Case
    {
        double fRate;
        Bytes fBytes;
    } cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},  {32000, {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},  {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}},      {0.5, {0x3F, 0xFE, 0x80, 0x00, 0, 0, 0, 0, 0, 0}},
        {-44100, {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}}, {0, Bytes(10, 0)},
    };
    for (const Case& c : cases) {
        uint8_t out[10];
        DoubleToExtended(c.fRate, out);
        EXPECT_EQ(Bytes(out, out + 10), c.fBytes) << c.fRate;
        EXPECT_EQ(ExtendedToDouble(c.fBytes.data()), c.fRate);
    }
    // Covers exact powers of two and the largest 32-bit value. All of these fit the 53-bit
    // mantissa of a double, so exact equality is the right check.
    for (uint32_t rate : {11025u, 22050u, 88200u, 96000u, 192000u, 65536u, 32768u, 4294967295u}) {
        uint8_t out[10];
        DoubleToExtended(rate, out);
        EXPECT_EQ(Bytes(out, out + 10), ExtendedRate(rate)) << rate;
        EXPECT_EQ(ExtendedToDouble(out), double(rate));
    }
}

TEST(PelvoCountedString, RoundTripsMarkerNames)
{
    // The length byte comes first, so ten characters take 11 bytes, with no padding to an even
    // size. Empty text is the single byte 0.
    const Bytes counted = TextToCountedString("Loop Start");
    ASSERT_EQ(counted.size(), 11u);
    EXPECT_EQ(counted[0], 10);
    EXPECT_EQ(CountedStringToText(counted.data()), "Loop Start");
    EXPECT_EQ(TextToCountedString(""), Bytes{0});
}

} // namespace

TEST(PelvoRecords, CommonAndInstrumentChunksDecodeFieldByField)
{
    // 2 channels, 1000 frames, 16 bits, 44100.7 Hz, "sowt".
    const uint8_t comm[22] = {0,    2,    0,    0,    0x03, 0xE8, 0,    16,  0x40, 0x0E, 0xAC,
                              0x44, 0xB3, 0x33, 0x33, 0x33, 0x33, 0x33, 's', 'o',  'w',  't'};
    // The flag decides whether the last four bytes are read as the compression type; with false,
    // the same bytes give kNONECode. The rate's fraction is dropped, not rounded, so 44100.7
    // becomes 44100.
    const TCommonChunk wide = DecodeCommonChunk(comm, true);
    EXPECT_EQ(wide.fChannels, 2);
    EXPECT_EQ(wide.fFrames, 1000u);
    EXPECT_EQ(wide.fBitsPerSample, 16);
    EXPECT_EQ(wide.fSampleRate, 44100u);
    EXPECT_EQ(wide.fCompressionType, kSowtCode);
    EXPECT_EQ(DecodeCommonChunk(comm, false).fCompressionType, kNONECode);
    EXPECT_EQ(TCommonChunk().fCompressionType, kNONECode);

    // Single bytes come first, then big-endian 16-bit values: the gain 0xFFFA is -6, and each loop
    // is a play mode followed by its begin and end markers, here 2, 1, 2 and 1, 3, 4.
    const uint8_t inst[20] = {48, 100, 36, 60, 1, 127, 0xFF, 0xFA, 0, 2, 0, 1, 0, 2, 0, 1, 0, 3, 0, 4};
    TInstrumentChunk chunk = DecodeInstrumentChunk(inst);
    EXPECT_EQ(chunk.fBaseNote, 48);
    EXPECT_EQ(chunk.fDetune, 50); // clamped as it is read
    EXPECT_EQ(chunk.fHighNote, 60);
    EXPECT_EQ(chunk.fGain, -6);
    EXPECT_EQ(chunk.fSustainLoop.fPlayMode, 2);
    EXPECT_EQ(chunk.fSustainLoop.fEndMarker, 2);
    EXPECT_EQ(chunk.fReleaseLoop.fBeginMarker, 3);
    EXPECT_TRUE(IsValidInstrumentChunk(chunk));
    // One field is spoiled at a time, so each rejection has a single cause.
    chunk.fReleaseLoop.fPlayMode = 3;
    EXPECT_FALSE(IsValidInstrumentChunk(chunk));
    // Starting again from a default chunk removes the bad play mode, so the velocity of 128, one
    // above the accepted 127, is what fails next.
    chunk = TInstrumentChunk();
    EXPECT_TRUE(IsValidInstrumentChunk(chunk));
    chunk.fHighVelocity = 128;
    EXPECT_FALSE(IsValidInstrumentChunk(chunk));
}

TEST(PelvoMedia, HelpersReadAndWriteAtTheCurrentPosition)
{
    CVectorMedia media;
    media.WriteU8(0x7F);
    media.WriteU16(0x1234);
    media.WriteU32(0xA1B2C3D4);
    EXPECT_EQ(media.fBytes, (Bytes{0x7F, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));
    media.SetPosition(0);
    EXPECT_EQ(media.ReadU8(), 0x7F);
    EXPECT_EQ(media.ReadByteAt(5), 0xC3);
    EXPECT_EQ(media.GetPosition(), 1); // a byte read at a position leaves the current one alone
    EXPECT_EQ(media.ReadU16(), 0x1234);
    // Steps back over the two bytes just read and forward again to position 3, so the 32-bit read
    // still lines up. This covers a negative count.
    media.Skip(-2);
    media.Skip(2);
    EXPECT_EQ(media.ReadU32(), 0xA1B2C3D4u);

    Bytes long_(20000);
    for (size_t i = 0; i < long_.size(); ++i)
        long_[i] = uint8_t(i * 7);
    CVectorMedia source(long_);
    source.SetPosition(3);
    CVectorMedia copy;
    // 19990 bytes go as 8192, 8192 and 3606, which covers full pieces, a short last one and a
    // source that does not start at 0.
    CopyMedia(copy, 19990, source);
    EXPECT_EQ(copy.fBytes, Bytes(long_.begin() + 3, long_.begin() + 19993));
}

TEST(PelvoByteOrder, TwentyFourBitsNibblesAndCodes)
{
    const uint8_t bytes[3] = {0xFF, 0x80, 0x01};
    EXPECT_EQ(ReadBE24(bytes), int32_t(0xFFFF8001)); // sign from bit 23
    // Read the other way, 0x01 is the top byte and bit 23 is clear, so the value stays positive.
    EXPECT_EQ(ReadLE24(bytes), int32_t(0x0180FF));
    uint8_t out[4] = {};
    WriteLE24(out, -2);
    EXPECT_EQ(ReadLE24(out), -2);
    WriteBE24(out, 0x123456);
    EXPECT_EQ(ReadBE24(out), 0x123456);
    WriteLE32(out, 0x01020304);
    EXPECT_EQ(ReadLE32(out), 0x01020304u);
    EXPECT_EQ(out[0], 4);
    uint8_t words[4] = {1, 2, 3, 4};
    // The count is in 16-bit samples, not bytes: 1 2 3 4 becomes 2 1 4 3.
    SwapBytes16(words, 2);
    EXPECT_EQ(ReadBE16(words), 0x0201);
    EXPECT_EQ(ReadBE16(words + 2), 0x0403);
    uint8_t nibbles[2];
    const uint8_t one = 0xA5;
    // The flag picks which half comes first: 0xA5 splits to A, 5 with false and to 5, A with true.
    // JoinNibbles needs the same flag to restore the byte.
    SplitNibbles(&one, 1, nibbles, false);
    EXPECT_EQ(nibbles[0], 0xA);
    uint8_t joined = 0;
    JoinNibbles(nibbles, 1, &joined, false);
    EXPECT_EQ(joined, 0xA5);
    SplitNibbles(&one, 1, nibbles, true);
    EXPECT_EQ(nibbles[0], 0x5);
    JoinNibbles(nibbles, 1, &joined, true);
    EXPECT_EQ(joined, 0xA5);

    EXPECT_EQ(FourCharCodeToText(kSowtCode).GetText(), "sowt");
    EXPECT_EQ(FourCharCodeToText(0x4E4F0045).GetText(), "NO"); // stops at the first zero byte
    // A longer text is cut to its first four characters, and the comparison below shows that case
    // matters.
    EXPECT_TRUE(FourCharCodeToText(kNONECode) == CFourCharCodeText("NONE, and more"));
    EXPECT_FALSE(FourCharCodeToText(kNONECode) == CFourCharCodeText("none"));
    // Trailing spaces may fill a code up to four characters, but a leading space or a shorter text
    // is not valid.
    EXPECT_TRUE(CFourCharCodeText("EQ  ").IsValid());
    EXPECT_FALSE(CFourCharCodeText(" EQ ").IsValid());
    EXPECT_FALSE(CFourCharCodeText("EQ").IsValid());
}
