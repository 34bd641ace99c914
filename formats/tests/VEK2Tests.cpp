/*
 * Checks how VEK2 files are read, from single chunks up to whole files with compressed audio. The
 * chunk tests hand bytes straight to a chunk class, whose constructor does the reading and
 * checking, and compare either the getters or the exception. The file tests go through ReadLoop,
 * which finds the chunks by id, checks the frame count against the data size, creates a sample and
 * decodes into it. Most input comes from the test writer, so expected audio is simply the sample
 * that was compressed, while a few inputs are written as plain hex to pin down the layout itself.
 */
#include "formats/koba/CKOBACompressor.h"
#include "formats/koba/COutputBitStream.h"
#include "formats/vek2/CVEK2CompressorDeviceChunk.h"
#include "formats/vek2/CVEK2CreatorInfoChunk.h"
#include "formats/vek2/CVEK2DecompressCallback.h"
#include "formats/vek2/CVEK2EqualizerDeviceChunk.h"
#include "formats/vek2/CVEK2GeneralInfoChunk.h"
#include "formats/vek2/CVEK2HeadChunk.h"
#include "formats/vek2/CVEK2SampleDataChunk.h"
#include "formats/vek2/CVEK2SampleInfoChunk.h"
#include "formats/vek2/CVEK2SliceChunk.h"
#include "formats/vek2/CVEK2TavorinExtraInfoChunk.h"
#include "formats/vek2/CVEK2TavorinInfoChunk.h"
#include "formats/vek2/CVEK2TransientShaperDeviceChunk.h"
#include "formats/vek2/VEK2ChunkIDs.h"

#include "FormatTestSupport.h"
#include "TestMaterial.h"
#include "VEK2TestWriter.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "framework/CIFFFileReader.h"
#include "framework/CMemoryMedia.h"
#include "framework/IFFChunkIDs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packs the construction of a chunk into a function that runs later, so that the exception arises
// inside Outcome and not while the table of cases is built. The content is captured by copy
// because the media reads from that memory when the function runs, long after the caller's
// temporary is gone.
template <class TChunk>
std::function<void()> Reading(const std::vector<uint8_t>& content)
{
    return [content] {
        NSTrasko::CMemoryMedia media(int64_t(content.size()), content.data());
        TChunk chunk(media);
    };
}

