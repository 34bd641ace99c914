#pragma once
// The base of every export format, and of the formats that write one sound file per export
// item: key mapping, the rates and depths a format can write and the chosen ones, and whether
// the companion MIDI file is written too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/export/ExportFileTypes.h"

class CExporter;

namespace NSArkelSupport {
class CRobustFileSpec;
class CSafeFile;
class CSafeFileBatch;
} // namespace NSArkelSupport

namespace NSTrasko {
class IProgressReporter;
}

namespace NSTavorin {

class CABCExportFileFormat
{
public:
    virtual ~CABCExportFileFormat() = default;
    // Writes every file of the export; failures of single items are reported inside.
    virtual void Export(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                        NSTrasko::IProgressReporter& operation) = 0;
    // The files Export writes for the items (each item's or sample's; not the chosen one), checked
    // as Export checks them before its first question or write: where each is written and, with
    // `sizes`, whether its sound fits at the set depth and the exporter's rate. A refusal is shown
    // with the alert Export shows for it, and answers false.
    virtual bool CheckFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination, bool sizes);

    void SetSampleRate(uint32_t rate) { fSampleRate = rate; }
    uint32_t GetSampleRate() const { return fSampleRate; }
    void SetBitDepth(uint32_t depth) { fBitDepth = depth; }
    uint32_t GetBitDepth() const { return fBitDepth; }
    void SetWriteMIDIFile(bool write) { fWriteMIDIFile = write; }
    bool GetWriteMIDIFile() const { return fWriteMIDIFile; }
    bool HasKeyMapping() const { return fKeyMapping; }
    uint8_t GetBaseNote() const { return fBaseNote; }
    uint32_t GetMaxKeyCount() const { return fKeyCount; }
    void SetKeyMapping(uint8_t baseNote, uint32_t keyCount);
    const std::vector<uint32_t>& GetSupportedSampleRates() const { return fSampleRates; }
    const std::vector<uint32_t>& GetSupportedBitDepths() const { return fBitDepths; }

protected:
    CABCExportFileFormat() = default;
    // The first value added becomes the current one.
    void AddSampleRate(uint32_t rate);
    void AddBitDepth(uint32_t depth);
    void AddStandardSampleRates();

private:
    bool fKeyMapping{false};
    uint8_t fBaseNote{kExportBaseNote};
    uint32_t fKeyCount{0};
    std::vector<uint32_t> fSampleRates;
    std::vector<uint32_t> fBitDepths;
    uint32_t fSampleRate{0};
    uint32_t fBitDepth{0};
    bool fWriteMIDIFile{true};
};

class CABCPureSoundFileFormat : public CABCExportFileFormat
{
public:
    // One item into one new file; throws on failure.
    virtual void WriteSliceFile(CExporter& exporter, uint32_t item, const NSArkelSupport::CRobustFileSpec& file,
                                NSTrasko::IProgressReporter& operation) = 0;
    // While set, item files of the batch's folder are written through it (the caller keeps it
    // alive and finishes it); null: each file on its own.
    void SetFileBatch(NSArkelSupport::CSafeFileBatch* batch) { fFileBatch = batch; }

protected:
    // The rates up to 96000 Hz, 16 and 24 bits.
    CABCPureSoundFileFormat();
    // Every item into a numbered file of the type beside the destination, asking before each
    // existing file is replaced; a failure shows the item alert and, like a cancel or a stop,
    // ends the export with XAbort.
    void ExportEachItem(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                        const NSArkel::TFileType& type, NSTrasko::IProgressReporter& operation);
    // CheckFiles for the items' files of the type.
    bool CheckEachItem(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                       const NSArkel::TFileType& type, bool sizes) const;
    // The safe file for an item, through the batch while one is set.
    std::unique_ptr<NSArkelSupport::CSafeFile> CreateItemFile(const NSArkelSupport::CRobustFileSpec& file,
                                                              uint32_t typeCode) const;

private:
    // Each item's file checked (its place and, with `sizes`, its size) before anything is asked or
    // written; a refusal throws, `name` naming the item it concerns.
    void CheckItemFiles(CExporter& exporter, const NSArkelSupport::CRobustFileSpec& destination,
                        const NSArkel::TFileType& type, bool sizes, std::u16string& name) const;

    NSArkelSupport::CSafeFileBatch* fFileBatch{nullptr};
};

} // namespace NSTavorin
