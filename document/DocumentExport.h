#pragma once
// What the document window does with the answer of the export save dialog, without its dialogs:
// an exporter of the document, the question when the file type maps fewer slices to keys than
// the export has, and the export itself with audio rendering suspended.
#include <cstdint>

#include "bindings/arkel/CRobustFileSpec.h"
#include "libs/arkel/Arkel.h"

namespace NSTavorin {

class CTavorinDocument;

// Rate, depth and the companion MIDI file are the export settings dialog's; a MIDI export uses
// 44100, 16 and true instead. Declining to use fewer slices throws XAbort "too many slices";
// failures of the export itself are shown inside.
void ExportDocument(CTavorinDocument& document, const NSArkelSupport::CRobustFileSpec& destination,
                    const NSArkel::TFileType& type, uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile);

} // namespace NSTavorin
