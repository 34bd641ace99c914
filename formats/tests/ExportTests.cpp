#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"
#include "base/tests/TestCommands.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "bindings/arkel/FileTypes.h"
#include "engine/CABCWaveSample.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/SliceFileNames.h"
#include "formats/export/SoundFileFormats.h"
#include "formats/akai/AKPFileFormat.h"
#include "formats/soundfont/SoundFontFileFormat.h"
#include "bindings/pelvo/PelvoBinding.h"
#include "bindings/vindel/VindelBinding.h"
#include "framework/CMemoryMedia.h"
#include "framework/tests/FakeProgramServices.h"

namespace fs = std::filesystem;
using namespace NSTavorin;
using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

namespace {

TEST(ExportNames, SliceFileNames)
{
    struct Case
    {
        std::u16string base;
        uint32_t index, length;
        std::u16string name;
        size_t bytes{SIZE_MAX};
    };
    auto repeat = [](const std::u16string& text, size_t count) {
        std::u16string out;
        for (size_t i = 0; i < count; ++i)
            out += text;
        return out;
    };
    const std::u16string a(250, u'a'), e(124, u'\u00E9'), euro(100, u'\u20AC'), drum = repeat(u"\U0001F941", 70);
    // 251 bytes leave room for ".wav" in 255.
    for (const Case& c :
         std::vector<Case>{{u"Drums", 0, 1023, u"Drums 001"},
                           {u"Drums", 41, 1023, u"Drums 042"},
                           {u"Drums", 998, 1023, u"Drums 999"},
                           {u"Drums", 999, 1023, u"Drums 1000"},
                           {u"Drums", 99998, 1023, u"Drums 99999"},
                           {u"Drums", 4000000000u, 1023, u"Drums 99999"},
                           {std::u16string(40, u'a'), 0, 31, std::u16string(27, u'a') + u" 001"},
                           {u"Beatbox", 0, 6, u"Bea001"},
                           {u"Drums", 0, 8, u"Drums001"}, // a suffix of half the length
                           {u"Drums", 0, 10, u"Drums 001"},
                           {u"Beat", 0, 2, u"001"},
                           {u"", 7, 20, u" 008"},
                           {a, 0, 1023, std::u16string(247, u'a') + u" 001", 251},
                           {a, 998, 1023, std::u16string(247, u'a') + u" 999", 251},
                           {a, 999, 1023, std::u16string(246, u'a') + u" 1000", 251},
                           {a, 99998, 1023, std::u16string(245, u'a') + u" 99999", 251},
                           {std::u16string(247, u'a'), 0, 1023, std::u16string(247, u'a') + u" 001", 251},
                           {e, 0, 1023, e.substr(0, 123) + u" 001", 251},
                           {e, 16, 1023, e.substr(0, 123) + u" 017", 251},
                           {euro, 0, 1023, euro.substr(0, 82) + u" 001", 251},
                           {drum, 0, 1023, drum.substr(0, 2 * 61) + u" 001", 251},
                           {drum, 0, 31, drum.substr(0, 2 * 13) + u" 001"},
                           {u"a\u00E9", 0, 1023, u"a 001", 6}})
        EXPECT_EQ(MakeSliceFileName(c.base, c.index, c.length, c.bytes), c.name) << c.index << " " << c.length;
}

TEST(ExportTypes, LimitsAndFormats)
{
    using V = std::vector<uint32_t>;
    const V all{11025, 22050, 32000, 44100, 48000, 88200, 96000};
    EXPECT_FALSE(NeedsExportSettings(kMIDIFileType));
    EXPECT_TRUE(NeedsExportSettings(kAKPFileType));
    EXPECT_EQ(GetMaxSliceCount(kSoundFontFileType), 92u);
    EXPECT_EQ(GetMaxSliceCount(kAKPFileType), 92u);
    EXPECT_EQ(GetMaxSliceCount(kWAVFileType), 0u);
    EXPECT_EQ(GetAvailableSampleRates(kAIFFFileType), all);
    EXPECT_EQ(GetAvailableSampleRates(kAKPFileType), (V{11025, 22050, 32000, 44100, 48000}));
    EXPECT_EQ(GetAvailableBitDepths(kWAVFileType), (V{16, 24}));
    EXPECT_EQ(GetAvailableBitDepths(kSoundFontFileType), (V{16}));
    EXPECT_EQ(GetAvailableBitDepths(kAKPFileType), (V{16}));

    // A type matches by its code or by a shared extension.
    const NSArkel::TFileType byExtension = NSArkelSupport::MakeFileType(u".wave", 0);
    const std::unique_ptr<CABCExportFileFormat> wav = CreateExportFileFormat(byExtension);
    ASSERT_NE(dynamic_cast<CWAVFileFormat*>(wav.get()), nullptr);
    EXPECT_EQ(wav->GetSupportedSampleRates(), all);
    EXPECT_EQ(wav->GetSampleRate(), 11025u);
    EXPECT_EQ(wav->GetBitDepth(), 16u);
    EXPECT_TRUE(wav->GetWriteMIDIFile());
    EXPECT_FALSE(wav->HasKeyMapping());
    EXPECT_NE(dynamic_cast<CAIFFFileFormat*>(CreateExportFileFormat(kAIFFFileType).get()), nullptr);
    const std::unique_ptr<CABCExportFileFormat> bank = CreateExportFileFormat(kSoundFontFileType);
    ASSERT_NE(dynamic_cast<CSoundFontFileFormat*>(bank.get()), nullptr);
    EXPECT_TRUE(bank->HasKeyMapping());
    EXPECT_EQ(bank->GetBaseNote(), 36);
    EXPECT_EQ(bank->GetMaxKeyCount(), 92u);
    EXPECT_EQ(bank->GetSupportedBitDepths(), (V{16}));
    const std::unique_ptr<CABCExportFileFormat> program = CreateExportFileFormat(kAKPFileType);
    ASSERT_NE(dynamic_cast<CAKPFileFormat*>(program.get()), nullptr);
    EXPECT_EQ(program->GetSampleRate(), 0u);
    EXPECT_TRUE(program->GetSupportedSampleRates().empty());
    EXPECT_THROW(CreateExportFileFormat(kMIDIFileType), std::logic_error);
}

// Which alert each failure shows in each table, and whether it names the file.
TEST(ExportAlerts, FailureTables)
{
    NSTestSupport::CFakeProgramServices services;
    auto shown = [&](const std::function<void()>& raise, const TExportFailureAlerts& table) {
        const size_t before = services.GetShownAlerts().size();
        try {
            raise();
        } catch (...) {
            ReportExportFailure(std::current_exception(), table, u"Beat 002.wav");
        }
        if (services.GetShownAlerts().size() == before)
            return std::string("none");
        const bool named = !services.GetAlertArguments().back().empty();
        return std::to_string(services.GetShownAlerts().back().GetIndex()) + (named ? " named" : "");
    };
    auto raiseWith = [](auto error, const char* type) -> std::function<void()> {
        return [error, type] { NSCorvel::ThrowWithObjectType(error, type); };
    };
    const NSCorvel::XOutOfSpace space("full");
    auto refused = [](EExportFailure reason) -> std::function<void()> {
        return [reason] { throw XExportFileRefused(reason, {}); };
    };
    // The loop as one WAV or AIFF file speaks of the file, never of slices. "" marks a failure the
    // table never meets (a program's samples are WAV files, and slices never a SoundFont bank).
    struct Case
    {
        std::function<void()> raise;
        std::string sound, midi, items, itemsNothingWritten, program, oneFile;
    };
    const std::vector<Case> cases = {
        {raiseWith(NSCorvel::XAbort("stop"), nullptr), "none", "none", "none", "none", "none", "none"},
        {raiseWith(space, "disk"), "2111 named", "2111 named", "2141 named", "2131 named", "2121 named", "2111 named"},
        {raiseWith(space, "memory"), "2110 named", "2110 named", "2300", "2300", "2300", "2300"},
        {raiseWith(NSCorvel::XNotReady("busy"), nullptr), "2112 named", "2112 named", "2142 named", "2132 named",
         "2122 named", "2112 named"},
        {raiseWith(NSCorvel::XCreate("name"), nullptr), "2113 named", "2113 named", "2143 named", "2133 named",
         "2123 named", "2113 named"},
        {raiseWith(NSCorvel::XCreate("refused"), "name"), "2116 named", "2116 named", "2146 named", "2136 named",
         "2126 named", "2116 named"},
        {raiseWith(NSCorvel::XCreate("nowhere"), "link"), "2152 named", "2152 named", "2182 named", "2172 named",
         "2162 named", "2152 named"},
        {raiseWith(NSCorvel::XCreate("made meanwhile"), "file"), "2153 named", "2153 named", "2183 named", "2173 named",
         "2163 named", "2153 named"},
        {raiseWith(NSCorvel::XCreate("no name free"), "temporary"), "2156 named", "2156 named", "2186 named",
         "2176 named", "2166 named", "2156 named"},
        {raiseWith(NSCorvel::XLocked("in use"), nullptr), "2112 named", "2112 named", "2142 named", "2132 named",
         "2122 named", "2112 named"},
        {raiseWith(NSCorvel::XLocked("read-only"), "disk"), "2115 named", "2115 named", "2145 named", "2135 named",
         "2125 named", "2115 named"},
        {raiseWith(NSCorvel::XPermission("denied"), nullptr), "2114 named", "2114 named", "2144 named", "2134 named",
         "2124 named", "2114 named"},
        {[] { throw std::bad_alloc(); }, "2110 named", "2302", "2302", "2302", "2302", "2302"},
        {[] { throw std::logic_error(""); }, "2110 named", "2110 named", "2140 named", "2130 named", "2120 named",
         "2110 named"},
        {[] { throw 5; }, "2110 named", "2300", "2300", "2300", "2300", "2300"},
        {refused(EExportFailure::kTooLarge), "2117 named", "2117 named", "2147 named", "2137 named", "2127 named",
         "2117 named"},
        {refused(EExportFailure::kTooLargeForAIFF), "2150 named", "", "2180 named", "2170 named", "", "2150 named"},
        {refused(EExportFailure::kTooLargeForBank), "2151 named", "", "", "", "", ""},
        {refused(EExportFailure::kFolderInTheWay), "2118 named", "2118 named", "2148 named", "2138 named", "2128 named",
         "2118 named"},
        {refused(EExportFailure::kNameTooLong), "2119 named", "2119 named", "2149 named", "2139 named", "2129 named",
         "2119 named"},
        {refused(EExportFailure::kLinkLeadsNowhere), "2152 named", "2152 named", "2182 named", "2172 named",
         "2162 named", "2152 named"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        for (const auto& [table, expected] : {std::pair{&kSoundExportFailureAlerts, c.sound},
                                              {&kMIDIExportFailureAlerts, c.midi},
                                              {&kItemFailureAlerts, c.items},
                                              {&kItemNothingWrittenFailureAlerts, c.itemsNothingWritten},
                                              {&kProgramSliceFailureAlerts, c.program},
                                              {&kOneFileFailureAlerts, c.oneFile}})
            if (!expected.empty()) {
                EXPECT_EQ(shown(c.raise, *table), expected) << i;
            }
    }
    // A refused file with a name of its own is named so, whichever file the caller was at.
    for (const auto& [reason, alert] : {std::pair{EExportFailure::kFolderInTheWay, 2148},
                                        {EExportFailure::kWriteProtected, 2145},
                                        {EExportFailure::kPermission, 2144}}) {
        try {
            throw XExportFileRefused(reason, u"Beat 005.wav");
        } catch (...) {
            ReportExportFailure(std::current_exception(), kItemFailureAlerts, u"Beat 002.wav");
        }
        EXPECT_EQ(services.GetShownAlerts().back().GetIndex(), alert);
        EXPECT_EQ(services.GetAlertArguments().back(), std::vector<std::u16string>{u"Beat 005.wav"}) << alert;
    }
    // Around the whole export, failures outside the standard family go to the caller.
    EXPECT_THROW(shown([] { throw 5; }, kExportFailureAlerts), int);
    EXPECT_EQ(shown(raiseWith(space, "disk"), kExportFailureAlerts), "2111 named");
}

using ExportTest = CExportFolderTest;

size_t CountLines(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// The samples sox reads from a file, as 16 or 32-bit little-endian integers.
template <typename T>
std::vector<T> SoxSamples(const std::string& path)
{
    const fs::path raw = fs::temp_directory_path() / "sox-samples.raw";
    RunCommand("sox " + path + " -t " + (sizeof(T) == 2 ? "s16" : "s32") + " -L '" + raw.string() + "' 2>/dev/null");
    const std::vector<uint8_t> bytes = ReadFileBytes(raw);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

std::vector<int16_t> SoxSamples16(const std::string& path) { return SoxSamples<int16_t>(path); }

std::vector<int16_t> RenderedSamples16(CABCWaveSample& item)
{
    const int32_t frames = item.GetFrameCount();
    std::vector<int16_t> values(size_t(frames) * (item.IsStereo() ? 2 : 1));
    if (item.IsStereo())
        item.ReadStereoInt16Run(0, frames, values.data());
    else
        item.ReadInt16Run(0, frames, values.data(), 1);
    return values;
}

TEST_F(ExportTest, PerSliceWAVFilesMatchTheRender)
{
    const TLoopFixture loop(1, false);
    Export(loop, true, "Drums.wav", kWAVFileType, 22050, 16, true);
    const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
    exporter->SetSampleRate(22050);
    const int32_t count = exporter->GetItemCount();
    ASSERT_EQ(count, 7);
    std::vector<std::string> expected;
    for (int32_t i = 1; i <= count; ++i)
        expected.push_back("Drums 00" + std::to_string(i) + ".wav");
    expected.push_back("Drums.mid");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});

    for (int32_t i = 0; i < count; ++i) {
        const std::string file = Path("Drums 00" + std::to_string(i + 1) + ".wav");
        const std::unique_ptr<CABCWaveSample> item(exporter->RenderItem(i));
        const std::string info = RunCommand("sndfile-info " + file + " 2>&1");
        EXPECT_EQ(NumberAfter(info, "Sample Rate :"), 22050) << info;
        EXPECT_EQ(NumberAfter(info, "Channels    :"), 1);
        EXPECT_EQ(NumberAfter(info, "Frames      :"), item->GetFrameCount());
        EXPECT_NE(info.find("Bit Width     : 16"), std::string::npos) << info;
        EXPECT_EQ(NumberAfter(info, "Loop Count   :"), 0) << info; // slices have no loop
        EXPECT_EQ(NumberAfter(info, "Midi Note    :"), 60) << info;
        EXPECT_EQ(SoxSamples16(file), RenderedSamples16(*item)) << i;
    }
    const std::string csv = RunCommand("midicsv " + Path("Drums.mid"));
    EXPECT_EQ(CountLines(csv, "Note_on_c"), 2 * count) << csv;
}

// A slice's file lasts as long as the slice sounds at the loop's pitch: an octave down twice as
// long as unpitched, an octave up half as long, and an uneven pitch by its frequency ratio.
TEST_F(ExportTest, PitchedSliceFilesLastAsLongAsTheSliceSounds)
{
    TLoopFixture loop(1, false);
    auto frames = [&](const std::string& name, int16_t cents) {
        loop.sequencer.SetPitch(cents);
        Export(loop, true, name + ".wav", kWAVFileType, 44100, 16, false);
        std::vector<double> counts;
        for (char number = '1'; number <= '7'; ++number) {
            const std::string soxi = RunCommand("soxi -s " + Path(name + " 00" + number + ".wav"));
            counts.push_back(std::strtod(soxi.c_str(), nullptr)); // 0 for no file
        }
        return counts;
    };
    const std::vector<double> unpitched = frames("Flat", 0);
    ASSERT_EQ(loop.MakeExporter(true)->GetItemCount(), 7);
    for (int16_t cents : {int16_t(-1200), int16_t(1200), int16_t(-500), int16_t(700)}) {
        SCOPED_TRACE(testing::Message() << cents << " cents");
        const std::vector<double> pitched = frames("Pitched " + std::to_string(cents), cents);
        for (size_t i = 0; i < pitched.size(); ++i) {
            EXPECT_GT(unpitched[i], 0) << i;
            EXPECT_NEAR(pitched[i], unpitched[i] * std::pow(2.0, -cents / 1200.0), 2 + 0.001 * unpitched[i]) << i;
        }
    }
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
}

// The 24-bit samples sox reads, and the render's.
std::vector<int32_t> SoxSamples24(const std::string& path)
{
    std::vector<int32_t> values = SoxSamples<int32_t>(path);
    for (int32_t& value : values)
        value >>= 8;
    return values;
}

std::vector<int32_t> RenderedSamples24(CABCWaveSample& item)
{
    const int32_t frames = item.GetFrameCount();
    std::vector<int32_t> values(size_t(frames) * 2);
    item.ReadStereoInt24Run(0, frames, values.data());
    return values;
}

// One sample of the whole loop with its ring-out, at 48 kHz and 24 bits: the loop markers at 0
// and the loop length, before the file's end, and the loop's tempo in the file (an uneven one,
// which no default gives).
TEST_F(ExportTest, OneSampleFilesCarryLoopAndTempo)
{
    const TLoopFixture loop(1, true, 24, 44100, 93.7);
    ASSERT_NEAR(loop.sequencer.GetTempo(), 93700, 100);
    for (const NSArkel::TFileType* type : {&kWAVFileType, &kAIFFFileType}) {
        const bool wav = type == &kWAVFileType;
        const std::string name = wav ? "Loop.wave" : "Loop.aiff";
        Export(loop, false, name, *type, 48000, 24, false, false);
        const std::string file = wav ? "Loop 001.wav" : "Loop 001.aif";
        ASSERT_TRUE(fs::exists(fPath / file)) << file;

        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(false, false);
        exporter->SetSampleRate(48000);
        const std::unique_ptr<CABCWaveSample> item(exporter->RenderItem(0));
        const uint32_t loopEnd = item->GetLoopEnd();
        ASSERT_LT(int64_t(loopEnd), item->GetFrameCount()); // the ring-out lies after the loop
        const std::string info = RunCommand("sndfile-info " + Path(file) + " 2>&1");
        EXPECT_EQ(NumberAfter(info, "Sample Rate :"), 48000) << info;
        EXPECT_EQ(NumberAfter(info, "Channels    :"), 2);
        EXPECT_EQ(NumberAfter(info, "Frames      :"), item->GetFrameCount()) << info;
        EXPECT_EQ(SoxSamples24(Path(file)), RenderedSamples24(*item)) << file;
        if (wav) {
            EXPECT_NE(info.find("Bit Width     : 24"), std::string::npos) << info;
            EXPECT_EQ(NumberAfter(info, "Loop Count   :"), 1) << info;
            EXPECT_EQ(NumberAfter(info, "Start :"), 0) << info;
            EXPECT_EQ(NumberAfter(info, "End :"), loopEnd - 1) << info; // the last frame played
        } else {
            EXPECT_EQ(NumberAfter(info, "Sample Size :"), 24) << info;
            EXPECT_NE(info.find("mode  : 801 => forward"), std::string::npos) << info; // the sustain loop
            EXPECT_NE(info.find("Loop Start"), std::string::npos) << info;
            EXPECT_EQ(NumberAfter(info, "Position : "), 0) << info;
            const size_t end = info.find("Loop End");
            ASSERT_NE(end, std::string::npos) << info;
            EXPECT_EQ(NumberAfter(info.substr(end > 60 ? end - 60 : 0), "Position : "), loopEnd) << info;
        }
        // Our own readers find the tempo map.
        const std::vector<uint8_t> bytes = ReadFileBytes(fPath / file);
        NSTrasko::CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        if (wav) {
            NSVindel::CFormat format{};
            NSVindel::CAppChunkInfo chunk{};
            NSVindelUtils::ReadWAVEHeader(media, format, chunk);
            EXPECT_EQ(format.fLoopKind, 44u);
            EXPECT_EQ(format.fLoopStart, 0u);
            EXPECT_EQ(format.fLoopEnd, loopEnd);
            const auto map = NSVindelUtils::ReadTempoMapChunk(media, format.fSampleRate, chunk);
            ASSERT_TRUE(map);
            EXPECT_EQ(map->fMap.GetTempoAtPosition(0), int32_t(loop.sequencer.GetTempo()));
        } else {
            NSPelvo::CFormat format{};
            NSPelvo::CAppChunk chunk{};
            NSPelvoUtils::ReadAIFFHeader(media, format, chunk);
            EXPECT_EQ(format.fLoopKind, 44u);
            EXPECT_EQ(format.fLoopEnd, loopEnd);
            const auto map = NSPelvoUtils::ReadTempoMapAppChunk(media, format.fSampleRate, chunk);
            ASSERT_TRUE(map);
            EXPECT_EQ(map->fMap.GetTempoAtPosition(0), int32_t(loop.sequencer.GetTempo()));
        }
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"Loop 001.aif", "Loop 001.wav"}));
}

