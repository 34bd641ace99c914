/*
 * Converts between integers and their byte, nibble and bit forms, scales and rounds integers,
 * converts 80-bit floats, compares library versions and draws pseudo-random numbers. Most
 * functions work only on their arguments and on buffers whose sizes the caller guarantees. The
 * multiply-divide family shares one 64-bit quotient and differs in rounding and in how the result
 * is narrowed to 32 bits. The float conversions build on the big-endian readers and writers, and
 * the random generator alone keeps state between calls.
 */
#include "base/NumericHelpers.h"

#include "base/Clock.h"
#include "base/LibraryVersion.h"
#include "base/UTF8.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace NSCorvel {

uint8_t* SplitUInt32(uint32_t value, uint8_t* b3, uint8_t* b2, uint8_t* b1, uint8_t* b0)
{
    *b3 = Byte3(value);
    *b2 = Byte2(value);
    *b1 = Byte1(value);
    *b0 = Byte0(value);
    return b0;
}

uint32_t SplitUInt64(uint64_t value, uint32_t* high, uint32_t* low)
{
    *high = static_cast<uint32_t>(value >> 32);
    *low = static_cast<uint32_t>(value);
    return *high;
}

int32_t SplitInt64(int64_t value, int32_t* high, uint32_t* low)
{
    *high = static_cast<int32_t>(value >> 32);
    *low = static_cast<uint32_t>(value);
    return *high;
}

void SwapBytes16InPlace(void* bytes)
{
    auto* b = static_cast<uint8_t*>(bytes);
    uint8_t t = b[0];
    b[0] = b[1];
    b[1] = t;
}

void SwapBytes32InPlace(void* bytes)
{
    auto* b = static_cast<uint8_t*>(bytes);
    uint8_t t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

void SwapBytes16Array(uint16_t* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        values[i] = SwapBytes16(values[i]);
}

// Each byte pushes the earlier ones up by eight bits: 01 02 gives 258. With more than four bytes
// only the last four remain; a count of 0 or less gives 0.
uint32_t ReadBigEndian(int32_t count, const uint8_t* source)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < count; ++i)
        value = (value << 8) | source[i];
    return value;
}

// Starts at the last byte so that the first ends up lowest. With more than four bytes only the
// first four remain.
uint32_t ReadLittleEndian(int32_t count, const uint8_t* source)
{
    uint32_t value = 0;
    for (int32_t i = count - 1; i >= 0; --i)
        value = (value << 8) | source[i];
    return value;
}

