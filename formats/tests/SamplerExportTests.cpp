#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "AKPZoneNames.h"
#include "FormatTestSupport.h"
#include "RiffBuilder.h"
#include "base/TextConversion.h"
#include "base/tests/TestCommands.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "engine/CABCWaveSample.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"
#include "formats/soundfont/SoundFontBank.h"
#include "formats/soundfont/SoundFontSampleData.h"
#include "framework/CMemoryMedia.h"
#include "framework/tests/FakeProgramServices.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace NSTavorin;
using NSTestSupport::NumberAfter;
using NSTestSupport::RunCommand;

namespace {

// Flushes of a whole disk (syncfs) the file library made.
std::atomic<int> gDiskFlushes{0};

} // namespace

// The file library reaches syncfs through this definition, which the link exports to it.
extern "C" __attribute__((visibility("default"))) int syncfs(int fd)
{
    ++gDiskFlushes;
    return int(::syscall(SYS_syncfs, fd));
}

namespace {

using SamplerExportTest = CExportFolderTest;

// Whether the program's temporary, made before the samples' and written after them, holds the
// program: every temporary being written holds bytes.
bool ProgramWritten(const std::vector<uint64_t>& temporaries)
{
    return temporaries.size() >= 2 && std::count(temporaries.begin(), temporaries.end(), 0u) == 0;
}

// ---- The sampler program

// The program of N keygroups as the format's tables lay it out, built here byte by byte.
TRiffBytes GoldenProgram(const std::vector<std::string>& sampleNames)
{
    auto bytes = [](std::initializer_list<int> values, size_t zeros = 0) {
        TRiffBytes b;
        for (int v : values)
            b.push_back(uint8_t(v));
        b.insert(b.end(), zeros, 0);
        return b;
    };
    const uint16_t n = uint16_t(sampleNames.size());
    std::vector<TRiffBytes> chunks = {
        RiffChunk("prg ", bytes({0x01, 0x00, n & 0xFF, n >> 8, 0x02, 0x00})),
        RiffChunk("out ", bytes({0x01, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19})),
        RiffChunk("tune",
                  [&] {
                      TRiffBytes b = bytes({0x01, 0x00, 0x00}, 12);
                      const TRiffBytes tail = bytes({0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00});
                      b.insert(b.end(), tail.begin(), tail.end());
                      return b;
                  }()),
        RiffChunk("lfo ", bytes({0x02, 0x01, 0x2B, 0x00, 0x00, 0x00, 0x01, 0x0F}, 6)),
        RiffChunk("lfo ", bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05})),
        RiffChunk("mods", bytes({0x01, 0x00, 0x11, 0x00, 0x02, 0x06, 0x02, 0x03, 0x01, 0x08, 0x01, 0x06, 0x01,
                                 0x01, 0x04, 0x06, 0x05, 0x06, 0x03, 0x06, 0x07, 0x00, 0x08, 0x00, 0x06, 0x00,
                                 0x00, 0x07, 0x00, 0x0B, 0x02, 0x05, 0x09, 0x05, 0x09, 0x08, 0x09, 0x09})),
    };
    for (uint16_t k = 0; k < n; ++k) {
        const int key = 36 + k;
        TRiffBytes zone = bytes({0x02, int(sampleNames[k].size())});
        TRiffBytes name(32, 0);
        std::memcpy(name.data(), sampleNames[k].data(), sampleNames[k].size());
        zone.insert(zone.end(), name.begin(), name.end());
        const TRiffBytes zoneTail = bytes({0x00, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x00, 0x00});
        zone.insert(zone.end(), zoneTail.begin(), zoneTail.end());
        TRiffBytes empty = bytes({0x02, 0x00}, 32);
        empty.insert(empty.end(), zoneTail.begin(), zoneTail.end());
        TRiffBytes group;
        for (const TRiffBytes& chunk :
             {RiffChunk("kloc", bytes({0x02, 0x03, 0x01, 0x04, key, key, 0x00, 0x00, 0x00, 0x00, 0x64}, 5)),
              RiffChunk("env ", bytes({0x01, 0x00, 0x00, 0x32, 0x0F, 0x00, 0x00, 0x64}, 10)),
              RiffChunk("env ", bytes({0x01, 0x00, 0x00, 0x32, 0x0F, 0x00, 0x00, 0x64}, 10)),
              RiffChunk("env ", bytes({0x01, 0x00, 0x32, 0x32, 0x0F, 0x64, 0x64, 0x64}, 10)),
              RiffChunk("filt", bytes({0x02, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05})),
              RiffChunk("zone", zone), RiffChunk("zone", empty), RiffChunk("zone", empty), RiffChunk("zone", empty)})
            group.insert(group.end(), chunk.begin(), chunk.end());
        chunks.push_back(RiffChunk("kgrp", group));
    }
    return RiffForm("APRG", chunks);
}

