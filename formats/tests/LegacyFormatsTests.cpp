/*
 * Builds small AIFF images in memory, runs them through the readers, writers and chunk codecs, and
 * compares the resulting fields, bytes or kind of failure. Expected bytes come from the test
 * builders such as Chunk, Form and CommContent, so a codec is not checked against its own output
 * alone. An image is wrapped in a CMemoryMedia, and where chunks must be looked up a CIFFReader
 * sits on that same media; seeking through the reader moves the position the media then reads
 * from. Refusals are tested by handing a lambda to Outcome, which reports the error it ended with.
 * Two tests also run sndfile-info, sox and od, and fail where those commands are unavailable.
 */
#include "formats/legacy/AIFFHelpers.h"
#include "formats/legacy/TavorinChunk.h"
#include "formats/legacy/VEKAppChunk.h"
#include "formats/wave/CWaveSample.h"

#include "FormatTestSupport.h"
#include "LegacyTestWriter.h"

#include "base/tests/TestCommands.h"
#include "framework/CIFFReader.h"
#include "framework/CIFFWriter.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/FourCharCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Callers often pass a temporary, as in InfoOf(Aiff({})). It lives until the whole expression
// ends, so the bytes outlast the media that reads them.
CWaveSampleInfo InfoOf(const std::vector<uint8_t>& file)
{
    NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
    return ReadAIFFSampleInfo(media);
}

// Puts a mono 16-bit 44100 Hz COMM first and then the extra chunks in the order given, which lets
// a test choose how INST and MARK follow each other. No SSND is added, so reading the sample info
// must work without one. The default of 4000 frames is also the limit that loop ends are clamped
// to in the loop cases below; changing it changes their expected ends.
std::vector<uint8_t> Aiff(const std::vector<std::vector<uint8_t>>& extra, uint32_t frames = 4000)
{
    std::vector<std::vector<uint8_t>> chunks = {Chunk("COMM", CommContent(1, frames, 16, 44100))};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    return Form("AIFF", chunks);
}

TEST(AIFFHelpers, CommonChunkDecidesTheFormat)
{
    const CWaveSampleInfo plain = InfoOf(Aiff({}));
    EXPECT_EQ(plain.fChannels, 1);
    EXPECT_EQ(plain.fFormat, 16u);
    EXPECT_EQ(plain.fSampleRate, 44100u);
    EXPECT_EQ(plain.fFrameCount, 4000u);
    // With no INST or MARK in the file the loop kind is 13, the value for no loop, and the keys
    // keep their defaults of 60 for the root and 127 for the top.
    EXPECT_EQ(plain.fLoopKind, 13u);
    EXPECT_EQ(plain.fRootKey, 60);
    EXPECT_EQ(plain.fHighKey, 127);

    // 44100 Hz as an 80-bit float, straight from its bytes; 44100.7 reads as 44100.
    EXPECT_EQ(CommContent(1, 1, 16, 44100), Hex("00 01 00 00 00 01 00 10 40 0E AC 44 00 00 00 00 00 00"));
    // Two channels, 0x10 = 16 frames and 0x14 = 20 bits. The exponent 0x400E less the bias 16383
    // is 15, so the top 16 mantissa bits, AC44, are the whole part 44100 and B333... is the
    // fraction 0.7, which is dropped and not rounded up.
    auto fractional = Hex("00 02 00 00 00 10 00 14 40 0E AC 44 B3 33 33 33 33 33");
    EXPECT_EQ(InfoOf(Form("AIFF", {Chunk("COMM", fractional)})).fSampleRate, 44100u);
    EXPECT_EQ(InfoOf(Form("AIFF", {Chunk("COMM", fractional)})).fFormat, 20u);

    // The compression id follows the 18 bytes of common data, which makes 22 bytes, the shortest
    // COMM in which an id is looked at. Only NONE is accepted here; sowt and ima4 are refused as
    // unsupported and not as malformed.
    auto aifc = [](const char* compression) {
        return Form("AIFC", {Chunk("COMM", CBytes().Raw(CommContent(2, 10, 16, 48000)).Id(compression))});
    };
    EXPECT_EQ(InfoOf(aifc("NONE")).fSampleRate, 48000u);
    EXPECT_EQ(Outcome([&] { InfoOf(aifc("sowt")); }).kind, "XUnsupportedFormat");
    EXPECT_EQ(Outcome([&] { InfoOf(aifc("ima4")); }).kind, "XUnsupportedFormat");
    // 18 to 21 bytes read as plain AIFF, whatever the form type says.
    EXPECT_EQ(InfoOf(Form("AIFC", {Chunk("COMM", CBytes().Raw(CommContent(1, 10, 24, 8000)).U16(0))})).fFormat, 24u);

    // A sample size of 12 bits is well formed but not handled, hence the different error kind from
    // the cases after it. Those are malformed: no channels, a zero rate, a frame count of
    // 0x80000000 that no longer fits a signed 32-bit value, a COMM of 4 bytes, and no COMM at all.
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("COMM", CommContent(1, 10, 12, 8000))})); }).kind,
              "XUnsupportedFormat");
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("COMM", CommContent(0, 10, 16, 8000))})); }).kind,
              "XFormatViolation");
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("COMM", CommContent(1, 10, 16, 0))})); }).kind,
              "XFormatViolation");
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("COMM", CommContent(1, 0x80000000, 16, 8000))})); }).kind,
              "XFormatViolation");
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("COMM", Hex("00 01 00 00"))})); }).kind, "XFormatViolation");
    EXPECT_EQ(Outcome([] { InfoOf(Form("AIFF", {Chunk("SSND", SsndContent({1}))})); }).kind, "XFormatViolation");
}

