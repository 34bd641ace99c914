/*
 * Converts sample buffers between float and the integer layouts of ASIO devices, one channel at a
 * time except for the stereo interleaver. On the way out a sample is scaled by the largest
 * positive integer of its format, saturated and stored as little-endian bytes; big-endian types
 * are then swapped in the target. On the way in the swap comes first, in the source, and the
 * integer is multiplied by a negative power of two. The two dispatchers pick these steps by sample
 * type, and the caller provides buffers large enough for the count.
 */
#include "libs/ljudra/SampleConversion.h"

#include <cstring>
#include <utility>

namespace NSTrasko {

namespace {

// Saturating truncation of an already scaled value; NaN gives 0.
template <class Int, class Real>
inline Int Saturate(Real value, Real low, Real high)
{
    // NaN is the one value that differs from itself. It has to be caught here, since it would pass
    // both range checks and converting it to an integer is undefined.
    if (!(value == value)) {
        return 0;
    }
    // The limits are tested before the cast because converting an out-of-range value to an integer
    // is undefined. With 16-bit limits, 1.5 scales to 49150.5 and gives 32767.
    if (value >= high) {
        return static_cast<Int>(high);
    }
    if (value <= low) {
        return static_cast<Int>(low);
    }
    return static_cast<Int>(value);
}

// Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, while -32768 is reached only by
// input beyond -1.0. An input of 0.5 scales to 16383.5 and truncates to 16383.
inline int32_t FloatToInt16Value(float s) { return Saturate<int32_t, float>(s * 32767.0f, -32768.0f, 32767.0f); }

inline int32_t FloatToInt24Value(float s) { return Saturate<int32_t, float>(s * 8388607.0f, -8388608.0f, 8388607.0f); }

inline int32_t FloatToInt32Value(float s)
{
    // Needs double: float has 24 significant bits and cannot hold 2147483647, so the upper limit
    // would round to 2147483648, which does not fit int32_t.
    return Saturate<int32_t, double>(static_cast<double>(s) * 2147483647.0, -2147483648.0, 2147483647.0);
}

// Writing byte by byte fixes the order whatever the host's own is, and lets p be unaligned.
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline int32_t LoadLE32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

void FloatToInt16(const float* source, void* target, uint32_t count)
{
    auto* out = static_cast<uint8_t*>(target);
    for (uint32_t i = 0; i < count; ++i) {
        // Going through unsigned keeps the two's complement bits: -1.0 becomes -32767, or 0x8001,
        // stored as 01 80.
        const auto v = static_cast<uint16_t>(FloatToInt16Value(source[i]));
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void FloatToInt24(const float* source, void* target, uint32_t count)
{
    auto* out = static_cast<uint8_t*>(target);
    for (uint32_t i = 0; i < count; ++i) {
        // Samples are packed in three bytes without padding; the dropped top byte holds only
        // copies of the sign. For example, -1.0 becomes 0xFF800001 and is stored as 01 00 80.
        const auto v = static_cast<uint32_t>(FloatToInt24Value(source[i]));
        out[3 * i] = static_cast<uint8_t>(v);
        out[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

void FloatToInt32(const float* source, void* target, uint32_t count)
{
    auto* out = static_cast<uint8_t*>(target);
    for (uint32_t i = 0; i < count; ++i) {
        StoreLE32(out + 4 * i, static_cast<uint32_t>(FloatToInt32Value(source[i])));
    }
}

void FloatToAlignedInt32(const float* source, void* target, uint32_t count, uint32_t bits, bool swapBytes)
{
    auto* out = static_cast<uint8_t*>(target);
    // The sample ends up in the low bits of its 32-bit word, sign-extended above. With bits 16 the
    // shift is 16, so 0.5 gives 1073741823 >> 16 = 16383, and -1.0 gives -32768, where
    // FloatToInt16 gives -32767. bits must be 1 to 32, as a shift by 32 is undefined.
    const uint32_t shift = 32 - bits;
    for (uint32_t i = 0; i < count; ++i) {
        // Arithmetic shift: rounds toward minus infinity, keeping the sign.
        const int32_t value = FloatToInt32Value(source[i]) >> shift;
        StoreLE32(out + 4 * i, static_cast<uint32_t>(value));
    }
    if (swapBytes) {
        SwapBytes32(target, count);
    }
}

void Int16ToFloat(const void* source, float* target, uint32_t count)
{
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        const auto v = static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8));
        // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to about 0.99997, so a
        // full-scale 1.0 comes back from a round trip slightly lower.
        target[i] = static_cast<float>(v) * (1.0f / 32768.0f);
    }
}

void Int24ToFloat(const void* source, float* target, uint32_t count)
{
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = static_cast<uint32_t>(in[3 * i]) | static_cast<uint32_t>(in[3 * i + 1]) << 8 |
                     static_cast<uint32_t>(in[3 * i + 2]) << 16;
        // Bit 23 is the sign; copying it into the top byte turns 0x800000 into -8388608, which
        // scales to -1.0. Without this, negative samples would read as large positive ones.
        if (v & 0x800000u) {
            v |= 0xFF000000u;
        }
        target[i] = static_cast<float>(static_cast<int32_t>(v)) * (1.0f / 8388608.0f);
    }
}

void Int32ToFloat(const void* source, float* target, uint32_t count)
{
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        // The scaling is exact in double, so rounding happens once, on narrowing to float;
        // 2147483647 rounds up to 1.0.
        target[i] = static_cast<float>(static_cast<double>(LoadLE32(in + 4 * i)) * (1.0 / 2147483648.0));
    }
}

void AlignedInt32ToFloat(const void* source, float* target, uint32_t count, uint32_t bits)
{
    const auto* in = static_cast<const uint8_t*>(source);
    // The scale for 16 bits is 1/32768, so 16384 reads as 0.5. The whole word is taken as the
    // value, so the device must deliver it sign-extended.
    const float scale = 1.0f / static_cast<float>(1u << (bits - 1));
    for (uint32_t i = 0; i < count; ++i) {
        target[i] = static_cast<float>(LoadLE32(in + 4 * i)) * scale;
    }
}

void Copy32BitSamples(const void* source, void* target, uint32_t count)
{
    // Copies the bits unchanged, so floats beyond full scale are not clipped; memmove permits
    // overlapping buffers.
    std::memmove(target, source, static_cast<size_t>(count) * 4);
}

void SwapBytes16(void* buffer, uint32_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += 2) {
        std::swap(p[0], p[1]);
    }
}

void SwapBytes24(void* buffer, uint32_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += 3) {
        // The middle byte keeps its place: 01 02 03 becomes 03 02 01.
        std::swap(p[0], p[2]);
    }
}