TEST(VEK2Chunks, ExamplesReadAsDescribed)
{
    const std::string name = "Drum Loop 1.vk2";
    const auto headBytes =
        CBytes().Raw(Hex("49 0C F1 8D BC 02 00 00 00")).Raw(std::vector<uint8_t>(16, 0)).Text(name).Get();
    // The sum of the fields: 4 for the magic number, 5 for the version, 16 for the id, 4 for the
    // text length and 15 for the name.
    ASSERT_EQ(headBytes.size(), 44u);
    NSTrasko::CMemoryMedia headMedia(int64_t(headBytes.size()), headBytes.data());
    const CVEK2HeadChunk head(headMedia);
    EXPECT_TRUE(head.GetFormatVersion() == NSTrasko::CVersionNumber(2, 0));
    EXPECT_EQ(head.GetName(), u"Drum Loop 1.vk2");

    // The fields have different widths, so the values differ enough to show a shifted read: 00 00
    // 00 44 is 68 slices, 26 is sensitivity 38, 03 29 is gain 809 and 00 01 5F 90 is tempo 90000.
    const auto globBytes = Hex("00 00 00 44 00 02 00 04 04 26 00 00 03 29 00 00 00 01 5F 90 01 01");
    NSTrasko::CMemoryMedia globMedia(int64_t(globBytes.size()), globBytes.data());
    const CVEK2GeneralInfoChunk glob(globMedia);
    EXPECT_EQ(glob.GetSliceCount(), 68u);
    EXPECT_EQ(glob.GetBars(), 2u);
    EXPECT_EQ(glob.GetBeats(), 0u);
    EXPECT_EQ(glob.GetNumerator(), 4u);
    EXPECT_EQ(glob.GetDenominator(), 4u);
    EXPECT_EQ(glob.GetSensitivity(), 38u);
    EXPECT_EQ(glob.GetGateSensitivity(), 0u);
    EXPECT_EQ(glob.GetGain(), 809);
    EXPECT_EQ(glob.GetPitch(), 0);
    EXPECT_EQ(glob.GetTempo(), 90000u);
    EXPECT_TRUE(glob.GetExportFlag());
    EXPECT_TRUE(glob.IsSilenceSelected());

    // The depth is stored as a code, not as a number of bits: 3 stands for 16 bits here, and 5 for
    // 24 bits in the validation cases below.
    const auto sinfBytes = Hex("01 03 00 00 AC 44 00 03 96 BF 00 00 00 00 00 03 96 BF");
    NSTrasko::CMemoryMedia sinfMedia(int64_t(sinfBytes.size()), sinfBytes.data());
    const CVEK2SampleInfoChunk sinf(sinfMedia);
    EXPECT_EQ(sinf.GetChannels(), 1u);
    EXPECT_EQ(sinf.GetBitDepth(), 16u);
    EXPECT_EQ(sinf.GetSampleRate(), 44100u);
    EXPECT_EQ(sinf.GetFrameCount(), 235199u);
    EXPECT_EQ(sinf.GetLoopStart(), 0u);
    EXPECT_EQ(sinf.GetLoopEnd(), 235199u);
    NSTrasko::COwnedMemoryMedia written;
    // Writing must give back the very bytes that were read. SampleInfoContent builds its SINF
    // chunks with this method, so the file tests depend on it too.
    sinf.Write(written);
    EXPECT_EQ(std::vector<uint8_t>(written.GetBuffer(), written.GetBuffer() + written.GetSize()), sinfBytes);

    // Every other chunk class writes nothing.
    NSTrasko::COwnedMemoryMedia nothing;
    head.Write(nothing);
    glob.Write(nothing);
    CVEK2SampleDataChunk().Write(nothing);
    EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(VEK2Chunks, ValidationGivesTheFormatsMessages)
{
    // Here idByte is the first of the 16 id bytes. A value of 1 is enough to make the id non-zero.
    auto head = [](uint32_t magic, std::vector<uint8_t> version, uint8_t idByte) {
        return CBytes().U32(magic).Raw(version).U8(idByte).Raw(std::vector<uint8_t>(15, 0)).Text("x").Get();
    };
    // Starts from valid defaults and applies the change, so a case names only the fields in which
    // it departs from a good chunk.
    auto glob = [](auto change) {
        TGeneralInfo g;
        change(g);
        return GeneralInfoContent(g);
    };
    auto tavo = [](std::vector<uint8_t> version, uint32_t unit, uint32_t active) {
        return CBytes().Raw(version).U8(0).U8(unit).U32(0).U32(active).Get();
    };
    // Writes the raw fields itself, because SampleInfoContent can only describe a sample that
    // exists, and not three channels or a loop that ends past the last frame.
    auto sinf = [](uint32_t channels, uint32_t code, uint32_t rate, uint32_t frames, uint32_t start, uint32_t end) {
        return CBytes().U8(channels).U8(code).U32(rate).U32(frames).U32(start).U32(end).Get();
    };
    const auto v = [](uint32_t major, uint32_t minor) { return CBytes().Version(major, minor).Get(); };
    // The longest text that creator info accepts and the shortest that it refuses.
    const std::string text255(255, 'a'), text256(256, 'a');

    // One row of the table: a label for the failure message, the deferred read and the outcome it
    // must have.
    struct Case
    {
        const char* what;
        std::function<void()> read;
        TOutcome expected;
    };
    // Some rows break several rules at once to fix the order of the checks. In HEAD the magic
    // number comes first, then the id, then the version. In TAVO the unit byte is judged before
    // the version. The tvrx 2.0 row ends right after its version, so that must be refused before
    // more is read. In "sinf negative frames" start, end and count are in proper order as unsigned
    // numbers, so only a limit on the values themselves can refuse it. Slice flags 3 and 8 fail
    // with different messages: a forbidden combination and an unknown bit.
    const Case cases[] = {
        {"head 2.0", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(2, 0), 0)), kOK},
        {"head 1.0", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(1, 0), 0)), kOK},
        {"head 3.9", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(3, 9), 0)), kOK},
        {"head 0.9", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(0, 9), 0)), TooNew("old head chunk")},
        {"head 4.0", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(4, 0), 0)), TooNew("old head chunk")},
        {"head magic first", Reading<CVEK2HeadChunk>(head(0x490CF18E, v(4, 0), 1)),
         Bad("bad magic number in header chunk")},
        {"head uuid before version", Reading<CVEK2HeadChunk>(head(0x490CF18D, v(4, 0), 1)),
         Bad("non-zero uuid in header")},

        {"creator 255", Reading<CVEK2CreatorInfoChunk>(CBytes().Text("a").Text("b").Text("c").Text("d").Text(text255)),
         kOK},
        {"creator 256", Reading<CVEK2CreatorInfoChunk>(CBytes().Text("a").Text(text256).Text("c").Text("d").Text("e")),
         Bad("invalid data in creator info chunk")},

        {"glob default", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo&) {})), kOK},
        {"glob no length", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.bars = 0, g.beats = 0; })),
         Bad("invalid data in general info chunk")},
        {"glob beats only", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.bars = 0, g.beats = 7; })),
         kOK},
        {"glob bars 1000", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.bars = 1000; })),
         Bad("invalid data in general info chunk")},
        {"glob beats 8", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.beats = 8; })),
         Bad("invalid data in general info chunk")},
        {"glob numerator 16", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.numerator = 16; })),
         Bad("invalid data in general info chunk")},
        {"glob sensitivity 100", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.sensitivity = 100; })),
         Bad("invalid data in general info chunk")},
        {"glob gate 1000", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.gate = 1000; })),
         Bad("invalid data in general info chunk")},
        {"glob gain 7944", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.gain = 7944; })),
         Bad("invalid data in general info chunk")},
        {"glob gain negative", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.gain = 0x8000; })),
         Bad("invalid data in general info chunk")},
        {"glob pitch -2401", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.pitch = -2401; })),
         Bad("invalid data in general info chunk")},
        {"glob tempo 19999", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.tempo = 19999; })),
         Bad("invalid data in general info chunk")},
        {"glob tempo 450001", Reading<CVEK2GeneralInfoChunk>(glob([](TGeneralInfo& g) { g.tempo = 450001; })),
         Bad("invalid data in general info chunk")},

        {"tavo 0.0.0", Reading<CVEK2TavorinInfoChunk>(tavo(v(0, 0), 10, 0)), kOK},
        {"tavo 0.0.0 beta",
         Reading<CVEK2TavorinInfoChunk>(
             tavo(CBytes().U8(188).U32(0xFFFFFFFF).U32(0).U32(0).U32(0).U32(3).U32(1).U32(0), 10, 0)),
         kOK},
        {"tavo 1.0", Reading<CVEK2TavorinInfoChunk>(tavo(v(1, 0), 10, 0)), Bad("invalid data in tavorin info chunk")},
        {"tavo 1.9", Reading<CVEK2TavorinInfoChunk>(tavo(v(1, 9), 10, 0)), Bad("invalid data in tavorin info chunk")},
        {"tavo 2.0", Reading<CVEK2TavorinInfoChunk>(tavo(v(2, 0), 10, 0)), kOK},
        {"tavo 7.0", Reading<CVEK2TavorinInfoChunk>(tavo(v(7, 0), 10, 0)), kOK},
        {"tavo unit 2", Reading<CVEK2TavorinInfoChunk>(tavo(v(1, 0), 2, 0)),
         Bad("invalid grid/unit byte tavorin info chunk")},
        {"tavo count 2^31", Reading<CVEK2TavorinInfoChunk>(tavo(v(2, 0), 10, 0x80000000u)),
         Bad("invalid data in tavorin info chunk")},

        {"tvrx 1.0",
         Reading<CVEK2TavorinExtraInfoChunk>(CBytes().Version(1, 0).U32(7).U8(1).U8(0).U8(1).U32(800).U32(600).U8(1)),
         kOK},
        {"tvrx 2.0 before the rest", Reading<CVEK2TavorinExtraInfoChunk>(CBytes().Version(2, 0)),
         TooNew("old extra info chunk")},

        {"trsh", Reading<CVEK2TransientShaperDeviceChunk>(CBytes().U8(1).U16(1023).U16(1023).U16(100)), kOK},
        {"trsh stretch 101", Reading<CVEK2TransientShaperDeviceChunk>(CBytes().U8(1).U16(0).U16(0).U16(101)),
         Bad("invalid data in transient shaper chunk")},
        {"trsh attack 1024", Reading<CVEK2TransientShaperDeviceChunk>(CBytes().U8(1).U16(1024).U16(0).U16(0)),
         Bad("invalid data in transient shaper chunk")},
        {"eq low cut 14",
         Reading<CVEK2EqualizerDeviceChunk>(
             CBytes().U8(0).U16(14).U16(100).U16(0).U16(1000).U16(5000).U16(0).U16(1000).U16(20000)),
         Bad("invalid data in equalizer chunk")},
        {"eq high gain -18001",
         Reading<CVEK2EqualizerDeviceChunk>(
             CBytes().U8(0).U16(15).U16(100).U16(0).U16(1000).U16(5000).U16(uint32_t(-18001)).U16(1000).U16(20000)),
         Bad("invalid data in equalizer chunk")},
        {"comp ratio 128", Reading<CVEK2CompressorDeviceChunk>(CBytes().U8(1).U16(0).U16(128).U16(0).U16(0)),
         Bad("invalid data in compressor chunk")},
        {"comp release negative", Reading<CVEK2CompressorDeviceChunk>(CBytes().U8(1).U16(0).U16(0).U16(0).U16(0x8000)),
         Bad("invalid data in compressor chunk")},

        {"slice flags 5", Reading<CVEK2SliceChunk>(SliceContent(10, 1, 32767, 5)), kOK},
        {"slice flags 3", Reading<CVEK2SliceChunk>(SliceContent(10, 1, 100, 3)), Bad("invalid data in slice chunk")},
        {"slice flags 8", Reading<CVEK2SliceChunk>(SliceContent(10, 1, 100, 8)), Bad("bad flags in slice chunk")},
        {"slice level 32768", Reading<CVEK2SliceChunk>(SliceContent(10, 1, 32768, 0)),
         Bad("invalid data in slice chunk")},

        {"sinf 24-bit stereo", Reading<CVEK2SampleInfoChunk>(sinf(2, 5, 48000, 10, 0, 10)), kOK},
        {"sinf 8 bits", Reading<CVEK2SampleInfoChunk>(sinf(1, 1, 44100, 10, 0, 10)),
         Bad("invalid data in sample info chunk")},
        {"sinf 32 bits", Reading<CVEK2SampleInfoChunk>(sinf(1, 7, 44100, 10, 0, 10)),
         Bad("invalid data in sample info chunk")},
        {"sinf 3 channels", Reading<CVEK2SampleInfoChunk>(sinf(3, 3, 44100, 10, 0, 10)),
         Bad("invalid data in sample info chunk")},
        {"sinf rate 999", Reading<CVEK2SampleInfoChunk>(sinf(1, 3, 999, 10, 0, 10)),
         Bad("invalid data in sample info chunk")},
        {"sinf no frames", Reading<CVEK2SampleInfoChunk>(sinf(1, 3, 44100, 0, 0, 0)),
         Bad("invalid data in sample info chunk")},
        {"sinf end beyond", Reading<CVEK2SampleInfoChunk>(sinf(1, 3, 44100, 10, 0, 11)),
         Bad("invalid data in sample info chunk")},
        {"sinf start after end", Reading<CVEK2SampleInfoChunk>(sinf(1, 3, 44100, 10, 6, 5)),
         Bad("invalid data in sample info chunk")},
        {"sinf negative frames", Reading<CVEK2SampleInfoChunk>(sinf(1, 3, 44100, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFE)),
         Bad("invalid data in sample info chunk")},
    };
    // The label tells which row failed, and the loop goes on to the remaining rows.
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.read), c.expected) << c.what;
}

