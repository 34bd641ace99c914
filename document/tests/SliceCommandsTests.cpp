/*
 * Runs the slice commands of the undoable layer on a document over a one-bar sample and checks the
 * slices, selection, locators, play position and undo steps they leave. The fixture swaps a
 * hand-made slice sequence into the document without an undo step, so the steps counted afterwards
 * come from the commands under test. Commands issued one after another may merge into one undo
 * step until merging is stopped, so a test ends each gesture before it starts the next. State is
 * then read back from the document's current sequence, and undo and redo show how the commands
 * were grouped.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"

namespace {

using namespace NSDocumentTest;
using namespace NSTavorin;
namespace Undoable = NSTavorin::NSDocumentUndoableAK;

// Four beats at 120 BPM last two seconds, which is 88200 frames at 44100 Hz. As a frame number it
// is one past the last frame, so tests also use it as a position outside the sample.
constexpr int32_t kFrames = 88200; // one bar of 4/4 at 120 BPM

// The helpers fetch the sequence from the document on each call, so they show the current state
// even after a command, undo or redo has put another sequence in place.
class SliceCommands : public CDocumentFixture
{
protected:
    // A document over one bar whose slices are exactly these, at sensitivity 50 (threshold 16218).
    CTavorinDocument& OpenWithSlices(const std::vector<CSlice>& slices)
    {
        CTavorinDocument& document = Open(MakeLoopSample());
        // Positions and grid steps in the tests are worked out from kFrames, so a sample of
        // another length has to show up here and not as odd failures later.
        EXPECT_EQ(document.GetWaveSample()->GetFrameCount(), kFrames);
        auto sequence = std::make_unique<CSliceSequence>(document.GetWaveSample());
        for (const CSlice& slice : slices)
            sequence->InsertSlice(slice);
        // With the threshold at 16218, levels 17000 and 20000 are visible, while a normal slice of
        // level 100 is hidden.
        sequence->SetSensitivity(50);
        // Swapping the sequence in directly makes no undo step, so CanUndo stays false until a
        // test runs a command that changes something.
        document.SwapSliceSequence(sequence);
        document.NotifyListeners();
        // Cleared after the notification; the other way round, the setup's own notice would still
        // be there when the test starts.
        fListener.Clear();
        return document;
    }
    // Normal visible slices every 10000 frames from 0.
    CTavorinDocument& OpenGrid(int count = 8)
    {
        // Eight slices end at 70000. A count above nine would put slices past the sample's 88200
        // frames.
        std::vector<CSlice> slices;
        for (int i = 0; i < count; ++i)
            slices.emplace_back(i * 10000, 20000);
        return OpenWithSlices(slices);
    }
    // The frame must be the exact position of a slice, hidden ones included. The result refers
    // into the document's current sequence, so look the slice up again after each command instead
    // of keeping the reference.
    const CSlice& At(int32_t frame)
    {
        // The sequence is cast to const to pick the lookup that fills a const_iterator; the other
        // one takes a mutable iterator.
        CSliceSequence::const_iterator it;
        EXPECT_TRUE(static_cast<const CSliceSequence&>(*Doc().GetSliceSequence()).FindSliceAt(frame, it)) << frame;
        return *it;
    }
    // Lists hidden and muted slices as well as visible ones, in sequence order, so a test can see
    // that a command left a hidden slice in place.
    std::vector<int32_t> Positions()
    {
        std::vector<int32_t> positions;
        const CSliceSequence& sequence = *Doc().GetSliceSequence();
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            positions.push_back(it->GetPosition());
        return positions;
    }
    // Includes hidden slices whose flag is set. An expected list without a hidden slice therefore
    // also proves that the command did not select it.
    std::vector<int32_t> Selected()
    {
        std::vector<int32_t> positions;
        const CSliceSequence& sequence = *Doc().GetSliceSequence();
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            if (it->IsSelected())
                positions.push_back(it->GetPosition());
        return positions;
    }
    // The end of a gesture or menu command.
    void Done() { Undoable::StopUndoMerging(Doc()); }
    // Counts by undoing to the start, then redoes to the end, so the document is left as it was
    // and a test can go on from there. Steps already undone before the call would be redone too,
    // so call it with nothing left to redo.
    int StepCount()
    {
        int steps = 0;
        while (Doc().CanUndo()) {
            Doc().Undo();
            ++steps;
        }
        while (Doc().CanRedo())
            Doc().Redo();
        return steps;
    }
};

TEST_F(SliceCommands, ClickAndDragIsOneMoveSliceStepAndThePlayPositionFollows)
{
    CTavorinDocument& document = OpenGrid();
    document.SetPlayPosition(20000);
    ASSERT_EQ(document.GetPlayPosition(), 20000u);
    // Taken after the play position is set but before the click, so the final comparison covers
    // the selection and the play position as well as the slice.
    const TDocumentState before(document);
    // The click that selects the slice belongs to the drag: merging is not stopped before the
    // moves, and the step takes its name from the move.
    Undoable::SelectSliceToMove(document, At(20000));
    Undoable::MoveSlice(document, At(20000), 21000);
    EXPECT_EQ(document.GetPlayPosition(), 21000u);
    // Each move is applied at once, so the slice now has to be looked up at 21000. The play
    // position stood exactly on the slice and goes with it, from 20000 to 21000 to 22000.
    Undoable::MoveSlice(document, At(21000), 22000);
    Undoable::StopUndoMerging(document);
    EXPECT_EQ(document.GetUndoStepName(), u"Move Slice");
    EXPECT_EQ(Selected(), std::vector<int32_t>{22000});
    EXPECT_EQ(document.GetPlayPosition(), 22000u);
    EXPECT_EQ(StepCount(), 1);
    // One undo must bring back the state before the click, not the one between the click and the
    // first move.
    document.Undo();
    EXPECT_EQ(TDocumentState(document), before);
}

TEST_F(SliceCommands, MovingAnotherSliceLeavesThePlayPosition)
{
    CTavorinDocument& document = OpenGrid();
    document.SetPlayPosition(20000);
    // The play position is on the slice at 20000, so moving the one at 30000 must not carry it
    // along.
    Undoable::MoveSlice(document, At(30000), 35000);
    Done();
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 10000, 20000, 35000, 40000, 50000, 60000, 70000}));
    EXPECT_EQ(document.GetPlayPosition(), 20000u);
}

TEST_F(SliceCommands, MovingOntoASliceMergesAndMovingPastTheEndDrops)
{
    CTavorinDocument& document = OpenWithSlices({CSlice(0, 20000), CSlice(10000, 17000), CSlice(20000, 30000)});
    // Two slices cannot share a frame. The moved slice has level 30000 and the one it lands on
    // 17000; one slice with level 30000 is left.
    Undoable::MoveSlice(document, At(20000), 10000);
    Done();
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 10000}));
    EXPECT_EQ(At(10000).GetLevel(), 30000);
    // The last frame is 88199, so 88200 is already outside and the slice is removed, not held at
    // the end.
    Undoable::MoveSlice(document, At(10000), kFrames);
    Done();
    EXPECT_EQ(Positions(), std::vector<int32_t>{0});
    Undoable::MoveSlice(document, At(0), 0); // same frame: nothing
    // The merge and the drop are the two steps; the move to the same frame adds none.
    EXPECT_EQ(StepCount(), 2);
}

TEST_F(SliceCommands, ARubberBandIsOneSelectSlicesStep)
{
    CTavorinDocument& document = OpenGrid();
    Undoable::SelectSlice(document, At(0), false);
    // Ends the click's step, so that undoing the band later comes back to the slice at 0 being
    // selected.
    Undoable::StopUndoMerging(document);
    // Without adding, this clears the selection and has nothing to return. The clearing belongs to
    // the band's step, as one undo restores the slice at 0.
    const std::vector<uint32_t> start = Undoable::BeginRangeSelection(document, false);
    EXPECT_TRUE(start.empty());
    EXPECT_TRUE(Selected().empty());
    Undoable::SelectSlicesInRange(document, 15000, 25000, start);
    // Each call works from the selection at the start and not from the previous band, so growing
    // the band to 45000 adds 30000 and 40000 and does not toggle 20000 again.
    Undoable::SelectSlicesInRange(document, 15000, 45000, start);
    Undoable::StopUndoMerging(document);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{20000, 30000, 40000}));
    EXPECT_EQ(document.GetUndoStepName(), u"Select Slices");
    document.Undo();
    EXPECT_EQ(Selected(), std::vector<int32_t>{0});

    // Adding: the band toggles the slices selected at its start.
    document.Redo();
    const std::vector<uint32_t> adding = Undoable::BeginRangeSelection(document, true);
    // The start selection is held as indices into the sequence, not as frames: 2, 3 and 4 are the
    // slices at 20000, 30000 and 40000.
    EXPECT_EQ(adding, (std::vector<uint32_t>{2, 3, 4}));
    // The band covers 40000 and 50000. The first was selected at the start and turns off, the
    // second turns on, and 20000 and 30000 outside the band keep their flags.
    Undoable::SelectSlicesInRange(document, 35000, 55000, adding);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{20000, 30000, 50000}));
}

// A slice is in the band when first <= position < end: one on the band's start is in it, one on
// its end is not, with or without adding (adding toggles what was selected at the start).
TEST_F(SliceCommands, ASliceOnTheBandsEndIsOutsideIt)
{
    // With adding, a band from 20000 to 40000 over a start selection of 30000 and 40000 turns
    // 20000 on and 30000 off, and leaves 40000 alone because it lies on the end.
    struct Case
    {
        const char* what;
        int32_t first, end;
        std::vector<int32_t> selectedAtStart; // with adding when not empty
        std::vector<int32_t> selected;
    } cases[] = {
        {"from one slice to another", 20000, 40000, {}, {20000, 30000}},
        {"one frame wide on a slice", 20000, 20001, {}, {20000}},
        {"ending on a slice", 19999, 20000, {}, {}},
        {"the whole loop", 0, kFrames, {}, {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000}},
        {"adding: the end's slice keeps its flag", 20000, 40000, {30000, 40000}, {20000, 40000}},
        {"adding: ending on a selected slice", 30001, 40000, {40000}, {40000}},
    };
    for (const Case& c : cases) {
        CTavorinDocument& document = OpenGrid();
        // Clicking with adding set, even for the first slice, lets the start selection build up
        // one slice at a time.
        for (int32_t position : c.selectedAtStart)
            Undoable::SelectSlice(document, At(position), true);
        Done();
        // A case with slices selected at the start is an adding case; the others begin with an
        // empty selection.
        const std::vector<uint32_t> start = Undoable::BeginRangeSelection(document, !c.selectedAtStart.empty());
        Undoable::SelectSlicesInRange(document, c.first, c.end, start);
        Done();
        EXPECT_EQ(Selected(), c.selected) << c.what;
    }
}

TEST_F(SliceCommands, SelectionCommands)
{
    // The slice at 5000 is below the threshold: hidden, never touched by the selection commands.
    CTavorinDocument& document =
        OpenWithSlices({CSlice(0, 20000), CSlice(5000, 100), CSlice(10000, 20000), CSlice(20000, 20000)});
    Undoable::SelectSlice(document, At(0), false);
    Done();
    Undoable::SelectSlice(document, At(10000), true);
    Done();
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 10000}));
    // A plain click on a slice that is already selected changes nothing, although another slice is
    // selected with it.
    Undoable::SelectSlice(document, At(10000), false);
    Done(); // already selected: nothing
    // A plain click on an unselected slice replaces the selection, so both 0 and 10000 lose their
    // flags.
    Undoable::SelectSlice(document, At(20000), false);
    Done();
    EXPECT_EQ(Selected(), std::vector<int32_t>{20000});
    Undoable::DeselectSlice(document, At(20000));
    Done();
    Undoable::DeselectSlice(document, At(20000));
    Done();
    Undoable::SelectAllSlices(document);
    Done();
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 10000, 20000}));
    Undoable::SelectAllSlices(document);
    Done(); // nothing changes: no step
    // The visible slices are all selected and turn off. Had the hidden slice at 5000 been inverted
    // too, it would now be the one selected.
    Undoable::InvertSliceSelection(document);
    Done();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(document.GetUndoStepName(), u"Invert Selection");
    // The six are the two clicks on 0 and 10000, the click on 20000, the first deselect, the first
    // select all and the inversion. The repeated click, deselect and select all add none.
    EXPECT_EQ(StepCount(), 6);
}

TEST_F(SliceCommands, InsertingLocksAndKeepsTheLevelButNeverDuplicatesALock)
{
    CTavorinDocument& document =
        OpenWithSlices({CSlice(0, 20000), CSlice(10000, 17000, CSlice::kMuted), CSlice(20000, 500, CSlice::kLocked)});
    // There is a locked slice at this frame already, so the command makes no step, whatever that
    // slice's level.
    Undoable::InsertSlice(document, 20000);
    Done();
    EXPECT_FALSE(document.CanUndo());
    // The muted slice at this frame becomes locked in place: its state changes, its level of 17000
    // stays.
    Undoable::InsertSlice(document, 10000);
    Done();
    EXPECT_TRUE(At(10000).IsLocked());
    EXPECT_EQ(At(10000).GetLevel(), 17000);
    // No slice is here yet, so a new one is made with level 16384, just above the threshold of
    // 16218.
    Undoable::InsertSlice(document, 30000);
    Done();
    EXPECT_TRUE(At(30000).IsLocked());
    EXPECT_EQ(At(30000).GetLevel(), 16384);
    EXPECT_EQ(document.GetUndoStepName(), u"Insert Slice");
    Undoable::InsertSlice(document, kFrames);
    Done(); // outside the sample
    // Locking the slice at 10000 and adding the one at 30000 are the two steps.
    EXPECT_EQ(StepCount(), 2);
}

TEST_F(SliceCommands, MuteAndLockClicks)
{
    // The clicked slice is given by its frame. The expected states are in the order of the
    // starting slices, hidden ones included; the expected selection is a list of frames.
    struct Case
    {
        bool fLockTool;
        std::vector<CSlice> fSlices;
        int32_t fClicked;
        std::vector<CSlice::EState> fExpected;
        std::vector<int32_t> fSelected;
    };
    // Works on its own copy, so a slice can be marked as selected inside the table's initialisers.
    auto selected = [](CSlice slice) {
        slice.SetSelected(true);
        return slice;
    };
    using S = CSlice;
    // The clicked slice's state decides the direction for the visible selection. A click on a
    // slice that already has the tool's state turns the slices in that state back to normal; a
    // click on another slice gives the tool's state to the whole visible selection, replacing
    // muted by locked or the reverse.
    const std::vector<Case> cases = {
        // A selected locked slice: it and every other visible selected slice that is not muted is muted.
        {false,
         {selected(S(0, 20000, S::kLocked)), selected(S(10000, 20000)), S(20000, 20000)},
         0,
         {S::kMuted, S::kMuted, S::kNormal},
         {0, 10000}},
        // A selected muted slice: only the muted selected slices become normal.
        {false,
         {selected(S(0, 20000, S::kMuted)), selected(S(10000, 20000, S::kLocked))},
         0,
         {S::kNormal, S::kLocked},
         {0, 10000}},
        // An unselected slice: it alone is selected and flips.
        {false, {selected(S(0, 20000)), S(10000, 20000, S::kLocked)}, 10000, {S::kNormal, S::kMuted}, {10000}},
        {false, {S(0, 20000, S::kMuted)}, 0, {S::kNormal}, {0}},
        {true, {selected(S(0, 20000, S::kMuted)), selected(S(10000, 20000))}, 0, {S::kLocked, S::kLocked}, {0, 10000}},
        {true,
         {selected(S(0, 20000, S::kLocked)), selected(S(10000, 20000, S::kMuted))},
         0,
         {S::kNormal, S::kMuted},
         {0, 10000}},
        {true, {S(0, 20000, S::kLocked)}, 0, {S::kNormal}, {0}},
        // A selected slice the sensitivity hides (level 100) keeps its state and its selection,
        // whichever way the click turns the visible ones.
        {false,
         {selected(S(0, 20000)), selected(S(5000, 100)), selected(S(10000, 20000))},
         0,
         {S::kMuted, S::kNormal, S::kMuted},
         {0, 5000, 10000}},
        {false,
         {selected(S(0, 20000, S::kMuted)), selected(S(5000, 100, S::kMuted))},
         0,
         {S::kNormal, S::kMuted},
         {0, 5000}},
        {true,
         {selected(S(0, 20000)), selected(S(5000, 100)), selected(S(10000, 20000))},
         0,
         {S::kLocked, S::kNormal, S::kLocked},
         {0, 5000, 10000}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        CTavorinDocument& document = OpenWithSlices(c.fSlices);
        if (c.fLockTool)
            Undoable::ToggleSliceLock(document, At(c.fClicked));
        else
            Undoable::ToggleSliceMute(document, At(c.fClicked));
        // The tools use one name with "(s)" for one slice or several, unlike the menu commands.
        EXPECT_EQ(document.GetUndoStepName(), c.fLockTool ? u"Lock Slice(s)" : u"Mute Slice(s)");
        std::vector<CSlice::EState> states;
        // Looks each slice up at its starting position, which keeps the states in the table's
        // order; a click never moves a slice.
        for (const CSlice& slice : c.fSlices)
            states.push_back(At(slice.GetPosition()).GetState());
        EXPECT_EQ(states, c.fExpected);
        EXPECT_EQ(Selected(), c.fSelected);
    }
}

// The menu's Mute, Unmute, Lock and Unlock name their step by how many slices are selected: one
// or none in the singular, two or more in the plural; only the selected slices change.
TEST_F(SliceCommands, MenuMuteAndLockNameTheStepByTheSelection)
{
    // The order matters, because the commands run one after another on the same document: muting
    // is taken back before locking starts, so each command begins with four normal slices.
    const struct
    {
        void (*fCommand)(CTavorinDocument&, bool);
        bool fOn;
        const char16_t* fSingular;
        const char16_t* fPlural;
    } commands[] = {
        {Undoable::SetSelectedSlicesMuted, true, u"Mute Slice", u"Mute Slices"},
        {Undoable::SetSelectedSlicesMuted, false, u"Unmute Slice", u"Unmute Slices"},
        {Undoable::SetSelectedSlicesLocked, true, u"Lock Slice", u"Lock Slices"},
        {Undoable::SetSelectedSlicesLocked, false, u"Unlock Slice", u"Unlock Slices"},
    };
    for (const int selected : {0, 1, 2, 3}) {
        CTavorinDocument& document = OpenGrid(4);
        // The first click replaces the selection and the later ones add to it. With a count of 0
        // there is no click and the selection stays empty.
        for (int i = 0; i < selected; ++i)
            Undoable::SelectSlice(document, At(i * 10000), i > 0);
        ASSERT_EQ(Selected().size(), size_t(selected));
        for (const auto& c : commands) {
            SCOPED_TRACE(NSTextPackage::UnicodeToUTF8(c.fPlural, false) + ", " + std::to_string(selected) +
                         " selected");
            c.fCommand(document, c.fOn);
            // The name is also expected with nothing selected, so the command is named in the
            // singular even when no slice changes.
            EXPECT_EQ(document.GetUndoStepName(), selected < 2 ? c.fSingular : c.fPlural);
            for (int i = 0; i < 4; ++i) {
                const CSlice& slice = At(i * 10000);
                // With two selected, muting must change the slices at 0 and 10000 and leave 20000
                // and 30000; after unmuting, none may be muted.
                const bool changed = i < selected && c.fOn;
                // The same loop serves both pairs of commands, so the function pointer tells which
                // flag to look at.
                EXPECT_EQ(c.fCommand == Undoable::SetSelectedSlicesMuted ? slice.IsMuted() : slice.IsLocked(), changed)
                    << "slice " << i;
            }
        }
    }
}

TEST_F(SliceCommands, DeleteTakesHiddenSelectedSlicesAlongWithAVisibleOne)
{
    CTavorinDocument& document =
        OpenWithSlices({CSlice(0, 20000), CSlice(5000, 100), CSlice(10000, 20000), CSlice(20000, 20000)});
    // Only a hidden slice selected: nothing.
    auto hiddenOnly = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    CSliceSequence::iterator hidden;
    ASSERT_TRUE(hiddenOnly->FindSliceAt(5000, hidden));
    hidden->SetSelected(true);
    Undoable::CommitSliceSequenceChange(document, hiddenOnly, u"setup");
    Undoable::DeleteSelectedSlices(document);
    EXPECT_EQ(Positions().size(), 4u);
    // Adding keeps the hidden slice's flag, so a visible and a hidden slice are now selected
    // together.
    Undoable::SelectSlice(document, At(10000), true);
    Undoable::DeleteSelectedSlices(document);
    // The hidden slice at 5000 goes along with 10000, although on its own it was not deleted.
    EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 20000}));
    EXPECT_EQ(document.GetUndoStepName(), u"Delete Slice(s)");
}

TEST_F(SliceCommands, LocatorsSnapToActiveSlices)
{
    // Slices at 10000 (muted) and 30000 (hidden) are not active.
    CTavorinDocument& document = OpenWithSlices({CSlice(5000, 20000), CSlice(10000, 20000, CSlice::kMuted),
                                                 CSlice(20000, 20000), CSlice(30000, 100), CSlice(40000, 20000)});
    // The left locator goes back to the nearest active slice, here from 25000 to 20000.
    Undoable::SetLeftLocatorAtSlice(document, 25000);
    Done();
    EXPECT_EQ(document.GetLeftLocator(), 20000u);
    // With no active slice before 4999, the left locator falls back to the start of the sample.
    Undoable::SetLeftLocatorAtSlice(document, 4999);
    Done(); // before the first active slice
    EXPECT_EQ(document.GetLeftLocator(), 0u);
    // The search goes forward and passes the hidden slice at 30000, so it ends at 40000.
    Undoable::SetRightLocatorAtSlice(document, 25000);
    Done();
    EXPECT_EQ(document.GetRightLocator(), 40000u);
    // The right locator looks for a slice after the given frame, so the one exactly at 40000 does
    // not count and the end of the sample is used.
    Undoable::SetRightLocatorAtSlice(document, 40000);
    Done(); // after the last active slice
    EXPECT_EQ(document.GetRightLocator(), uint32_t(kFrames));
    // Going back from 12000 passes the muted slice at 10000 and finds 5000; going forward finds
    // 20000. Both locators are set in one step.
    Undoable::SetLoopAtSlices(document, 12000);
    Done();
    EXPECT_EQ(document.GetLeftLocator(), 5000u);
    EXPECT_EQ(document.GetRightLocator(), 20000u);
    EXPECT_EQ(document.GetUndoStepName(), u"Set Loop");
    Undoable::SetLoopAtSlices(document, 15000);
    Done(); // same targets: nothing
    // Two left locators, two right locators and the first loop make five steps.
    EXPECT_EQ(StepCount(), 5);
}

TEST_F(SliceCommands, SixteenthsFollowTheTimeSignature)
{
    // The expected count is the number of sixteenths in the loop: 6/8 has six eighths of two each,
    // so 12, and a 4/4 bar plus two beats has 16 + 8 = 24.
    struct Case
    {
        uint32_t fNumerator;
        uint32_t fDenominator;
        size_t fSlices;
        uint32_t fBeats = 0; // beyond the one bar
    };
    for (const Case& c : {Case{4, 4, 16}, Case{6, 8, 12}, Case{3, 4, 12}, Case{4, 4, 24, 2}}) {
        CTavorinDocument& document = OpenWithSlices({});
        // The time signature is set before the length, because it decides how long the bar and the
        // extra beats are.
        Undoable::SetTimeSignature(document, c.fNumerator, c.fDenominator);
        Undoable::SetLoopLength(document, 1, c.fBeats);
        Undoable::AddSlicesAtSixteenths(document);
        EXPECT_EQ(document.GetUndoStepName(), u"Add Slices at 1/16ths");
        const std::vector<int32_t> positions = Positions();
        ASSERT_EQ(positions.size(), c.fSlices) << c.fNumerator << "/" << c.fDenominator << " + " << c.fBeats;
        // The loop covers the whole sample whatever its musical length, so 16 points lie 5512.5
        // frames apart and 24 points 3675. Slices sit on whole frames, hence the tolerance of one
        // frame below.
        const double step = double(kFrames) / c.fSlices;
        for (size_t k = 0; k < positions.size(); ++k) {
            EXPECT_NEAR(positions[k], k * step, 1.0);
            EXPECT_TRUE(At(positions[k]).IsLocked());
        }
        // Again: every grid point is locked already, so nothing is added.
        Undoable::AddSlicesAtSixteenths(document);
        // The second run shows an alert instead of adding slices.
        EXPECT_EQ(fServices.GetShownAlerts().back(), NSTrasko::AlertResourceID(129, 2612));
    }
}

TEST_F(SliceCommands, NoGridPointCloserThanHalfAStepToTheRightLocatorGetsASlice)
{
    // Steps that are not whole frames accumulate rounding; the grid still holds 16 points.
    for (auto [left, right] : {std::pair{0, 88199}, std::pair{1111, 77777}, std::pair{3, 12348}}) {
        CTavorinDocument& document = OpenWithSlices({});
        // The locators are set first, so that the one bar is laid over this stretch and not over
        // the whole sample.
        Undoable::SetLoop(document, left, right);
        Undoable::SetLoopLengthBars(document, 1);
        Undoable::AddSlicesAtSixteenths(document);
        const std::vector<int32_t> positions = Positions();
        ASSERT_EQ(positions.size(), 16u) << left << ".." << right;
        EXPECT_EQ(positions.front(), left);
        // The stretch divided by 32 is half a step. From 3 to 12348 a step is 771.5625 frames and
        // the last point lies near 11576, below the limit of 11963; a 17th point caused by
        // rounding would land near 12348.
        EXPECT_LT(positions.back(), right - (right - left) / 32);
    }
}

TEST_F(SliceCommands, MoreThanAThousandSlicesAskFirst)
{
    // At 16 slices a bar, 62 bars need 992 and 63 need 1008, so the two lie on either side of a
    // thousand.
    for (const uint32_t bars : {62u, 63u}) {
        // The list of shown alerts is not emptied between documents, so only growth tells whether
        // this run asked.
        const size_t alertsBefore = fServices.GetShownAlerts().size();
        fServices.SetAlertAnswer(34); // Cancel
        CTavorinDocument& document = OpenWithSlices({});
        Undoable::SetLoopLengthBars(document, bars);
        Undoable::AddSlicesAtSixteenths(document);
        const bool asked = fServices.GetShownAlerts().size() > alertsBefore;
        EXPECT_EQ(asked, bars == 63) << bars;
        // After Cancel the last step is still the change of length, so the refused command has
        // left no step behind.
        EXPECT_EQ(document.GetUndoStepName(), bars == 63 ? u"Change Loop Length" : u"Add Slices at 1/16ths");
    }
    fServices.SetAlertAnswer(33); // OK
    CTavorinDocument& document = OpenWithSlices({});
    Undoable::SetLoopLengthBars(document, 63);
    Undoable::AddSlicesAtSixteenths(document);
    EXPECT_EQ(document.GetUndoStepName(), u"Add Slices at 1/16ths");
}

TEST_F(SliceCommands, ReanalysisWithoutNewSlicesShowsTheAlertAndMakesNoStep)
{
    CTavorinDocument& document = OpenDrumLoop();
    Undoable::Reanalyze(document);
    // The loop's slices are already those the analysis finds, so running it again adds nothing.
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(fServices.GetShownAlerts().back(), NSTrasko::AlertResourceID(129, 2611));

    Undoable::SelectAllSlices(document);
    Undoable::DeleteSelectedSlices(document);
    // Deleting may leave hidden slices that were not selected, so the check below compares with
    // this count and not with zero.
    const size_t remaining = Positions().size();
    Undoable::Reanalyze(document);
    EXPECT_EQ(document.GetUndoStepName(), u"Re-Analyze");
    EXPECT_GT(Positions().size(), remaining);
}

} // namespace
