#include "app/program/LoopCommands.h"

#include "app/program/CTavorinWindow.h"
#include "app/shell/CPreferences.h"
#include "app/shell/FileTypeTable.h"
#include "app/shell/ResourceIDs.h"

#include "document/CTavorinDocument.h"
#include "document/commands/CommandTexts.h"
#include "document/commands/DocumentUndoableAK.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/arkel/FileTypes.h"

#include "base/Exceptions.h"

namespace NSTavorin {

namespace {

constexpr NSTrasko::TResourceID kExportSoundTitle = AppString(12);
constexpr uint32_t kExportDialogKey = NSTrasko::MakeFourCharCode("XDLG");

} // namespace

void ExportSound(CTavorinDocument& document)
{
    if (!NSDocumentUndoableAK::EnsureLoopLength(document))
        throw NSCorvel::XSilentAbort("use aborted specify length dialog");
    if (document.GetExportItemCount() == 0) {
        NSSkarvUtils::ShowAlert(NSCommandTexts::kNothingToExportAlert);
        throw NSCorvel::XSilentAbort("nothing to export");
    }
    std::u16string base, extension;
    NSArkelSupport::SplitFileNameExtension(document.GetTitle(), base, extension);
    const std::u16string defaultName = base + (HasPreferences() ? GetPreferences()->GetLastExportExtension() : u"");
    const std::vector<NSSkarv::TFileTypeDescription> types = GetExportFileTypes();
    CTavorinWindow* window = FindDocumentWindow(document);
    NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->ShowSaveAsDialog(
        window, kExportDialogKey, window ? window->GetDialogParent() : 0, NSSkarv::kModalWindowAttached,
        defaultName.c_str(), types.data(), uint32_t(types.size()),
        NSSkarvUtils::LoadResourceText(kExportSoundTitle).c_str()));
}

} // namespace NSTavorin
