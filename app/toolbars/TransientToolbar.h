/*
 * Specialises the general effect toolbar for one effect. The protected overrides supply the base
 * class with the effect's state, its commands and its layout items, while the audio card manager
 * calls in through AudioCardChanged. Both kinds of change are shown by UpdateControls.
 */
#pragma once
// The transient shaper's toolbar: on/off, presets, threshold, amount (ratio), attack and release
// knobs, and the gain change meter between its -12 dB and 12 dB texts. Its time texts follow the
// audio card's rate.
#include "app/toolbars/EffectToolbar.h"
#include "app/views/MeterViews.h"

#include "engine/CAudioCardManager.h"

namespace NSTavorin {

class CTransientToolbar final : public CEffectToolbar, public IAudioCardManagerListener
{
public:
    static constexpr int16_t kLogoPicture = 13421;

    CTransientToolbar(NSSkarv::IView* container, CTavorinDocument& document);
    // Leaves the audio card manager's listeners too.
    ~CTransientToolbar() override;

    void UpdateControls() override;
    void AudioCardChanged() override;

    // The control getters dereference without a check. They can rely on the constructor, which
    // makes the controls, and no later step replaces them.
    CTavorinKnobView& GetThresholdKnob() const { return *fThresholdKnob; }
    CTavorinKnobView& GetRatioKnob() const { return *fRatioKnob; }
    CTavorinKnobView& GetAttackKnob() const { return *fAttackKnob; }
    CTavorinKnobView& GetReleaseKnob() const { return *fReleaseKnob; }
    NSTindra::IStaticTextView& GetThresholdValueText() const { return *fThresholdValueText; }
    NSTindra::IStaticTextView& GetRatioValueText() const { return *fRatioValueText; }
    NSTindra::IStaticTextView& GetAttackValueText() const { return *fAttackValueText; }
    NSTindra::IStaticTextView& GetReleaseValueText() const { return *fReleaseValueText; }
    NSTindra::IStaticTextView& GetBeforeGainMeterText() const { return *fBeforeGainMeterText; }
    NSTindra::IStaticTextView& GetAfterGainMeterText() const { return *fAfterGainMeterText; }
    CCompressorMeterView& GetGainMeter() const { return *fGainMeter; }

protected:
    // Asks the document each time, so there is no cached flag to keep in step.
    bool IsEffectOn() const override;
    void ToggleEffect() override;
    // Needs at least four values, in the order in which SelectTransientShaperPreset takes them.
    void SelectPreset(const std::vector<int32_t>& values) override;
    void SetKnobParameter(CTavorinKnobView& knob, int32_t value) override;
    std::vector<NSTindra::ILayoutable*> GetOwnLayoutItems() override;

private:
    // The controls are declared in the order in which GetOwnLayoutItems lists them, which makes
    // the two easy to compare. The list sets the layout; this order does not.
    TSeparatorPtr fPresetsToThresholdSeparator;
    TStaticTextPtr fThresholdHeadingStaticText;
    TKnobPtr fThresholdKnob;
    TStaticTextPtr fThresholdValueText;
    TStaticTextPtr fRatioHeadingStaticText;
    TKnobPtr fRatioKnob;
    TStaticTextPtr fRatioValueText;
    TSeparatorPtr fAmountToAttackSeparator;
    TStaticTextPtr fAttackHeadingStaticText;
    TKnobPtr fAttackKnob;
    TStaticTextPtr fAttackValueText;
    TStaticTextPtr fReleaseHeadingStaticText;
    TKnobPtr fReleaseKnob;
    TStaticTextPtr fReleaseValueText;
    TSeparatorPtr fReleaseToGainMeterSeparator;
    TStaticTextPtr fBeforeGainMeterText;
    std::shared_ptr<CCompressorMeterView> fGainMeter;
    TStaticTextPtr fAfterGainMeterText;
    // Borrowed, and null when no manager existed at construction. It can outlast the manager, so
    // compare it with GetExistingInstance() before calling through it.
    CAudioCardManager* fAudioCardManager{nullptr};
};

// "-10.4 dB" for 77; "-∞ dB" for 0.
std::u16string FormatThresholdText(int32_t threshold);
// 0..127 shown as 0..99.
std::u16string FormatRatioText(int32_t ratio);

} // namespace NSTavorin
