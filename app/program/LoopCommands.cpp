#include "app/program/LoopCommands.h"

#include "app/program/CTavorinWindow.h"
#include "app/shell/CPreferences.h"
#include "app/shell/FileTypeTable.h"
#include "app/shell/ResourceIDs.h"

#include "document/CTavorinDocument.h"
#include "document/commands/CommandTexts.h"
#include "document/commands/DocumentUndoableAK.h"

#include "formats/export/CFileExporter.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/arkel/FileTypes.h"
#include "bindings/arkel/StoredFileSpecs.h"

#include "base/Exceptions.h"
#include "base/FileURL.h"
#include "base/UTF8.h"

namespace NSTavorin {

namespace {

const NSTrasko::TResourceID kExportSoundTitle = AppString(12);
constexpr uint32_t kExportDialogKey = NSTrasko::MakeFourCharCode("XDLG");

// The proposed name in the document's folder, where the save dialog then starts; the name
// alone for a document without a file. The folder is the path's bytes as the file library's text
// carries them, whatever they are.
std::u16string InDocumentFolder(const CTavorinDocument& document, const std::u16string& name)
{
    const std::shared_ptr<NSArkel::IFileSpec> file = document.GetFile();
    std::string path;
    if (!file || !NSFileURL::DecodeFileURL(NSArkelSupport::GetFileURL(file.get()), path))
        return name;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return name;
    return NSTextPackage::PathBytesToUTF16(path.substr(0, slash + 1)) + name;
}

} // namespace

void ExportSound(CTavorinDocument& document)
{
    if (!NSDocumentUndoableAK::EnsureLoopLength(document))
        throw NSCorvel::XSilentAbort("use aborted specify length dialog");
    if (document.GetExportItemCount() == 0) {
        NSSkarvUtils::ShowAlert(NSCommandTexts::kNothingToExportAlert);
        throw NSCorvel::XSilentAbort("nothing to export");
    }
    // The document's own name made valid as every name an export makes, so that the proposal
    // always is one the export can take (the title's escapes would put a backslash in it).
    std::u16string base, extension;
    NSArkelSupport::SplitFileNameExtension(document.GetName(), base, extension);
    const std::u16string defaultName = InDocumentFolder(
        document, MakeValidFileName(base + (HasPreferences() ? GetPreferences()->GetLastExportExtension() : u"")));
    const std::vector<NSSkarv::TFileTypeDescription> types = GetExportFileTypes();
    CTavorinWindow* window = FindDocumentWindow(document);
    NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->ShowSaveAsDialog(
        window, kExportDialogKey, window ? window->GetDialogParent() : 0, NSSkarv::kModalWindowAttached,
        defaultName.c_str(), types.data(), uint32_t(types.size()),
        NSSkarvUtils::LoadResourceText(kExportSoundTitle).c_str()));
}

} // namespace NSTavorin
