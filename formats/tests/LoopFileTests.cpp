/*
 * Opens loop files built in memory and compares what CTavorinFile gives back with the values
 * written into them. After detection, the tests go by kind: VEK2 files, the oldest documents, then
 * the older sliced loops. The longer ones follow the order of opening a document: the file is
 * constructed, ReadAudio makes the sample, a CSliceSequence and a CTavorinSequencer are built on
 * that sample, and ReadSlices and ReadSettings fill them. Refused files go through Outcome, which
 * turns a failure into a value that can be compared.
 */
#include "formats/loopfile/CTavorinFile.h"
#include "formats/vek2/CVEK2CreatorInfoChunk.h"

#include "FormatTestSupport.h"
#include "LoopFileTestSupport.h"
#include "TestMaterial.h"

#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "framework/tests/FakeProgramServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Channels are numbered from 1: the stereo test asks for 1 and 2.
std::vector<int32_t> Channel(const CABCWaveSample& sample, int32_t channel)
{
    std::vector<int32_t> values(size_t(sample.GetFrameCount()));
    sample.ReadInt24Run(0, sample.GetFrameCount(), values.data(), channel);
    return values;
}

// Copies the slices out so that a test can index them and check their number.
std::vector<CSlice> Slices(const CSliceSequence& sequence) { return {sequence.Begin(), sequence.End()}; }

TTvrRecord TvrRecord()
{
    TTvrRecord record;
    // One slice for each known state, where 0 is normal, 1 muted and 2 locked, with the selection
    // set on a muted and on a normal one.
    record.slices = {{0, false, 0, 32767}, {1, true, 1000, 20000}, {2, false, 3000, 100}, {0, true, 5000, 30000}};
    return record;
}

TVekRecord VekRecord()
{
    TVekRecord record;
    record.loopLength = 3840;
    record.tempo = 100000;
    // Stored in the sample data in another order than they play.
    record.slices = {{3000, 1000, 0}, {2000, 1000, 960}, {0, 2000, 1920}};
    return record;
}

TEST(LoopFile, DetectsEachKindAndLeavesThePosition)
{
    const auto sample = MakeMaterial(EMaterial::kLoop, 100, false, 16);
    const auto vk2 = TVEK2Parts(*sample).File();
    TTvrRecord wrongMagic;
    wrongMagic.magic = 0xD1DADED1;
    auto damaged = MakeVEKFile(Ramp(4000), VekRecord());
    // The first chunk starts at byte 12, after the FORM header and type, so byte 16 is the high
    // byte of the COMM size.
    damaged[16] = 0xFF; // COMM claims more than the FORM holds
    auto formTooLong = MakeTVRFile(Ramp(10), 0, 10, TvrRecord());
    formTooLong[4] = 0x7F; // the FORM claims more than the file holds
    auto formTooSmall = MakeTVRFile(Ramp(10), 0, 10, TvrRecord());
    formTooSmall[4] = formTooSmall[5] = formTooSmall[6] = 0;
    formTooSmall[7] = 7; // the FORM holds its type and less than a chunk header
    auto afterList = MakeTVRFile(Ramp(10), 0, 10, TvrRecord());
    // The 12 bytes go in right after the FORM type, so a reader has to step over the LIST to reach
    // the record.
    afterList.insert(afterList.begin() + 12, {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'N', 'F', 'O'});
    // Only the low byte is changed, which works while it does not carry: this FORM holds 8310
    // bytes, 0x2076, and 0x76 plus 12 still fits a byte.
    afterList[7] = uint8_t(afterList[7] + 12); // the FORM holds the LIST too
    const auto appl = Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord())));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // The expected result of DetectKind: 17 for the oldest document, 18 for the older sliced
        // loop, 19 for VEK2 and 0 for anything else.
        uint32_t kind;
    } cases[] = {
        {"VEK2", vk2, 19},
        {"oldest document", MakeTVRFile(Ramp(10), 0, 10, TvrRecord()), 17},
        {"older sliced loop", MakeVEKFile(Ramp(4000), VekRecord()), 18},
        {"23 bytes of a VEK2 file", std::vector<uint8_t>(vk2.begin(), vk2.begin() + 23), 0},
        {"plain AIFF", Form("AIFF", {Chunk("COMM", CommContent(1, 1, 16, 44100))}), 0},
        {"record with a wrong magic", MakeTVRFile(Ramp(10), 0, 10, wrongMagic), 0},
        {"short APPL", Form("AIFF", {Chunk("APPL", Hex("54 61 76 6F D1 DA DE"))}), 0},
        {"damaged chunk header", damaged, 0},
        {"AIFC", Form("AIFC", {Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord())))}), 0},
        {"FORM longer than the file", formTooLong, 0},
        {"FORM too small for a chunk", formTooSmall, 0},
        {"record after a LIST", afterList, 17},
        {"unprintable chunk id before the record", Form("AIFF", {Chunk("AB\x01D", {}), appl}), 0},
        {"chunk id of zero bytes before the record", Form("AIFF", {Chunk("\0\0\0\0", {}), appl}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSTrasko::CMemoryMedia media(int64_t(c.bytes.size()), c.bytes.data());
        // An odd position away from the start shows both that detection does not depend on where
        // the media stands and that it puts the position back.
        media.SetPosition(3);
        EXPECT_EQ(CTavorinFile::DetectKind(media), c.kind);
        EXPECT_EQ(media.GetPosition(), 3);
        EXPECT_EQ(CTavorinFile::IsLoopFile(media), c.kind != 0);
        // The constructor must agree with DetectKind: what detection calls 0 it refuses, and the
        // rest opens with the same kind.
        if (c.kind == 0)
            EXPECT_EQ(Outcome([&] { CTavorinFile file(media); }), Unsupported("invalid file type"));
        else
            EXPECT_EQ(CTavorinFile(media).GetKind(), c.kind);
    }
}

