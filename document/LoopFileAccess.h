#pragma once
// The document's side of the loop-file reader: recognising the program's own loop files, reading
// their audio, and reading their slices, playback parameters and settings into a document.
#include <cstdint>

#include "document/DocumentRecords.h"

class CABCWaveSample;
class CSliceSequence;
class CTavorinLengthyOperation;
class CTavorinSequencer;

namespace NSTrasko {
class CMedia;
}

namespace NSTavorin {

// Loop-file kinds: the oldest document format, the older sliced-loop format and VEK2.
enum ELoopFileKind : uint32_t { kNoLoopFile = 0, kTVRLoopFile = 17, kVEKLoopFile = 18, kVK2LoopFile = 19 };

// The settings of a loop file that the document keeps besides slices and playback parameters.
struct TLoopFileDocumentSettings
{
    bool fExportSlicesSeparately{true};
    uint32_t fRulerUnits{kRulerTime};
    uint32_t fEditTool{kArrowTool};
    uint32_t fWindowWidth{0};
    uint32_t fWindowHeight{0};
    bool fWindowZoomed{false};
    bool fStoresPreviewTempo{false}; // the file's tempo is a preview tempo of its own
};

// The kind of loop file the media holds, kNoLoopFile for anything else; the position is kept.
ELoopFileKind DetectLoopFileKind(NSTrasko::CMedia& media);
// The audio of a loop file; the caller owns the sample.
CABCWaveSample* ReadLoopFileAudio(NSTrasko::CMedia& media, CTavorinLengthyOperation* operation);
// Slices into the sequence, playback parameters into the sequencer, the rest into the settings.
void ReadLoopFileIntoDocument(NSTrasko::CMedia& media, CSliceSequence& slices, CTavorinSequencer& sequencer,
                              TLoopFileDocumentSettings& settings);

} // namespace NSTavorin