TEST_F(ExportTest, StopDuringAnItemKeepsTheItemsBefore)
{
    const TLoopFixture loop(1, false);
    const uint32_t items = uint32_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 4u);
    // Past the start of the fourth item's share: the fourth is being written.
    fServices.SetStopRequester([&] { return fServices.GetLastRecord().fProgress.back() > 3000 / items; });
    Export(loop, true, "Drums.wav", kWAVFileType, 44100, 16, false);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Drums 001.wav", "Drums 002.wav", "Drums 003.wav"}));
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
    EXPECT_TRUE(fServices.GetLastRecord().fClosed);
}

// Each item's commit before the last looks at the stop once its file is written: a stop that comes
// right there leaves that item out, and the items before it in place. The stop comes at the first
// look once a third item's temporary is whole (its header's size is the file's, as the writer's
// end leaves it), which only that item's commit makes.
TEST_F(ExportTest, AStopAtAnEarlierItemsCommitLeavesThatItemOut)
{
    const TLoopFixture loop(1, false);
    const uint32_t items = uint32_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 4u);
    struct TCase
    {
        const char* fName;
        const NSArkel::TFileType* fType;
        bool fBigEndian; // the form's size after its 4-byte id: RIFF's little-endian, FORM's big-endian
    };
    for (const TCase& c : {TCase{"Drums.wav", &kWAVFileType, false}, TCase{"Drums.aif", &kAIFFFileType, true}}) {
        SCOPED_TRACE(c.fName);
        for (const std::string& name : Files())
            fs::remove(fPath / name);
        const auto whole = [&] {
            // The temporaries, named or still without a name.
            size_t count = 0;
            for (const fs::path& temporary : NSTestSupport::SaveTemporaries(fPath)) {
                const std::vector<uint8_t> bytes = ReadFileBytes(temporary);
                if (bytes.size() < 8)
                    continue;
                const uint64_t size = c.fBigEndian
                                          ? uint64_t(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]
                                          : uint64_t(bytes[7]) << 24 | bytes[6] << 16 | bytes[5] << 8 | bytes[4];
                count += size + 8 == bytes.size() ? 1 : 0;
            }
            return count;
        };
        size_t looks = 0;
        uint32_t stoppedAt = 0;
        fServices.SetStopRequester([&] {
            ++looks;
            stoppedAt = fServices.GetLastRecord().fProgress.back();
            return whole() >= 3;
        });
        Export(loop, true, c.fName, *c.fType, 44100, 16, false);
        EXPECT_EQ(stoppedAt, 3000 / items) << "the stop came before the third item was written";
        const std::string extension = c.fBigEndian ? ".aif" : ".wav";
        EXPECT_EQ(Files(), (std::vector<std::string>{"Drums 001" + extension, "Drums 002" + extension}));
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
        EXPECT_TRUE(fServices.GetLastRecord().fClosed);
        EXPECT_GT(looks, 3u);
    }
    fServices.SetStopRequester({});
}