// The headers are read a block at a time: a plain AIFF file of many empty chunks is told apart
// from a loop file in a few reads.
TEST(LoopFile, DetectionWalksAFloodOfEmptyChunksInAFewReads)
{
    // Counts the reads that reach ReadAt. The counter is mutable because ReadAt is const.
    class CCountingMedia final : public NSTrasko::CMemoryMedia
    {
    public:
        using CMemoryMedia::CMemoryMedia;
        void ReadAt(int64_t position, int64_t count, void* destination) const override
        {
            ++fReads;
            CMemoryMedia::ReadAt(position, count, destination);
        }
        mutable int64_t fReads{0};
    };
    std::vector<std::vector<uint8_t>> chunks = {Chunk("COMM", CommContent(1, 1, 16, 44100))};
    // Empty chunks are eight bytes of header each, 800000 bytes in all. Staying under 50 reads
    // means that a read covers more than 2000 headers on average.
    chunks.insert(chunks.end(), 100000, Chunk("junk", {}));
    for (const bool withRecord : {false, true}) {
        SCOPED_TRACE(withRecord);
        // The record is added behind the flood, so finding it takes a walk over all the empty
        // chunks; without it the walk must also reach the end before it can answer 0.
        if (withRecord)
            chunks.push_back(Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord()))));
        const std::vector<uint8_t> bytes = Form("AIFF", chunks);
        CCountingMedia media(int64_t(bytes.size()), bytes.data());
        EXPECT_EQ(CTavorinFile::DetectKind(media), withRecord ? 17u : 0u);
        EXPECT_LT(media.fReads, 50);
    }
}

TEST(VEK2LoopFile, FileInformation)
{
    TVEK2Parts parts;
    parts.general.bars = 2;
    parts.general.beats = 3;
    parts.general.numerator = 7;
    parts.general.denominator = 8;
    parts.general.tempo = 93500;
    parts.tavorin = TavorinInfoContent(10, 5);
    // Channels, a depth code that opens as 16 bits, the rate, the frame count, and the loop start
    // and end.
    parts.sampleInfo = CBytes().U8(2).U8(3).U32(48000).U32(100000).U32(0).U32(33333);
    // The bytes are not valid audio and need not be: the file information uses only their number,
    // and ReadAudio is not called here.
    parts.sampleData = std::vector<uint8_t>(100000, 0);
    parts.slices = {SliceContent(0, 1, 1, 0)};
    const COpenLoop loop(parts.File());
    const TTavorinFileInfo& info = loop.file.GetFileInfo();
    EXPECT_EQ(info.fSliceCount, 1u);
    EXPECT_EQ(info.fBars, 2u);
    EXPECT_EQ(info.fBeats, 3u);
    EXPECT_EQ(info.fNumerator, 7u);
    EXPECT_EQ(info.fDenominator, 8u);
    EXPECT_EQ(info.fTempo, 93500u);
    // Taken from the stored TAVO value as it is, though the file holds a single slice.
    EXPECT_EQ(info.fActiveSliceCount, 5u);
    EXPECT_EQ(info.fExportedSize, 123456);
    // 100000 frames of two 16-bit channels make 400000 bytes, stored here in 100000.
    EXPECT_EQ(info.fCompressionRatio, 4.0);
    // 33333 of 100000 frames is 33.3 percent, rounded up.
    EXPECT_EQ(info.fLoopPercent, 34u);
    EXPECT_EQ(info.fSampleInfo.fChannels, 2);
    EXPECT_EQ(info.fSampleInfo.fFormat, 16u);
    EXPECT_EQ(info.fSampleInfo.fSampleRate, 48000u);
    EXPECT_EQ(info.fSampleInfo.fFrameCount, 100000u);
    EXPECT_EQ(info.fSampleInfo.fLoopKind, 15u);
    EXPECT_EQ(info.fSampleInfo.fLoopEnd, 33333);
    EXPECT_EQ(info.fSampleInfo.fHasRootKey, 0);
    EXPECT_FALSE(loop.file.GetTVRFlag());
}