// Fills from the end backwards, so the low byte lands last. A count above 4 puts zeros in front, a
// smaller one drops the high bytes. Returns the position after the written bytes, for chained
// writes.
uint8_t* WriteBigEndian(uint32_t value, int32_t count, uint8_t* destination)
{
    for (int32_t i = count - 1; i >= 0; --i) {
        destination[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    return destination + (count > 0 ? count : 0);
}

uint8_t* WriteLittleEndian(uint32_t value, int32_t count, uint8_t* destination)
{
    for (int32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    return destination + (count > 0 ? count : 0);
}

void ClearBytes(void* pointer, int64_t size)
{
    // A negative size cast to size_t would become enormous, so it is treated as nothing to clear.
    if (size > 0)
        std::memset(pointer, 0, static_cast<size_t>(size));
}

void ClearBytes(void* pointer, uint32_t size)
{
    if (size > 0)
        std::memset(pointer, 0, size);
}

uint32_t SumBytes(const uint8_t* bytes, int32_t count)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

void SplitNibblesLowFirst(uint8_t* destination, const uint8_t* source, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        destination[2 * i] = LowNibble(source[i]);
        destination[2 * i + 1] = HighNibble(source[i]);
    }
}

void SplitNibblesHighFirst(uint8_t* destination, const uint8_t* source, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        destination[2 * i] = HighNibble(source[i]);
        destination[2 * i + 1] = LowNibble(source[i]);
    }
}

// The values aren't masked: each must be below 16, or its upper bits spill into the other nibble
// or are lost. 3 then 10 gives 0xA3 here and 0x3A in the high-first form.
void JoinNibblesLowFirst(uint8_t* destination, const uint8_t* source, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        destination[i] = static_cast<uint8_t>(source[2 * i] | (source[2 * i + 1] << 4));
}

void JoinNibblesHighFirst(uint8_t* destination, const uint8_t* source, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        destination[i] = static_cast<uint8_t>((source[2 * i] << 4) | source[2 * i + 1]);
}

// Upper bits of both inputs are dropped, the first by the cast and the second by the mask. Returns
// the source position after the pairs read, whereas the unpacking counterpart returns the
// destination position.
const uint8_t* PackNibblePairs(const uint8_t* source, int32_t count, uint8_t* destination)
{
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<uint8_t>((source[2 * i] << 4) | (source[2 * i + 1] & 15));
    return source + 2 * (count > 0 ? count : 0);
}

uint8_t* UnpackNibblePairs(uint8_t* destination, int32_t count, const uint8_t* source)
{
    for (int32_t i = 0; i < count; ++i) {
        destination[2 * i] = static_cast<uint8_t>(source[i] >> 4);
        destination[2 * i + 1] = static_cast<uint8_t>(source[i] & 15);
    }
    return destination + 2 * (count > 0 ? count : 0);
}

namespace {

// Spreads the value over count bytes, most significant group first, with the unused top bits of
// each byte zero. In 7-bit groups, 300 = 2 * 128 + 44 becomes the bytes 2, 44. Bits that don't fit
// in count groups are lost.
uint8_t* WriteGroups(uint32_t value, int32_t count, uint8_t* destination, unsigned bits)
{
    uint32_t mask = (1u << bits) - 1;
    for (int32_t i = count - 1; i >= 0; --i) {
        destination[i] = static_cast<uint8_t>(value & mask);
        value >>= bits;
    }
    return destination + (count > 0 ? count : 0);
}

// Inverse of WriteGroups when *value starts at 0: 2, 44 in 7-bit groups gives 2 * 128 + 44 = 300.
// Starting from an earlier result continues a number read in pieces.
const uint8_t* ReadGroups(int32_t count, const uint8_t* source, uint32_t* value, unsigned bits)
{
    uint32_t mask = (1u << bits) - 1;
    for (int32_t i = 0; i < count; ++i)
        *value = (*value << bits) | (source[i] & mask);
    return source + (count > 0 ? count : 0);
}

} // namespace

uint8_t* WriteSevenBitGroups(uint32_t value, int32_t count, uint8_t* destination)
{
    return WriteGroups(value, count, destination, 7);
}
const uint8_t* ReadSevenBitGroups(int32_t count, const uint8_t* source, uint32_t* value)
{
    return ReadGroups(count, source, value, 7);
}
uint8_t* WriteNibbleGroups(uint32_t value, int32_t count, uint8_t* destination)
{
    return WriteGroups(value, count, destination, 4);
}
const uint8_t* ReadNibbleGroups(int32_t count, const uint8_t* source, uint32_t* value)
{
    return ReadGroups(count, source, value, 4);
}

uint32_t CountBitsInRange(uint32_t value, uint8_t low, uint8_t high)
{
    // Both bounds are inclusive. Shifting a 32-bit value by 32 or more is undefined, hence the
    // limit; a low above high counts nothing.
    if (high > 31)
        high = 31;
    uint32_t count = 0;
    for (uint32_t bit = low; bit <= high; ++bit)
        count += (value >> bit) & 1;
    return count;
}

// Byte i decides bit i, and any nonzero byte sets it: 1, 0, 5 gives binary 101. Bytes from index
// 32 on are ignored.
uint32_t PackBits(const uint8_t* bytes, uint16_t count)
{
    uint32_t value = 0;
    for (uint16_t i = 0; i < count && i < 32; ++i)
        if (bytes[i] != 0)
            value |= 1u << i;
    return value;
}

// Writes at most 32 entries; later ones keep their old contents.
void UnpackBits(uint32_t value, uint8_t* destination, uint16_t count)
{
    for (uint16_t i = 0; i < count && i < 32; ++i)
        destination[i] = static_cast<uint8_t>((value >> i) & 1);
}

uint8_t PackFlags8(bool b7, bool b6, bool b5, bool b4, bool b3, bool b2, bool b1, bool b0)
{
    return static_cast<uint8_t>(b7 << 7 | b6 << 6 | b5 << 5 | b4 << 4 | b3 << 3 | b2 << 2 | b1 << 1 | b0);
}

bool ContainsByte(const uint8_t* bytes, int32_t count, uint8_t value)
{
    for (int32_t i = 0; i < count; ++i)
        if (bytes[i] == value)
            return true;
    return false;
}

bool IsWithinTolerance(int32_t a, int32_t b, int32_t tolerance)
{
    auto difference = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    return Abs(difference) <= tolerance;
}

float InterpolateLinear(float x0, float y0, float x1, float y1, float x)
{
    // A vertical segment has no slope, so its second point decides. Otherwise x may lie outside
    // the two points and the line is extended.
    if (x1 == x0)
        return y1;
    float slope = (y1 - y0) / (x1 - x0);
    return (y0 - slope * x0) + slope * x;
}

double InterpolateLinear(double x0, double y0, double x1, double y1, double x)
{
    if (x1 == x0)
        return y1;
    double slope = (y1 - y0) / (x1 - x0);
    return (y0 - slope * x0) + slope * x;
}

namespace {

// Rounding adds to the product before the truncating division, and only when the quotient is
// positive. For 9 / 4, plain gives 2, nearest (9 + 2) / 4 = 2 and up (9 + 3) / 4 = 3. Negative
// quotients are cut towards zero in every mode, so -11 / 4 gives -2. A mode other than the two
// constants truncates.
int64_t Quotient(int32_t a, int32_t b, int32_t c, uint32_t mode)
{
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t d = c;
    bool sameSign = (p > 0 && d > 0) || (p < 0 && d < 0);
    if (sameSign) {
        if (mode == kRoundingNearest)
            p += d / 2;
        else if (mode == kRoundingUp)
            p += d > 0 ? d - 1 : d + 1;
    }
    return p / d;
}

int32_t Clamp64(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

} // namespace

// Low32 keeps the low 32 bits of a quotient that is too large, while the Clamped variants stop at
// the nearest limit: 65536 * 65536 / 1 gives 0 here and INT32_MAX from MulDivClamped.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return Low32(Quotient(a, b, c, 0)); }
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) { return Low32(Quotient(a, b, c, kRoundingNearest)); }
int32_t MulDivCeil(int32_t a, int32_t b, int32_t c) { return Low32(Quotient(a, b, c, kRoundingUp)); }
int32_t MulDivClamped(int32_t a, int32_t b, int32_t c) { return Clamp64(Quotient(a, b, c, 0)); }
int32_t MulDivRoundClamped(int32_t a, int32_t b, int32_t c) { return Clamp64(Quotient(a, b, c, kRoundingNearest)); }
int32_t MulDivCeilClamped(int32_t a, int32_t b, int32_t c) { return Clamp64(Quotient(a, b, c, kRoundingUp)); }
int32_t MulDivWithRounding(int32_t a, int32_t b, int32_t c, uint32_t mode) { return Low32(Quotient(a, b, c, mode)); }
int32_t MulDivWithRoundingClamped(int32_t a, int32_t b, int32_t c, uint32_t mode)
{
    return Clamp64(Quotient(a, b, c, mode));
}

int32_t RoundDownToMultiple(int32_t value, int32_t step)
{
    int32_t r = value % step;
    if (r == 0)
        return value;
    // The remainder has the sign of value, so a negative value needs one more step down: -7 with
    // step 5 has r = -2 and gives -7 + 2 - 5 = -10.
    return value >= 0 ? value - r : value - r - step;
}

int32_t RoundUpToMultiple(int32_t value, int32_t step)
{
    int32_t r = value % step;
    if (r == 0)
        return value;
    if (value < 0)
        return value - r;
    // Formed in 64 bits because the next multiple may exceed INT32_MAX; the result is then
    // INT32_MAX itself, multiple or not.
    int64_t up = static_cast<int64_t>(value) - r + step;
    return up > INT32_MAX ? INT32_MAX : static_cast<int32_t>(up);
}

// Moves the value half a step away from zero, then rounds towards zero, so ties go outwards: with
// step 4, 6 becomes 8 and -6 becomes -8. Where the half step would leave the 32-bit range it is
// omitted.
int32_t RoundToMultiple(int32_t value, int32_t step)
{
    auto h = static_cast<int32_t>(static_cast<uint32_t>(step) / 2);
    if (value > 0) {
        int64_t t = static_cast<int64_t>(value) + h;
        return RoundDownToMultiple(t > INT32_MAX ? value : static_cast<int32_t>(t), step);
    }
    if (value < 0) {
        int64_t t = static_cast<int64_t>(value) - h;
        return RoundUpToMultiple(t < INT32_MIN ? value : static_cast<int32_t>(t), step);
    }
    return 0;
}

// Only a positive quotient needs the adjustment: 7 / 2 becomes 8 / 2 = 4, while truncating -7 / 2
// to -3 already rounds up. A zero divisor counts as 1.
int32_t DivCeil(int32_t a, int32_t d)
{
    if (d == 0)
        d = 1;
    if (a < 0 && d < 0)
        return (a + d + 1) / d;
    if (a > 0 && d > 0)
        return (a + d - 1) / d;
    return a / d;
}

// The first two bytes hold the sign and a 15-bit exponent biased by 16383; the other eight hold
// the mantissa, whose top bit is worth 1. 44100 is stored as 40 0E AC 44 followed by zeros: the
// exponent is 16398 - 16383 = 15 and the mantissa 44100 / 32768.
double ExtendedToDouble(const uint8_t* bytes)
{
    uint32_t e = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
    uint32_t hi = ReadBigEndian(4, bytes + 2);
    uint32_t lo = ReadBigEndian(4, bytes + 6);
    if (e == 0 && hi == 0 && lo == 0)
        return 0.0;
    double m = lo * std::pow(2.0, -63.0) + hi * std::pow(2.0, -31.0);
    double result = m * std::pow(2.0, static_cast<double>(static_cast<int32_t>(e & 0x7FFF) - 16383));
    return (e & 0x8000) != 0 ? -result : result;
}

void DoubleToExtended(uint8_t* destination, double value)
{
    if (value == 0.0 || !std::isfinite(value)) {
        // Zero; and a non-finite value, which no stored rate can be, is written as zero too.
        std::memset(destination, 0, 10);
        return;
    }
    bool negative = value < 0;
    double x = std::fabs(value);
    // For 44100 the logarithm is about 15.43, so e is 16398. Scaling by 2^(16414 - 16398) = 65536
    // then gives 2890137600, within the 2^31 to 2^32 range that sets the top bit of hi.
    auto e = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(std::log(x) / std::log(2.0) + 16383.0)));
    // ldexp keeps tiny values finite where a separate power of two would overflow.
    double s = std::ldexp(x, 16414 - static_cast<int>(e));
    // The logarithm can land one below the true exponent: keep the mantissa normalised.
    if (s >= 4294967296.0) {
        ++e;
        s /= 2.0;
    } else if (s < 2147483648.0) {
        --e;
        s *= 2.0;
    }
    auto hi = static_cast<uint32_t>(std::trunc(s));
    auto lo = static_cast<uint32_t>(std::trunc((s - hi) * 4294967296.0));
    // The sign goes in last, so the corrections above work on the bare exponent.
    if (negative)
        e |= 0x8000;
    destination[0] = static_cast<uint8_t>(e >> 8);
    destination[1] = static_cast<uint8_t>(e);
    WriteBigEndian(hi, 4, destination + 2);
    WriteBigEndian(lo, 4, destination + 6);
}

