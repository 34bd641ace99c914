#include "app/program/DocumentOpening.h"

#include "app/program/CTavorinWindow.h"
#include "app/program/ErrorAlerts.h"
#include "app/shell/FileTypeTable.h"
#include "app/shell/ResourceIDs.h"

#include "document/CSoundFileReader.h"
#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/FileOpening.h"
#include "engine/CABCWaveSample.h"
#include "engine/CWavePlayer.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/FileDialogs.h"
#include "gui/glue/ResourceText.h"

#include "base/FileURL.h"
#include "base/TextConversion.h"

#include <new>
#include <optional>

namespace NSTavorin {

namespace {

bool gOpenCommandRunning = false;

const NSTrasko::TResourceID kOpenDialogTitle = AppString(10);
const NSTrasko::TResourceID kReadingFileText = AppString(23); // "Reading sound file…"

// The file's name as the user is shown it: each byte that is no text as U+FFFD, control
// characters escaped; for a URL whose folder is gone, its last part.
std::u16string GetShownName(const NSArkelSupport::CRobustFileSpec& file)
{
    try {
        return NSTextPackage::PathToDisplayText(file.GetName());
    } catch (...) {}
    try {
        std::string path;
        const std::string url = file.GetURL();
        if (!NSFileURL::DecodeFileURL(url, path))
            path = url;
        return NSTextPackage::PathToDisplayText(NSTextPackage::PathToUnicode(path.substr(path.find_last_of('/') + 1)));
    } catch (...) {
        return {};
    }
}

// The alert with the file's name in quotes: the lists' texts say what happened, the name says to
// which of the files. It is the first line of the message, or the title of an alert without one.
void ShowFileAlert(NSTrasko::TResourceID alert, const std::u16string& name)
{
    const std::u16string markup = NSSkarvUtils::LoadAlertText(alert);
    const size_t icon = markup.find(u']');
    if (icon == std::u16string::npos || name.empty()) {
        NSSkarvUtils::ShowAlert(alert);
        return;
    }
    const bool titled = icon + 1 < markup.size() && markup[icon + 1] == u'[';
    const size_t title = titled ? markup.find(u']', icon + 1) : std::u16string::npos;
    const std::u16string named = titled && title != std::u16string::npos
                                     ? markup.substr(0, title + 1) + u"\u201C^0\u201D\n" + markup.substr(title + 1)
                                     : markup.substr(0, icon + 1) + u"[\u201C^0\u201D]" + markup.substr(icon + 1);
    NSSkarvUtils::RunAlert(named, {name}, false);
}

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
        const std::u16string name = GetShownName(file);
        std::unique_ptr<CTavorinDocument> document;
        bool loopFile = false;
        std::optional<NSTrasko::TResourceID> refused;
        {
            // The whole open is one lengthy operation: from the first byte read, its window comes
            // up after the delay and Stop ends it.
            const std::u16string reading = NSSkarvUtils::LoadResourceText(kReadingFileText);
            CTavorinLengthyOperation operation(reading, true);
            operation.SetProgressText(reading);
            TOpenedFile opened = OpenDocumentFile(file, name, operation);
            refused = opened.fAlert;
            loopFile = opened.fReader && opened.fReader->IsLoopFile();
            document = std::move(opened.fDocument);
            if (document)
                document->SetFile(*opened.fFile);
        }
        // Loop files bring their own settings; sound files get the locator question and the
        // preview tempo of their window.
        if (document)
            OpenDocumentWindow(document, loopFile);
        else if (refused)
            ShowFileAlert(*refused, name);
    } catch (const std::bad_alloc&) {
        NSSkarvUtils::ShowAlert(kOutOfMemoryAlert);
    } catch (const std::exception& failure) {
        // A support library that could not be opened is named; anything else is ours.
        if (!ShowLibraryFailureAlert(&failure)) {
            try {
                NSSkarvUtils::ShowAlert(kInternalErrorAlert);
            } catch (...) {}
        }
    } catch (...) {
        try {
            NSSkarvUtils::ShowAlert(kInternalErrorAlert);
        } catch (...) {}
    }
}

} // namespace NSTavorin
