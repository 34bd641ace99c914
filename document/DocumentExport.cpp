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

namespace NSTavorin {

void ExportDocument(CTavorinDocument& document, const NSArkelSupport::CRobustFileSpec& destination,
                    const NSArkel::TFileType& type, uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile)
{
    const std::unique_ptr<CExporter> exporter = document.CreateExporter();
    const uint32_t items = uint32_t(std::max(exporter->GetItemCount(), 0));
    const uint32_t limit = GetMaxSliceCount(type);
    if (limit >= 1 && items > limit) {
        const std::u16string count = NSTextPackage::IntegerToDecimalText(items);
        const std::u16string usable = NSTextPackage::IntegerToDecimalText(limit);
        // Cancel, OK.
        if (ShowExportAlert(kAlertTooManySlices, {count, usable, usable}) != kAnswerLastButton)
            ThrowExportAbort("too many slices");
    }
    if (!NeedsExportSettings(type)) {
        sampleRate = 44100;
        bitDepth = 16;
        writeMIDIFile = true;
    }
    CAudioSuspension suspension;
    CFileExporter(*exporter).Export(destination, type, sampleRate, bitDepth, writeMIDIFile);
}

} // namespace NSTavorin
