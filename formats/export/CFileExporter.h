#pragma once
// Turns the sliced loop into files: a Standard MIDI File, or a sound export through the format
// of the chosen type (one file per item, a SoundFont bank or a sampler program), with the
// companion MIDI file. Existing files are asked about; failures are shown as alerts inside.
#include <cstdint>
#include <memory>
#include <string>

#include "bindings/arkel/CRobustFileSpec.h"
#include "formats/export/ExportFileTypes.h"

class CExporter;

namespace NSTavorin {

class CABCExportFileFormat;

// What the export settings dialog gives a sound export.
struct TExportSettings
{
    uint32_t fSampleRate{44100};
    uint32_t fBitDepth{16};
    bool fWriteMIDIFile{true};
};

class CFileExporter
{
public:
    // The caller owns the exporter and keeps it alive.
    explicit CFileExporter(CExporter& exporter) : fExporter(exporter) {}
    virtual ~CFileExporter() = default;

    // Sample rate, bit depth and the companion MIDI file apply to sound exports.
    void Export(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type, uint32_t sampleRate,
                uint32_t bitDepth, bool writeMIDIFile);
    // Every file the export writes, checked as Export checks it before its first question or
    // write: the chosen file where the export writes it (CheckExportFilePlace), each item's or
    // sample's (CABCExportFileFormat::CheckFiles); with the settings known, the companion MIDI
    // file's and the sizes at that rate and depth too. A refusal is shown with the alert Export
    // shows for it, and answers false.
    bool CheckFiles(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type,
                    const TExportSettings* settings);

private:
    void ExportSound(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type,
                     uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile);
    // With ask set, more notes than keys above the base note asks first. A name the export made
    // (madeName) is never written through a link: a link of that name is replaced itself.
    void ExportMIDIFile(const NSArkelSupport::CRobustFileSpec& destination, uint8_t baseNote, uint32_t count, bool ask,
                        bool madeName = false);
    void ExportCompanionMIDIFile(const NSArkelSupport::CRobustFileSpec& destination,
                                 const CABCExportFileFormat& format);

    CExporter& fExporter;
};

// A new format for AIFF, WAV, SoundFont or program types; std::logic_error for any other.
std::unique_ptr<CABCExportFileFormat> CreateExportFileFormat(const NSArkel::TFileType& type);

// Item n's file beside the destination: its base name numbered (at most maxLength
// characters), the type's first extension, made valid as a file name. The base is cut so that
// the whole name fits in kMaxFileNameBytes. A folder of that name, or a path longer than the
// system takes, throws XExportFileRefused: the item cannot be written there. A name an 8-bit
// program names (ansiName) holds only characters of the ANSI code page: any other becomes '_' in
// the file's name as in the program, so the program names the file written. Where that, or the
// cut, changes the base, what fits of it carries the tag of the whole base (MakeNameTag), so two
// programs of different names never name one file.
NSArkelSupport::CRobustFileSpec MakeSliceFileSpec(const NSArkelSupport::CRobustFileSpec& destination, uint32_t index,
                                                  const NSArkel::TFileType& type, uint32_t maxLength,
                                                  bool ansiName = false);

// For a file in the way of a made name (a file or a link, IsMadeFileInTheWay), asks whether to
// replace it: false for Replace (or nothing there), true for Replace All; Cancel throws XAbort.
bool AskReplaceFile(const NSArkelSupport::CRobustFileSpec& file);
// The same for the one file of the loop as one sample: Replace goes on, Cancel throws XAbort.
void AskReplaceOneFile(const NSArkelSupport::CRobustFileSpec& file);
// Where a file is at the place a save of the file the user chose writes (links followed, after
// CheckExportFilePlace), asks whether to replace it, naming that place: the folder it is in as the
// system finds it (links on the way followed), or the file a link of the chosen name leads to.
// Replace goes on, Cancel throws XAbort.
void AskReplaceChosenFile(const NSArkelSupport::CRobustFileSpec& file);

// The file library's split of a name at its extension (the base), and a name made valid.
std::u16string GetFileNameBase(const std::u16string& name);
std::u16string MakeValidFileName(const std::u16string& name);

} // namespace NSTavorin
