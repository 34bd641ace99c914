#pragma once
// The SoundFont 2 export format: one bank holding every item (at most 92) on keys from 36.
#include "formats/export/CABCExportFileFormat.h"

namespace NSTavorin {

class CSoundFontFileFormat : public CABCExportFileFormat
{
public:
    CSoundFontFileFormat();
    // Failures pass on to the export framework; the destination is replaced only on success.
    void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                NSTrasko::IProgressReporter& operation) override;
    // The bank's size, with `sizes` (its one file is the chosen one).
    bool CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes) override;
};

} // namespace NSTavorin
