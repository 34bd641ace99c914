/*
 * Binds four knobs, their value texts and a gain meter to the transient shaper settings of a
 * document. The constructor makes the controls between CreateFrame and Finish and then registers
 * for audio card changes. UpdateControls reads each setting, formats it and passes it to
 * ShowParameter; in the other direction SetKnobParameter, SelectPreset and ToggleEffect turn
 * gestures into calls on the document. The toolbar keeps no copy of the settings, so the document
 * remains the one place to read them from.
 */
#include "app/toolbars/TransientToolbar.h"

#include "app/shell/KnobTexts.h"
#include "app/shell/ResourceIDs.h"
#include "app/toolbars/ToolbarGaps.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CTavorinSampler.h"
#include "gui/glue/ResourceText.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

namespace {

namespace AK = NSDocumentUndoableAK;

constexpr auto kPlain = NSTextPackage::kNumberPunctuation_NoGrouping;

std::u16string Text(int32_t entry) { return NSSkarvUtils::LoadResourceText(AppString(entry)); }

// The time table's milliseconds at the audio card's rate (0 for index 0).
float TimeMs(int32_t index) { return CTavorinSampler::GetEnvelopeTimeMs(int16_t(std::clamp(index, 0, 1023))); }

} // namespace

// A threshold of 256 would be 0 dB, but the knob stops at 127, so the highest text it can lead to
// is 20 * log10(127 / 256), about -6.1 dB. At 0 the logarithm is minus infinity, and a negative
// threshold would give NaN.
std::u16string FormatThresholdText(int32_t threshold)
{
    return FormatKnobValueText(20.0 * std::log10(double(threshold) / 256.0));
}

// Multiplies before dividing, as the other order would give 0 for each ratio from 0 to 126. The
// remainder is dropped: 64 gives 6336 / 127 = 49, and within the range only 127 reaches 99.
std::u16string FormatRatioText(int32_t ratio)
{
    return NSTextPackage::FormatInteger(int64_t(ratio) * 99 / 127, kPlain);
}

CTransientToolbar::CTransientToolbar(NSSkarv::IView* container, CTavorinDocument& document)
    : CEffectToolbar(document, "CTransientToolbar", kTransientShaperPresets, kTransientShaperPresetKeys)
{
    CreateFrame(container);
    fPresetsToThresholdSeparator = CreateSeparator("fPresetsToThresholdSeparator");
    fAmountToAttackSeparator = CreateSeparator("fAmountToAttackSeparator");
    fReleaseToGainMeterSeparator = CreateSeparator("fReleaseToGainMeterSeparator");
    fThresholdHeadingStaticText = CreateText(Text(9000), "fThresholdHeadingStaticText");
    // A starting text that is not read from the document; UpdateControls supplies the real one.
    // The same goes for the other three value texts.
    fThresholdValueText = CreateText(FormatKnobValueText(-50.0), "fThresholdValueText");
    fRatioHeadingStaticText = CreateText(Text(9001), "fRatioHeadingStaticText");
    fRatioValueText = CreateText(NSTextPackage::FormatInteger(99, kPlain), "fRatioValueText");
    fAttackHeadingStaticText = CreateText(Text(9002), "fAttackHeadingStaticText");
    fAttackValueText = CreateText(FormatMillisecondsText(500.0f), "fAttackValueText");
    fReleaseHeadingStaticText = CreateText(Text(9003), "fReleaseHeadingStaticText");
    fReleaseValueText = CreateText(FormatMilliseconds(990), "fReleaseValueText");
    fThresholdKnob = CreateKnob(false, 0, 127, 0.7f, 0.13f, 77, 9502, "fThresholdKnob");
    fRatioKnob = CreateKnob(false, 0, 127, 0.7f, 0.13f, 39, 9503, "fRatioKnob");
    // The knob runs over indices of the time table, not milliseconds: 0 to 520 here and 134 to 666
    // for the release, both inside the 0 to 1023 that TimeMs lets through.
    fAttackKnob = CreateKnob(false, 0, 520, 3.0f, 0.3f, 193, 9504, "fAttackKnob");
    fReleaseKnob = CreateKnob(false, 134, 666, 3.0f, 0.3f, 350, 9505, "fReleaseKnob");
    fBeforeGainMeterText = CreateText(u"Gain " + NSTextPackage::FormatInteger(-12, kPlain) + u" dB",
                                      "fBeforeGainMeterText", NSTindra::kAlignLeft, 4.0f);
    fAfterGainMeterText = CreateText(NSTextPackage::FormatInteger(12, kPlain) + u" dB", "fAfterGainMeterText",
                                     NSTindra::kAlignRight, 4.0f);
    CreateLogo(kLogoPicture, "fCompressorLogoPicture");
    fGainMeter =
        NSSkarvGlue::AdoptView(new CCompressorMeterView(GetContentView(), document, "CTransientToolbar::fGainMeter"));
    // UpdateControls and GetOwnLayoutItems dereference the control pointers unchecked, so a new
    // control has to be made above this call. Registering comes later still, because a report from
    // the audio card runs UpdateControls.
    Finish();
    // The time texts follow a change of the output rate.
    fAudioCardManager = CAudioCardManager::GetExistingInstance();
    // Without a manager the pointer stays null, nothing is registered and the destructor has
    // nothing to remove.
    if (fAudioCardManager)
        fAudioCardManager->AddListener(this);
}

