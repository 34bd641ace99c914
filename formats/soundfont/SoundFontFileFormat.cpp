/*
 * Connects the bank writer to the export framework. The constructor declares the keys, rates and
 * the single bit depth on offer, CheckFiles tests the size ahead of the export, and Export writes
 * through a safe file that takes the destination's place at Commit.
 */
#include "formats/soundfont/SoundFontFileFormat.h"

#include <exception>

#include "base/TextConversion.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "formats/export/ExportAlerts.h"
#include "formats/export/ExportErrors.h"
#include "framework/ProgramServices.h"
#include "formats/soundfont/SoundFontExport.h"

namespace NSTavorin {

CSoundFontFileFormat::CSoundFontFileFormat()
{
    SetKeyMapping(kExportBaseNote, kExportMaxKeyCount);
    AddStandardSampleRates();
    AddBitDepth(16);
}

void CSoundFontFileFormat::Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                                  NSTrasko::IProgressReporter& operation)
{
    NSArkelSupport::CSafeFile file(destination, kTavorinCreatorCode, kSoundFontFileType.fTypeCode);
    WriteLoopAsSoundFont(exporter, file.GetMedia(), NSTextPackage::UnicodeToANSI(destination.GetName(), '_'),
                         operation);
    // The bank replaces the file unless the stop came first.
    if (!operation.BeginCommit())
        ThrowUserStop();
    file.Commit();
}

// A failure is reported here and not thrown, so a caller that gets false has no alert left to
// show. Without `sizes` nothing is checked.
bool CSoundFontFileFormat::CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                                      bool sizes)
{
    try {
        if (sizes)
            CheckSoundFontSize(exporter);
        return true;
    } catch (...) {
        // As the export says it.
        ReportExportFailure(std::current_exception(), kSoundExportFailureAlerts, destination.GetName());
        return false;
    }
}

} // namespace NSTavorin