TEST(VEK2LoopFile, ReadsSlicesSettingsAudioAndCreator)
{
    // Stereo with an odd frame count, and different values for nearly every setting below, so that
    // swapped fields or channels would show.
    const auto original = MakeMaterial(EMaterial::kLoop, 30011, true, 24);
    TVEK2Parts parts(*original);
    parts.general.sensitivity = 40;
    parts.general.gate = 300;
    parts.general.bars = 1;
    parts.general.beats = 2;
    parts.general.gain = 2000;
    parts.general.pitch = -700;
    parts.general.tempo = 140000;
    parts.general.silenceSelected = 1;
    parts.general.exportFlag = 0;
    // Attack 600 and decay 30 are stored but read back below as 520 and 58, and the shaper's
    // release of 700 as 666. The stretch of 55 and the shaper's attack of 300 come through
    // unchanged.
    parts.envelope = CBytes().U8(1).U16(600).U16(30).U16(55);
    parts.equalizer =
        CBytes().U8(1).U16(40).U16(200).U16(uint32_t(-3000)).U16(700).U16(4000).U16(2500).U16(900).U16(15000);
    parts.shaper = CBytes().U8(1).U16(100).U16(20).U16(300).U16(700);
    // The three bytes after the tool are the envelope, equalizer and shaper flags. The envelope
    // flag is 0 while the envelope itself is enabled, which tells the two sources apart.
    parts.extra = CBytes().Version(1, 0).U32(2).U8(0).U8(1).U8(1).U32(640).U32(480).U8(1);
    parts.creator = CBytes().Text("Maker").Text("(c)").Text("www").Text("a@b").Text("note");
    // The arguments are position, length, level and flags. In the flags 1 is muted, 2 locked and 4
    // selected, so 5 is a muted, selected slice. The stored length of 9 is deliberately not the
    // real one.
    parts.slices = {SliceContent(0, 9, 32767, 2), SliceContent(7000, 9, 12000, 5), SliceContent(15000, 9, 300, 0),
                    SliceContent(40000, 9, 300, 0)};
    COpenLoop loop(parts.File());

    // The audio is read first because the sequence and the sequencer are built on the sample.
    // Declared before them, it is also destroyed after them.
    const std::unique_ptr<CABCWaveSample> sample = loop.file.ReadAudio(nullptr);
    ASSERT_EQ(sample->GetFrameCount(), 30011);
    EXPECT_EQ(sample->GetBitDepth(), 24u);
    EXPECT_EQ(Channel(*sample, 1), Channel(*original, 1));
    EXPECT_EQ(Channel(*sample, 2), Channel(*original, 2));
    EXPECT_EQ(sample->GetLoopMode(), 2u);
    EXPECT_EQ(sample->GetLoopEnd(), 30011u);

    CSliceSequence sequence(sample.get());
    // Slices are judged against the sample behind the sequence: 40000 lies past its 30011 frames.
    loop.file.ReadSlices(sequence);
    EXPECT_EQ(sequence.GetSensitivity(), 40);
    EXPECT_EQ(sequence.GetGateSensitivity(), 300);
    const auto slices = Slices(sequence);
    ASSERT_EQ(slices.size(), 3u); // the slice beyond the sample is left out
    EXPECT_TRUE(slices[0].IsLocked());
    EXPECT_TRUE(slices[1].IsMuted());
    EXPECT_TRUE(slices[1].IsSelected());
    EXPECT_EQ(slices[1].GetLevel(), 12000);
    EXPECT_TRUE(slices[2].IsNormal());
    EXPECT_EQ(slices[2].GetPosition(), 15000);
    EXPECT_EQ(slices[1].GetLength(), 1u); // lengths recomputed: the muted slice does not play

    CTavorinSequencer sequencer(sample.get());
    loop.file.ReadSettings(sequencer);
    uint32_t numerator = 0, denominator = 0;
    sequencer.GetTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator, 4u);
    EXPECT_EQ(sequencer.GetBars(), 1u);
    EXPECT_EQ(sequencer.GetBeats(), 2u);
    EXPECT_EQ(sequencer.GetTempo(), 140000u);
    EXPECT_EQ(sequencer.GetGain(), 2000);
    EXPECT_EQ(sequencer.GetPitch(), -700);
    EXPECT_TRUE(sequencer.GetSilenceSelected());
    EXPECT_TRUE(sequencer.GetPreviewEnabled());
    EXPECT_TRUE(sequencer.GetEnvelopeEnabled());
    EXPECT_EQ(sequencer.GetEnvelopeAttack(), 520);
    EXPECT_EQ(sequencer.GetEnvelopeDecay(), 58);
    EXPECT_EQ(sequencer.GetEnvelopeStretch(), 55);
    EXPECT_TRUE(sequencer.GetEqualizerEnabled());
    EXPECT_EQ(sequencer.GetEqualizerLowCut(), 40);
    EXPECT_EQ(sequencer.GetEqualizerLowFreq(), 200);
    EXPECT_EQ(sequencer.GetEqualizerLowGain(), -3000);
    EXPECT_EQ(sequencer.GetEqualizerLowQ(), 700);
    EXPECT_EQ(sequencer.GetEqualizerHighFreq(), 4000);
    EXPECT_EQ(sequencer.GetEqualizerHighGain(), 2500);
    EXPECT_EQ(sequencer.GetEqualizerHighQ(), 900);
    EXPECT_EQ(sequencer.GetEqualizerHighCut(), 15000);
    EXPECT_TRUE(sequencer.GetTransientShaperEnabled());
    EXPECT_EQ(sequencer.GetTransientShaperThreshold(), 100);
    EXPECT_EQ(sequencer.GetTransientShaperRatio(), 20);
    EXPECT_EQ(sequencer.GetTransientShaperAttack(), 300);
    EXPECT_EQ(sequencer.GetTransientShaperRelease(), 666);

    CTavorinFileSettings settings;
    loop.file.ReadFileSettings(settings);
    // Comes from the general chunk's exportFlag, not from the extra chunk.
    EXPECT_FALSE(settings.fExportSlicesSeparately);
    EXPECT_EQ(settings.fRulerUnit, 10u);
    EXPECT_EQ(settings.fEditTool, 2u);
    // The extra chunk's flag wins over the enabled byte of the envelope chunk, which is 1.
    EXPECT_FALSE(settings.fEnvelopeFlag);
    EXPECT_TRUE(settings.fEqualizerFlag);
    EXPECT_TRUE(settings.fTransientShaperFlag);
    EXPECT_EQ(settings.fWindowWidth, 640u);
    EXPECT_EQ(settings.fWindowHeight, 480u);
    EXPECT_TRUE(settings.fZoomed);

    const auto creator = loop.file.ReadCreatorInfo();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->GetCreator(), u"Maker");
    EXPECT_EQ(creator->GetComment(), u"note");
    // The same parts without the creator chunk: its absence is no error and gives a null pointer.
    parts.creator.reset();
    EXPECT_EQ(COpenLoop(parts.File()).file.ReadCreatorInfo(), nullptr);
}