CTransientToolbar::~CTransientToolbar()
{
    // The toolbar does not own the manager, so the stored pointer may be stale by now. Comparing
    // it with the current instance first avoids a call on a manager that is already gone.
    if (fAudioCardManager && CAudioCardManager::GetExistingInstance() == fAudioCardManager)
        fAudioCardManager->RemoveListener(this);
}

// The stored indices stay the same when the card changes, but the milliseconds they stand for do
// not, so the texts are built anew.
void CTransientToolbar::AudioCardChanged() { UpdateControls(); }

bool CTransientToolbar::IsEffectOn() const { return GetDocument().IsTransientShaperOn(); }

void CTransientToolbar::ToggleEffect() { AK::ToggleTransientShaper(GetDocument()); }

void CTransientToolbar::SelectPreset(const std::vector<int32_t>& values)
{
    // at() throws std::out_of_range when there are fewer than four values. That happens while the
    // arguments are evaluated, so the document is not touched; values after the fourth are
    // ignored.
    AK::SelectTransientShaperPreset(GetDocument(), values.at(0), values.at(1), values.at(2), values.at(3));
}

void CTransientToolbar::SetKnobParameter(CTavorinKnobView& knob, int32_t value)
{
    // Knobs are told apart by address. One that is none of these four falls through without a
    // command, so a new knob needs a branch here as well as its own step in UpdateControls.
    if (&knob == fThresholdKnob.get())
        AK::SetTransientShaperThreshold(GetDocument(), value);
    else if (&knob == fRatioKnob.get())
        AK::SetTransientShaperRatio(GetDocument(), value);
    else if (&knob == fAttackKnob.get())
        AK::SetTransientShaperAttack(GetDocument(), value);
    else if (&knob == fReleaseKnob.get())
        AK::SetTransientShaperRelease(GetDocument(), value);
}

void CTransientToolbar::UpdateControls()
{
    // Comes first because its result decides how each control below is shown.
    const bool active = UpdateFrameControls();
    const CTavorinDocument& document = GetDocument();

    const int32_t threshold = document.GetTransientShaperThreshold();
    ShowParameter(active, *fThresholdHeadingStaticText, *fThresholdKnob, *fThresholdValueText, threshold,
                  FormatThresholdText(threshold));
    const int32_t ratio = document.GetTransientShaperRatio();
    ShowParameter(active, *fRatioHeadingStaticText, *fRatioKnob, *fRatioValueText, ratio, FormatRatioText(ratio));
    // Zero bypasses the table and shows 0 directly. Other indices go through the clamp in TimeMs,
    // so 2000 would show the time of index 1023.
    const int32_t attack = document.GetTransientShaperAttack();
    ShowParameter(active, *fAttackHeadingStaticText, *fAttackKnob, *fAttackValueText, attack,
                  FormatMillisecondsText(attack == 0 ? 0.0f : TimeMs(attack)));
    // The cast cuts off the fraction, so 12.9 ms from the table becomes 12. The attack hands its
    // float to the formatter uncut.
    const int32_t release = document.GetTransientShaperRelease();
    ShowParameter(active, *fReleaseHeadingStaticText, *fReleaseKnob, *fReleaseValueText, release,
                  FormatMilliseconds(int32_t(TimeMs(release))));

    SetTextEnabled(*fBeforeGainMeterText, active);
    // The meter disappears when inactive, while the texts on either side of it stay and are only
    // disabled.
    fGainMeter->SetVisible(active);
    SetTextEnabled(*fAfterGainMeterText, active);
}

std::vector<NSTindra::ILayoutable*> CTransientToolbar::GetOwnLayoutItems()
{
    // The pointers are lent by the members, so the list must not outlive the toolbar. A control
    // made in the constructor but left out here is not handed over for layout.
    return {Layoutable(*fPresetsToThresholdSeparator),
            &GetFourPixelGap(),
            Layoutable(*fThresholdHeadingStaticText),
            fThresholdKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fThresholdValueText),
            &GetEffectFourPixelGap(),
            Layoutable(*fRatioHeadingStaticText),
            fRatioKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fRatioValueText),
            &GetFourPixelGap(),
            Layoutable(*fAmountToAttackSeparator),
            &GetFourPixelGap(),
            Layoutable(*fAttackHeadingStaticText),
            fAttackKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fAttackValueText),
            &GetEffectFourPixelGap(),
            Layoutable(*fReleaseHeadingStaticText),
            fReleaseKnob.get(),
            &GetTwoPixelGap(),
            Layoutable(*fReleaseValueText),
            &GetFourPixelGap(),
            Layoutable(*fReleaseToGainMeterSeparator),
            &GetFourPixelGap(),
            Layoutable(*fBeforeGainMeterText),
            fGainMeter.get(),
            Layoutable(*fAfterGainMeterText)};
}

} // namespace NSTavorin
