/*
 * Tests the reading, writing and sample extraction of SoundFont banks. Reader tests start from
 * TBankParts, a set of raw records that is valid by default: a test changes the parts, Build turns
 * them into RIFF bytes, and a memory media hands those bytes to the strict CSoundFontBank, the
 * lenient TSoundFontBankDescription or the sample functions. Calls expected to fail run inside
 * Outcome, so that the kind of exception can be compared. Writer tests go the other way: Written
 * turns a description and points into bytes, which are checked at fixed offsets, read back, and in
 * one test rendered by fluidsynth. Parts have to be changed before Build, since its result is a
 * separate byte vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "FormatTestSupport.h"
#include "RiffBuilder.h"
#include "base/tests/TestCommands.h"
#include "formats/soundfont/SoundFontBank.h"
#include "formats/soundfont/SoundFontBankFiles.h"
#include "formats/soundfont/SoundFontSampleData.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

using namespace NSTrasko;

namespace {

// ---- Hand-made records, independent of the writer under test

TRiffBytes Name20(const std::string& name)
{
    // The name field is always 20 bytes: a shorter name is filled up with zeros, a longer one is
    // cut. A name of 20 bytes or more therefore has no terminating zero.
    TRiffBytes bytes(20, 0);
    std::memcpy(bytes.data(), name.data(), std::min<size_t>(name.size(), 20));
    return bytes;
}

void Add(TRiffBytes& to, const TRiffBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Builds a 38-byte phdr record: name 20, preset 2, bank 2, bag index 2, then 12 zero bytes. The
// bag index sits at offset 24, the offset the writer tests read it from.
TRiffBytes PresetHeader(const std::string& name, uint16_t bag)
{
    TRiffBytes b = Name20(name);
    AppendLE(b, 0, 2);
    AppendLE(b, 0, 2);
    AppendLE(b, bag, 2);
    AppendLE(b, 0, 12);
    return b;
}

// Builds a 22-byte inst record. The zones of an instrument run from its bag index up to that of
// the next record, so the last real one needs a terminal record behind it.
TRiffBytes InstrumentHeader(const std::string& name, uint16_t bag)
{
    TRiffBytes b = Name20(name);
    AppendLE(b, bag, 2);
    return b;
}

// Two little-endian words make 4 bytes, the shape shared by bag records (generator index,
// modulator index), generator records (operator, amount) and the ifil version. As an amount,
// 0x7F00 is stored as bytes 00 7F, which is the range 0 to 127.
TRiffBytes Pair(uint16_t a, uint16_t b)
{
    TRiffBytes bytes;
    AppendLE(bytes, a, 2);
    AppendLE(bytes, b, 2);
    return bytes;
}

// Plain values of one shdr record. Tests fill it by position, so the order of the fields matters.
// The defaults describe points 0 to 50 of the bank, with the end exclusive, and a loop that lies
// inside them.
struct TSample
{
    std::string name{"S"};
    uint32_t start{0}, end{50}, loopStart{10}, loopEnd{40}, rate{22050};
    uint8_t pitch{60};
    int8_t correction{0};
    uint16_t link{0}, type{1};
};

// Builds a 46-byte shdr record: name 20, five 32-bit values, pitch and correction of one byte
// each, then link and type. The order of the values in the loop is the order in the file.
TRiffBytes SampleHeader(const TSample& s)
{
    TRiffBytes b = Name20(s.name);
    for (uint32_t v : {s.start, s.end, s.loopStart, s.loopEnd, s.rate})
        AppendLE(b, v, 4);
    b.push_back(s.pitch);
    b.push_back(uint8_t(s.correction));
    AppendLE(b, s.link, 2);
    AppendLE(b, s.type, 2);
    return b;
}

// A small valid bank: one preset over one instrument, one sample of 50 points in 100.
struct TBankParts
{
    // Tests reach these by position: index 0 is ifil and index 1 is isng. Optional texts are
    // appended behind them.
    std::vector<TRiffBytes> info = {RiffChunk("ifil", Pair(2, 1)), RiffChunk("isng", TextBytes("EMU8000")),
                                    RiffChunk("INAM", TextBytes("Test bank"))};
    // The points rise by 300 from -15000 to 14700, so each value is unique, fits 16 bits and tells
    // which index it was read from: index 2 holds -14400.
    TRiffBytes points = [] {
        TRiffBytes bytes;
        for (int i = 0; i < 100; ++i)
            AppendLE(bytes, uint16_t(i * 300 - 15000), 2);
        return bytes;
    }();
    bool hasSamples = true;
    // Each record list ends with a terminal record that closes the last real one. Here the preset
    // owns bag 0, because the terminal starts at bag 1, and bag 0 owns generator 0, because the
    // terminal bag starts at generator 1.
    std::vector<TRiffBytes> presets = {PresetHeader("Preset", 0), PresetHeader("EOP", 1)};
    std::vector<TRiffBytes> presetBags = {Pair(0, 0), Pair(1, 0)};
    std::vector<TRiffBytes> presetGenerators = {Pair(41, 0), Pair(0, 0)};
    std::vector<TRiffBytes> instruments = {InstrumentHeader("Instrument", 0), InstrumentHeader("EOI", 1)};
    std::vector<TRiffBytes> instrumentBags = {Pair(0, 0), Pair(2, 0)};
    // The terminal bag above has generator index 2, so the only zone owns the first two records:
    // the key range 0 to 127 and the link to sample 0. The third is the terminal.
    std::vector<TRiffBytes> instrumentGenerators = {Pair(43, 0x7F00), Pair(53, 0), Pair(0, 0)};
    std::vector<TSample> samples = {TSample{}};
    // Kept apart from the samples so that a test can produce an shdr without any record, which
    // clearing the sample list alone would not do.
    bool terminalSample = true;
    std::vector<TRiffBytes> between; // chunks between INFO and sdta
    bool hydraFirst = false;

    TRiffBytes Build() const
    {
        auto join = [](const std::vector<TRiffBytes>& records) {
            TRiffBytes bytes;
            for (const TRiffBytes& r : records)
                Add(bytes, r);
            return bytes;
        };
        TRiffBytes sampleHeaders;
        for (const TSample& s : samples)
            Add(sampleHeaders, SampleHeader(s));
        // All fields are given because the defaults of TSample describe a real sample with 50
        // points and type 1, not a terminal.
        if (terminalSample)
            Add(sampleHeaders, SampleHeader(TSample{"EOS", 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // The nine chunks stand in the order the SoundFont format fixes. pmod and imod hold just
        // one zero terminal record of 10 bytes, which fits the modulator index 0 in the default
        // bags.
        const TRiffBytes hydra =
            RiffList("pdta", {RiffChunk("phdr", join(presets)), RiffChunk("pbag", join(presetBags)),
                              RiffChunk("pmod", TRiffBytes(10, 0)), RiffChunk("pgen", join(presetGenerators)),
                              RiffChunk("inst", join(instruments)), RiffChunk("ibag", join(instrumentBags)),
                              RiffChunk("imod", TRiffBytes(10, 0)), RiffChunk("igen", join(instrumentGenerators)),
                              RiffChunk("shdr", sampleHeaders)});
        // Without samples the sdta list is still written, only empty, so a missing smpl is tested
        // apart from a missing list.
        const TRiffBytes data = hasSamples ? RiffList("sdta", {RiffChunk("smpl", points)}) : RiffList("sdta", {});
        std::vector<TRiffBytes> parts = {RiffList("INFO", info)};
        parts.insert(parts.end(), between.begin(), between.end());
        if (hydraFirst) {
            parts.push_back(hydra);
            parts.push_back(data);
        } else {
            parts.push_back(data);
            parts.push_back(hydra);
        }
        return RiffForm("sfbk", parts);
    }
};

TOutcome ReadStrict(const TRiffBytes& bytes)
{
    // The media and the bank are both built inside the callback, so an exception from either
    // becomes part of the outcome instead of ending the test.
    return Outcome([&] {
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        CSoundFontBank bank(media);
    });
}

TOutcome ReadLenient(const TRiffBytes& bytes)
{
    return Outcome([&] {
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        TSoundFontBankDescription description(media);
    });
}

// Compares the kind, so a refusal for another reason, such as a standard library exception, does
// not count as a format failure.
bool SoundFontFailure(const TOutcome& outcome) { return outcome.kind == "XFormatViolation"; }

// Unlike ReadLenient this returns what was read and lets exceptions through, so it suits bytes the
// test expects to be accepted.
TSoundFontBankDescription Lenient(const TRiffBytes& bytes)
{
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    return TSoundFontBankDescription(media);
}

// ---- Model

TEST(SoundFontModel, ValueDecodersAndTables)
{
    // 0x0502 is binary 0000 0101 0000 0010: the low seven bits give index 2, bit 7 is clear (no
    // controller), bit 8 gives direction 1, bit 9 polarity 0, and the bits from 10 up give type 1.
    EXPECT_EQ(GetModulatorSourceIndex(0x0502), 2u);
    EXPECT_FALSE(IsModulatorSourceController(0x0502));
    EXPECT_EQ(GetModulatorSourceDirection(0x0502), 1u);
    EXPECT_EQ(GetModulatorSourcePolarity(0x0502), 0u);
    EXPECT_EQ(GetModulatorSourceType(0x0502), 1u);
    EXPECT_TRUE(IsModulatorSourceController(0x0080));

    const TSoundFontGenerator range{43, 0x7F00};
    EXPECT_EQ(range.GetRange().fLow, 0);
    EXPECT_EQ(range.GetRange().fHigh, 127);
    EXPECT_EQ(range.GetUnsignedAmount(), 32512);
    EXPECT_EQ(range.GetSignedAmount(), 32512);
    // The same 16 bits read as signed: 0xFFFF is -1. The amount 0x7F00 above has no sign bit, so
    // both readings of it agree.
    EXPECT_EQ((TSoundFontGenerator{17, 0xFFFF}).GetSignedAmount(), -1);

    std::vector<int32_t> validGenerators;
    // The scan starts below zero and runs past the last valid operator, so both outer borders are
    // checked as well as the gaps 14, 18 to 20, 42, 49, 55 and 59.
    for (int32_t op = -1; op <= 62; ++op)
        if (IsValidSoundFontGenerator(op))
            validGenerators.push_back(op);
    std::vector<int32_t> expected;
    for (auto [low, high] :
         std::vector<std::pair<int, int>>{{0, 13}, {15, 17}, {21, 41}, {43, 48}, {50, 54}, {56, 58}, {60, 60}})
        for (int op = low; op <= high; ++op)
            expected.push_back(op);
    EXPECT_EQ(validGenerators, expected);

    std::vector<int32_t> validTypes;
    // Valid types have exactly one of the low four bits set, with or without the ROM bit 0x8000.
    // The full scan also proves that 0, 0x8000 alone and combinations such as 3 are refused.
    for (int32_t type = -1; type <= 0x8010; ++type)
        if (IsValidSoundFontSampleType(type))
            validTypes.push_back(type);
    EXPECT_EQ(validTypes, (std::vector<int32_t>{1, 2, 4, 8, 0x8001, 0x8002, 0x8004, 0x8008}));
}

// Loop points in a header count from the start of the sample data, those in the loop block from
// the start of the sample: 120 to 180 in a sample starting at 100 becomes 20 to 80. A loop may
// fill the whole sample. An empty loop, or one reaching outside the sample on either side, gives
// kind 13 and a zero block instead of an error.
TEST(SoundFontModel, SampleLoopAndKey)
{
    struct Case
    {
        uint32_t start, end, loopStart, loopEnd;
        uint32_t kind;
        int32_t blockStart, blockEnd;
    };
    for (const Case& c : std::vector<Case>{{100, 200, 120, 180, 14, 20, 80},
                                           {100, 200, 100, 200, 14, 0, 100},
                                           {100, 200, 150, 150, 13, 0, 0},
                                           {100, 200, 90, 180, 13, 0, 0},
                                           {100, 200, 120, 201, 13, 0, 0}}) {
        TSoundFontSampleHeader header;
        header.fStart = c.start;
        header.fEnd = c.end;
        header.fLoopStart = c.loopStart;
        header.fLoopEnd = c.loopEnd;
        header.fOriginalPitch = 64;
        header.fPitchCorrection = -12;
        TWaveLoopBlock loop;
        TWaveKeyBlock key;
        GetSampleLoopAndKey(header, loop, key);
        EXPECT_EQ(loop.fLoopKind, c.kind) << c.loopStart << ".." << c.loopEnd;
        EXPECT_EQ(loop.fLoopStart, c.blockStart);
        EXPECT_EQ(loop.fLoopEnd, c.blockEnd);
        // The key block does not depend on the loop: pitch and correction are carried over in the
        // rows without a usable loop too.
        EXPECT_EQ(key.fHasRootKey, 1);
        EXPECT_EQ(key.fRootKey, 64);
        EXPECT_EQ(key.fDetune, -12);
        EXPECT_EQ(key.fHighKey, 127);
    }
}

TEST(SoundFontModel, DefaultDescriptionsAndEquality)
{
    // A default description is not blank: it carries placeholder names and one preset. The writer
    // tests therefore start from TSoundFontBankContent{} instead.
    TSoundFontBankDescription a, b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.fBankName, u"Empty bank");
    EXPECT_EQ(a.fSoundEngine, u"EMU8000");
    EXPECT_EQ(a.fVersionMinor, 1);
    ASSERT_EQ(a.fPresetHeaders.size(), 1u);
    EXPECT_EQ(a.fPresetHeaders[0].fName, u"Empty preset");
    EXPECT_EQ(a.fInstrumentHeaders[0].fName, u"Empty instrument");
    b.fComments = u"x";
    EXPECT_FALSE(a == b);

    // Thrown failures name the bank's object type.
    const TOutcome failure = Outcome([] { ThrowSoundFontFormatViolation(); });
    EXPECT_EQ(failure.kind, "XFormatViolation");
    EXPECT_STREQ(ObjectTypeSoundFontFileFormat().GetName(), "sound_font_file_format");
}

// ---- Readers

TEST(SoundFontReaders, StrictAndLenientOnOneTable)
{
    // One row per change to the valid bank, with whether each reader should accept the result.
    // Neither reader accepts everything the other does: an shdr of 0 bytes and sample type 3 pass
    // the strict one and fail the lenient one.
    struct Case
    {
        const char* what;
        std::function<void(TBankParts&)> change;
        bool strict, lenient;
    };
    const std::vector<Case> cases = {
        {"valid", [](TBankParts&) {}, true, true},
        {"chunk between INFO and sdta", [](TBankParts& p) { p.between = {RiffChunk("junk", TextBytes("x"))}; }, false,
         true},
        {"pdta before sdta", [](TBankParts& p) { p.hydraFirst = true; }, false, true},
        {"no smpl, header inside nothing", [](TBankParts& p) { p.hasSamples = false; }, false, true},
        {"no smpl, empty header",
         [](TBankParts& p) {
             p.hasSamples = false;
             // With start also 0 the header covers no points, so there is nothing a smpl chunk
             // would have to supply. The row before keeps the end at 50 and is refused by the
             // strict reader.
             p.samples[0].end = p.samples[0].loopStart = p.samples[0].loopEnd = 0;
         },
         true, true},
        {"odd smpl", [](TBankParts& p) { p.points.push_back(1); }, false, true},
        {"phdr of the terminal only", [](TBankParts& p) { p.presets.erase(p.presets.begin()); }, false, false},
        {"shdr of 0 bytes",
         [](TBankParts& p) {
             // Both steps are needed: the list is emptied and the terminal left out, so that shdr
             // has no bytes at all.
             p.samples.clear();
             p.terminalSample = false;
         },
         true, false},
        {"INFO text of 256 bytes", [](TBankParts& p) { p.info.push_back(RiffChunk("ICOP", TRiffBytes(256, 'c'))); },
         true, true},
        {"INFO text of 257 bytes", [](TBankParts& p) { p.info.push_back(RiffChunk("ICOP", TRiffBytes(257, 'c'))); },
         false, false},
        {"comment of 65536 bytes", [](TBankParts& p) { p.info.push_back(RiffChunk("ICMT", TRiffBytes(65536, 'c'))); },
         true, true},
        {"comment of 65537 bytes", [](TBankParts& p) { p.info.push_back(RiffChunk("ICMT", TRiffBytes(65537, 'c'))); },
         false, false},
        {"iver of 6 bytes", [](TBankParts& p) { p.info.push_back(RiffChunk("iver", TRiffBytes(6, 0))); }, false, false},
        {"ifil of 2 bytes", [](TBankParts& p) { p.info[0] = RiffChunk("ifil", TRiffBytes(2, 0)); }, false, false},
        {"no isng", [](TBankParts& p) { p.info.erase(p.info.begin() + 1); }, false, true},
        {"no ifil", [](TBankParts& p) { p.info.erase(p.info.begin()); }, false, true},
        {"preset generator 14", [](TBankParts& p) { p.presetGenerators[0] = Pair(14, 0); }, false, true},
        {"instrument generator 14", [](TBankParts& p) { p.instrumentGenerators[0] = Pair(14, 0); }, true, true},
        {"sample type 3", [](TBankParts& p) { p.samples[0].type = 3; }, true, false},
        {"sample beyond the data", [](TBankParts& p) { p.samples[0].end = 101; }, false, true},
        {"ROM sample beyond the data",
         [](TBankParts& p) {
             // The ROM bit says that the points are not in this file, so an end of 100000 is not
             // held against the 100 points of smpl. Without the bit, an end of 101 is already too
             // much for the strict reader.
             p.samples[0].type = 0x8001;
             p.samples[0].end = 100000;
         },
         true, true},
        {"two presets on one bag",
         [](TBankParts& p) { p.presets.insert(p.presets.begin() + 1, PresetHeader("Second", 0)); }, false, false},
        {"two instruments on one bag",
         [](TBankParts& p) { p.instruments.insert(p.instruments.begin() + 1, InstrumentHeader("Second", 0)); }, true,
         true},
        {"preset bag beyond the bags", [](TBankParts& p) { p.presets.back() = PresetHeader("EOP", 5); }, false, true},
        {"bag generators going back",
         [](TBankParts& p) {
             // The second bag starts at generator 1, before the 2 of the first one, so the first
             // zone would have a negative length. Both readers refuse that, while the lenient one
             // accepts an index that is merely too large.
             p.instrumentBags = {Pair(2, 0), Pair(1, 0), Pair(3, 0)};
         },
         false, false},
        {"bag beyond the generators", [](TBankParts& p) { p.instrumentBags.back() = Pair(9, 0); }, false, true},
        {"pitch 0 +120", [](TBankParts& p) { p.samples[0].pitch = 0, p.samples[0].correction = 120; }, false, false},
        {"pitch 127 -60", [](TBankParts& p) { p.samples[0].pitch = 127, p.samples[0].correction = -60; }, false, false},
        {"empty INFO list", [](TBankParts& p) { p.info.clear(); }, false, true},
        {"pbag not whole records",
         [](TBankParts& p) {
             // Two extra bytes make pbag 10 bytes long, which is no multiple of the 4-byte record.
             p.presetBags.push_back(TRiffBytes{1, 2});
         },
         false, false},
    };
    for (const Case& c : cases) {
        // Fresh parts for each row, so no change carries over into the next one.
        TBankParts parts;
        c.change(parts);
        const TRiffBytes bytes = parts.Build();
        const TOutcome strict = ReadStrict(bytes);
        const TOutcome lenient = ReadLenient(bytes);
        EXPECT_EQ(strict.kind == "ok", c.strict) << c.what << ": strict " << strict;
        EXPECT_EQ(lenient.kind == "ok", c.lenient) << c.what << ": lenient " << lenient;
        // Being refused is not enough: the failure has to be the format violation and not some
        // other exception.
        if (!c.strict) {
            EXPECT_TRUE(SoundFontFailure(strict)) << c.what << ": " << strict;
        }
        if (!c.lenient) {
            EXPECT_TRUE(SoundFontFailure(lenient)) << c.what << ": " << lenient;
        }
    }
}

// Reads one bank with both readers to show how their results differ: the strict one keeps the
// terminal record of each list, the lenient one drops it. The pitch correction is normalised by
// both.
TEST(SoundFontReaders, WhatTheyRead)
{
    TBankParts parts;
    // 256 bytes is the longest text accepted, but its last byte is reserved for the zero. With no
    // zero in it, 255 characters are read.
    parts.info.push_back(RiffChunk("ICOP", TRiffBytes(256, 'c')));
    parts.info.push_back(RiffChunk("ICRD", TextBytes("1 May 2026 \xE9t\xE9")));
    // Two samples share the 100 points, each linked to the other by index. Their corrections lie
    // outside -50 to 50 in opposite directions.
    parts.samples = {TSample{"Left", 0, 50, 0, 0, 22050, 60, 70, 1, 4},
                     TSample{"Right", 50, 100, 0, 0, 22050, 60, -70, 0, 2}};
    const TRiffBytes bytes = parts.Build();
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const CSoundFontBank bank(media);
    const TSoundFontBankContent& c = bank.GetContent();
    EXPECT_EQ(c.fVersionMajor, 2);
    EXPECT_EQ(c.fVersionMinor, 1);
    EXPECT_EQ(c.fROMVersionMajor, 0); // no iver
    EXPECT_EQ(c.fBankName, u"Test bank");
    EXPECT_EQ(c.fLegalNotice, std::u16string(255, u'c'));
    EXPECT_EQ(c.fCreationDate, u"1 May 2026 \u00e9t\u00e9");
    ASSERT_EQ(c.fPresetHeaders.size(), 2u); // terminals kept
    EXPECT_EQ(c.fPresetHeaders[1].fName, u"EOP");
    ASSERT_EQ(c.fSampleHeaders.size(), 3u);
    ASSERT_EQ(bank.GetSampleData().size(), 100u);
    EXPECT_EQ(bank.GetSampleData()[2], int16_t(2 * 300 - 15000));
    // The pitch corrections are brought into -50..50 keeping the tuning.
    EXPECT_EQ(c.fSampleHeaders[0].fOriginalPitch, 59);
    // The correction is subtracted from the root key: 60 with +70 and 59 with -30 both mean 59.30.
    // Likewise 60 with -70 and 61 with +30 both mean 60.70. This is why pitch 0 with +120 and
    // pitch 127 with -60 are refused in the table above: they would need the root keys -1 and 128.
    EXPECT_EQ(c.fSampleHeaders[0].fPitchCorrection, -30);
    EXPECT_EQ(c.fSampleHeaders[1].fOriginalPitch, 61);
    EXPECT_EQ(c.fSampleHeaders[1].fPitchCorrection, 30);

    const TSoundFontBankDescription description = Lenient(bytes);
    EXPECT_EQ(description.fPresetHeaders.size(), 1u); // terminals dropped
    ASSERT_EQ(description.fSampleHeaders.size(), 2u);
    EXPECT_EQ(description.fSampleHeaders[1].fOriginalPitch, 61);
    // The default instrument has three generator records, the last of which is the terminal.
    EXPECT_EQ(description.fInstrumentGenerators.size(), 2u);
}

// ---- Writer

std::vector<uint8_t> Written(const TSoundFontBankDescription& description, const std::vector<int16_t>& points)
{
    // The bytes are copied out because the media owns its buffer and ends with this function.
    COwnedMemoryMedia media;
    WriteSoundFontBank(media, description, points);
    return std::vector<uint8_t>(media.GetBuffer(), media.GetBuffer() + media.GetSize());
}

// Gives the offset of the first match anywhere in the file, or npos. For a chunk id this is the
// start of the chunk, so its size is at +4 and its data at +8.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

TEST(SoundFontWriter, TextsAndTerminals)
{
    TSoundFontBankDescription empty(TSoundFontBankContent{});
    empty.fPresetHeaders = {{u"P", 0, 0, 0}};
    empty.fInstrumentHeaders = {{u"I", 0}};
    empty.fROMVersionMajor = 3; // without a ROM name no iver
    // The comparison below starts at 12, behind the RIFF header and form type. The list size is
    // 0x24, that is 36: 4 for INFO, 12 for ifil and 10 each for isng and INAM. The chunk sizes say
    // 1, as the pad byte is not counted.
    const std::vector<uint8_t> bytes = Written(empty, {});
    // isng and INAM: one zero byte and the pad byte; nothing else in INFO but ifil.
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 56),
        Hex("4C495354 24000000 494E464F 6966696C 04000000 0200 0100 69736E67 01000000 0000 494E414D 01000000 0000"));
    EXPECT_EQ(Find(bytes, "iver"), std::string::npos);
    // An empty vector of points leaves the chunk out instead of writing one of size 0.
    EXPECT_EQ(Find(bytes, "smpl"), std::string::npos);
    // The terminals: phdr bag index 0, pbag (0, 0), and "EOS".
    const size_t phdr = Find(bytes, "phdr");
    // 76 is two records of 38 bytes, the preset and the terminal. The next check skips the 8-byte
    // chunk header, the first record and 24 bytes to reach the bag index of the terminal.
    EXPECT_EQ(LoadUInt32LE(bytes.data() + phdr + 4), 76u);
    EXPECT_EQ(LoadUInt16LE(bytes.data() + phdr + 8 + 38 + 24), 0);
    EXPECT_NE(Find(bytes, "EOS"), std::string::npos);
    // The strict reader refuses it (the preset has no zone); the lenient one reads it back.
    EXPECT_TRUE(SoundFontFailure(ReadStrict(bytes)));
    // The version 3 is lost on the way, since no iver was written, so the expected copy has to
    // have 0 there.
    TSoundFontBankDescription readBack = empty;
    readBack.fROMVersionMajor = 0;
    EXPECT_TRUE(Lenient(bytes) == readBack);

    TSoundFontBankDescription named = empty;
    named.fROMName = u"ROM";
    named.fComments = u"x";
    named.fPresetHeaders[0].fName = u"A name of 25 characters!!";
    named.fInstrumentHeaders[0].fName = u"\u20ac uro \u4e2d";
    const std::vector<uint8_t> more = Written(named, {});
    EXPECT_NE(Find(more, "iver"), std::string::npos);
    EXPECT_NE(Find(more, "ICMT"), std::string::npos);
    const TSoundFontBankDescription back = Lenient(more);
    EXPECT_EQ(back.fPresetHeaders[0].fName, u"A name of 25 charact"); // 20 bytes, no zero
    EXPECT_EQ(back.fInstrumentHeaders[0].fName, u"\u20ac uro ?");     // the euro is in the code page
    EXPECT_EQ(back.fROMName, u"ROM");
}

// Covers presets with one and two zones, a modulator and a signed amount. Lists in a description
// have no terminals, so the writer has to derive them from the list sizes.
TEST(SoundFontWriter, TwoZonePresetRoundTrip)
{
    TSoundFontBankDescription d(TSoundFontBankContent{});
    d.fBankName = u"Round";
    d.fSoundEngine = u"EMU8000";
    d.fPresetHeaders = {{u"First", 0, 0, 0}, {u"Last", 1, 0, 1}};
    // Preset First owns bag 0 with generator 0. Last owns bags 1 and 2 with generators 1 to 3 and
    // 4 to 6. The modulator belongs to bag 2 alone, because the index stays 0 up to there and the
    // terminal has 1.
    d.fPresetBags = {{0, 0}, {1, 0}, {4, 0}};
    // The two zones split the keyboard without overlap: 0x3C00 is keys 0 to 60 and 0x7F3D is keys
    // 61 to 127. 0xFE0C is -500 as a signed amount, the opposite of the 500 in the other zone.
    d.fPresetGenerators = {{41, 0}, {43, 0x3C00}, {17, 0xFE0C}, {41, 0}, {43, 0x7F3D}, {17, 500}, {41, 0}};
    d.fPresetModulators = {{0x0502, 48, 960, 0, 0}};
    d.fInstrumentHeaders = {{u"Inst", 0}};
    d.fInstrumentBags = {{0, 0}};
    d.fInstrumentGenerators = {{53, 0}};
    d.fSampleHeaders = {{u"Tone", 0, 200, 20, 180, 44100, 69, -5, 0, 1}};
    // 200 points of sound, then 46 zero points, the gap the SoundFont format asks for behind a
    // sample.
    std::vector<int16_t> points(246);
    for (size_t i = 0; i < 200; ++i)
        points[i] = int16_t(8000 * ((i / 10) % 2 ? 1 : -1));
    const std::vector<uint8_t> bytes = Written(d, points);

    const size_t pbag = Find(bytes, "pbag");
    // Three bags and the terminal at 4 bytes each. The terminal starts 12 bytes into the data.
    EXPECT_EQ(LoadUInt32LE(bytes.data() + pbag + 4), 16u);
    EXPECT_EQ(LoadUInt16LE(bytes.data() + pbag + 8 + 12), 7); // terminal: the generator count
    EXPECT_EQ(LoadUInt16LE(bytes.data() + pbag + 8 + 14), 1); // and the modulator count
    const size_t phdr = Find(bytes, "phdr");
    // The third phdr record is the terminal, and its bag index 3 is the number of bags. It closes
    // the two zones of the last preset.
    EXPECT_EQ(LoadUInt16LE(bytes.data() + phdr + 8 + 2 * 38 + 24), 3);

    EXPECT_TRUE(Lenient(bytes) == d);
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const CSoundFontBank bank(media);
    EXPECT_TRUE(bank.IsValid());
    // The zero points behind the sample come back too: the data is compared whole, not just the
    // part the header covers.
    EXPECT_EQ(bank.GetSampleData(), points);
}

// fluidsynth loads a bank our model writer wrote and plays its sample.
TEST(SoundFontWriter, FluidsynthPlaysAWrittenBank)
{
    TSoundFontBankDescription d(TSoundFontBankContent{});
    d.fBankName = u"Square";
    d.fSoundEngine = u"EMU8000";
    d.fPresetHeaders = {{u"Square", 0, 0, 0}};
    d.fPresetBags = {{0, 0}};
    d.fPresetGenerators = {{41, 0}};
    d.fInstrumentHeaders = {{u"Square", 0}};
    d.fInstrumentBags = {{0, 0}};
    d.fInstrumentGenerators = {{54, 1}, {53, 0}}; // looping
    // The sample lasts 0.1 seconds at 44100 Hz and the loop covers all of it. The note is half a
    // second long (480 ticks at 500000 microseconds per 480), so it sounds to its end only if the
    // loop is honoured.
    d.fSampleHeaders = {{u"Square", 0, 4410, 0, 4410, 44100, 60, 0, 0, 1}};
    std::vector<int16_t> points(4410 + 46);
    // The sign changes every 50 points, so a period is 100 points, or 441 Hz. Note and root key
    // are both 60, so it plays untransposed.
    for (size_t i = 0; i < 4410; ++i)
        points[i] = int16_t(12000 * ((i / 50) % 2 ? 1 : -1));
    const std::vector<uint8_t> bytes = Written(d, points);
    const auto folder = MakeTestFolder("soundfont-writer");
    WriteFileBytes(folder / "square.sf2", bytes.data(), bytes.size());
    {
        // The inner block closes the stream, so the whole text is on disk before csvmidi reads it.
        std::ofstream csv(folder / "note.csv");
        csv << "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Note_on_c, 0, 60, 100\n"
               "1, 480, Note_off_c, 0, 60, 0\n1, 960, End_track\n0, 0, End_of_file\n";
    }
    NSTestSupport::RunCommand("csvmidi '" + (folder / "note.csv").string() + "' '" + (folder / "note.mid").string() +
                              "'");
    // The echo puts the exit status into the captured text, where the next check looks for it.
    // Error output is captured as well, so that it shows up when the check fails.
    const std::string out = NSTestSupport::RunCommand("fluidsynth -ni -g 1 -F '" + (folder / "out.wav").string() +
                                                      "' -r 44100 '" + (folder / "square.sf2").string() + "' '" +
                                                      (folder / "note.mid").string() + "' 2>&1; echo status=$?");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    const std::string stats = NSTestSupport::RunCommand("sox '" + (folder / "out.wav").string() + "' -n stat 2>&1");
    // A bank that loads but plays nothing could still end with status 0, so the rendered file must
    // not be silent. sox prints its statistics to the error stream, hence the redirection above.
    EXPECT_GT(NSTestSupport::NumberAfter(stats, "Maximum amplitude:"), 0.05) << stats;
}

// A General MIDI bank from Debian's packages passes the lenient reader (and the strict one).
TEST(SoundFontReaders, DebianGeneralMIDIBank)
{
    const std::string path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // An empty result is taken as a missing file, and the test is skipped, because the bank is an
    // optional package.
    if (bytes.empty())
        GTEST_SKIP() << path << " is not installed (timgm6mb-soundfont)";
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const TSoundFontBankDescription bank(media);
    EXPECT_GT(bank.fPresetHeaders.size(), 100u);
    EXPECT_GT(bank.fSampleHeaders.size(), 100u);
    EXPECT_FALSE(bank.fBankName.empty());
    const CSoundFontBank whole(media);
    // The strict reader keeps the terminal sample header and the lenient one drops it, so the
    // counts differ by one.
    EXPECT_EQ(whole.GetContent().fSampleHeaders.size(), bank.fSampleHeaders.size() + 1);

    // Every sample of it extracts from the file.
    const std::vector<int16_t> data = ReadSoundFontSampleData(media);
    uint32_t extracted = 0;
    for (const TSoundFontSampleHeader& header : bank.fSampleHeaders) {
        // The points of ROM samples are not in the file, so there is nothing to extract or
        // compare.
        if (header.fSampleType & kSoundFontSample_ROM)
            continue;
        const std::unique_ptr<CWaveSample> sample = ExtractSoundFontSample(media, header, 16);
        ASSERT_EQ(sample->GetFrameCount(), header.fEnd - header.fStart) << extracted;
        // An empty sample has no first frame to read, and its start may equal the size of the
        // data, where indexing would be out of range.
        if (header.fEnd > header.fStart) {
            int16_t first = 0;
            sample->ReadInt16Channel(0, 1, &first, 99);
            EXPECT_EQ(first, data[header.fStart]);
        }
        ++extracted;
    }
    // Makes sure the loop did real work and did not skip nearly everything as ROM.
    EXPECT_GT(extracted, 100u);
}

// ---- Sample data

TEST(SoundFontSampleData, HeadersAgainstTheData)
{
    TBankParts parts;
    const TRiffBytes bytes = parts.Build();
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const std::vector<int16_t> all = ReadSoundFontSampleData(media);
    ASSERT_EQ(all.size(), 100u);

    // The end is exclusive, so 100 is allowed for 100 points. An empty range is accepted at 100
    // but not at 101. The last row is only 15 points long, so a check of the length alone would
    // pass it, and its start doubled to a byte offset no longer fits 32 bits.
    struct Case
    {
        uint32_t start, end;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{0, 100, true},
                                           {0, 101, false},
                                           {99, 100, true},
                                           {100, 100, true},
                                           {60, 40, false},
                                           {101, 101, false},
                                           {0xFFFFFFF0, 0xFFFFFFFF, false}}) {
        TSoundFontSampleHeader header;
        header.fStart = c.start;
        header.fEnd = c.end;
        header.fSampleRate = 32000;
        // An ASSERT in here leaves only the lambda, yet the failure is still recorded for the
        // test.
        const TOutcome outcome = Outcome([&] {
            const std::unique_ptr<CWaveSample> sample = ExtractSoundFontSample(media, header, 16);
            ASSERT_EQ(sample->GetFrameCount(), c.end - c.start);
            EXPECT_EQ(sample->GetSampleRate(), 32000u);
            std::vector<int16_t> values(c.end - c.start);
            if (!values.empty())
                sample->ReadInt16Channel(0, uint32_t(values.size()), values.data(), 99);
            // Reached only if the extraction did not throw. For the refused ranges these iterators
            // would be outside the vector.
            EXPECT_EQ(values, std::vector<int16_t>(all.begin() + c.start, all.begin() + c.end));
        });
        EXPECT_EQ(outcome.kind == "ok", c.ok) << c.start << ".." << c.end << " " << outcome;
    }

    // Without smpl: empty data, and only an empty header extracts.
    TBankParts none;
    none.hasSamples = false;
    const TRiffBytes noSamples = none.Build();
    CMemoryMedia noMedia(int64_t(noSamples.size()), noSamples.data());
    EXPECT_TRUE(ReadSoundFontSampleData(noMedia).empty());
    // A default header covers 0 to 0, which fits even into no data, while the single point asked
    // for below does not.
    EXPECT_EQ(ExtractSoundFontSample(noMedia, TSoundFontSampleHeader{}, 16)->GetFrameCount(), 0u);
    TSoundFontSampleHeader one;
    one.fEnd = 1;
    EXPECT_EQ(Outcome([&] { ExtractSoundFontSample(noMedia, one, 16); }).kind, "XFormatViolation");

    // A 'smpl' of one byte.
    TBankParts odd;
    // One byte is half a 16-bit point. The lenient bank reader accepts a smpl of odd length, but
    // opening the sample data refuses this one.
    odd.points = {7};
    const TRiffBytes oddBytes = odd.Build();
    CMemoryMedia oddMedia(int64_t(oddBytes.size()), oddBytes.data());
    EXPECT_EQ(Outcome([&] { OpenSoundFontSampleData(oddMedia); }).kind, "XFormatViolation");
}

// The two halves lie at different places, so they are compared relative to their own starts: both
// have 40 points and a loop from 10 to 30. Both headers have type 1, and the pair is still
// accepted.
TEST(SoundFontSampleData, StereoPairsMustAgree)
{
    TBankParts parts;
    const TRiffBytes bytes = parts.Build();
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    const TSoundFontSampleHeader left{u"L", 0, 40, 10, 30, 22050, 60, 0, 1, 1};
    const TSoundFontSampleHeader right{u"R", 50, 90, 60, 80, 22050, 60, 0, 0, 1};
    const std::unique_ptr<CWaveSample> pair = ExtractSoundFontStereoSample(media, left, right, 16);
    ASSERT_EQ(pair->GetFrameCount(), 40u);
    int16_t values[2];
    // Frame 5 takes point 5 for the left and point 55 for the right, so the values are -13500 and
    // 1500. Swapped channels or a right side read from the wrong start would show.
    pair->ReadInt16Frames(5, 1, values);
    EXPECT_EQ(values[0], int16_t(5 * 300 - 15000));
    EXPECT_EQ(values[1], int16_t(55 * 300 - 15000));

    // Each change makes one property differ from the left side, for example a loop end of 31
    // against 30 after subtracting the start. The end 91 still lies within the 100 points, so the
    // cause of that refusal is the length of 41 against 40.
    const std::vector<std::function<void(TSoundFontSampleHeader&)>> changes = {
        [](TSoundFontSampleHeader& h) { h.fSampleRate = 44100; },
        [](TSoundFontSampleHeader& h) { h.fLoopEnd = 81; },
        [](TSoundFontSampleHeader& h) { h.fPitchCorrection = 3; },
        [](TSoundFontSampleHeader& h) { h.fOriginalPitch = 61; },
        [](TSoundFontSampleHeader& h) { h.fEnd = 91; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A new copy each time, so exactly one property differs per round.
        TSoundFontSampleHeader other = right;
        changes[i](other);
        EXPECT_EQ(Outcome([&] { ExtractSoundFontStereoSample(media, left, other, 16); }).kind, "XFormatViolation") << i;
    }
}

} // namespace
