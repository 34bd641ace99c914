#pragma once
// The AIFF and WAV export formats: one sound file per export item through the AIFF or WAV
// library, with loop points for a one-sample export, instrument data and the loop's tempo.
#include <cstdint>

#include "formats/export/CABCExportFileFormat.h"

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

constexpr uint8_t kNoRootKey = 255;

// Throws XExportFileRefused when the item, rendered, would make a file larger than its type (AIFF
// or WAV) holds at that bit depth; nothing is rendered.
void CheckSoundItemSize(CExporter& exporter, uint32_t item, bool aiff, uint32_t bitDepth);

class CAIFFFileFormat : public CABCPureSoundFileFormat
{
public:
    CAIFFFileFormat();
    void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                NSTrasko::IProgressReporter& operation) override;
    bool CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes) override;
    void WriteSliceFile(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                        NSTrasko::IProgressReporter& operation) override;
    // Renders the item and writes it as an AIFF file onto the media.
    void WriteSoundFile(CExporter& exporter, uint32_t item, NSTrasko::CMedia& media,
                        NSTrasko::IProgressReporter& operation);
};

class CWAVFileFormat : public CABCPureSoundFileFormat
{
public:
    CWAVFileFormat();
    void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                NSTrasko::IProgressReporter& operation) override;
    bool CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes) override;
    void WriteSliceFile(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                        NSTrasko::IProgressReporter& operation) override;
    // The same with the root key of the instrument data (kNoRootKey: 60).
    void WriteSliceFileWithRootKey(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                                   NSTrasko::IProgressReporter& operation, uint8_t rootKey);
    void WriteSoundFile(CExporter& exporter, uint32_t item, NSTrasko::CMedia& media,
                        NSTrasko::IProgressReporter& operation, uint8_t rootKey);
};

} // namespace NSTavorin
