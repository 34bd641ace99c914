/*
 * Turns times, byte counts, sample rates, bit depths and thousandths into short text, and parses
 * typed thousandths back. Values are rounded first where needed, then a size threshold picks the
 * unit and the number of decimals. Time and byte units come from the string resources, while those
 * for rates and bit depths are literals.
 */
#include "document/DisplayFormatting.h"

#include <algorithm>
#include <cmath>

#include "base/NumericHelpers.h"
#include "base/TextFormatting.h"
#include "framework/ProgramServices.h"
#include "framework/TResourceID.h"

namespace NSTavorin {
namespace {

// Unit words of string list 129.
constexpr int32_t kByteText = 900;         // "byte"
constexpr int32_t kBytesText = 901;        // "bytes"
constexpr int32_t kKilobytesText = 902;    // "kB"
constexpr int32_t kMegabytesText = 903;    // "MB"
constexpr int32_t kGigabytesText = 904;    // "GB"
constexpr int32_t kSecondsText = 910;      // "s"
constexpr int32_t kMillisecondsText = 911; // "ms"

// Grouping stays off because ParseThousandths reads a comma as the decimal mark and would refuse a
// text such as 1,000.000.
constexpr NSTextPackage::ENumberPunctuation kPlain = NSTextPackage::kNumberPunctuation_NoGrouping;

std::u16string Unit(int32_t entry)
{
    std::u16string unit(1, u' ');
    unit += NSTrasko::GetProgramServices().LoadResourceText(NSTrasko::StringResourceID(129, entry));
    return unit;
}

std::u16string Integer(int64_t value) { return NSTextPackage::FormatInteger(value, kPlain); }

std::u16string Decimal(double value, uint32_t decimals) { return NSTextPackage::FormatFloat(value, decimals, kPlain); }

} // namespace

// Halves go away from zero on both sides: with step 1, 2.5 gives 3 and -2.5 gives -3. The step
// must not be zero.
double RoundToMultiple(double value, double step)
{
    const double q = value / step;
    double rounded;
    if (q >= 0.0) {
        const double f = std::floor(q);
        rounded = q - f >= 0.5 ? std::ceil(q) : f;
    } else {
        const double c = std::ceil(q);
        rounded = q - c <= -0.5 ? std::floor(q) : c;
    }
    return rounded * step;
}

int32_t RoundToSignificantDigits(int32_t value, int32_t digits)
{
    // 64 bits let the power pass INT32_MAX; the quotient is then 0 and the value returns
    // unchanged.
    int64_t power = 1;
    for (int32_t i = 0; i < digits && power <= INT32_MAX; ++i)
        power *= 10;
    const int64_t q = value / power;
    int64_t step = 1;
    int32_t result = value;
    // Coarsens the step until it exceeds the leading digits: 1234 with 2 digits has q = 12, so the
    // step ends at 100 and the result is 1200.
    while (q >= step || q <= -step) {
        step *= 10;
        if (step > INT32_MAX) // no coarser step fits in 32 bits
            break;
        // Rounds the original value each time, not the previous result, so rounding errors don't
        // add up.
        result = NSCorvel::RoundToMultiple(value, static_cast<int32_t>(step));
    }
    return result;
}

std::u16string FormatMilliseconds(int32_t milliseconds)
{
    // Rounding precedes the choice of unit, so a time rounded up to 1000 reads in seconds, not as
    // 1000 ms.
    const int32_t r = RoundToSignificantDigits(milliseconds, 2);
    if (r < 1000)
        return Integer(r) + Unit(kMillisecondsText);
    if (r < 10000)
        return Decimal(r / 1000.0, 1) + Unit(kSecondsText);
    return Decimal(r / 1000.0, 0) + Unit(kSecondsText);
}

std::u16string FormatByteSize(int64_t bytes)
{
    constexpr int64_t kGiB = int64_t{1} << 30;
    constexpr int64_t kMiB = int64_t{1} << 20;
    // The unit follows the unrounded count, so a size just under 1 GiB reads as 1024.0 MB.
    if (bytes >= kGiB)
        return Decimal(RoundToMultiple(static_cast<double>(bytes) / kGiB, 0.1), 1) + Unit(kGigabytesText);
    if (bytes >= kMiB)
        return Decimal(RoundToMultiple(static_cast<double>(bytes) / kMiB, 0.1), 1) + Unit(kMegabytesText);
    // The cast drops the tenths left after rounding: 1536 bytes show as 1 kB, 2047 as 2 kB.
    if (bytes >= 1024)
        return Integer(static_cast<int64_t>(RoundToMultiple(static_cast<double>(bytes) / 1024, 0.1))) +
               Unit(kKilobytesText);
    if (bytes == 1)
        return Integer(1) + Unit(kByteText);
    return Integer(bytes) + Unit(kBytesText);
}

std::u16string FormatSampleRate(uint32_t hertz)
{
    if (hertz < 1000)
        return Integer(hertz) + u" Hz";
    const double k = hertz / 1000.0;
    if (hertz % 1000 == 0)
        return Integer(hertz / 1000) + u" kHz";
    // Uses only the decimals the rate needs: 44100 gives 44.1 kHz, 11025 gives 11.025 kHz.
    if (hertz % 100 == 0)
        return Decimal(k, 1) + u" kHz";
    return Decimal(k, 3) + u" kHz";
}

std::u16string FormatBitDepth(uint32_t bits)
{
    switch (bits) {
    case 8:
    case 16:
    case 20:
    case 22:
    case 24:
    case 32:
        return Integer(bits) + u" bits";
    // Any other depth gives an empty text.
    default:
        return {};
    }
}

std::u16string FormatThousandths(int32_t value) { return Decimal(value / 1000.0, 3); }

bool ParseThousandths(const std::u16string& text, int64_t& value)
{
    constexpr int64_t kLimit = 1'000'000'000'000'000; // 10^12 in thousandths
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t i = 0, end = text.size();
    while (i < end && text[i] == u' ')
        ++i;
    while (end > i && text[end - 1] == u' ')
        --end;
    const bool negative = i < end && text[i] == u'-';
    if (i < end && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    int64_t magnitude = 0; // in thousandths
    size_t digits = 0;
    // Capping at every digit keeps the next multiplication by ten within 64 bits, however long the
    // input.
    for (; i < end && isDigit(text[i]); ++i, ++digits)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i] - u'0') * 1000);
    if (i < end && (text[i] == u'.' || text[i] == u',')) {
        ++i;
        int64_t scale = 100;
        bool roundUp = false;
        for (size_t decimals = 0; i < end && isDigit(text[i]); ++i, ++digits, ++decimals) {
            if (decimals < 3) {
                magnitude += (text[i] - u'0') * scale;
                scale /= 10;
            } else if (decimals == 3) {
                // Only the fourth decimal decides the rounding: 12.3456 becomes 12345, then 12346.
                roundUp = text[i] >= u'5';
            }
        }
        if (roundUp)
            ++magnitude;
    }
    // Refuses text without a digit or with leftover characters, leaving value untouched; ".5" and
    // "5." both pass.
    if (digits == 0 || i != end)
        return false;
    // The decimals may have pushed a capped number past the limit again.
    magnitude = std::min(kLimit, magnitude);
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace NSTavorin
