// The drawing helpers, the waveform painters, shading, markers and the rulers' tick tables,
// checked on pixels of off-screen bitmaps.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/Markers.h"
#include "app/views/PixelBitmap.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformMapping.h"
#include "app/views/WaveformPainters.h"

#include "engine/CABCWaveSample.h"
#include "engine/CSampleFrames.h"

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"

#include "base/TextFormatting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>

using namespace NSTavorin;
using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

// Paints into small bitmaps and compares the pixels with values worked out by hand, or with the
// same picture made by a plainer and slower path. ColumnAlphas and Extent read single columns of a
// CPixelBitmap, DrawnPixels returns a whole target after drawing through a context, and the
// Offscreen fixture keeps one white bitmap for its tests. Those that draw through a context need
// the drawing environment first and destroy it last. The ruler tests compare tick tables and draw
// nothing. Random rounds start from constant seeds, so a failing round comes back on the next run.
uint8_t Alpha(uint32_t pixel) { return uint8_t(pixel >> 24); }

// Column x of the bitmap as alphas, top to bottom.
std::vector<int> ColumnAlphas(CPixelBitmap& bitmap, uint32_t x)
{
    CPixelBitmapDrawing drawing(bitmap);
    std::vector<int> alphas;
    for (uint32_t y = 0; y < bitmap.GetHeight(); ++y)
        alphas.push_back(Alpha(drawing.GetPixel(x, y)));
    return alphas;
}

TEST(PixelBitmap, ColumnSpansCoverTheirEndRowsPartially)
{
    struct Case
    {
        float y1, y2;
        std::vector<int> alphas; // rows 0..7
    };
    // Alpha 200 is scaled by the part of the row covered. For 2.25 .. 5.5, row 2 is covered by
    // 0.75 and gets 150, rows 3 and 4 are full, row 5 is covered by half and gets 100. Swapped
    // ends give the same, and 3.25 .. 3.75 inside one row gives 100.
    const Case cases[] = {
        {2.25f, 5.5f, {0, 0, 150, 200, 200, 100, 0, 0}},
        {5.5f, 2.25f, {0, 0, 150, 200, 200, 100, 0, 0}},
        {3.25f, 3.75f, {0, 0, 0, 100, 0, 0, 0, 0}},
        {6.5f, 8.0f, {0, 0, 0, 0, 0, 0, 100, 200}}, // an end at the height falls into the last row
        {0.0f, 1.0f, {200, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CPixelBitmap bitmap(2, 8);
        bitmap.Clear();
        {
            CPixelBitmapDrawing drawing(bitmap);
            DrawColumnSpan(1, c.y1, c.y2, CColor(10, 20, 30, 200), drawing);
        }
        EXPECT_EQ(ColumnAlphas(bitmap, 1), c.alphas) << c.y1 << ".." << c.y2;
        // The neighbouring column must stay untouched.
        EXPECT_EQ(ColumnAlphas(bitmap, 0), std::vector<int>(8, 0));
    }
    // Bytes B, G, R, A in memory.
    CPixelBitmap bitmap(1, 1);
    CPixelBitmapDrawing drawing(bitmap);
    drawing.SetPixel(0, 0, CColor(1, 2, 3, 4));
    const uint8_t* bytes = drawing.GetPixelAddress(0, 0);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{3, 2, 1, 4}));
    // The same four bytes read as one little-endian word: alpha 4 on top, then red 1, green 2 and
    // blue 3. Alpha depends on this order when it shifts by 24.
    EXPECT_EQ(drawing.GetPixel(0, 0), 0x04010203u);
}

TEST(PixelBitmap, FillsAreClippedAndScopesNest)
{
    CPixelBitmap bitmap(4, 3);
    bitmap.Clear();
    {
        CPixelBitmapDrawing outer(bitmap);
        // A second scope on a bitmap that is already open must reach the same memory, which the
        // row addresses below confirm.
        CPixelBitmapDrawing inner(bitmap);
        // Clipped to columns 0 and 1 and rows 1 and 2 of the 4 x 3 bitmap.
        inner.FillBitmapRect(CRect(-5, 1, 2, 10), CColor(0, 0, 0, 255));
        outer.FillBitmapRect(CRect(3, 3, 9, 9), CColor(0, 0, 0, 255)); // nothing left of it
        EXPECT_EQ(outer.GetRowAddress(1), inner.GetRowAddress(1));
    }
    EXPECT_EQ(ColumnAlphas(bitmap, 0), (std::vector<int>{0, 255, 255}));
    EXPECT_EQ(ColumnAlphas(bitmap, 2), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ColumnAlphas(bitmap, 3), (std::vector<int>{0, 0, 0}));
}

// Fills and spans kept and written row by row (whole, or a strip of rows at a time) give the
// pixels of FillBitmapRect and DrawColumnSpan drawn at once, column by column, over a cleared
// bitmap or over pixels already there.
TEST(PixelBitmap, KeptSpansWriteThePixelsOfSpansDrawnAtOnce)
{
    std::mt19937 random(3636);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Rows as painters give them: whole, halves and quarters, the height itself, or any fraction.
    auto row = [&](uint32_t height) {
        // Cases 2 and 3 share the default, so about half of the rows are any fraction, a quarter
        // whole numbers and a quarter multiples of 0.25.
        switch (pick(0, 3)) {
        case 0:
            return float(pick(0, int(height)));
        case 1:
            return float(pick(0, 4 * int(height))) / 4;
        default:
            return std::uniform_real_distribution<float>(0, float(height))(random);
        }
    };
    for (int round = 0; round < 300; ++round) {
        const uint32_t width = uint32_t(pick(1, 40)), height = uint32_t(pick(1, 70));
        // Even rounds start from a cleared bitmap and odd ones from random pixels. The strips at
        // the end are checked in the even rounds alone.
        const bool cleared = round % 2 == 0;
        std::vector<uint32_t> background(size_t(width) * height);
        for (uint32_t& p : background)
            p = uint32_t(random());
        struct TFill
        {
            CRect rect;
            CColor colour;
        };
        std::vector<TFill> fills;
        for (int i = pick(0, 2); i > 0; --i) {
            // Tops reach from above the bitmap to below it. The right edge is picked without
            // regard to the left one, so a fill may also be empty or reversed, and both paths have
            // to agree on these as well.
            const float top = float(pick(-2, int(height) + 1));
            fills.push_back(
                {CRect(float(pick(-3, int(width))), top, float(pick(0, int(width) + 3)), top + float(pick(0, 3))),
                 CColor(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)))});
        }
        struct TSpan
        {
            int32_t layer;
            uint32_t x;
            float y1, y2;
            CColor colour;
        };
        std::vector<TSpan> spans;
        // Up to three spans for each column on average, so layers and columns often get several
        // and the later must replace the earlier. The two ends come in either order, and about a
        // quarter of the spans get a random alpha instead of 255.
        for (int i = pick(0, int(width) * 3); i > 0; --i)
            spans.push_back({pick(0, 1), uint32_t(pick(0, int(width) - 1)), row(height), row(height),
                             CColor(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)),
                                    uint8_t(pick(0, 3) == 0 ? pick(0, 255) : 255))});

        // Drawn at once: the fills, then each layer's last span in each column.
        CPixelBitmap expected(width, height);
        {
            CPixelBitmapDrawing drawing(expected);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    *reinterpret_cast<uint32_t*>(drawing.GetPixelAddress(x, y)) =
                        cleared ? 0 : background[size_t(y) * width + x];
            // Fills go below both layers.
            for (const TFill& f : fills)
                drawing.FillBitmapRect(f.rect, f.colour);
            // The whole of layer 0 is drawn before layer 1, so that where both have a span in a
            // column, layer 1 blends over layer 0. The search runs backwards and stops at the
            // first match, which is the last span set.
            for (int32_t layer = 0; layer < 2; ++layer)
                for (uint32_t x = 0; x < width; ++x)
                    for (size_t i = spans.size(); i-- > 0;)
                        if (spans[i].layer == layer && spans[i].x == x) {
                            DrawColumnSpan(x, spans[i].y1, spans[i].y2, spans[i].colour, drawing);
                            break;
                        }
        }
        CColumnSpans kept(width, height);
        for (const TFill& f : fills)
            kept.AddFill(f.rect, f.colour);
        // Given in the order they were picked: a later span for the same layer and column takes
        // the place of the earlier one.
        for (const TSpan& span : spans)
            kept.SetSpan(span.layer, span.x, span.y1, span.y2, span.colour);

        CPixelBitmap written(width, height);
        if (cleared) {
            // Filled with a visible colour first, so that a Clear which left pixels behind would
            // show up in the comparison.
            written.Fill(CColor(1, 2, 3, 4));
            written.Clear();
        } else {
            CPixelBitmapDrawing drawing(written);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    *reinterpret_cast<uint32_t*>(drawing.GetPixelAddress(x, y)) = background[size_t(y) * width + x];
        }
        written.Write(kept);
        CPixelBitmapDrawing want(expected), got(written);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << "round " << round << ", pixel " << x << ", " << y;

        // A strip at a time, over whatever the strip held: the rows of the cleared bitmap.
        if (cleared) {
            const uint32_t rows = uint32_t(pick(1, 9));
            CPixelBitmap strip(width, rows);
            strip.Fill(CColor(9, 9, 9, 9));
            // The last strip may be shorter than the rest: a height of 10 in strips of 4 gives
            // 0..4, 4..8 and 8..10. The comparison stops at the last valid row, because the
            // strip's remaining rows hold no part of the picture.
            for (uint32_t first = 0; first < height; first += rows) {
                const uint32_t last = std::min(height, first + rows);
                strip.WriteStrip(kept, first, last);
                CPixelBitmapDrawing part(strip);
                for (uint32_t y = first; y < last; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                        ASSERT_EQ(part.GetPixel(x, y - first), want.GetPixel(x, y))
                            << "round " << round << ", strip of " << rows << ", pixel " << x << ", " << y;
            }
        }
    }
}