// Rendering an item is the first half of its progress: the bar moves while it renders, and the
// stop button is heard there, before anything of the item is written.
TEST_F(ExportTest, TheBarMovesWhileAnItemRendersAndAStopThereWritesNothing)
{
    const TLoopFixture loop(4, true);
    std::vector<uint32_t> seen;
    fServices.SetStopRequester([&] {
        seen = fServices.GetLastRecord().fProgress;
        return seen.back() > 0;
    });
    Export(loop, false, "Whole.wav", kWAVFileType, 44100, 16, false);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), 0u);
    EXPECT_LT(seen.back(), 500u) << "stopped while rendering";
    EXPECT_TRUE(fServices.GetLastRecord().fClosed);
}

// The progress of a multi-item export moves across the whole job: it never falls back when the
// next item starts, and passes every item's share on the way to the end.
TEST_F(ExportTest, ProgressMovesAcrossTheItems)
{
    const TLoopFixture loop(2, false);
    const uint32_t items = uint32_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 10u);
    for (const NSArkel::TFileType* type : {&kWAVFileType, &kSoundFontFileType, &kAKPFileType}) {
        const std::string name = type == &kWAVFileType ? "Beat.wav" : type == &kAKPFileType ? "Kit.akp" : "Bank.sf2";
        Export(loop, true, name, *type, 22050, 16, false);
        std::vector<uint32_t> progress = fServices.GetLastRecord().fProgress;
        // A program writes its own file last, with a progress of its own.
        if (type == &kAKPFileType)
            progress.erase(std::find(progress.begin(), progress.end(), 1000u) + 1, progress.end());
        ASSERT_FALSE(progress.empty()) << name;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << name;
        EXPECT_EQ(progress.back(), 1000u) << name;
        for (uint32_t k = 1; k < items; ++k)
            EXPECT_TRUE(std::find(progress.begin(), progress.end(), k * 1000 / items) != progress.end())
                << name << " " << k;
    }
}

