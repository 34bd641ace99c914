/*
 * Does colour arithmetic channel by channel, wraps native palettes and builds 256-colour tables.
 * Entry and Triple convert between native entries and plain colours. The constructors that are
 * given colours end in Create, which makes the handle that the object must later delete.
 * MakeFullPalette lays application colours into the table from MakeStaticPalette, and
 * GetApplicationColours takes them out again.
 */
#include "gui/graphics/Colours.h"

#include "base/FailureCodes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace NSTrasko {

namespace {

// A t of 256 gives b exactly. With t = 127, going from 0 to 255 gives 32385 / 256 = 126, and from
// 255 to 0 gives 255 - 126 = 129, as the division drops the fraction either way.
uint8_t Mix(uint8_t a, uint8_t b, uint16_t t)
{
    const int32_t value = int32_t(a) + (int32_t(b) - int32_t(a)) * int32_t(t) / 256;
    return uint8_t(value);
}

// Summed in 64 bits so that a large delta cannot overflow before the clamp: 240 + 31 = 271 becomes
// 255.
uint8_t Add(uint8_t c, int32_t delta) { return uint8_t(std::clamp<int64_t>(int64_t(c) + delta, 0, 255)); }

uint8_t ToByte(float v)
{
    const double scaled = double(v) * 255.0;
    // The negated test sends NaN to 0 as well as zero and negative values.
    if (!(scaled > 0))
        return 0;
    // 0.5 gives 127.5 and so 127; values above 1.0 stop at 255.
    return uint8_t(std::min(std::trunc(scaled), 255.0));
}

gdi::TPaletteEntry Entry(const TRGBTriple& c) { return {c.red, c.green, c.blue, 0}; }

TRGBTriple Triple(const gdi::TPaletteEntry& e) { return {e.red, e.green, e.blue}; }

} // namespace

TRGBTriple MixColours(const TRGBTriple& a, const TRGBTriple& b, uint16_t t)
{
    return {Mix(a.red, b.red, t), Mix(a.green, b.green, t), Mix(a.blue, b.blue, t)};
}

TRGBTriple AddToColour(const TRGBTriple& c, int32_t delta)
{
    return {Add(c.red, delta), Add(c.green, delta), Add(c.blue, delta)};
}

CFloatColor::CFloatColor(const TRGBTriple& c) : fRed(c.red / 255.0f), fGreen(c.green / 255.0f), fBlue(c.blue / 255.0f)
{}

TRGBTriple CFloatColor::ToRGBTriple() const { return {ToByte(fRed), ToByte(fGreen), ToByte(fBlue)}; }

// ---- Palettes ----

CPalette::CPalette(const gdi::TPaletteEntry* entries, uint16_t count)
{
    // With a count of 0 entries is not read, so it may be null or unfilled; FromSystem relies on
    // this.
    if (count == 0) {
        gdi::TPaletteEntry statics[10];
        for (int i = 0; i < 10; ++i)
            statics[i] = Entry(kStaticColours[size_t(i)]);
        Create(statics, 10);
        return;
    }
    Create(entries, count);
}

CPalette::CPalette(const std::array<TRGBTriple, 256>& colours)
{
    gdi::TPaletteEntry entries[256];
    for (size_t i = 0; i < 256; ++i)
        entries[i] = Entry(colours[i]);
    Create(entries, 256);
}

CPalette::CPalette(const std::array<TRGBTriple, kApplicationColourCount>& applicationColours)
{
    const std::vector<TRGBTriple> full =
        MakeFullPalette(std::vector<TRGBTriple>(applicationColours.begin(), applicationColours.end()));
    gdi::TPaletteEntry entries[256];
    for (size_t i = 0; i < 256; ++i)
        entries[i] = Entry(full[i]);
    Create(entries, 256);
}

void CPalette::Create(const gdi::TPaletteEntry* entries, uint32_t count)
{
    fHandle = gdi::CreatePalette(entries, count);
    // A throw here skips the destructor, which is harmless as no handle exists yet; fOwned is set
    // only once there is one to delete.
    if (!fHandle)
        NSCorvel::ThrowWithObjectType(std::bad_alloc());
    fOwned = true;
}