// The pixels of a 32-bit bitmap of the given background after draw(context) on it, with the
// origin given and, when clipped, the clip.
template <class TDraw>
std::vector<uint32_t> DrawnPixels(const std::vector<uint32_t>& background, uint32_t width, uint32_t height,
                                  const NSTrasko::CPoint& origin, const std::optional<CRect>& clip, TDraw&& draw)
{
    // Made anew for each call, so two ways of drawing start from the same pixels.
    auto bitmap = NSTrasko::CVRAMBitmap::Create32(width, height);
    {
        // The lock is confined to this block, so it is released before the offscreen opens the
        // same bitmap.
        NSTrasko::CLockedVRAMPixels pixels(*bitmap);
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(background.data() + size_t(y) * width, width, pixels.GetRow32(y));
    }
    {
        NSTrasko::COffscreen offscreen(*bitmap, origin);
        NSTrasko::CDrawContext context(offscreen);
        // Declared after the context, so it is destroyed before it and the clip is taken off while
        // the context still exists. Context and offscreen are gone too before the pixels are
        // locked for reading.
        std::optional<NSTrasko::CScopedClip> scope;
        if (clip)
            scope.emplace(context, *clip);
        draw(context);
    }
    std::vector<uint32_t> pixels;
    NSTrasko::CConstLockedVRAMPixels locked(*bitmap);
    for (uint32_t y = 0; y < height; ++y)
        pixels.insert(pixels.end(), locked.GetRow32(y), locked.GetRow32(y) + width);
    return pixels;
}

TEST(PixelBitmap, SpansBlendedOntoTheTargetGiveThePixelsOfTheirBitmapDrawnThere)
{
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    std::mt19937 random(4040);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // About a third of the colours get any alpha, a third are fully transparent and a third
    // opaque.
    auto colour = [&] {
        return CColor(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)),
                      uint8_t(pick(0, 2) == 0 ? pick(0, 255) : pick(0, 1) * 255));
    };
    constexpr uint32_t kW = 70, kH = 50;
    for (int round = 0; round < 120; ++round) {
        const uint32_t width = uint32_t(pick(1, 60)), height = uint32_t(pick(1, 45));
        CColumnSpans spans(width, height);
        for (int i = pick(0, 3); i > 0; --i) {
            const float top = float(pick(-2, int(height)));
            spans.AddFill(
                CRect(float(pick(-3, int(width))), top, float(pick(0, int(width) + 3)), top + float(pick(1, 4))),
                colour());
        }
        // The ends run from one row above the bitmap to one below it, so clamping to the height is
        // covered as well.
        for (int i = pick(0, int(width) * 3); i > 0; --i)
            spans.SetSpan(pick(0, 1), uint32_t(pick(0, int(width) - 1)),
                          std::uniform_real_distribution<float>(-1, float(height) + 1)(random),
                          std::uniform_real_distribution<float>(-1, float(height) + 1)(random), colour());
        // Partly outside the target at times, the target's origin moved, a clip.
        const float left = float(pick(-20, int(kW) - 5)), top = float(pick(-15, int(kH) - 5));
        const NSTrasko::CPoint origin(round % 3 == 1 ? float(pick(-6, 6)) : 0.f,
                                      round % 3 == 1 ? float(pick(-6, 6)) : 0.f);
        std::optional<CRect> clip;
        // The left edge can reach 40 and the right one starts at 30, so the clip is sometimes
        // empty; it can also extend beyond the target.
        if (round % 2 == 1)
            clip = CRect(float(pick(-5, 40)), float(pick(-5, 30)), float(pick(30, 75)), float(pick(20, 55)));
        // First never exceeds last, but both may be equal, which asks for no rows, and last may
        // lie up to two rows past the height.
        const uint32_t first = uint32_t(pick(0, int(height))), last = uint32_t(pick(int(first), int(height) + 2));
        std::vector<uint32_t> background(size_t(kW) * kH);
        // About three background pixels in four are made opaque; the others keep a random alpha.
        for (uint32_t& p : background)
            p = uint32_t(random()) | (pick(0, 3) ? 0xFF000000u : 0u);

        const std::vector<uint32_t> want =
            DrawnPixels(background, kW, kH, origin, clip, [&](NSTrasko::CDrawContext& context) {
                // The reference: the spans are written into a bitmap of their own, which is then
                // drawn with the context doing the origin and the clip.
                CPixelBitmap bitmap(width, height);
                bitmap.Clear();
                bitmap.Write(spans);
                // DrawPartAt gets a range cut to the height, while BlendRows below receives the
                // uncut one and has to cut it itself.
                const uint32_t to = std::min(last, height);
                // Row first of the bitmap belongs at top + first, so the part lands where it would
                // lie in the whole picture.
                if (first < to)
                    bitmap.DrawPartAt(context, left, top + float(first),
                                      CRect(0, float(first), float(width), float(to)));
            });
        const std::vector<uint32_t> got =
            DrawnPixels(background, kW, kH, origin, clip, [&](NSTrasko::CDrawContext& context) {
                NSTrasko::CDrawContextHDC deviceContext(context);
                const gdi::HDC dc = deviceContext.GetHandle();
                // An assertion inside a lambda leaves the lambda alone. The test goes on with an
                // unchanged target and reports the difference below.
                ASSERT_NE(dc, nullptr);
                // BlendRows works in the target's own pixels, so the origin is subtracted here: a
                // left of 10 with an origin of 4 is column 6. The clip has to be handed over too,
                // because no context stands between.
                spans.BlendRows(first, last, dc->target, int64_t(left) - dc->originX, int64_t(top) - dc->originY,
                                dc->hasClip ? &dc->clip : nullptr);
            });
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "round " << round << ", pixel " << i % kW << ", " << i / kW;
    }
    NSTrasko::DestroyDrawingEnvironment();
}