// A real full disk: a small file system holds the first items; the next one fails with the
// item alert naming it, and what was written stays.
TEST_F(ExportTest, FullDiskStopsAtTheItemWithItsAlert)
{
    const fs::path disk = fPath / "disk";
    fs::create_directories(disk);
    if (std::system(("mount -t tmpfs -o size=48k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    const TLoopFixture loop(1, false);
    {
        const NSArkelSupport::TDirSpecPtr folder = NSArkelSupport::CreateDirSpecFromWinPath(U16(disk.string() + "/"));
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
        CFileExporter(*exporter).Export(NSArkelSupport::CRobustFileSpec(folder.get(), u"Drums.wav"), kWAVFileType,
                                        44100, 16, false);
    }
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(disk))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    // The items before the failing one are whole files.
    std::vector<std::string> frames;
    for (const std::string& name : written)
        frames.push_back(RunCommand("soxi -s '" + (disk / name).string() + "' 2>&1"));
    std::system(("umount '" + disk.string() + "'").c_str());
    const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i],
                  std::to_string(std::unique_ptr<CABCWaveSample>(exporter->RenderItem(int32_t(i)))->GetFrameCount()) +
                      "\n")
            << i;
    // Each slice takes about 15 to 24 kB at 44.1 kHz and 16 bits.
    ASSERT_GE(written.size(), 1u);
    ASSERT_LE(written.size(), 3u);
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], "Drums 00" + std::to_string(i + 1) + ".wav");
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2141});
    EXPECT_EQ(fServices.GetAlertArguments().back(),
              std::vector<std::u16string>{U16("Drums 00" + std::to_string(written.size() + 1) + ".wav")});
}

// A per-slice export with Replace All over part of an older set, looked at at every poll of the
// stop while the items are written: every old file stays as it was and no new name comes; once
// the export has ended, every item's file is the new one.
TEST_F(ExportTest, ReplaceAllKeepsTheOldSetWhileTheItemsAreWritten)
{
    const TLoopFixture loop(1, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 4u);
    std::vector<std::string> old;
    for (const std::string name : {"Drums 001.wav", "Drums 002.wav", "Drums 003.wav", "Drums 004.wav"}) {
        WriteFileBytes(fPath / name, reinterpret_cast<const uint8_t*>("old"), 3);
        old.push_back(name);
    }
    // The files under their names, the save temporaries beside them left out; "old" or "new".
    auto named = [&] {
        std::vector<std::string> files;
        for (const std::string& name : Files())
            if (name.find(".arkel-save") == std::string::npos)
                files.push_back(name + (fs::file_size(fPath / name) == 3 ? " old" : " new"));
        return files;
    };
    std::vector<std::string> oldSet;
    for (const std::string& name : old)
        oldSet.push_back(name + " old");
    size_t polls = 0;
    std::vector<std::string> mixed;
    fServices.SetStopRequester([&] {
        ++polls;
        if (mixed.empty() && named() != oldSet)
            mixed = named();
        return false;
    });
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Replace All
    Export(loop, true, "Drums.wav", kWAVFileType, 44100, 16, false);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2200});
    EXPECT_GT(polls, items);
    EXPECT_EQ(mixed, std::vector<std::string>{});
    const std::vector<std::string> after = named();
    ASSERT_EQ(after.size(), items);
    for (const std::string& file : after)
        EXPECT_EQ(file.substr(file.size() - 3), "new") << file;
}

