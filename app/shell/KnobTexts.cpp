/*
 * Turns knob values into short texts and maps time signatures to popup indices and back. Both
 * formatters round in whole numbers first, choose decimals or unit from the rounded value, and put
 * the number into a pattern from the string resources, so the unit's place and wording belong to
 * the resource.
 */
#include "app/shell/KnobTexts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/shell/ResourceIDs.h"
#include "base/NumericHelpers.h"
#include "base/TextFormatting.h"
#include "document/DisplayFormatting.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

namespace {

// The limit itself is still shown as a number; only values below it, negative infinity included,
// get the special text.
constexpr double kMinusInfinityDecibels = -1000.0;
constexpr auto kPunctuation = NSTextPackage::kNumberPunctuation_Locale;

std::u16string Text(const TResourceID& id) { return NSTrasko::GetProgramServices().LoadResourceText(id); }

std::u16string InPattern(const TResourceID& pattern, const std::u16string& value)
{
    return NSTextPackage::ReplaceParameters(Text(pattern), {value});
}

void CheckTimeSignatureIndex(int32_t index)
{
    if (index < 0 || index >= kTimeSignatureCount)
        throw std::out_of_range("time signature index");
}

} // namespace

// 12.345 dB becomes 12345, then 12300, and shows as 12.3. 3.456 dB becomes 3456, 3460 and then
// 3500, and shows as 3.5.
std::u16string FormatKnobValueText(double decibels)
{
    if (decibels < kMinusInfinityDecibels)
        return Text(kMinusInfinityDecibelText);
    // Thousandths of a decibel, three significant digits, then coarser for small magnitudes.
    const double thousandths = std::isnan(decibels) ? 0.0 : std::clamp(decibels * 1000.0, -2.0e9, 2.0e9);
    // NaN was made 0 and the range held to two thousand million either way, because converting
    // anything outside int32_t is undefined.
    int32_t n = RoundToSignificantDigits(int32_t(thousandths), 3);
    // Tests the value already rounded: 9996 has become 10000 here and takes neither branch.
    if (n >= -999 && n <= 999)
        n = NSCorvel::RoundToMultiple(n, 100);
    else if (n >= -9999 && n <= 9999)
        n = RoundToSignificantDigits(n, 2);
    return InPattern(kDecibelText, NSTextPackage::FormatFloat(n / 1000.0, 1, kPunctuation));
}

std::u16string FormatEqualizerValueText(uint32_t hertz)
{
    // The cap keeps large values from turning negative in the cast.
    const int32_t n = RoundToSignificantDigits(int32_t(std::min<uint32_t>(hertz, INT32_MAX)), 2);
    // Judged after rounding, so 996 Hz, rounded to 1000, is shown in kilohertz. 1234 gives 1200
    // and one decimal, 15800 gives 16000 and none.
    if (n < 1000)
        return InPattern(kHertzText, NSTextPackage::FormatInteger(n, kPunctuation));
    return InPattern(kKilohertzText, NSTextPackage::FormatFloat(n / 1000.0, n < 10000 ? 1 : 0, kPunctuation));
}

// Both numbers must match as they stand, with no reducing: 6/8 gives 4, but 4/8 is not found
// although 2/4 is. Test for -1 before using the result, since the getters throw on it.
int32_t FindTimeSignatureIndex(uint32_t numerator, uint32_t denominator)
{
    for (int32_t i = 0; i < kTimeSignatureCount; ++i)
        if (kTimeSignatureNumerators[i] == numerator && kTimeSignatureDenominators[i] == denominator)
            return i;
    return -1;
}

uint32_t GetTimeSignatureNumerator(int32_t index)
{
    CheckTimeSignatureIndex(index);
    return kTimeSignatureNumerators[index];
}

uint32_t GetTimeSignatureDenominator(int32_t index)
{
    CheckTimeSignatureIndex(index);
    return kTimeSignatureDenominators[index];
}

} // namespace NSTavorin