// Both colours are opaque, so an alpha read back from the bitmap tells how much of the row is
// covered. Tests that want the waveform alone switch the zero line off afterwards.
TWavePaintStyle Style(int32_t layout, int32_t mix, double zoom = 1.0)
{
    TWavePaintStyle style;
    style.layout = layout;
    style.mix = mix;
    style.laneGap = kLaneGapWide;
    style.zeroLine = kZeroLine;
    style.lineColour = CColor(88, 112, 146, 255);
    style.zeroLineColour = CColor(220, 220, 220, 255);
    style.zoom = zoom;
    return style;
}

// The rows of a column whose alpha is not 0.
std::pair<int, int> Extent(const std::vector<int>& alphas)
{
    // Keeps the first and the last row with any alpha, so a gap between them goes unseen. A blank
    // column stays at -1, -1.
    int first = -1, last = -1;
    for (int y = 0; y < int(alphas.size()); ++y)
        if (alphas[size_t(y)] != 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

TEST(WaveformPainters, SilenceIsAHalfPixelLineOnTheZeroRow)
{
    CPixelBitmap bitmap(10, 40);
    bitmap.Clear();
    const std::vector<float> silence(1000, 0.0f);
    PaintSampleWaveform(bitmap, CRect(0, 0, 10, 40), 0, 1000, Style(kOneChannel, kChannelsSeparate), silence);
    // The span is widened to 19.75 .. 20.25: a quarter of rows 19 and 20.
    const std::vector<int> column = ColumnAlphas(bitmap, 3);
    EXPECT_EQ(Extent(column), std::make_pair(19, 20));
    // A quarter of 255 is 63.75, cut down to 63.
    EXPECT_EQ(column[19], 63);
    EXPECT_EQ(column[20], 63);
    // The zero line where no column covers it: none here, every column draws.
    CPixelBitmapDrawing drawing(bitmap);
    // The colour is stored in full beside the low alpha, not scaled by it. It is the line's 88,
    // 112, 146, where the zero line would have left 220 in each part.
    EXPECT_EQ(drawing.GetPixel(3, 19) & 0xFFFFFFu, 0x587092u);
}

TEST(WaveformPainters, ZeroLinesOfTwoLanesAndTheLaneGap)
{
    CPixelBitmap bitmap(4, 100);
    bitmap.Clear();
    const std::vector<float> none; // no columns: only the zero lines
    PaintOverviewWaveform(bitmap, CRect(0, 0, 4, 100), 0, 1, Style(kTwoChannels, kChannelsSeparate), none);
    // Lanes of floor(100 / 2) - 8 = 42: rows 21 and 100 - 21 = 79.
    const std::vector<int> column = ColumnAlphas(bitmap, 0);
    // The lanes are rows 0..41 and 58..99 with a gap of 16 between them. Each holds one opaque row
    // in its middle and the rest stays empty.
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(column[size_t(y)], (y == 21 || y == 79) ? 255 : 0) << y;
}

TEST(WaveformPainters, ZoomClipsAtTheLaneEdges)
{
    // A full-scale square wave at zoom 2: 0.5 already reaches the edges.
    std::vector<float> samples;
    // Each of the 4 columns holds 100 frames of alternating sign, so every column meets both
    // extremes.
    for (int i = 0; i < 400; ++i)
        samples.push_back(i % 2 ? 0.6f : -0.6f);
    CPixelBitmap bitmap(4, 40);
    bitmap.Clear();
    PaintSampleWaveform(bitmap, CRect(0, 0, 4, 40), 0, 400, Style(kOneChannel, kChannelsSeparate, 2.0), samples);
    // 0.6 at zoom 2 is 1.2, beyond full scale: cut at the lane's edges it covers all 40 rows
    // completely.
    EXPECT_EQ(ColumnAlphas(bitmap, 2), std::vector<int>(40, 255));
    bitmap.Clear();
    PaintSampleWaveform(bitmap, CRect(0, 0, 4, 40), 0, 400, Style(kOneChannel, kChannelsSeparate, 1.0), samples);
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 2)), std::make_pair(8, 31)); // 0.6 of 20 rows each way
}

TEST(WaveformPainters, ZoomedInSamplesAreFlatSteps)
{
    // 4 frames over 16 columns: 4 columns per frame.
    const std::vector<float> samples = {0.5f, 0.5f, -0.5f, -0.5f};
    CPixelBitmap bitmap(16, 40);
    bitmap.Clear();
    TWavePaintStyle style = Style(kOneChannel, kChannelsSeparate);
    style.zeroLine = 0; // the steps alone
    PaintSampleWaveform(bitmap, CRect(0, 0, 16, 40), 0, 4, style, samples);
    // The frame level of 0.5 is row 10; columns within a frame are flat.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 1)), std::make_pair(9, 10));
    // Level 0.5 lies 10 rows above the middle at 20. A flat step is widened to half a pixel, 9.75
    // .. 10.25, and so touches rows 9 and 10. Columns 1 and 5 belong to frames 0 and 1, which have
    // the same level.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 5)), std::make_pair(9, 10));
    // The column that reaches the negative frame joins the two levels.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 8)), std::make_pair(10, 29));
    // Column 10 is inside frame 2, whose level -0.5 is row 30: a flat step again, over rows 29 and
    // 30.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 10)), std::make_pair(29, 30));
}

TEST(WaveformPainters, TheOverviewPainterStopsAtTheLastBlock)
{
    // Five mono blocks, one block a column: columns 0..3 draw, column 4 and on stay empty.
    std::vector<float> overview;
    // Each block is a pair, the minimum and then the maximum.
    for (int b = 0; b < 5; ++b) {
        overview.push_back(-0.5f);
        overview.push_back(0.5f);
    }
    CPixelBitmap bitmap(8, 40);
    bitmap.Clear();
    TWavePaintStyle style = Style(kOneChannel, kChannelsSeparate);
    style.zeroLine = kNoZeroLine;
    PaintOverviewWaveform(bitmap, CRect(0, 0, 8, 40), 0, 1, style, overview);
    // From -0.5 to 0.5 is 10 .. 30 in a lane of 40 rows, so row 29 is the last one covered.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 3)), std::make_pair(10, 29));
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 4)), std::make_pair(-1, -1));
    // Summed stereo: the lane takes the mean of the two channels' extremes.
    std::vector<float> stereo;
    // A stereo block holds the first channel's pair and then the second's: here -1 and 1, then 0
    // and 0.
    for (int b = 0; b < 3; ++b)
        for (float value : {-1.0f, 1.0f, 0.0f, 0.0f})
            stereo.push_back(value);
    bitmap.Clear();
    style.layout = kTwoChannels;
    style.mix = kChannelsSummed;
    PaintOverviewWaveform(bitmap, CRect(0, 0, 8, 40), 0, 1, style, stereo);
    // The means are (-1 + 0) / 2 = -0.5 and (1 + 0) / 2 = 0.5, hence the rows of the mono case
    // above.
    EXPECT_EQ(Extent(ColumnAlphas(bitmap, 0)), std::make_pair(10, 29));
}

