#pragma once

// What the widget library's tests share: ownership of the library's objects
// and colour values as the window's pixels hold them.

#include <cstdint>
#include <memory>

#include "platform/gdi/Gdi.h"

namespace NSTindraTest {

// The library's objects go through their own deleting destructors.
struct TTindraDeleter
{
    template <class T>
    void operator()(T* object) const
    {
        delete object;
    }
};
template <class T>
using TOwned = std::unique_ptr<T, TTindraDeleter>;

// A colour reference (0x00BBGGRR) as a pixel's 0xRRGGBB.
inline uint32_t Rgb(gdi::TColorRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace NSTindraTest
