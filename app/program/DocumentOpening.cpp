#include "app/program/DocumentOpening.h"

#include "app/program/CTavorinWindow.h"
#include "app/shell/FileTypeTable.h"
#include "app/shell/ResourceIDs.h"

#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "engine/CABCWaveSample.h"
#include "engine/CWavePlayer.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/FileDialogs.h"
#include "gui/glue/ResourceText.h"

#include "bindings/arkel/COpenFile.h"

#include <new>

namespace NSTavorin {

namespace {

bool gOpenCommandRunning = false;

constexpr NSTrasko::TResourceID kOpenDialogTitle = AppString(10);
constexpr NSTrasko::TResourceID kReadingFileText = AppString(23); // "Reading sound file…"

} // namespace

void CreateEmptyDocumentWindow()
{
    CTavorinDocument::TSampleHolder sample(CABCWaveSample::Create(44100, 1, false, 16));
    sample->SetLoop(2, 0, 1);
    const std::u16string name = NSSkarvUtils::LoadResourceText(kUntitledText);
    auto document = std::make_unique<CTavorinDocument>(sample, name, true);
    OpenDocumentWindow(document, false);
}

bool IsOpenCommandRunning() { return gOpenCommandRunning; }

void RunOpenDocumentCommand()
{
    if (gOpenCommandRunning)
        return;
    gOpenCommandRunning = true;
    try {
        CWavePlayer::GetInstance().Stop();
        std::vector<NSSkarv::TFileTypeDescription> types;
        for (const TFileTypeTableEntry& entry : GetOpenFileTypes())
            types.push_back(MakeFileTypeDescription(entry));
        const auto chosen = NSSkarvUtils::DoBlockingAppModalOpenDialog(NSSkarvUtils::LoadResourceText(kOpenDialogTitle),
                                                                       types, true, 0);
        for (const auto& file : chosen)
            OpenDocumentFromFile(*file);
    } catch (...) {
        gOpenCommandRunning = false;
        throw;
    }
    gOpenCommandRunning = false;
}

void OpenDocumentFromFile(const NSArkelSupport::CRobustFileSpec& file)
{
    try {
        const NSArkelSupport::TFileSpecPtr spec = file.GetFileSpec();
        NSArkelSupport::COpenFile media(spec.get());
        std::unique_ptr<CTavorinDocument> document;
        {
            CSoundFileReader reader(&media);
            // A sound file of a format the program does not read is refused with the reason.
            NSTrasko::TResourceID refused{};
            if (!reader.IsLoopFile() && !reader.CheckReadable(refused)) {
                NSSkarvUtils::ShowAlert(refused);
                return;
            }
            CTavorinLengthyOperation operation(NSSkarvUtils::LoadResourceText(kReadingFileText), true);
            CTavorinDocument::TSampleHolder sample = reader.Read(&operation);
            media.SetPosition(0);
            // Loop files bring their slices and settings; sound files are analysed and, with
            // keep-settings off, get the locator question and the preview tempo of their window.
            if (reader.IsLoopFile())
                document = std::make_unique<CTavorinDocument>(sample, file.GetName(), media);
            else
                document = std::make_unique<CTavorinDocument>(sample, file.GetName(), false);
            document->SetFile(*spec);
            OpenDocumentWindow(document, reader.IsLoopFile());
        }
    } catch (const std::bad_alloc&) {
        NSSkarvUtils::ShowAlert(kOutOfMemoryAlert);
    } catch (...) {
        try {
            NSSkarvUtils::ShowAlert(kInternalErrorAlert);
        } catch (...) {}
    }
}

} // namespace NSTavorin
