#pragma once

#include "framework/CPointBase.h"

#include <cstdint>

namespace NSTrasko {

// An integer size in whole pixels.
struct CIntSize
{
    constexpr CIntSize() = default;
    constexpr CIntSize(uint32_t aWidth, uint32_t aHeight) : width(aWidth), height(aHeight) {}
    bool operator==(const CIntSize&) const = default;

    // Each field converted as an unsigned value, so never negative.
    CPointBase ToFloat() const { return CPointBase(static_cast<float>(width), static_cast<float>(height)); }

    uint32_t width{0};
    uint32_t height{0};
};

} // namespace NSTrasko