TEST(VEK2Chunks, FieldsReadAsStored)
{
    // Pairs a stored unit byte with the unit it must be read as.
    struct UnitCase
    {
        uint8_t byte;
        CVEK2TavorinInfoChunk::ERulerUnit unit;
    };
    // The mapping is not one to one: 1 and 12 both mean beats. Code that turns a unit back into a
    // byte could not tell which of the two was stored.
    for (const UnitCase& c :
         {UnitCase{0, CVEK2TavorinInfoChunk::kRulerUnit_OldTime}, UnitCase{1, CVEK2TavorinInfoChunk::kRulerUnit_Beats},
          UnitCase{10, CVEK2TavorinInfoChunk::kRulerUnit_Time}, UnitCase{11, CVEK2TavorinInfoChunk::kRulerUnit_Samples},
          UnitCase{12, CVEK2TavorinInfoChunk::kRulerUnit_Beats}}) {
        const auto bytes = TavorinInfoContent(c.byte, 17);
        NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        const CVEK2TavorinInfoChunk chunk(media);
        EXPECT_EQ(chunk.GetRulerUnit(), c.unit) << int(c.byte);
        EXPECT_EQ(chunk.GetActiveSliceCount(), 17u);
        EXPECT_EQ(chunk.GetExportedSize(), 123456);
        EXPECT_TRUE(chunk.IsPreviewEnabled());
    }
    // A chunk made without any data has the same unit as one read with byte 10.
    EXPECT_EQ(CVEK2TavorinInfoChunk().GetRulerUnit(), CVEK2TavorinInfoChunk::kRulerUnit_Time);

    // A minor version above 0 is accepted and leaves the layout unchanged. The three flags are
    // stored as 1, 0, 1, so a swap of the middle one with a neighbour would show.
    const auto extraBytes = CBytes().Version(1, 3).U32(3).U8(1).U8(0).U8(1).U32(800).U32(600).U8(1).Get();
    NSTrasko::CMemoryMedia extraMedia(int64_t(extraBytes.size()), extraBytes.data());
    const CVEK2TavorinExtraInfoChunk extra(extraMedia);
    EXPECT_EQ(extra.GetEditTool(), 3u);
    EXPECT_TRUE(extra.GetEnvelopeFlag());
    EXPECT_FALSE(extra.GetEqualizerFlag());
    EXPECT_TRUE(extra.GetTransientShaperFlag());
    EXPECT_EQ(extra.GetWindowWidth(), 800u);
    EXPECT_EQ(extra.GetWindowHeight(), 600u);
    EXPECT_TRUE(extra.IsZoomed());

    // Flags 5 is 1 for muted plus 4 for selected. The bit between them, 2, means locked and must
    // read as false.
    const auto sliceBytes = SliceContent(4410, 99999, 20000, 5);
    NSTrasko::CMemoryMedia sliceMedia(int64_t(sliceBytes.size()), sliceBytes.data());
    const CVEK2SliceChunk slice(sliceMedia);
    EXPECT_EQ(slice.GetPosition(), 4410u);
    EXPECT_EQ(slice.GetLength(), 99999u);
    EXPECT_EQ(slice.GetLevel(), 20000);
    EXPECT_TRUE(slice.IsSelected());
    EXPECT_TRUE(slice.IsMuted());
    EXPECT_FALSE(slice.IsLocked());

    // The gains sit at both ends of the range, -18000 and 18000. The negative one is stored as B9
    // B0 and has to be read as a signed 16-bit number, or it would come out as 47536.
    const auto eqBytes =
        CBytes().U8(1).U16(15).U16(20).U16(uint32_t(-18000)).U16(500).U16(16000).U16(18000).U16(10000).U16(100).Get();
    NSTrasko::CMemoryMedia eqMedia(int64_t(eqBytes.size()), eqBytes.data());
    const CVEK2EqualizerDeviceChunk eq(eqMedia);
    EXPECT_TRUE(eq.IsOn());
    EXPECT_EQ(eq.GetLowGain(), -18000);
    EXPECT_EQ(eq.GetLowQ(), 500);
    EXPECT_EQ(eq.GetHighFrequency(), 16000);
    EXPECT_EQ(eq.GetHighCut(), 100);
}