TEST(VEK2LoopFile, FileSettingsWithoutExtraChunkAndRulerUnits)
{
    const auto sample = MakeMaterial(EMaterial::kSilence, 10, false, 16);
    // Pairs of the stored ruler unit and the one that opens: a stored 1 becomes 12, the others
    // stay as they are.
    for (const auto& [stored, unit] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 12}, {10, 10}, {11, 11}, {12, 12}}) {
        TVEK2Parts parts(*sample);
        parts.tavorin = TavorinInfoContent(stored, 0);
        // Without an extra chunk the three flags follow the enabled bytes of these chunks. Only
        // the equalizer is switched on, so each flag can be told from the next.
        parts.envelope = CBytes().U8(0).U16(0).U16(1023).U16(0);
        parts.equalizer = CBytes().U8(1).U16(15).U16(100).U16(0).U16(1000).U16(5000).U16(0).U16(1000).U16(20000);
        COpenLoop loop(parts.File());
        CTavorinFileSettings settings;
        // Set beforehand, to show that a file without an extra chunk does not reset the tool.
        settings.fEditTool = 3;
        loop.file.ReadFileSettings(settings);
        EXPECT_EQ(settings.fRulerUnit, unit) << stored;
        EXPECT_FALSE(settings.fEnvelopeFlag);
        EXPECT_TRUE(settings.fEqualizerFlag);
        EXPECT_FALSE(settings.fTransientShaperFlag);
        EXPECT_EQ(settings.fEditTool, 3u);
        EXPECT_TRUE(settings.fExportSlicesSeparately);
    }
    // A tool the program does not know leaves the document's tool alone.
    TVEK2Parts parts(*sample);
    // Tool 9 is the unknown one; the rest of the chunk is well formed, so the read goes through.
    parts.extra = CBytes().Version(1, 0).U32(9).U8(1).U8(1).U8(1).U32(0).U32(0).U8(0);
    CTavorinFileSettings settings;
    settings.fEditTool = 1;
    COpenLoop(parts.File()).file.ReadFileSettings(settings);
    EXPECT_EQ(settings.fEditTool, 1u);
}

TEST(VEK2LoopFile, OlderFormatVersionsConvertOrKeepTimes)
{
    const auto sample = MakeMaterial(EMaterial::kSilence, 10, false, 16);
    TVEK2Parts parts(*sample);
    // With headMinor at 0 this is version 1.0, whose times use a shorter scale. The ends are
    // checked first: a decay of 127 opens as 1023 and a release of 222 as 666.
    parts.headMajor = 1;
    parts.envelope = CBytes().U8(1).U16(0).U16(127).U16(0);
    parts.shaper = CBytes().U8(1).U16(0).U16(0).U16(0).U16(222);
    CTavorinSequencer sequencer(sample.get());
    COpenLoop(parts.File()).file.ReadSettings(sequencer);
    EXPECT_EQ(sequencer.GetEnvelopeAttack(), 0);
    EXPECT_EQ(sequencer.GetEnvelopeDecay(), 1023);
    EXPECT_EQ(sequencer.GetTransientShaperAttack(), 0);
    EXPECT_EQ(sequencer.GetTransientShaperRelease(), 666);

    // A value of the old scale becomes the table index whose time lies nearest to its time.
    parts.envelope = CBytes().U8(1).U16(128).U16(64).U16(0);
    COpenLoop(parts.File()).file.ReadSettings(sequencer);
    // About 470 ms.
    const double target = 4.0 * std::pow(1.1, 50.0);
    // The tables are borrowed from the cache for this sample rate: Acquire comes before GetTables,
    // and the matching Release after the last use of the reference.
    CDSPTablesCache::Instance().Acquire(sequencer.GetOutputSampleRate());
    const CDSPTables& tables = *CDSPTablesCache::Instance().GetTables(sequencer.GetOutputSampleRate());
    // Being no farther from the target than either neighbour is what makes an index the nearest,
    // so the test needs no index written into it.
    auto distance = [&](int32_t i) { return std::abs(double(tables.GetTimeMs(i)) - target); };
    const int32_t decay = sequencer.GetEnvelopeDecay();
    const int32_t attack = sequencer.GetEnvelopeAttack();
    EXPECT_LE(distance(decay), distance(decay - 1));
    EXPECT_LE(distance(decay), distance(decay + 1));
    EXPECT_LE(distance(attack), distance(attack - 1));
    EXPECT_LE(distance(attack), distance(attack + 1));
    EXPECT_GT(tables.GetTimeMs(decay), 100.0f);
    CDSPTablesCache::Instance().Release(sequencer.GetOutputSampleRate());

    // Between 1.0 and 2.0 the times are left as they were.
    parts.headMinor = 5;
    sequencer.SetEnvelopeAttack(77);
    sequencer.SetEnvelopeDecay(88);
    sequencer.SetTransientShaperAttack(99);
    sequencer.SetTransientShaperRelease(200);
    COpenLoop(parts.File()).file.ReadSettings(sequencer);
    EXPECT_EQ(sequencer.GetEnvelopeAttack(), 77);
    EXPECT_EQ(sequencer.GetEnvelopeDecay(), 88);
    EXPECT_EQ(sequencer.GetTransientShaperAttack(), 99);
    EXPECT_EQ(sequencer.GetTransientShaperRelease(), 200);
}

