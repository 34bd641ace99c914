/*
 * Converts by splitting the number into a sign and exponent word and a 64-bit mantissa, handled as
 * two 32-bit halves.
 */
#include "libs/pelvo/Extended.h"

#include <cmath>
#include <cstring>

#include "libs/pelvo/ByteOrder.h"

namespace NSPelvoInternal::NSTrasko {

double ExtendedToDouble(const uint8_t bytes[10])
{
    const uint32_t exponent = ReadBE16(bytes);
    const uint32_t high = ReadBE32(bytes + 2);
    const uint32_t low = ReadBE32(bytes + 6);
    if (exponent == 0 && high == 0 && low == 0)
        return 0.0;
    // The mantissa's top bit is its whole part, so a high half of 0x80000000 stands for 1.0.
    const double mantissa = std::ldexp(double(high), -31) + std::ldexp(double(low), -63);
    const double value = std::ldexp(mantissa, int(exponent & 0x7FFF) - 16383);
    return exponent & 0x8000 ? -value : value;
}

void DoubleToExtended(double value, uint8_t bytes[10])
{
    std::memset(bytes, 0, 10);
    // Zero, infinities and NaN leave ten zero bytes, which read back as 0.0.
    if (value == 0.0 || !std::isfinite(value))
        return;
    const double magnitude = std::fabs(value);
    // frexp gives the binary exponent exactly, where log(a)/log(2) can land one below it.
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent); // in [0.5, 1)
    // frexp's fraction is half the stored mantissa, hence the minus 1: 44100 gives exponent 16 and
    // the word 16398.
    const int exponentWord = binaryExponent - 1 + 16383;
    if (exponentWord <= 0 || exponentWord >= 0x7FFF)
        return;
    const double scaled = std::ldexp(fraction, 32);
    const double high = std::trunc(scaled);
    const double low = std::trunc((scaled - high) * 4294967296.0);
    WriteBE16(bytes, uint16_t(exponentWord | (value < 0 ? 0x8000 : 0)));
    WriteBE32(bytes + 2, uint32_t(high));
    WriteBE32(bytes + 6, uint32_t(low));
}

} // namespace NSPelvoInternal::NSTrasko
