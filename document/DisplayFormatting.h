#pragma once
// Short texts of the loop's numbers for the toolbars and the loop information dialog. Values are
// rounded before they are printed so that the displays do not flicker in their last digits.
#include <cstdint>
#include <string>

namespace NSTavorin {

std::u16string FormatMilliseconds(int32_t milliseconds);
std::u16string FormatByteSize(int64_t bytes);
std::u16string FormatSampleRate(uint32_t hertz);
// Empty for depths other than 8, 16, 20, 22, 24 and 32.
std::u16string FormatBitDepth(uint32_t bits);
// value / 1000 with three decimals (tempos in 1/1000 BPM).
std::u16string FormatThousandths(int32_t value);
// A decimal number as typed ("64.002", "64,002", " 120 ", "-3.5"; a point or a comma before the
// decimals) in thousandths, rounded half away from zero on its decimal digits; beyond ±10^12 it
// saturates. false, with value untouched, when the text holds anything else.
bool ParseThousandths(const std::u16string& text, int64_t& value);
// Values whose magnitude is below 10^digits come back unchanged.
int32_t RoundToSignificantDigits(int32_t value, int32_t digits);
// To the nearest multiple of the step, halves away from zero.
double RoundToMultiple(double value, double step);

} // namespace NSTavorin