TEST_F(SamplerExportTest, ThreeSliceProgramMatchesTheGolden)
{
    TLoopFixture loop(1, false);
    // Three slices between the locators.
    loop.loop.sample->SetLoop(2, 0, uint32_t(loop.loop.onsets[3]));
    Export(loop, true, "Kit.akp", kAKPFileType, 44100, 24, false);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Kit 001.wav", "Kit 002.wav", "Kit 003.wav", "Kit.akp"}));
    const std::vector<uint8_t> program = ReadFileBytes(fPath / "Kit.akp");
    EXPECT_EQ(program.size(), 1194u);
    EXPECT_EQ(program, GoldenProgram({"Kit 001", "Kit 002", "Kit 003"}));
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
    for (int k = 0; k < 3; ++k) {
        const std::string info = RunCommand("sndfile-info " + Path("Kit 00" + std::to_string(k + 1) + ".wav"));
        EXPECT_EQ(NumberAfter(info, "Midi Note    :"), 36 + k) << info;
        EXPECT_NE(info.find("Bit Width     : 16"), std::string::npos) << info;
        EXPECT_EQ(NumberAfter(info, "Sample Rate :"), 44100) << info;
    }
}

TEST_F(SamplerExportTest, ProgramNamesAndLimits)
{
    // A 30-character base name, which does not fit with the number: 20 of its characters, the tag
    // of the whole name (the same in every version: stored programs name their files by it), a
    // space and the number, 31 bytes in the zone.
    TLoopFixture one(1, false);
    const std::string base(30, 'x');
    Export(one, false, base + ".akp", kAKPFileType, 22050, 16, false);
    const std::string sample = std::string(20, 'x') + "~L83RDW 001";
    EXPECT_EQ(Files(), (std::vector<std::string>{base + ".akp", sample + ".wav"}));
    EXPECT_EQ(ReadFileBytes(fPath / (base + ".akp")), GoldenProgram({sample}));

    // 98 slices: 92 keygroups and 92 files.
    const TLoopFixture many(14, false, 16, 11025);
    Export(many, true, "Many.akp", kAKPFileType, 11025, 16, false);
    EXPECT_EQ(Files().size(), 2u + 1 + 92);
    const std::vector<uint8_t> program = ReadFileBytes(fPath / "Many.akp");
    ASSERT_EQ(program.size(), 162u + 344 * 92);
    EXPECT_EQ(program[12 + 8 + 2], 92);
    EXPECT_TRUE(fs::exists(fPath / "Many 092.wav"));
    EXPECT_FALSE(fs::exists(fPath / "Many 093.wav"));
}

// Every file of the folder with its bytes and mode.
struct TFolderFile
{
    std::vector<uint8_t> bytes;
    fs::perms mode;
    bool operator==(const TFolderFile&) const = default;
};
using TFolder = std::map<std::string, TFolderFile>;

TFolder ReadFolder(const fs::path& path)
{
    TFolder folder;
    for (const auto& entry : fs::directory_iterator(path))
        folder[entry.path().filename().string()] = {ReadFileBytes(entry.path()), entry.status().permissions()};
    return folder;
}

