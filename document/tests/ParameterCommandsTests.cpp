/*
 * Checks the undoable parameter commands by what they leave behind: the parameter's value, the
 * name and number of undo steps, and the notifications counted by the listener. Tests open a drum
 * loop, run commands on it, then undo and compare getters or whole snapshots. The host plays the
 * user when a command needs a loop length: an answer of 0 cancels the question, and an answer of 1
 * gives one bar. Consecutive commands can merge into one step, so StopUndoMerging is called where
 * one step has to end before the next begins.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"

namespace {

using namespace NSDocumentTest;
using namespace NSTavorin;
using Slot = CCountingListener::ESlot;
namespace Undoable = NSTavorin::NSDocumentUndoableAK;

// Adds a way past the preview condition of the effect toggles. The steps this makes stay on the
// undo list, so a test that counts steps has to allow for them.
class ParameterCommands : public CDocumentFixture
{
protected:
    // Gives the document a loop length and preview, so that the effect toggles act.
    void ActivatePreview()
    {
        // The answer of 1 lets the preview start on a document that has no loop length yet. It
        // goes back to 0 so that a later question is cancelled again, and merging is stopped so
        // that the next command gets a step of its own.
        fHost.fLoopLengthAnswer = 1;
        Undoable::TogglePreviewPlay(Doc());
        fHost.fLoopLengthAnswer = 0;
        Undoable::StopUndoMerging(Doc());
    }
};

// Runs each setter twice from the same state: first with the value its getter returns, which must
// leave no step and no notification, then with a new value, which must leave exactly one step that
// undo and redo carry both ways.
TEST_F(ParameterCommands, EverySetterCommitsOneNamedStepAndNothingForTheCurrentValue)
{
    // One row per setter. The getter both supplies the current value for the first call and reads
    // back the second, so its result must be something the row's own setter takes as no change.
    struct Case
    {
        const char16_t* fName;
        std::function<void(CTavorinDocument&, int32_t)> fSet;
        std::function<int32_t(const CTavorinDocument&)> fGet;
        // Has to differ from what the opened loop starts with, since the row expects a step for
        // it, and has to be stored unaltered, since it is compared directly with the getter.
        int32_t fNew;
    };
    using D = CTavorinDocument;
    // Related setters get different values, such as 40 to 43 for the transient shaper, so that a
    // command writing to a neighbouring parameter is caught when the getter is compared.
    const std::vector<Case> cases = {
        {u"Change Sensitivity", [](D& d, int32_t v) { Undoable::SetSensitivity(d, v); },
         [](const D& d) { return d.GetSensitivity(); }, 30},
        {u"Change Gate Sensitivity", [](D& d, int32_t v) { Undoable::SetGateSensitivity(d, v); },
         [](const D& d) { return d.GetGateSensitivity(); }, 500},
        {u"Change Time Signature", [](D& d, int32_t v) { Undoable::SetTimeSignature(d, v, v); },
         [](const D& d) {
             // The setter gets one number for both parts of the signature, and the getter folds
             // them back into one: 8 and 8 give 8, while 8 and 4 would give -1 and fail. The first
             // call passes this result back in, so the opened loop's signature needs equal parts.
             uint32_t n = 0, m = 0;
             d.GetTimeSignature(&n, &m);
             return n == m ? int32_t(n) : -1;
         },
         8},
        {u"Change Loop Length", [](D& d, int32_t v) { Undoable::SetLoopLengthBars(d, v); },
         [](const D& d) { return int32_t(d.GetLoopLengthBars()); }, 2},
        {u"Change Loop Length", [](D& d, int32_t v) { Undoable::SetLoopLengthBeats(d, v); },
         [](const D& d) { return int32_t(d.GetLoopLengthBeats()); }, 3},
        {u"Change Loop Length", [](D& d, int32_t v) { Undoable::SetLoopLength(d, v, v); },
         [](const D& d) {
             // Folded in the same manner: 4 bars and 4 beats give 4, while unequal values give 99,
             // which no row expects.
             return int32_t(d.GetLoopLengthBars() == d.GetLoopLengthBeats() ? d.GetLoopLengthBars() : 99);
         },
         4},
        {u"Change Pitch", [](D& d, int32_t v) { Undoable::SetPitch(d, int16_t(v)); },
         [](const D& d) { return d.GetPitch(); }, -1200},
        {u"Change Preview Tempo", [](D& d, int32_t v) { Undoable::SetPreviewTempo(d, v); },
         [](const D& d) { return int32_t(d.GetPreviewTempo()); }, 98000},
        {u"Move Left Locator", [](D& d, int32_t v) { Undoable::SetLeftLocator(d, v); },
         [](const D& d) { return int32_t(d.GetLeftLocator()); }, 1000},
        {u"Move Right Locator", [](D& d, int32_t v) { Undoable::SetRightLocator(d, v); },
         [](const D& d) { return int32_t(d.GetRightLocator()); }, 30000},
        {u"Change Envelope Attack", [](D& d, int32_t v) { Undoable::SetEnvelopeAttack(d, v); },
         [](const D& d) { return d.GetEnvelopeAttack(); }, 100},
        {u"Change Envelope Decay", [](D& d, int32_t v) { Undoable::SetEnvelopeDecay(d, v); },
         [](const D& d) { return d.GetEnvelopeDecay(); }, 200},
        {u"Change Envelope Stretch", [](D& d, int32_t v) { Undoable::SetEnvelopeStretch(d, v); },
         [](const D& d) { return d.GetEnvelopeStretch(); }, 50},
        {u"Change Processing Gain", [](D& d, int32_t v) { Undoable::SetProcessingGain(d, v); },
         [](const D& d) { return d.GetProcessingGain(); }, 1500},
        {u"Change Transient Shaper Threshold", [](D& d, int32_t v) { Undoable::SetTransientShaperThreshold(d, v); },
         [](const D& d) { return d.GetTransientShaperThreshold(); }, 40},
        {u"Change Transient Shaper Ratio", [](D& d, int32_t v) { Undoable::SetTransientShaperRatio(d, v); },
         [](const D& d) { return d.GetTransientShaperRatio(); }, 41},
        {u"Change Transient Shaper Attack", [](D& d, int32_t v) { Undoable::SetTransientShaperAttack(d, v); },
         [](const D& d) { return d.GetTransientShaperAttack(); }, 42},
        {u"Change Transient Shaper Release", [](D& d, int32_t v) { Undoable::SetTransientShaperRelease(d, v); },
         [](const D& d) { return d.GetTransientShaperRelease(); }, 43},
        {u"Change Equalizer Low Cut", [](D& d, int32_t v) { Undoable::SetEqualizerLowCut(d, v); },
         [](const D& d) { return d.GetEqualizerLowCut(); }, 30},
        {u"Change Equalizer Low Freq", [](D& d, int32_t v) { Undoable::SetEqualizerLowFreq(d, v); },
         [](const D& d) { return d.GetEqualizerLowFreq(); }, 300},
        {u"Change Equalizer Low Q", [](D& d, int32_t v) { Undoable::SetEqualizerLowQ(d, v); },
         [](const D& d) { return d.GetEqualizerLowQ(); }, 700},
        {u"Change Equalizer Low Gain", [](D& d, int32_t v) { Undoable::SetEqualizerLowGain(d, v); },
         [](const D& d) { return d.GetEqualizerLowGain(); }, -3000},
        {u"Change Equalizer High Freq", [](D& d, int32_t v) { Undoable::SetEqualizerHighFreq(d, v); },
         [](const D& d) { return d.GetEqualizerHighFreq(); }, 5000},
        {u"Change Equalizer High Q", [](D& d, int32_t v) { Undoable::SetEqualizerHighQ(d, v); },
         [](const D& d) { return d.GetEqualizerHighQ(); }, 800},
        {u"Change Equalizer High Gain", [](D& d, int32_t v) { Undoable::SetEqualizerHighGain(d, v); },
         [](const D& d) { return d.GetEqualizerHighGain(); }, 2000},
        {u"Change Equalizer High Cut", [](D& d, int32_t v) { Undoable::SetEqualizerHighCut(d, v); },
         [](const D& d) { return d.GetEqualizerHighCut(); }, 15000},
    };
    // One document serves all rows, which works because each row ends by undoing its own step.
    CTavorinDocument& document = OpenDrumLoop();
    for (const Case& c : cases) {
        // Each UTF-16 unit is narrowed to a char, which loses nothing because the step names are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.fName, c.fName + std::char_traits<char16_t>::length(c.fName)));
        fListener.Clear();
        const TDocumentState before(document);
        c.fSet(document, c.fGet(document));
        EXPECT_FALSE(document.CanUndo());
        // Checked apart from the undo list, since a command could skip the step and still notify
        // the listeners.
        EXPECT_EQ(fListener.Total(), 0);

        c.fSet(document, c.fNew);
        EXPECT_EQ(c.fGet(document), c.fNew);
        EXPECT_EQ(document.GetUndoStepName(), c.fName);
        // Counted since the Clear at the top of the row, so it has to be read before the Undo and
        // Redo below.
        EXPECT_EQ(fListener.Count(Slot::kUndoHistory), 1);
        const TDocumentState after(document);
        document.Undo();
        // One undo empties the list, which proves a single step.
        EXPECT_FALSE(document.CanUndo());
        EXPECT_EQ(TDocumentState(document), before);
        document.Redo();
        EXPECT_EQ(TDocumentState(document), after);
        // Takes back the redone step, as the next row's first CanUndo check needs an empty list.
        document.Undo();
    }
}

// The export and silence toggles act on a freshly opened loop, while the three effect toggles are
// ignored until a preview is active.
TEST_F(ParameterCommands, TogglesAlwaysCommitAndEffectTogglesNeedPreview)
{
    CTavorinDocument& document = OpenDrumLoop();
    Undoable::ToggleExportAsOneSample(document);
    EXPECT_FALSE(document.IsExportAsOneSample());
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Export As One Sample");
    Undoable::ToggleSilenceSelected(document);
    EXPECT_TRUE(document.IsSilenceSelected());
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Silence Selected");

    // The starting switches are read, not assumed, so the later checks only ask whether each one
    // kept or changed its state.
    const bool envelope = document.IsEnvelopeOn();
    const bool shaper = document.IsTransientShaperOn();
    const bool equalizer = document.IsEqualizerOn();
    Undoable::ToggleEnvelope(document);
    Undoable::ToggleTransientShaper(document);
    Undoable::ToggleEqualizer(document);
    EXPECT_EQ(document.IsEnvelopeOn(), envelope);
    EXPECT_EQ(document.IsTransientShaperOn(), shaper);
    EXPECT_EQ(document.IsEqualizerOn(), equalizer);
    // Still the name of the last toggle that took effect, so the three ignored calls made no step.
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Silence Selected");

    ActivatePreview();
    Undoable::ToggleEnvelope(document);
    EXPECT_NE(document.IsEnvelopeOn(), envelope);
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Envelope On/Off");
    Undoable::ToggleTransientShaper(document);
    EXPECT_NE(document.IsTransientShaperOn(), shaper);
    Undoable::ToggleEqualizer(document);
    EXPECT_NE(document.IsEqualizerOn(), equalizer);
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Equalizer On/Off");
}

// Selecting a preset sets an effect's values and switches it on in one step, so a step is due even
// when just the switch changes.
TEST_F(ParameterCommands, PresetsSwitchTheirEffectOnEvenWithTheCurrentValues)
{
    CTavorinDocument& document = OpenDrumLoop();
    // The envelope is forced off first: with its current values passed in, the switch is then the
    // one thing the preset changes. Merging is stopped so that the preset does not join the setup
    // step.
    TDocumentParameters off(document);
    off.fEnvelopeOn = false;
    Undoable::CommitParametersChange(document, off, u"setup");
    Undoable::StopUndoMerging(document);
    const int32_t attack = document.GetEnvelopeAttack(), decay = document.GetEnvelopeDecay();
    const int32_t stretch = document.GetEnvelopeStretch();
    Undoable::SelectEnvelopePreset(document, attack, decay, stretch);
    EXPECT_TRUE(document.IsEnvelopeOn());
    EXPECT_EQ(document.GetUndoStepName(), u"Select Envelope Preset");
    // Now neither the values nor the switch change, so this call must add no step. The undo count
    // at the end relies on it.
    Undoable::SelectEnvelopePreset(document, attack, decay, stretch);
    Undoable::SelectTransientShaperPreset(document, 1, 2, 3, 4);
    EXPECT_TRUE(document.IsTransientShaperOn());
    EXPECT_EQ(document.GetTransientShaperRelease(), 4);
    // Distinct arguments pin down their order: the fourth is the low gain, the eighth the high
    // cut.
    Undoable::SelectEqualizerPreset(document, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(document.IsEqualizerOn());
    EXPECT_EQ(document.GetEqualizerLowGain(), 4);
    EXPECT_EQ(document.GetEqualizerHighCut(), 8);
    Undoable::SelectEqualizerPreset(document, 1, 2, 3, 4, 5, 6, 7, 8);
    // Five preset calls made three steps, so three undos lead back to the setup step. With one
    // step more, the third undo would stop at Select Envelope Preset.
    document.Undo();
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.GetUndoStepName(), u"setup");
}

// Locators out of bounds are ignored without an exception. The left one has to lie from 0 to below
// the right one, and the right one above the left and no further than the frame count.
TEST_F(ParameterCommands, LocatorBounds)
{
    CTavorinDocument& document = OpenDrumLoop();
    const int32_t frames = document.GetWaveSample()->GetFrameCount();
    Undoable::SetRightLocator(document, 20000);
    Undoable::SetLeftLocator(document, 20000); // at the right locator
    Undoable::SetLeftLocator(document, -1);
    // Covers both refused calls above, which would otherwise have moved the left locator away from
    // 0.
    EXPECT_EQ(document.GetLeftLocator(), 0u);
    Undoable::SetRightLocator(document, 0); // at the left locator
    Undoable::SetRightLocator(document, frames + 1);
    EXPECT_EQ(document.GetRightLocator(), 20000u);
    // The frame count itself is accepted, because the right locator marks the end behind the last
    // frame.
    Undoable::SetRightLocator(document, frames);
    EXPECT_EQ(document.GetRightLocator(), uint32_t(frames));
}

// The values 10 to 200 merge into one step, and after StopUndoMerging the values 1 to 5 merge into
// a second. The first undo therefore lands on 200, where the first drag ended, and the next on the
// gain from before both.
TEST_F(ParameterCommands, AKnobDragIsOneStepUntilMergingStops)
{
    CTavorinDocument& document = OpenDrumLoop();
    const int32_t unity = document.GetProcessingGain();
    for (int32_t value = 1; value <= 20; ++value)
        Undoable::SetProcessingGain(document, value * 10);
    Undoable::StopUndoMerging(document);
    for (int32_t value = 1; value <= 5; ++value)
        Undoable::SetProcessingGain(document, value);
    document.Undo();
    EXPECT_EQ(document.GetProcessingGain(), 200);
    document.Undo();
    EXPECT_EQ(document.GetProcessingGain(), unity);
    EXPECT_FALSE(document.CanUndo());
}

// Starting a preview needs a loop length. A length given in answer is committed as its own step
// before the preview's step, so the two are undone separately.
TEST_F(ParameterCommands, PreviewWithoutALengthAsksForOne)
{
    CTavorinDocument& document = OpenDrumLoop();
    // Cancelled: a silent abort and no step.
    EXPECT_THROW(Undoable::TogglePreviewPlay(document), NSCorvel::XSilentAbort);
    EXPECT_EQ(fHost.fLoopLengthQuestions, 1);
    EXPECT_FALSE(document.CanUndo());

    fHost.fLoopLengthAnswer = 1;
    const uint32_t tempoBefore = document.GetPreviewTempo();
    Undoable::TogglePreviewPlay(document);
    EXPECT_TRUE(document.IsPreviewActive());
    EXPECT_EQ(document.GetUndoStepName(), u"Toggle Preview Play");
    // Takes back just the preview, which leaves the length step on top.
    document.Undo();
    EXPECT_EQ(document.GetUndoStepName(), u"Change Loop Length");
    EXPECT_EQ(document.GetLoopLengthBars(), 1u);
    // One bar over this loop works out at about 120000; the tolerance leaves room for rounding.
    EXPECT_NEAR(document.GetPreviewTempo(), 120000u, 50u);
    document.Undo(); // bars and tempo in one step
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.GetLoopLengthBars(), 0u);
    EXPECT_EQ(document.GetPreviewTempo(), tempoBefore);

    // Beats without bars count as a length.
    Undoable::SetLoopLengthBeats(document, 3);
    // Three beats with zero bars are enough, so no further question is put: the count stays at 2,
    // one cancelled and one answered.
    EXPECT_TRUE(Undoable::EnsureLoopLength(document));
    EXPECT_EQ(fHost.fLoopLengthQuestions, 2);
}

// Ruler units and edit tool bypass the undo list. Switching to beats can still leave a step,
// because the loop length it asks for is an undoable change.
TEST_F(ParameterCommands, RulerUnitsAndEditToolChangeWithoutUndo)
{
    CTavorinDocument& document = OpenDrumLoop();
    // Time is the unit the document starts with, so this sets the current value and must stay
    // silent.
    NSDocumentAK::SetRulerUnits(document, kRulerTime);
    EXPECT_EQ(fListener.Total(), 0);
    NSDocumentAK::SetRulerUnits(document, kRulerSamples);
    EXPECT_EQ(document.GetRulerUnits(), kRulerSamples);
    EXPECT_EQ(fListener.Count(Slot::kViewAndEdit), 1);
    EXPECT_FALSE(document.CanUndo());
    // The host's answer is still 0, so the question is cancelled and the units stay at samples.
    EXPECT_THROW(NSDocumentAK::SetRulerUnits(document, kRulerBeats), NSCorvel::XSilentAbort);
    EXPECT_EQ(document.GetRulerUnits(), kRulerSamples);
    fHost.fLoopLengthAnswer = 2;
    NSDocumentAK::SetRulerUnits(document, kRulerBeats);
    EXPECT_EQ(document.GetRulerUnits(), kRulerBeats);
    EXPECT_EQ(document.GetUndoStepName(), u"Change Loop Length");
    NSDocumentAK::SetEditTool(document, kMuteTool);
    EXPECT_EQ(document.GetEditTool(), kMuteTool);
}

} // namespace