// INST names its loop ends by marker id and MARK gives those ids their positions, so a loop needs
// both chunks to agree. When they don't, the result falls back to kind 13 with zero positions and
// no error is raised.
TEST(AIFFHelpers, LoopAndKeyCases)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> chunks;
        // Kind 15 is a loop that plays, 14 is a pair of loop points with looping off, and 13 is
        // neither. Mode 1 is forward-backward and 0 is forward, while the first argument of
        // InstContent is the play mode as INST stores it: 0 off, 1 forward, 2 forward-backward.
        uint32_t kind, mode;
        int32_t start, end;
    };
    const auto marks = Chunk("MARK", MarkContent({{1, 1000, "Loop Start"}, {2, 5000, "Loop End"}}));
    // The end marker lies at 5000, past the 4000 frames, so usable rows expect 4000. The first two
    // rows also swap the order of INST and MARK, since either may come first in a file. The short
    // MARK announces two markers but holds one, at 0x3E8 = 1000, and that is enough to drop both
    // points.
    const Case cases[] = {
        {"forward, end clamped to the frames", {Chunk("INST", InstContent(1, 1, 2)), marks}, 15, 0, 1000, 4000},
        {"forward-backward", {marks, Chunk("INST", InstContent(2, 1, 2))}, 15, 1, 1000, 4000},
        {"end before start",
         {Chunk("INST", InstContent(1, 1, 2)), Chunk("MARK", MarkContent({{1, 1000, "a"}, {2, 500, "b"}}))},
         13,
         0,
         0,
         0},
        {"points only", {Chunk("INST", InstContent(0, 1, 2)), marks}, 14, 0, 1000, 4000},
        {"points only with a short MARK",
         {Chunk("INST", InstContent(0, 1, 2)), Chunk("MARK", Hex("00 02 00 01 00 00 03 E8 00 00"))},
         13,
         0,
         0,
         0},
        {"looping with a missing begin marker", {Chunk("INST", InstContent(2, 3, 2)), marks}, 13, 0, 0, 0},
        {"looping without MARK but id 0", {Chunk("INST", InstContent(1, 0, 2))}, 13, 0, 0, 0},
        {"looping without MARK", {Chunk("INST", InstContent(1, 1, 2))}, 13, 0, 0, 0},
        {"negative marker id", {Chunk("INST", InstContent(1, -1, 2)), marks}, 13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the expectations below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const CWaveSampleInfo info = InfoOf(Aiff(c.chunks));
        EXPECT_EQ(info.fLoopKind, c.kind);
        EXPECT_EQ(info.fLoopMode, c.mode);
        EXPECT_EQ(info.fLoopStart, c.start);
        EXPECT_EQ(info.fLoopEnd, c.end);
    }

    // The key block comes from INST; the detune is kept within 50 cents.
    const CWaveSampleInfo keyed = InfoOf(Aiff({Chunk("INST", InstContent(0, 0, 0, 48, 100, 36, 72))}));
    EXPECT_EQ(keyed.fHasRootKey, 1);
    EXPECT_EQ(keyed.fRootKey, 48);
    EXPECT_EQ(keyed.fDetune, 50);
    EXPECT_EQ(keyed.fHasKeyRange, 1);
    EXPECT_EQ(keyed.fLowKey, 36);
    EXPECT_EQ(keyed.fHighKey, 72);
    // An invalid INST leaves the defaults without an error.
    const CWaveSampleInfo invalid = InfoOf(Aiff({Chunk("INST", InstContent(1, 1, 2, 200)), marks}));
    EXPECT_EQ(invalid.fHasRootKey, 0);
    EXPECT_EQ(invalid.fRootKey, 60);
    EXPECT_EQ(invalid.fLoopKind, 13u);
}

