#include "formats/soundfont/SoundFontFileFormat.h"

#include "base/TextConversion.h"
#include "bindings/arkel/CRobustFileSpec.h"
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

} // namespace NSTavorin
