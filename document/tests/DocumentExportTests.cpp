#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "base/Exceptions.h"
#include "base/tests/TestCommands.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"
#include "bindings/arkel/ArkelHandles.h"
#include "document/DocumentExport.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportFileTypes.h"

namespace fs = std::filesystem;
using namespace NSTavorin;

namespace NSDocumentTest {
namespace {

class DocumentExportTest : public CDocumentFixture
{
protected:
    void SetUp() override
    {
        fPath = fs::temp_directory_path() / "document-export";
        fs::remove_all(fPath);
        fs::create_directories(fPath);
        fFolder = NSArkelSupport::CreateDirSpecFromWinPath(NSTextPackage::UTF8ToUnicode(fPath.string() + "/"));
    }
    NSArkelSupport::CRobustFileSpec Destination(const std::u16string& name) const
    {
        return NSArkelSupport::CRobustFileSpec(fFolder.get(), name);
    }
    size_t FileCount() const { return size_t(std::distance(fs::directory_iterator(fPath), fs::directory_iterator())); }

    fs::path fPath;
    NSArkelSupport::TDirSpecPtr fFolder;
};

// The export runs with audio suspended, each slice a file.
TEST_F(DocumentExportTest, ExportsWithAudioSuspended)
{
    CTavorinDocument& document = OpenDrumLoop();
    const int32_t items = document.CreateExporter()->GetItemCount();
    ASSERT_GT(items, 2);
    int deepest = 0;
    fServices.SetStopRequester([&] {
        deepest = std::max(deepest, fHost.fSuspendDepth);
        return false;
    });
    ExportDocument(document, Destination(u"Drums.wav"), kWAVFileType, 22050, 16, true);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(fHost.fSuspendDepth, 0);
    EXPECT_EQ(FileCount(), size_t(items) + 1); // and the MIDI file
    EXPECT_TRUE(fs::exists(fPath / "Drums 001.wav"));
    EXPECT_TRUE(fServices.GetShownAlerts().empty());
}

// More slices than a SoundFont maps to keys: Cancel ends without a file, OK uses the first 92.
TEST_F(DocumentExportTest, AsksBeforeLeavingSlicesOut)
{
    CTavorinDocument& document = Open(MakeLoopSample(14, false));
    auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    sequence->SetSensitivity(99);
    document.SwapSliceSequence(sequence);
    const int32_t items = document.CreateExporter()->GetItemCount();
    ASSERT_GT(items, 92);
    fServices.SetAlertAnswer(kAnswerSecondLastButton);
    EXPECT_THROW(ExportDocument(document, Destination(u"Kit.sf2"), kSoundFontFileType, 11025, 16, false),
                 NSCorvel::XAbort);
    ASSERT_EQ(fServices.GetShownAlerts().size(), 1u);
    EXPECT_EQ(fServices.GetShownAlerts()[0].GetIndex(), kAlertTooManySlices);
    const std::u16string count = NSTextPackage::IntegerToDecimalText(items);
    EXPECT_EQ(fServices.GetAlertArguments()[0], (std::vector<std::u16string>{count, u"92", u"92"}));
    EXPECT_EQ(FileCount(), 0u);

    fServices.SetAlertAnswer(kAnswerLastButton);
    ExportDocument(document, Destination(u"Kit.sf2"), kSoundFontFileType, 11025, 16, false);
    EXPECT_EQ(FileCount(), 1u);
}

// The first loop length, given with preview off as a loop opens, makes the preview tempo the
// loop's own; an export renders at the preview tempo, so the files carry the tempo the window shows.
TEST_F(DocumentExportTest, TheFirstLoopLengthGivesTheExportTheLoopsTempo)
{
    CSyntheticLoop made = MakeDrumLoop(1, 44100, true, 96.0, 16);
    made.sample->SetLoop(2, 0, uint32_t(made.sample->GetFrameCount()));
    CTavorinDocument& document = Open(std::move(made.sample));
    namespace Undoable = NSDocumentUndoableAK;
    Undoable::SetSensitivity(document, 60);
    ASSERT_FALSE(document.IsPreviewOn());
    Undoable::SetLoopLengthBars(document, 1);
    EXPECT_NEAR(document.GetPreviewTempo(), 96000u, 20u);
    EXPECT_NEAR(document.GetOriginalTempo(), 96000u, 20u);

    // The flag is set while each slice is a file of its own.
    if (document.IsExportAsOneSample())
        Undoable::ToggleExportAsOneSample(document);
    ExportDocument(document, Destination(u"Loop.wav"), kWAVFileType, 44100, 16, true);
    ASSERT_TRUE(fs::exists(fPath / "Loop 001.wav"));
    // One bar of 4/4 at 96 BPM is 2.5 s: the loop ends there.
    const std::string info = NSTestSupport::RunCommand("sndfile-info '" + (fPath / "Loop 001.wav").string() + "' 2>&1");
    EXPECT_NEAR(NSTestSupport::NumberAfter(info, "End :"), 110250 - 1, 2) << info;
    // 625000 microseconds a quarter note is 96 BPM.
    const std::string csv = NSTestSupport::RunCommand("midicsv '" + (fPath / "Loop.mid").string() + "'");
    EXPECT_NEAR(NSTestSupport::NumberAfter(csv, "Tempo,"), 625000, 150) << csv;

    // Later lengths leave the tempo alone.
    Undoable::SetPreviewTempo(document, 101000);
    Undoable::SetLoopLengthBars(document, 2);
    EXPECT_EQ(document.GetPreviewTempo(), 101000u);
}

} // namespace
} // namespace NSDocumentTest