TEST(AIFFHelpers, SoundDataAndApplicationChunk)
{
    const auto file = Aiff({Chunk("APPL", ApplContent("abcd", {})), Chunk("SSND", SsndContent({7, 8, 9}, 16))}, 3);
    NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
    NSTrasko::CIFFReader reader(media, kAIFFFormID);
    const CWaveSampleInfo info = ReadAIFFSampleInfo(media);
    // Leaves the media at the first frame, past the 16 bytes of offset that SSND states before its
    // samples. The read two lines down depends on that position, so nothing may move the media in
    // between.
    const TAIFFSoundDataHeader header = SeekAIFFSoundData(reader, info);
    EXPECT_EQ(header.fOffset, 16u);
    EXPECT_EQ(int16_t(media.ReadUInt16BE()), 7);

    uint32_t signature = 0;
    uint8_t data[4] = {0x55, 0x55, 0x55, 0x55};
    // APPL lies before SSND, which has already been visited, so the lookup must not depend on
    // where the last one stopped. The chunk holds a signature and no data; that still counts as
    // found, and the 0x55 fill shows that the buffer is left alone.
    EXPECT_TRUE(ReadAIFFApplicationChunk(reader, signature, data, sizeof data));
    EXPECT_EQ(signature, NSTrasko::MakeFourCharCode("abcd"));
    EXPECT_EQ(data[0], 0x55);
    const auto none = Aiff({});
    NSTrasko::CMemoryMedia noneMedia(int64_t(none.size()), none.data());
    NSTrasko::CIFFReader noneReader(noneMedia, kAIFFFormID);
    EXPECT_FALSE(ReadAIFFApplicationChunk(noneReader, signature, data, sizeof data));

    // Sound data shorter than the frames, and stated sizes past the end of the file, are refused.
    auto seek = [](const std::vector<uint8_t>& bytes) {
        return [bytes] {
            NSTrasko::CMemoryMedia m(int64_t(bytes.size()), bytes.data());
            NSTrasko::CIFFReader r(m, kAIFFFormID);
            SeekAIFFSoundData(r, ReadAIFFSampleInfo(m));
        };
    };
    // Three mono 16-bit frames need 6 bytes and the chunk has 4.
    EXPECT_EQ(Outcome(seek(Aiff({Chunk("SSND", SsndContent({1, 2}))}, 3))).kind, "XFormatViolation");
    // A frame count and an SSND size that claim far more than the file holds.
    const auto ssnd = CBytes().Id("SSND").U32(0xFFFFFFF0).U32(0).U32(0).U16(1).Get();
    // 0x7FFFFFFF is one below the frame count refused in the COMM test, so the info is read and
    // the refusal has to come from the sound data. The frames would take 0xFFFFFFFE bytes, where
    // the file holds a single 2-byte sample.
    EXPECT_EQ(Outcome(seek(Form("AIFF", {Chunk("COMM", CommContent(1, 0x7FFFFFFF, 16, 44100)), ssnd}))).kind,
              "XFormatViolation");
    const auto hugeAppl = Form(
        "AIFF", {Chunk("COMM", CommContent(1, 1, 16, 44100)), CBytes().Id("APPL").U32(0x7FFFFFFF).Id("Tavo").Get()});
    EXPECT_EQ(Outcome([&] {
                  NSTrasko::CMemoryMedia m(int64_t(hugeAppl.size()), hugeAppl.data());
                  NSTrasko::CIFFReader r(m, kAIFFFormID);
                  uint32_t s = 0;
                  ReadAIFFApplicationChunk(r, s, data, sizeof data);
              }).kind,
              "XFormatViolation");
}

