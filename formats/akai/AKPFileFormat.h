#pragma once
// The sampler program export: one 16-bit WAV file per slice (at most 92) and the .akp program
// that maps slice n to key 36 + n and names the files in its zones.
#include "formats/export/CABCExportFileFormat.h"

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

class CAKPFileFormat : public CABCExportFileFormat
{
public:
    CAKPFileFormat();
    // The WAV files and the program take their names together once all are written; an export
    // that ends early writes none of them. Failures of the WAV files are shown here and end the
    // export with XAbort (as a cancel does); those of the program (opened before the samples)
    // pass to the caller.
    void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                NSTrasko::IProgressReporter& operation) override;
    // The samples' files beside the file the chosen one is saved as.
    bool CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes) override;
    void WriteProgram(CExporter& exporter, NSTrasko::CMedia& media, const NSArkelSupport::CRobustFileSpec& destination,
                      NSTrasko::IProgressReporter& operation);
};

} // namespace NSTavorin