void SwapBytes32(void* buffer, uint32_t count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

// The target needs room for 2 * frames samples. They are stored in the host's byte order, unlike
// the output of FloatToInt16.
void FloatPairToInterleavedInt16(const float* left, const float* right, int16_t* target, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i) {
        target[2 * i] = static_cast<int16_t>(FloatToInt16Value(left[i]));
        target[2 * i + 1] = static_cast<int16_t>(FloatToInt16Value(right[i]));
    }
}

void ConvertFloatToASIO(const float* source, void* target, uint32_t sampleType, uint32_t frames)
{
    switch (sampleType) {
    case kASIOSTInt16MSB:
        FloatToInt16(source, target, frames);
        SwapBytes16(target, frames);
        break;
    case kASIOSTInt24MSB:
        FloatToInt24(source, target, frames);
        SwapBytes24(target, frames);
        break;
    case kASIOSTInt32MSB:
        FloatToInt32(source, target, frames);
        SwapBytes32(target, frames);
        break;
    case kASIOSTInt32MSB16:
        FloatToAlignedInt32(source, target, frames, 16, true);
        break;
    case kASIOSTInt32MSB18:
        FloatToAlignedInt32(source, target, frames, 18, true);
        break;
    case kASIOSTInt32MSB20:
        FloatToAlignedInt32(source, target, frames, 20, true);
        break;
    case kASIOSTInt32MSB24:
        FloatToAlignedInt32(source, target, frames, 24, true);
        break;
    case kASIOSTInt16LSB:
        FloatToInt16(source, target, frames);
        break;
    case kASIOSTInt24LSB:
        FloatToInt24(source, target, frames);
        break;
    case kASIOSTInt32LSB:
        FloatToInt32(source, target, frames);
        break;
    case kASIOSTFloat32LSB:
        Copy32BitSamples(source, target, frames);
        break;
    case kASIOSTInt32LSB16:
        FloatToAlignedInt32(source, target, frames, 16, false);
        break;
    case kASIOSTInt32LSB18:
        FloatToAlignedInt32(source, target, frames, 18, false);
        break;
    case kASIOSTInt32LSB20:
        FloatToAlignedInt32(source, target, frames, 20, false);
        break;
    case kASIOSTInt32LSB24:
        FloatToAlignedInt32(source, target, frames, 24, false);
        break;
    default:
        // The target keeps its previous contents for an unhandled type; nothing is written, not
        // even silence.
        break;
    }
}

// For a big-endian type, convert each received buffer once: a second pass would swap the source
// back to device order and misread it.
void ConvertASIOToFloat(void* source, uint32_t sampleType, float* target, uint32_t frames)
{
    switch (sampleType) {
    case kASIOSTInt16MSB:
        SwapBytes16(source, frames);
        Int16ToFloat(source, target, frames);
        break;
    case kASIOSTInt24MSB:
        SwapBytes24(source, frames);
        Int24ToFloat(source, target, frames);
        break;
    case kASIOSTInt32MSB:
        SwapBytes32(source, frames);
        Int32ToFloat(source, target, frames);
        break;
    case kASIOSTInt32MSB16:
        SwapBytes32(source, frames);
        AlignedInt32ToFloat(source, target, frames, 16);
        break;
    case kASIOSTInt32MSB18:
        SwapBytes32(source, frames);
        AlignedInt32ToFloat(source, target, frames, 18);
        break;
    case kASIOSTInt32MSB20:
        SwapBytes32(source, frames);
        AlignedInt32ToFloat(source, target, frames, 20);
        break;
    case kASIOSTInt32MSB24:
        SwapBytes32(source, frames);
        AlignedInt32ToFloat(source, target, frames, 24);
        break;
    case kASIOSTInt16LSB:
        Int16ToFloat(source, target, frames);
        break;
    case kASIOSTInt24LSB:
        Int24ToFloat(source, target, frames);
        break;
    case kASIOSTInt32LSB:
        Int32ToFloat(source, target, frames);
        break;
    case kASIOSTFloat32LSB:
        Copy32BitSamples(source, target, frames);
        break;
    case kASIOSTInt32LSB16:
        AlignedInt32ToFloat(source, target, frames, 16);
        break;
    case kASIOSTInt32LSB18:
        AlignedInt32ToFloat(source, target, frames, 18);
        break;
    case kASIOSTInt32LSB20:
        AlignedInt32ToFloat(source, target, frames, 20);
        break;
    case kASIOSTInt32LSB24:
        AlignedInt32ToFloat(source, target, frames, 24);
        break;
    default:
        break;
    }
}

} // namespace NSTrasko