TEST(VEK2LoopFile, SliceListMustHoldItsCountOfSliceChunks)
{
    const auto sample = MakeMaterial(EMaterial::kSilence, 1000, false, 16);
    TVEK2Parts parts(*sample);
    parts.slices = {SliceContent(0, 1, 100, 0), SliceContent(10, 1, 100, 0)};
    // Three slices are announced and two stored. The failure must come before anything is added,
    // as the sequence is still empty afterwards.
    parts.general.sliceCount = 3;
    CSliceSequence sequence(sample.get());
    EXPECT_EQ(Outcome([&] { COpenLoop(parts.File()).file.ReadSlices(sequence); }),
              Bad("wrong # of chunks in kVEK2SliceCatIFFType cat"));
    EXPECT_EQ(sequence.GetSliceCount(), 0);

    // Swaps the slice list inside a finished file for another one, because TVEK2Parts can write
    // only proper SLCE chunks. It finds the old list by building the same bytes again.
    auto withList = [&](const std::vector<uint8_t>& list) {
        auto file = parts.File();
        const auto original = Cat("SLCL", {Chunk("SLCE", parts.slices[0]), Chunk("SLCE", parts.slices[1])});
        const auto at = std::search(file.begin(), file.end(), original.begin(), original.end());
        file.erase(at, at + std::ptrdiff_t(original.size()));
        file.insert(file.begin() + (at - file.begin()), list.begin(), list.end());
        // The outer size has to follow the new length, or the file would be refused for that
        // instead. Only its low 16 bits are filled in, so the file must stay below 64 KB.
        file[4] = 0, file[5] = 0, file[6] = uint8_t((file.size() - 8) >> 8), file[7] = uint8_t(file.size() - 8);
        return file;
    };
    // withList reads parts when it is called. The count now matches the two entries, so what fails
    // next is their kind and not their number.
    parts.general.sliceCount = 2;
    EXPECT_EQ(Outcome([&] {
                  // The second chunk has another id.
                  COpenLoop(withList(Cat("SLCL", {Chunk("SLCE", parts.slices[0]), Chunk("SLCX", parts.slices[1])})))
                      .file.ReadSlices(sequence);
              }),
              Bad("wrong chunks header kind in kVEK2SliceCatIFFType cat"));
    EXPECT_EQ(Outcome([&] {
                  // The second entry has the right id, but as the type of a list rather than as a
                  // plain chunk.
                  COpenLoop(withList(Cat("SLCL", {Chunk("SLCE", parts.slices[0]), Cat("SLCE", {})})))
                      .file.ReadSlices(sequence);
              }),
              Bad("wrong chunks header kind in kVEK2SliceCatIFFType cat"));
}

TEST(VEK2LoopFile, AudioReportsProgressStopsAndRefusesImpossibleFrameCounts)
{
    // One frame more than 0x100000. With 1048576 of 1048577 frames done, the progress in
    // thousandths is cut to 999, and one more step is needed to reach 1000.
    const auto original = MakeMaterial(EMaterial::kLoop, 0x100001, false, 16, 3);
    const auto file = TVEK2Parts(*original).File();
    NSTestSupport::CFakeProgramServices services;
    {
        // The block ends the operation before its record is looked at.
        COpenLoop loop(file);
        auto operation = NSTrasko::GetProgramServices().BeginLengthyOperation(u"Open", true);
        loop.file.ReadAudio(operation.get());
    }
    EXPECT_EQ(services.GetLastRecord().fProgress, (std::vector<uint32_t>{0, 0, 999, 1000, 1000}));
    EXPECT_TRUE(services.GetLastRecord().fCompleted);

    int asked = 0;
    // Lets the first request pass and stops at the second, so the reading is under way when it is
    // cut off.
    services.SetStopRequester([&] { return ++asked == 2; });
    EXPECT_EQ(Outcome([&] {
                  COpenLoop loop(file);
                  auto operation = NSTrasko::GetProgramServices().BeginLengthyOperation(u"Open", true);
                  loop.file.ReadAudio(operation.get());
              }),
              (TOutcome{"XAbort", "stopped by callback", true}));
    EXPECT_FALSE(services.GetLastRecord().fCompleted);

    TVEK2Parts hostile(*original);
    // Claims 2147483647 frames over eight bytes of data. The count must be held against the data,
    // not trusted.
    hostile.sampleInfo = CBytes().U8(2).U8(5).U32(44100).U32(0x7FFFFFFF).U32(0).U32(0x7FFFFFFF);
    hostile.sampleData = Hex("00 02 AB 00 00 00 00 00");
    EXPECT_EQ(Outcome([&] { COpenLoop(hostile.File()).file.ReadAudio(nullptr); }),
              Bad("sample data too short for frame count"));
}

// ---- oldest documents ----

TEST(TVRLoopFile, FileInformation)
{
    TTvrRecord record = TvrRecord();
    // Above 255, so the bars need both of their separate bytes.
    record.bars = 300; // bytes 2C and 01
    record.flag1 = 1;
    // 88200 frames at 44100 Hz last two seconds, which the tempos below build on.
    COpenLoop loop(MakeTVRFile(Ramp(88200), 0, 88200, record));
    EXPECT_EQ(loop.file.GetKind(), 17u);
    EXPECT_TRUE(loop.file.GetTVRFlag());
    const TTavorinFileInfo& info = loop.file.GetFileInfo();
    EXPECT_EQ(info.fBars, 300u);
    EXPECT_EQ(info.fSliceCount, 4u);
    EXPECT_EQ(info.fCompressionRatio, 1.0);
    EXPECT_EQ(info.fExportedSize, 0);
    EXPECT_EQ(info.fLoopPercent, 100u);
    EXPECT_EQ(info.fSampleInfo.fLoopKind, 15u);
    EXPECT_EQ(info.fTempo, 450000u); // 1200 beats in 2 s, clamped

    struct Case
    {
        const char* name;
        // The tempos are in thousandths of a beat per minute. With preview at 0 the stored tempo
        // is ignored and the result comes from the bars, beats and loop time, which is why those
        // cases can store 0.
        uint32_t bars, beats, preview, tempo;
        uint32_t expected;
    } tempos[] = {
        {"loop tempo: 4 beats in 2 s", 1, 0, 0, 0, 120000},
        {"loop tempo: 6 beats in 2 s", 1, 2, 0, 0, 180000},
        {"preview tempo", 1, 0, 1, 95000, 95000},
        {"preview tempo clamped", 1, 0, 1, 5000, 20000},
        {"no length", 0, 0, 1, 95000, 0},
    };
    for (const Case& c : tempos) {
        SCOPED_TRACE(c.name);
        // Starts afresh for each case, so the 300 bars and the flag set above do not carry over.
        record = TvrRecord();
        record.bars = c.bars;
        record.beats = c.beats;
        record.tempoIsPreview = c.preview;
        record.tempo = c.tempo;
        EXPECT_EQ(COpenLoop(MakeTVRFile(Ramp(88200), 0, 88200, record)).file.GetFileInfo().fTempo, c.expected);
    }
}