TEST(AIFFHelpers, MarkersParseFitAndEncode)
{
    const auto bytes = MarkContent({{1, 10, "Loop Start"}, {2, 20, "Loop End"}});
    TAIFFMarkerList markers;
    ASSERT_TRUE(ParseAIFFMarkers(markers, bytes.data(), bytes.size()));
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[1].fName, "Loop End");
    EXPECT_EQ(markers[1].fPosition, 20u);
    // The 2-byte marker count and the two padded markers, 18 and 16 bytes, make 36, so 35 is one
    // byte too few. The encoder must return the same total.
    EXPECT_TRUE(AIFFMarkersFit(markers, 36));
    EXPECT_FALSE(AIFFMarkersFit(markers, 35));
    std::vector<uint8_t> encoded;
    EXPECT_EQ(EncodeAIFFMarkers(markers, encoded), 36u);
    EXPECT_EQ(encoded, bytes);
    // Starts at a value that is no valid index, so the 1 below must have been written by the
    // search. The result is the place in the list, counted from 0, and not the marker id, which is
    // 2 here.
    size_t index = 9;
    EXPECT_TRUE(FindAIFFMarker(markers, 2, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(FindAIFFMarker(markers, 3, index));

    // A marker that runs past the data is not read beyond it.
    TAIFFMarkerList cut;
    // The first 20 bytes hold the count and the whole first marker, then end. One good marker is
    // not enough when the count says two, so the parse fails. A single byte doesn't even cover the
    // count.
    EXPECT_FALSE(ParseAIFFMarkers(cut, bytes.data(), 20));
    EXPECT_FALSE(ParseAIFFMarkers(cut, bytes.data(), 1));
}

// Writes a whole file with the program's own chunk writers.
std::vector<uint8_t> WriteWithHelpers(const TWaveLoopBlock& loop, const TWaveKeyBlock& key)
{
    TWaveFormatBlock format;
    format.fChannels = 1;
    format.fFormat = 16;
    format.fSampleRate = 32000;
    format.fFrameCount = 100;
    NSTrasko::CWaveSample sample(format);
    NSTrasko::COwnedMemoryMedia media;
    NSTrasko::CIFFWriter writer(media);
    writer.OpenContainer(kAIFFFormID, kAIFFFormType);
    WriteAIFFCommonChunkForSample(writer, sample, 16);
    WriteAIFFLoopAndKey(writer, loop, key);
    const uint8_t data[3] = {1, 2, 3};
    // Signature and data make 7 bytes, an odd size. IFF pads such a chunk to an even length, so
    // the sound chunk after it is found only if the writer adds that pad byte.
    WriteAIFFApplicationChunk(writer, NSTrasko::MakeFourCharCode("Tavo"), data, sizeof data);
    BeginAIFFSoundDataChunk(writer, TAIFFSoundDataHeader());
    // 100 mono frames of 2 bytes. The size has to match fFrameCount above, or COMM would state a
    // different length from the sound data. Only the high byte of each big-endian sample is set,
    // so frame n has the value n * 256.
    std::vector<uint8_t> frames(200);
    for (size_t i = 0; i < frames.size(); i += 2)
        frames[i] = uint8_t(i / 2);
    writer.WriteBytes(int64_t(frames.size()), frames.data());
    writer.CloseChunk();
    writer.CloseContainer();
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// Checks the written file three ways: against exact chunk bytes, through this program's reader,
// and through libsndfile. The last would catch a mistake that the writer and the reader share.
TEST(AIFFHelpers, WrittenChunksReadBackAndPassAnOutsideReader)
{
    TWaveLoopBlock loop;
    loop.fLoopKind = TWaveLoopBlock::kLoopKind_Looping;
    loop.fLoopMode = TWaveLoopBlock::kLoopMode_ForwardBackward;
    loop.fLoopStart = 10;
    loop.fLoopEnd = 20;
    TWaveKeyBlock key;
    key.fHasRootKey = 1;
    key.fRootKey = 64;
    const auto file = WriteWithHelpers(loop, key);

    // MARK holds "Loop Start" (17 bytes, padded to 18) and "Loop End" (15, padded to 16).
    const auto mark = Chunk("MARK", MarkContent({{1, 10, "Loop Start"}, {2, 20, "Loop End"}}));
    ASSERT_EQ(mark.size(), 8u + 36u);
    // Searches for the chunk with its header at whatever offset it lies, so the test fixes the
    // bytes of MARK and INST but not the order of the chunks.
    EXPECT_NE(std::search(file.begin(), file.end(), mark.begin(), mark.end()), file.end());
    // The play mode is 2 for forward-backward, and the loop points refer to marker ids 1 and 2,
    // the ids in the MARK bytes above.
    const auto inst = Chunk("INST", InstContent(2, 1, 2, 64));
    EXPECT_NE(std::search(file.begin(), file.end(), inst.begin(), inst.end()), file.end());

    const CWaveSampleInfo info = InfoOf(file);
    EXPECT_EQ(info.fSampleRate, 32000u);
    EXPECT_EQ(info.fFrameCount, 100u);
    EXPECT_EQ(info.fLoopKind, 15u);
    EXPECT_EQ(info.fLoopMode, 1u);
    EXPECT_EQ(info.fLoopStart, 10);
    EXPECT_EQ(info.fLoopEnd, 20);
    EXPECT_EQ(info.fRootKey, 64);

    const std::string path = ::testing::TempDir() + "tavorin_written_helpers.aiff";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::string report = NSTestSupport::RunCommand("sndfile-info '" + path + "' 2>&1");
    // The label must match the printed text exactly, spaces included. The full report is added to
    // a failure message, which also shows a command that could not be run.
    EXPECT_EQ(NSTestSupport::NumberAfter(report, "Sample Rate :"), 32000.0) << report;
    EXPECT_EQ(NSTestSupport::NumberAfter(report, "Frames      :"), 100.0) << report;
    EXPECT_NE(report.find("Loop Start"), std::string::npos) << report;
    std::remove(path.c_str());
}

TEST(AIFFHelpers, ReadsWhatAnOutsideWriterMade)
{
    const std::string path = ::testing::TempDir() + "tavorin_outside.aiff";
    // A run of 0.05 s at 22050 Hz is 1102.5 frames, which sox rounds up to the 1103 expected
    // below. The two channels carry different tones, so swapped or merged channels would show.
    NSTestSupport::RunCommand("sox -R -n -r 22050 -b 16 -c 2 '" + path + "' synth 0.05 sine 440 sine 660 2>&1");
    // Has sox decode the same file to big-endian 16-bit samples and od print the first 8 bytes,
    // which are two stereo frames. Error output is not merged in here, because the text is
    // compared as a whole. This must run before the file is removed.
    const std::string raw =
        NSTestSupport::RunCommand("sox '" + path + "' -t raw -e signed -b 16 -B - | od -An -tx1 -N8");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    ASSERT_FALSE(file.empty());
    NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
    const CWaveSampleInfo info = ReadAIFFSampleInfo(media);
    EXPECT_EQ(info.fChannels, 2);
    EXPECT_EQ(info.fSampleRate, 22050u);
    EXPECT_EQ(info.fFrameCount, 1103u);
    NSTrasko::CIFFReader reader(media, kAIFFFormID);
    SeekAIFFSoundData(reader, info);
    uint8_t first[8];
    media.Read(8, first);
    char text[32];
    std::string hex;
    for (uint8_t b : first) {
        // Copies the layout of od, a space and two lower-case hex digits for each byte; the line
        // end is added in the comparison.
        std::snprintf(text, sizeof text, " %02x", b);
        hex += text;
    }
    EXPECT_EQ(hex + "\n", raw);
}

TEST(TavorinChunk, DecodesTheRecordsBytes)
{
    TTvrRecord layout;
    layout.bars = 300;
    layout.slices = {{1, true, 4410, 20000}, {2, false, 8820, 100}};
    layout.stretchIndex = 7;
    layout.flag1 = 5;
    const auto bytes = TavoContent(layout);
    // 300 is 0x012C, and 0x2C is its low byte. The 0x81 at offset 160 is the first slice's state 1
    // with the selected bit 0x80 set on top; decoding splits it into fState 1 and fSelected 1.
    EXPECT_EQ(bytes[8], 0x2C);
    EXPECT_EQ(bytes[22], 0x01);
    EXPECT_EQ(bytes[160], 0x81);
    TTavorinChunk record;
    TTavorinChunkSlice slices[TTavorinChunk::kMaxSlices];
    DecodeTavorinChunk(bytes.data(), record, slices);
    EXPECT_EQ(record.fBars, 300u);
    EXPECT_TRUE(record.fFlag1);
    EXPECT_EQ(record.fSliceCount, 2);
    EXPECT_EQ(slices[0].fSelected, 1);
    EXPECT_EQ(slices[0].fState, 1u);
    EXPECT_EQ(slices[0].fPosition, 4410u);
    EXPECT_EQ(slices[1].fState, 2u);
    EXPECT_EQ(slices[1].fLevel, 100);

    std::vector<uint8_t> again(TTavorinChunk::kDataSize);
    EncodeTavorinChunk(record, slices, again.data());
    // The layout stored 5 in the flag at offset 14 and decoding only keeps that it is set, so this
    // one byte differs after a round trip. Everything else must come back unchanged.
    auto expected = bytes;
    expected[14] = 1; // flags are written as 0 or 1
    EXPECT_EQ(again, expected);

    EXPECT_EQ(TavorinChunkStretchFactor(0), 1000);
    EXPECT_EQ(TavorinChunkStretchFactor(7), 1400);
    // 13 is the last valid index; the reader test below has 14 refused.
    EXPECT_EQ(TavorinChunkStretchFactor(13), 2000);
}

TEST(TavorinChunk, ReaderChecksTheChunk)
{
    auto reading = [](const std::vector<std::vector<uint8_t>>& chunks) {
        return [chunks] {
            const auto file = Aiff(chunks);
            NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
            TTavorinChunk record;
            TTavorinChunkSlices slices;
            ReadTavorinChunk(media, record, slices);
            // A read that succeeds must also hand over a slice array, even for a record without
            // slices. Throwing here makes a null array differ from kOK.
            if (!slices)
                throw std::logic_error("no slices");
        };
    };
    auto tavo = [](const TTvrRecord& record) { return Chunk("APPL", ApplContent("Tavo", TavoContent(record))); };
    TTvrRecord record;
    EXPECT_EQ(Outcome(reading({tavo(record)})), kOK);
    // The minor version is free to change and the major one is not. The minor stays at 7 for the
    // next case, so it is the major of 2 that gets the record refused.
    record.minor = 7;
    EXPECT_EQ(Outcome(reading({tavo(record)})), kOK);
    record.major = 2;
    EXPECT_EQ(Outcome(reading({tavo(record)})), Unsupported("bad Tavorin chunk version"));
    record = TTvrRecord();
    // Differs from the accepted magic, D1 DA DE D0, in the last bit only.
    record.magic = 0xD1DADED1;
    EXPECT_EQ(Outcome(reading({tavo(record)})), Bad("bad Tavorin chunk magic"));
    EXPECT_EQ(Outcome(reading({})), Bad("couldn't read Tavorin chunk"));
    // Only the first APPL chunk counts.
    EXPECT_EQ(Outcome(reading({Chunk("APPL", ApplContent("VEK ", {})), tavo(TTvrRecord())})),
              Bad("bad Tavorin chunk signature"));
    // A short record reads as zeros beyond its data.
    EXPECT_EQ(Outcome(reading({Chunk("APPL", ApplContent("Tavo", Hex("D1 DA DE D0 01 00")))})), kOK);

    record = TTvrRecord();
    // Stores a slice count apart from the slice list, so the limit can be passed without listing
    // 1001 slices.
    record.countOverride = 1001;
    EXPECT_EQ(Outcome(reading({tavo(record)})), Bad("too many slices in Tavorin chunk"));
    record = TTvrRecord();
    record.stretchIndex = 14;
    EXPECT_EQ(Outcome(reading({tavo(record)})), Bad("bad stretch in Tavorin chunk"));
}

// Each entry is one slice whatever its state code: the codes above 2 are kept as stored, with
// the selected bit apart from them, for the loop-file reader to take.
TEST(TavorinChunk, UnknownSliceStatesAreRead)
{
    TTvrRecord layout;
    // State 127 fills all seven bits below the selected bit, so it shows that the two are
    // separated without loss.
    layout.slices = {{3, false, 100, 20000}, {127, true, 200, 300}, {2, false, 300, 400}};
    const auto file = Aiff({Chunk("APPL", ApplContent("Tavo", TavoContent(layout)))});
    NSTrasko::CMemoryMedia media(int64_t(file.size()), file.data());
    TTavorinChunk record;
    TTavorinChunkSlices slices;
    ReadTavorinChunk(media, record, slices);
    // Both checks are ASSERTs, because the lines after them index the array and must not run on a
    // null pointer or too few slices.
    ASSERT_NE(slices, nullptr);
    ASSERT_EQ(record.fSliceCount, 3);
    EXPECT_EQ(slices[0].fState, 3u);
    EXPECT_EQ(slices[0].fSelected, 0);
    EXPECT_EQ(slices[1].fState, 127u);
    EXPECT_EQ(slices[1].fSelected, 1);
    EXPECT_EQ(slices[1].fPosition, 200u);
    EXPECT_EQ(slices[2].fState, 2u);
}

TEST(VEKAppChunk, EncodesAndDecodesTheRecord)
{
    auto record = std::make_unique<TVEKAppChunk>();
    record->fMagic = kVEKAppChunkMagic;
    record->fVersion = NSTrasko::CVersionNumber(1, 2);
    record->fLoopLength = 7680;
    record->fSliceCount = 3;
    record->fTempo = 95000;
    record->fSlices[0] = {0, 1000, 0};
    record->fSlices[1] = {1000, 500, 960};
    record->fSlices[2] = {1500, 2500, 1920};
    // The 0xAA fill exposes bytes that the encoder leaves unwritten: the comparison with
    // VekContent covers the whole record, and the tail from offset 1052 must be zeros put there by
    // the encoder.
    std::vector<uint8_t> bytes(TVEKAppChunk::kDataSize, 0xAA);
    EncodeVEKAppChunk(*record, bytes.data());
    TVekRecord layout;
    layout.minor = 2;
    layout.loopLength = 7680;
    layout.tempo = 95000;
    layout.slices = {{0, 1000, 0}, {1000, 500, 960}, {1500, 2500, 1920}};
    EXPECT_EQ(bytes, VekContent(layout));
    EXPECT_TRUE(std::all_of(bytes.begin() + 1052, bytes.end(), [](uint8_t b) { return b == 0; }));

    auto decoded = std::make_unique<TVEKAppChunk>();
    DecodeVEKAppChunk(bytes.data(), *decoded);
    EXPECT_EQ(decoded->fVersion.GetMinor(), 2u);
    EXPECT_EQ(decoded->fLoopLength, 7680u);
    EXPECT_EQ(decoded->fTempo, 95000u);
    EXPECT_EQ(decoded->fSliceCount, 3);
    EXPECT_EQ(decoded->fSlices[2].fStart, 1500u);
    EXPECT_EQ(decoded->fSlices[2].fLength, 2500u);
    EXPECT_EQ(decoded->fSlices[2].fPosition, 1920u);
}

} // namespace
