/*
 * Carries out the edits of a loop's slices and the moves of its locators to slice positions. A
 * slice edit works on a private copy of the document's sequence, finds the clicked slice there by
 * position, changes the copy and hands it to CommitSliceSequenceChange with a step name. Returning
 * before that call drops the copy and leaves the document as it was, which is how edits that find
 * nothing to do end. A range selection takes two calls: BeginRangeSelection yields the starting
 * indices that SelectSlicesInRange then needs. Locator moves only read the sequence and call the
 * document's locator setters.
 */
#include <algorithm>

#include "document/CTavorinDocument.h"
#include "document/commands/CommandTexts.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "framework/ProgramServices.h"

namespace NSTavorin::NSDocumentUndoableAK {
namespace {

using namespace NSCommandTexts;

constexpr int16_t kInsertedSliceLevel = 16384;
constexpr int64_t kManySlices = 1000; // more slices than this may slow editing down: ask first

std::unique_ptr<CSliceSequence> CopySequence(const CTavorinDocument& document)
{
    return std::make_unique<CSliceSequence>(*document.GetSliceSequence());
}

void Commit(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& copy, EStepName name)
{
    CommitSliceSequenceChange(document, copy, LoadText(name));
}

// The key is the name of the step that follows in the same gesture: SelectSliceToMove passes
// kMoveSlice, under which MoveSlice commits, and BeginRangeSelection passes kSelectSlices, under
// which SelectSlicesInRange commits.
void Commit(CTavorinDocument& document, std::unique_ptr<CSliceSequence>& copy, EStepName name, EStepName key)
{
    CommitSliceSequenceChange(document, copy, LoadText(name), LoadText(key));
}

// The counterpart of a slice of the document's sequence in a copy of it.
bool FindCounterpart(CSliceSequence& copy, const CSlice& slice, CSliceSequence::iterator& found)
{
    // The caller's slice belongs to the document's sequence, so changing it would bypass the
    // commit. Position is the only link between the two sequences, so this must run before the
    // copy's slices are moved or removed.
    return copy.FindSliceAt(slice.GetPosition(), found);
}

// Active slice positions as they matter for snapping the locators.
int32_t LeftTargetAt(const CSliceSequence& sequence, int32_t frame)
{
    // Stays 0, the start of the loop, when no active slice lies at or before the frame. With
    // active slices at 100, 500 and 900, frame 500 gives 500 here and 900 from RightTargetAt;
    // frame 950 gives 900 here and the frame count there.
    int32_t target = 0;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it) {
        // Stopping here relies on the sequence being in ascending order of position.
        if (it->GetPosition() > frame)
            break;
        if (sequence.IsSliceActive(*it))
            target = it->GetPosition();
    }
    return target;
}

int32_t RightTargetAt(const CSliceSequence& sequence, int32_t frame, int32_t frameCount)
{
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (it->GetPosition() > frame && sequence.IsSliceActive(*it))
            return it->GetPosition();
    return frameCount;
}

// A locked slice at the frame; a slice already there is locked, keeping its level and selection.
// False when a locked slice is there already.
bool LockOrInsertSlice(CSliceSequence& sequence, int32_t frame)
{
    CSliceSequence::iterator existing;
    if (!sequence.FindSliceAt(frame, existing)) {
        sequence.InsertSlice(CSlice(frame, kInsertedSliceLevel, CSlice::kLocked));
        return true;
    }
    if (existing->IsLocked())
        return false;
    // Copied by value before the removal, because the iterator refers to the element being
    // removed. The state is a single value, so a muted slice at the frame becomes locked and is no
    // longer muted.
    CSlice locked = *existing;
    locked.SetState(CSlice::kLocked);
    sequence.RemoveSlice(*existing);
    sequence.InsertSlice(locked);
    return true;
}

// A click with the mute or lock tool: on a selected slice it sets every visible selected slice to
// the opposite of the clicked slice's state, on any other slice it selects only that one and
// flips it.
void ToggleSliceState(CTavorinDocument& document, const CSlice& slice, CSlice::EState state, EStepName name)
{
    auto copy = CopySequence(document);
    CSliceSequence::iterator clicked;
    if (!FindCounterpart(*copy, slice, clicked))
        return;
    if (clicked->IsSelected()) {
        // Decided once before the loop, since the loop changes the clicked slice too. When muting,
        // a clicked locked slice gives turnOn, and the selected slices all become muted; a clicked
        // muted slice gives the opposite, and only muted ones return to normal while locked ones
        // stay locked.
        const bool turnOn = clicked->GetState() != state;
        for (auto it = copy->Begin(); it != copy->End(); ++it) {
            if (!it->IsSelected() || !copy->IsSliceVisible(*it))
                continue;
            if (turnOn && it->GetState() != state)
                it->SetState(state);
            else if (!turnOn && it->GetState() == state)
                it->SetState(CSlice::kNormal);
        }
    } else {
        // Clears first, because the clicked slice may be among the visible ones and has to end up
        // selected.
        SetVisibleSlicesSelected(*copy, false);
        clicked->SetSelected(true);
        clicked->SetState(clicked->GetState() == state ? CSlice::kNormal : state);
    }
    Commit(document, copy, name);
}

// The menu form on the selection; the step is named by how many slices are selected.
void SetSelectedSlicesState(CTavorinDocument& document, CSlice::EState state, bool on, EStepName singularOn,
                            EStepName pluralOn, EStepName singularOff, EStepName pluralOff)
{
    auto copy = CopySequence(document);
    int32_t count = 0;
    for (auto it = copy->Begin(); it != copy->End(); ++it) {
        if (!it->IsSelected() || !copy->IsSliceVisible(*it))
            continue;
        // Counts slices that already have the wanted state as well, so the name follows the
        // selection: three selected slices of which one changes still give the plural.
        ++count;
        // Turning on changes the slices not yet in the state; turning off changes only those in
        // it, so unmuting leaves a locked slice locked.
        if ((it->GetState() == state) != on)
            it->SetState(on ? state : CSlice::kNormal);
    }
    const EStepName name = on ? (count < 2 ? singularOn : pluralOn) : (count < 2 ? singularOff : pluralOff);
    Commit(document, copy, name);
}

} // namespace