TEST(TVRLoopFile, ActiveSliceCount)
{
    // Sensitivity 50: threshold 32767 - ceil(50 * 32767 / 99) = 16218. The loop runs 1000..6000.
    struct Case
    {
        const char* name;
        uint32_t bars, exportSeparately, silenceSelected;
        std::vector<TTvrSlice> slices;
        uint32_t expected;
    } cases[] = {
        {"no length", 0, 1, 0, {{0, false, 2000, 30000}}, 0},
        {"exported as one sample", 1, 0, 0, {{0, false, 2000, 30000}}, 1},
        {"counts slices inside the loop",
         1,
         1,
         0,
         {{0, false, 0, 30000},
          {0, false, 1000, 30000},
          {0, false, 2000, 30000},
          {2, false, 3000, 10},
          {1, false, 4000, 30000},
          {0, false, 5000, 16218},
          {0, false, 5500, 16219},
          {0, false, 6000, 30000}},
         4},
        {"selected slices are silence",
         1,
         1,
         1,
         {{0, true, 500, 30000}, {0, false, 2000, 30000}, {0, true, 3000, 30000}},
         1},
        {"a selected slice after the start does not remove the first",
         1,
         1,
         1,
         {{0, false, 500, 30000}, {0, true, 3000, 30000}},
         1},
        {"an unknown state counts as normal",
         1,
         1,
         0,
         {{3, false, 2000, 30000}, {127, true, 3000, 30000}, {5, false, 4000, 10}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTvrRecord record;
        record.bars = c.bars;
        record.exportSeparately = c.exportSeparately;
        record.silenceSelected = c.silenceSelected;
        record.slices = c.slices;
        // Slice positions count from the start of the sample, not from the loop start at 1000.
        EXPECT_EQ(COpenLoop(MakeTVRFile(Ramp(8000), 1000, 6000, record)).file.GetFileInfo().fActiveSliceCount,
                  c.expected);
    }
}

TEST(TVRLoopFile, ReadsSlicesSettingsAndAudio)
{
    TTvrRecord record = TvrRecord();
    record.tempoIsPreview = 1;
    record.tempo = 240000;
    record.stretchIndex = 7;
    record.silenceSelected = 1;
    record.exportSeparately = 0;
    // Stored in tenths; 40.5 opens as 40, cut and not rounded.
    record.sensitivityTimes10 = 405;
    // The seed makes these frames differ from the plain ramp used elsewhere.
    const auto frames = Ramp(88200, 11);
    COpenLoop loop(MakeTVRFile(frames, 0, 88200, record));

    const std::unique_ptr<CABCWaveSample> sample = loop.file.ReadAudio(nullptr);
    ASSERT_EQ(sample->GetFrameCount(), 88200);
    EXPECT_FALSE(sample->IsStereo());
    std::vector<int16_t> values(frames.size());
    // Reads back at the stored 16 bits, so the frames can be compared exactly.
    sample->ReadInt16Run(0, sample->GetFrameCount(), values.data(), 1);
    EXPECT_EQ(values, frames);
    EXPECT_EQ(sample->GetLoopMode(), 2u);
    EXPECT_EQ(sample->GetLoopEnd(), 88200u);

    CSliceSequence sequence(sample.get());
    loop.file.ReadSlices(sequence);
    EXPECT_EQ(sequence.GetSensitivity(), 40);
    const auto slices = Slices(sequence);
    ASSERT_EQ(slices.size(), 4u);
    EXPECT_TRUE(slices[1].IsMuted());
    EXPECT_TRUE(slices[1].IsSelected());
    EXPECT_TRUE(slices[2].IsLocked());
    EXPECT_EQ(slices[3].GetLevel(), 30000);

    CTavorinSequencer sequencer(sample.get());
    loop.file.ReadSettings(sequencer);
    EXPECT_EQ(sequencer.GetTempo(), 240000u);
    // The pitch is in cents: a tempo ratio of 240 to 120 is one octave.
    EXPECT_EQ(sequencer.GetPitch(), 1200); // twice the loop tempo of 120 BPM
    EXPECT_TRUE(sequencer.GetPreviewEnabled());
    EXPECT_TRUE(sequencer.GetSilenceSelected());
    EXPECT_TRUE(sequencer.GetEnvelopeEnabled());
    // The record has no fields for attack and decay, so these are fixed values.
    EXPECT_EQ(sequencer.GetEnvelopeAttack(), 0);
    EXPECT_EQ(sequencer.GetEnvelopeDecay(), 1023);
    // The stored 7 is an index, not the stretch itself.
    EXPECT_EQ(sequencer.GetEnvelopeStretch(), 40);

    CTavorinFileSettings settings;
    loop.file.ReadFileSettings(settings);
    EXPECT_FALSE(settings.fExportSlicesSeparately);
    EXPECT_EQ(settings.fRulerUnit, 10u);

    // Without a length: the default tempo, no preview, and a beats ruler falls back to time.
    record.bars = 0;
    // The same sequencer is used again, so the preview switched on above must really be switched
    // off here, although the record still asks for a preview tempo.
    COpenLoop unmeasured(MakeTVRFile(frames, 0, 88200, record));
    unmeasured.file.ReadSettings(sequencer);
    EXPECT_EQ(sequencer.GetTempo(), 130000u);
    EXPECT_FALSE(sequencer.GetPreviewEnabled());
    // 12 is the ruler that needs beats, and without a length there are none to show.
    settings.fRulerUnit = 12;
    unmeasured.file.ReadFileSettings(settings);
    EXPECT_EQ(settings.fRulerUnit, 0u);
}

// A state code above 2 opens as a normal slice, its selection and level as stored.
TEST(TVRLoopFile, UnknownSliceStatesOpenAsNormalSlices)
{
    TTvrRecord record;
    // 127 is the largest state that fits beside the selection bit. The muted slice at the end
    // shows that known states are still told apart.
    record.slices = {{3, true, 0, 30000}, {127, false, 1000, 20000}, {1, false, 2000, 100}};
    COpenLoop loop(MakeTVRFile(Ramp(4000), 0, 4000, record));
    EXPECT_EQ(loop.file.GetFileInfo().fSliceCount, 3u);
    const std::unique_ptr<CABCWaveSample> sample = loop.file.ReadAudio(nullptr);
    CSliceSequence sequence(sample.get());
    loop.file.ReadSlices(sequence);
    const auto slices = Slices(sequence);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].GetState(), CSlice::kNormal);
    EXPECT_TRUE(slices[0].IsSelected());
    EXPECT_EQ(slices[1].GetState(), CSlice::kNormal);
    EXPECT_FALSE(slices[1].IsSelected());
    EXPECT_EQ(slices[1].GetLevel(), 20000);
    EXPECT_TRUE(slices[2].IsMuted());
}

