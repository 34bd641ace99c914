/*
 * Answers colour questions from fixed tables: the classic scheme by index, caller-made palettes
 * behind handles, and the palette of an 8-bit screen. That last palette is built on the first
 * request that gets past the depth check and is then kept for the rest of the process. The two
 * palette readers share one protocol: a null output asks for the size, otherwise the copy is cut
 * at the end of the table and the number copied is returned. The theme calls hold no state and
 * answer that there is nothing to draw with.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <array>

namespace gdi {

namespace {

// The classic (unthemed) scheme.
constexpr std::array<TColorRef, 25> kClassicColours = {
    MakeColorRef(212, 208, 200), // scroll bar
    MakeColorRef(58, 110, 165),  // desktop
    MakeColorRef(10, 36, 106),   // active caption
    MakeColorRef(128, 128, 128), // inactive caption
    MakeColorRef(212, 208, 200), // menu
    MakeColorRef(255, 255, 255), // window
    MakeColorRef(0, 0, 0),       // window frame
    MakeColorRef(0, 0, 0),       // menu text
    MakeColorRef(0, 0, 0),       // window text
    MakeColorRef(255, 255, 255), // caption text
    MakeColorRef(212, 208, 200), // active border
    MakeColorRef(212, 208, 200), // inactive border
    MakeColorRef(128, 128, 128), // application workspace
    MakeColorRef(10, 36, 106),   // highlight
    MakeColorRef(255, 255, 255), // highlight text
    MakeColorRef(212, 208, 200), // button face
    MakeColorRef(128, 128, 128), // button shadow
    MakeColorRef(128, 128, 128), // grey text
    MakeColorRef(0, 0, 0),       // button text
    MakeColorRef(212, 208, 200), // inactive caption text
    MakeColorRef(255, 255, 255), // button highlight
    MakeColorRef(64, 64, 64),    // 3-D dark shadow
    MakeColorRef(212, 208, 200), // 3-D light
    MakeColorRef(0, 0, 0),       // tool-tip text
    MakeColorRef(255, 255, 225), // tool-tip background
};

std::array<TPaletteEntry, 256> MakeSystemPalette()
{
    std::array<TPaletteEntry, 256> p{};
    // One pass fills both ends: i = 9 writes indexes 9 and 255, leaving 10 to 245 for the loops
    // below.
    for (int i = 0; i < 10; ++i) {
        p[i] = {kStaticColours[i][0], kStaticColours[i][1], kStaticColours[i][2], 0};
        p[246 + i] = {kStaticColours[10 + i][0], kStaticColours[10 + i][1], kStaticColours[10 + i][2], 0};
    }
    // A 6x6x6 colour cube fills the middle, padded with greys.
    int i = 10;
    // Blue runs fastest, so a cube colour sits at 10 + 36r + 6g + b: r 1, g 2, b 3 gives index 61,
    // colour (51, 102, 153).
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[i++] = {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
    // The cube's 216 entries end at index 225, so 20 greys follow, from 8 at index 226 to 160 at
    // 245.
    for (int k = 0; i < 246; ++i, ++k) {
        uint8_t v = uint8_t(8 + k * 8);
        p[i] = {v, v, v, 0};
    }
    return p;
}

} // namespace

TColorRef GetSysColor(int index)
{
    if (index < 0 || index >= int(kClassicColours.size()))
        return 0;
    return kClassicColours[size_t(index)];
}

HPALETTE CreatePalette(const TPaletteEntry* entries, uint32_t count)
{
    if (!entries || count == 0 || count > 256)
        return nullptr;
    // The caller owns the handle and gives it back through DeletePalette; the entries are copied,
    // so the input array may go away.
    HPALETTE palette = new TPalette;
    palette->entries.assign(entries, entries + count);
    return palette;
}

void DeletePalette(HPALETTE palette) { delete palette; }

uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, TPaletteEntry* out)
{
    if (!palette)
        return 0;
    const uint32_t size = uint32_t(palette->entries.size());
    // Tested before start, so a size query works with any start and count.
    if (!out)
        return size;
    if (start >= size)
        return 0;
    // Subtracting, rather than adding start and count, cannot wrap: start is below size here. With
    // 256 entries, start 250 and count 10 copy 6.
    const uint32_t n = std::min(count, size - start);
    std::copy_n(palette->entries.begin() + start, n, out);
    return n;
}

uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, TPaletteEntry* out)
{
    if (!dc || GetDeviceCaps(dc, kBitsPixel) != 8)
        return 0;
    static const std::array<TPaletteEntry, 256> system = MakeSystemPalette();
    if (!out)
        return 256;
    if (start >= 256)
        return 0;
    const uint32_t n = std::min(count, 256 - start);
    std::copy_n(system.begin() + start, n, out);
    return n;
}

bool IsThemeActive() { return false; }

HTHEME OpenThemeData(void*, const char16_t*) { return nullptr; }

bool GetThemeInt(HTHEME, int, int, int, int*) { return false; }

bool GetThemeColor(HTHEME, int, int, int, TColorRef*) { return false; }

bool DrawThemeBackground(HTHEME, HDC, int, int, const TRect&, const TRect*) { return false; }

uint32_t GetMajorVersion() { return 6; }

uint32_t GetMinorVersion() { return 1; }

} // namespace gdi