// ---- Helpers on a sequence

bool ChangeSliceSelection(CSliceSequence&, CSliceSequence::iterator slice, bool selected)
{
    if (slice->IsSelected() == selected)
        return false;
    slice->SetSelected(selected);
    return true;
}

// Hidden slices keep their selection. The result tells callers whether there is anything to
// commit.
bool SetVisibleSlicesSelected(CSliceSequence& sequence, bool selected)
{
    // The |= below does not short-circuit, so the remaining slices are still set after the first
    // change.
    bool changed = false;
    for (auto it = sequence.Begin(); it != sequence.End(); ++it)
        if (sequence.IsSliceVisible(*it))
            changed |= ChangeSliceSelection(sequence, it, selected);
    return changed;
}

void AddLockedSlice(CSliceSequence& sequence, int32_t frame)
{
    // Lengths are recomputed only after a real change; a slice already locked at the frame needs
    // nothing.
    if (LockOrInsertSlice(sequence, frame))
        sequence.UpdateSliceLengths();
}

// False means only that the user declined the alert. A missing time signature, beat length or
// locator range returns true with the sequence unchanged, and the caller notices that by the slice
// count.
bool InsertSixteenthSlices(CTavorinDocument& document, CSliceSequence& sequence)
{
    uint32_t numerator = 0, denominator = 0;
    document.GetTimeSignature(&numerator, &denominator);
    const double beatLength = document.GetFramesPerBeat();
    if (denominator == 0)
        return true;
    // Integer division: denominator 4 gives 4, 8 gives 2 and 16 gives 1. Above 16 it gives 0, so
    // the inner loop below does not run and the grid has one step per beat.
    const uint32_t sixteenthsPerBeat = 16 / denominator;
    // Estimates from the whole loop length, though the grid covers only the span between the
    // locators. In 4/4, 62 bars make 248 beats and 992 sixteenths, which pass unasked; 63 bars
    // make 1008 and raise the alert. The 64-bit type keeps the products from overflowing.
    const int64_t beats = int64_t{document.GetLoopLengthBars()} * numerator + document.GetLoopLengthBeats();
    if (beats * sixteenthsPerBeat > kManySlices &&
        NSTrasko::GetProgramServices().ShowAlert(kManySlicesAlert, false) == kSecondLastButton)
        return false;
    const double left = document.GetLeftLocator();
    const double right = document.GetRightLocator();
    // Without a beat length there is no grid to step along.
    if (!(right > left) || !(beatLength > 0.0))
        return true;
    const double sixteenth = sixteenthsPerBeat > 0 ? beatLength / sixteenthsPerBeat : beatLength;
    // Positions stay fractional and are cut to whole frames only on insertion, so the cuts do not
    // add up. From 0 to 44100 with a beat of 22050, the sixteenth is 5512.5 and the slices fall at
    // 0, 5512, 11025, 16537, 22050 and so on up to 38587.
    for (double p = left; p < right; p += beatLength) {
        // More than half a step must remain before the right locator. With a beat of 22049.9 and
        // the locator at 44100, p reaches 44099.8 and still enters the loop; this test keeps a
        // slice from landing at frame 44099.
        if (right > p + 0.5 * beatLength)
            AddLockedSlice(sequence, static_cast<int32_t>(p));
        double s = p;
        for (uint32_t k = 1; k < sixteenthsPerBeat; ++k) {
            s += sixteenth;
            if (right > s + 0.5 * sixteenth)
                AddLockedSlice(sequence, static_cast<int32_t>(s));
        }
    }
    return true;
}

