// The envelope, transient shaper and equalizer toolbars over a real document: presets chosen
// from their menus set every value as one undo step, knob drags and the on/off button go through
// the document's operations, undo moves the controls back, the value texts and the enabled states
// follow the document, and each row lays out its controls in order.
#include "app/tests/toolbars/ToolbarTestKit.h"

#include "app/toolbars/ToolbarGaps.h"

#include "document/DisplayFormatting.h"
#include "engine/CTavorinSampler.h"
#include "gui/glue/Menus.h"

using namespace NSTavorin;
using namespace NSToolbarTest;

namespace {

namespace AK = NSDocumentUndoableAK;

// Holds an envelope's three values so that one EXPECT_EQ compares them together. The members are
// in the order the preset tables write them: {21, 1023, 40} is attack 21, decay 1023, stretch 40.
struct TEnvelope
{
    int32_t attack, decay, stretch;
    bool operator==(const TEnvelope&) const = default;
};
// Runs from the low cut through the low and high bands to the high cut. Gains and Q values are in
// thousandths: a lowGain of -5400 is -5.4 dB and a lowQ of 1000 is 1.0.
struct TEqualizer
{
    int32_t lowCut, low, lowGain, lowQ, high, highGain, highQ, highCut;
    bool operator==(const TEqualizer&) const = default;
};
// The order is threshold, ratio, attack, release, so {77, 39, 193, 350} in the preset table has
// threshold 77 and release 350.
struct TTransient
{
    int32_t threshold, ratio, attack, release;
    bool operator==(const TTransient&) const = default;
};

// Copies the values out, so a snapshot taken before a change still holds the old values after it.
TEnvelope EnvelopeOf(const CTavorinDocument& d)
{
    return {d.GetEnvelopeAttack(), d.GetEnvelopeDecay(), d.GetEnvelopeStretch()};
}
// The getters must stay in the order of TEqualizer's members. All eight are int32_t, so a swapped
// pair would still compile and would compare the wrong parameters.
TEqualizer EqualizerOf(const CTavorinDocument& d)
{
    return {d.GetEqualizerLowCut(),   d.GetEqualizerLowFreq(),  d.GetEqualizerLowGain(), d.GetEqualizerLowQ(),
            d.GetEqualizerHighFreq(), d.GetEqualizerHighGain(), d.GetEqualizerHighQ(),   d.GetEqualizerHighCut()};
}
TTransient TransientOf(const CTavorinDocument& d)
{
    return {d.GetTransientShaperThreshold(), d.GetTransientShaperRatio(), d.GetTransientShaperAttack(),
            d.GetTransientShaperRelease()};
}

class EffectToolbars : public CToolbarTest
{
protected:
    // Chooses the item as the menu button's handler hears it.
    uint32_t Choose(CEffectToolbar& toolbar, int32_t index)
    {
        // Calls the handler directly with the toolbar's own menu button, so no popup menu opens.
        // The index counts from 0 and is passed on unchecked, which lets a test try slots such as
        // -1.
        return toolbar.OnMenuItemChosen(toolbar.GetPresetMenuButton(), index);
    }
    // Takes the effect's state getter and its toggle operation, so one helper serves the three
    // effects. It returns void because ASSERT_TRUE can be used only in functions that return
    // nothing.
    void SwitchOn(bool (CTavorinDocument::*isOn)() const, void (*toggle)(CTavorinDocument&))
    {
        // Toggles only when the effect is off; a toggle on an effect that is already on would
        // switch it off.
        if (!((*fDocument).*isOn)())
            toggle(*fDocument);
        // Closes the toggle's undo step, so that the test's first change starts a step of its own
        // and an undo of that change leaves the effect on.
        AK::StopUndoMerging(*fDocument);
        ASSERT_TRUE(((*fDocument).*isOn)());
    }
};

// ---- Presets

TEST_F(EffectToolbars, EveryEnvelopePresetSetsItsValuesInOneStep)
{
    // Pairs a menu slot with the values the document must hold after that slot is chosen.
    const std::pair<int32_t, TEnvelope> presets[] = {
        {0, {21, 1023, 40}}, {1, {21, 1023, 0}}, {2, {243, 445, 0}},  {3, {21, 478, 0}},
        {4, {21, 406, 0}},   {5, {50, 220, 20}}, {6, {273, 190, 40}},
    };
    for (const auto& [slot, values] : presets) {
        // The redo at the end of a round leaves the effect on. Switching it off here makes the
        // preset switch it on again, and gives the undo check below an off state to return to.
        if (fDocument->IsEnvelopeOn())
            AK::ToggleEnvelope(*fDocument);
        // Keeps the toggle above out of the preset's step. If the two merged, the undo would also
        // take back the toggle and find the effect on.
        AK::StopUndoMerging(*fDocument);
        EXPECT_EQ(Choose(Envelope(), slot), NSTindra::kTindraSuccess);
        EXPECT_EQ(EnvelopeOf(*fDocument), values) << slot;
        EXPECT_TRUE(fDocument->IsEnvelopeOn());
        EXPECT_EQ(fDocument->GetUndoStepName(), u"Select Envelope Preset");
        // One step: undoing it leaves the effect off again.
        fDocument->Undo();
        EXPECT_FALSE(fDocument->IsEnvelopeOn()) << slot;
        // Puts the preset back, so the next round starts from a document with this slot's values
        // and the effect on.
        fDocument->Redo();
    }
}

TEST_F(EffectToolbars, EveryEqualizerPresetSetsItsValuesInOneStep)
{
    // The numbers follow TEqualizer's member order. Slot 1, for example, has low cut 15, low band
    // 281 Hz at -5.4 dB with Q 2.45, high band 3251 Hz at -2.4 dB with Q 0.65, and high cut 20000.
    const std::pair<int32_t, TEqualizer> presets[] = {
        {0, {15, 100, 0, 1000, 2500, 0, 1000, 20000}},
        {1, {15, 281, -5400, 2450, 3251, -2400, 650, 20000}},
        {2, {15, 40, 5800, 1000, 6086, 0, 950, 20000}},
        {3, {340, 380, -4000, 500, 5204, -3600, 1000, 7233}},
        {4, {1624, 108, -18000, 7000, 10129, 12600, 4900, 2493}},
        {5, {94, 173, -16600, 900, 1638, 10400, 6250, 8576}},
        {6, {15, 3000, -17000, 5850, 3657, -4000, 500, 255}},
    };
    for (const auto& [slot, values] : presets) {
        // In the first round this is the new document's state, later the previous slot's values,
        // because every round ends with a redo. Undoing slot 2 must therefore bring back slot 1's
        // low gain of -5400.
        const TEqualizer before = EqualizerOf(*fDocument);
        EXPECT_EQ(Choose(Equalizer(), slot), NSTindra::kTindraSuccess);
        EXPECT_EQ(EqualizerOf(*fDocument), values) << slot;
        EXPECT_TRUE(fDocument->IsEqualizerOn());
        EXPECT_EQ(fDocument->GetUndoStepName(), u"Select Equalizer Preset");
        fDocument->Undo();
        // Comparing all eight values shows that the preset was one step: had it set its values in
        // several, a single undo would restore just the last of them.
        EXPECT_EQ(EqualizerOf(*fDocument), before) << slot;
        fDocument->Redo();
    }
}

TEST_F(EffectToolbars, EveryTransientShaperPresetSetsItsValuesInOneStep)
{
    const std::pair<int32_t, TTransient> presets[] = {
        {0, {77, 39, 193, 350}}, {1, {17, 69, 288, 518}},  {2, {127, 127, 340, 632}}, {3, {0, 39, 357, 281}},
        {4, {0, 45, 18, 156}},   {5, {58, 102, 141, 197}}, {6, {0, 100, 0, 134}},
    };
    for (const auto& [slot, values] : presets) {
        // As in the equalizer test, the undo is checked against the values of the slot before, so
        // the rounds build on each other through the redo at their end.
        const TTransient before = TransientOf(*fDocument);
        EXPECT_EQ(Choose(Transient(), slot), NSTindra::kTindraSuccess);
        EXPECT_EQ(TransientOf(*fDocument), values) << slot;
        EXPECT_TRUE(fDocument->IsTransientShaperOn());
        EXPECT_EQ(fDocument->GetUndoStepName(), u"Select Transient Shaper Preset");
        fDocument->Undo();
        EXPECT_EQ(TransientOf(*fDocument), before) << slot;
        fDocument->Redo();
    }
}

TEST_F(EffectToolbars, APresetAlreadyInPlaceAddsNoStepAndAnEmptySlotChangesNothing)
{
    // Slot 3 also switches the effect on, which gives the undo below a visible state to take back.
    ASSERT_EQ(Choose(Transient(), 3), NSTindra::kTindraSuccess);
    ASSERT_TRUE(fDocument->IsTransientShaperOn());
    // The same preset again takes no step: one undo goes back to before the first choice.
    EXPECT_EQ(Choose(Transient(), 3), NSTindra::kTindraSuccess);
    fDocument->Undo();
    // Had the second choice added a step of its own, this single undo would have removed that one
    // and left the effect on.
    EXPECT_FALSE(fDocument->IsTransientShaperOn());
    fDocument->Redo();

    const TTransient before = TransientOf(*fDocument);
    const std::u16string step = fDocument->GetUndoStepName();
    // The presets fill slots 0 to 6, so 7 is the first one past them; 19, 20 and -1 lie further
    // out. The handler must still return success, with the values and the current undo step's name
    // unchanged.
    for (int32_t slot : {7, 19, 20, -1}) {
        EXPECT_EQ(Choose(Transient(), slot), NSTindra::kTindraSuccess) << slot;
        EXPECT_EQ(TransientOf(*fDocument), before);
        EXPECT_EQ(fDocument->GetUndoStepName(), step);
    }
}

TEST_F(EffectToolbars, TheMenuListsEverySlotByName)
{
    NSTindra::IMenuButtonView& menu = *Envelope().GetPresetMenuButton();
    uint32_t count = 0;
    ASSERT_EQ(menu.GetItemCount(&count), NSTindra::kTindraSuccess);
    ASSERT_EQ(count, 7u); // the library drops the empty items at the end
    // Sized from the count just read. GetItems takes the size of the buffer in bytes, not the
    // number of items, hence the multiplication by the item size.
    std::vector<NSSkarv::TMenuItem> items(count);
    ASSERT_EQ(menu.GetItems(items.data(), uint32_t(items.size() * sizeof(NSSkarv::TMenuItem))),
              NSTindra::kTindraSuccess);
    EXPECT_EQ(NSSkarvUtils::GetMenuItemText(items[0]), u"Reset");
    // Row 6 is the last of the seven, so menu rows and the preset slots used in the tests above
    // count alike.
    EXPECT_EQ(NSSkarvUtils::GetMenuItemText(items[6]), u"Silly Stomper");
    EXPECT_EQ(std::u16string(NSTindraSupport::GetMenuButtonState(menu).title), u"Presets");
    EXPECT_EQ(std::u16string(NSTindraSupport::GetMenuButtonState(menu).toolTip), u"Effect presets");
}

// ---- Knobs, the on/off button and undo

TEST_F(EffectToolbars, AKnobDragIsOneStepAndUndoMovesTheKnobBack)
{
    SwitchOn(&CTavorinDocument::IsEqualizerOn, AK::ToggleEqualizer);
    CTavorinKnobView& knob = Equalizer().GetKnob(CEqualizerToolBar::kLowGain);
    // The starting value matters: the last undo below must bring the knob back to exactly this 0.
    ASSERT_EQ(knob.GetValue(), 0);
    Equalizer().KnobPressed(knob);
    for (int32_t value : {200, 400, 600, 800})
        Equalizer().KnobValueChanged(knob, value);
    // The release closes the step. The four changes before it merge, so undo goes from 800
    // straight to 0 and not through 600, 400 and 200.
    Equalizer().KnobReleased(knob);
    EXPECT_EQ(fDocument->GetEqualizerLowGain(), 800);
    EXPECT_EQ(knob.GetValue(), 800);
    // The document stores thousandths of a decibel, so 800 reads as 0.8 dB.
    EXPECT_EQ(TextOf(Equalizer().GetValueText(CEqualizerToolBar::kLowGain)), u"0.8 dB");
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Change Equalizer Low Gain");
    // A second drag is a second step.
    Equalizer().KnobValueChanged(knob, 1000);
    // This drag sends no press. The earlier release alone is enough to keep 1000 apart from 800.
    Equalizer().KnobReleased(knob);
    fDocument->Undo();
    // The first undo takes back just the second drag, 1000 to 800; the next takes back the whole
    // first drag.
    EXPECT_EQ(knob.GetValue(), 800);
    fDocument->Undo();
    EXPECT_EQ(knob.GetValue(), 0);
    EXPECT_EQ(fDocument->GetEqualizerLowGain(), 0);
    EXPECT_EQ(TextOf(Equalizer().GetValueText(CEqualizerToolBar::kLowGain)), u"0.0 dB");
}

TEST_F(EffectToolbars, AControlClickResetLeavesTheStepOpen)
{
    SwitchOn(&CTavorinDocument::IsTransientShaperOn, AK::ToggleTransientShaper);
    CTavorinKnobView& knob = Transient().GetRatioKnob();
    Transient().KnobValueChanged(knob, 90);
    // Closes the step at 90, the value that the undo at the end has to reach.
    Transient().KnobReleased(knob);
    // Pressed and the default value, no release: the next change merges into that step.
    Transient().KnobPressed(knob);
    Transient().KnobValueChanged(knob, 39);
    Transient().KnobValueChanged(knob, 60);
    fDocument->Undo();
    // The changes 90 to 39 and 39 to 60 form one step, so undo returns to 90. If the reset had
    // closed its step, the knob would stop at 39.
    EXPECT_EQ(fDocument->GetTransientShaperRatio(), 90);
    EXPECT_EQ(knob.GetValue(), 90);
}

TEST_F(EffectToolbars, InjectedDragsAndClicksReachTheDocument)
{
    SwitchOn(&CTavorinDocument::IsEnvelopeOn, AK::ToggleEnvelope);
    CTavorinKnobView& knob = Envelope().GetStretchKnob();
    const NSTrasko::CRect bounds = knob.GetBounds();
    // The clicks below aim at the knob's centre, which means something only once the layout has
    // given the knob a size.
    ASSERT_GT(bounds.GetWidth(), 0);
    const int32_t x = int32_t(bounds.left + bounds.GetWidth() / 2), y = int32_t(bounds.top + bounds.GetHeight() / 2);
    const int32_t before = fDocument->GetEnvelopeStretch();
    fControl->MouseDown(fNative, x, y);
    // Ten moves of 2 pixels, from y - 2 to y - 20. Screen y grows downwards, so this drags up,
    // which raises the value.
    for (int32_t dy = 2; dy <= 20; dy += 2)
        fControl->MouseMove(fNative, x, y - dy);
    fControl->MouseUp(fNative, x, y - 20);
    fControl->RunPending();
    // Asks only for a rise, so the test doesn't depend on how much one pixel of movement adds. The
    // next line then checks that knob and document agree.
    EXPECT_GT(fDocument->GetEnvelopeStretch(), before);
    EXPECT_EQ(knob.GetValue(), fDocument->GetEnvelopeStretch());
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Change Envelope Stretch");
    fDocument->Undo();
    EXPECT_EQ(knob.GetValue(), before);

    // The on/off button.
    const auto group = NSTindraSupport::GetButtonGroupState(*Envelope().GetOnOffButton());
    // The group's state gives its left and top, while the width and height come from its layout
    // info; both are needed to find the button's centre.
    NSTindra::ILayoutable* layoutable = NSTindraSupport::GetButtonGroupLayoutable(*Envelope().GetOnOffButton());
    NSTindra::SLayoutInfo info{};
    layoutable->GetLayoutInfo(&info);
    const int32_t bx = group->left + int32_t(info.width) / 2, by = group->top + int32_t(info.height) / 2;
    ASSERT_TRUE(fDocument->IsEnvelopeOn());
    fControl->MouseDown(fNative, bx, by);
    fControl->MouseUp(fNative, bx, by);
    fControl->RunPending();
    EXPECT_FALSE(fDocument->IsEnvelopeOn());
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Toggle Envelope On/Off");
    EXPECT_FALSE(IsPressed(*Envelope().GetOnOffButton()));
    // Switching the effect off through the document must also dim its knobs, not just release the
    // button.
    EXPECT_FALSE(knob.IsEnabled());

    // A preset chosen from the menu the button opens.
    const NSTindra::SFrame frame = NSTindraSupport::GetMenuButtonState(*Envelope().GetPresetMenuButton()).frame;
    // Set before the click, because the choice has to be waiting when the click opens the menu.
    // Row 4 is the envelope preset {21, 406, 0} from the table in the first preset test, and
    // choosing it switches the effect on again.
    fControl->ScriptPopupMenu(4);
    fControl->MouseDown(fNative, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    fControl->MouseUp(fNative, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    fControl->RunPending();
    EXPECT_EQ(EnvelopeOf(*fDocument), (TEnvelope{21, 406, 0}));
    EXPECT_TRUE(fDocument->IsEnvelopeOn());
}

// ---- Texts and states

TEST_F(EffectToolbars, TheDecayKnobsTopMeansNoDecay)
{
    SwitchOn(&CTavorinDocument::IsEnvelopeOn, AK::ToggleEnvelope);
    CTavorinKnobView& knob = Envelope().GetDecayKnob();
    Envelope().KnobValueChanged(knob, 750);
    Envelope().KnobReleased(knob);
    // The knob's top, 750, is stored as 1023, which the text shows as infinite. One below it, 749,
    // is stored as it is.
    EXPECT_EQ(fDocument->GetEnvelopeDecay(), 1023);
    EXPECT_EQ(knob.GetValue(), 750);
    EXPECT_EQ(TextOf(Envelope().GetDecayValueText()), u"∞ s");
    Envelope().KnobValueChanged(knob, 749);
    EXPECT_EQ(fDocument->GetEnvelopeDecay(), 749);
    Envelope().KnobReleased(knob);

    // The expected text is worked out by the sampler's own conversion rather than written as a
    // fixed time.
    const std::u16string own900 = FormatMilliseconds(int32_t(CTavorinSampler::GetEnvelopeDecayTimeMs(900)));
    AK::SetEnvelopeDecay(*fDocument, 900);
    // The document may hold decay values the knob can't show. 900 lies above the knob's top, so
    // the knob stops at 750 while the text gives the real time for 900 and not the infinity sign.
    EXPECT_EQ(knob.GetValue(), 750);
    EXPECT_EQ(TextOf(Envelope().GetDecayValueText()), own900);
    AK::SetEnvelopeDecay(*fDocument, 20);
    // The same at the other end: a stored 20 shows as 58 on the knob.
    EXPECT_EQ(knob.GetValue(), 58);
    AK::SetEnvelopeAttack(*fDocument, 0);
    EXPECT_EQ(TextOf(Envelope().GetAttackValueText()), u"0 ms");
    AK::SetEnvelopeStretch(*fDocument, 40);
    EXPECT_EQ(TextOf(Envelope().GetStretchValueText()), u"40 %");
}

TEST_F(EffectToolbars, EqualizerTexts)
{
    using E = CEqualizerToolBar;
    // The parameter picks both the knob and the value text, so one row checks the two against the
    // same stored value.
    struct Case
    {
        void (*set)(CTavorinDocument&, int32_t);
        E::EParameter parameter;
        int32_t value;
        std::u16string text;
    };
    // Frequencies are rounded to two significant digits: 9950 becomes 10 kHz, 2493 becomes 2.5 kHz
    // and 255 becomes 260 Hz. Gains and Q values are shown in whole units with one decimal. The
    // half cases differ: a gain of 450 reads 0.5 dB, while a Q of 650 reads 0.6.
    const Case cases[] = {
        {AK::SetEqualizerHighCut, E::kHighCut, 20000, u"20 kHz"},
        {AK::SetEqualizerHighCut, E::kHighCut, 9950, u"10 kHz"},
        {AK::SetEqualizerHighCut, E::kHighCut, 2493, u"2.5 kHz"},
        {AK::SetEqualizerHighCut, E::kHighCut, 255, u"260 Hz"},
        {AK::SetEqualizerLowCut, E::kLowCut, 15, u"15 Hz"},
        {AK::SetEqualizerLowGain, E::kLowGain, -5400, u"-5.4 dB"},
        {AK::SetEqualizerHighGain, E::kHighGain, 12600, u"12.6 dB"},
        {AK::SetEqualizerHighGain, E::kHighGain, 0, u"0.0 dB"},
        {AK::SetEqualizerLowGain, E::kLowGain, 450, u"0.5 dB"},
        {AK::SetEqualizerLowQ, E::kLowQ, 1000, u"1.0"},
        {AK::SetEqualizerLowQ, E::kLowQ, 500, u"0.5"},
        {AK::SetEqualizerHighQ, E::kHighQ, 10000, u"10.0"},
        {AK::SetEqualizerHighQ, E::kHighQ, 650, u"0.6"},
    };
    for (const Case& c : cases) {
        // Sets the value through the document and not the toolbar, so the text and knob can be
        // right only if the toolbar follows the document's changes.
        c.set(*fDocument, c.value);
        EXPECT_EQ(TextOf(Equalizer().GetValueText(c.parameter)), c.text) << c.value;
        // The knob keeps the exact value where the text rounds: 255 on the knob beside "260 Hz".
        EXPECT_EQ(Equalizer().GetKnob(c.parameter).GetValue(), c.value);
    }
    // Each knob's tooltip names its own parameter.
    const std::u16string tips[E::kCount] = {u"Low cutoff",        u"Low EQ frequency", u"Low gain",     u"Low Q value",
                                            u"High EQ frequency", u"High gain",        u"High Q value", u"High cutoff"};
    // Casts the index to the enum, so the tips above must stand in the order of EParameter.
    for (size_t i = 0; i < E::kCount; ++i)
        EXPECT_EQ(Equalizer().GetKnob(E::EParameter(i)).GetToolTip(), tips[i]) << i;
}

TEST_F(EffectToolbars, TransientShaperTexts)
{
    struct Case
    {
        void (*set)(CTavorinDocument&, int32_t);
        // A pointer to the getter, since this toolbar has a separate getter for each value text
        // instead of one that takes a parameter.
        NSTindra::IStaticTextView& (CTransientToolbar::*text)() const;
        int32_t value;
        std::u16string expected;
    };
    // The threshold texts fit 20 * log10(value / 256): 127 gives -6.1 dB, 77 gives -10.4 and 1
    // gives -48.2, while 0 has no logarithm and shows as minus infinity. The ratio's 0 to 127 is
    // shown as 0 to 99, so 39 reads 30.
    const Case cases[] = {
        {AK::SetTransientShaperThreshold, &CTransientToolbar::GetThresholdValueText, 0, u"-∞ dB"},
        {AK::SetTransientShaperThreshold, &CTransientToolbar::GetThresholdValueText, 127, u"-6.1 dB"},
        {AK::SetTransientShaperThreshold, &CTransientToolbar::GetThresholdValueText, 77, u"-10.4 dB"},
        {AK::SetTransientShaperThreshold, &CTransientToolbar::GetThresholdValueText, 1, u"-48.2 dB"},
        {AK::SetTransientShaperRatio, &CTransientToolbar::GetRatioValueText, 39, u"30"},
        {AK::SetTransientShaperRatio, &CTransientToolbar::GetRatioValueText, 127, u"99"},
        {AK::SetTransientShaperRatio, &CTransientToolbar::GetRatioValueText, 0, u"0"},
        {AK::SetTransientShaperAttack, &CTransientToolbar::GetAttackValueText, 0, u"0 ms"},
    };
    for (const Case& c : cases) {
        c.set(*fDocument, c.value);
        // The inner parentheses are needed because a call binds tighter than the .* operator.
        EXPECT_EQ(TextOf((Transient().*c.text)()), c.expected) << c.value;
    }
    // Times from the table at the card's rate.
    AK::SetTransientShaperAttack(*fDocument, 193);
    EXPECT_EQ(TextOf(Transient().GetAttackValueText()),
              FormatMillisecondsText(CTavorinSampler::GetEnvelopeTimeMs(193)));
    AK::SetTransientShaperRelease(*fDocument, 350);
    // The release time is cut to whole milliseconds before formatting, whereas the attack text
    // above is formatted from the time as the sampler returns it.
    EXPECT_EQ(TextOf(Transient().GetReleaseValueText()),
              FormatMilliseconds(int32_t(CTavorinSampler::GetEnvelopeTimeMs(350))));
    EXPECT_EQ(TextOf(Transient().GetBeforeGainMeterText()), u"Gain -12 dB");
    EXPECT_EQ(TextOf(Transient().GetAfterGainMeterText()), u"12 dB");
}

TEST_F(EffectToolbars, EnabledStatesFollowPreviewAndTheEffect)
{
    CTransientToolbar& t = Transient();
    // Available, off: the button and menu work, the parameters are dimmed.
    EXPECT_TRUE(IsEnabled(*t.GetOnOffButton()));
    EXPECT_TRUE(IsEnabled(*t.GetPresetMenuButton()));
    // The document starts with the transient shaper off but preview active, so the button works
    // without showing as pressed.
    EXPECT_FALSE(IsPressed(*t.GetOnOffButton()));
    EXPECT_FALSE(t.GetThresholdKnob().IsEnabled());
    EXPECT_FALSE(IsEnabled(t.GetThresholdValueText()));
    EXPECT_FALSE(t.GetGainMeter().IsEnabled());
    EXPECT_FALSE(IsEnabled(t.GetBeforeGainMeterText()));
    // On: everything enabled.
    AK::ToggleTransientShaper(*fDocument);
    EXPECT_TRUE(IsPressed(*t.GetOnOffButton()));
    EXPECT_TRUE(t.GetThresholdKnob().IsEnabled());
    EXPECT_TRUE(t.GetReleaseKnob().IsEnabled());
    EXPECT_TRUE(IsEnabled(t.GetRatioValueText()));
    EXPECT_TRUE(t.GetGainMeter().IsEnabled());
    EXPECT_TRUE(IsEnabled(t.GetAfterGainMeterText()));
    // Preview off: nothing works, but the button still shows the effect is on.
    AK::TogglePreviewPlay(*fDocument);
    // Confirms that the toggle switched preview off; the checks below say nothing if it is still
    // active.
    ASSERT_FALSE(fDocument->IsPreviewActive());
    // The casts give the three toolbars one pointer type, without which the braced list in the
    // loop has no single element type to deduce.
    for (CEffectToolbar* toolbar : {static_cast<CEffectToolbar*>(&Envelope()), static_cast<CEffectToolbar*>(&t),
                                    static_cast<CEffectToolbar*>(&Equalizer())}) {
        EXPECT_FALSE(IsEnabled(*toolbar->GetOnOffButton()));
        EXPECT_FALSE(IsEnabled(*toolbar->GetPresetMenuButton()));
    }
    // Pressed follows the effect and enabled follows preview: the transient shaper is still on, so
    // its button stays pressed although it can't be used.
    EXPECT_TRUE(IsPressed(*t.GetOnOffButton()));
    EXPECT_FALSE(t.GetThresholdKnob().IsEnabled());
    EXPECT_FALSE(t.GetGainMeter().IsEnabled());
    // The toggle does nothing while preview is off.
    EXPECT_EQ(t.OnButtonPressed(t.GetOnOffButton(), 0), NSTindra::kTindraSuccess);
    // The handler reports success even though it does nothing, so the effect's state is what shows
    // that the press was ignored.
    EXPECT_TRUE(fDocument->IsTransientShaperOn());
}

// ---- Layout

TEST_F(EffectToolbars, EachRowListsItsControlsWithTheirGaps)
{
    // One record serves every GetLayout call below, so its contents are those of the toolbar asked
    // last.
    NSTindra::SToolbarRowRecord entry{};
    struct Row
    {
        CEffectToolbar* toolbar;
        uint32_t items;
    };
    // The second number is how many items the row holds, with gaps counted as items of their own.
    for (const Row& row : {Row{&Envelope(), 21}, Row{&Transient(), 32}, Row{&Equalizer(), 50}}) {
        row.toolbar->GetLayout(entry);
        EXPECT_EQ(entry.itemCount, row.items);
        EXPECT_EQ(entry.toolbar, row.toolbar->GetToolbarView());
        EXPECT_EQ(entry.lineHeight, 38u);
        EXPECT_EQ(entry.shown, 1u);
        EXPECT_EQ(entry.items[1].layoutable, row.toolbar->GetLogoPicture());
        EXPECT_EQ(entry.items[1].width, 48);
        EXPECT_EQ(entry.items[1].height, 24);
        // Gaps are shared objects compared by address, so this checks which gap stands here and
        // not merely its width.
        EXPECT_EQ(entry.items[4].layoutable, &GetFourPixelGap());
        for (uint32_t i = 0; i < entry.itemCount; ++i)
            EXPECT_EQ(entry.items[i].shown, 1u);
    }
    // The envelope's knobs stand between their heading and, after two pixels, their value text.
    Envelope().GetLayout(entry);
    // GetLayout is called again first because the loop left the equalizer's row in the record. The
    // heading is item 5, the knob 6, the gap 7 and the value text 8.
    EXPECT_EQ(entry.items[6].layoutable, &Envelope().GetAttackKnob());
    EXPECT_EQ(entry.items[7].layoutable, &GetTwoPixelGap());
    // A different gap object from the one at item 4, so the two can't be swapped even though both
    // are named for four pixels.
    EXPECT_EQ(entry.items[9].layoutable, &GetEffectFourPixelGap());
    EXPECT_EQ(entry.items[6].width, 25);
    EXPECT_EQ(entry.items[6].height, 24);
    // The transient shaper ends with the meter between its texts.
    Transient().GetLayout(entry);
    // Of the row's 32 items, 0 to 31, the meter is the last but one, which leaves item 31 for the
    // text after it.
    EXPECT_EQ(entry.items[30].layoutable, &Transient().GetGainMeter());
    EXPECT_EQ(entry.items[30].width, 165);
    EXPECT_EQ(entry.items[30].height, 10);
}

} // namespace
