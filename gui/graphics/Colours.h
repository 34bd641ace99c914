// Colour arithmetic, palettes for 8-bit screens and the 256-colour tables that go with them.
#pragma once

#include "framework/CColor.h"
#include "framework/CMedia.h"

#include "platform/gdi/Gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

// The static colours of an 8-bit screen: a 256-colour table puts the first ten at 0-9, 236
// application colours at 10-245 and the last ten at 246-255.
inline constexpr std::array<TRGBTriple, 20> kStaticColours = [] {
    std::array<TRGBTriple, 20> colours{};
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = {gdi::kStaticColours[i][0], gdi::kStaticColours[i][1], gdi::kStaticColours[i][2]};
    return colours;
}();
inline constexpr uint32_t kApplicationColourCount = 236;
inline constexpr uint32_t kFirstApplicationColour = 10;

// a + (b - a) * t / 256 per channel, truncated toward zero, kept in 8 bits.
TRGBTriple MixColours(const TRGBTriple& a, const TRGBTriple& b, uint16_t t);
inline TRGBTriple MixColoursHalf(const TRGBTriple& a, const TRGBTriple& b) { return MixColours(a, b, 127); }
// c + delta per channel, clamped to 0..255.
TRGBTriple AddToColour(const TRGBTriple& c, int32_t delta);
inline TRGBTriple LightenColour(const TRGBTriple& c) { return AddToColour(c, 31); }
inline TRGBTriple LightenColourMore(const TRGBTriple& c) { return AddToColour(c, 63); }
inline TRGBTriple DarkenColour(const TRGBTriple& c) { return AddToColour(c, -31); }
inline TRGBTriple DarkenColourMore(const TRGBTriple& c) { return AddToColour(c, -63); }

// A colour of three floats, 1.0 being full intensity.
class CFloatColor
{
public:
    CFloatColor() = default;
    CFloatColor(float red, float green, float blue) : fRed(red), fGreen(green), fBlue(blue) {}
    CFloatColor(const CFloatColor& other, float factor)
        : fRed(other.fRed * factor), fGreen(other.fGreen * factor), fBlue(other.fBlue * factor)
    {}
    explicit CFloatColor(const TRGBTriple& colour);

    // Each channel times 255, truncated and clamped to 0..255.
    TRGBTriple ToRGBTriple() const;
    float GetRed() const { return fRed; }
    float GetGreen() const { return fGreen; }
    float GetBlue() const { return fBlue; }

private:
    float fRed{0};
    float fGreen{0};
    float fBlue{0};
};

// A native palette, owned or borrowed.
class CPalette
{
public:
    explicit CPalette(gdi::HPALETTE borrowed) : fHandle(borrowed) {}
    // count entries; a count of 0 gives a palette of the first ten static colours.
    CPalette(const gdi::TPaletteEntry* entries, uint16_t count);
    explicit CPalette(const std::array<TRGBTriple, 256>& colours);
    // The 256-colour table of the application colours.
    explicit CPalette(const std::array<TRGBTriple, kApplicationColourCount>& applicationColours);
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;
    ~CPalette() { Release(); }

    // The palette of the system's colours on the device context's screen.
    static std::unique_ptr<CPalette> FromSystem(gdi::HDC deviceContext);

    void Release();
    gdi::HPALETTE GetHandle() const { return fHandle; }
    TRGBTriple GetEntry(uint32_t index) const;
    void GetEntries(std::array<TRGBTriple, 256>& out) const;
    uint32_t GetEntryCount() const;
    bool IsEqual(const CPalette& other) const;

private:
    void Create(const gdi::TPaletteEntry* entries, uint32_t count);

    gdi::HPALETTE fHandle{nullptr};
    bool fOwned{false};
};

// 256 colours of the palette; entries it does not have are black.
std::vector<TRGBTriple> GetPaletteColours(const CPalette& palette);
// The 256 colours of the screen's system palette; all black when the screen has none.
std::vector<TRGBTriple> GetSystemColours(gdi::HDC deviceContext);
// The 256-colour table of 236 application colours (missing ones black).
std::vector<TRGBTriple> MakeFullPalette(const std::vector<TRGBTriple>& applicationColours);
// Entries 10 to 245 of a 256-colour table.
std::vector<TRGBTriple> GetApplicationColours(const std::vector<TRGBTriple>& colours);
// 236 colours stored as 708 bytes of red, green, blue.
std::vector<TRGBTriple> ReadApplicationColours(CMedia& media);
// The static colours at 0-9 and 246-255, black between.
std::vector<TRGBTriple> MakeStaticPalette();

} // namespace NSTrasko
