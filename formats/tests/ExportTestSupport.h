#pragma once
// A sliced loop for export tests: a synthetic drum loop, slices at its hits and a sequencer
// over both, from which tests build exporters.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/TextConversion.h"
#include "base/tests/UnnamedFiles.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "engine/CExporter.h"
#include "formats/export/CFileExporter.h"
#include "framework/tests/FakeProgramServices.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/tests/SyntheticLoop.h"

struct TLoopFixture
{
    explicit TLoopFixture(int32_t bars = 1, bool stereo = true, uint32_t depth = 16, uint32_t rate = 44100,
                          double bpm = 120.0)
        : loop(MakeDrumLoop(bars, rate, stereo, bpm, depth)), sequence(loop.sample.get()), sequencer(loop.sample.get())
    {
        sequence.SetSensitivity(99);
        for (int32_t onset : loop.onsets)
            sequence.InsertSlice(CSlice(onset, 32767));
        sequence.UpdateSliceLengths();
        sequencer.SetBars(static_cast<uint32_t>(bars));
        sequencer.SetSliceSequence(&sequence);
        sequencer.SetTempo(sequencer.CalcLoopTempo());
    }

    // Set: one item per slice; clear: the whole loop as one item.
    std::unique_ptr<CExporter> MakeExporter(bool perSlice, bool cropToLoop = true) const
    {
        return std::make_unique<CExporter>(sequencer, perSlice, cropToLoop);
    }

    CSyntheticLoop loop;
    CSliceSequence sequence;
    CTavorinSequencer sequencer;
};

// A fresh empty folder under the test's temporary folder, named after `name` and this run's own:
// two runs at once never share one.
inline std::filesystem::path MakeTestFolder(const std::string& name)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    std::string pattern = (base / (name + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::filesystem::filesystem_error("mkdtemp", base, std::error_code(errno, std::generic_category()));
    return pattern;
}

inline void WriteFileBytes(const std::filesystem::path& path, const uint8_t* bytes, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
}

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::u16string U16(const std::string& text) { return NSTextPackage::UTF8ToUnicode(text); }

// A fresh folder per test, reached through the file library, and fake program services that
// record the alerts an export shows.
class CExportFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        fPath = MakeTestFolder(std::string(info->test_suite_name()) + "-" + info->name());
        fFolder = NSArkelSupport::CreateDirSpecFromWinPath(U16(fPath.string() + "/"));
    }

    // A failed test's folder stays to be looked at.
    void TearDown() override
    {
        std::error_code ignored;
        if (!HasFailure())
            std::filesystem::remove_all(fPath, ignored);
    }

    NSArkelSupport::CRobustFileSpec Destination(const std::string& name) const
    {
        return NSArkelSupport::CRobustFileSpec(fFolder.get(), U16(name));
    }

    // Exports the loop through the file exporter, as the document window does.
    void Export(const TLoopFixture& loop, bool perSlice, const std::string& name, const NSArkel::TFileType& type,
                uint32_t rate, uint32_t depth, bool midi, bool cropToLoop = true)
    {
        const std::unique_ptr<CExporter> exporter = loop.MakeExporter(perSlice, cropToLoop);
        NSTavorin::CFileExporter(*exporter).Export(Destination(name), type, rate, depth, midi);
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fPath))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The sizes of the save temporaries being written in the folder: those under a name, and the
    // files without a name made there that this process holds open.
    std::vector<uint64_t> Temporaries() const
    {
        return NSTestSupport::FileSizes(NSTestSupport::SaveTemporaries(fPath));
    }

    std::vector<int32_t> AlertEntries() const
    {
        std::vector<int32_t> entries;
        for (const NSTrasko::TResourceID& id : fServices.GetShownAlerts())
            entries.push_back(id.GetIndex());
        return entries;
    }

    // The file's path quoted for a shell command.
    std::string Path(const std::string& name) const
    {
        std::string quoted = "'";
        quoted += (fPath / name).string();
        quoted += '\'';
        return quoted;
    }

    NSTestSupport::CFakeProgramServices fServices;
    std::filesystem::path fPath;
    NSArkelSupport::TDirSpecPtr fFolder;
};