// ---- Locators at slices

void SetLeftLocatorAtSlice(CTavorinDocument& document, int32_t frame)
{
    const int32_t target = LeftTargetAt(*document.GetSliceSequence(), frame);
    if (static_cast<uint32_t>(target) != document.GetLeftLocator())
        SetLeftLocator(document, target);
}

void SetRightLocatorAtSlice(CTavorinDocument& document, int32_t frame)
{
    const int32_t target =
        RightTargetAt(*document.GetSliceSequence(), frame, document.GetWaveSample()->GetFrameCount());
    if (static_cast<uint32_t>(target) != document.GetRightLocator())
        SetRightLocator(document, target);
}

void SetLoopAtSlices(CTavorinDocument& document, int32_t frame)
{
    const CSliceSequence& sequence = *document.GetSliceSequence();
    const int32_t left = LeftTargetAt(sequence, frame);
    const int32_t right = RightTargetAt(sequence, frame, document.GetWaveSample()->GetFrameCount());
    const bool leftDiffers = static_cast<uint32_t>(left) != document.GetLeftLocator();
    const bool rightDiffers = static_cast<uint32_t>(right) != document.GetRightLocator();
    // When both move, one call carries the pair. Going from 0..1000 to 2000..3000 in two calls,
    // left first, would put the left locator at 2000 while the right one was still at 1000.
    if (leftDiffers && rightDiffers)
        SetLoop(document, left, right);
    else if (leftDiffers)
        SetLeftLocator(document, left);
    else if (rightDiffers)
        SetRightLocator(document, right);
}

// ---- Selecting

void SelectSlice(CTavorinDocument& document, const CSlice& slice, bool addToSelection)
{
    auto copy = CopySequence(document);
    CSliceSequence::iterator counterpart;
    // A slice that is already selected ends the call even without addToSelection, so clicking one
    // of several selected slices keeps them all selected.
    if (!FindCounterpart(*copy, slice, counterpart) || counterpart->IsSelected())
        return;
    if (!addToSelection)
        SetVisibleSlicesSelected(*copy, false);
    counterpart->SetSelected(true);
    Commit(document, copy, kSelectSlice);
}

// Unlike SelectSlice this never adds to the selection: the slice to be dragged becomes the only
// visible one selected.
void SelectSliceToMove(CTavorinDocument& document, const CSlice& slice)
{
    auto copy = CopySequence(document);
    CSliceSequence::iterator counterpart;
    if (!FindCounterpart(*copy, slice, counterpart) || counterpart->IsSelected())
        return;
    SetVisibleSlicesSelected(*copy, false);
    counterpart->SetSelected(true);
    Commit(document, copy, kSelectSlice, kMoveSlice);
}

