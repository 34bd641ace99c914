#pragma once

#include <cstdint>

namespace NSTrasko {

// A colour as the program keeps its global colours: no alpha.
struct TRGBColor
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct CColor
{
    constexpr CColor() = default;
    constexpr CColor(uint8_t aRed, uint8_t aGreen, uint8_t aBlue, uint8_t aAlpha)
        : red(aRed), green(aGreen), blue(aBlue), alpha(aAlpha)
    {}
    // Opaque colour from a three-byte record.
    constexpr explicit CColor(const TRGBColor& rgb) : red(rgb.red), green(rgb.green), blue(rgb.blue), alpha(255) {}
    bool operator==(const CColor&) const = default;

    uint8_t red{0};
    uint8_t green{0};
    uint8_t blue{0};
    uint8_t alpha{0};
};

} // namespace NSTrasko
