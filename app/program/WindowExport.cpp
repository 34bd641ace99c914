// The document window's side of the export: the save dialog's answer, the slice limit of the
// chosen type, the export settings round trip and the hand-over to the file exporter.
#include "app/program/CTavorin.h"
#include "app/program/CTavorinWindow.h"

#include "app/dialogs/ExportSettingsDialog.h"

#include "document/CTavorinDocument.h"
#include "document/DocumentHost.h"
#include "engine/CExporter.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/ExportFileTypes.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/arkel/FileTypes.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include "base/TextFormatting.h"

#include <algorithm>
#include <cstring>

namespace NSTavorin {

using namespace NSSkarv;

namespace {

void Export(CTavorinDocument& document, const NSArkelSupport::CRobustFileSpec& destination,
            const NSArkel::TFileType& type, uint32_t rate, uint32_t depth, bool writeMIDIFile)
{
    const std::unique_ptr<CExporter> exporter = document.CreateExporter();
    CFileExporter(*exporter).Export(destination, type, rate, depth, writeMIDIFile);
}

} // namespace

uint32_t CTavorinWindow::FileChosen(const char* url, const TFileTypeDescription* chosenType)
{
    try {
        if (!url || !chosenType)
            return kSkarvInvalidArgument;
        NSArkel::TFileType type{};
        std::copy_n(chosenType->fExtensions, 1024, type.fExtensions);
        type.fExtensions[1024] = 0;
        type.fTypeCode = chosenType->fTypeCode;

        const std::string destination(url, strnlen(url, 65536));
        // The file the user chose, where the export writes it, is refused (with the export's words)
        // or asked about before anything else is asked; the save dialog left that to the program.
        if (WritesChosenFile(type)) {
            const NSArkelSupport::CRobustFileSpec chosen(destination);
            try {
                CheckExportFilePlace(chosen);
            } catch (...) {
                ReportExportFailure(std::current_exception(), kExportFailureAlerts, chosen.GetName());
                return kSkarvSuccess;
            }
            AskReplaceChosenFile(chosen);
        }
        const uint32_t limit = GetMaxSlicesForFileType(type);
        const uint32_t items = fDocument->GetExportItemCount();
        if (limit != 0 && items > limit) {
            const std::u16string usable = NSTextPackage::IntegerToDecimalText(limit);
            // Cancel, OK.
            if (ShowExportAlert(kAlertTooManySlices, {NSTextPackage::IntegerToDecimalText(items), usable, usable}) !=
                kAnswerLastButton)
                ThrowExportAbort("too many slices");
        }
        if (NeedsExportSettings(type)) {
            fPendingExportFileType = type;
            fPendingExportDestination = std::make_unique<NSArkelSupport::CRobustFileSpec>(destination);
            NSSkarvUtils::CheckSkarvResult(NSSkarvUtils::GetSkarv()->PostMessage(
                CTavorin::kExportSettingsMessage, reinterpret_cast<uint64_t>(fDocument.get())));
        } else {
            Export(*fDocument, NSArkelSupport::CRobustFileSpec(destination), type, 44100, 16, true);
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
    CExportSettingsDialog::Run(GetExportSampleRates(fPendingExportFileType), GetExportBitDepths(fPendingExportFileType),
                               GetDialogParent(), this);
}

void CTavorinWindow::ExportWithSettings(uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    if (!fPendingExportDestination)
        return;
    {
        CAudioSuspension suspension;
        Export(*fDocument, *fPendingExportDestination, fPendingExportFileType, sampleRate, bitDepth, writeMIDIFile);
    }
    fPendingExportDestination.reset();
}

void CTavorinWindow::ExportCancelled() { fPendingExportDestination.reset(); }

} // namespace NSTavorin
