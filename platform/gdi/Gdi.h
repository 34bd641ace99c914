#pragma once

// Small stand-ins for the native drawing calls the graphics code makes:
// regions, device contexts over pixel buffers, classic edges, constant-alpha
// fills, system colours, palettes and (always inactive) themes.
//
// Coordinates are integers. A device context maps its logical coordinates to
// pixels by subtracting its origin: pixel = logical - origin. Clip regions of
// a device context are in pixel coordinates, as the native calls have them.
// Every drawing call clips to the buffer and to the clip region, whatever
// coordinates it is given.

#include "platform/surface/Geometry.h"
#include "platform/surface/PixelSurface.h"

#include <cstdint>
#include <vector>

namespace gdi {

using TRect = NSSurface::TIntRect;

// A colour as the native calls pass it: 0x00BBGGRR.
using TColorRef = uint32_t;
inline constexpr TColorRef MakeColorRef(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// ---- Regions ----------------------------------------------------------------
// The platform's banded regions (platform/surface/Geometry.h) behind handles.

using TRegion = NSSurface::TRegion;
using HRGN = TRegion*;

enum : int { kNullRegion = 1, kSimpleRegion = 2, kComplexRegion = 3, kRegionError = 0 };
enum : int {
    kRgnAnd = NSSurface::kRegionAnd,
    kRgnOr = NSSurface::kRegionOr,
    kRgnXor = NSSurface::kRegionXor,
    kRgnDiff = NSSurface::kRegionDiff,
    kRgnCopy = NSSurface::kRegionCopy,
};

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
void DeleteRgn(HRGN region);
int SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom);
// destination = a op b (b is ignored for kRgnCopy); destination may be a or b.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, TRect* box); // an empty region answers (0, 0, 0, 0)
int GetRegionType(HRGN region);
bool EqualRgn(HRGN a, HRGN b);
bool PtInRegion(HRGN region, int32_t x, int32_t y);
bool RectInRegion(HRGN region, const TRect& rect); // any pixel of rect inside
int OffsetRgn(HRGN region, int32_t dx, int32_t dy);

// Pure region maths on values, for code that keeps regions inline.
using NSSurface::CombineRegions;
using NSSurface::IntersectRects;
using NSSurface::RegionFromRect;

// ---- Pixel targets --------------------------------------------------------------

// A pixel buffer of one of the four depths the drawing layer uses:
// 8 (palette index; palette of 256 entries red, green, blue, alpha),
// 16 (5-5-5, bit 15 zero), 32 (0xAARRGGBB; alpha meaningful when hasAlpha).
struct TPixelTarget
{
    uint8_t* bits{nullptr};
    int32_t width{0};
    int32_t height{0};
    int64_t stride{0};
    uint32_t bitsPerPixel{32};
    bool hasAlpha{false};
    const uint8_t* palette{nullptr}; // 1024 bytes for 8-bit targets
};

TPixelTarget TargetFromSurface(const PixelSurface& surface);

struct TRGBA
{
    uint8_t r{0};
    uint8_t g{0};
    uint8_t b{0};
    uint8_t a{255};
};

// Source-over of colour (0x??RRGGBB, straight alpha) over an opaque pixel;
// exact x * a / 255 rounding, two channels per multiply.
inline uint32_t BlendOverOpaque(uint32_t colour, uint32_t pixel, uint32_t alpha)
{
    const uint32_t na = 255 - alpha;
    uint32_t rb = (colour & 0x00FF00FFu) * alpha + (pixel & 0x00FF00FFu) * na + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((colour >> 8) & 0xFFu) * alpha + ((pixel >> 8) & 0xFFu) * na + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | (g << 8);
}

// BlendOverOpaque over a row: dst[i] gets src[i] drawn over it with src[i]'s
// own alpha. The rows may be the same row but must not otherwise overlap.
void BlendRowOverOpaque(uint32_t* dst, const uint32_t* src, int32_t count);
// BlendOverOpaque of one colour with one alpha over a row.
void BlendColourOverOpaque(uint32_t* dst, int32_t count, uint32_t colour, uint32_t alpha);

// Fills rect (pixel coordinates) clipped to the target and to clip (null = no
// clip region) with colour, blended source-over by its alpha.
void FillPixels(const TPixelTarget& target, const TRect& rect, const TRegion* clip, TRGBA colour);

// Blends that differ from column to column but not from row to row, over every row of rect
// (pixel coordinates) clipped to the target and to clip (null = no clip): with width =
// rect.right - rect.left, column rect.left + i gets BlendOverOpaque(colours[j * width + i], pixel,
// alphas[j * width + i]) for j = 0 .. layers - 1 in turn (alphas 0..255). A column whose alphas are
// all 0 is left as it is. 32-bit targets without alpha only; others are left alone.
void BlendColumnLayers(const TPixelTarget& target, const TRect& rect, const TRegion* clip, const uint32_t* colours,
                       const uint32_t* alphas, int32_t layers);
// The same blends worked out once for many calls: columns first .. first + width - 1, colours and
// alphas as above (layers of width each); BlendColumnLayers then blends them over rows [top,
// bottom) of those columns.
struct TColumnLayers
{
    int32_t first{0};
    int32_t width{0};
    int32_t layers{0};
    std::vector<uint32_t> colours, alphas, masks, fixed, values;
};
TColumnLayers PrepareColumnLayers(int32_t first, int32_t width, const uint32_t* colours, const uint32_t* alphas,
                                  int32_t layers);
void BlendColumnLayers(const TPixelTarget& target, int32_t top, int32_t bottom, const TRegion* clip,
                       const TColumnLayers& prepared);

// One pixel read as 8-bit red, green, blue, alpha (alpha 255 unless the target has alpha).
TRGBA ReadPixel(const TPixelTarget& target, int32_t x, int32_t y);
// Blends colour over one pixel with the given coverage (0..255); no bounds check.
void BlendPixel(const TPixelTarget& target, int32_t x, int32_t y, TRGBA colour, uint32_t coverage);
// BlendPixel with a coverage per pixel over a row of a 32-bit target.
void BlendCoverageRow32(const TPixelTarget& target, int32_t x, int32_t y, const uint8_t* coverage, int32_t count,
                        TRGBA colour);
// The palette index nearest to a colour (sum of channel distances; lowest index wins ties).
uint8_t NearestPaletteIndex(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b);

// ---- Device contexts --------------------------------------------------------------

struct TDeviceContext
{
    TPixelTarget target;
    int32_t originX{0}; // logical coordinate of pixel (0, 0)
    int32_t originY{0};
    bool hasClip{false};
    TRegion clip; // pixel coordinates; used when hasClip
};
using HDC = TDeviceContext*;

HDC CreateDCOnSurface(const PixelSurface& surface);
HDC CreateDCOnTarget(const TPixelTarget& target);
void DeleteDC(HDC dc);
void SetDCOrigin(HDC dc, int32_t x, int32_t y);

// Points dc at a window's surface for one drawing pass: window-local (0, 0)
// lies on surface pixel (localZeroX, localZeroY) and the clip is the given
// window-local rectangles (count 0: nothing is drawn). This is the form the
// window layer hands to the drawing code as the native device context.
void SetWindowDC(HDC dc, const PixelSurface& surface, int32_t localZeroX, int32_t localZeroY, const TRect* clipRects,
                 uint32_t count);

// The screen's device context: no pixels, reports the screen's depth and dpi.
HDC GetDC(void* window);
int ReleaseDC(void* window, HDC dc);

enum : int { kBitsPixel = 12, kPlanes = 14, kLogPixelsY = 90 };
int GetDeviceCaps(HDC dc, int index);
// Screen description for tests and small screens: depth 8, 16 or 32; dots per inch.
void SetScreenDepth(int bitsPerPixel);
void SetScreenDpi(int dpi);

// 1: clip copied into region; 0: the context has no clip; -1: failure.
int GetClipRgn(HDC dc, HRGN region);
// Copies region as the clip; null removes the clip. Answers the region type.
int SelectClipRgn(HDC dc, HRGN region);

// Fills a logical rectangle with a colour blended by a constant alpha.
bool AlphaFillRect(HDC dc, const TRect& rect, TColorRef colour, uint8_t alpha);
bool FillSolidRect(HDC dc, const TRect& rect, TColorRef colour);

// ---- Classic edges ------------------------------------------------------------------

enum : uint32_t {
    kBdrRaisedOuter = 0x1,
    kBdrSunkenOuter = 0x2,
    kBdrRaisedInner = 0x4,
    kBdrSunkenInner = 0x8,
    kEdgeRaised = kBdrRaisedOuter | kBdrRaisedInner, // 5
    kEdgeSunken = kBdrSunkenOuter | kBdrSunkenInner, // 10
    kEdgeEtched = kBdrSunkenOuter | kBdrRaisedInner, // 6
    kEdgeBump = kBdrRaisedOuter | kBdrSunkenInner,   // 9
};
enum : uint32_t {
    kBfLeft = 0x1,
    kBfTop = 0x2,
    kBfRight = 0x4,
    kBfBottom = 0x8,
    kBfRect = 0xF,
    kBfMiddle = 0x800,
    kBfSoft = 0x1000,
    kBfAdjust = 0x2000,
    kBfFlat = 0x4000,
    kBfMono = 0x8000,
};
// Draws up to two one-pixel borders inside rect; with kBfAdjust rect is inset
// by what was drawn.
bool DrawEdge(HDC dc, TRect* rect, uint32_t edge, uint32_t flags);

// ---- System colours ------------------------------------------------------------------

enum : int {
    kColorScrollbar = 0,
    kColorBackground = 1,
    kColorActiveCaption = 2,
    kColorInactiveCaption = 3,
    kColorMenu = 4,
    kColorWindow = 5,
    kColorWindowFrame = 6,
    kColorMenuText = 7,
    kColorWindowText = 8,
    kColorCaptionText = 9,
    kColorActiveBorder = 10,
    kColorInactiveBorder = 11,
    kColorAppWorkspace = 12,
    kColorHighlight = 13,
    kColorHighlightText = 14,
    kColorBtnFace = 15,
    kColorBtnShadow = 16,
    kColorGrayText = 17,
    kColorBtnText = 18,
    kColorInactiveCaptionText = 19,
    kColorBtnHighlight = 20,
    kColor3DDkShadow = 21,
    kColor3DLight = 22,
    kColorInfoText = 23,
    kColorInfoBk = 24,
};
// The fixed classic palette; an unknown index answers 0 (black).
TColorRef GetSysColor(int index);

// ---- Palettes ------------------------------------------------------------------------

struct TPaletteEntry
{
    uint8_t red{0};
    uint8_t green{0};
    uint8_t blue{0};
    uint8_t flags{0};
};
struct TPalette
{
    std::vector<TPaletteEntry> entries;
};
using HPALETTE = TPalette*;

// The twenty static colours of an 8-bit screen (red, green, blue): the first ten sit at
// palette indexes 0-9, the last ten at 246-255.
inline constexpr uint8_t kStaticColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},     {128, 0, 128},   {0, 128, 128},
    {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
    {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Null for a count of 0 or above 256.
HPALETTE CreatePalette(const TPaletteEntry* entries, uint32_t count);
void DeletePalette(HPALETTE palette);
// Copies up to count entries from start; a null out answers the entry count.
uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, TPaletteEntry* out);
// The system palette exists only on an 8-bit screen: the 20 static colours at
// 0-9 and 246-255 and a colour cube between. Answers 0 on deeper screens.
uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, TPaletteEntry* out);

// ---- Themes and version --------------------------------------------------------------
// Themes are never active: the classic look is the one drawn.

using HTHEME = void*;
bool IsThemeActive();
HTHEME OpenThemeData(void* window, const char16_t* classList); // always null
// Both answer false (no theme value) and leave the out value untouched.
bool GetThemeInt(HTHEME theme, int part, int state, int property, int* value);
bool GetThemeColor(HTHEME theme, int part, int state, int property, TColorRef* colour);
bool DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const TRect& rect, const TRect* clip);

// The platform version the program asks about: 6.1.
uint32_t GetMajorVersion();
uint32_t GetMinorVersion();

} // namespace gdi