// Another program makes the name of an item once every item is written, before the names are
// taken: no name of the set changes, that program's file stays, and the alert names that file
// rather than the item written last.
TEST_F(ExportTest, ANameAnotherProgramMadeMeanwhileIsNamedAndChangesNothing)
{
    const TLoopFixture loop(1, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 2u);
    fServices.SetStopRequester([&] {
        if (Temporaries().size() == items && !fs::exists(fPath / "Drums 002.wav"))
            WriteFileBytes(fPath / "Drums 002.wav", reinterpret_cast<const uint8_t*>("theirs"), 6);
        return false;
    });
    Export(loop, true, "Drums.wav", kWAVFileType, 44100, 16, false);
    EXPECT_EQ(Files(), std::vector<std::string>{"Drums 002.wav"});
    EXPECT_EQ(ReadFileBytes(fPath / "Drums 002.wav"), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
    // Nothing changed: the alert says so.
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2173});
    EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{u"Drums 002.wav"});
}

// The same where the items fill more than one group of names: the first group is in place when a
// name of the second is taken, and the alert says that some slices were not saved.
TEST_F(ExportTest, ANameTakenInALaterGroupLeavesTheEarlierGroupInPlace)
{
    const TLoopFixture loop(38, false, 16, 11025);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    constexpr size_t kGroup = NSArkel::kSafeFileBatchGroupFiles;
    ASSERT_GT(items, kGroup + 2);
    auto slice = [](size_t n) {
        char name[32];
        std::snprintf(name, sizeof name, "Drums %03zu.wav", n);
        return std::string(name);
    };
    const std::string taken = slice(kGroup + 2);
    fServices.SetStopRequester([&] {
        // The first group in place, every item of the second written.
        if (fs::exists(fPath / slice(1)) && Temporaries().size() == items - kGroup && !fs::exists(fPath / taken))
            WriteFileBytes(fPath / taken, reinterpret_cast<const uint8_t*>("theirs"), 6);
        return false;
    });
    Export(loop, true, "Drums.wav", kWAVFileType, 11025, 16, false);
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2183});
    EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(taken)});
    std::vector<std::string> expected;
    for (size_t n = 1; n <= kGroup; ++n)
        expected.push_back(slice(n));
    expected.push_back(taken);
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(ReadFileBytes(fPath / taken), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
}

// The commit that ends an export is its point of no return: the stop is looked at there a last
// time, and a press then keeps every file that commit would have replaced (for slices, the last
// one's; for an Akai program, its whole set). A press once the point is passed changes nothing:
// every file is the new one.
TEST_F(ExportTest, TheCommitThatEndsAnExportTakesTheStopUntilItsPointOfNoReturn)
{
    const TLoopFixture loop(1, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 2u);
    struct Case
    {
        const char* fName;
        bool fPerSlice;
        std::string fDestination;
        const NSArkel::TFileType* fType;
        bool fAllKept; // else the file the last commit writes
    };
    const Case cases[] = {
        {"one WAV file", false, "Loop.wav", &kWAVFileType, false},
        {"one AIFF file", false, "Loop.aif", &kAIFFFileType, false},
        {"WAV files of the slices", true, "Drums.wav", &kWAVFileType, false},
        {"a SoundFont bank", true, "Bank.sf2", &kSoundFontFileType, false},
        {"an Akai program", true, "Kit.akp", &kAKPFileType, true},
    };
    const std::vector<uint8_t> older{'o', 'l', 'd', 'e', 'r'};
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Replace, Replace All
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        for (const std::string& name : Files())
            fs::remove(fPath / name);
        fServices.SetStopRequester({});
        Export(loop, c.fPerSlice, c.fDestination, *c.fType, 44100, 16, false);
        const std::vector<std::string> written = Files();
        ASSERT_FALSE(written.empty());
        for (const bool afterThePoint : {false, true}) {
            SCOPED_TRACE(afterThePoint ? "a press once past the point" : "a press at the point");
            for (const std::string& name : written)
                WriteFileBytes(fPath / name, older.data(), older.size());
            fServices.ClearShownAlerts();
            bool pressed = false;
            fServices.SetStopRequester([&] {
                const auto& record = fServices.GetLastRecord();
                pressed = pressed || (afterThePoint ? record.fPastPointOfNoReturn : record.fCommitting);
                return pressed;
            });
            Export(loop, c.fPerSlice, c.fDestination, *c.fType, 44100, 16, false);
            EXPECT_EQ(Files(), written);
            std::vector<std::string> kept;
            for (const std::string& name : written)
                if (ReadFileBytes(fPath / name) == older)
                    kept.push_back(name);
            if (afterThePoint)
                EXPECT_EQ(kept, std::vector<std::string>{});
            else if (c.fAllKept)
                EXPECT_EQ(kept, written);
            else
                EXPECT_EQ(kept, std::vector<std::string>{written.back()}); // the slices' last one
            EXPECT_EQ(pressed, !afterThePoint) << "the stop was not looked at there";
            for (const int32_t alert : AlertEntries())
                EXPECT_TRUE(alert == kAlertReplaceFile || alert == kAlertReplaceOneFile) << alert;
            EXPECT_TRUE(fServices.GetLastRecord().fClosed);
        }
    }
    fServices.SetStopRequester({});
}

TEST_F(ExportTest, ReplaceQuestions)
{
    const TLoopFixture loop(1, false);
    auto prepare = [&] {
        for (const std::string name : {"Drums 001.wav", "Drums 003.wav", "Drums 004.wav"})
            WriteFileBytes(fPath / name, reinterpret_cast<const uint8_t*>("old"), 3);
    };
    auto isOld = [&](const std::string& name) { return fs::file_size(fPath / name) == 3; };

    // Replace, then Replace All: the second question is the last.
    prepare();
    std::vector<uint32_t> answers{kAnswerThirdLastButton, kAnswerSecondLastButton};
    fServices.SetAlertAnswerer([&](const NSTrasko::TResourceID&) {
        if (answers.empty()) {
            ADD_FAILURE() << "a question more than the answers given";
            return uint32_t(kAnswerLastButton); // Cancel
        }
        const uint32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    Export(loop, true, "Drums.wav", kWAVFileType, 44100, 16, false);
    ASSERT_EQ(AlertEntries(), (std::vector<int32_t>{2200, 2200}));
    EXPECT_EQ(fServices.GetAlertArguments()[0], std::vector<std::u16string>{u"Drums 001.wav"});
    EXPECT_EQ(fServices.GetAlertArguments()[1], std::vector<std::u16string>{u"Drums 003.wav"});
    EXPECT_EQ(Files().size(), 7u);
    for (const std::string name : {"Drums 001.wav", "Drums 003.wav", "Drums 004.wav"})
        EXPECT_FALSE(isOld(name)) << name;

    // Cancel: nothing further is written or shown, the companion MIDI file neither.
    fs::remove_all(fPath);
    fs::create_directories(fPath);
    prepare();
    fServices.ClearShownAlerts();
    fServices.SetAlertAnswerer({});
    fServices.SetAlertAnswer(kAnswerLastButton);
    Export(loop, true, "Drums.wav", kWAVFileType, 44100, 16, true);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2200});
    EXPECT_EQ(Files(), (std::vector<std::string>{"Drums 001.wav", "Drums 003.wav", "Drums 004.wav"}));
    EXPECT_TRUE(isOld("Drums 001.wav"));
}

