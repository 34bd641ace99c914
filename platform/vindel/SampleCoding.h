// Sample data of WAVE files to and from floats on the 24-bit scale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSVindelInternal {

enum ESampleEncoding : uint32_t {
    kEncodingUnsigned8, // 8-bit, 128 is silence
    kEncodingInt16,
    kEncodingInt24,
    kEncodingInt32,
    kEncodingFloat32,
};

uint32_t BytesPerSample(ESampleEncoding encoding);

// Little-endian bytes to floats; the bytes have one byte of slack after the last sample.
// Floats that are not finite become 0.
void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, float* out, size_t count);

// Floats, rounded and saturated, to little-endian bytes: 8 bits unsigned, 16 bits, or three
// bytes holding the top 20, 22 or 24 bits. The output has one byte of slack after the last
// sample.
void EncodeSamples(uint32_t bits, const float* in, uint8_t* out, size_t count);

} // namespace NSVindelInternal