// Several blocks a column paint as one block a column holding their joined minimum and maximum:
// both channels, each lane, summed or not.
TEST(WaveformPainters, OverviewColumnsJoinTheirBlocks)
{
    std::mt19937 random(2561);
    std::uniform_real_distribution<float> level(-1, 1);
    for (int round = 0; round < 40; ++round) {
        const bool stereo = round % 4 != 3;
        const size_t channels = stereo ? 2 : 1;
        const uint32_t width = 37, blocksPerColumn = uint32_t(2 + round % 9);
        // Enough for 38 full columns and one block over, while 37 are painted. The painter stops
        // at the last block, so this spare column keeps that stop out of the picture for both
        // bitmaps.
        const size_t blocks = size_t(blocksPerColumn) * (width + 1) + 1;
        std::vector<float> overview, joined;
        for (size_t i = 0; i < blocks * channels; ++i) {
            const float a = level(random), b = level(random);
            // Sorted, because the painter expects the minimum before the maximum.
            overview.push_back(std::min(a, b));
            overview.push_back(std::max(a, b));
        }
        for (size_t column = 0; column * blocksPerColumn + blocksPerColumn <= blocks; ++column)
            for (size_t c = 0; c < channels; ++c) {
                // Both start outside the range of the levels, so the first block replaces them.
                float low = 2, high = -2;
                for (size_t b = column * blocksPerColumn; b < (column + 1) * blocksPerColumn; ++b) {
                    // Blocks are interleaved by channel: the pair of block b and channel c begins
                    // at (b * channels + c) * 2.
                    low = std::min(low, overview[(b * channels + c) * 2]);
                    high = std::max(high, overview[(b * channels + c) * 2 + 1]);
                }
                joined.push_back(low);
                joined.push_back(high);
            }
        // Of each four rounds, 0 and 2 are stereo in separate lanes, 1 is stereo summed and 3 is
        // mono. The zoom goes through 1, 2 and 3, so columns cut at the lane edges are compared
        // too.
        const TWavePaintStyle style =
            Style(stereo ? kTwoChannels : kOneChannel, round % 2 ? kChannelsSummed : kChannelsSeparate, 1 + round % 3);
        CPixelBitmap many(width, 90), one(width, 90);
        many.Clear();
        one.Clear();
        PaintOverviewWaveform(many, CRect(0, 0, float(width), 90), 0, blocksPerColumn, style, overview);
        // The joined overview has one block a column, which makes its columns line up with those
        // of the first bitmap.
        PaintOverviewWaveform(one, CRect(0, 0, float(width), 90), 0, 1, style, joined);
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(ColumnAlphas(many, x), ColumnAlphas(one, x)) << "round " << round << ", column " << x;
    }
}

TEST(WaveformPainters, AnEmptyVisibleStartDrawsNothing)
{
    const std::vector<float> samples = {0.5f, 0.5f};
    CPixelBitmap bitmap(4, 20);
    bitmap.Clear();
    TWavePaintStyle style = Style(kOneChannel, kChannelsSeparate);
    style.zeroLine = kNoZeroLine;
    // The visible range starts at frame 5, past the two frames there are, so no column may draw.
    PaintSampleWaveform(bitmap, CRect(0, 0, 4, 20), 5, 9, style, samples);
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Extent(ColumnAlphas(bitmap, x)), std::make_pair(-1, -1));
}

// The sample painter and zero-crossing snapping read a sample's own 16- or 24-bit integers as
// they read the float copy the views once made of it: the same pixels and the same frames.
TEST(WaveformPainters, TheSampleOwnIntegersGiveThePixelsOfItsFloatCopy)
{
    struct Case
    {
        uint32_t depth;
        bool stereo;
    };
    for (const Case c : {Case{16, true}, Case{16, false}, Case{24, true}, Case{24, false}}) {
        // Names the depth and the channel count in a failure anywhere below.
        SCOPED_TRACE(std::to_string(c.depth) + (c.stereo ? " stereo" : " mono"));
        const int32_t frames = 20000;
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(44100, frames, c.stereo, c.depth));
        std::mt19937 random(int(c.depth) + c.stereo);
        const int32_t full = c.depth == 16 ? 32767 : 8388607;
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t channel = 1; channel <= (c.stereo ? 2 : 1); ++channel) {
                // Bursts up to full scale both ways, quiet stretches and exact zeros between.
                const double level = (f / 1000) % 3 == 0 ? 1.0 : (f / 1000) % 3 == 1 ? 0.01 : 0.0;
                // The second channel's sine runs at twice the speed, so mixed-up channels would
                // show. The added -1, 0 or 1 keeps the quiet and silent stretches switching sign,
                // which gives the snapping below crossings to choose between.
                const int32_t value =
                    int32_t(std::lround(level * std::sin(f * 0.01 * channel) * full)) + int32_t(random() % 3) - 1;
                // At full level the added 1 could leave the integer range, so the value is cut to
                // -32768 .. 32767 for 16 bits and likewise for 24.
                const int32_t clamped = std::clamp(value, -full - 1, full);
                c.depth == 16 ? sample->SetInt16(f, int16_t(clamped), channel) : sample->SetInt24(f, clamped, channel);
            }
        // The float copy is interleaved, whereas ReadFloatRun delivers one channel at a time and
        // counts channels from 1.
        std::vector<float> copy(size_t(frames) * (c.stereo ? 2 : 1));
        std::vector<float> run(static_cast<size_t>(frames));
        for (int32_t channel = 1; channel <= (c.stereo ? 2 : 1); ++channel) {
            sample->ReadFloatRun(0, frames, run.data(), channel);
            for (int32_t f = 0; f < frames; ++f)
                copy[size_t(f) * (c.stereo ? 2 : 1) + size_t(channel - 1)] = run[size_t(f)];
        }
        const CSampleFrames own(*sample);
        ASSERT_EQ(own.GetFrameCount(), frames);
        // The ranges cover the whole sample at about 206 frames a column, a start between two
        // frames, 10 frames spread over 97 columns, the sample's end, and a start before frame 0.
        // Zoom 3 cuts the loud bursts at the lane edges and brings out the quiet parts.
        for (int32_t mix : {kChannelsSeparate, kChannelsSummed})
            for (const auto& [start, end] :
                 {std::pair(0.0, 20000.0), std::pair(123.5, 3123.5), std::pair(999.0, 1009.0),
                  std::pair(19990.0, 20000.0), std::pair(-50.0, 400.0)}) {
                const TWavePaintStyle style = Style(c.stereo ? kTwoChannels : kOneChannel, mix, 3.0);
                CPixelBitmap fromOwn(97, 60), fromCopy(97, 60);
                fromOwn.Clear();
                fromCopy.Clear();
                PaintSampleWaveform(fromOwn, CRect(0, 0, 97, 60), start, end, style, own);
                PaintSampleWaveform(fromCopy, CRect(0, 0, 97, 60), start, end, style, copy);
                for (uint32_t x = 0; x < 97; ++x)
                    ASSERT_EQ(ColumnAlphas(fromOwn, x), ColumnAlphas(fromCopy, x))
                        << "column " << x << " of " << start << ".." << end << " mix " << mix;
            }
        // These frames fall in loud, quiet and silent stretches and beside their borders, such as
        // 999 and 1000. 19999 is the last frame and 25000 lies past the end, where both readings
        // must still agree.
        for (int32_t frame : {0, 5, 999, 1000, 1500, 2100, 2999, 10001, 19999, 25000})
            EXPECT_EQ(SnapToZeroCrossing(frame, own), SnapToZeroCrossing(frame, copy, c.stereo)) << frame;
    }
}