void Int32ToExtended(uint8_t* destination, int32_t value) { DoubleToExtended(destination, static_cast<double>(value)); }

int32_t ExtendedToInt32(const uint8_t* bytes)
{
    double value = std::trunc(ExtendedToDouble(bytes));
    // Written as a negated range test so that NaN fails it too; a maximal exponent with a zero
    // mantissa produces one, as zero times infinity.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool IsWindowsXPSP2OrLater() { return true; }
bool IsSupportedWindowsVersion() { return true; }

bool IsDLLVersionAtLeast(const std::u16string& path, uint32_t major, uint32_t minor)
{
    std::string bytes;
    // The name tests come first, so the file is opened only for a nonempty absolute path.
    if (!NSTextPackage::TryUTF16ToPathBytes(path, bytes) || bytes.empty() || bytes.front() != '/' ||
        !IsLibraryFile(bytes))
        return false;
    try {
        const TLibraryFileVersion version = GetLibraryFileVersion(bytes);
        // With major in the upper half, minor matters only between equal majors: 2.1 passes for
        // 1.9 because 0x00020001 exceeds 0x00010009. The third part plays no role.
        return MakeUInt32(LowWord(version.major), LowWord(version.minor)) >= MakeUInt32(LowWord(major), LowWord(minor));
    } catch (...) {
        return false;
    }
}

namespace {
uint32_t gRandomState = 0;
bool gRandomSeeded = false;
} // namespace

// A linear congruential step modulo 2^32, by unsigned wrap-around, seeded from the tick count on
// first use. The lowest bit simply alternates, so callers should scale the result rather than take
// a remainder.
uint32_t Random()
{
    if (!gRandomSeeded) {
        gRandomState = GetTickCount32();
        gRandomSeeded = true;
    }
    gRandomState = gRandomState * 196314165u + 907633515u;
    return gRandomState;
}

// Both ends are included. r is below 2^30, and scaling by r / 2^30 favours its upper bits: for 1
// to 6, r = 2^29 gives 1 + 3 = 4. The width high - low + 1 must fit in 32 bits. Equal bounds
// return without advancing the generator.
int32_t RandomInRange(int32_t low, int32_t high)
{
    if (low == high)
        return low;
    const int32_t h = 2147483647 / 2;
    auto r = static_cast<int32_t>(Random() & static_cast<uint32_t>(h));
    return low + MulDivClamped(r, high - low + 1, h + 1);
}

} // namespace NSCorvel