// A name at the file system's limit: every item keeps its number and extension, so each item is a
// file of its own and no question about files the user never made comes up.
TEST_F(ExportTest, LongNamesKeepEveryItem)
{
    const TLoopFixture loop(3, false);
    const int32_t count = loop.MakeExporter(true)->GetItemCount();
    ASSERT_GT(count, 10);
    for (const std::string& base : {std::string(250, 'a'), [] {
                                        std::string e;
                                        for (int i = 0; i < 124; ++i)
                                            e += "\xC3\xA9";
                                        return e;
                                    }()}) {
        std::filesystem::remove_all(fPath);
        std::filesystem::create_directories(fPath);
        Export(loop, true, base + ".wav", kWAVFileType, 44100, 16, false);
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
        const std::vector<std::string> files = Files();
        ASSERT_EQ(files.size(), size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const std::string& name = files[size_t(i)];
            char number[16];
            std::snprintf(number, sizeof number, " %03d.wav", i + 1);
            EXPECT_LE(name.size(), 255u);
            EXPECT_GE(name.size(), 250u);
            EXPECT_EQ(name.substr(name.size() - 8), number);
            EXPECT_EQ(base.compare(0, name.size() - 8, name, 0, name.size() - 8), 0) << name;
        }
    }
}

// Names made from names whose bytes are no UTF-8: each such byte as the Windows-1252 character it
// most likely is (the bytes 1252 leaves undefined as "%81"), so that two such names stay two (no
// question about the other's files). The companion MIDI file is named the same way.
TEST_F(ExportTest, NamesFromBytesThatAreNoTextStayApartAndReadable)
{
    const TLoopFixture loop(1, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    for (const std::string name : {"caf\xE9.wav", "caf\xE8.wav", "x\x80.wav", "x\x81.wav"}) {
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
        CFileExporter(*exporter).Export(
            NSArkelSupport::CRobustFileSpec(fFolder.get(), NSTextPackage::PathToUnicode(name)), kWAVFileType, 44100, 16,
            true);
    }
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 4 * (items + 1));
    for (const std::string base : {"caf\xC3\xA9", "caf\xC3\xA8", "x\xE2\x82\xAC", "x%81"}) {
        EXPECT_TRUE(fs::exists(fPath / (base + " 001.wav"))) << base;
        EXPECT_TRUE(fs::exists(fPath / (base + ".mid"))) << base;
    }
}

// A name made readable can be one that was text already: the export of the other then asks before
// replacing the first one's files, as for any file that is there, and Cancel keeps them.
TEST_F(ExportTest, ANameMadeReadableCanMeetAnotherAndIsAskedAbout)
{
    const TLoopFixture loop(1, false);
    struct Case
    {
        std::string fFirst, fSecond, fShared; // two destinations, the first file both would write
    };
    for (const Case& c : {Case{"caf\xE9.wav", "caf\xC3\xA9.wav", "caf\xC3\xA9 001.wav"},
                          Case{"x\x80.wav", "x\xE2\x82\xAC.wav", "x\xE2\x82\xAC 001.wav"},
                          Case{"x\x81.wav", "x%81.wav", "x%81 001.wav"}}) {
        SCOPED_TRACE(c.fShared);
        fs::remove_all(fPath);
        fs::create_directories(fPath);
        fServices.ClearShownAlerts();
        fServices.SetAlertAnswer(kAnswerLastButton); // Cancel
        for (const std::string& name : {c.fFirst, c.fSecond}) {
            const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
            CFileExporter(*exporter).Export(
                NSArkelSupport::CRobustFileSpec(fFolder.get(), NSTextPackage::PathToUnicode(name)), kWAVFileType, 44100,
                16, false);
            if (name == c.fFirst) {
                EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
            }
        }
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2200});
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fShared)});
        EXPECT_EQ(Files().size(), size_t(loop.MakeExporter(true)->GetItemCount()));
    }
}

// A name the file library refuses for a new file (a control character, a backslash as the
// title's escapes write one) is said to be such a name, not a full disk.
TEST_F(ExportTest, ANameTheRulesRefuseIsSaidToBeOne)
{
    const TLoopFixture loop(1, false);
    for (const std::string name : {"one\x01.mid", "one\\x01.mid", "a:b.sf2"}) {
        fServices.ClearShownAlerts();
        Export(loop, true, name, name.back() == '2' ? kSoundFontFileType : kMIDIFileType, 44100, 16, false);
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2116}) << name;
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(name)}) << name;
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(ExportTest, CompanionMIDIFileQuestion)
{
    const TLoopFixture loop(1, false);
    WriteFileBytes(fPath / "Drums.mid", reinterpret_cast<const uint8_t*>("old"), 3);
    fServices.SetAlertAnswer(kAnswerLastButton); // Cancel
    Export(loop, true, "Drums.aif", kAIFFFileType, 44100, 16, true);
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2201});
    EXPECT_EQ(fServices.GetAlertArguments()[0], std::vector<std::u16string>{u"Drums.mid"});
    EXPECT_EQ(fs::file_size(fPath / "Drums.mid"), 3u);
    EXPECT_TRUE(fs::exists(fPath / "Drums 007.aif"));

    fServices.SetAlertAnswerer([](const NSTrasko::TResourceID& id) {
        return id.GetIndex() == kAlertReplaceMIDIFile ? uint32_t(kAnswerSecondLastButton)
                                                      : uint32_t(kAnswerSecondLastButton);
    });
    Export(loop, true, "Drums.aif", kAIFFFileType, 44100, 16, true);
    EXPECT_NE(RunCommand("midicsv " + Path("Drums.mid")).find("Header, 1, 2, 960"), std::string::npos);
}

// 98 slices: the MIDI export asks before leaving six out; a sound export asks for its MIDI file
// after the sound files, a SoundFont takes the first 92 without asking.
TEST_F(ExportTest, MoreSlicesThanKeys)
{
    const TLoopFixture loop(14, false, 16, 11025);
    ASSERT_EQ(loop.MakeExporter(true)->GetItemCount(), 98);
    fServices.SetAlertAnswer(kAnswerLastButton); // OK
    Export(loop, true, "Long.mid", kMIDIFileType, 44100, 16, true);
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2205});
    EXPECT_EQ(fServices.GetAlertArguments()[0], (std::vector<std::u16string>{u"98", u"92", u"92"}));
    EXPECT_EQ(CountLines(RunCommand("midicsv " + Path("Long.mid")), "Note_on_c"), 2u * 92);

    fs::remove(fPath / "Long.mid");
    fServices.ClearShownAlerts();
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Cancel
    Export(loop, true, "Long.mid", kMIDIFileType, 44100, 16, true);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2205});
    EXPECT_TRUE(Files().empty());

    fServices.ClearShownAlerts();
    Export(loop, true, "Long.sf2", kSoundFontFileType, 11025, 16, true);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
    EXPECT_EQ(CountLines(RunCommand("midicsv " + Path("Long.mid")), "Note_on_c"), 2u * 92);
}

