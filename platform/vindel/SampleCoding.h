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
// The same as integers: 16-bit values for 8- and 16-bit encodings (the floats divided by 256),
// 24-bit values for 8-, 16- and 24-bit encodings (the floats themselves).
void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, int16_t* out, size_t count);
void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, int32_t* out, size_t count);

// Floats, rounded and saturated, to little-endian bytes: 8 bits unsigned, 16 bits, or three
// bytes holding the top 20, 22 or 24 bits. The output has one byte of slack after the last
// sample.
void EncodeSamples(uint32_t bits, const float* in, uint8_t* out, size_t count);

} // namespace NSVindelInternal