TEST(TVRLoopFile, AudioComesInPiecesAndFailuresCarryTheFileType)
{
    class CRecorder : public CVEK2DecompressCallback
    {};
    NSTestSupport::CFakeProgramServices services;
    // The loop covers only part of the sample, yet all 2500 frames are read and the loop points
    // stay where they were.
    COpenLoop loop(MakeTVRFile(Ramp(2500), 100, 2400, TvrRecord()));
    {
        auto operation = NSTrasko::GetProgramServices().BeginLengthyOperation(u"Open", true);
        const auto sample = loop.file.ReadAudio(operation.get());
        EXPECT_EQ(sample->GetLoopStart(), 100u);
        EXPECT_EQ(sample->GetLoopEnd(), 2400u);
    }
    // Asked before each piece of 1024 frames and at the end.
    EXPECT_EQ(services.GetLastRecord().fProgress, (std::vector<uint32_t>{0, 0, 409, 819, 1000, 1000}));
    services.SetStopRequester([] { return true; });
    EXPECT_EQ(Outcome([&] {
                  auto operation = NSTrasko::GetProgramServices().BeginLengthyOperation(u"Open", true);
                  // Reads again from a file that has already been read once.
                  loop.file.ReadAudio(operation.get());
              }),
              (TOutcome{"XAbort", "callback cancelled", true}));

    // 20 values make 10 stereo frames, so the sound data fits COMM and only the channel count is
    // wrong.
    const auto stereo = Form("AIFF", {Chunk("COMM", CommContent(2, 10, 16, 44100)),
                                      Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord()))),
                                      Chunk("SSND", SsndContent(Ramp(20)))});
    EXPECT_EQ(Outcome([&] { COpenLoop open(stereo); }), Bad("TVR file that isn't 16-bit mono"));
    // Without MARK and INST there is no loop. The failure comes on opening, before any audio is
    // asked for.
    const auto unlooped = Form("AIFF", {Chunk("COMM", CommContent(1, 10, 16, 44100)),
                                        Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord()))),
                                        Chunk("SSND", SsndContent(Ramp(10)))});
    EXPECT_EQ(Outcome([&] { COpenLoop open(unlooped); }), Bad("invalid loop mode"));
    // Sound data shorter than the frames is refused before a sample is made; a cut file is no loop file.
    const auto shortSound =
        Form("AIFF", {Chunk("COMM", CommContent(1, 2600, 16, 44100)),
                      Chunk("MARK", MarkContent({{1, 100, "Loop Start"}, {2, 2400, "Loop End"}})),
                      Chunk("INST", InstContent(1, 1, 2)), Chunk("APPL", ApplContent("Tavo", TavoContent(TvrRecord()))),
                      Chunk("SSND", SsndContent(Ramp(2500)))});
    EXPECT_EQ(Outcome([&] { COpenLoop(shortSound).file.ReadAudio(nullptr); }),
              (TOutcome{"XFormatViolation", "sound data shorter than the frames", false}));
    auto cut = MakeTVRFile(Ramp(2500), 100, 2400, TvrRecord());
    // The FORM now claims more than the file holds, so detection already refuses it and no message
    // about the sound data appears.
    cut.resize(cut.size() - 100);
    EXPECT_EQ(Outcome([&] { COpenLoop open(cut); }), Unsupported("invalid file type"));
    TTvrRecord newer = TvrRecord();
    // The magic is good, so the file is recognized and the failure is about the version.
    newer.major = 2;
    newer.magic = 0xD1DADED0;
    EXPECT_EQ(Outcome([&] { COpenLoop open(MakeTVRFile(Ramp(10), 0, 10, newer)); }),
              Unsupported("bad Tavorin chunk version"));
}

// ---- older sliced loops ----

