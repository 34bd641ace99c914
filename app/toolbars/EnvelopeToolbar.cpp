/*
 * Adds the envelope's attack, decay and stretch to the shared effect toolbar. A knob's value
 * passes through SetKnobParameter into an undoable document operation, and UpdateControls reads
 * the document back into knobs and texts. Attack and decay are indices into the sampler's time
 * table, not milliseconds, so their texts are looked up. Decay has one special case, handled in
 * both directions: the knob's top position stands for kNoDecay.
 */
#include "app/toolbars/EnvelopeToolbar.h"

#include "app/shell/ResourceIDs.h"
#include "app/toolbars/ToolbarGaps.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CTavorinSampler.h"
#include "gui/glue/ResourceText.h"

#include <algorithm>

namespace NSTavorin {

namespace {

const TResourceID kNoDecayText = AppString(920); // "∞ s"

std::u16string Text(int32_t entry) { return NSSkarvUtils::LoadResourceText(AppString(entry)); }

std::u16string StretchText(int32_t stretch)
{
    return NSTextPackage::FormatInteger(stretch, NSTextPackage::kNumberPunctuation_NoGrouping) + u" %";
}

// The time table has 1024 entries.
int16_t TimeIndex(int32_t index) { return int16_t(std::clamp(index, 0, 1023)); }

} // namespace

CEnvelopeToolbar::CEnvelopeToolbar(NSSkarv::IView* container, CTavorinDocument& document)
    : CEffectToolbar(document, "CEnvelopeToolbar", kEnvelopePresets, kEnvelopePresetKeys)
{
    CreateFrame(container);
    fPresetsToAttackSeparator = CreateSeparator("fPresetsToAttackSeparator");
    fDecayToStretchSeparator = CreateSeparator("fDecayToStretchSeparator");
    fAttackHeadingStaticText = CreateText(Text(7000), "fAttackHeadingStaticText");
    // The value texts are created with sample values so that the fitted views get a width to suit
    // them; Finish replaces the samples with the document's values.
    fAttackValueText = CreateText(FormatMillisecondsText(500.0f), "fAttackValueText");
    fDecayHeadingStaticText = CreateText(Text(7001), "fDecayHeadingStaticText");
    fDecayValueText = CreateText(FormatMilliseconds(900), "fDecayValueText");
    fStretchHeadingStaticText = CreateText(Text(7002), "fStretchHeadingStaticText");
    fStretchValueText = CreateText(StretchText(100), "fStretchValueText");
    fAttackKnob = CreateKnob(false, 0, 520, 3.0f, 0.4f, 21, 7502, "fAttackKnob");
    fDecayKnob = CreateKnob(false, 58, kDecayKnobMaximum, 3.0f, 0.35f, kDecayKnobMaximum, 7503, "fDecayKnob");
    fStretchKnob = CreateKnob(false, 0, 100, 0.6f, 0.09f, 40, 7504, "fStretchKnob");
    CreateLogo(kLogoPicture, "fEnvelopeLogoPicture");
    // Must stay last, because its refresh dereferences each heading, knob and value text made
    // above.
    Finish();
}

bool CEnvelopeToolbar::IsEffectOn() const { return GetDocument().IsEnvelopeOn(); }

void CEnvelopeToolbar::ToggleEffect() { NSDocumentUndoableAK::ToggleEnvelope(GetDocument()); }

void CEnvelopeToolbar::SelectPreset(const std::vector<int32_t>& values)
{
    // The positions follow kEnvelopePresetKeys: attack, decay, stretch. Reordering that table
    // without changing this line would swap parameters. The decay goes in as read, without the
    // knob's translation to kNoDecay.
    NSDocumentUndoableAK::SelectEnvelopePreset(GetDocument(), values.at(0), values.at(1), values.at(2));
}

void CEnvelopeToolbar::SetKnobParameter(CTavorinKnobView& knob, int32_t value)
{
    // Knobs are told apart by address. The decay knob's maximum is stored as kNoDecay, so
    // UpdateControls has to recognise that value on the way back.
    if (&knob == fAttackKnob.get())
        NSDocumentUndoableAK::SetEnvelopeAttack(GetDocument(), value);
    else if (&knob == fDecayKnob.get())
        NSDocumentUndoableAK::SetEnvelopeDecay(GetDocument(), value == kDecayKnobMaximum ? kNoDecay : value);
    else if (&knob == fStretchKnob.get())
        NSDocumentUndoableAK::SetEnvelopeStretch(GetDocument(), value);
}

void CEnvelopeToolbar::UpdateControls()
{
    const bool active = UpdateFrameControls();
    const CTavorinDocument& document = GetDocument();

    const int32_t attack = document.GetEnvelopeAttack();
    ShowParameter(active, *fAttackHeadingStaticText, *fAttackKnob, *fAttackValueText, attack,
                  FormatMillisecondsText(CTavorinSampler::GetEnvelopeTimeMs(TimeIndex(attack))));

    const int32_t decay = document.GetEnvelopeDecay();
    // kNoDecay is tested before the lookup, because TimeIndex would clamp it into the table and a
    // finite time would be shown.
    const std::u16string decayText =
        decay == kNoDecay ? NSSkarvUtils::LoadResourceText(kNoDecayText)
                          : FormatMilliseconds(int32_t(CTavorinSampler::GetEnvelopeDecayTimeMs(TimeIndex(decay))));
    // Presets may hold decays from 0, but the knob starts at 58. A stored decay of 20 therefore
    // puts the knob at 58, while the text is still made from 20.
    ShowParameter(active, *fDecayHeadingStaticText, *fDecayKnob, *fDecayValueText,
                  std::clamp(decay, 58, kDecayKnobMaximum), decayText);

    const int32_t stretch = document.GetEnvelopeStretch();
    ShowParameter(active, *fStretchHeadingStaticText, *fStretchKnob, *fStretchValueText, stretch, StretchText(stretch));
}

std::vector<NSTindra::ILayoutable*> CEnvelopeToolbar::GetOwnLayoutItems()
{
    // The order here is the order in the strip. Knobs are layoutable themselves and go in
    // directly, while texts and separators need the Layoutable helper. The pointers are borrowed
    // from the toolbar's members and the gap functions.
    return {Layoutable(*fPresetsToAttackSeparator),
            &GetFourPixelGap(),
            Layoutable(*fAttackHeadingStaticText),
            fAttackKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fAttackValueText),
            &GetEffectFourPixelGap(),
            Layoutable(*fDecayHeadingStaticText),
            fDecayKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fDecayValueText),
            &GetFourPixelGap(),
            Layoutable(*fDecayToStretchSeparator),
            &GetFourPixelGap(),
            Layoutable(*fStretchHeadingStaticText),
            fStretchKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fStretchValueText)};
}

} // namespace NSTavorin
