/*
 * Changes the ruler units, the edit tool or the parameters outside the undo history, and passes
 * transport commands on to the document. A setter copies the present attributes into a record,
 * changes one field and sends the record in a change list to AcceptChanges, where undoable edits
 * go to CommitUndoStep instead. One query works out where a new file's loop may begin.
 */
#include "document/commands/DocumentAK.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "document/CTavorinDocument.h"
#include "document/DocumentChanges.h"
#include "document/commands/DocumentUndoableAK.h"

namespace NSTavorin::NSDocumentAK {

void SetRulerUnits(CTavorinDocument& document, uint32_t units)
{
    // Tested first, so choosing the present units neither asks for a loop length nor sends the
    // listeners a change.
    if (units == document.GetRulerUnits())
        return;
    // An accepted question commits a "Change Loop Length" step, so switching to beats can add to
    // the undo history although the ruler change itself does not.
    if (units == kRulerBeats && !NSDocumentUndoableAK::EnsureLoopLength(document))
        NSCorvel::ThrowWithObjectType(NSCorvel::XSilentAbort("cannot switch to beats without a loop length"));
    // Built after the question, so the record starts from the document as the answer left it.
    TViewAndEditAttributes attributes(document);
    attributes.SetRulerUnits(units);
    CommitViewAndEditAttributesChange(document, attributes);
}

void SetEditTool(CTavorinDocument& document, uint32_t tool)
{
    if (tool == document.GetEditTool())
        return;
    TViewAndEditAttributes attributes(document);
    attributes.SetEditTool(tool);
    CommitViewAndEditAttributesChange(document, attributes);
}

void CommitViewAndEditAttributesChange(CTavorinDocument& document, const TViewAndEditAttributes& attributes)
{
    NSUndoPackage::CChangeList changes;
    changes.Add(new CDocumentViewAndEditAttributesChange(document, attributes));
    document.AcceptChanges(changes);
}

void CommitParametersWithoutUndo(CTavorinDocument& document, const TDocumentParameters& parameters)
{
    NSUndoPackage::CChangeList changes;
    changes.Add(new CDocumentParametersChange(document, parameters));
    document.AcceptChanges(changes);
}

int64_t GetLeadInSliceStart(const CTavorinDocument& document)
{
    const CSliceSequence* sequence = document.GetSliceSequence();
    int32_t frame = 0;
    if (!sequence || !sequence->GetNearStartSlicePosition(frame))
        return -1;
    // The one-bar start's bar is a guess, not a length the user gave.
    const bool hasLength = document.GetLoopLengthBars() != 0 || document.GetLoopLengthBeats() != 0;
    // With the first slice at 1200, the left locator at 0 and the right at 88200, a guessed bar
    // gives 1200, but a length the user gave gives -1.
    if ((hasLength && !document.IsLoopLengthGuessed()) || document.GetLeftLocator() != 0 ||
        uint32_t(frame) >= document.GetRightLocator())
        return -1;
    return frame;
}

void PlayLoop(CTavorinDocument& document) { document.PlayLoop(); }
void PlayCurrentSlice(CTavorinDocument& document) { document.PlayCurrentSlice(); }
void PlayCurrentSliceAndMoveToNext(CTavorinDocument& document) { document.PlayCurrentSliceAndMoveToNext(); }
void PlayPreviousSlice(CTavorinDocument& document) { document.PlayPreviousSlice(); }
void Stop(CTavorinDocument& document) { document.StopPlaying(); }
void MoveToPreviousSlice(CTavorinDocument& document) { document.MoveToPreviousSlice(); }
void MoveToNextSlice(CTavorinDocument& document) { document.MoveToNextSlice(); }
void MoveToLoopStart(CTavorinDocument& document) { document.MoveToLoopStart(); }
void MoveToLoopEnd(CTavorinDocument& document) { document.MoveToLoopEnd(); }

} // namespace NSTavorin::NSDocumentAK
