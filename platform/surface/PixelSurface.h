#pragma once

// A 32-bit pixel buffer shared between the window layer (which owns the
// memory) and the drawing layer (which draws on it). No behaviour here.
//
// Pixels are 0xAARRGGBB in a native-endian uint32_t, i.e. the bytes B, G, R, A
// in memory on little-endian machines (the same layout as SDL's ARGB8888).
// Rows are `stride` bytes apart; stride >= width * 4.

#include <cstdint>

struct PixelSurface
{
    uint32_t* pixels{nullptr};
    int32_t width{0};
    int32_t height{0};
    int32_t stride{0}; // bytes from one row to the next
};

// The one pixel format a PixelSurface holds.
inline constexpr uint32_t PixelSurface_MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

inline uint32_t* PixelSurface_Row(const PixelSurface& surface, int32_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface.pixels) + int64_t(y) * surface.stride);
}