// Off-screen drawing into a white 32-bit bitmap.
class Offscreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        fBitmap = NSTrasko::CVRAMBitmap::Create32(60, 60);
        fOffscreen = std::make_unique<NSTrasko::COffscreen>(*fBitmap, NSTrasko::CPoint(0, 0));
        fContext = std::make_unique<NSTrasko::CDrawContext>(*fOffscreen);
        // White, so that whatever a test draws can be told from the background.
        fContext->FillRect(CRect(0, 0, 60, 60), CColor(255, 255, 255, 255));
    }
    void TearDown() override
    {
        // Taken down in reverse order: the context draws on the offscreen, and both need the
        // environment.
        fContext.reset();
        fOffscreen.reset();
        NSTrasko::DestroyDrawingEnvironment();
    }
    uint32_t At(int x, int y)
    {
        // The context is closed before the pixels are locked, and a new one is opened afterwards.
        // A test must therefore not hold on to *fContext across a call of At, and state set on the
        // context is lost with it.
        fContext.reset();
        NSTrasko::CConstLockedVRAMPixels pixels(*fBitmap);
        // Drops the alpha byte, so tests compare the colour alone.
        const uint32_t value = pixels.GetRow32(uint32_t(y))[x] & 0xFFFFFFu;
        fContext = std::make_unique<NSTrasko::CDrawContext>(*fOffscreen);
        return value;
    }

    NSTrasko::CBitmapCacheFetcher fFetcher;
    std::unique_ptr<NSTrasko::CVRAMBitmap> fBitmap;
    std::unique_ptr<NSTrasko::COffscreen> fOffscreen;
    std::unique_ptr<NSTrasko::CDrawContext> fContext;
};

TEST_F(Offscreen, ShadingRoundsBothEndsUp)
{
    // 10 frames over 20 pixels from x 10: frame 1.25 is x 12.5 -> 13, frame 3.1 is x 16.2 -> 17.
    ShadeFrameRange(*fContext, 1.25, 3.1, 0, 10, CRect(10, 0, 30, 10), CColor(0, 0, 0, 255));
    EXPECT_EQ(At(12, 5), 0xFFFFFFu);
    EXPECT_EQ(At(13, 5), 0u);
    EXPECT_EQ(At(16, 5), 0u);
    EXPECT_EQ(At(17, 5), 0xFFFFFFu);
    // Clipped to the rectangle.
    ShadeFrameRange(*fContext, -5, 1, 0, 10, CRect(10, 20, 30, 30), CColor(0, 0, 0, 255));
    // Frame -5 would be x 0, but the rectangle starts at 10, so column 9 stays white.
    EXPECT_EQ(At(9, 25), 0xFFFFFFu);
    EXPECT_EQ(At(10, 25), 0u);
}

TEST_F(Offscreen, JoinedShadingDrawsTheSamePixelsAsOneFillARange)
{
    // Abutting, overlapping, clipped and empty ranges at half alpha, where a second blend shows.
    const double ranges[][2] = {{-3, 2}, {2, 5.5}, {5.5, 8}, {7, 12}, {12, 12}, {20, 31}, {31, 40}, {58, 70}};
    // 60 frames over 56 columns, so range ends mostly fall between pixels. Frame 7 is at 8.53 and
    // rounds up to 9, frame 8 is at 9.47 and rounds up to 10: the ranges 5.5 .. 8 and 7 .. 12
    // share column 9 alone.
    const CRect rect(2, 0, 58, 10);
    const CColor colour(0, 0, 0, 128);
    for (const auto& r : ranges)
        ShadeFrameRange(*fContext, r[0], r[1], 0, 60, rect, colour);
    // Kept before the bitmap is whitened for the second way of drawing.
    std::vector<uint32_t> separate;
    for (int x = 0; x < 60; ++x)
        separate.push_back(At(x, 5));
    fContext->FillRect(CRect(0, 0, 60, 60), CColor(255, 255, 255, 255));
    // Created after the last At of the loop above, since each of those calls replaces the context
    // it refers to.
    CFrameRangeShading shading(*fContext, 0, 60, rect, colour);
    for (const auto& r : ranges)
        shading.Add(r[0], r[1]);
    // Has to come before the pixels are read: At closes the context that the shading draws on.
    shading.Finish();
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(At(x, 5), separate[size_t(x)]) << x;
    EXPECT_NE(separate[9], separate[3]); // pixel 9 lies in two ranges: blended twice
}

// The navigator's pictures are grey at a quarter opacity, so a pixel drawn twice shows darker: each
// frame is compared with its pieces drawn one by one where they belong.
TEST_F(Offscreen, BitmapFramesKeepCornersWholeAndTileOnlyPiecesThatFitTheirStrip)
{
    const auto picture = [](int16_t id) { return NSTrasko::MakePNGBitmapID(id); };
    const NSTrasko::CBitmapID corner = picture(16011); // 8 x 8
    const NSTrasko::CBitmapID wide = picture(16012);   // 26 x 8
    const NSTrasko::CBitmapID tall = picture(16010);   // 8 x 17
    const NSTrasko::CBitmapID line = picture(16008);   // 1 x 34
    // A piece is cut from the picture's top left corner and drawn unscaled at x, y.
    struct TPiece
    {
        NSTrasko::CBitmapID id;
        float x, y, width, height;
    };
    struct TCase
    {
        const char* what;
        CRect rect;
        TFrameBitmaps set;
        std::vector<TPiece> expected;
    };
    // The nine pictures go row by row: top left, top, top right, left, centre, right, bottom left,
    // bottom, bottom right; an empty ID leaves its place out. In the first case the right corners
    // start at 20 - 8 = 12. In the second the top strip is 8 high, but its picture is 8 x 17. In
    // the third the left edge takes 34 + 9 = 43 rows, and the centre, 19 x 43, is tiled as 8 + 8 +
    // 3 by five times 8 and a rest of 3.
    const TCase cases[] = {
        {"smaller than two corners: the top edge is left out, the corners overlap at full size",
         CRect(10, 10, 20, 20),
         {corner, wide, corner, NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), corner,
          NSTrasko::CBitmapID(), corner},
         {{corner, 10, 10, 8, 8}, {corner, 12, 10, 8, 8}, {corner, 12, 12, 8, 8}, {corner, 10, 12, 8, 8}}},
        {"an edge matching neither side of its strip is not drawn",
         CRect(5, 25, 45, 55),
         {corner, tall, NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID(),
          NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID()},
         {{corner, 5, 25, 8, 8}}},
        {"an edge as wide as its strip is tiled down and cut at the bottom; the centre tiles the rest",
         CRect(30, 5, 50, 48),
         {NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), line, corner, NSTrasko::CBitmapID(),
          NSTrasko::CBitmapID(), NSTrasko::CBitmapID(), NSTrasko::CBitmapID()},
         {{line, 30, 5, 1, 34},   {line, 30, 39, 1, 9},   {corner, 31, 5, 8, 8},  {corner, 39, 5, 8, 8},
          {corner, 47, 5, 3, 8},  {corner, 31, 13, 8, 8}, {corner, 39, 13, 8, 8}, {corner, 47, 13, 3, 8},
          {corner, 31, 21, 8, 8}, {corner, 39, 21, 8, 8}, {corner, 47, 21, 3, 8}, {corner, 31, 29, 8, 8},
          {corner, 39, 29, 8, 8}, {corner, 47, 29, 3, 8}, {corner, 31, 37, 8, 8}, {corner, 39, 37, 8, 8},
          {corner, 47, 37, 3, 8}, {corner, 31, 45, 8, 3}, {corner, 39, 45, 8, 3}, {corner, 47, 45, 3, 3}}},
    };
    for (const TCase& c : cases) {
        fContext->FillRect(CRect(0, 0, 60, 60), CColor(255, 255, 255, 255));
        DrawBitmapFrame(*fContext, c.rect, c.set);
        auto reference = NSTrasko::CVRAMBitmap::Create32(60, 60);
        {
            NSTrasko::COffscreen offscreen(*reference, NSTrasko::CPoint(0, 0));
            NSTrasko::CDrawContext context(offscreen);
            context.FillRect(CRect(0, 0, 60, 60), CColor(255, 255, 255, 255));
            for (const TPiece& p : c.expected)
                context.DrawBitmapPart(p.x, p.y, p.id, 0, 0, p.width, p.height);
        }
        // Closed so that the finished bitmap can be locked, and opened again for the next case.
        fContext.reset();
        {
            NSTrasko::CConstLockedVRAMPixels drawn(*fBitmap);
            NSTrasko::CConstLockedVRAMPixels wanted(*reference);
            for (uint32_t y = 0; y < 60; ++y)
                for (uint32_t x = 0; x < 60; ++x)
                    ASSERT_EQ(drawn.GetRow32(y)[x] & 0xFFFFFFu, wanted.GetRow32(y)[x] & 0xFFFFFFu)
                        << c.what << " at " << x << ", " << y;
        }
        fContext = std::make_unique<NSTrasko::CDrawContext>(*fOffscreen);
    }
}