// Reads a VEK2 file as the loop-file reader does: chunks by id inside the CAT.
struct CReadLoop
{
    std::unique_ptr<CVEK2HeadChunk> head;
    std::unique_ptr<CVEK2GeneralInfoChunk> general;
    std::vector<CVEK2SliceChunk> slices;
    std::unique_ptr<CVEK2SampleInfoChunk> info;
    std::unique_ptr<CABCWaveSample> sample;
};

// Enters the outer CAT, then asks for each chunk by id and leaves it before asking for the next,
// so that the search goes on among the chunks of the same level. Nothing is caught here: a missing
// or bad chunk ends the read with an exception, which tests look at through Outcome. TAVO and the
// device chunks are not asked for, so files without them can be read as well.
CReadLoop ReadLoop(const std::vector<uint8_t>& file, CVEK2DecompressCallback& callback)
{
    CReadLoop loop;
    NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
    NSTrasko::CIFFFileReader reader(media, NSTrasko::kIFFByteOrder_BigEndian);
    reader.RequireCat(kVEK2CatIFFType);
    reader.RequireChunk(kVEK2HeadChunkID);
    loop.head = std::make_unique<CVEK2HeadChunk>(*reader.GetChunkMedia());
    reader.LeaveChunk();
    reader.RequireChunk(kVEK2GeneralInfoChunkID);
    loop.general = std::make_unique<CVEK2GeneralInfoChunk>(*reader.GetChunkMedia());
    reader.LeaveChunk();
    reader.RequireCat(kVEK2SliceCatIFFType);
    // False for a slice list without chunks, which leaves the slices empty. Otherwise the first
    // chunk is already entered, so the loop must read before it moves on.
    if (reader.EnterFirstChunk()) {
        do
            loop.slices.emplace_back(*reader.GetChunkMedia());
        while (reader.EnterNextChunk());
    }
    // Pairs with RequireCat for the slice list and returns to the level of the other chunks.
    // Without it SINF would be looked for among the slices.
    reader.LeaveChunk();
    reader.RequireChunk(kVEK2SampleInfoChunkID);
    loop.info = std::make_unique<CVEK2SampleInfoChunk>(*reader.GetChunkMedia());
    reader.LeaveChunk();
    reader.RequireChunk(kVEK2SampleDataChunkID);
    NSTrasko::CMedia& data = *reader.GetChunkMedia();
    // Must come before Create, which would otherwise reserve memory for whatever frame count the
    // file claims.
    CVEK2SampleDataChunk::CheckFrameCount(loop.info->GetChannels(), loop.info->GetFrameCount(), data.GetSize());
    // The unique_ptr takes ownership of the new sample. Its rate, length, channels and depth all
    // come from SINF, which is why that chunk is read before SDAT wherever it stands in the file.
    loop.sample.reset(CABCWaveSample::Create(loop.info->GetSampleRate(), int32_t(loop.info->GetFrameCount()),
                                             loop.info->GetChannels() == 2, loop.info->GetBitDepth()));
    // The constructor does the decoding and writes into the loop's sample. The chunk object itself
    // is not needed afterwards.
    CVEK2SampleDataChunk chunk(data, *loop.sample, callback);
    return loop;
}

