#pragma once
// The equalizer's toolbar: on/off, presets, and eight knobs: low cut, the low band's frequency,
// gain and Q, the high band's frequency, gain and Q, and high cut.
#include "app/toolbars/EffectToolbar.h"

#include <array>

namespace NSTavorin {

class CEqualizerToolBar final : public CEffectToolbar
{
public:
    static constexpr int16_t kLogoPicture = 13420;
    // The parameters in the order of their controls (and of the preset keys).
    enum EParameter : size_t { kLowCut, kLowFreq, kLowGain, kLowQ, kHighFreq, kHighGain, kHighQ, kHighCut, kCount };

    CEqualizerToolBar(NSSkarv::IView* container, CTavorinDocument& document);
    ~CEqualizerToolBar() override = default;

    void UpdateControls() override;

    CTavorinKnobView& GetKnob(EParameter parameter) const { return *fKnobs.at(parameter); }
    NSTindra::IStaticTextView& GetValueText(EParameter parameter) const { return *fValueTexts.at(parameter); }

protected:
    bool IsEffectOn() const override;
    void ToggleEffect() override;
    void SelectPreset(const std::vector<int32_t>& values) override;
    void SetKnobParameter(CTavorinKnobView& knob, int32_t value) override;
    std::vector<NSTindra::ILayoutable*> GetOwnLayoutItems() override;

private:
    int32_t GetParameter(size_t parameter) const;

    TSeparatorPtr fPresetsToLowCutSeparator;
    TSeparatorPtr fLowCutToLowSeparator;
    TSeparatorPtr fLowToHighSeparator;
    TSeparatorPtr fHighToHighCutSeparator;
    std::array<TStaticTextPtr, kCount> fHeadings;
    std::array<TStaticTextPtr, kCount> fValueTexts;
    std::array<TKnobPtr, kCount> fKnobs;
};

} // namespace NSTavorin
