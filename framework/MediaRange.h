#pragma once

#include <cstdint>

namespace NSTrasko::NSMediaRange {

// True when [position, position + count) lies inside [0, size), computed
// without overflow for any 64-bit inputs.
inline bool IsInside(int64_t position, int64_t count, int64_t size)
{
    return position >= 0 && count >= 0 && position <= size && count <= size - position;
}

// The end of a write, or -1 when the request is negative or overflows.
inline int64_t EndOfWrite(int64_t position, int64_t count)
{
    if (position < 0 || count < 0 || count > INT64_MAX - position)
        return -1;
    return position + count;
}

// Capacity growth shared by the memory media: at least a quarter of the
// capacity, at least 100 bytes, and one and a half times the shortfall.
inline int64_t GrownCapacity(int64_t capacity, int64_t neededEnd)
{
    const int64_t shortfall = neededEnd - capacity;
    int64_t step = capacity / 4;
    if (step < 100)
        step = 100;
    const int64_t scaled = shortfall > INT64_MAX / 3 ? INT64_MAX / 2 : 3 * shortfall / 2;
    if (scaled > step)
        step = scaled;
    if (step > INT64_MAX - capacity)
        return INT64_MAX;
    return capacity + step;
}

} // namespace NSTrasko::NSMediaRange