TEST(VEK2File, SmallestWholeFileDecodesTo1189)
{
    // These bytes pass through neither the compressor nor the chunk functions of the writer. A
    // mistake made alike in writing and reading would cancel out in a round trip, but not here.
    // The audio is a single mono 16-bit frame, held in eight bytes of SDAT.
    const auto content =
        Hex("56 45 4B 32"
            "48 45 41 44 00 00 00 2C 49 0C F1 8D BC 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            "00 00 00 0F 44 72 75 6D 20 4C 6F 6F 70 20 31 2E 76 6B 32"
            "47 4C 4F 42 00 00 00 16 00 00 00 00 00 01 00 04 04 00 00 00 03 E8 00 00 00 01 D4 C0 01 00"
            "54 41 56 4F 00 00 00 0F BC 02 00 00 00 01 0A 00 00 00 00 00 00 00 00 00"
            "43 41 54 20 00 00 00 40 44 45 56 4C"
            "54 52 53 48 00 00 00 07 01 00 00 03 FF 00 00 00"
            "45 51 20 20 00 00 00 11 00 00 0F 00 64 00 00 03 E8 13 88 00 00 03 E8 4E 20 00"
            "43 4F 4D 50 00 00 00 09 00 00 00 00 00 00 00 00 00 00"
            "43 41 54 20 00 00 00 04 53 4C 43 4C"
            "53 49 4E 46 00 00 00 12 01 03 00 00 AC 44 00 00 00 01 00 00 00 00 00 00 00 01"
            "53 44 41 54 00 00 00 08 00 02 AB 00 00 00 00 00");
    // The hex starts at the type of the outer CAT, so only its id and length are added here.
    const auto file = CBytes().Id("CAT ").U32(uint32_t(content.size())).Raw(content).Get();
    CVEK2DecompressCallback callback;
    const CReadLoop loop = ReadLoop(file, callback);
    EXPECT_EQ(loop.head->GetName(), u"Drum Loop 1.vk2");
    EXPECT_EQ(loop.general->GetTempo(), 120000u);
    EXPECT_TRUE(loop.slices.empty());
    // Stops the test on a wrong count, since the next line reads frame 0.
    ASSERT_EQ(loop.sample->GetFrameCount(), 1);
    EXPECT_EQ(loop.sample->GetInt16(0, 1), 1189);
}

