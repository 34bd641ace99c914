#pragma once
// Document commands that make no undo step: the ruler units and the edit tool, and the transport.
#include <cstdint>

namespace NSTavorin {

class CTavorinDocument;
class TViewAndEditAttributes;
struct TDocumentParameters;

namespace NSDocumentAK {

// Nothing when equal; beats (288) need a loop length: refused, XSilentAbort.
void SetRulerUnits(CTavorinDocument& document, uint32_t units);
void SetEditTool(CTavorinDocument& document, uint32_t tool);
// Applies the attributes without an undo step and tells the listeners.
void CommitViewAndEditAttributesChange(CTavorinDocument& document, const TViewAndEditAttributes& attributes);
// Applies the parameters without an undo step and tells the listeners (the opening's settings).
void CommitParametersWithoutUndo(CTavorinDocument& document, const TDocumentParameters& parameters);

// Where a newly opened sound file's loop may begin instead of at 0: the first slice of the list,
// active or not, when it lies 1..3999 frames in and before the right locator, the loop has no
// length yet (or only the one-bar start's guess) and the left locator stands at 0; -1 otherwise.
int64_t GetLeadInSliceStart(const CTavorinDocument& document);

void PlayLoop(CTavorinDocument& document);
void PlayCurrentSlice(CTavorinDocument& document);
void PlayCurrentSliceAndMoveToNext(CTavorinDocument& document);
void PlayPreviousSlice(CTavorinDocument& document);
void Stop(CTavorinDocument& document);
void MoveToPreviousSlice(CTavorinDocument& document);
void MoveToNextSlice(CTavorinDocument& document);
void MoveToLoopStart(CTavorinDocument& document);
void MoveToLoopEnd(CTavorinDocument& document);

} // namespace NSDocumentAK
} // namespace NSTavorin