// The rows of column x that are not white.
std::vector<int> InkedRows(const std::function<uint32_t(int, int)>& at, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < 60; ++y)
        if (at(x, y) != 0xFFFFFF)
            rows.push_back(y);
    return rows;
}

// Two lanes drawn apart give two scales of floor(height / 2) - 8 rows, the second 16 rows below the
// end of the first; one lane, or two summed, one scale over the whole height. Column right - 2 holds
// the centre tick and the label ticks only.
TEST_F(Offscreen, AmplitudeScalesSitInTheirLanes)
{
    // The scales write numbers, and the classic locale keeps them independent of the machine's
    // settings.
    NSTextPackage::InitNumberFormatting(std::locale::classic());
    const CRect rect(10, 2, 50, 60); // 58 rows: two scales of 21 rows, at 2 and at 2 + 21 + 16 = 39
    const auto at = [&](int x, int y) { return At(x, y); };
    DrawAmplitudeScales(*fContext, rect, kTwoChannels, kChannelsSeparate, true, 1.0);
    // First: centre 12, labels at 2 and 23, 7 and 17, 9 and 15. Second: centre 49, labels at 39 and
    // 60 (below the bitmap), 44 and 54, 46 and 52.
    EXPECT_EQ(InkedRows(at, 48), (std::vector<int>{2, 7, 9, 12, 15, 17, 23, 39, 44, 46, 49, 52, 54}));
    EXPECT_EQ(InkedRows(at, 51), std::vector<int>{}); // nothing right of the scale

    // One channel, and two channels summed, must both give the single scale.
    for (const auto& [layout, mix] :
         {std::pair(kOneChannel, kChannelsSeparate), std::pair(kTwoChannels, kChannelsSummed)}) {
        fContext->FillRect(CRect(0, 0, 60, 60), CColor(255, 255, 255, 255));
        DrawAmplitudeScales(*fContext, rect, layout, mix, true, 1.0);
        // Centre 31, labels at 2 and 60, 16 and 45, 23 and 38.
        EXPECT_EQ(InkedRows(at, 48), (std::vector<int>{2, 16, 23, 31, 38, 45})) << layout << " " << mix;
    }
}

TEST_F(Offscreen, MarkersDrawLineGlowAndPicture)
{
    const CRect area(0, 2, 60, 60);
    DrawMarkerAt(*fContext, kMarkerSlice, 20, area, 20, kMarkerVariantDetail, true);
    EXPECT_EQ(At(20, 15), 0u); // the picture: 13 x 12 ending at the baseline, left at 20 - 6
    // The picture's top left pixel: the hot spot is 6, 11, so its top is at 20 - 11 = 9.
    EXPECT_EQ(At(14, 9), 0u);
    EXPECT_EQ(At(13, 15), 0xFFFFFFu);
    EXPECT_EQ(At(20, 40), 0x3B7AFFu); // the line below it
    EXPECT_EQ(At(21, 40), 0xFFFFFFu); // the glow is white
    // A muted slice: picture only.
    DrawMarkerAt(*fContext, kMarkerSliceMuted, 40, area, 20, kMarkerVariantDetail, true);
    // A muted slice has no line, so the column below its picture stays white.
    EXPECT_EQ(At(40, 40), 0xFFFFFFu);
    EXPECT_EQ(At(40, 15), 0u);
    // Inactive: the line at half alpha, the picture at half opacity.
    DrawMarkerAt(*fContext, kMarkerLeftLocator, 5, CRect(0, 30, 60, 60), 0, kMarkerVariantDetail, false);
    const uint32_t line = At(5, 50);
    // Red 35 at alpha 127 over white: 255 - 220 * 127 / 255 = 146, with 2 allowed for rounding.
    EXPECT_NEAR(int(line >> 16 & 0xFF), 255 - (255 - 35) * 127 / 255, 2);
    const uint32_t picture = At(7, 31);
    // A pixel with no blue, at half opacity over white, leaves about half of 255.
    EXPECT_NEAR(int(picture & 0xFF), 128, 2);
}

// Where a round's markers are drawn: the target's origin (off the corner every third round), the
// look, the markers' area and the pictures' baseline.
struct TMarkerScene
{
    NSTrasko::CPoint origin;
    bool active;
    CRect area;
    float baseline;
};
// Takes the caller's picker, so each scene continues that test's own random sequence and the two
// tests get different scenes.
template <class TPick>
TMarkerScene PickMarkerScene(int round, TPick&& pick)
{
    TMarkerScene scene;
    scene.origin = NSTrasko::CPoint(round % 3 == 1 ? float(pick(-4, 4)) : 0.f, round % 3 == 1 ? -2.f : 0.f);
    scene.active = round % 4 != 3;
    // The ranges do not overlap, so the area is at least 74 x 32, and a baseline of 20 to 30 lies
    // inside it in every round.
    scene.area = CRect(float(pick(0, 6)), float(pick(2, 8)), float(pick(80, 125)), float(pick(40, 95)));
    scene.baseline = float(pick(20, 30));
    return scene;
}

