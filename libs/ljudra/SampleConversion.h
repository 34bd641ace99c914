// Conversions between the renderer's float buffers (nominal -1..+1) and the sample formats of
// audio devices. Conversions to integers truncate toward zero and saturate at the format's
// limits (NaN becomes 0), so an overload clips instead of wrapping into a click.
#pragma once

#include <cstdint>

namespace NSTrasko {

// ASIO sample types handled by the dispatchers; any other type is left alone.
enum EASIOSampleType : uint32_t {
    kASIOSTInt16MSB = 0,
    kASIOSTInt24MSB = 1,
    kASIOSTInt32MSB = 2,
    kASIOSTFloat32MSB = 3,
    kASIOSTFloat64MSB = 4,
    kASIOSTInt32MSB16 = 8,
    kASIOSTInt32MSB18 = 9,
    kASIOSTInt32MSB20 = 10,
    kASIOSTInt32MSB24 = 11,
    kASIOSTInt16LSB = 16,
    kASIOSTInt24LSB = 17,
    kASIOSTInt32LSB = 18,
    kASIOSTFloat32LSB = 19,
    kASIOSTFloat64LSB = 20,
    kASIOSTInt32LSB16 = 24,
    kASIOSTInt32LSB18 = 25,
    kASIOSTInt32LSB20 = 26,
    kASIOSTInt32LSB24 = 27,
};

void ConvertFloatToASIO(const float* source, void* target, uint32_t sampleType, uint32_t frames);
// The big-endian types are byte-swapped in place in `source` before they are read.
void ConvertASIOToFloat(void* source, uint32_t sampleType, float* target, uint32_t frames);

void FloatToInt16(const float* source, void* target, uint32_t count);
void FloatToInt24(const float* source, void* target, uint32_t count);
void FloatToInt32(const float* source, void* target, uint32_t count);
void FloatToAlignedInt32(const float* source, void* target, uint32_t count, uint32_t bits, bool swapBytes);
void Int16ToFloat(const void* source, float* target, uint32_t count);
void Int24ToFloat(const void* source, float* target, uint32_t count);
void Int32ToFloat(const void* source, float* target, uint32_t count);
void AlignedInt32ToFloat(const void* source, float* target, uint32_t count, uint32_t bits);
void Copy32BitSamples(const void* source, void* target, uint32_t count);

void SwapBytes16(void* buffer, uint32_t count);
void SwapBytes24(void* buffer, uint32_t count);
void SwapBytes32(void* buffer, uint32_t count);

// Interleaves a stereo pair into 16-bit frames (used by the MME driver).
void FloatPairToInterleavedInt16(const float* left, const float* right, int16_t* target, uint32_t frames);

} // namespace NSTrasko
