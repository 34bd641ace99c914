/*
 * Fills and blends rectangles, rows and single pixels in memory at 8, 16 or 32 bits, and keeps the
 * device contexts that aim those draws. A context fill turns its logical rectangle into pixels
 * with the context's origin, then FillPixels cuts it to the target and to the clip rectangles and
 * picks a loop for the depth. Bounds are settled there once, so the loops below it check nothing.
 * Column layers are worked out ahead by PrepareColumnLayers and can then be drawn over many row
 * ranges.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PixelLanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The lane types below are wider than the baseline processor's registers; they never cross a
// call, so the note that their calling convention differs with AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gdi {

namespace {

int gScreenDepth = 32;
int gScreenDpi = 96;
// One static object handed out by GetDC, which is why DeleteDC must not free it.
TDeviceContext gScreenDC{};

// Rounded division by 255 without a divide, for v up to 255 * 255. With v = 255 * 128 = 32640, v +
// 128 is 32768, its high byte adds 128, and 32896 >> 8 gives 128.
inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Drops the low three bits of each channel; the top bit stays clear. (200, 100, 50) becomes 25,
// 12, 6, packed as 0x6586.
inline uint16_t To555(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Repeats the top bits at the bottom so that 31 becomes 255 and not 248: 31 << 3 is 248, and 31 >>
// 2 fills in the 7.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// Eight pixels at a time (PixelLanes.h). Where the processor has AVX2 the row loops below are
// built for it too and chosen when the library loads.
constexpr int32_t kLanes = kPixelLanes;
using TVec32 = TPixelLanes;

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define GDI_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef GDI_ROW_LOOP
#define GDI_ROW_LOOP
#endif

// BlendOverOpaque of one colour with one alpha, with the colour's share worked
// out once: the same sums in the same order, so the same result.
struct TColourBlend
{
    // Red and blue share one word, 16 bits apart, with the rounding 0x80 added in advance. colour
    // * alpha + pixel * na + 0x80 is at most 65153, so blue cannot carry into red. alpha must be
    // 0..255, or na wraps.
    TColourBlend(uint32_t colour, uint32_t alpha)
        : rb((colour & 0x00FF00FFu) * alpha + 0x00800080u), g(((colour >> 8) & 0xFFu) * alpha + 0x80u), na(255 - alpha)
    {}
    uint32_t operator()(uint32_t pixel) const
    {
        // White with alpha 128 over black: both halves of x hold 0x8000, adding their high bytes
        // gives 0x8080, and the shift leaves 0x80 per channel.
        uint32_t x = rb + (pixel & 0x00FF00FFu) * na;
        x = ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t y = g + ((pixel >> 8) & 0xFFu) * na;
        y = ((y + (y >> 8)) >> 8) & 0xFFu;
        return 0xFF000000u | x | (y << 8);
    }
    uint32_t rb, g, na;
};

// One colour over a row: eight pixels at a time, the rest one by one.
inline __attribute__((always_inline)) void BlendColourRow(uint32_t* row, int32_t count, const TVec32& colour,
                                                          const TVec32& alpha, const TColourBlend& blend)
{
    // colour and alpha must hold the same values blend was built from, or the tail would differ
    // from the groups. A count of 19 makes two groups and three single pixels.
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        TVec32 d;
        std::memcpy(&d, row + i, sizeof d);
        BlendLanes(colour, d, alpha);
        std::memcpy(row + i, &d, sizeof d);
    }
    for (; i < count; ++i)
        row[i] = blend(row[i]);
}

// BlendOverOpaque of one colour over the rectangle of rows [top, bottom) and
// columns [left, right) of a 32-bit target: the rows of a wide rectangle in
// lanes, a narrow one pixel by pixel down its columns.
GDI_ROW_LOOP void BlendColourOverRect(const TPixelTarget& t, const TRect& r, uint32_t colour, uint32_t alpha)
{
    // The rectangle must already lie inside the target, as nothing is checked here. Offsets are
    // worked out in 64 bits because top * stride can pass the 32-bit range.
    const int32_t count = r.right - r.left;
    uint8_t* rowBytes = t.bits + int64_t(r.top) * t.stride + int64_t(r.left) * 4;
    const TColourBlend blend(colour, alpha);
    if (count < kLanes) {
        for (int32_t y = r.top; y < r.bottom; ++y, rowBytes += t.stride) {
            uint32_t* row = reinterpret_cast<uint32_t*>(rowBytes);
            for (int32_t i = 0; i < count; ++i)
                row[i] = blend(row[i]);
        }
        return;
    }
    const TVec32 c = TVec32{} + colour, a = TVec32{} + alpha;
    for (int32_t y = r.top; y < r.bottom; ++y, rowBytes += t.stride)
        BlendColourRow(reinterpret_cast<uint32_t*>(rowBytes), count, c, a, blend);
}

void FillRow32(uint32_t* row, int32_t count, uint32_t value) { std::fill(row, row + count, value); }

// Source-over of a straight-alpha colour with alpha a (1..254) over count pixels.
void BlendRow32(uint32_t* row, int32_t count, TRGBA c, uint32_t a, bool hasAlpha)
{
    const uint32_t na = 255 - a;
    const uint32_t sr = c.r * a, sg = c.g * a, sb = c.b * a;
    if (!hasAlpha) {
        // Opaque destination: a tight loop the compiler can vectorise.
        BlendColourOverOpaque(row, count, (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b, a);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t d = row[i];
        uint32_t da = hasAlpha ? (d >> 24) : 255;
        uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        if (da == 255) {
            dr = Div255(sr + dr * na);
            dg = Div255(sg + dg * na);
            db = Div255(sb + db * na);
        } else {
            // What still shows of the destination is its own alpha scaled by what the source lets
            // through. With da and a both 128, dw is Div255(128 * 127) = 64 and the new alpha oa
            // is 192.
            uint32_t dw = Div255(da * na); // destination weight
            uint32_t oa = a + dw;
            if (oa == 0) {
                row[i] = 0;
                continue;
            }
            // Stored colours are not multiplied by alpha, so the weighted sum is divided by the
            // total weight; oa / 2 rounds to nearest.
            dr = (sr + dr * dw + oa / 2) / oa;
            dg = (sg + dg * dw + oa / 2) / oa;
            db = (sb + db * dw + oa / 2) / oa;
            da = oa;
        }
        row[i] = (da << 24) | (dr << 16) | (dg << 8) | db;
    }
}

// Column blends over rows [r.top, r.bottom) and columns [r.left, r.right); column x takes its
// layers from colours/alphas + (x - first), its mask from masks + (x - first).
// Columns whose first layer is opaque come out the same on every row: fixed holds all ones for
// them and values their result.
GDI_ROW_LOOP void BlendLayersOverRect(const TPixelTarget& t, const TRect& r, int32_t first, int32_t width,
                                      const uint32_t* colours, const uint32_t* alphas, const uint32_t* masks,
                                      const uint32_t* fixed, const uint32_t* values, int32_t layers)
{
    // Layers lie one after another, width entries each, so layer j of a column is at j * width +
    // at. r must lie inside both the target and the columns [first, first + width), because offset
    // indexes the tables unchecked.
    const int32_t count = r.right - r.left, offset = r.left - first;
    uint8_t* rowBytes = t.bits + int64_t(r.top) * t.stride + int64_t(r.left) * 4;
    for (int32_t y = r.top; y < r.bottom; ++y, rowBytes += t.stride) {
        uint32_t* row = reinterpret_cast<uint32_t*>(rowBytes);
        int32_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            const int64_t at = int64_t(offset) + i;
            TVec32 d, m, f;
            std::memcpy(&m, masks + at, sizeof m);
            // Eight untouched columns are skipped without a write, which keeps their alpha bytes
            // as they were.
            if (AllZero(m))
                continue;
            std::memcpy(&f, fixed + at, sizeof f);
            // With the whole group fixed, the finished values are copied without reading the
            // target. A partly fixed group takes the full path below, which gives the same colours
            // because the opaque first layer covers the old pixel.
            if (AllZero(~f)) {
                std::memcpy(row + i, values + at, sizeof d);
                continue;
            }
            std::memcpy(&d, row + i, sizeof d);
            TVec32 out = d;
            for (int32_t j = 0; j < layers; ++j) {
                TVec32 c, a;
                std::memcpy(&c, colours + int64_t(j) * width + at, sizeof c);
                std::memcpy(&a, alphas + int64_t(j) * width + at, sizeof a);
                BlendLanes(c, out, a);
            }
            // BlendLanes sets the alpha byte to 0xFF even where alpha is 0, so columns outside the
            // mask get their original pixel back here.
            out = (out & m) | (d & ~m);
            std::memcpy(row + i, &out, sizeof out);
        }
        for (; i < count; ++i) {
            const int64_t at = int64_t(offset) + i;
            if (masks[at] == 0)
                continue;
            uint32_t p = row[i];
            for (int32_t j = 0; j < layers; ++j)
                p = BlendOverOpaque(colours[int64_t(j) * width + at], p, alphas[int64_t(j) * width + at]);
            row[i] = p;
        }
    }
}

} // namespace

// Source colours are straight, not multiplied by alpha, and each pixel brings its own alpha in the
// top byte. Two shortcuts take out groups that are wholly clear or wholly opaque; a mixed group is
// blended lane by lane.
GDI_ROW_LOOP void BlendRowOverOpaque(uint32_t* dst, const uint32_t* src, int32_t count)
{
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        TVec32 s, d;
        std::memcpy(&s, src + i, sizeof s);
        std::memcpy(&d, dst + i, sizeof d);
        const TVec32 alpha = s >> 24;
        // Clear source over pixels that are already opaque changes nothing.
        if (AllZero(alpha) && AllZero(~d & 0xFF000000u))
            continue;
        // An opaque source is the result.
        if (AllZero(~s & 0xFF000000u)) {
            std::memcpy(dst + i, &s, sizeof s);
            continue;
        }
        BlendLanes(s, d, alpha);
        std::memcpy(dst + i, &d, sizeof d);
    }
    for (; i < count; ++i)
        dst[i] = BlendOverOpaque(src[i], dst[i], src[i] >> 24);
}

GDI_ROW_LOOP void BlendColourOverOpaque(uint32_t* dst, int32_t count, uint32_t colour, uint32_t alpha)
{
    BlendColourRow(dst, count, TVec32{} + colour, TVec32{} + alpha, TColourBlend(colour, alpha));
}

// The target borrows the surface's memory and frees nothing. Null pixels or a negative size become
// a zero width or height, which FillPixels and BlendColumnLayers later find empty.
TPixelTarget TargetFromSurface(const PixelSurface& surface)
{
    TPixelTarget t;
    t.bits = reinterpret_cast<uint8_t*>(surface.pixels);
    t.width = surface.pixels ? std::max(surface.width, 0) : 0;
    t.height = surface.pixels ? std::max(surface.height, 0) : 0;
    t.stride = surface.stride;
    t.bitsPerPixel = 32;
    t.hasAlpha = false;
    return t;
}

// Sums the channel differences to each of the 256 four-byte entries, so palette must hold 1024
// bytes. The strict comparison below gives a tie to the lowest index; the fourth byte is not
// looked at.
uint8_t NearestPaletteIndex(const uint8_t* palette, uint8_t r, uint8_t g, uint8_t b)
{
    uint32_t best = 0xFFFFFFFF;
    uint8_t index = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* e = palette + i * 4;
        uint32_t d = uint32_t(std::abs(r - e[0]) + std::abs(g - e[1]) + std::abs(b - e[2]));
        if (d < best) {
            best = d;
            index = uint8_t(i);
        }
    }
    return index;
}

TRGBA ReadPixel(const TPixelTarget& t, int32_t x, int32_t y)
{
    const uint8_t* row = t.bits + int64_t(y) * t.stride;
    switch (t.bitsPerPixel) {
    case 8: {
        if (!t.palette)
            return {0, 0, 0, 255};
        const uint8_t* e = t.palette + row[x] * 4;
        return {e[0], e[1], e[2], 255};
    }
    case 16: {
        uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return {uint8_t(Expand5((p >> 10) & 0x1F)), uint8_t(Expand5((p >> 5) & 0x1F)), uint8_t(Expand5(p & 0x1F)), 255};
    }
    default: {
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), t.hasAlpha ? uint8_t(p >> 24) : uint8_t(255)};
    }
    }
}

void BlendPixel(const TPixelTarget& t, int32_t x, int32_t y, TRGBA c, uint32_t coverage)
{
    // Coverage scales the colour's own alpha: alpha 128 at coverage 128 gives Div255(16384) = 64.
    // A result of 0 leaves the pixel's bytes alone.
    uint32_t a = Div255(c.a * coverage);
    if (a == 0)
        return;
    uint8_t* row = t.bits + int64_t(y) * t.stride;
    if (t.bitsPerPixel == 32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
        if (a == 255)
            *p = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        else
            BlendRow32(p, 1, c, a, t.hasAlpha);
        return;
    }
    // Other depths are read back to 8-bit channels, blended, then reduced again. With a = 255, na
    // is 0 and the old pixel drops out.
    TRGBA d = ReadPixel(t, x, y);
    uint32_t na = 255 - a;
    uint8_t r = uint8_t(Div255(c.r * a + d.r * na));
    uint8_t g = uint8_t(Div255(c.g * a + d.g * na));
    uint8_t b = uint8_t(Div255(c.b * a + d.b * na));
    if (t.bitsPerPixel == 16) {
        uint16_t v = To555(r, g, b);
        std::memcpy(row + x * 2, &v, 2);
    } else if (t.bitsPerPixel == 8 && t.palette) {
        row[x] = NearestPaletteIndex(t.palette, r, g, b);
    }
}

// Needs a 32-bit target, and the count pixels from x must lie inside row y; neither is checked.
void BlendCoverageRow32(const TPixelTarget& t, int32_t x, int32_t y, const uint8_t* coverage, int32_t count, TRGBA c)
{
    uint32_t* row = reinterpret_cast<uint32_t*>(t.bits + int64_t(y) * t.stride) + x;
    const uint32_t opaque = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t a = Div255(c.a * coverage[i]);
        if (a == 0)
            continue;
        if (a == 255)
            row[i] = opaque;
        else if (!t.hasAlpha)
            row[i] = BlendOverOpaque(opaque, row[i], a);
        else
            BlendRow32(row + i, 1, c, a, true);
    }
}

void FillPixels(const TPixelTarget& t, const TRect& rect, const TRegion* clip, TRGBA c)
{
    if (!t.bits || c.a == 0)
        return;
    // After this cut no loop below can leave the target, however far out rect reaches.
    TRect bounded = IntersectRects(rect, {0, 0, t.width, t.height});
    if (bounded.IsEmpty())
        return;
    auto fillOne = [&](const TRect& r) {
        const int32_t count = r.right - r.left;
        if (t.bitsPerPixel == 32) {
            const uint32_t value = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
            if (count == 1 && c.a == 255) {
                // One column (the common vertical line): no per-row call.
                uint8_t* p = t.bits + int64_t(r.top) * t.stride + int64_t(r.left) * 4;
                for (int32_t y = r.top; y < r.bottom; ++y, p += t.stride)
                    *reinterpret_cast<uint32_t*>(p) = value;
                return;
            }
            if (c.a != 255 && !t.hasAlpha) {
                BlendColourOverRect(t, r, value & 0x00FFFFFFu, c.a);
                return;
            }
            for (int32_t y = r.top; y < r.bottom; ++y) {
                uint32_t* row = reinterpret_cast<uint32_t*>(t.bits + int64_t(y) * t.stride) + r.left;
                if (c.a == 255)
                    FillRow32(row, count, value);
                else
                    BlendRow32(row, count, c, c.a, t.hasAlpha);
            }
        } else if (t.bitsPerPixel == 16 && c.a == 255) {
            const uint16_t value = To555(c.r, c.g, c.b);
            for (int32_t y = r.top; y < r.bottom; ++y) {
                uint8_t* row = t.bits + int64_t(y) * t.stride + int64_t(r.left) * 2;
                for (int32_t x = 0; x < count; ++x)
                    std::memcpy(row + x * 2, &value, 2);
            }
        } else if (t.bitsPerPixel == 8 && c.a == 255 && t.palette) {
            const uint8_t index = NearestPaletteIndex(t.palette, c.r, c.g, c.b);
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::memset(t.bits + int64_t(y) * t.stride + r.left, index, size_t(count));
        } else {
            // Takes what is left, such as translucent fills at 8 or 16 bits, where each pixel must
            // be read and reduced again. Coverage 255 leaves c.a as it is.
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    BlendPixel(t, x, y, c, 255);
        }
    };
    if (!clip) {
        fillOne(bounded);
        return;
    }
    // Rectangles must be sorted by top, or the break would drop later ones that still reach the
    // area, and must not overlap, or a translucent fill would blend the shared pixels twice.
    for (const TRect& cr : clip->rects) {
        if (cr.top >= bounded.bottom)
            break;
        TRect r = IntersectRects(bounded, cr);
        if (!r.IsEmpty())
            fillOne(r);
    }
}

// Copies the tables, so the caller's arrays may go afterwards; both must hold width * layers
// entries. From them it derives, per column, whether anything is drawn and whether the outcome
// depends on the target.
TColumnLayers PrepareColumnLayers(int32_t first, int32_t width, const uint32_t* colours, const uint32_t* alphas,
                                  int32_t layers)
{
    TColumnLayers p;
    if (width <= 0 || layers <= 0)
        return p;
    p.first = first;
    p.width = width;
    p.layers = layers;
    p.colours.assign(colours, colours + int64_t(width) * layers);
    p.alphas.assign(alphas, alphas + int64_t(width) * layers);
    p.masks.assign(size_t(width), 0);
    p.fixed.assign(size_t(width), 0);
    p.values.assign(size_t(width), 0);
    for (int32_t i = 0; i < width; ++i) {
        // The starting value has no effect on what is kept: value is stored for columns whose
        // first layer is opaque, and that layer replaces it entirely.
        uint32_t value = 0;
        for (int32_t j = 0; j < layers; ++j) {
            const uint32_t alpha = alphas[int64_t(j) * width + i];
            if (alpha != 0)
                p.masks[size_t(i)] = 0xFFFFFFFFu;
            value = BlendOverOpaque(colours[int64_t(j) * width + i], value, alpha);
        }
        if (alphas[i] == 255) {
            p.fixed[size_t(i)] = 0xFFFFFFFFu;
            p.values[size_t(i)] = value;
        }
    }
    return p;
}

void BlendColumnLayers(const TPixelTarget& t, int32_t top, int32_t bottom, const TRegion* clip, const TColumnLayers& p)
{
    if (!t.bits || t.bitsPerPixel != 32 || t.hasAlpha || p.layers <= 0 || p.width <= 0 || top >= bottom)
        return;
    // The right edge is summed in 64 bits and capped: first = INT32_MAX - 5 with width 10 would
    // not fit in 32 bits.
    const TRect rect{p.first, top, int32_t(std::min<int64_t>(int64_t(p.first) + p.width, INT32_MAX)), bottom};
    const TRect bounded = IntersectRects(rect, {0, 0, t.width, t.height});
    if (bounded.IsEmpty())
        return;
    // p.first goes along with each clipped piece, so a piece that starts further right still finds
    // its own columns.
    const auto blend = [&](const TRect& r) {
        BlendLayersOverRect(t, r, p.first, p.width, p.colours.data(), p.alphas.data(), p.masks.data(), p.fixed.data(),
                            p.values.data(), p.layers);
    };
    if (!clip) {
        blend(bounded);
        return;
    }
    for (const TRect& cr : clip->rects) {
        if (cr.top >= bounded.bottom)
            break;
        const TRect r = IntersectRects(bounded, cr);
        if (!r.IsEmpty())
            blend(r);
    }
}

void BlendColumnLayers(const TPixelTarget& t, const TRect& rect, const TRegion* clip, const uint32_t* colours,
                       const uint32_t* alphas, int32_t layers)
{
    if (!t.bits || t.bitsPerPixel != 32 || t.hasAlpha || layers <= 0 || rect.IsEmpty())
        return;
    const TColumnLayers prepared = PrepareColumnLayers(rect.left, rect.right - rect.left, colours, alphas, layers);
    BlendColumnLayers(t, rect.top, rect.bottom, clip, prepared);
}

// ---- Device contexts ----

HDC CreateDCOnSurface(const PixelSurface& surface) { return CreateDCOnTarget(TargetFromSurface(surface)); }

HDC CreateDCOnTarget(const TPixelTarget& target)
{
    // The caller owns the context and gives it back with DeleteDC. The pixels are not copied and
    // must outlive the context's draws.
    HDC dc = new TDeviceContext;
    dc->target = target;
    return dc;
}

void DeleteDC(HDC dc)
{
    if (dc != &gScreenDC)
        delete dc;
}

// The origin is the logical point that falls on pixel (0, 0), so ToPixels subtracts it: with
// origin x -1, logical 1 lands on pixel 2.
void SetDCOrigin(HDC dc, int32_t x, int32_t y)
{
    if (dc) {
        dc->originX = x;
        dc->originY = y;
    }
}

void SetWindowDC(HDC dc, const PixelSurface& surface, int32_t localZeroX, int32_t localZeroY, const TRect* clipRects,
                 uint32_t count)
{
    if (!dc)
        return;
    dc->target = TargetFromSurface(surface);
    // A local zero at pixel 5 is an origin of -5. Negating in 64 bits and clamping keeps INT32_MIN
    // from overflowing.
    dc->originX = int32_t(std::clamp<int64_t>(-int64_t(localZeroX), INT32_MIN, INT32_MAX));
    dc->originY = int32_t(std::clamp<int64_t>(-int64_t(localZeroY), INT32_MIN, INT32_MAX));
    TRegion clip;
    for (uint32_t i = 0; clipRects && i < count; ++i) {
        TRegion r = RegionFromRect(clipRects[i]);
        OffsetRgn(&r, localZeroX, localZeroY);
        clip = CombineRegions(clip, r, kRgnOr);
    }
    // Set even when no rectangle came in: the clip is then empty and nothing is drawn, unlike a
    // context with no clip.
    dc->hasClip = true;
    dc->clip = std::move(clip);
}

HDC GetDC(void*) { return &gScreenDC; }

int ReleaseDC(void*, HDC dc) { return dc == &gScreenDC ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index)
{
    if (!dc)
        return 0;
    switch (index) {
    case kBitsPixel:
        return dc == &gScreenDC ? gScreenDepth : int(dc->target.bitsPerPixel);
    case kPlanes:
        return 1;
    case kLogPixelsY:
        return gScreenDpi;
    default:
        return 0;
    }
}

void SetScreenDepth(int bitsPerPixel) { gScreenDepth = bitsPerPixel; }

void SetScreenDpi(int dpi) { gScreenDpi = dpi; }

int GetClipRgn(HDC dc, HRGN region)
{
    if (!dc || !region)
        return -1;
    // 0 means no clip is set, and region is left unchanged; 1 means it received a copy.
    if (!dc->hasClip)
        return 0;
    *region = dc->clip;
    return 1;
}

int SelectClipRgn(HDC dc, HRGN region)
{
    if (!dc)
        return kRegionError;
    if (!region) {
        dc->hasClip = false;
        dc->clip.rects.clear();
        return kSimpleRegion;
    }
    dc->hasClip = true;
    // A copy is kept, so the caller still owns region and may delete it at once. Its coordinates
    // are pixels, and SetDCOrigin does not move them.
    dc->clip = *region;
    return GetRegionType(&dc->clip);
}

namespace {

TRect ToPixels(HDC dc, const TRect& r)
{
    // The difference is taken in 64 bits and clamped, so a far edge stays at the limit and does
    // not wrap to the other side.
    auto sub = [](int32_t v, int32_t o) { return int32_t(std::clamp<int64_t>(int64_t(v) - o, INT32_MIN, INT32_MAX)); };
    return {sub(r.left, dc->originX), sub(r.top, dc->originY), sub(r.right, dc->originX), sub(r.bottom, dc->originY)};
}

void FillLogical(HDC dc, const TRect& rect, TRGBA colour)
{
    FillPixels(dc->target, ToPixels(dc, rect), dc->hasClip ? &dc->clip : nullptr, colour);
}

TRGBA FromColorRef(TColorRef c, uint8_t alpha)
{
    return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), alpha};
}

} // namespace

bool AlphaFillRect(HDC dc, const TRect& rect, TColorRef colour, uint8_t alpha)
{
    if (!dc || rect.IsEmpty())
        return false;
    // The true below says the call was accepted, not that pixels changed: the clip or an alpha of
    // 0 may leave the target as it was.
    FillLogical(dc, rect, FromColorRef(colour, alpha));
    return true;
}

bool FillSolidRect(HDC dc, const TRect& rect, TColorRef colour) { return AlphaFillRect(dc, rect, colour, 255); }

// ---- Classic edges ----

bool DrawEdge(HDC dc, TRect* rect, uint32_t edge, uint32_t flags)
{
    if (!dc || !rect)
        return false;
    const TColorRef light = GetSysColor(kColor3DLight), highlight = GetSysColor(kColorBtnHighlight);
    const TColorRef shadow = GetSysColor(kColorBtnShadow), dark = GetSysColor(kColor3DDkShadow);
    struct TBorder
    {
        uint32_t raised, sunken;
        TColorRef raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    // Outer then inner border in the classic look; soft edges swap the
    // top-left colours of the two borders.
    const bool soft = (flags & kBfSoft) != 0;
    const TBorder borders[2] = {
        {kBdrRaisedOuter, kBdrSunkenOuter, soft ? highlight : light, dark, soft ? dark : shadow, highlight},
        {kBdrRaisedInner, kBdrSunkenInner, soft ? light : highlight, shadow, soft ? shadow : dark, light},
    };
    // Far-away edges are brought in first so that the insets below cannot overflow.
    auto bound = [](int32_t v) { return std::clamp(v, -(1 << 30), 1 << 30); };
    TRect r{bound(rect->left), bound(rect->top), bound(rect->right), bound(rect->bottom)};
    // The outer border goes first; r shrinks after it, so the inner one lands inside.
    for (const TBorder& b : borders) {
        TColorRef topLeft, bottomRight;
        if (edge & b.raised) {
            topLeft = b.raisedTopLeft;
            bottomRight = b.raisedBottomRight;
        } else if (edge & b.sunken) {
            topLeft = b.sunkenTopLeft;
            bottomRight = b.sunkenBottomRight;
        } else {
            // Skipping also skips the inset, so an inner border on its own sits at the outer
            // position.
            continue;
        }
        if (flags & kBfMono)
            topLeft = bottomRight = GetSysColor(kColorWindowFrame);
        // Bottom and right first so that the top-left colour owns the two far corners' inner ends.
        if (flags & kBfBottom)
            FillLogical(dc, {r.left, r.bottom - 1, r.right, r.bottom}, FromColorRef(bottomRight, 255));
        if (flags & kBfRight)
            FillLogical(dc, {r.right - 1, r.top, r.right, r.bottom}, FromColorRef(bottomRight, 255));
        // Stops one pixel short when a right side is drawn, so the shared corner keeps the
        // bottom-right colour.
        if (flags & kBfTop)
            FillLogical(dc, {r.left, r.top, r.right - ((flags & kBfRight) ? 1 : 0), r.top + 1},
                        FromColorRef(topLeft, 255));
        if (flags & kBfLeft)
            FillLogical(dc, {r.left, r.top, r.left + 1, r.bottom - ((flags & kBfBottom) ? 1 : 0)},
                        FromColorRef(topLeft, 255));
        // r moves in only on the sides that were drawn. Two borders on four sides take {0, 0, 8,
        // 8} to {2, 2, 6, 6}.
        if (flags & kBfLeft)
            ++r.left;
        if (flags & kBfTop)
            ++r.top;
        if (flags & kBfRight)
            --r.right;
        if (flags & kBfBottom)
            --r.bottom;
    }
    if ((flags & kBfMiddle) && !r.IsEmpty())
        FillLogical(dc, r, FromColorRef(GetSysColor(kColorBtnFace), 255));
    if (flags & kBfAdjust)
        *rect = r;
    return true;
}

} // namespace gdi