// Many markers drawn at once give the pixels of drawing them one by one: crowded and sparse,
// every kind, active and inactive, clipped, over an origin off the bitmap's corner, and at
// positions between pixels.
TEST(MarkerRun, DrawsThePixelsOfMarkersDrawnOneByOne)
{
    NSViewsTest::RegisterViewPictures();
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    std::mt19937 random(36);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr uint32_t kW = 120, kH = 90;
    for (int round = 0; round < 60; ++round) {
        const auto [origin, active, area, baseline] = PickMarkerScene(round, pick);
        std::vector<TMarkerPlace> markers;
        // Even rounds are sparse with at most 12 markers, odd ones put 60 to 200 on about 127
        // positions, so pictures and lines overlap heavily.
        const int count = round % 2 == 0 ? pick(0, 12) : pick(60, 200);
        // Kind 9 has no picture in the table and is mixed in as well. In one round of seven all of
        // these markers sit half a pixel off.
        for (int i = 0; i < count; ++i)
            markers.push_back({pick(0, 9), float(pick(-3, int(kW) + 3)) + (round % 7 == 5 ? 0.5f : 0.f)});
        if (round % 6 == 4) // far outside: only the columns on the bitmap are worked out
            markers.push_back({kMarkerSlice, round % 12 == 4 ? -1e7f : 1e7f});
        // Where markers overlap, their order decides which is on top, so lists sorted by position
        // are tried beside unsorted ones. The list is settled before either way of drawing sees
        // it.
        if (round % 5 == 2)
            std::sort(markers.begin(), markers.end(), [](auto& a, auto& b) { return a.x < b.x; });
        const CRect clip(float(pick(-5, 40)), float(pick(-5, 60)), float(pick(50, 130)), float(pick(61, 100)));
        const std::optional<CRect> clipped = round % 3 == 2 ? std::optional<CRect>(clip) : std::nullopt;

        std::vector<uint32_t> background(size_t(kW) * kH);
        for (uint32_t& p : background)
            p = uint32_t(random()) | (pick(0, 1) ? 0xFF000000u : 0u);
        std::vector<uint32_t> results[2];
        // Way 0 draws marker by marker and is the reference; way 1 hands over the whole list.
        for (int way = 0; way < 2; ++way)
            results[way] = DrawnPixels(background, kW, kH, origin, clipped, [&](NSTrasko::CDrawContext& context) {
                if (way == 0)
                    for (const TMarkerPlace& m : markers)
                        DrawMarkerAt(context, m.kind, m.x, area, baseline, kMarkerVariantDetail, active);
                else
                    DrawMarkers(context, markers, area, baseline, kMarkerVariantDetail, active);
            });
        for (size_t i = 0; i < results[0].size(); ++i)
            ASSERT_EQ(results[1][i], results[0][i]) << "round " << round << ", pixel " << i % kW << ", " << i / kW;
    }
    NSTrasko::DestroyDrawingEnvironment();
}

TEST(MarkerRun, FoldedFillsDrawThePixelsOfTheFillsAndThenTheBand)
{
    NSViewsTest::RegisterViewPictures();
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    std::mt19937 random(3737);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr uint32_t kW = 120, kH = 90;
    // Counts the rounds in which the fills were really folded in, for the check at the end.
    int folded = 0;
    for (int round = 0; round < 60; ++round) {
        const auto [origin, active, area, baseline] = PickMarkerScene(round, pick);
        std::vector<TMarkerPlace> markers;
        // Mostly crowded: with few markers the fills are not worth folding in.
        for (int i = round % 4 == 0 ? pick(1, 12) : pick(80, 200); i > 0; --i)
            markers.push_back({pick(0, 9), float(pick(-3, int(kW) + 3))});
        // Fills over whole columns, abutting, overlapping or apart, some outside the target.
        std::vector<CRect> fills;
        for (int i = pick(1, 5); i > 0; --i) {
            const float left = float(pick(-10, int(kW) + 5));
            fills.push_back(CRect(left, -1000, left + float(pick(1, 50)), 1000));
        }
        // Each fifth round is opaque, the others have an alpha of 1 to 254; a fully transparent
        // fill would prove nothing.
        const CColor colour(uint8_t(pick(0, 255)), uint8_t(pick(0, 255)), uint8_t(pick(0, 255)),
                            uint8_t(round % 5 == 0 ? 255 : pick(1, 254)));
        const float top = float(pick(0, 60)), bottom = top + float(pick(1, 40));
        std::optional<CRect> clip;
        if (round % 3 == 2)
            clip = CRect(float(pick(-5, 40)), float(pick(-5, 60)), float(pick(50, 130)), float(pick(61, 100)));
        std::vector<uint32_t> background(size_t(kW) * kH);
        for (uint32_t& p : background)
            p = uint32_t(random()) | (pick(0, 1) ? 0xFF000000u : 0u);

        bool foldedHere = false;
        const std::vector<uint32_t> got =
            DrawnPixels(background, kW, kH, origin, clip, [&](NSTrasko::CDrawContext& context) {
                CMarkerRun run(context, markers, area, baseline, kMarkerVariantDetail, active);
                // FoldFills may decline, and the shaded band is drawn after it accepts. A declined
                // round has nothing to compare and is skipped below.
                foldedHere = run.FoldFills(context, fills, colour);
                if (foldedHere)
                    run.DrawShadedBand(context, top, bottom);
            });
        if (!foldedHere)
            continue;
        ++folded;
        const std::vector<uint32_t> want =
            DrawnPixels(background, kW, kH, origin, clip, [&](NSTrasko::CDrawContext& context) {
                CMarkerRun run(context, markers, area, baseline, kMarkerVariantDetail, active);
                // The folded way changes nothing outside the rows of the band, so the plain fills
                // are limited to the rows shared by the request, the band and the area.
                const float rowsTop = std::max(top, run.GetBandTop()), rowsBottom = std::min(bottom, area.bottom);
                for (const CRect& fill : fills)
                    if (rowsTop < rowsBottom)
                        NSTrasko::BlendFillRect(context, CRect(fill.left, rowsTop, fill.right, rowsBottom), colour);
                // After the fills, because markers lie on top of the shading.
                run.DrawBand(context, top, bottom);
            });
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << "round " << round << ", pixel " << i % kW << ", " << i / kW;
    }
    // Without this the test would pass with every round skipped.
    EXPECT_GE(folded, 15); // the folded path is the one checked
    NSTrasko::DestroyDrawingEnvironment();
}