TEST(VEK2File, ChunksAfterTheHeaderMayComeInAnyOrderAndTheFirstOfAnIdCounts)
{
    const auto original = MakeMaterial(EMaterial::kLoop, 1000, true, 16);
    TGeneralInfo general;
    general.sliceCount = 1;
    general.tempo = 95000;
    // No bars and no beats make a chunk that CVEK2GeneralInfoChunk refuses. If the reader took the
    // second GLOB instead of the first, ReadLoop would throw and the test would fail.
    TGeneralInfo broken;
    broken.bars = 0;
    // SDAT stands before the SINF that is needed to decode it, and GLOB comes last. ReadLoop asks
    // in its own fixed order, so each search has to look through the whole CAT and not just
    // onwards from the last chunk.
    const auto file = Cat("VEK2", {
                                      Chunk("HEAD", HeadContent()),
                                      Chunk("SDAT", SampleDataContent(*original)),
                                      Cat("SLCL", {Chunk("SLCE", SliceContent(10, 1, 500, 0))}),
                                      Chunk("SINF", SampleInfoContent(*original)),
                                      Chunk("GLOB", GeneralInfoContent(general)),
                                      Chunk("GLOB", GeneralInfoContent(broken)),
                                  });
    CVEK2DecompressCallback callback;
    const CReadLoop loop = ReadLoop(file, callback);
    EXPECT_EQ(loop.general->GetTempo(), 95000u);
    ASSERT_EQ(loop.slices.size(), 1u);
    EXPECT_EQ(loop.slices[0].GetPosition(), 10u);
    EXPECT_EQ(ChannelValues(*loop.sample, 2), ChannelValues(*original, 2));
}