void DeselectSlice(CTavorinDocument& document, const CSlice& slice)
{
    auto copy = CopySequence(document);
    CSliceSequence::iterator counterpart;
    if (!FindCounterpart(*copy, slice, counterpart) || !counterpart->IsSelected())
        return;
    counterpart->SetSelected(false);
    Commit(document, copy, kDeselectSlice);
}

void SelectAllSlices(CTavorinDocument& document)
{
    auto copy = CopySequence(document);
    // With all visible slices selected already, nothing changes and no step is made.
    if (SetVisibleSlicesSelected(*copy, true))
        Commit(document, copy, kSelectAll);
}

void InvertSliceSelection(CTavorinDocument& document)
{
    auto copy = CopySequence(document);
    bool anyVisible = false;
    for (auto it = copy->Begin(); it != copy->End(); ++it) {
        if (!copy->IsSliceVisible(*it))
            continue;
        // Inverting changes any slice it touches, so one visible slice is enough to justify a
        // commit.
        anyVisible = true;
        it->SetSelected(!it->IsSelected());
    }
    if (anyVisible)
        Commit(document, copy, kInvertSelection);
}

// When adding, the document stays untouched and the result lists the visible selected slices.
// Otherwise the visible selection is cleared and the result is empty, which SelectSlicesInRange
// takes as a plain selection; adding to an empty selection ends up the same way.
std::vector<uint32_t> BeginRangeSelection(CTavorinDocument& document, bool addToSelection)
{
    std::vector<uint32_t> indices;
    if (addToSelection) {
        const CSliceSequence& sequence = *document.GetSliceSequence();
        uint32_t index = 0;
        // The index also counts hidden and unselected slices, to match the numbering in
        // SelectSlicesInRange. Inserting or removing slices between the two calls would make the
        // indices point at other slices.
        for (auto it = sequence.Begin(); it != sequence.End(); ++it, ++index)
            if (it->IsSelected() && sequence.IsSliceVisible(*it))
                indices.push_back(index);
        return indices;
    }
    auto copy = CopySequence(document);
    if (SetVisibleSlicesSelected(*copy, false))
        Commit(document, copy, kDeselectAll, kSelectSlices);
    return indices;
}

// Computes the selection from the starting one, not from the current one, so repeated calls with a
// changing band do not build on each other. With slices 1 and 3 selected at the start and a band
// over 2 and 3, slices 1 and 2 end up selected and 3 is toggled off.
void SelectSlicesInRange(CTavorinDocument& document, int32_t first, int32_t end,
                         const std::vector<uint32_t>& startSelection)
{
    // Only a plain selection stops here. With a starting selection an empty band runs on and
    // restores that selection.
    if (startSelection.empty() && first == end)
        return;
    auto copy = CopySequence(document);
    bool changed = false;
    uint32_t index = 0;
    for (auto it = copy->Begin(); it != copy->End(); ++it, ++index) {
        // The band is half-open: a slice at first is inside, one at end is not.
        const bool inBand = first <= it->GetPosition() && it->GetPosition() < end;
        const bool visible = copy->IsSliceVisible(*it);
        bool selected;
        if (startSelection.empty()) {
            // Here a hidden slice is deselected, while the branch below leaves hidden slices as
            // they are.
            selected = visible && inBand;
        } else {
            if (!visible)
                continue;
            const bool wasSelected =
                std::find(startSelection.begin(), startSelection.end(), index) != startSelection.end();
            selected = inBand != wasSelected;
        }
        changed |= ChangeSliceSelection(*copy, it, selected);
    }
    if (changed)
        Commit(document, copy, kSelectSlices);
}

// ---- Moving and inserting

