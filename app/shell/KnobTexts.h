#pragma once
// Texts of the toolbars' knob values (decibels and hertz) and the time signatures the
// time-signature popup offers.
#include <cstdint>
#include <string>

namespace NSTavorin {

constexpr int32_t kTimeSignatureCount = 6;
// The popup's entries, string 5009 of list 129: "2/4;3/4;4/4;5/4;6/8;7/8".
inline constexpr uint32_t kTimeSignatureNumerators[kTimeSignatureCount] = {2, 3, 4, 5, 6, 7};
inline constexpr uint32_t kTimeSignatureDenominators[kTimeSignatureCount] = {4, 4, 4, 4, 8, 8};

// "3.5 dB": rounded to what a knob can show; below -1000 dB the minus-infinity text.
std::u16string FormatKnobValueText(double decibels);
// "440 Hz", "1.2 kHz", "16 kHz": two significant digits.
std::u16string FormatEqualizerValueText(uint32_t hertz);

// The table index of the signature, or -1 when it is not offered.
int32_t FindTimeSignatureIndex(uint32_t numerator, uint32_t denominator);
// std::out_of_range for an index outside the table.
uint32_t GetTimeSignatureNumerator(int32_t index);
uint32_t GetTimeSignatureDenominator(int32_t index);

} // namespace NSTavorin