TEST(VEKLoopFile, RebuildsTheLoopFromItsSlices)
{
    // Three slices at 0, 960 and 1920 ticks with 1000, 1000 and 2000 frames: 1000/960 frames a tick.
    const auto frames = Ramp(4000, 5);
    // The loop is 3840 ticks long, and at 1000 frames for every 960 ticks that makes 4000 frames.
    COpenLoop loop(MakeVEKFile(frames, VekRecord()));
    const TTavorinFileInfo& info = loop.file.GetFileInfo();
    EXPECT_EQ(info.fSampleInfo.fFrameCount, 4000u);
    EXPECT_EQ(info.fSampleInfo.fLoopEnd, 4000);
    EXPECT_EQ(info.fBars, 1u);
    EXPECT_EQ(info.fBeats, 0u);
    EXPECT_EQ(info.fTempo, 100000u);
    EXPECT_EQ(info.fActiveSliceCount, 3u);
    EXPECT_EQ(info.fExportedSize, 8080);
    EXPECT_EQ(info.fLoopPercent, 100u);

    const auto sample = loop.file.ReadAudio(nullptr);
    ASSERT_EQ(sample->GetFrameCount(), 4000);
    std::vector<int16_t> values(4000);
    sample->ReadInt16Run(0, 4000, values.data(), 1);
    std::vector<int16_t> expected(4000);
    // Each slice is moved from its start in the sound data to its place in the loop: tick 960
    // becomes frame 1000 and tick 1920 frame 2000.
    std::copy(frames.begin() + 3000, frames.begin() + 4000, expected.begin());
    std::copy(frames.begin() + 2000, frames.begin() + 3000, expected.begin() + 1000);
    std::copy(frames.begin(), frames.begin() + 2000, expected.begin() + 2000);
    EXPECT_EQ(values, expected);

    CSliceSequence sequence(sample.get());
    loop.file.ReadSlices(sequence);
    const auto slices = Slices(sequence);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[1].GetPosition(), 1000);
    EXPECT_EQ(slices[2].GetPosition(), 2000);
    EXPECT_EQ(slices[2].GetLevel(), 32767);
    EXPECT_FALSE(slices[0].IsSelected());
    EXPECT_EQ(sequence.GetSensitivity(), 99);

    CTavorinSequencer sequencer(sample.get());
    loop.file.ReadSettings(sequencer);
    EXPECT_EQ(sequencer.GetBars(), 1u);
    EXPECT_EQ(sequencer.GetTempo(), 100000u);
    EXPECT_TRUE(sequencer.GetPreviewEnabled());
    EXPECT_FALSE(sequencer.GetEnvelopeEnabled());
    // Selected slices are silent in these files, which the late loop below relies on.
    EXPECT_TRUE(sequencer.GetSilenceSelected());

    // The record holds no file settings, so a fresh object must come back unchanged.
    const CTavorinFileSettings defaults;
    CTavorinFileSettings settings;
    loop.file.ReadFileSettings(settings);
    EXPECT_EQ(settings.fRulerUnit, defaults.fRulerUnit);
    EXPECT_EQ(settings.fExportSlicesSeparately, defaults.fExportSlicesSeparately);
    EXPECT_EQ(loop.file.ReadCreatorInfo(), nullptr);

    // A loop whose first slice comes late gets a selected slice at its start; slices at one
    // position count once.
    TVekRecord late = VekRecord();
    // Here 960 frames last 960 ticks, so ticks and frames are equal and the second slice stays at
    // 960.
    late.slices = {{0, 960, 960}, {0, 960, 960}, {960, 960, 1920}};
    COpenLoop lateLoop(MakeVEKFile(frames, late));
    // The doubled slice counts once, and the added one at the start is silent and does not count,
    // though it is in the sequence below.
    EXPECT_EQ(lateLoop.file.GetFileInfo().fActiveSliceCount, 2u);
    const auto lateSample = lateLoop.file.ReadAudio(nullptr);
    CSliceSequence lateSequence(lateSample.get());
    lateLoop.file.ReadSlices(lateSequence);
    const auto lateSlices = Slices(lateSequence);
    ASSERT_EQ(lateSlices.size(), 3u);
    EXPECT_EQ(lateSlices[0].GetPosition(), 0);
    EXPECT_TRUE(lateSlices[0].IsSelected());
    EXPECT_EQ(lateSlices[1].GetPosition(), 960);
}

TEST(VEKLoopFile, ChecksTheRecordAndItsSampleData)
{
    // Applies one change to a good record, so that each check has a single possible cause.
    auto with = [](auto change) {
        TVekRecord record = VekRecord();
        change(record);
        return MakeVEKFile(Ramp(4000), record);
    };
    // The returned lambda keeps its own copy of the bytes, because it runs after the argument is
    // gone.
    auto open = [](const std::vector<uint8_t>& bytes) { return [bytes] { COpenLoop loop(bytes); }; };
    auto read = [](const std::vector<uint8_t>& bytes) { return [bytes] { COpenLoop(bytes).file.ReadAudio(nullptr); }; };
    EXPECT_EQ(Outcome(open(with([](TVekRecord& r) { r.major = 2; }))),
              Bad("incompatible version in app specific chunk"));
    EXPECT_EQ(Outcome(open(with([](TVekRecord& r) { r.slices.clear(); }))),
              Bad("zero or negativ slice count in app specific chunk"));
    // One more than the table can hold. Only the stored count is changed; three slices are
    // written.
    EXPECT_EQ(Outcome(open(with([](TVekRecord& r) { r.countOverride = 1001; }))),
              Bad("too many slices in app specific chunk"));
    EXPECT_EQ(Outcome(open(with([](TVekRecord& r) { r.loopLength = 0x7FFFFFFF; }))),
              Bad("loop too long for sample data in app specific chunk"));
    // Added to its start this length passes 32 bits, so a sum kept in 32 bits would wrap to a
    // small, harmless-looking end.
    EXPECT_EQ(Outcome(open(with([](TVekRecord& r) { r.slices[0].length = 0xFFFFFFFF; }))),
              Bad("loop too long for sample data in app specific chunk"));
    // Frames 3500 to 4499 are asked for, and the sound data ends after 4000.
    EXPECT_EQ(Outcome(read(with([](TVekRecord& r) { r.slices[0].start = 3500; }))),
              Bad("slice outside sample data in app specific chunk"));
    const auto stereo = Form("AIFF", {Chunk("COMM", CommContent(2, 10, 16, 44100)),
                                      Chunk("APPL", ApplContent("VEK ", VekContent(VekRecord()))),
                                      Chunk("SSND", SsndContent(Ramp(20)))});
    EXPECT_EQ(Outcome(open(stereo)), Bad("vek file that isn't 16-bit mono"));
}

} // namespace