void MoveSlice(CTavorinDocument& document, const CSlice& slice, int32_t frame)
{
    if (frame == slice.GetPosition())
        return;
    auto copy = CopySequence(document);
    CSliceSequence::iterator counterpart;
    if (!FindCounterpart(*copy, slice, counterpart))
        return;
    // Decided before the commit, while the document still holds the slice at its old position. The
    // 64-bit comparison avoids mixing an unsigned play position with a signed slice position.
    const bool playPositionAtSlice = static_cast<int64_t>(document.GetPlayPosition()) == slice.GetPosition();
    // The slice is taken out and inserted anew instead of being repositioned in place, since other
    // code here relies on the sequence's ascending order.
    CSlice moved = *counterpart;
    moved.SetPosition(frame);
    copy->RemoveSlice(*counterpart);
    copy->InsertSlice(moved);
    Commit(document, copy, kMoveSlice);
    // The play position follows a slice it stood on. It is unsigned, so a negative frame must not
    // reach the cast: -1 would become 4294967295.
    if (playPositionAtSlice && frame >= 0)
        document.SetPlayPosition(static_cast<uint32_t>(frame));
}

void InsertSlice(CTavorinDocument& document, int32_t frame)
{
    // Valid frames run from 0 to the frame count less one; anything else is ignored without a
    // message.
    if (frame < 0 || frame >= document.GetWaveSample()->GetFrameCount())
        return;
    auto copy = CopySequence(document);
    if (LockOrInsertSlice(*copy, frame))
        Commit(document, copy, kInsertSlice);
}

// ---- Mute and lock

void ToggleSliceMute(CTavorinDocument& document, const CSlice& slice)
{
    // Muted and locked are values of one state, so muting a locked slice also ends its lock.
    ToggleSliceState(document, slice, CSlice::kMuted, kMuteSliceToggle);
}

void ToggleSliceLock(CTavorinDocument& document, const CSlice& slice)
{
    ToggleSliceState(document, slice, CSlice::kLocked, kLockSliceToggle);
}

void SetSelectedSlicesMuted(CTavorinDocument& document, bool muted)
{
    SetSelectedSlicesState(document, CSlice::kMuted, muted, kMuteSlice, kMuteSlices, kUnmuteSlice, kUnmuteSlices);
}

void SetSelectedSlicesLocked(CTavorinDocument& document, bool locked)
{
    SetSelectedSlicesState(document, CSlice::kLocked, locked, kLockSlice, kLockSlices, kUnlockSlice, kUnlockSlices);
}

// ---- Deleting, analysis, grid

void DeleteSelectedSlices(CTavorinDocument& document)
{
    if (!document.HasSelectedSlices())
        return;
    auto copy = CopySequence(document);
    // Collected by value first and removed afterwards, so that the sequence is not changed while
    // it is being iterated.
    std::vector<CSlice> selected;
    for (auto it = copy->Begin(); it != copy->End(); ++it)
        if (it->IsSelected())
            selected.push_back(*it);
    for (const CSlice& slice : selected)
        copy->RemoveSlice(slice);
    Commit(document, copy, kDeleteSlices);
}

void Reanalyze(CTavorinDocument& document)
{
    auto copy = CopySequence(document);
    copy->AddNewSlicesFromAnalysis();
    // The slice count serves as the test for new slices; when it is unchanged the copy is dropped
    // and the alert is shown instead.
    if (copy->GetSliceCount() != document.GetSliceSequence()->GetSliceCount())
        Commit(document, copy, kReanalyze);
    else
        NSTrasko::GetProgramServices().ShowAlert(kNoNewSlicesAlert, false);
}

void AddSlicesAtSixteenths(CTavorinDocument& document)
{
    auto copy = CopySequence(document);
    // The user has just declined the alert, so no second message follows.
    if (!InsertSixteenthSlices(document, *copy))
        return;
    // Only added slices count. If the grid merely meets slices already there, the count stays the
    // same and the copy, with any locks set in it, is dropped.
    if (copy->GetSliceCount() != document.GetSliceSequence()->GetSliceCount())
        Commit(document, copy, kAddSlicesAtSixteenths);
    else
        NSTrasko::GetProgramServices().ShowAlert(kNoSlicesAddedAlert, false);
}

} // namespace NSTavorin::NSDocumentUndoableAK
