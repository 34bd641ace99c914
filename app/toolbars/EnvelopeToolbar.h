/*
 * Declares the envelope's version of CEffectToolbar. The overrides supply what is particular to
 * this effect: its state, its toggle, its presets, its knobs and its part of the layout. Attack,
 * decay and stretch each have a heading, a knob and a value text, held as pointer members.
 */
#pragma once
// The envelope's toolbar: on/off, presets, and attack, decay and stretch knobs. The decay knob's
// top position stands for "no decay" (1023).
#include "app/toolbars/EffectToolbar.h"

namespace NSTavorin {

class CEnvelopeToolbar final : public CEffectToolbar
{
public:
    static constexpr int16_t kLogoPicture = 13422;
    static constexpr int32_t kDecayKnobMaximum = 750;
    // Lies above the knob's maximum of 750, so at the top a knob position and a document value are
    // different numbers: 750 on the knob stands for 1023.
    static constexpr int32_t kNoDecay = 1023;

    CEnvelopeToolbar(NSSkarv::IView* container, CTavorinDocument& document);
    ~CEnvelopeToolbar() override = default;

    void UpdateControls() override;

    // The getters dereference without a check, so the controls must exist first.
    CTavorinKnobView& GetAttackKnob() const { return *fAttackKnob; }
    CTavorinKnobView& GetDecayKnob() const { return *fDecayKnob; }
    CTavorinKnobView& GetStretchKnob() const { return *fStretchKnob; }
    NSTindra::IStaticTextView& GetAttackValueText() const { return *fAttackValueText; }
    NSTindra::IStaticTextView& GetDecayValueText() const { return *fDecayValueText; }
    NSTindra::IStaticTextView& GetStretchValueText() const { return *fStretchValueText; }

protected:
    bool IsEffectOn() const override;
    void ToggleEffect() override;
    void SelectPreset(const std::vector<int32_t>& values) override;
    void SetKnobParameter(CTavorinKnobView& knob, int32_t value) override;
    std::vector<NSTindra::ILayoutable*> GetOwnLayoutItems() override;

private:
    TSeparatorPtr fPresetsToAttackSeparator;
    TStaticTextPtr fAttackHeadingStaticText;
    TKnobPtr fAttackKnob;
    TStaticTextPtr fAttackValueText;
    TStaticTextPtr fDecayHeadingStaticText;
    TKnobPtr fDecayKnob;
    TStaticTextPtr fDecayValueText;
    TSeparatorPtr fDecayToStretchSeparator;
    TStaticTextPtr fStretchHeadingStaticText;
    TKnobPtr fStretchKnob;
    TStaticTextPtr fStretchValueText;
};

} // namespace NSTavorin
