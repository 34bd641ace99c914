#pragma once
// The sampler program export: an .akp program mapping slice n to key 36 + n, then one 16-bit WAV
// file per slice (at most 92) that the program's zones name.
#include "formats/export/CABCExportFileFormat.h"

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

class CAKPFileFormat : public CABCExportFileFormat
{
public:
    CAKPFileFormat();
    // The program is committed before the first WAV file; failures of the WAV files are shown
    // here and leave what was written, then end the export with XAbort (as a cancel does).
    void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                NSTrasko::IProgressReporter& operation) override;
    void WriteProgram(CExporter& exporter, NSTrasko::CMedia& media, const NSArkelSupport::CRobustFileSpec& destination,
                      NSTrasko::IProgressReporter& operation);
};

} // namespace NSTavorin
