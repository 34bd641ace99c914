#pragma once
// Eight 32-bit pixels in vector lanes, and BlendOverOpaque over all eight at once, for row loops
// here and in the views that write pixels straight into a target.
#include <cstdint>
#include <cstring>

namespace gdi {

constexpr int32_t kPixelLanes = 8;
using TPixelLanes = uint32_t __attribute__((vector_size(4 * kPixelLanes)));
using TChannelLanes = uint16_t __attribute__((vector_size(4 * kPixelLanes)));

// BlendOverOpaque of colour over pixel with alpha (0..255), lane by lane, with one channel in each
// 16-bit lane: every product and sum of BlendOverOpaque fits in 16 bits (at most 255 * 255 + 128 +
// 254), so the lanes give exactly its result. Vectors go by reference: by value they would change
// the calling convention between builds for different processors.
inline __attribute__((always_inline)) void BlendLanes(const TPixelLanes& colour, TPixelLanes& pixel,
                                                      const TPixelLanes& alpha)
{
    const TChannelLanes a = TChannelLanes(alpha | (alpha << 16)), na = 255 - a;
    TChannelLanes rb = TChannelLanes(colour & 0x00FF00FFu) * a + TChannelLanes(pixel & 0x00FF00FFu) * na + 0x80;
    TChannelLanes ag =
        TChannelLanes((colour >> 8) & 0x00FF00FFu) * a + TChannelLanes((pixel >> 8) & 0x00FF00FFu) * na + 0x80;
    rb = (rb + (rb >> 8)) >> 8;
    ag = (ag + (ag >> 8)) >> 8;
    pixel = TPixelLanes(rb) | ((TPixelLanes(ag) & 0xFFu) << 8) | 0xFF000000u;
}

inline __attribute__((always_inline)) bool AllZero(const TPixelLanes& v)
{
    uint64_t parts[kPixelLanes / 2];
    std::memcpy(parts, &v, sizeof parts);
    uint64_t any = 0;
    for (uint64_t p : parts)
        any |= p;
    return any == 0;
}

} // namespace gdi