// Parameters of the round trip: channel layout and bits per sample.
struct FileCase
{
    bool stereo;
    uint32_t depth;
};

class VEK2FileRoundTrip : public ::testing::TestWithParam<FileCase>
{};

TEST_P(VEK2FileRoundTrip, WrittenLoopReadsBack)
{
    const auto [stereo, depth] = GetParam();
    // At 11025 frames a step, 30011 frames take in a kick, a hat and most of a snare, so the audio
    // has both tonal and noisy stretches.
    const auto original = MakeMaterial(EMaterial::kLoop, 30011, stereo, depth);
    // The flags are 2, 4 and 1, one bit for each slice, so the checks below tell locked, selected
    // and muted apart. Slices are checked on their own fields and not against the sample: the last
    // one runs to 30025.
    const std::vector<std::vector<uint8_t>> slices = {SliceContent(0, 5000, 32767, 2), SliceContent(5000, 1, 100, 4),
                                                      SliceContent(11025, 19000, 15000, 1)};
    CVEK2DecompressCallback callback;
    const CReadLoop loop = ReadLoop(MakeVEK2File(*original, slices), callback);
    EXPECT_EQ(loop.info->GetChannels(), stereo ? 2u : 1u);
    EXPECT_EQ(loop.info->GetBitDepth(), depth);
    EXPECT_EQ(loop.general->GetSliceCount(), 3u);
    // The slices are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(loop.slices.size(), 3u);
    EXPECT_TRUE(loop.slices[0].IsLocked());
    EXPECT_TRUE(loop.slices[1].IsSelected());
    EXPECT_TRUE(loop.slices[2].IsMuted());
    EXPECT_EQ(loop.slices[2].GetPosition(), 11025u);
    EXPECT_EQ(loop.sample->GetBitDepth(), depth);
    // The comparison is exact, because the compression is expected to lose nothing at either
    // depth.
    EXPECT_EQ(ChannelValues(*loop.sample, 1), ChannelValues(*original, 1));
    // A mono sample has no second channel to read.
    if (stereo) {
        EXPECT_EQ(ChannelValues(*loop.sample, 2), ChannelValues(*original, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VEK2FileRoundTrip,
                         ::testing::Values(FileCase{false, 16}, FileCase{true, 16}, FileCase{false, 24},
                                           FileCase{true, 24}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // Gives names such as Mono16 and Stereo24. They must be unique and
                             // made of letters, digits or underscores to be valid in GoogleTest.
                             return std::string(info.param.stereo ? "Stereo" : "Mono") +
                                    std::to_string(info.param.depth);
                         });

// Notes the frame count passed with each question and can cancel at a chosen one.
class CRecordingCallback : public CVEK2DecompressCallback
{
public:
    // Questions are counted from 1, so the default of -1 matches none and the decoding runs to its
    // end.
    explicit CRecordingCallback(int stopAt = -1) : fStopAt(stopAt) {}
    bool ShouldCancel(uint32_t framesDone) override
    {
        // Noted before the comparison, so the question that cancels is part of the list and of its
        // size.
        fAsked.push_back(framesDone);
        return int(fAsked.size()) == fStopAt;
    }
    std::vector<uint32_t> fAsked;

private:
    int fStopAt;
};

TEST(VEK2File, DecodesInBlocksAndStopsBetweenThem)
{
    // One frame more than the block of 0x100000 frames, which makes the second block as short as
    // it can be.
    const auto original = MakeMaterial(EMaterial::kLoop, 0x100001, true, 16, 5);
    const auto file = MakeVEK2File(*original);

    CRecordingCallback recorder;
    const CReadLoop loop = ReadLoop(file, recorder);
    // The callback is asked before each block and once more after the last, with the number of
    // frames finished so far.
    EXPECT_EQ(recorder.fAsked, (std::vector<uint32_t>{0, 0x100000, 0x100001}));
    EXPECT_EQ(ChannelValues(*loop.sample, 2), ChannelValues(*original, 2));

    // Cancels at the second question, when exactly one full block has been decoded.
    CRecordingCallback stopper(2);
    EXPECT_EQ(Outcome([&] { ReadLoop(file, stopper); }), (TOutcome{"XAbort", "stopped by callback", true}));
    // After the cancel nothing more is asked. A third entry would mean that decoding had gone on.
    EXPECT_EQ(stopper.fAsked.size(), 2u);
}

TEST(VEK2File, DamagedSampleDataIsAFormatViolation)
{
    // Noise at 24 bits hardly compresses, so the data stays far larger than the least size that
    // CheckFrameCount asks for. The shortened data below therefore gets past that check and
    // reaches the decoder.
    const auto original = MakeMaterial(EMaterial::kNoise, 2000, true, 24);
    const auto sinf = SampleInfoContent(*original);
    auto sdat = SampleDataContent(*original);
    // Holds only the chunks that ReadLoop asks for, with SINF and SDAT supplied by the caller so
    // that they can contradict each other.
    auto fileWith = [&](const std::vector<uint8_t>& info, const std::vector<uint8_t>& data) {
        return Cat("VEK2", {Chunk("HEAD", HeadContent()), Chunk("GLOB", GeneralInfoContent({})), Cat("SLCL", {}),
                            Chunk("SINF", info), Chunk("SDAT", data)});
    };
    CVEK2DecompressCallback callback;

    // The final zero word is never needed; the word before it is.
    sdat.resize(sdat.size() - 4);
    EXPECT_EQ(Outcome([&] { ReadLoop(fileWith(sinf, sdat), callback); }), kOK);
    // Takes away a second 32-bit word, one that still holds part of the audio. The decoder runs
    // out of data and must report a format error, not the read error of the media.
    sdat.resize(sdat.size() - 4);
    EXPECT_EQ(Outcome([&] { ReadLoop(fileWith(sinf, sdat), callback); }), Bad("bad format"));

    // A frame count that the stream cannot hold is refused before a sample is made for it.
    const auto huge = CBytes().U8(2).U8(5).U32(44100).U32(0x7FFFFFFF).U32(0).U32(0x7FFFFFFF).Get();
    EXPECT_EQ(Outcome([&] { ReadLoop(fileWith(huge, sdat), callback); }), Bad("sample data too short for frame count"));
    // The limit is one bit for each value of each channel. 250 bytes hold 2000 bits, just enough
    // for 1000 stereo frames, while 1001 frames would need 2002.
    EXPECT_EQ(Outcome([] { CVEK2SampleDataChunk::CheckFrameCount(2, 1000, 250); }), kOK);
    EXPECT_EQ(Outcome([] { CVEK2SampleDataChunk::CheckFrameCount(2, 1001, 250); }),
              Bad("sample data too short for frame count"));

    // The chunk checks the sample it is given as well.
    std::unique_ptr<CABCWaveSample> tooLong(CABCWaveSample::Create(44100, 100, false, 16));
    const std::vector<uint8_t> eight(8, 0);
    NSTrasko::CMemoryMedia short8(8, eight.data());
    EXPECT_EQ(Outcome([&] { CVEK2SampleDataChunk(short8, *tooLong, callback); }),
              Bad("sample data too short for frame count"));

    // Values beyond 24 bits (no sample of the program has them) saturate in a 24-bit sample.
    NSTrasko::COwnedMemoryMedia wide;
    {
        // The inner scope ends the stream and the compressor before the media is read back.
        COutputBitStream stream(wide);
        CKOBACompressor compressor(stream, 1);
        // The first two lie far outside the 24-bit range on either side. The small value after
        // them shows that limiting the output does not disturb the decoding of later values.
        const int32_t values[3] = {1 << 30, -(1 << 30), 12345};
        // With one channel there is no second buffer, so the last argument is null.
        compressor.Compress(3, values, nullptr);
        // Writes out the bits still waiting in the stream, so that the end of the data is in the
        // media before decoding starts.
        stream.Flush();
    }
    std::unique_ptr<CABCWaveSample> sample24(CABCWaveSample::Create(44100, 3, false, 24));
    // Writing has left the position at the end of the data, and decoding starts from the current
    // position.
    wide.SetPosition(0);
    CVEK2SampleDataChunk(wide, *sample24, callback);
    EXPECT_EQ(ChannelValues(*sample24, 1), (std::vector<int32_t>{8388607, -8388608, 12345}));

    // A chunk shorter than its fields fails in the chunk's media.
    const auto shortGlob = Cat("VEK2", {Chunk("HEAD", HeadContent()), Chunk("GLOB", CBytes().U32(0).U16(1))});
    // Only the kind is compared, as the message belongs to the media and not to the VEK2 format.
    EXPECT_EQ(Outcome([&] { ReadLoop(shortGlob, callback); }).kind, "XRead");
}

} // namespace