std::unique_ptr<CPalette> CPalette::FromSystem(gdi::HDC deviceContext)
{
    gdi::TPaletteEntry entries[256];
    const uint32_t count = gdi::GetSystemPaletteEntries(deviceContext, 0, 256, entries);
    // No system palette: the ten static colours, as for any empty palette.
    return std::make_unique<CPalette>(entries, uint16_t(count));
}

void CPalette::Release()
{
    // A borrowed handle is only forgotten. Clearing it makes a second Release, such as the
    // destructor's, do nothing.
    if (fOwned && fHandle)
        gdi::DeletePalette(fHandle);
    fHandle = nullptr;
}

TRGBTriple CPalette::GetEntry(uint32_t index) const
{
    // Zeroed first, so an index the palette lacks reads as black.
    gdi::TPaletteEntry entry{};
    gdi::GetPaletteEntries(fHandle, index, 1, &entry);
    return Triple(entry);
}

void CPalette::GetEntries(std::array<TRGBTriple, 256>& out) const
{
    gdi::TPaletteEntry entries[256]{};
    gdi::GetPaletteEntries(fHandle, 0, 256, entries);
    for (uint32_t i = 0; i < 256; ++i)
        out[i] = Triple(entries[i]);
}

// With a null buffer GetPaletteEntries copies nothing and returns the number of entries.
uint32_t CPalette::GetEntryCount() const { return gdi::GetPaletteEntries(fHandle, 0, 0, nullptr); }

bool CPalette::IsEqual(const CPalette& other) const
{
    const uint32_t count = GetEntryCount();
    if (count != other.GetEntryCount())
        return false;
    // Compares colours only, because Triple drops the entry's flags.
    for (uint32_t i = 0; i < count; ++i)
        if (GetEntry(i) != other.GetEntry(i))
            return false;
    return true;
}

// ---- Colour tables ----

std::vector<TRGBTriple> GetPaletteColours(const CPalette& palette)
{
    gdi::TPaletteEntry entries[256]{};
    gdi::GetPaletteEntries(palette.GetHandle(), 0, 256, entries);
    std::vector<TRGBTriple> colours(256);
    for (size_t i = 0; i < 256; ++i)
        colours[i] = Triple(entries[i]);
    return colours;
}

std::vector<TRGBTriple> GetSystemColours(gdi::HDC deviceContext)
{
    gdi::TPaletteEntry entries[256]{};
    gdi::GetSystemPaletteEntries(deviceContext, 0, 256, entries);
    std::vector<TRGBTriple> colours(256);
    for (size_t i = 0; i < 256; ++i)
        colours[i] = Triple(entries[i]);
    return colours;
}

std::vector<TRGBTriple> MakeFullPalette(const std::vector<TRGBTriple>& applicationColours)
{
    std::vector<TRGBTriple> colours = MakeStaticPalette();
    // Surplus colours are ignored. Colour 0 lands at 10 and colour 235 at 245, so the static
    // colours at both ends stay untouched.
    const size_t count = std::min<size_t>(applicationColours.size(), kApplicationColourCount);
    std::copy_n(applicationColours.begin(), count, colours.begin() + kFirstApplicationColour);
    return colours;
}

std::vector<TRGBTriple> GetApplicationColours(const std::vector<TRGBTriple>& colours)
{
    std::vector<TRGBTriple> application(kApplicationColourCount, TRGBTriple{0, 0, 0});
    // The second test allows short tables: from 100 colours, 90 are copied and the other 146 stay
    // black.
    for (size_t i = 0; i < kApplicationColourCount && kFirstApplicationColour + i < colours.size(); ++i)
        application[i] = colours[kFirstApplicationColour + i];
    return application;
}

std::vector<TRGBTriple> ReadApplicationColours(CMedia& media)
{
    uint8_t bytes[kApplicationColourCount * 3];
    media.Read(sizeof(bytes), bytes);
    std::vector<TRGBTriple> colours(kApplicationColourCount);
    // Colour 2, for example, comes from bytes 6, 7 and 8.
    for (size_t i = 0; i < kApplicationColourCount; ++i)
        colours[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return colours;
}

std::vector<TRGBTriple> MakeStaticPalette()
{
    std::vector<TRGBTriple> colours(256, TRGBTriple{0, 0, 0});
    std::copy_n(kStaticColours.begin(), 10, colours.begin());
    std::copy_n(kStaticColours.begin() + 10, 10, colours.begin() + 246);
    return colours;
}

} // namespace NSTrasko
