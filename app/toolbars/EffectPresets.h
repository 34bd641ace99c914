#pragma once
// The effect presets: twenty slots per effect in string list 129, each a name followed by
// bracketed key and value groups ("Reset[Attack:21][Decay:1023][Stretch:40]"), the keys each
// effect reads with their ranges, and the millisecond text of the effects' time values.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/TResourceID.h"

namespace NSTavorin {

constexpr uint32_t kPresetSlotCount = 20;
constexpr size_t kPresetNameLimit = 255;

// The first slot's entry in string list 129.
enum EEffectPresets : int32_t {
    kEnvelopePresets = 7100,
    kEqualizerPresets = 8100,
    kTransientShaperPresets = 9100,
};

struct TPresetKey
{
    const char16_t* key; // with its colon
    int32_t minimum;
    int32_t maximum;
};

// In the order the toolbars read them.
inline constexpr TPresetKey kEnvelopePresetKeys[] = {
    {u"Attack:", 0, 520},
    {u"Decay:", 0, 1023},
    {u"Stretch:", 0, 100},
};
inline constexpr TPresetKey kEqualizerPresetKeys[] = {
    {u"LoCut:", 15, 12000},  {u"Low:", 20, 3000},           {u"LowGain:", -18000, 18000}, {u"LowQ:", 500, 10000},
    {u"High:", 1500, 16000}, {u"HighGain:", -18000, 18000}, {u"HighQ:", 500, 10000},      {u"HighCut:", 100, 20000},
};
inline constexpr TPresetKey kTransientShaperPresetKeys[] = {
    {u"Threshold:", 0, 127},
    {u"Ratio:", 0, 127},
    {u"Attack:", 0, 520},
    {u"Release:", 134, 666},
};

// The twenty slots' identifiers, in slot order.
const std::array<NSTrasko::TResourceID, kPresetSlotCount>& GetPresetSlotIDs(EEffectPresets effect);

// The text before the first "[" (all of it without one), at most 255 characters.
std::u16string GetPresetName(const std::u16string& text);

// The signed number after the first occurrence of the key: leading spaces and "+" skipped,
// then "-" and digits collected; nothing collected reads 0. Clamped into [minimum, maximum].
// A text without the key (an empty slot among them) raises std::out_of_range.
int32_t ParsePresetValue(const std::u16string& text, const std::u16string& key, int32_t minimum, int32_t maximum);
// Every key's value in key order.
std::vector<int32_t> ReadPresetValues(const std::u16string& text, std::span<const TPresetKey> keys);

// "120 ms" (tens from 100 up), "37 ms", "4.5 ms", "0 ms" (zero, negative or not a number).
std::u16string FormatMillisecondsText(float milliseconds);

} // namespace NSTavorin
