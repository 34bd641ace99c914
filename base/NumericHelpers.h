#pragma once

// Small arithmetic and bit-level tools. Integers are 32-bit signed unless said otherwise;
// products of two 32-bit values are formed in 64 bits.

#include <cstdint>
#include <string>

namespace NSCorvel {

// ---- Bytes and byte order
inline uint8_t LowByte(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
inline uint8_t HighByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
inline uint16_t MakeUInt16(uint8_t high, uint8_t low) { return static_cast<uint16_t>((high << 8) | low); }
inline void SplitUInt16(uint16_t value, uint8_t* high, uint8_t* low)
{
    *high = HighByte(value);
    *low = LowByte(value);
}
inline uint8_t Byte0(uint32_t value) { return static_cast<uint8_t>(value); }
inline uint8_t Byte1(uint32_t value) { return static_cast<uint8_t>(value >> 8); }
inline uint8_t Byte2(uint32_t value) { return static_cast<uint8_t>(value >> 16); }
inline uint8_t Byte3(uint32_t value) { return static_cast<uint8_t>(value >> 24); }
uint8_t* SplitUInt32(uint32_t value, uint8_t* b3, uint8_t* b2, uint8_t* b1, uint8_t* b0);
inline uint16_t LowWord(uint32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
inline uint16_t HighWord(uint32_t value) { return static_cast<uint16_t>(value >> 16); }
inline uint32_t MakeUInt32(uint16_t high, uint16_t low) { return (static_cast<uint32_t>(high) << 16) | low; }
inline uint32_t MakeUInt32FromBytes(uint8_t b3, uint8_t b2, uint8_t b1, uint8_t b0)
{
    return (static_cast<uint32_t>(b3) << 24) | (static_cast<uint32_t>(b2) << 16) | (static_cast<uint32_t>(b1) << 8) |
           b0;
}
inline uint64_t MakeUInt64(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }
uint32_t SplitUInt64(uint64_t value, uint32_t* high, uint32_t* low);
inline int64_t MakeInt64(int32_t high, uint32_t low)
{
    return static_cast<int64_t>(MakeUInt64(static_cast<uint32_t>(high), low));
}
int32_t SplitInt64(int64_t value, int32_t* high, uint32_t* low);
inline uint16_t SwapBytes16(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
inline uint32_t SwapBytes32(uint32_t value)
{
    return MakeUInt32FromBytes(Byte0(value), Byte1(value), Byte2(value), Byte3(value));
}
void SwapBytes16InPlace(void* bytes);
void SwapBytes32InPlace(void* bytes);
void SwapBytes16Array(uint16_t* values, uint32_t count);
uint32_t ReadBigEndian(int32_t count, const uint8_t* source);
uint32_t ReadLittleEndian(int32_t count, const uint8_t* source);
uint8_t* WriteBigEndian(uint32_t value, int32_t count, uint8_t* destination);
uint8_t* WriteLittleEndian(uint32_t value, int32_t count, uint8_t* destination);
void ClearBytes(void* pointer, int64_t size);
void ClearBytes(void* pointer, uint32_t size);
uint32_t SumBytes(const uint8_t* bytes, int32_t count);
inline uint8_t BCDToBinary(uint8_t value) { return static_cast<uint8_t>((value >> 4) * 10 + (value & 15)); }

// ---- Nibbles and groups
inline uint8_t HighNibble(uint8_t value) { return static_cast<uint8_t>(value >> 4); }
inline uint8_t LowNibble(uint8_t value) { return static_cast<uint8_t>(value & 15); }
inline uint8_t MakeByteFromNibbles(uint8_t high, uint8_t low) { return static_cast<uint8_t>((high << 4) | low); }
void SplitNibblesLowFirst(uint8_t* destination, const uint8_t* source, int64_t count);
void SplitNibblesHighFirst(uint8_t* destination, const uint8_t* source, int64_t count);
void JoinNibblesLowFirst(uint8_t* destination, const uint8_t* source, int64_t count);
void JoinNibblesHighFirst(uint8_t* destination, const uint8_t* source, int64_t count);
const uint8_t* PackNibblePairs(const uint8_t* source, int32_t count, uint8_t* destination);
uint8_t* UnpackNibblePairs(uint8_t* destination, int32_t count, const uint8_t* source);
uint8_t* WriteSevenBitGroups(uint32_t value, int32_t count, uint8_t* destination);
// Shifts into the value already held: it is not cleared first.
const uint8_t* ReadSevenBitGroups(int32_t count, const uint8_t* source, uint32_t* value);
uint8_t* WriteNibbleGroups(uint32_t value, int32_t count, uint8_t* destination);
const uint8_t* ReadNibbleGroups(int32_t count, const uint8_t* source, uint32_t* value);

// ---- Bits
inline uint32_t BitMask(uint32_t bit) { return 1u << (bit & 31); }
inline bool IsBitSet(uint32_t value, uint32_t bit) { return (value & BitMask(bit)) != 0; }
uint32_t CountBitsInRange(uint32_t value, uint8_t low, uint8_t high);
inline uint32_t CountBits(uint32_t value) { return CountBitsInRange(value, 0, 31); }
inline bool HasAtMostOneBitSet(uint32_t value) { return CountBits(value) < 2; }
uint32_t PackBits(const uint8_t* bytes, uint16_t count);
void UnpackBits(uint32_t value, uint8_t* destination, uint16_t count);
uint8_t PackFlags8(bool b7, bool b6, bool b5, bool b4, bool b3, bool b2, bool b1, bool b0);
bool ContainsByte(const uint8_t* bytes, int32_t count, uint8_t value);
inline uint32_t HighBit32() { return 0x80000000u; }
inline bool BoolFromUInt8(uint8_t value) { return value != 0; }
inline bool BoolFromInt8(int8_t value) { return value != 0; }

// ---- Comparisons and small arithmetic
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
// The most negative value is returned unchanged.
inline int32_t Abs(int32_t a) { return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a; }
// Low wins when the bounds are crossed.
inline int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : Min(value, high); }
inline int32_t Sign(int32_t a) { return a < 0 ? -1 : 1; }
bool IsWithinTolerance(int32_t a, int32_t b, int32_t tolerance);
inline bool RangesOverlap(int32_t start1, int32_t end1, int32_t start2, int32_t end2)
{
    return end1 > start2 && end2 > start1;
}
float InterpolateLinear(float x0, float y0, float x1, float y1, float x);
double InterpolateLinear(double x0, double y0, double x1, double y1, double x);

// ---- Multiply-divide (the divisor must not be 0)
constexpr uint32_t kRoundingNearest = 112;
constexpr uint32_t kRoundingUp = 113;
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
int32_t MulDivRound(int32_t a, int32_t b, int32_t c);
int32_t MulDivCeil(int32_t a, int32_t b, int32_t c);
int32_t MulDivClamped(int32_t a, int32_t b, int32_t c);
int32_t MulDivRoundClamped(int32_t a, int32_t b, int32_t c);
int32_t MulDivCeilClamped(int32_t a, int32_t b, int32_t c);
int32_t MulDivWithRounding(int32_t a, int32_t b, int32_t c, uint32_t mode);
int32_t MulDivWithRoundingClamped(int32_t a, int32_t b, int32_t c, uint32_t mode);

// ---- Rounding to steps (a positive step)
int32_t RoundDownToMultiple(int32_t value, int32_t step);
int32_t RoundUpToMultiple(int32_t value, int32_t step);
int32_t RoundToMultiple(int32_t value, int32_t step);
int32_t DivCeil(int32_t a, int32_t d);

// ---- 80-bit extended floats, stored big-endian (AIFF sample rates)
double ExtendedToDouble(const uint8_t* bytes);
void DoubleToExtended(uint8_t* destination, double value);
void Int32ToExtended(uint8_t* destination, int32_t value);
// Truncates; values outside the 32-bit range give -2147483648.
int32_t ExtendedToInt32(const uint8_t* bytes);

// ---- Operating system
bool IsWindowsXPSP2OrLater();
bool IsSupportedWindowsVersion();
// Whether the library at the absolute path has a version of at least major.minor, each taken to
// 16 bits. The version is read from the file's real name (base/LibraryVersion.h), never by
// loading it; a path that names no library file, or one whose name carries no version, is false.
bool IsDLLVersionAtLeast(const std::u16string& path, uint32_t major, uint32_t minor);

// ---- Pseudo-random numbers (process-wide, unsynchronised)
uint32_t Random();
int32_t RandomInRange(int32_t low, int32_t high);

} // namespace NSCorvel
