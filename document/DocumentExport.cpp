/*
 * Takes an export from the save dialog's answer to written files in two steps, first settling
 * refusals and questions, then writing. Each step makes its own exporter from the document and
 * drops it at the end, so only the destination and the type carry over between them.
 */
#include "document/DocumentExport.h"

#include <algorithm>
#include <memory>

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/DocumentHost.h"
#include "engine/CExporter.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "formats/export/ExportFileTypes.h"

namespace NSTavorin {

std::optional<CChosenExportFile> ChooseExportFile(CTavorinDocument& document,
                                                  const NSArkelSupport::CRobustFileSpec& destination,
                                                  const NSArkel::TFileType& type, const TExportSettings* settings)
{
    const std::unique_ptr<CExporter> exporter = document.CreateExporter();
    if (!CFileExporter(*exporter).CheckFiles(destination, type, settings))
        return std::nullopt;
    // The sound types write numbered files beside the chosen one and ask about each as they write.
    if (WritesChosenFile(type))
        AskReplaceChosenFile(destination);
    // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295 and
    // raise the question below.
    const uint32_t items = uint32_t(std::max(exporter->GetItemCount(), 0));
    const uint32_t limit = GetMaxSliceCount(type);
    // A limit of 0 skips the question. With a limit of 100, 100 items pass silently and 101 ask.
    if (limit >= 1 && items > limit) {
        const std::u16string count = NSTextPackage::IntegerToDecimalText(items);
        const std::u16string usable = NSTextPackage::IntegerToDecimalText(limit);
        // Cancel, OK.
        if (ShowExportAlert(kAlertTooManySlices, {count, usable, usable}) != kAnswerLastButton)
            ThrowExportAbort("too many slices");
    }
    return CChosenExportFile(destination, type);
}

void ExportDocument(CTavorinDocument& document, const CChosenExportFile& chosen, uint32_t sampleRate, uint32_t bitDepth,
                    bool writeMIDIFile)
{
    if (!NeedsExportSettings(chosen.GetType())) {
        sampleRate = 44100;
        bitDepth = 16;
        writeMIDIFile = true;
    }
    // Made before the suspension, so audio is held only for the export itself. On return or throw
    // the suspension ends first, then the exporter goes.
    const std::unique_ptr<CExporter> exporter = document.CreateExporter();
    CAudioSuspension suspension;
    CFileExporter(*exporter).Export(chosen.GetDestination(), chosen.GetType(), sampleRate, bitDepth, writeMIDIFile);
}

void ExportDocument(CTavorinDocument& document, const NSArkelSupport::CRobustFileSpec& destination,
                    const NSArkel::TFileType& type, uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    const TExportSettings settings{sampleRate, bitDepth, writeMIDIFile};
    // An empty result means the refusal was already shown, so nothing more is done.
    if (const std::optional<CChosenExportFile> chosen =
            ChooseExportFile(document, destination, type, NeedsExportSettings(type) ? &settings : nullptr))
        ExportDocument(document, *chosen, sampleRate, bitDepth, writeMIDIFile);
}

} // namespace NSTavorin