// A folder where a file of the export should be is said before anything is asked or written,
// naming it, whichever of the export's files it is.
TEST_F(ExportTest, AFolderInAFilesPlaceIsSaidFirst)
{
    const TLoopFixture loop(1, false);
    struct Case
    {
        const char* fDestination;
        const NSArkel::TFileType* fType;
        const char* fFolder;
    };
    for (const Case& c :
         {Case{"Drums.wav", &kWAVFileType, "Drums 003.wav"},
          Case{"Drums.aif", &kAIFFFileType, "Drums.mid"}, // the companion MIDI file
          Case{"Drums.mid", &kMIDIFileType, "Drums.mid"}, Case{"Drums.sf2", &kSoundFontFileType, "Drums.sf2"},
          Case{"Drums.akp", &kAKPFileType, "Drums.akp"}, Case{"Drums.akp", &kAKPFileType, "Drums 002.wav"}}) {
        SCOPED_TRACE(std::string(c.fDestination) + ", " + c.fFolder);
        fs::remove_all(fPath);
        fs::create_directories(fPath / c.fFolder);
        // An older file the export would otherwise ask about first.
        WriteFileBytes(fPath / "Drums 001.wav", reinterpret_cast<const uint8_t*>("old"), 3);
        fServices.ClearShownAlerts();
        Export(loop, true, c.fDestination, *c.fType, 22050, 16, true);
        ASSERT_EQ(AlertEntries().size(), 1u);
        EXPECT_EQ(AlertEntries()[0] % 10, 8) << AlertEntries()[0]; // a folder in the way, in any family
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fFolder)});
        std::vector<std::string> left{"Drums 001.wav", c.fFolder};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(Files(), left);
        EXPECT_EQ(fs::file_size(fPath / "Drums 001.wav"), 3u);
    }
}

// The file the user chose is saved through a link of its name, as desktop programs save: the file
// is made where the link leads, and the link stays. One that leads nowhere (into a missing folder,
// round a loop) is said to lead nowhere before anything is asked or written, naming it, and stays
// as it was.
TEST_F(ExportTest, ALinkOfTheChosenNameIsSavedThroughOrSaidToLeadNowhere)
{
    const TLoopFixture loop(1, false);
    struct Case
    {
        const char* fDestination;
        const NSArkel::TFileType* fType;
        const char* fTarget; // where the destination's link leads
        int32_t fAlert;      // none: exported, the file made where the link leads
    };
    for (const Case& c : {
             Case{"Kit.sf2", &kSoundFontFileType, "real/Kit.sf2", 0},
             Case{"Kit.mid", &kMIDIFileType, "real/Kit.mid", 0},
             Case{"Kit.sf2", &kSoundFontFileType, "gone/Kit.sf2", 2152},
             Case{"Kit.mid", &kMIDIFileType, "Kit.mid", 2152}, // to itself
         }) {
        SCOPED_TRACE(std::string(c.fDestination) + " -> " + c.fTarget);
        fs::remove_all(fPath);
        fs::create_directories(fPath / "real");
        fs::create_symlink(c.fTarget, fPath / c.fDestination);
        fServices.ClearShownAlerts();
        Export(loop, true, c.fDestination, *c.fType, 22050, 16, false);
        EXPECT_EQ(fs::read_symlink(fPath / c.fDestination), c.fTarget);
        if (c.fAlert == 0) {
            EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
            EXPECT_TRUE(fs::is_regular_file(fPath / c.fTarget));
            EXPECT_GT(fs::file_size(fPath / c.fDestination), 0u);
            continue;
        }
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{c.fAlert});
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fDestination)});
        EXPECT_EQ(Files(), (std::vector<std::string>{c.fDestination, "real"}));
        EXPECT_TRUE(fs::is_empty(fPath / "real"));
    }
}

// A name the export made (an item, the loop as one file, a program's sample, the companion MIDI
// file) is never written through a link: a link of that name, wherever it leads (to a file, to
// nothing yet, nowhere), is the file in the way, and the question names it. Cancel leaves it; Replace
// All (Replace for the MIDI file) replaces the link itself, and nothing where it led is touched.
TEST_F(ExportTest, ALinkOfAMadeNameIsTheFileInTheWay)
{
    const TLoopFixture loop(1, false);
    struct Case
    {
        const char* fDestination;
        const NSArkel::TFileType* fType;
        bool fPerSlice;
        const char* fLink;   // a made name
        const char* fTarget; // where it leads
        int32_t fQuestion;
    };
    for (const Case& c : {
             Case{"Kit.wav", &kWAVFileType, true, "Kit 002.wav", "real/outside.wav", kAlertReplaceFile},
             Case{"Kit.wav", &kWAVFileType, true, "Kit 002.wav", "real/planted.txt", kAlertReplaceFile},
             Case{"Kit.wav", &kWAVFileType, true, "Kit 002.wav", "gone/x.wav", kAlertReplaceFile},
             Case{"Kit.wav", &kWAVFileType, false, "Kit 001.wav", "real/planted.txt", kAlertReplaceOneFile},
             Case{"Kit.akp", &kAKPFileType, true, "Kit 001.wav", "real/outside.wav", kAlertReplaceFile},
             Case{"Kit.aif", &kAIFFFileType, true, "Kit.mid", "real/planted.txt", kAlertReplaceMIDIFile},
             Case{"Kit.aif", &kAIFFFileType, true, "Kit.mid", "real/outside.wav", kAlertReplaceMIDIFile},
         }) {
        for (const uint32_t answer : {kAnswerLastButton, kAnswerSecondLastButton}) { // Cancel, Replace (All)
            SCOPED_TRACE(std::string(c.fLink) + " -> " + c.fTarget + (answer == kAnswerLastButton ? ", Cancel" : ""));
            fs::remove_all(fPath);
            fs::create_directories(fPath / "real");
            WriteFileBytes(fPath / "real" / "outside.wav", reinterpret_cast<const uint8_t*>("outside"), 7);
            fs::create_symlink(c.fTarget, fPath / c.fLink);
            fServices.ClearShownAlerts();
            fServices.SetAlertAnswer(answer);
            Export(loop, c.fPerSlice, c.fDestination, *c.fType, 22050, 16, true);
            ASSERT_EQ(AlertEntries(), std::vector<int32_t>{c.fQuestion});
            EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fLink)});
            EXPECT_EQ(ReadFileBytes(fPath / "real" / "outside.wav"),
                      (std::vector<uint8_t>{'o', 'u', 't', 's', 'i', 'd', 'e'}));
            EXPECT_EQ(std::distance(fs::directory_iterator(fPath / "real"), fs::directory_iterator()), 1);
            EXPECT_FALSE(fs::exists(fPath / "gone"));
            if (answer == kAnswerLastButton) {
                EXPECT_EQ(fs::read_symlink(fPath / c.fLink), c.fTarget);
            } else {
                EXPECT_FALSE(fs::is_symlink(fPath / c.fLink));
                EXPECT_GT(fs::file_size(fPath / c.fLink), 0u);
            }
        }
    }
}

