/*
 * Converts between packed little-endian sample bytes and floats or integers, with 8388608 as full
 * scale for floats and 24-bit integers. Decoding copies multi-byte samples out with memcpy, so the
 * bytes need no alignment, and scales them by a power of two. Encoding first rounds a block of
 * floats to 24-bit integers and then narrows them. Three-byte samples are moved as four-byte words
 * in both directions, which is why the callers' buffers need a spare byte after the last sample.
 */
#include "platform/vindel/SampleCoding.h"

#include "base/SampleRounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NSVindelInternal {

namespace {

constexpr size_t kEncodeBlock = 1024;

// Shifting left drops the fourth byte, which belongs to the next sample or the slack, and the
// signed shift back extends the sign: FF FF FF gives 0xFFFFFF00 and then -1.
inline int32_t LoadInt24(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return int32_t(word << 8) >> 8;
}

} // namespace

uint32_t BytesPerSample(ESampleEncoding encoding)
{
    switch (encoding) {
    case kEncodingUnsigned8:
        return 1;
    case kEncodingInt16:
        return 2;
    case kEncodingInt24:
        return 3;
    default:
        return 4;
    }
}

// The encodings land on one scale: the lowest 8-bit byte, 0, gives -128 * 65536 and the lowest
// 16-bit value gives -32768 * 256, both -8388608.
void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, float* out, size_t count)
{
    switch (encoding) {
    case kEncodingUnsigned8:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(int32_t(bytes[i]) - 128) * 65536.0f;
        break;
    case kEncodingInt16:
        for (size_t i = 0; i < count; ++i) {
            int16_t value;
            std::memcpy(&value, bytes + 2 * i, 2);
            out[i] = float(value) * 256.0f;
        }
        break;
    case kEncodingInt24:
        for (size_t i = 0; i < count; ++i)
            out[i] = float(LoadInt24(bytes + 3 * i));
        break;
    case kEncodingInt32:
        // Scaling by a power of two is exact, so this is the sample divided by 256, rounded once.
        for (size_t i = 0; i < count; ++i) {
            int32_t value;
            std::memcpy(&value, bytes + 4 * i, 4);
            out[i] = float(value) * (1.0f / 256.0f);
        }
        break;
    case kEncodingFloat32:
        for (size_t i = 0; i < count; ++i) {
            float value;
            std::memcpy(&value, bytes + 4 * i, 4);
            out[i] = std::isfinite(value) ? value * 8388608.0f : 0.0f;
        }
        break;
    }
}

void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, int16_t* out, size_t count)
{
    switch (encoding) {
    case kEncodingUnsigned8:
        for (size_t i = 0; i < count; ++i)
            out[i] = int16_t((int32_t(bytes[i]) - 128) * 256);
        break;
    case kEncodingInt16:
        std::memcpy(out, bytes, 2 * count);
        break;
    default: // the reader offers 16-bit integers for the two above only
        break;
    }
}

void DecodeSamples(ESampleEncoding encoding, const uint8_t* bytes, int32_t* out, size_t count)
{
    switch (encoding) {
    case kEncodingUnsigned8:
        for (size_t i = 0; i < count; ++i)
            out[i] = (int32_t(bytes[i]) - 128) * 65536;
        break;
    case kEncodingInt16:
        for (size_t i = 0; i < count; ++i) {
            int16_t value;
            std::memcpy(&value, bytes + 2 * i, 2);
            out[i] = int32_t{value} * 256;
        }
        break;
    case kEncodingInt24:
        for (size_t i = 0; i < count; ++i)
            out[i] = LoadInt24(bytes + 3 * i);
        break;
    default: // the reader offers 24-bit integers for the three above only
        break;
    }
}

void EncodeSamples(uint32_t bits, const float* in, uint8_t* out, size_t count)
{
    // 20 and 22 bits keep the top bits of the 24-bit value and clear the rest.
    const uint32_t mask = bits == 20 ? ~0xFu : bits == 22 ? ~0x3u : ~0u;
    // Fixed blocks keep this buffer on the stack whatever the count is; 65536 samples take 64
    // rounds.
    int32_t values[kEncodeBlock];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, kEncodeBlock);
        NSCorvel::FloatsToSamples24(in + done, values, n);
        switch (bits) {
        case 8: {
            // The shift leaves -128 to 127, which the offset turns into 0 to 255 with silence at
            // 128.
            uint8_t* o = out + done;
            for (size_t i = 0; i < n; ++i)
                o[i] = uint8_t((values[i] >> 16) + 128);
            break;
        }
        case 16: {
            uint8_t* o = out + 2 * done;
            for (size_t i = 0; i < n; ++i) {
                const int16_t value = int16_t(values[i] >> 8);
                std::memcpy(o + 2 * i, &value, 2);
            }
            break;
        }
        default: {
            uint8_t* o = out + 3 * done;
            // Samples go out in ascending order because each four-byte store spills into the next
            // sample's first byte, which the next store then replaces. With the 20-bit mask,
            // 0x123456 is stored as 0x123450.
            for (size_t i = 0; i < n; ++i) {
                const uint32_t word = uint32_t(values[i]) & mask;
                std::memcpy(o + 3 * i, &word, 4);
            }
            break;
        }
        }
        done += n;
    }
}

} // namespace NSVindelInternal
