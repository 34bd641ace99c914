#pragma once

#include <cstdint>

namespace NSTrasko {

// A colour as the program keeps its global colours and palettes: red, green, blue, no alpha.
struct TRGBColor
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    bool operator==(const TRGBColor&) const = default;
};
// The element of every palette and colour table.
using TRGBTriple = TRGBColor;

struct CColor
{
    constexpr CColor() = default;
    constexpr CColor(uint8_t aRed, uint8_t aGreen, uint8_t aBlue, uint8_t aAlpha)
        : red(aRed), green(aGreen), blue(aBlue), alpha(aAlpha)
    {}
    // Opaque colour from a three-byte record.
    constexpr explicit CColor(const TRGBColor& rgb) : red(rgb.red), green(rgb.green), blue(rgb.blue), alpha(255) {}
    bool operator==(const CColor&) const = default;

    // Opaque colour from a native colour value 0x00BBGGRR.
    static constexpr CColor FromColorRef(uint32_t colorRef)
    {
        return CColor(uint8_t(colorRef), uint8_t(colorRef >> 8), uint8_t(colorRef >> 16), 255);
    }

    // The system's colours, opaque.
    static CColor ButtonFace();
    static CColor ButtonShadow();
    static CColor ButtonHighlight();
    static CColor ButtonText();
    static CColor Window(bool flag = false); // the flag changes nothing
    static CColor WindowText();
    static CColor Highlight();
    static CColor HighlightText();
    static CColor SelectionBackground(bool selected);
    static CColor SelectionText(bool selected);
    static constexpr CColor Red() { return CColor(255, 0, 0, 255); }

    uint8_t red{0};
    uint8_t green{0};
    uint8_t blue{0};
    uint8_t alpha{0};
};

} // namespace NSTrasko
