/*
 * Builds the equalizer toolbar from one table and ties every control to its document parameter by
 * index. A knob change goes through SetKnobParameter to the command in that knob's table row;
 * UpdateControls takes the way back, reading the document through GetParameter and showing value
 * and text. The table rows, the EParameter constants and the three control arrays must therefore
 * keep the same order.
 */
#include "app/toolbars/EqualizerToolBar.h"

#include "app/shell/KnobTexts.h"
#include "app/shell/ResourceIDs.h"
#include "app/toolbars/ToolbarGaps.h"

#include "base/TextFormatting.h"
#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "gui/glue/ResourceText.h"

#include <algorithm>

namespace NSTavorin {

namespace {

namespace AK = NSDocumentUndoableAK;

// Chooses how ValueText turns a stored integer into text.
enum class EText { kFrequency, kGain, kQ };

struct TKnobSpec
{
    const char* heading;
    const char* knob;
    const char* value;
    int32_t headingText;
    bool logarithmic;
    int32_t minimum, maximum;
    float drag, fineDrag;
    int32_t defaultValue;
    int32_t toolTip;
    EText text;
    int32_t sample; // the value whose text sizes the value text
    // The undoable command for this parameter, so SetKnobParameter needs no switch of its own.
    void (*set)(CTavorinDocument&, int32_t);
};

// Rows stand in EParameter order. Swapping two rows alone would make a knob write one parameter
// while GetParameter reads another. A forgotten last row would still compile, leaving null names
// and a null command.
const TKnobSpec kSpecs[CEqualizerToolBar::kCount] = {
    {"fLowCutHeadingStaticText", "fLowCutKnob", "fLowCutValueText", 8000, true, 15, 12000, 50, 10, 15, 8502,
     EText::kFrequency, 9900, AK::SetEqualizerLowCut},
    {"fLowFreqHeadingStaticText", "fLowFreqKnob", "fLowFreqValueText", 8001, true, 20, 3000, 12, 2, 100, 8503,
     EText::kFrequency, 3000, AK::SetEqualizerLowFreq},
    {"fLowGainHeadingStaticText", "fLowGainKnob", "fLowGainValueText", 8002, false, -18000, 18000, 200, 25, 0, 8504,
     EText::kGain, -18000, AK::SetEqualizerLowGain},
    {"fLowQHeadingStaticText", "fLowQKnob", "fLowQValueText", 8003, false, 500, 10000, 50, 8, 1000, 8505, EText::kQ,
     10000, AK::SetEqualizerLowQ},
    {"fHighFreqHeadingStaticText", "fHighFreqKnob", "fHighFreqValueText", 8004, true, 1500, 16000, 60, 12, 2500, 8506,
     EText::kFrequency, 9900, AK::SetEqualizerHighFreq},
    {"fHighGainHeadingStaticText", "fHighGainKnob", "fHighGainValueText", 8005, false, -18000, 18000, 200, 25, 0, 8507,
     EText::kGain, -18000, AK::SetEqualizerHighGain},
    {"fHighQHeadingStaticText", "fHighQKnob", "fHighQValueText", 8006, false, 500, 10000, 50, 8, 1000, 8508, EText::kQ,
     10000, AK::SetEqualizerHighQ},
    {"fHighCutHeadingStaticText", "fHighCutKnob", "fHighCutValueText", 8007, true, 100, 20000, 60, 25, 20000, 8509,
     EText::kFrequency, 9900, AK::SetEqualizerHighCut},
};

std::u16string ValueText(EText kind, int32_t value)
{
    switch (kind) {
    case EText::kFrequency:
        // A negative value becomes 0 first, since the unsigned cast would turn -1 into 4294967295.
        return FormatEqualizerValueText(uint32_t(std::max(value, 0)));
    case EText::kGain:
        // Gains are stored in thousandths: -18000 is formatted as -18.0.
        return FormatKnobValueText(value / 1000.0);
    case EText::kQ:
        break;
    }
    // Single precision first: 650 shows 0.6.
    return NSTextPackage::FormatFloat(double(float(value) / 1000.0f), 1, NSTextPackage::kNumberPunctuation_NoGrouping);
}

} // namespace

CEqualizerToolBar::CEqualizerToolBar(NSSkarv::IView* container, CTavorinDocument& document)
    : CEffectToolbar(document, "CEqualizerToolBar", kEqualizerPresets, kEqualizerPresetKeys)
{
    CreateFrame(container);
    fPresetsToLowCutSeparator = CreateSeparator("fPresetsToLowCutSeparator");
    fLowCutToLowSeparator = CreateSeparator("fLowCutToLowSeparator");
    fLowToHighSeparator = CreateSeparator("fLowToHighSeparator");
    fHighToHighCutSeparator = CreateSeparator("fHighToHighCutSeparator");
    // Each value text starts with its row's sample; UpdateControls later supplies the text for the
    // document's value.
    for (size_t i = 0; i < kCount; ++i) {
        const TKnobSpec& spec = kSpecs[i];
        fHeadings[i] = CreateText(NSSkarvUtils::LoadResourceText(AppString(spec.headingText)), spec.heading);
        fValueTexts[i] = CreateText(ValueText(spec.text, spec.sample), spec.value);
    }
    // All texts are created before the first knob. This order is independent of the order on
    // screen, which GetOwnLayoutItems decides.
    for (size_t i = 0; i < kCount; ++i) {
        const TKnobSpec& spec = kSpecs[i];
        fKnobs[i] = CreateKnob(spec.logarithmic, spec.minimum, spec.maximum, spec.drag, spec.fineDrag,
                               spec.defaultValue, spec.toolTip, spec.knob);
    }
    CreateLogo(kLogoPicture, "fEqualizerLogoPicture");
    Finish();
}

bool CEqualizerToolBar::IsEffectOn() const { return GetDocument().IsEqualizerOn(); }

void CEqualizerToolBar::ToggleEffect() { AK::ToggleEqualizer(GetDocument()); }

// Preset values arrive in EParameter order, and at() throws std::out_of_range if a preset has
// fewer than eight.
void CEqualizerToolBar::SelectPreset(const std::vector<int32_t>& v)
{
    // The operation takes each band's Q before its gain.
    AK::SelectEqualizerPreset(GetDocument(), v.at(kLowCut), v.at(kLowFreq), v.at(kLowQ), v.at(kLowGain),
                              v.at(kHighFreq), v.at(kHighQ), v.at(kHighGain), v.at(kHighCut));
}

// Finds the parameter by comparing the knob's address with the array. A knob that isn't in it
// changes nothing.
void CEqualizerToolBar::SetKnobParameter(CTavorinKnobView& knob, int32_t value)
{
    for (size_t i = 0; i < kCount; ++i)
        if (&knob == fKnobs[i].get()) {
            kSpecs[i].set(GetDocument(), value);
            return;
        }
}

int32_t CEqualizerToolBar::GetParameter(size_t parameter) const
{
    const CTavorinDocument& d = GetDocument();
    switch (parameter) {
    case kLowCut:
        return d.GetEqualizerLowCut();
    case kLowFreq:
        return d.GetEqualizerLowFreq();
    case kLowGain:
        return d.GetEqualizerLowGain();
    case kLowQ:
        return d.GetEqualizerLowQ();
    case kHighFreq:
        return d.GetEqualizerHighFreq();
    case kHighGain:
        return d.GetEqualizerHighGain();
    case kHighQ:
        return d.GetEqualizerHighQ();
    // Serves kHighCut and also any index without a case, so a new parameter needs its own case or
    // it would show the high cut.
    default:
        return d.GetEqualizerHighCut();
    }
}

void CEqualizerToolBar::UpdateControls()
{
    const bool active = UpdateFrameControls();
    for (size_t i = 0; i < kCount; ++i) {
        const int32_t value = GetParameter(i);
        // The knob gets the raw integer and the text its formatted form: a Q of 1000 sets the knob
        // to 1000 and shows 1.0.
        ShowParameter(active, *fHeadings[i], *fKnobs[i], *fValueTexts[i], value, ValueText(kSpecs[i].text, value));
    }
}

// The order of the pushes is the order in the row. The list holds plain pointers to views the
// toolbar keeps.
std::vector<NSTindra::ILayoutable*> CEqualizerToolBar::GetOwnLayoutItems()
{
    std::vector<NSTindra::ILayoutable*> items;
    const auto parameter = [&](size_t i) {
        items.push_back(Layoutable(*fHeadings[i]));
        items.push_back(fKnobs[i].get());
        items.push_back(&GetTwoPixelGap());
        items.push_back(Layoutable(*fValueTexts[i]));
    };
    // Only the first separator goes without a leading gap, as nothing of this toolbar's own items
    // precedes it.
    const auto separator = [&](NSTindra::ISeparatorLineView& view, bool gapBefore) {
        if (gapBefore)
            items.push_back(&GetFourPixelGap());
        items.push_back(Layoutable(view));
        items.push_back(&GetFourPixelGap());
    };
    separator(*fPresetsToLowCutSeparator, false);
    parameter(kLowCut);
    separator(*fLowCutToLowSeparator, true);
    // The extra gap goes between the band's knobs. The first needs none because the separator
    // already ended with a gap.
    for (size_t i : {kLowFreq, kLowGain, kLowQ}) {
        if (i != kLowFreq)
            items.push_back(&GetEffectFourPixelGap());
        parameter(i);
    }
    separator(*fLowToHighSeparator, true);
    for (size_t i : {kHighFreq, kHighGain, kHighQ}) {
        if (i != kHighFreq)
            items.push_back(&GetEffectFourPixelGap());
        parameter(i);
    }
    separator(*fHighToHighCutSeparator, true);
    parameter(kHighCut);
    return items;
}

} // namespace NSTavorin