// A program export that ends early, among the samples or while the program is made, writes none
// of its files: the earlier set in the folder (a program and nine samples of another export)
// stays byte for byte, and no new name and no temporary is left. Only a failure says so.
TEST_F(SamplerExportTest, AnExportThatEndsEarlyLeavesTheEarlierSet)
{
    const TLoopFixture loop(2, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GE(items, 9u);
    Export(loop, true, "Kit.akp", kAKPFileType, 11025, 16, false);
    ASSERT_TRUE(fs::exists(fPath / "Kit 009.wav"));
    const TFolder earlier = ReadFolder(fPath);
    fServices.AddText(NSTrasko::StringResourceID(129, 74), u"Writing the program");
    auto temporaries = [&] { return Temporaries().size(); };
    int flushesBefore = 0; // of the export under way
    auto programWritten = [&] { return ProgramWritten(Temporaries()); };
    struct Case
    {
        const char* fName;
        std::string fDestination;
        std::function<void()> fSetUp;
        std::function<uint32_t(int question)> fAnswer; // to the replace question, counted from 1
        std::function<bool()> fStop;
        int fQuestions;
        std::vector<int32_t> fAlerts; // besides the replace questions
    };
    const std::vector<Case> cases = {
        {"Cancel at the fourth question",
         "Kit.akp",
         nullptr,
         [](int question) { return question < 4 ? kAnswerThirdLastButton : kAnswerLastButton; },
         nullptr,
         4,
         {}},
        // The program's temporary, three samples held and the fourth being written.
        {"Stop in the fourth sample", "Kit.akp", nullptr, nullptr, [&] { return temporaries() >= 5; }, 1, {}},
        {"Stop while the program is made",
         "Kit.akp",
         nullptr,
         nullptr,
         [&] { return fServices.GetLastRecord().fText == u"Writing the program"; },
         1,
         {}},
        // The last look, once the whole set is on the disk (flushed) and before it takes its names.
        {"Stop with the set written",
         "Kit.akp",
         nullptr,
         nullptr,
         [&] { return programWritten() && gDiskFlushes > flushesBefore; },
         1,
         {}},
        // Refused before any sample is asked about: no one may write the file the export would replace.
        {"A read-only fourth sample",
         "Kit.akp",
         [&] { fs::permissions(fPath / "Kit 004.wav", fs::perms(0444)); },
         nullptr,
         nullptr,
         0,
         {2124}},
        // Refused before any sample is asked about, though one of its names is taken.
        {"A name the rules refuse",
         "kit:1.akp",
         [&] {
             fs::copy_file(fPath / "Kit 001.wav",
                           fPath / MakeSliceFileSpec(Destination("kit:1.akp"), 0, kWAVFileType, 31, true).GetName());
         },
         nullptr,
         nullptr,
         0,
         {2116}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        fs::remove(fPath / MakeSliceFileSpec(Destination("kit:1.akp"), 0, kWAVFileType, 31, true).GetName());
        for (const auto& [name, file] : earlier) {
            fs::permissions(fPath / name, fs::perms::owner_all);
            WriteFileBytes(fPath / name, file.bytes.data(), file.bytes.size());
            fs::permissions(fPath / name, file.mode);
        }
        if (c.fSetUp)
            c.fSetUp();
        const TFolder before = ReadFolder(fPath);
        int questions = 0;
        fServices.ClearShownAlerts();
        fServices.SetAlertAnswerer([&](const NSTrasko::TResourceID& id) {
            if (id.GetIndex() != kAlertReplaceFile)
                return uint32_t(kAnswerLastButton);
            ++questions;
            return c.fAnswer ? c.fAnswer(questions) : uint32_t(kAnswerSecondLastButton); // Replace All
        });
        bool stopped = false;
        fServices.SetStopRequester([&] { return stopped = stopped || (c.fStop && c.fStop()); });
        flushesBefore = gDiskFlushes;
        Export(loop, true, c.fDestination, kAKPFileType, 22050, 16, true); // nor the companion MIDI file
        EXPECT_TRUE(ReadFolder(fPath) == before) << ::testing::PrintToString(Files());
        EXPECT_EQ(questions, c.fQuestions);
        EXPECT_EQ(stopped, c.fStop != nullptr);
        std::vector<int32_t> alerts = AlertEntries();
        alerts.erase(std::remove(alerts.begin(), alerts.end(), kAlertReplaceFile), alerts.end());
        EXPECT_EQ(alerts, c.fAlerts);
    }
}

// Another program makes a new sample's name once the set is written: no name of the set changes,
// that program's file stays, and the alert names the file it made.
TEST_F(SamplerExportTest, ANameAnotherProgramMadeMeanwhileIsNamedAndChangesNothing)
{
    const TLoopFixture loop(2, false);
    ASSERT_GE(loop.MakeExporter(true)->GetItemCount(), 9);
    Export(loop, true, "Kit.akp", kAKPFileType, 11025, 16, false);
    fs::remove(fPath / "Kit 009.wav");
    TFolder expected = ReadFolder(fPath);
    fServices.ClearShownAlerts();
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Replace All
    fServices.SetStopRequester([&] {
        if (ProgramWritten(Temporaries()) && !fs::exists(fPath / "Kit 009.wav"))
            WriteFileBytes(fPath / "Kit 009.wav", reinterpret_cast<const uint8_t*>("theirs"), 6);
        return false;
    });
    Export(loop, true, "Kit.akp", kAKPFileType, 11025, 16, false);
    expected["Kit 009.wav"] = ReadFolder(fPath)["Kit 009.wav"];
    EXPECT_TRUE(ReadFolder(fPath) == expected) << ::testing::PrintToString(Files());
    EXPECT_EQ(ReadFileBytes(fPath / "Kit 009.wav"), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
    ASSERT_EQ(AlertEntries(), (std::vector<int32_t>{kAlertReplaceFile, 2153}));
    EXPECT_EQ(fServices.GetAlertArguments().back(), std::vector<std::u16string>{u"Kit 009.wav"});
}

// Kits whose names fit the program's 8-bit, 31-character sample names alike (characters that
// Windows-1252 lacks, the same first 27 characters, bytes that are no text and the character they
// stand for, the tagged form of another kit's name) never share a sample: exported into one
// folder, the second asks nothing and leaves the first one's files byte for byte, and each
// program's zones name its own files beside it.
TEST_F(SamplerExportTest, KitsWhoseNamesFitAlikeNeverShareASample)
{
    TLoopFixture loop(1, false);
    loop.loop.sample->SetLoop(2, 0, uint32_t(loop.loop.onsets[3]));
    auto samples = [&](const std::string& kit) {
        return NSTestSupport::ProgramSampleFiles((fPath / (kit + ".akp")).string());
    };
    // Named by its bytes, as the save dialog hands a name over.
    auto exportKit = [&](const std::string& kit) {
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
        CFileExporter(*exporter).Export(
            NSArkelSupport::CRobustFileSpec(fFolder.get(), NSTextPackage::PathToUnicode(kit + ".akp")), kAKPFileType,
            22050, 16, false);
    };
    struct Case
    {
        std::string fFirst, fSecond;
    };
    for (Case c : {Case{"\u30c9\u30e9\u30e0", "\u30ad\u30c3\u30af"}, // two Japanese names of three characters
                   Case{"\u0423\u0434\u0430\u0440\u043d\u044b\u0435", "\u0422\u0430\u0440\u0435\u043b\u043a\u0438"},
                   Case{"Saturday night session kit take 1", "Saturday night session kit take 2"},
                   Case{"caf\xE9", "caf\xC3\xA9"}, Case{"\u30c9\u30e9\u30e0", ""}}) {
        fs::remove_all(fPath);
        fs::create_directories(fPath);
        fServices.ClearShownAlerts();
        exportKit(c.fFirst);
        const std::vector<std::string> first = samples(c.fFirst);
        ASSERT_EQ(first.size(), 3u) << c.fFirst;
        // A kit named as the first one's samples are.
        if (c.fSecond.empty())
            c.fSecond = first[0].substr(0, first[0].size() - 8);
        SCOPED_TRACE(c.fFirst + " and " + c.fSecond);
        const TFolder before = ReadFolder(fPath);
        exportKit(c.fSecond);
        EXPECT_EQ(AlertEntries(), std::vector<int32_t>{});
        const TFolder after = ReadFolder(fPath);
        for (const auto& [name, file] : before)
            EXPECT_TRUE(after.count(name) == 1 && after.at(name) == file) << name;
        const std::vector<std::string> second = samples(c.fSecond);
        EXPECT_EQ(second.size(), 3u);
        std::vector<std::string> all = first;
        all.insert(all.end(), second.begin(), second.end());
        all.push_back(c.fFirst + ".akp");
        all.push_back(c.fSecond + ".akp");
        std::sort(all.begin(), all.end());
        EXPECT_EQ(Files(), all);
    }
}

// Over an older set, Replace All is asked once, for the first sample, and replaces them all.
TEST_F(SamplerExportTest, ReplaceAllIsTheOnlyQuestion)
{
    const TLoopFixture loop(1, false);
    for (const std::string name : {"Kit 001.wav", "Kit 002.wav", "Kit 003.wav"})
        WriteFileBytes(fPath / name, reinterpret_cast<const uint8_t*>("old"), 3);
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Replace All
    Export(loop, true, "Kit.akp", kAKPFileType, 22050, 16, false);
    EXPECT_EQ(AlertEntries(), std::vector<int32_t>{kAlertReplaceFile});
    ASSERT_EQ(fServices.GetAlertArguments().size(), 1u);
    EXPECT_EQ(fServices.GetAlertArguments()[0], std::vector<std::u16string>{u"Kit 001.wav"});
    for (const std::string name : {"Kit 001.wav", "Kit 002.wav", "Kit 003.wav"})
        EXPECT_GT(fs::file_size(fPath / name), 3u) << name;
}

// What a crash at any moment of a program export leaves, looked at at every poll of the stop:
// the older program until the new samples are all in place, never a new program beside older
// samples; the samples all old (no new name) or all new.
TEST_F(SamplerExportTest, TheProgramComesOnlyAfterAllItsSamples)
{
    const TLoopFixture loop(1, false);
    const size_t items = size_t(loop.MakeExporter(true)->GetItemCount());
    ASSERT_GT(items, 3u);
    for (const std::string name : {"Kit.akp", "Kit 001.wav", "Kit 002.wav", "Kit 003.wav"})
        WriteFileBytes(fPath / name, reinterpret_cast<const uint8_t*>("old"), 3);
    auto isOld = [&](const std::string& name) { return fs::file_size(fPath / name) == 3; };
    size_t polls = 0;
    std::string wrong;
    fServices.SetStopRequester([&] {
        ++polls;
        size_t oldSamples = 0, newSamples = 0;
        for (const std::string& name : Files())
            if (name.find(".arkel-save") == std::string::npos && name != "Kit.akp")
                ++(isOld(name) ? oldSamples : newSamples);
        const bool samplesWhole = (oldSamples == 3 && newSamples == 0) || (oldSamples == 0 && newSamples == items);
        if (wrong.empty() && (!isOld("Kit.akp") || !samplesWhole))
            wrong = "poll " + std::to_string(polls) + ": program " + (isOld("Kit.akp") ? "old" : "new") + ", " +
                    std::to_string(oldSamples) + " old and " + std::to_string(newSamples) + " new samples";
        return false;
    });
    fServices.SetAlertAnswer(kAnswerSecondLastButton); // Replace All
    Export(loop, true, "Kit.akp", kAKPFileType, 22050, 16, false);
    EXPECT_GT(polls, items);
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(fs::file_size(fPath / "Kit.akp"), 162u + 344 * items);
    for (size_t k = 1; k <= 3; ++k)
        EXPECT_FALSE(isOld("Kit 00" + std::to_string(k) + ".wav")) << k;
}

// ---- The SoundFont bank

struct TBank
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<NSTrasko::CSoundFontBank> bank;
};

TBank ReadBank(const fs::path& path)
{
    TBank result;
    result.bytes = ReadFileBytes(path);
    NSTrasko::CMemoryMedia media(int64_t(result.bytes.size()), result.bytes.data());
    result.bank = std::make_unique<NSTrasko::CSoundFontBank>(media);
    return result;
}

TEST_F(SamplerExportTest, MonoBankOfTwoSlices)
{
    TLoopFixture loop(1, false);
    loop.loop.sample->SetLoop(2, 0, uint32_t(loop.loop.onsets[2]));
    Export(loop, true, "Beat.sf2", kSoundFontFileType, 22050, 24, false);
    const TBank read = ReadBank(fPath / "Beat.sf2"); // the strict reader, IsValid included
    const NSTrasko::TSoundFontBankContent& c = read.bank->GetContent();
    EXPECT_EQ(c.fVersionMajor, 2);
    EXPECT_EQ(c.fVersionMinor, 0);
    EXPECT_EQ(c.fSoundEngine, u"EMU8000");
    EXPECT_EQ(c.fBankName, u"Beat.sf2");
    EXPECT_EQ(c.fComments, u"Created by Tavorin");
    const auto inam = std::search(read.bytes.begin(), read.bytes.end(), "INAM", "INAM" + 4) - read.bytes.begin();
    EXPECT_EQ(std::vector<uint8_t>(read.bytes.begin() + inam, read.bytes.begin() + inam + 18),
              Hex("494E414D 0A000000 42656174 2E736632 0000"));
    ASSERT_EQ(c.fPresetHeaders.size(), 2u);
    EXPECT_EQ(c.fPresetHeaders[0].fName, u"Beat.sf2");
    EXPECT_EQ(c.fPresetHeaders[1].fName, u"EOP");
    EXPECT_EQ(c.fInstrumentHeaders[1].fName, u"EOI");
    EXPECT_EQ(c.fInstrumentHeaders[1].fBagIndex, 2);
    ASSERT_EQ(c.fSampleHeaders.size(), 3u);
    const auto& first = c.fSampleHeaders[0];
    const auto& second = c.fSampleHeaders[1];
    EXPECT_EQ(first.fName, u"Beat.sf2 001");
    EXPECT_EQ(second.fName, u"Beat.sf2 002");
    EXPECT_EQ(first.fStart, 0u);
    EXPECT_EQ(second.fStart, first.fEnd + 46);
    // Each sample's loop points are the sample's own bounds.
    for (const auto* header : {&first, &second}) {
        EXPECT_EQ(header->fLoopStart, header->fStart) << header - &first;
        EXPECT_EQ(header->fLoopEnd, header->fEnd) << header - &first;
    }
    EXPECT_EQ(read.bank->GetSampleData().size(), second.fEnd + 46);
    EXPECT_EQ(first.fOriginalPitch, 36);
    EXPECT_EQ(second.fOriginalPitch, 37);
    EXPECT_EQ(first.fSampleType, 1u);
    EXPECT_EQ(first.fSampleRate, 22050u);
    // Generators per zone: key range, pan, sample.
    ASSERT_EQ(c.fInstrumentGenerators.size(), 7u);
    EXPECT_EQ(c.fInstrumentGenerators[3].fOperator, 43u);
    EXPECT_EQ(c.fInstrumentGenerators[3].GetRange().fLow, 37);
    EXPECT_EQ(c.fInstrumentGenerators[3].GetRange().fHigh, 37);
    EXPECT_EQ(c.fInstrumentGenerators[4].fOperator, 17u);
    EXPECT_EQ(c.fInstrumentGenerators[4].GetSignedAmount(), 0);
    EXPECT_EQ(c.fInstrumentGenerators[5].fOperator, 53u);
    EXPECT_EQ(c.fInstrumentGenerators[5].fAmount, 1);

    // 16-bit points of the render, 46 zero points after each sample.
    const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
    exporter->SetSampleRate(22050);
    const std::vector<int16_t>& data = read.bank->GetSampleData();
    for (int32_t i = 0; i < 2; ++i) {
        const std::unique_ptr<CABCWaveSample> item(exporter->RenderItem(i));
        const auto& header = c.fSampleHeaders[size_t(i)];
        ASSERT_EQ(header.fEnd - header.fStart, uint32_t(item->GetFrameCount()));
        std::vector<int16_t> points(size_t(item->GetFrameCount()));
        item->ReadInt16Run(0, item->GetFrameCount(), points.data(), 1);
        EXPECT_TRUE(std::equal(points.begin(), points.end(), data.begin() + header.fStart)) << i;
        EXPECT_TRUE(
            std::all_of(data.begin() + header.fEnd, data.begin() + header.fEnd + 46, [](int16_t p) { return p == 0; }));
    }
}

TEST_F(SamplerExportTest, StereoBankPairsAndLimits)
{
    const TLoopFixture loop(1, true);
    Export(loop, false, "Beat.sf2", kSoundFontFileType, 44100, 16, false);
    {
        const TBank read = ReadBank(fPath / "Beat.sf2");
        const NSTrasko::TSoundFontBankContent& c = read.bank->GetContent();
        ASSERT_EQ(c.fSampleHeaders.size(), 3u);
        EXPECT_EQ(c.fSampleHeaders[0].fName, u"Beat.sf2 001 L");
        EXPECT_EQ(c.fSampleHeaders[0].fSampleType, 4u);
        EXPECT_EQ(c.fSampleHeaders[0].fSampleLink, 1);
        EXPECT_EQ(c.fSampleHeaders[1].fName, u"Beat.sf2 001 R");
        EXPECT_EQ(c.fSampleHeaders[1].fSampleType, 2u);
        EXPECT_EQ(c.fSampleHeaders[1].fSampleLink, 0);
        EXPECT_EQ(c.fSampleHeaders[1].fOriginalPitch, 36);
        EXPECT_EQ(c.fInstrumentGenerators[1].GetSignedAmount(), -500);
        EXPECT_EQ(c.fInstrumentGenerators[4].GetSignedAmount(), 500);
        // The pair comes back as one stereo sample.
        NSTrasko::CMemoryMedia media(int64_t(read.bytes.size()), read.bytes.data());
        const auto pair = NSTrasko::ExtractSoundFontStereoSample(media, c.fSampleHeaders[0], c.fSampleHeaders[1], 16);
        EXPECT_EQ(pair->GetFrameCount(), c.fSampleHeaders[0].fEnd - c.fSampleHeaders[0].fStart);
    }

    // A long bank name: 20 bytes for preset and instrument, sample names of at most 20 with a
    // suffix; 98 stereo items give 184 samples.
    const TLoopFixture many(14, true, 16, 11025);
    Export(many, true, "A rather long bank name.sf2", kSoundFontFileType, 11025, 16, false);
    const TBank read = ReadBank(fPath / "A rather long bank name.sf2");
    const NSTrasko::TSoundFontBankContent& c = read.bank->GetContent();
    EXPECT_EQ(c.fBankName, u"A rather long bank name.sf2");
    ASSERT_FALSE(c.fPresetHeaders.empty());
    EXPECT_EQ(c.fPresetHeaders[0].fName, u"A rather long bank n");
    ASSERT_FALSE(c.fInstrumentHeaders.empty());
    EXPECT_EQ(c.fInstrumentHeaders[0].fName, u"A rather long bank n");
    ASSERT_EQ(c.fSampleHeaders.size(), 184u + 1);
    EXPECT_EQ(c.fSampleHeaders[0].fName, u"A rather long  001 L"); // 14 characters of the name, then " 001"
    EXPECT_EQ(c.fSampleHeaders[183].fName, u"A rather long  092 R");
    EXPECT_EQ(c.fSampleHeaders[183].fOriginalPitch, 127);
}

// fluidsynth loads the exported bank and plays its companion MIDI file: the slices come back
// where the notes fall (aubioonset finds an onset at every note), not silence.
TEST_F(SamplerExportTest, FluidsynthPlaysTheBankOnItsKeys)
{
    const TLoopFixture loop(1, true);
    Export(loop, true, "Beat.sf2", kSoundFontFileType, 44100, 16, true);
    ASSERT_TRUE(fs::exists(fPath / "Beat.mid"));
    const std::string out = RunCommand("fluidsynth -ni -R 0 -C 0 -g 1 -r 44100 -F " + Path("played.wav") + " " +
                                       Path("Beat.sf2") + " " + Path("Beat.mid") + " 2>&1; echo status=$?");
    ASSERT_NE(out.find("status=0"), std::string::npos) << out;
    const std::string stats = RunCommand("sox " + Path("played.wav") + " -n stat 2>&1");
    EXPECT_GT(NumberAfter(stats, "RMS     amplitude:"), 0.02) << stats;

    std::vector<double> onsets;
    std::istringstream lines(RunCommand("aubioonset -i " + Path("played.wav") + " 2>/dev/null"));
    for (double t = 0; lines >> t;)
        onsets.push_back(t);
    const std::unique_ptr<CExporter> exporter = loop.MakeExporter(true);
    const double secondsPerTick = 60.0 / (loop.sequencer.GetTempo() / 1000.0) / 15360.0;
    for (int32_t i = 0; i < exporter->GetItemCount(); ++i) {
        const double note = exporter->GetItemInfo(i).fStart * secondsPerTick;
        const bool found =
            std::any_of(onsets.begin(), onsets.end(), [&](double t) { return std::fabs(t - note) < 0.03; });
        EXPECT_TRUE(found) << "no onset near " << note;
    }
}

} // namespace
