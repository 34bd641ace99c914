/*
 * Turns the effects' preset strings into things a toolbar can use. GetPresetSlotIDs names the
 * twenty strings of an effect, GetPresetName cuts the menu title from one, and ReadPresetValues
 * runs ParsePresetValue once per key to get the clamped numbers. FormatMillisecondsText is
 * separate from presets and builds the text shown beside a time knob. Nothing here touches the
 * document.
 */
#include "app/toolbars/EffectPresets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/shell/ResourceIDs.h"
#include "base/TextFormatting.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

const TResourceID kMillisecondsText = AppString(911); // "ms"
constexpr auto kPunctuation = NSTextPackage::kNumberPunctuation_NoGrouping;

std::array<TResourceID, kPresetSlotCount> MakeSlotIDs(int32_t first)
{
    std::array<TResourceID, kPresetSlotCount> ids{};
    for (uint32_t slot = 0; slot < kPresetSlotCount; ++slot)
        ids[slot] = AppString(first + int32_t(slot));
    return ids;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

const std::array<TResourceID, kPresetSlotCount>& GetPresetSlotIDs(EEffectPresets effect)
{
    // All three tables are built on the first call, whichever effect is asked for, and live until
    // the program ends, so callers may keep the reference.
    static const auto envelope = MakeSlotIDs(kEnvelopePresets);
    static const auto equalizer = MakeSlotIDs(kEqualizerPresets);
    static const auto transientShaper = MakeSlotIDs(kTransientShaperPresets);
    switch (effect) {
    case kEnvelopePresets:
        return envelope;
    case kEqualizerPresets:
        return equalizer;
    case kTransientShaperPresets:
        return transientShaper;
    }
    throw std::invalid_argument("unknown effect presets");
}

std::u16string GetPresetName(const std::u16string& text)
{
    // Without a bracket find gives npos, so the minimum falls back to the limit;
    // "Reset[Attack:21]" is cut at 5.
    return text.substr(0, std::min(text.find(u'['), kPresetNameLimit));
}

int32_t ParsePresetValue(const std::u16string& text, const std::u16string& key, int32_t minimum, int32_t maximum)
{
    const size_t at = text.find(key);
    // An empty key would be found at position 0, so it is refused explicitly.
    if (at == std::u16string::npos || key.empty())
        throw std::out_of_range("invalid string position");
    size_t i = at + key.size();
    while (i < text.size() && (text[i] == u' ' || text[i] == u'+'))
        ++i;
    // The collected run is "-" and digits; it reads as an optional minus and the digits that
    // follow it, so "12-3" reads 12 and "--5" reads 0. Large numbers saturate.
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    int64_t magnitude = 0;
    // The cap is applied at each digit, so the next multiplication by ten cannot overflow 64 bits
    // however long the run is.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - u'0'), int64_t{1} << 40);
    const int64_t value = negative ? -magnitude : magnitude;
    return int32_t(std::clamp<int64_t>(value, minimum, maximum));
}

std::vector<int32_t> ReadPresetValues(const std::u16string& text, std::span<const TPresetKey> keys)
{
    std::vector<int32_t> values;
    values.reserve(keys.size());
    for (const TPresetKey& key : keys)
        values.push_back(ParsePresetValue(text, key.key, key.minimum, key.maximum));
    return values;
}

std::u16string FormatMillisecondsText(float milliseconds)
{
    std::u16string text;
    if (milliseconds >= 100.0f) {
        // The cap keeps the conversion to int64_t in range, even for infinity. Integer division
        // then drops the last digit: 129.7 becomes 129, then 120.
        const auto whole = int64_t(std::min(milliseconds, 1.0e12f));
        text = NSTextPackage::FormatInteger(whole / 10 * 10, kPunctuation);
    } else if (milliseconds >= 10.0f) {
        text = NSTextPackage::FormatFloat(milliseconds, 0, kPunctuation);
    } else if (milliseconds > 0.0f) {
        text = NSTextPackage::FormatFloat(milliseconds, 1, kPunctuation);
    } else {
        text = u"0";
    }
    return text + u' ' + NSTrasko::GetProgramServices().LoadResourceText(kMillisecondsText);
}

} // namespace NSTavorin
