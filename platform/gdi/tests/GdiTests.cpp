/*
 * Checks region arithmetic, fills, row and column blends, edges, palettes and device contexts,
 * mostly by drawing into small surfaces in memory and comparing pixels with hand-worked values or
 * with a slow formula kept here. Region results are expanded into sets of points, so plain
 * membership tests decide what is right. Random rounds start from fixed seeds. The screen depth is
 * state shared by the process, so a test that changes it has to set it back.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace gdi;

namespace {

using TPixelSet = std::set<std::pair<int, int>>;

// Lists the covered points one by one. A point covered by two rectangles enters the set once,
// which IsBanded uses to find overlaps.
TPixelSet Pixels(const TRegion& region)
{
    TPixelSet s;
    for (const TRect& r : region.rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                s.insert({x, y});
    return s;
}

bool IsBanded(const TRegion& region)
{
    // Rectangles never overlap and come sorted by top, then left.
    for (size_t i = 1; i < region.rects.size(); ++i) {
        const TRect& a = region.rects[i - 1];
        const TRect& b = region.rects[i];
        // A later rectangle in the same band must start at or after the previous one's right edge;
        // touching is accepted here.
        if (b.top < a.top || (b.top == a.top && b.left < a.right))
            return false;
        if (b.top == a.top && b.bottom != a.bottom)
            return false;
    }
    // Overlaps between bands escape the neighbour checks above, but there the summed areas exceed
    // the number of distinct points.
    return Pixels(region).size() == [&] {
        size_t n = 0;
        for (const TRect& r : region.rects)
            n += size_t(r.right - r.left) * size_t(r.bottom - r.top);
        return n;
    }();
}

// Owns a block of pixels and a surface that points into it, with rows packed w * 4 bytes apart. A
// copied object's surface would still point at the first one's pixels, so use it in place.
struct TSurface
{
    std::vector<uint32_t> pixels;
    PixelSurface surface;
    TSurface(int w, int h, uint32_t fill = 0xFF000000u) : pixels(size_t(w * h), fill)
    {
        surface = {pixels.data(), w, h, w * 4};
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y * surface.width + x)]; }
};

} // namespace

TEST(Regions, SetOperationsMatchPixelSets)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coord(-5, 25);
    for (int round = 0; round < 200; ++round) {
        TRegion a, b;
        for (int k = 0; k < 3; ++k) {
            int l = coord(random), t = coord(random);
            // The added constants bound the sizes: here widths run from 1 to 15 and heights from 1
            // to 10. b below can get width 0, since -5 / 3 + 1 is 0, so empty rectangles take part
            // too.
            a = CombineRegions(a, RegionFromRect({l, t, l + coord(random) / 2 + 3, t + coord(random) / 3 + 2}), kRgnOr);
            l = coord(random);
            t = coord(random);
            b = CombineRegions(b, RegionFromRect({l, t, l + coord(random) / 3 + 1, t + coord(random) / 2 + 4}), kRgnOr);
        }
        TPixelSet pa = Pixels(a), pb = Pixels(b);
        for (int mode : {kRgnAnd, kRgnOr, kRgnXor, kRgnDiff}) {
            TRegion c = CombineRegions(a, b, mode);
            ASSERT_TRUE(IsBanded(c)) << "mode " << mode;
            TPixelSet expected;
            std::set<std::pair<int, int>> all = pa;
            all.insert(pb.begin(), pb.end());
            // Points outside both regions need no look, because none of the four modes can add
            // them.
            for (auto p : all) {
                bool ia = pa.count(p) != 0, ib = pb.count(p) != 0;
                bool in = mode == kRgnAnd   ? ia && ib
                          : mode == kRgnOr  ? ia || ib
                          : mode == kRgnXor ? ia != ib
                                            : ia && !ib;
                if (in)
                    expected.insert(p);
            }
            ASSERT_EQ(Pixels(c), expected) << "mode " << mode;
        }
    }
}

TEST(Regions, HandleOperations)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(10, 0, 20, 10);
    HRGN c = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetRegionType(c), kNullRegion);
    // Two touching rectangles merge into one.
    EXPECT_EQ(CombineRgn(c, a, b, kRgnOr), kSimpleRegion);
    TRect box;
    EXPECT_EQ(GetRgnBox(c, &box), kSimpleRegion);
    EXPECT_EQ(box, (TRect{0, 0, 20, 10}));
    // A hole makes it complex; the box stays.
    HRGN hole = CreateRectRgn(5, 3, 8, 6);
    EXPECT_EQ(CombineRgn(c, c, hole, kRgnDiff), kComplexRegion);
    EXPECT_FALSE(PtInRegion(c, 5, 3));
    EXPECT_TRUE(PtInRegion(c, 4, 3));
    EXPECT_FALSE(PtInRegion(c, 20, 0)); // right edge is outside
    // Columns 6 and 7 of this rectangle are in the hole, column 8 is not, and one covered pixel is
    // enough. The next rectangle matches the hole exactly and touches nothing.
    EXPECT_TRUE(RectInRegion(c, {6, 4, 9, 5}));
    EXPECT_FALSE(RectInRegion(c, {5, 3, 8, 6}));
    EXPECT_EQ(OffsetRgn(c, 100, -50), kComplexRegion);
    EXPECT_EQ(GetRgnBox(c, &box), kComplexRegion);
    EXPECT_EQ(box, (TRect{100, -50, 120, -40}));
    EXPECT_EQ(CombineRgn(c, a, a, kRgnDiff), kNullRegion);
    EXPECT_EQ(GetRgnBox(c, &box), kNullRegion);
    EXPECT_EQ(box, TRect{});
    // Reversed edges are normalised; copy and equality.
    EXPECT_EQ(SetRectRgn(c, 10, 10, 0, 0), kSimpleRegion);
    EXPECT_TRUE(EqualRgn(c, a));
    EXPECT_EQ(CombineRgn(c, b, nullptr, kRgnCopy), kSimpleRegion);
    EXPECT_TRUE(EqualRgn(c, b));
    EXPECT_EQ(CombineRgn(c, a, nullptr, kRgnOr), kRegionError);
    for (HRGN r : {a, b, c, hole})
        DeleteRgn(r);
}

TEST(Regions, OffsetsSaturateAtTheCoordinateLimits)
{
    struct Case
    {
        TRect start;
        int32_t dx, dy;
        int type;
        TRect box;
    };
    // Edges clamp one by one, so a region can shrink or vanish. In the third case the left edge
    // becomes INT32_MAX - 10 while the right, 10 + INT32_MAX - 5, stops at INT32_MAX: 15 columns
    // become 10.
    const Case cases[] = {
        {{0, 0, 10, 10}, INT32_MAX, 0, kNullRegion, {}}, // pushed wholly past the edge
        {{0, -20, 10, -10}, 0, INT32_MIN, kNullRegion, {}},
        {{-5, 0, 10, 10}, INT32_MAX - 5, 0, kSimpleRegion, {INT32_MAX - 10, 0, INT32_MAX, 10}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
         -10,
         5,
         kSimpleRegion,
         {INT32_MIN, INT32_MIN + 5, INT32_MAX - 10, INT32_MAX}},
    };
    for (const Case& c : cases) {
        HRGN r = CreateRectRgn(c.start.left, c.start.top, c.start.right, c.start.bottom);
        EXPECT_EQ(OffsetRgn(r, c.dx, c.dy), c.type) << c.dx << "," << c.dy;
        TRect box;
        EXPECT_EQ(GetRgnBox(r, &box), c.type);
        EXPECT_EQ(box, c.box) << c.dx << "," << c.dy;
        DeleteRgn(r);
    }
    // A complex region loses only the part that collapsed.
    HRGN two = CreateRectRgn(0, 0, 10, 10);
    HRGN far = CreateRectRgn(20, 0, 30, 10);
    CombineRgn(two, two, far, kRgnOr);
    // The first rectangle still fits, ending at INT32_MAX - 10. The second starts at exactly
    // INT32_MAX, so its width falls to zero and it is dropped.
    EXPECT_EQ(OffsetRgn(two, INT32_MAX - 20, 0), kSimpleRegion);
    TRect box;
    GetRgnBox(two, &box);
    EXPECT_EQ(box, (TRect{INT32_MAX - 20, 0, INT32_MAX - 10, 10}));
    DeleteRgn(two);
    DeleteRgn(far);
}

TEST(Raster, FillsClipToSurfaceAndRegion)
{
    TSurface s(8, 6);
    HDC dc = CreateDCOnSurface(s.surface);
    // Far outside coordinates and reversed rectangles write nothing out of bounds.
    EXPECT_TRUE(FillSolidRect(dc, {-2000000000, -2000000000, 2000000000, 2000000000}, MakeColorRef(1, 2, 3)));
    EXPECT_EQ(s.At(0, 0), 0xFF010203u);
    EXPECT_EQ(s.At(7, 5), 0xFF010203u);
    EXPECT_FALSE(FillSolidRect(dc, {5, 5, 2, 2}, 0));

    HRGN clip = CreateRectRgn(2, 1, 4, 3);
    // The clip is in pixels, so moving the origin on the next line leaves it in place while the
    // fill shifts by one: logical 0..10 covers pixels 1..11, and the clip keeps columns 2 and 3.
    SelectClipRgn(dc, clip);
    SetDCOrigin(dc, -1, 0); // logical x 1 is pixel 2
    FillSolidRect(dc, {0, 0, 10, 10}, MakeColorRef(255, 0, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.At(x, y), (x >= 2 && x < 4 && y >= 1 && y < 3) ? 0xFFFF0000u : 0xFF010203u) << x << "," << y;
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, saved), 1);
    EXPECT_TRUE(EqualRgn(saved, clip));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, saved), 0);
    DeleteRgn(saved);
    DeleteRgn(clip);
    DeleteDC(dc);
}

TEST(Raster, ConstantAlphaFillBlends)
{
    struct Case
    {
        uint32_t under;
        TColorRef colour;
        uint8_t alpha;
        uint32_t expected;
    };
    // White at 128 over black is 255 * 128 = 32640, which rounds to 128 or 0x80; black at 64 over
    // white is 255 * 191 = 48705, which gives 191 or 0xBF. Alpha 255 and 0 must give exactly the
    // colour and the old pixel.
    const Case cases[] = {
        {0xFF000000u, MakeColorRef(255, 255, 255), 128, 0xFF808080u},
        {0xFFFFFFFFu, MakeColorRef(0, 0, 0), 64, 0xFFBFBFBFu},
        {0xFF102030u, MakeColorRef(200, 100, 50), 255, 0xFFC86432u},
        {0xFF102030u, MakeColorRef(200, 100, 50), 0, 0xFF102030u},
    };
    for (const Case& c : cases) {
        TSurface s(2, 2, c.under);
        HDC dc = CreateDCOnSurface(s.surface);
        AlphaFillRect(dc, {0, 0, 1, 2}, c.colour, c.alpha);
        EXPECT_EQ(s.At(0, 1), c.expected);
        EXPECT_EQ(s.At(1, 1), c.under);
        DeleteDC(dc);
    }
}

// The row blends work four pixels at a time; they must give exactly the
// one-pixel formula for every alpha and every pair of channel values.
namespace {

// States the formula a second time, so the checks below do not lean on the library's own function.
// Red and blue are summed in one word, green apart; alpha comes from the argument, and the pixel's
// top byte is ignored.
uint32_t ReferenceBlend(uint32_t colour, uint32_t pixel, uint32_t alpha)
{
    const uint32_t na = 255 - alpha;
    uint32_t rb = (colour & 0x00FF00FFu) * alpha + (pixel & 0x00FF00FFu) * na + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((colour >> 8) & 0xFFu) * alpha + ((pixel >> 8) & 0xFFu) * na + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | (g << 8);
}

} // namespace

TEST(Raster, RowBlendsMatchTheOnePixelFormulaExhaustively)
{
    // Over one row of 256 every channel meets all 256 values of the other side.
    uint32_t src[256], dst[256], expected[256];
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t x = 0; x < 256; ++x) {
            for (uint32_t y = 0; y < 256; ++y) {
                // Over the rounds of x each channel meets every pair: red is x against y, green y
                // against x, and blue x ^ y against 255 - y, which covers all pairs because x ^ y
                // takes each value once for a fixed y.
                src[y] = (a << 24) | (x << 16) | (y << 8) | (x ^ y);
                dst[y] = (x << 24) | (y << 16) | (x << 8) | (255 - y);
                expected[y] = ReferenceBlend(src[y], dst[y], a);
            }
            // 256 is a multiple of eight, so this run stays in the vector loop; the short rows
            // further down reach the tail.
            BlendRowOverOpaque(dst, src, 256);
            ASSERT_EQ(0, std::memcmp(dst, expected, sizeof dst)) << "alpha " << a << ", x " << x;

            const uint32_t colour = (x << 16) | ((255 - x) << 8) | (x ^ 0x5A);
            for (uint32_t y = 0; y < 256; ++y) {
                // Multiplying by 7 and keeping eight bits still visits the 256 values once each,
                // as 7 is odd, so green meets each pair too.
                dst[y] = (y << 16) | ((y * 7) & 0xFF) << 8 | (255 - y);
                expected[y] = ReferenceBlend(colour, dst[y], a);
            }
            BlendColourOverOpaque(dst, 256, colour, a);
            ASSERT_EQ(0, std::memcmp(dst, expected, sizeof dst)) << "alpha " << a << ", x " << x;
        }
    // Rows of every short length at an odd start leave the pixels around them alone.
    for (int32_t count = 0; count < 10; ++count) {
        // Twelve pixels leave a guard in front and at least two behind, since the longest run, 9,
        // covers indices 1 to 9. Counts 8 and 9 are the ones that use a vector.
        uint32_t row[12], source[12];
        for (int i = 0; i < 12; ++i) {
            row[i] = 0xFF102030u + uint32_t(i);
            source[i] = 0x80F0E0D0u;
        }
        BlendRowOverOpaque(row + 1, source + 1, count);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(row[i], i >= 1 && i <= count ? ReferenceBlend(source[i], 0xFF102030u + uint32_t(i), 0x80)
                                                   : 0xFF102030u + uint32_t(i));
    }
}

// Translucent fills and column blends over random rectangles, colours and clip regions, checked
// pixel by pixel against the one-pixel formula; pixels outside keep every byte, alpha included.
TEST(Raster, RectangleBlendsMatchPixelByPixelBlends)
{
    std::mt19937 random(20261214);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr int32_t kW = 41, kH = 23;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint32_t> pixels(size_t(kW) * kH), expected;
        for (uint32_t& p : pixels)
            p = uint32_t(random()) | (pick(0, 1) ? 0xFF000000u : 0u);
        const bool withAlpha = round % 4 == 3;
        const TPixelTarget target{reinterpret_cast<uint8_t*>(pixels.data()), kW, kH, kW * 4, 32, withAlpha, nullptr};
        const TRect rect{pick(-5, kW), pick(-5, kH), pick(-5, kW + 5), pick(-5, kH + 5)};
        TRegion clip;
        const int clipRects = pick(0, 3);
        for (int i = 0; i < clipRects; ++i)
            clip = CombineRegions(clip, RegionFromRect({pick(0, kW), pick(0, kH), pick(0, kW), pick(0, kH)}), kRgnOr);
        // Chosen apart from clipRects, so a clip can be in force with no rectangles, and then
        // nothing may change.
        const bool clipped = pick(0, 3) != 0;
        auto inside = [&](int32_t x, int32_t y) {
            return x >= std::max(rect.left, 0) && x < std::min(rect.right, kW) && y >= std::max(rect.top, 0) &&
                   y < std::min(rect.bottom, kH) && (!clipped || PtInRegion(&clip, x, y));
        };
        if (round % 2 == 0) {
            const TRGBA colour{uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)),
                               uint8_t(pick(0, 4) == 0 ? 255 : pick(1, 254))};
            expected = pixels;
            std::vector<uint32_t> reference = pixels;
            const TPixelTarget one{
                reinterpret_cast<uint8_t*>(reference.data()), kW, kH, kW * 4, 32, withAlpha, nullptr};
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    if (inside(x, y)) {
                        if (withAlpha) {
                            BlendPixel(one, x, y, colour, 255);
                            expected[size_t(y) * kW + x] = reference[size_t(y) * kW + x];
                        } else {
                            const uint32_t c = (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
                            expected[size_t(y) * kW + x] = ReferenceBlend(c, pixels[size_t(y) * kW + x], colour.a);
                        }
                    }
            FillPixels(target, rect, clipped ? &clip : nullptr, colour);
        } else {
            // Column blends: some columns clear, some opaque first, some translucent throughout.
            const int32_t layers = pick(1, 4), width = std::max(rect.right - rect.left, 0);
            std::vector<uint32_t> colours(size_t(layers) * size_t(width)), alphas(colours.size());
            for (int32_t i = 0; i < width; ++i) {
                // Kind 0 is a clear column, 1 has an opaque first layer, and 2 and 3 draw each
                // layer at random with about a quarter of them clear. These lead to the skipped,
                // ready-made and blended columns in the library.
                const int kind = pick(0, 3);
                for (int32_t j = 0; j < layers; ++j) {
                    colours[size_t(j * width + i)] = uint32_t(random()) & 0xFFFFFFu;
                    alphas[size_t(j * width + i)] = kind == 0 ? 0u
                                                    : (kind == 1 && j == 0)
                                                        ? 255u
                                                        : uint32_t(pick(0, 3) == 0 ? 0 : pick(1, 255));
                }
            }
            // BlendColumnLayers turns away targets with alpha, so in those rounds expected stays
            // at the starting pixels.
            expected = pixels;
            if (!withAlpha)
                for (int32_t y = 0; y < kH; ++y)
                    for (int32_t x = 0; x < kW; ++x) {
                        const int32_t i = x - rect.left;
                        bool touched = false;
                        // inside comes first in the condition, because i is a valid column index
                        // only for pixels within rect.
                        for (int32_t j = 0; inside(x, y) && j < layers; ++j)
                            touched |= alphas[size_t(j * width + i)] != 0;
                        // With no alpha in the column the pixel keeps its top byte; running it
                        // through the formula would set that to 0xFF.
                        if (!touched)
                            continue;
                        uint32_t p = pixels[size_t(y) * kW + x];
                        for (int32_t j = 0; j < layers; ++j)
                            p = ReferenceBlend(colours[size_t(j * width + i)], p, alphas[size_t(j * width + i)]);
                        expected[size_t(y) * kW + x] = p;
                    }
            BlendColumnLayers(target, rect, clipped ? &clip : nullptr, colours.data(), alphas.data(), layers);
        }
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], expected[i]) << "round " << round << ", pixel " << i % kW << ", " << i / kW;
    }
    // Clear source over opaque pixels is skipped eight at a time, but not over pixels that are not opaque.
    uint32_t row[20], source[20];
    // The 20 pixels split three ways: the first eight are opaque and skipped, the next eight go
    // through the vector blend with alpha 0, and the last four through the tail. The latter two
    // groups keep their colour and become opaque.
    for (int i = 0; i < 20; ++i) {
        row[i] = (i < 8 ? 0xFF000000u : 0x12000000u) | uint32_t(i * 0x010203);
        source[i] = 0x00FFFFFFu;
    }
    BlendRowOverOpaque(row, source, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(row[i], 0xFF000000u | uint32_t(i * 0x010203)) << i;
}

TEST(Raster, FillsOnEveryDepth)
{
    uint8_t palette[1024] = {};
    for (int i = 0; i < 256; ++i) {
        // Entry i is pure red of strength i, so the nearest entry to red 200 is index 200.
        palette[i * 4] = uint8_t(i);
        palette[i * 4 + 3] = 255;
    }
    uint8_t bytes8[16] = {};
    FillPixels({bytes8, 4, 4, 4, 8, false, palette}, {1, 1, 3, 3}, nullptr, {200, 0, 0, 255});
    EXPECT_EQ(bytes8[5], 200);
    EXPECT_EQ(bytes8[0], 0);
    uint16_t bytes16[4] = {};
    // White gives 31 in each of three five-bit channels, 15 set bits, hence 0x7FFF with the top
    // bit clear.
    FillPixels({reinterpret_cast<uint8_t*>(bytes16), 2, 2, 4, 16, false, nullptr}, {0, 0, 1, 1}, nullptr,
               {255, 255, 255, 255});
    EXPECT_EQ(bytes16[0], 0x7FFF);
    EXPECT_EQ(bytes16[1], 0);
    // A translucent fill on a transparent RGBA pixel takes the colour and its alpha.
    uint32_t rgba[1] = {0};
    // The transparent pixel has weight 0, so red is (10 * 100 + 50) / 100 = 10 and the alpha is
    // 100, or 0x64: the colour comes back unchanged.
    FillPixels({reinterpret_cast<uint8_t*>(rgba), 1, 1, 4, 32, true, nullptr}, {0, 0, 1, 1}, nullptr,
               {10, 20, 30, 100});
    EXPECT_EQ(rgba[0], 0x640A141Eu);
}

TEST(Edges, ClassicStylesDrawExpectedPixels)
{
    const uint32_t H = 0xFF000000u | 0xFFFFFF; // button highlight
    const uint32_t S = 0xFF808080u;            // button shadow
    const uint32_t D = 0xFF404040u;            // dark shadow
    const uint32_t L = 0xFFD4D0C8u;            // 3-D light
    const uint32_t o = 0xFF000000u;            // untouched
    struct Case
    {
        uint32_t edge, flags;
        TRect rect;
        // rows of the 4x4 result
        uint32_t expected[4][4];
    };
    // In the first case the outer border paints shadow on top and left and highlight on right and
    // bottom; the inner one fills the 2x2 left over in the same way, with D and L. The corner
    // where top meets right takes the bottom-right colour.
    const Case cases[] = {
        {kEdgeSunken, kBfRect, {0, 0, 4, 4}, {{S, S, S, H}, {S, D, L, H}, {S, L, L, H}, {H, H, H, H}}},
        {kEdgeRaised, kBfRect, {0, 0, 4, 4}, {{L, L, L, D}, {L, H, S, D}, {L, S, S, D}, {D, D, D, D}}},
        {kBdrSunkenOuter, kBfRect, {0, 0, 4, 4}, {{S, S, S, H}, {S, o, o, H}, {S, o, o, H}, {H, H, H, H}}},
        // An etched vertical line is a shadow column and a highlight column.
        {kEdgeEtched, kBfLeft, {1, 0, 2, 4}, {{o, S, H, o}, {o, S, H, o}, {o, S, H, o}, {o, S, H, o}}},
        {kEdgeEtched, kBfTop, {0, 1, 4, 2}, {{o, o, o, o}, {S, S, S, S}, {H, H, H, H}, {o, o, o, o}}},
    };
    for (const Case& c : cases) {
        TSurface s(4, 4);
        HDC dc = CreateDCOnSurface(s.surface);
        TRect r = c.rect;
        // The etched rectangles are one pixel thick, so after the outer border's inset the inner
        // line falls just beyond them: left 1 gives shadow in column 1 and highlight in column 2.
        EXPECT_TRUE(DrawEdge(dc, &r, c.edge, c.flags));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(s.At(x, y), c.expected[y][x]) << "edge " << c.edge << " at " << x << "," << y;
        DeleteDC(dc);
    }
    // Adjust insets the rectangle by the borders drawn.
    TSurface s(8, 8);
    HDC dc = CreateDCOnSurface(s.surface);
    TRect r{0, 0, 8, 8};
    DrawEdge(dc, &r, kEdgeSunken, kBfRect | kBfAdjust);
    EXPECT_EQ(r, (TRect{2, 2, 6, 6}));
    DeleteDC(dc);
}

TEST(Colours, PalettesAndScreen)
{
    EXPECT_EQ(GetSysColor(kColorBtnHighlight), MakeColorRef(255, 255, 255));
    EXPECT_EQ(GetSysColor(99), 0u);
    TPaletteEntry entries[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    HPALETTE p = CreatePalette(entries, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 3u);
    TPaletteEntry out[4] = {};
    // Four entries are asked for from index 1 and two exist, so out[1] is the palette's third.
    EXPECT_EQ(GetPaletteEntries(p, 1, 4, out), 2u);
    EXPECT_EQ(out[1].blue, 9);
    DeletePalette(p);
    EXPECT_EQ(CreatePalette(entries, 0), nullptr);

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, kBitsPixel), 32);
    // At 32 bits the answer is 0 entries, so the four slots of out are enough although 256 are
    // asked for.
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, out), 0u);
    SetScreenDepth(8);
    TPaletteEntry system[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
    EXPECT_EQ(system[7].red, 192);
    EXPECT_EQ(system[255].red, 255);
    // The depth outlives the test, so it must go back to 32 for whatever runs afterwards.
    SetScreenDepth(32);
    EXPECT_EQ(GetDeviceCaps(screen, kLogPixelsY), 96);
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(IsThemeActive());
    int value = 1;
    EXPECT_FALSE(GetThemeInt(OpenThemeData(nullptr, u"LISTBOX"), 0, 0, 2403, &value));
    EXPECT_EQ(value, 1);
}

TEST(Raster, WindowContextMapsLocalCoordinatesAndClip)
{
    TSurface s(10, 10);
    HDC dc = CreateDCOnSurface(s.surface);
    // In local coordinates these are 4 pixels and 1 pixel, 5 in all. Moved by (5, 6) they become
    // columns 5 and 6 of rows 6 and 7, and the single pixel (8, 6), with (7, 6) left as a gap.
    const TRect clip[2] = {{0, 0, 2, 2}, {3, 0, 4, 1}};
    SetWindowDC(dc, s.surface, 5, 6, clip, 2);
    FillSolidRect(dc, {-10, -10, 10, 10}, MakeColorRef(255, 255, 255));
    int painted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            painted += s.At(x, y) == 0xFFFFFFFFu;
    EXPECT_EQ(painted, 5);
    EXPECT_EQ(s.At(5, 6), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(6, 7), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(8, 6), 0xFFFFFFFFu);
    EXPECT_EQ(s.At(7, 6), 0xFF000000u);
    // No rectangles means an empty clip, not a missing one, so the fill below paints nothing.
    SetWindowDC(dc, s.surface, 0, 0, nullptr, 0);
    FillSolidRect(dc, {0, 0, 10, 10}, MakeColorRef(1, 1, 1));
    EXPECT_EQ(s.At(0, 0), 0xFF000000u);
    DeleteDC(dc);
}