TEST(MarkerTable, SizesHotSpotsAndColours)
{
    struct Case
    {
        int32_t kind, variant;
        int16_t resource;
        int32_t width, height, hotX, hotY;
    };
    // Variant 1 gives the larger pictures of kinds 0 to 2 and variant 0 the small ones, while kind
    // 8 has its 13 x 12 picture in variant 0 too. The hot spot is the picture's pixel that sits on
    // the marker's position. Kinds 9 and -1 must give all zeros.
    const Case cases[] = {
        {0, 1, 17008, 15, 21, 7, 6},  {1, 1, 17004, 15, 13, 0, 2},  {2, 1, 17006, 15, 13, 14, 2},
        {3, 1, 13100, 13, 12, 6, 11}, {6, 1, 13121, 13, 13, 6, 11}, {8, 0, 13111, 13, 12, 6, 11},
        {0, 0, 17009, 5, 6, 2, 2},    {1, 0, 17005, 6, 5, 0, 0},    {2, 0, 17007, 6, 5, 5, 0},
        {9, 1, 0, 0, 0, 0, 0},        {-1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TMarkerPicture p = GetMarkerPicture(c.kind, c.variant);
        EXPECT_EQ(p.resource, c.resource) << c.kind;
        EXPECT_EQ((std::vector<int>{p.width, p.height, p.hotX, p.hotY}),
                  (std::vector<int>{c.width, c.height, c.hotX, c.hotY}))
            << c.kind;
    }
    // Alpha 0 means that no line is drawn for this kind.
    EXPECT_EQ(GetMarkerLineColour(kMarkerSliceMutedSelected).alpha, 0);
    EXPECT_EQ(GetMarkerLineColour(kMarkerSliceLocked), CColor(51, 108, 230, 255));
}

std::vector<std::u16string> Labels(const std::vector<TRulerTick>& ticks)
{
    std::vector<std::u16string> labels;
    for (const TRulerTick& tick : ticks)
        labels.push_back(tick.label);
    return labels;
}

class RulerTicks : public ::testing::Test
{
protected:
    // The labels are formatted numbers; the classic locale gives the point in 0.001 on any
    // machine.
    void SetUp() override { NSTextPackage::InitNumberFormatting(std::locale::classic()); }
};

TEST_F(RulerTicks, TimeRulerStepsAndLabels)
{
    // 44.1 kHz at 1 frame a pixel: a tick every millisecond, 44.1 pixels apart, from x 10.
    const CRect rect(0, 0, 200, 36);
    const auto ticks = GetTimeRulerTicks(rect, 0, 1, 44100);
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], (TRulerTick{10, kTickBar, u"0.000"}));
    // 10 + 44.1 = 54.1, cut to 54.
    EXPECT_EQ(ticks[1], (TRulerTick{54, kTickBar, u"0.001"}));
    EXPECT_EQ(ticks[2].label, u"0.002");
    // Minutes: 40 pixels hold 40 seconds, so a tick a minute; beyond a minute, every ten.
    const auto minutes = GetTimeRulerTicks(CRect(0, 0, 500, 36), 0, 44100, 44100);
    ASSERT_GE(minutes.size(), 2u);
    // At one second a pixel a minute is 60 pixels: 10 + 60 = 70.
    EXPECT_EQ(minutes[1], (TRulerTick{70, kTickBar, u"1 m"}));
    // At two seconds a pixel a minute would be 30 pixels, under the 40 that a step needs, so the
    // step grows to ten minutes: 10 + 300 = 310.
    const auto tens = GetTimeRulerTicks(CRect(0, 0, 500, 36), 0, 2 * 44100, 44100);
    ASSERT_GE(tens.size(), 2u);
    EXPECT_EQ(tens[1], (TRulerTick{310, kTickBar, u"10 m"}));
}

TEST_F(RulerTicks, SampleRulerStepsAndLabels)
{
    const auto ticks = GetSampleRulerTicks(CRect(0, 0, 200, 36), 3000, 100);
    // Ticks are 5000 frames or 50 pixels apart. 20k is at x 180; 25k would be at 230, beyond the
    // width of 200.
    EXPECT_EQ(Labels(ticks), (std::vector<std::u16string>{u"5k", u"10k", u"15k", u"20k"}));
    // The ruler starts at frame 3000, so 5000 is (5000 - 3000) / 100 = 20 pixels after the start
    // at x 10.
    EXPECT_EQ(ticks[0].x, 10 + 20);
    // At one frame a pixel 0 is at x 10 and 50 at x 60; 100 would be at 110, outside the
    // rectangle.
    EXPECT_EQ(Labels(GetSampleRulerTicks(CRect(0, 0, 100, 36), 0, 1)), (std::vector<std::u16string>{u"0", u"50"}));
}

TEST_F(RulerTicks, BeatRulerShowsSixteenthsBeatsOrBars)
{
    TBeatRulerSpan span;
    span.loopStart = 0;
    span.loopEnd = 88200;
    span.loopLength = 88200;
    span.framesPerPixel = 100;
    const auto ticks = GetBeatRulerTicks(CRect(0, 0, 1000, 36), span);
    // One bar of 16 sixteenths, each 88200 / 16 = 5512.5 frames or about 55 pixels.
    ASSERT_EQ(ticks.size(), 16u); // none at the loop end
    EXPECT_EQ(ticks[0], (TRulerTick{0, kTickBar, u"1.1"}));
    // A sixteenth between two beats has a tick and no label. Unlike the other rulers, this one
    // starts at x 0.
    EXPECT_EQ(ticks[1], (TRulerTick{55, kTickSixteenth, u""}));
    // Four sixteenths are 22050 frames, 220.5 pixels, cut to 220.
    EXPECT_EQ(ticks[4], (TRulerTick{220, kTickBeat, u"1.2"}));
    EXPECT_EQ(ticks[12].label, u"1.4");
    // Zoomed out: beats, then bars.
    span.framesPerPixel = 400;
    // A sixteenth would now be under 14 pixels, a beat is still about 55.
    EXPECT_EQ(Labels(GetBeatRulerTicks(CRect(0, 0, 1000, 36), span)),
              (std::vector<std::u16string>{u"1.1", u"1.2", u"1.3", u"1.4"}));
    // Four bars at 1000 frames a pixel: a beat is 22 pixels and a bar 88, so bars alone remain and
    // their labels lose the beat.
    span.bars = 4;
    span.loopEnd = span.loopLength = 4 * 88200;
    span.framesPerPixel = 1000;
    EXPECT_EQ(Labels(GetBeatRulerTicks(CRect(0, 0, 1000, 36), span)),
              (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
    // A loop of no length draws nothing.
    span.bars = 0;
    EXPECT_TRUE(GetBeatRulerTicks(CRect(0, 0, 1000, 36), span).empty());
    // A bar of twelve beats: the tenth beat is 1.10, not the next bar's 2.0.
    span.bars = 2;
    span.beatsPerBar = 12;
    span.beatUnit = 8;
    span.loopEnd = span.loopLength = 2 * 12 * 5000;
    span.framesPerPixel = 100;
    const auto twelve = Labels(GetBeatRulerTicks(CRect(0, 0, 2000, 36), span));
    // Labels returns one entry for each tick, so 24 means two bars of twelve beats and no
    // sixteenths between, which would add empty labels.
    ASSERT_EQ(twelve.size(), 24u);
    EXPECT_EQ(twelve[8], u"1.9");
    EXPECT_EQ(twelve[9], u"1.10");
    EXPECT_EQ(twelve[11], u"1.12");
    // Entry 12 opens the second bar, and entry 21 is that bar's tenth beat: 12 + 9.
    EXPECT_EQ(twelve[12], u"2.1");
    EXPECT_EQ(twelve[21], u"2.10");
}

TEST_F(RulerTicks, AmplitudeLabelsFollowTheZoom)
{
    const CRect rect(0, 10, 30, 110); // half 50
    // The middle is row 60. Half the amplitude is -6 and lies 25 rows away, at 35 and 85; a
    // quarter is -12 and lies 12.5 away, at 47.5 and 72.5, cut to 47 and 72.
    EXPECT_EQ(GetAmplitudeScaleLabels(rect, 1.0),
              (std::vector<TScaleLabel>{{10, 0}, {110, 0}, {35, -6}, {85, -6}, {47, -12}, {72, -12}}));
    const auto zoomed = GetAmplitudeScaleLabels(rect, 2.0);
    ASSERT_EQ(zoomed.size(), 6u);
    // At zoom 2 the edges show half of full scale, so each label drops by 6: the outer pair from 0
    // to -6, the inner one from -12 to -18.
    EXPECT_EQ(zoomed[0].decibels, -6);
    EXPECT_EQ(zoomed[5].decibels, -18);
}

} // namespace
