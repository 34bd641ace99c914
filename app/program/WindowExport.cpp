// The document window's side of the export: the save dialog's answer handed to the document's
// export (its questions about the chosen file and the slices the type leaves out, as in every entry
// of the export), the export settings round trip and the export itself.
#include "app/program/CTavorin.h"
#include "app/program/CTavorinWindow.h"

#include "app/dialogs/ExportSettingsDialog.h"

#include "document/CTavorinDocument.h"
#include "document/DocumentExport.h"
#include "formats/export/ExportFileTypes.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace NSTavorin {

using namespace NSSkarv;

uint32_t CTavorinWindow::FileChosen(const char* url, const TFileTypeDescription* chosenType)
{
    try {
        if (!url || !chosenType)
            return kSkarvInvalidArgument;
        NSArkel::TFileType type{};
        std::copy_n(chosenType->fExtensions, 1024, type.fExtensions);
        type.fExtensions[1024] = 0;
        type.fTypeCode = chosenType->fTypeCode;

        // The file the user chose is refused (with the export's words) or asked about before
        // anything else is asked; the save dialog left that to the program. Cancel throws.
        const NSArkelSupport::CRobustFileSpec destination(std::string(url, strnlen(url, 65536)));
        std::optional<CChosenExportFile> chosen = ChooseExportFile(*fDocument, destination, type);
        if (!chosen)
            return kSkarvSuccess;
        if (NeedsExportSettings(type)) {
            fPendingExport = std::move(chosen);
            NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->PostMessage(
                CTavorin::kExportSettingsMessage, reinterpret_cast<uint64_t>(fDocument.get())));
        } else {
            ExportDocument(*fDocument, *chosen, 44100, 16, true);
        }
        if (HasPreferences())
            GetPreferences()->SetLastExportExtension(
                NSArkelSupport::GetFirstExtension(NSArkelSupport::GetExtensionList(type)));
        return kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

uint32_t CTavorinWindow::Cancelled() { return kSkarvSuccess; }

void CTavorinWindow::ShowExportSettings()
{
    if (!fPendingExport)
        return;
    const NSArkel::TFileType& type = fPendingExport->GetType();
    CExportSettingsDialog::Run(GetExportSampleRates(type), GetExportBitDepths(type), GetDialogParent(), this);
}

void CTavorinWindow::ExportWithSettings(uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    if (!fPendingExport)
        return;
    ExportDocument(*fDocument, *fPendingExport, sampleRate, bitDepth, writeMIDIFile);
    fPendingExport.reset();
}

void CTavorinWindow::ExportCancelled() { fPendingExport.reset(); }

} // namespace NSTavorin
