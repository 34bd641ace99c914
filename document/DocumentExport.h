#pragma once
// What the document window does with the answer of the export save dialog, without its dialogs:
// the questions about the chosen file and the slices the file type leaves out, an exporter of the
// document, and the export itself with audio rendering suspended. Every entry of the export goes
// through ChooseExportFile, so each meets the same questions.
#include <cstdint>
#include <optional>

#include "bindings/arkel/CRobustFileSpec.h"
#include "formats/export/CFileExporter.h"
#include "libs/arkel/Arkel.h"

namespace NSTavorin {

class CTavorinDocument;

// The file the user chose and its type, its questions answered: what the export settings wait on.
// Only ChooseExportFile makes one.
class CChosenExportFile
{
public:
    const NSArkelSupport::CRobustFileSpec& GetDestination() const { return fDestination; }
    const NSArkel::TFileType& GetType() const { return fType; }

private:
    CChosenExportFile(const NSArkelSupport::CRobustFileSpec& destination, const NSArkel::TFileType& type)
        : fDestination(destination), fType(type)
    {}
    friend std::optional<CChosenExportFile> ChooseExportFile(CTavorinDocument& document,
                                                             const NSArkelSupport::CRobustFileSpec& destination,
                                                             const NSArkel::TFileType& type,
                                                             const TExportSettings* settings);

    NSArkelSupport::CRobustFileSpec fDestination;
    NSArkel::TFileType fType;
};

// What the save dialog's answer meets first, before the export settings: every file the export
// writes checked (CFileExporter::CheckFiles; the companion MIDI file and the sizes where the
// settings are known already), a refusal shown with the export's alert (then nothing is returned);
// then the file the user chose, where the export writes it (WritesChosenFile), asked about where a
// file is there (AskReplaceChosenFile: Replace, Cancel); then, when the type maps fewer slices to
// keys than the export has, whether to use the first ones (Cancel, OK). Cancel throws XAbort.
std::optional<CChosenExportFile> ChooseExportFile(CTavorinDocument& document,
                                                  const NSArkelSupport::CRobustFileSpec& destination,
                                                  const NSArkel::TFileType& type,
                                                  const TExportSettings* settings = nullptr);

// Rate, depth and the companion MIDI file are the export settings dialog's; a MIDI export uses
// 44100, 16 and true instead. Failures of the export itself are shown inside.
void ExportDocument(CTavorinDocument& document, const CChosenExportFile& chosen, uint32_t sampleRate, uint32_t bitDepth,
                    bool writeMIDIFile);

// Both, for an entry without the settings dialog: the file chosen, then the export, unless the
// file is refused.
void ExportDocument(CTavorinDocument& document, const NSArkelSupport::CRobustFileSpec& destination,
                    const NSArkel::TFileType& type, uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile);

} // namespace NSTavorin