// A file whose path is longer than the system takes is named, with that reason.
TEST_F(ExportTest, APathTooLongIsNamed)
{
    const TLoopFixture loop(1, false);
    // A folder whose path leaves less room than the names need (paths hold 4095 bytes).
    fs::path deep = fPath;
    while (deep.string().size() < 3900)
        deep /= std::string(100, 'd');
    fs::create_directories(deep);
    const NSArkelSupport::TDirSpecPtr folder = NSArkelSupport::CreateDirSpecFromWinPath(U16(deep.string() + "/"));
    const std::string base(4095 - deep.string().size() - 6, 'n'); // "/" and ".mid" fit, " 001.wav" not
    struct Case
    {
        std::string fName;
        const NSArkel::TFileType* fType;
        int32_t fAlert;
        std::string fNamed;
    };
    for (const Case& c :
         {Case{base + ".wav", &kWAVFileType, 2119, base + " 001.wav"}, // the loop as one file
          Case{base + ".mid", &kMIDIFileType, 0, ""}, Case{base + "nn.mid", &kMIDIFileType, 2119, base + "nn.mid"},
          Case{base + "nn.aif", &kAIFFFileType, 2119, base + "nn.mid"}}) { // the companion file
        SCOPED_TRACE(c.fName.substr(c.fName.size() - 12));
        fServices.ClearShownAlerts();
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(false);
        CFileExporter(*exporter).Export(NSArkelSupport::CRobustFileSpec(folder.get(), U16(c.fName)), *c.fType, 22050,
                                        16, true);
        if (c.fAlert == 0) {
            EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
            EXPECT_TRUE(fs::exists(deep / c.fName));
            continue;
        }
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{c.fAlert});
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fNamed)});
    }
    fs::remove(deep / (base + ".mid"));
    EXPECT_TRUE(fs::is_empty(deep));

    // Short names in a folder whose path leaves room for them, but not for the save's temporary
    // beside them ("TMP1A2B.arkel-save.wav", 22 bytes): the path the save would use is too long.
    fs::path near = fPath / "near";
    while (near.string().size() + 211 < 4080)
        near /= std::string(200, 'd');
    near /= std::string(4080 - near.string().size() - 1, 'e');
    ASSERT_EQ(near.string().size(), 4080u);
    fs::create_directories(near);
    const NSArkelSupport::TDirSpecPtr nearFolder = NSArkelSupport::CreateDirSpecFromWinPath(U16(near.string() + "/"));
    struct Short
    {
        std::string fName;
        const NSArkel::TFileType* fType;
        bool fPerSlice;
        int32_t fAlert;
        std::string fNamed;
    };
    for (const Short& c : {Short{"D.mid", &kMIDIFileType, false, 2119, "D.mid"},
                           Short{"D.sf2", &kSoundFontFileType, false, 2119, "D.sf2"},
                           Short{"D.wav", &kWAVFileType, true, 2139, "D 001.wav"},
                           Short{"D.wav", &kWAVFileType, false, 2119, "D 001.wav"}}) {
        SCOPED_TRACE(c.fName + (c.fPerSlice ? " per slice" : ""));
        fServices.ClearShownAlerts();
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(c.fPerSlice);
        CFileExporter(*exporter).Export(NSArkelSupport::CRobustFileSpec(nearFolder.get(), U16(c.fName)), *c.fType,
                                        22050, 16, false);
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{c.fAlert});
        EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{U16(c.fNamed)});
        EXPECT_TRUE(fs::is_empty(near));
    }
}

// A file larger than its type holds (AIFF 2 GiB, WAV and SoundFont 4 GiB) is refused before the
// loop is rendered, naming the file, with the advice that fits its type: AIFF can go as WAV, a
// bank's points are 16-bit whatever the depth. A slow tempo and a high rate make a short loop long.
TEST_F(ExportTest, AFileLargerThanItsTypeHoldsIsRefusedBeforeRendering)
{
    TLoopFixture loop(640, true, 16, 2000);
    loop.sequencer.SetTempo(CTavorinSequencer::kMinTempo);
    const std::unique_ptr<CExporter> exporter = loop.MakeExporter(false);
    exporter->SetSampleRate(96000);
    const uint64_t frames = exporter->GetItemInfo(0).fLength;
    ASSERT_GT(frames * 6, uint64_t(1) << 32); // 24-bit stereo
    for (const NSArkel::TFileType* type : {&kAIFFFileType, &kWAVFileType}) {
        const bool aiff = type == &kAIFFFileType;
        fServices.ClearShownAlerts();
        Export(loop, false, aiff ? "Long.aif" : "Long.wav", *type, 96000, 24, true);
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{aiff ? 2150 : 2117}); // the loop as one file
        EXPECT_EQ(fServices.GetAlertArguments().back(),
                  std::vector<std::u16string>{aiff ? u"Long 001.aif" : u"Long 001.wav"});
        EXPECT_TRUE(Files().empty());
        for (uint32_t progress : fServices.GetLastRecord().fProgress)
            EXPECT_EQ(progress, 0u) << "nothing is rendered";
    }
    // A SoundFont bank, whose points are 16-bit, past 4 GiB with a longer loop.
    TLoopFixture longer(1000, true, 16, 2000);
    longer.sequencer.SetTempo(CTavorinSequencer::kMinTempo);
    fServices.ClearShownAlerts();
    Export(longer, false, "Long.sf2", kSoundFontFileType, 96000, 16, true);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{2151});
    EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{u"Long.sf2"});
    EXPECT_TRUE(Files().empty());
    // The limits themselves: the sound data and room for the headers.
    struct Case
    {
        bool fAIFF;
        uint64_t fBytes;
        bool fFits;
    };
    for (const Case& c : {Case{true, kMaxAIFFSoundBytes, true}, Case{true, kMaxAIFFSoundBytes + 1, false},
                          Case{false, kMaxRIFFSoundBytes, true}, Case{false, kMaxRIFFSoundBytes + 1, false}}) {
        bool fits = true;
        try {
            CheckSoundFileSize(c.fAIFF, c.fBytes, u"x");
        } catch (const XExportFileRefused&) {
            fits = false;
        }
        EXPECT_EQ(fits, c.fFits) << c.fBytes;
    }
    EXPECT_LT(kMaxAIFFSoundBytes, uint64_t(1) << 31);
    EXPECT_GE(kMaxAIFFSoundBytes, (uint64_t(1) << 31) - 65537);
    EXPECT_LT(kMaxRIFFSoundBytes, uint64_t(1) << 32);
}

TEST_F(ExportTest, UnknownTypeShowsTheUnknownReasonAlert)
{
    const TLoopFixture loop(1, false);
    Export(loop, true, "Drums.txt", NSArkelSupport::MakeFileType(u".txt", 0), 44100, 16, true);
    ASSERT_EQ(AlertEntries(), std::vector<int32_t>{2110});
    EXPECT_EQ(fServices.GetAlertArguments()[0], std::vector<std::u16string>{u"Drums.txt"});
    EXPECT_TRUE(Files().empty());
}

} // namespace
