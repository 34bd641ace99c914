/*
 * Turns audio into one vertical span per pixel column and paints the shading, frame and markers
 * that go with it. The Spans functions do the arithmetic, and their Paint counterparts only write
 * the result into a bitmap. Frame ranges go through one rounding helper, so neighbouring shades
 * meet exactly. Markers are drawn singly or as a run, whose constructor plans a band of rows that
 * all look alike; DrawBand fills that band in one pass, and DrawRest paints the rows above it, or
 * everything when no band could be planned.
 */
#include "app/views/WaveformPainters.h"

#include "app/views/Markers.h"
#include "app/views/WaveformMapping.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"
#include "gui/graphics/PixelOperations.h"
#include "gui/graphics/CLumso.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

// Rows count from 0 at the top and leave out rect.top. Mono data leaves both two and summed false;
// stereo data sets at most one of them.
struct TLanes
{
    bool two{false};     // two lanes, one per channel
    bool summed{false};  // two channels drawn as one lane
    bool stereo{false};  // the data holds two channels
    double height{0};    // of one lane
    double secondTop{0}; // where the second lane starts
};

// Two lanes share the height with a gap between them. At height 100 the narrow gap gives lanes of
// 50 - 1 = 49 rows with the second at 51, the other 42 rows and 58. An odd height puts its spare
// row in the gap: 101 gives 49 and 52.
TLanes GetLanes(const CRect& rect, const TWavePaintStyle& style)
{
    TLanes lanes;
    lanes.stereo = style.layout == kTwoChannels;
    lanes.summed = lanes.stereo && style.mix == kChannelsSummed;
    lanes.two = lanes.stereo && style.mix == kChannelsSeparate;
    const double height = std::floor(double(rect.GetHeight()));
    lanes.height = height;
    if (lanes.two)
        lanes.height = std::floor(height / 2) - (style.laneGap == kLaneGapNarrow ? 1 : 8);
    lanes.secondTop = height - lanes.height;
    return lanes;
}

void PaintZeroLines(CColumnSpans& spans, const TLanes& lanes, const TWavePaintStyle& style)
{
    if (style.zeroLine != kZeroLine)
        return;
    const float width = float(spans.GetWidth());
    const float row = float(std::floor(lanes.height / 2));
    spans.AddFill(CRect(0, row, width, row + 1), style.zeroLineColour);
    if (lanes.two) {
        // Counted up from the bottom edge, as the first line is counted down from the top. With
        // lanes of 42 rows at height 100 the two fall on rows 21 and 58 + 42 - 21 = 79.
        const float second = float(lanes.secondTop + lanes.height) - row;
        spans.AddFill(CRect(0, second, width, second + 1), style.zeroLineColour);
    }
}

// One lane's column from a joined (lower, upper) pair in -1 .. 1.
void PaintColumn(CColumnSpans& spans, int32_t lane, uint32_t x, double lower, double upper, double h, double offset,
                 const CColor& colour)
{
    // Rows grow downwards, so +1 maps to row 0 and -1 to row h: at h = 100 the pair (0, 0.5) gives
    // bottom 50 and top 25.
    double top = h - (upper + 1) / 2 * h;
    double bottom = h - (lower + 1) / 2 * h;
    // A constant level would have no height and vanish, so it is widened to half a row around its
    // middle: row 50 becomes 49.75 to 50.25.
    if (bottom - top < 0.5) {
        const double shortfall = 0.5 - (bottom - top);
        top -= shortfall / 2;
        bottom += shortfall / 2;
    }
    // The widening can push a full-scale level over an edge. The span is moved back whole, not
    // cut: -0.25 to 0.25 becomes 0 to 0.5.
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    if (bottom > h) {
        top -= bottom - h;
        bottom = h;
    }
    spans.SetSpan(lane, x, float(top + offset), float(bottom + offset), colour);
}

// The clamp keeps zoomed peaks in the range PaintColumn expects: 0.4 at zoom 4 gives 1, not 1.6.
double Scaled(double value, double zoom) { return std::clamp(value * zoom, -1.0, 1.0); }

struct TMinMax
{
    float min{0};
    float max{0};
};

// A stereo block's (minimum, maximum) pairs, left then right.
using TBlockLanes = float __attribute__((vector_size(16)));
using TBlockMask = int32_t __attribute__((vector_size(16)));
// An all-ones lane picks the first choice of ?: and a zero lane the second, so lanes 0 and 2 take
// minima and lanes 1 and 3 maxima.
const TBlockMask kMinimumLanes = {-1, 0, -1, 0};

} // namespace

void PaintOverviewWaveform(CPixelBitmap& bitmap, const CRect& rect, double firstBlock, double blocksPerPixel,
                           const TWavePaintStyle& style, const std::vector<float>& overview)
{
    bitmap.Write(OverviewWaveformSpans(bitmap.GetWidth(), bitmap.GetHeight(), rect, firstBlock, blocksPerPixel, style,
                                       overview));
}

void PaintSampleWaveform(CPixelBitmap& bitmap, const CRect& rect, double start, double end,
                         const TWavePaintStyle& style, const CSampleFrames& samples)
{
    bitmap.Write(SampleWaveformSpans(bitmap.GetWidth(), bitmap.GetHeight(), rect, start, end, style, samples));
}

void PaintSampleWaveform(CPixelBitmap& bitmap, const CRect& rect, double start, double end,
                         const TWavePaintStyle& style, const std::vector<float>& samples)
{
    PaintSampleWaveform(bitmap, rect, start, end, style, CSampleFrames(samples, style.layout == kTwoChannels));
}

// Each column covers the blocks from its b0 to just before the next column's: at 2.5 blocks a
// pixel, columns 0 and 1 take blocks 0 to 1 and 2 to 4. Their extremes are merged, averaged if
// summed, scaled and joined to the column before.
CColumnSpans OverviewWaveformSpans(uint32_t bitmapWidth, uint32_t bitmapHeight, const CRect& rect, double firstBlock,
                                   double blocksPerPixel, const TWavePaintStyle& style,
                                   const std::vector<float>& overview)
{
    CColumnSpans spans(bitmapWidth, bitmapHeight);
    const TLanes lanes = GetLanes(rect, style);
    PaintZeroLines(spans, lanes, style);
    const int64_t pairs = int64_t(overview.size() / 2);
    const int64_t blocks = lanes.stereo ? pairs / 2 : pairs;
    // Also the bound for reads: b0 stays below it and b1 is capped at it, so with firstBlock at 0
    // or more the indexes stay inside the data. An empty overview gives -1, and the first column
    // ends the loop.
    const int64_t last = blocks - 1;
    const uint32_t width = std::min<uint32_t>(uint32_t(std::max(0.0f, rect.GetWidth())), spans.GetWidth());
    const int64_t first = int64_t(firstBlock);
    const size_t stride = lanes.stereo ? 4 : 2;
    // Start values far outside -1 .. 1 leave the first column unjoined: min(low, 1000) is low and
    // max(high, -1000) is high.
    double previousLower[2] = {-1000, -1000};
    double previousUpper[2] = {1000, 1000};
    for (uint32_t x = 0; x < width; ++x) {
        const int64_t b0 = first + int64_t(double(x) * blocksPerPixel);
        if (b0 >= last)
            break;
        const int64_t b1 = std::min(first + int64_t(double(x + 1) * blocksPerPixel), last);
        // Zoomed in, several columns fall in one block: at 0.5 blocks a pixel, column 0 has b0 =
        // b1 = 0. It still has to take one block.
        const int64_t stop = std::max(b1, b0 + 1);
        TMinMax channel[2];
        if (lanes.stereo) {
            // Both channels' pairs at once: std::min and std::max lane by lane.
            TBlockLanes joined, block;
            // memcpy asks nothing of the vector's alignment, which a direct load of a 16-byte type
            // would. Four floats are exactly one stereo block, in step with the stride.
            std::memcpy(&joined, overview.data() + size_t(b0) * stride, sizeof joined);
            for (int64_t b = b0 + 1; b < stop; ++b) {
                std::memcpy(&block, overview.data() + size_t(b) * stride, sizeof block);
                const TBlockLanes lower = block < joined ? block : joined, upper = joined < block ? block : joined;
                joined = kMinimumLanes ? lower : upper;
            }
            channel[0] = {joined[0], joined[1]};
            channel[1] = {joined[2], joined[3]};
        } else {
            const float* pair = overview.data() + size_t(b0) * stride;
            channel[0] = {pair[0], pair[1]};
            for (int64_t b = b0 + 1; b < stop; ++b) {
                pair = overview.data() + size_t(b) * stride;
                channel[0].min = std::min(channel[0].min, pair[0]);
                channel[0].max = std::max(channel[0].max, pair[1]);
            }
        }
        // Averaging the extremes gives an outer bound, not the envelope of the mix: two opposite
        // signals of -0.5 .. 0.5 still show as -0.5 .. 0.5.
        if (lanes.summed)
            channel[0] = {(channel[0].min + channel[1].min) / 2, (channel[0].max + channel[1].max) / 2};
        for (int lane = 0; lane < (lanes.two ? 2 : 1); ++lane) {
            const double low = Scaled(channel[lane].min, style.zoom);
            const double high = Scaled(channel[lane].max, style.zoom);
            // Stretches the span to touch the one before, so steep slopes leave no holes: after
            // 0.5 .. 0.7, a column of 0.1 .. 0.2 becomes 0.1 .. 0.5. The stretched, scaled span is
            // what the next column sees.
            const double lower = std::min(low, previousUpper[lane]);
            const double upper = std::max(high, previousLower[lane]);
            previousLower[lane] = lower;
            previousUpper[lane] = upper;
            PaintColumn(spans, lane, x, lower, upper, lanes.height, lane == 0 ? 0 : lanes.secondTop, style.lineColour);
        }
    }
    return spans;
}

CColumnSpans SampleWaveformSpans(uint32_t bitmapWidth, uint32_t bitmapHeight, const CRect& rect, double start,
                                 double end, const TWavePaintStyle& style, const CSampleFrames& samples)
{
    CColumnSpans spans(bitmapWidth, bitmapHeight);
    const TLanes lanes = GetLanes(rect, style);
    PaintZeroLines(spans, lanes, style);
    const int channels = lanes.stereo ? 2 : 1;
    const int64_t frames = samples.GetFrameCount();
    const uint32_t width = std::min<uint32_t>(uint32_t(std::max(0.0f, rect.GetWidth())), spans.GetWidth());
    int64_t previousEnd = int64_t(start);
    bool haveValue = false;
    float lastValue[2] = {0, 0};
    TMinMax previous[2];
    for (uint32_t x = 0; x < width; ++x) {
        // Each column reads from where the last one stopped up to this rounded end. If columns end
        // at frames 2.5, 5 and 7.5, e is 3, 5 and 8, and they read 3, 2 and 3 frames, none twice
        // and none skipped.
        const int64_t e =
            int64_t(std::ceil(PixelToFrameExact(rect, double(rect.left) + x + 1, start, end, 0, double(frames))));
        TMinMax channel[2];
        // previousEnd moves only in this branch, so a column without a new frame leaves it for a
        // later column to start from.
        if (e > previousEnd && previousEnd >= 0) {
            for (int c = 0; c < channels; ++c) {
                samples.GetExtremes(previousEnd, e, c, channel[c].min, channel[c].max);
                lastValue[c] = samples.Get(e - 1, c);
            }
            previousEnd = e;
            // The first column serves as its own predecessor, so the join below leaves its
            // extremes as they are.
            if (!haveValue) {
                previous[0] = channel[0];
                previous[1] = channel[1];
            }
            haveValue = true;
        } else if (haveValue) {
            // Zoomed in past one frame a column: the last level again, a flat step.
            for (int c = 0; c < channels; ++c)
                channel[c] = {lastValue[c], lastValue[c]};
        } else {
            continue; // nothing read yet: no data for this column
        }
        // Mixing is done on copies, because previous has to keep the channels apart for the next
        // column.
        TMinMax shown[2] = {channel[0], channel[1]};
        TMinMax before[2] = {previous[0], previous[1]};
        if (lanes.summed) {
            shown[0] = {(channel[0].min + channel[1].min) / 2, (channel[0].max + channel[1].max) / 2};
            before[0] = {(previous[0].min + previous[1].min) / 2, (previous[0].max + previous[1].max) / 2};
        }
        for (int lane = 0; lane < (lanes.two ? 2 : 1); ++lane) {
            // The join uses the previous column's own extremes, not its stretched span as
            // OverviewWaveformSpans does. If the last column read 0.1 .. 0.2 but was drawn up to
            // 0.5, a column at 0.6 .. 0.7 reaches down to 0.2 here and to 0.5 there.
            const double lower = Scaled(std::min(shown[lane].min, before[lane].max), style.zoom);
            const double upper = Scaled(std::max(shown[lane].max, before[lane].min), style.zoom);
            PaintColumn(spans, lane, x, lower, upper, lanes.height, lane == 0 ? 0 : lanes.secondTop, style.lineColour);
        }
        previous[0] = channel[0];
        previous[1] = channel[1];
    }
    return spans;
}

namespace {

// The pixels of [from, to) within the rectangle, both ends rounded up.
CRect ShadedSpan(double from, double to, double start, double end, const CRect& rect)
{
    // Rounding both ends the same way gives touching ranges one shared edge: with a border at
    // 10.3, one shade stops at 11 and the next starts there, so a translucent colour is not
    // blended twice on that column. A range outside the rectangle comes back with left at or past
    // right, which the callers test.
    const double x1 = std::ceil(FrameToXExact(rect, from, start, end));
    const double x2 = std::ceil(FrameToXExact(rect, to, start, end));
    return CRect(float(std::max(x1, double(rect.left))), rect.top, float(std::min(x2, double(rect.right))),
                 rect.bottom);
}

} // namespace

void ShadeFrameRange(NSTrasko::CDrawContext& context, double from, double to, double start, double end,
                     const CRect& rect, const CColor& colour)
{
    const CRect shade = ShadedSpan(from, to, start, end, rect);
    if (shade.left < shade.right && shade.top < shade.bottom)
        NSTrasko::BlendFillRect(context, shade, colour);
}

// Holds back one span and lengthens it while the next range starts where it ended, so a row of
// touching ranges becomes one rectangle. The last span stays pending until Finish, and a range
// that covers no column changes nothing.
void CFrameRangeShading::Add(double from, double to)
{
    const CRect shade = ShadedSpan(from, to, fStart, fEnd, fRect);
    if (!(shade.left < shade.right && shade.top < shade.bottom))
        return;
    // Exact comparison works because both edges come from the same rounding and the same limits.
    if (fOpen && shade.left == fRight) {
        fRight = shade.right;
        return;
    }
    Finish();
    fOpen = true;
    fLeft = shade.left;
    fRight = shade.right;
}

void CFrameRangeShading::Finish()
{
    // With a list to fill, the rectangle is collected there and nothing is drawn; fContext is used
    // only without one.
    if (fOpen && fInto)
        fInto->push_back(CRect(fLeft, fRect.top, fRight, fRect.bottom));
    else if (fOpen)
        NSTrasko::BlendFillRect(*fContext, CRect(fLeft, fRect.top, fRight, fRect.bottom), fColour);
    fOpen = false;
}

void ShadeSilence(NSTrasko::CDrawContext& context, double start, double end, double from, double to, const CRect& rect)
{
    // The view's start and end come before the range in this signature but after it in
    // ShadeFrameRange. All four are doubles, so a mix-up would still compile.
    ShadeFrameRange(context, from, to, start, end, rect, CColor(255, 255, 255, 180));
}

CRect DrawWaveViewFrame(NSTrasko::CDrawContext& context, const CRect& bounds, bool active)
{
    NSTrasko::DrawListBoxFrame(context, bounds, active, false, true);
    CRect inside = bounds;
    inside.Inset(NSTrasko::GetListBoxFrameInset());
    return inside;
}

void DrawChannelSeparator(NSTrasko::CDrawContext& context, const CRect& rect)
{
    // The row lies in the gap between the lanes: at height 100 it is 50 - 8 + 7 = 49, inside both
    // the wide gap of rows 42 to 57 and the narrow one of rows 49 and 50.
    const float band = rect.top + std::floor(rect.GetHeight() / 2) - 8;
    const float row = band + 7;
    NSTrasko::BlendFillRect(context, CRect(rect.left, row, rect.right, row + 1), CColor(0, 0, 0, 64));
}

NSTrasko::CBitmapID GetMarkerBitmap(int32_t kind, int32_t variant, NSTrasko::CPoint& hotSpot)
{
    // The hot spot is set even for a marker without a picture, since the line's start still
    // depends on it.
    const TMarkerPicture picture = GetMarkerPicture(kind, variant);
    hotSpot = NSTrasko::CPoint(float(picture.hotX), float(picture.hotY));
    if (picture.resource == 0)
        return NSTrasko::CBitmapID();
    return NSTrasko::MakePNGBitmapID(picture.resource);
}

void DrawMarkerAt(NSTrasko::CDrawContext& context, int32_t kind, float x, const CRect& rect, float baseline,
                  int32_t variant, bool active)
{
    const TMarkerPicture picture = GetMarkerPicture(kind, variant);
    NSTrasko::CPoint hot;
    const NSTrasko::CBitmapID id = GetMarkerBitmap(kind, variant, hot);
    CColor line = GetMarkerLineColour(kind);
    // x is the line's column, and the picture is shifted so that its hot spot falls there. Top
    // markers hang from the rectangle's top; the others stand with their lower edge on the
    // baseline.
    const float left = x - hot.x;
    const float top = IsTopMarker(kind) ? rect.top : baseline - float(picture.height);
    const float y0 = top + hot.y;
    // The white glow is three pixels wide with a quarter of the line's alpha, 63 for 255. It comes
    // before the halving below, so an inactive marker keeps its full glow. PlanLayers and
    // DrawAboveDirect repeat these steps and must stay in step with them.
    NSTrasko::BlendFillRect(context, CRect(x - 1, y0, x + 2, rect.bottom), CColor(255, 255, 255, line.alpha / 4));
    if (!active)
        line.alpha = uint8_t(line.alpha / 2);
    if (line.alpha != 0)
        context.DrawLine(x, y0, x, rect.bottom - 1, line, 1);
    if (id.IsNone() || NSTrasko::GetBitmapSize(id).width == 0)
        return;
    if (active) {
        context.DrawBitmap(left, top, id);
    } else if (NSTrasko::CABCImage* image = NSTrasko::FetchBitmap(id)) {
        if (auto* bitmap = dynamic_cast<NSTrasko::CVRAMBitmap*>(image)) {
            const auto faded = NSTrasko::CreateFadedBitmap(*bitmap, 127);
            context.DrawImage(left, top, *faded);
        }
    }
}

namespace {

// The blends one column of the markers' band takes, in order; an opaque one starts the list again
// and takes the blends after it into its colour.
struct TColumnBlends
{
    // A translucent marker puts two blends on its own column, glow and line, so four at the same
    // place fill the list.
    static constexpr int32_t kMost = 8;
    std::array<std::pair<uint32_t, uint32_t>, kMost> blends{}; // colour 0xRRGGBB, alpha
    int32_t count{0};

    // Returns false only when one more translucent blend finds the list full. An opaque colour
    // hides what came before it, so it fits even then.
    bool Add(uint32_t colour, uint32_t alpha)
    {
        if (alpha == 255) {
            blends[0] = {colour, 255};
            count = 1;
        } else if (count == 1 && blends[0].second == 255) {
            blends[0].first = gdi::BlendOverOpaque(colour, blends[0].first, alpha) & 0x00FFFFFFu;
        } else if (count == kMost) {
            return false;
        } else {
            blends[size_t(count++)] = {colour, alpha};
        }
        return true;
    }
};

// Below 2 to the power of 24 a float holds each whole number exactly, so the later casts to
// integers lose nothing. Infinity and NaN are turned away.
bool IsWholePixel(float v) { return std::isfinite(v) && std::fabs(v) < float(1 << 24) && v == std::floor(v); }

} // namespace

CMarkerRun::CMarkerRun(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, const CRect& rect,
                       float baseline, int32_t variant, bool active)
    : fMarkers(markers), fRect(rect), fBaseline(baseline), fVariant(variant), fActive(active)
{
    // Below every picture and the top of every line, each column meets the same glows and lines on
    // every row.
    float bandTop = -std::numeric_limits<float>::infinity();
    bool whole = IsWholePixel(rect.bottom) && !markers.empty();
    for (const TMarkerPlace& m : markers) {
        if (!whole)
            break;
        const TMarkerPicture picture = GetMarkerPicture(m.kind, variant);
        NSTrasko::CPoint hot;
        const NSTrasko::CBitmapID id = GetMarkerBitmap(m.kind, variant, hot);
        const float top = IsTopMarker(m.kind) ? rect.top : baseline - float(picture.height);
        const float y0 = top + hot.y;
        whole = IsWholePixel(m.x) && IsWholePixel(y0);
        // The lowest line start or picture edge sets the band's top: with lines starting at 12 and
        // 20 and a picture ending at 30, the band starts at 30.
        bandTop = std::max(bandTop, y0);
        if (!id.IsNone())
            bandTop = std::max(bandTop, top + float(NSTrasko::GetBitmapSize(id).height));
    }
    if (whole && bandTop < rect.bottom && PlanBand(context))
        fBandTop = bandTop;
}

bool CMarkerRun::PlanBand(NSTrasko::CDrawContext& context)
{
    // Positions between pixels, a target with alpha or too many blends on one column: no band.
    const NSTrasko::CPoint origin = context.GetOrigin();
    if (!IsWholePixel(origin.x) || !IsWholePixel(origin.y))
        return false;
    NSTrasko::CDrawContextHDC deviceContext(context);
    const gdi::HDC dc = deviceContext.GetHandle();
    if (!dc || dc->target.bitsPerPixel != 32 || dc->target.hasAlpha || dc->originX != int32_t(origin.x) ||
        dc->originY != int32_t(origin.y))
        return false;
    // The layers are kept in target columns, so they hold for this origin only; FoldFills,
    // BlendBand and DrawAboveDirect compare against it before they work.
    fOriginX = dc->originX;
    fOriginY = dc->originY;
    fTargetWidth = dc->target.width;
    if (!PlanLayers(fTargetWidth, {}, CColor(), fBand))
        return false;
    fBandWidth = std::max(fBand.width, 1); // a band with nothing to blend has no columns
    return true;
}

// Plays the drawing through for a single row: each column collects its blends in painting order,
// fills first, then glow and line marker by marker. Returns false only if a column needs too many,
// and layers is then empty.
bool CMarkerRun::PlanLayers(int32_t targetWidth, const std::vector<CRect>& fills, const CColor& colour,
                            gdi::TColumnLayers& layers) const
{
    // The columns the markers and the fills reach, inside the target.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (const TMarkerPlace& m : fMarkers) {
        lowest = std::min(lowest, int64_t(m.x) - fOriginX - 1);
        highest = std::max(highest, int64_t(m.x) - fOriginX + 1);
    }
    for (const CRect& r : fills) {
        lowest = std::min(lowest, int64_t(r.left) - fOriginX);
        highest = std::max(highest, int64_t(r.right) - fOriginX - 1);
    }
    // A marker on target column 0 reaches from -1 to 1, cut to first = 0 and width = 2; one on
    // column 100 gives first = 99 and width = 3.
    const int64_t first = std::max<int64_t>(lowest, 0);
    const int64_t width = std::min<int64_t>(highest + 1, targetWidth) - first;
    layers = {};
    if (width <= 0)
        return true;
    std::vector<TColumnBlends> columns(static_cast<size_t>(width));
    const auto add = [&](int64_t column, uint32_t colour, uint32_t alpha) {
        // A column outside the range counts as done, so a glow cut off at the target's edge does
        // not fail the plan.
        return column < 0 || column >= width || columns[size_t(column)].Add(colour, alpha);
    };
    const uint32_t fillColour = PackPixel(CColor(colour.red, colour.green, colour.blue, 0));
    for (const CRect& r : fills) {
        const int64_t from = std::max<int64_t>(int64_t(r.left) - fOriginX - first, 0);
        const int64_t to = std::min<int64_t>(int64_t(r.right) - fOriginX - first, width);
        for (int64_t c = from; c < to; ++c)
            if (!add(c, fillColour, colour.alpha))
                return false;
    }
    for (const TMarkerPlace& m : fMarkers) {
        const CColor line = GetMarkerLineColour(m.kind);
        const int64_t column = int64_t(m.x) - fOriginX - first;
        const uint32_t glow = line.alpha / 4;
        if (glow != 0)
            for (int64_t c = column - 1; c <= column + 1; ++c)
                if (!add(c, 0x00FFFFFFu, glow))
                    return false;
        const uint32_t alpha = fActive ? line.alpha : line.alpha / 2;
        const uint32_t lineColour = (uint32_t(line.red) << 16) | (uint32_t(line.green) << 8) | line.blue;
        if (alpha != 0 && !add(column, lineColour, alpha))
            return false;
    }
    // The fullest column sets the number of layers. An active marker of alpha 128 puts glow and
    // line on its column and glow alone on each side, which takes two; at alpha 255 the line
    // replaces the glow and one is enough.
    int32_t count = 0;
    for (const TColumnBlends& c : columns)
        count = std::max(count, c.count);
    // Columns with fewer blends are made up with clear ones after theirs, which change nothing.
    std::vector<uint32_t> colours(size_t(width) * size_t(count), 0), alphas(size_t(width) * size_t(count), 0);
    for (size_t i = 0; i < columns.size(); ++i)
        for (int32_t j = 0; j < columns[i].count; ++j) {
            colours[size_t(j) * size_t(width) + i] = columns[i].blends[size_t(j)].first;
            alphas[size_t(j) * size_t(width) + i] = columns[i].blends[size_t(j)].second;
        }
    layers = gdi::PrepareColumnLayers(int32_t(first), int32_t(width), colours.data(), alphas.data(), count);
    return true;
}

void CMarkerRun::DrawBand(NSTrasko::CDrawContext& context, float top, float bottom) const
{
    BlendBand(context, top, bottom, fBand);
}

// Tries to merge fills lying under the markers into the band, so that one pass does both. After
// true, DrawShadedBand stands in for the fills and DrawBand, but only on the band's rows; the
// fills above it remain to be drawn. Only the rectangles' left and right count here.
bool CMarkerRun::FoldFills(NSTrasko::CDrawContext& context, const std::vector<CRect>& rects, const CColor& colour)
{
    // Cleared first, so that after a false return DrawShadedBand draws nothing.
    fShadedBand = {};
    if (!HasBand() || rects.empty())
        return false;
    const NSTrasko::CPoint origin = context.GetOrigin();
    if (origin.x != float(fOriginX) || origin.y != float(fOriginY))
        return false;
    for (const CRect& r : rects)
        if (!IsWholePixel(r.left) || !IsWholePixel(r.right) || !(r.left < r.right))
            return false;
    // A clear fill would take a place in the columns' lists without changing a pixel, so only the
    // markers are planned.
    if (colour.alpha == 0)
        return PlanLayers(fTargetWidth, {}, colour, fShadedBand);
    if (!PlanLayers(fTargetWidth, rects, colour, fShadedBand))
        return false;
    // Every blended column goes through all the layers: folded in, the fills' columns take the
    // band's layers too, which costs more than a pass of their own where few markers lie.
    const auto work = [](const gdi::TColumnLayers& layers) {
        return int64_t(std::count(layers.masks.begin(), layers.masks.end(), 0xFFFFFFFFu)) * layers.layers;
    };
    int64_t fillColumns = 0;
    for (const CRect& r : rects)
        fillColumns += std::clamp<int64_t>(int64_t(r.right) - fOriginX, 0, fTargetWidth) -
                       std::clamp<int64_t>(int64_t(r.left) - fOriginX, 0, fTargetWidth);
    // Take one opaque marker inside a translucent fill of 500 columns. Apart they cost 3 + 500 =
    // 503 column blends; folded, the glow's columns need two layers, so the cost is 500 * 2 = 1000
    // and the fold is dropped.
    if (work(fShadedBand) > work(fBand) + fillColumns) {
        fShadedBand = {};
        return false;
    }
    return true;
}

void CMarkerRun::DrawShadedBand(NSTrasko::CDrawContext& context, float top, float bottom) const
{
    BlendBand(context, top, bottom, fShadedBand);
}

void CMarkerRun::BlendBand(NSTrasko::CDrawContext& context, float top, float bottom,
                           const gdi::TColumnLayers& layers) const
{
    if (!HasBand() || layers.layers == 0)
        return;
    NSTrasko::CDrawContextHDC deviceContext(context);
    const gdi::HDC dc = deviceContext.GetHandle();
    if (!dc || dc->originX != fOriginX || dc->originY != fOriginY)
        return;
    // Turns a view coordinate into a target row. The clamp lets a caller pass a huge value for no
    // limit without overflowing the cast.
    const auto row = [&](double y) {
        return int32_t(std::clamp<double>(std::floor(y) - fOriginY, double(INT32_MIN / 2), double(INT32_MAX / 2)));
    };
    // top and bottom can narrow the band but not widen it, because above fBandTop the rows no
    // longer look alike.
    gdi::BlendColumnLayers(dc->target, row(std::max(double(fBandTop), double(top))),
                           row(std::min(double(fRect.bottom), double(bottom))), dc->hasClip ? &dc->clip : nullptr,
                           layers);
}

// The checks that return false all come before the first write, so the caller can start over with
// DrawMarkerAt. Lines and pictures are painted at full strength, which is why DrawRest calls this
// only for active markers.
bool CMarkerRun::DrawAboveDirect(NSTrasko::CDrawContext& context) const
{
    // The pixels DrawMarkerAt gives, written straight into the target: the glow's blend over its
    // rectangle, the line's (opaque or blended) down its column and the picture's pixels drawn
    // over, each clipped as the canvas clips them.
    struct TKind
    {
        bool known{false};
        float top{0}, y0{0}, hotX{0};
        CColor line;
        const NSTrasko::CVRAMBitmap* picture{nullptr};
        std::unique_ptr<NSTrasko::CConstLockedVRAMPixels> pixels;
    };
    std::vector<TKind> kinds;
    for (const TMarkerPlace& m : fMarkers) {
        if (m.kind < 0 || m.kind > 64)
            return false;
        if (size_t(m.kind) >= kinds.size())
            kinds.resize(size_t(m.kind) + 1);
        TKind& k = kinds[size_t(m.kind)];
        if (k.known)
            continue;
        k.known = true;
        const TMarkerPicture picture = GetMarkerPicture(m.kind, fVariant);
        NSTrasko::CPoint hot;
        const NSTrasko::CBitmapID id = GetMarkerBitmap(m.kind, fVariant, hot);
        k.line = GetMarkerLineColour(m.kind);
        k.top = IsTopMarker(m.kind) ? fRect.top : fBaseline - float(picture.height);
        k.y0 = k.top + hot.y;
        k.hotX = hot.x;
        if (id.IsNone() || NSTrasko::GetBitmapSize(id).width == 0)
            continue;
        if (NSTrasko::CABCImage* image = NSTrasko::FetchBitmap(id)) {
            k.picture = dynamic_cast<const NSTrasko::CVRAMBitmap*>(image);
            if (!k.picture || k.picture->GetInfo().fBitsPerPixel != 32)
                return false;
            // The lock is held in the table until the function returns, as the picture's rows are
            // read during painting.
            k.pixels = std::make_unique<NSTrasko::CConstLockedVRAMPixels>(*k.picture);
        }
    }
    NSTrasko::CDrawContextHDC deviceContext(context);
    const gdi::HDC dc = deviceContext.GetHandle();
    if (!dc || dc->originX != fOriginX || dc->originY != fOriginY || dc->target.bitsPerPixel != 32 ||
        dc->target.hasAlpha)
        return false;
    const gdi::TPixelTarget& t = dc->target;
    // The clip's rectangles above the band, inside the target.
    const int32_t aboveBottom = int32_t(std::clamp<double>(double(fBandTop) - fOriginY, INT32_MIN / 2, INT32_MAX / 2));
    std::vector<gdi::TRect> clip;
    const auto addClip = [&](const gdi::TRect& r) {
        const gdi::TRect c = gdi::IntersectRects(r, {0, 0, t.width, std::min(t.height, aboveBottom)});
        if (!c.IsEmpty())
            clip.push_back(c);
    };
    if (dc->hasClip)
        for (const gdi::TRect& r : dc->clip.rects)
            addClip(r);
    else
        addClip({0, 0, t.width, t.height});
    const auto pixel = [&](int32_t x, int32_t y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(t.bits + int64_t(y) * t.stride)[x];
    };
    // Blends read the pixel they replace, so this counts on clip rectangles that do not overlap.
    const auto each = [&](const gdi::TRect& r, auto&& paint) {
        for (const gdi::TRect& c : clip) {
            const gdi::TRect part = gdi::IntersectRects(r, c);
            for (int32_t y = part.top; y < part.bottom; ++y)
                for (int32_t x = part.left; x < part.right; ++x)
                    paint(x, y, pixel(x, y));
        }
    };
    const int32_t bottom = int32_t(fRect.bottom) - fOriginY;
    for (const TMarkerPlace& m : fMarkers) {
        const TKind& k = kinds[size_t(m.kind)];
        const int32_t x = int32_t(m.x) - fOriginX, y0 = int32_t(k.y0) - fOriginY;
        const uint32_t glow = k.line.alpha / 4;
        if (glow != 0)
            each({x - 1, y0, x + 2, bottom},
                 [&](int32_t, int32_t, uint32_t& p) { p = gdi::BlendOverOpaque(0x00FFFFFFu, p, glow); });
        const uint32_t alpha = k.line.alpha, colour = PackPixel(CColor(k.line.red, k.line.green, k.line.blue, 0));
        // The line from y0 to the last row, its ends in either order.
        if (alpha != 0)
            each({x, std::min(y0, bottom - 1), x + 1, std::max(y0, bottom - 1) + 1},
                 [&](int32_t, int32_t, uint32_t& p) {
                     p = alpha == 255 ? 0xFF000000u | colour : gdi::BlendOverOpaque(colour, p, alpha);
                 });
        if (!k.pixels)
            continue;
        const NSTrasko::CBitmapInfo& info = k.pixels->GetInfo();
        const int32_t left = int32_t(m.x - k.hotX) - fOriginX, top = int32_t(k.top) - fOriginY;
        each({left, top, left + int32_t(info.fWidth), top + int32_t(info.fHeight)},
             [&](int32_t px, int32_t py, uint32_t& p) {
                 // Clipping may cut off the picture's left or top, so the source pixel is found by
                 // its distance from the unclipped corner.
                 const uint32_t s = k.pixels->GetRow32(uint32_t(py - top))[px - left];
                 p = info.fHasAlpha ? gdi::BlendOverOpaque(s, p, s >> 24) : s | 0xFF000000u;
             });
    }
    return true;
}

// Completes what DrawBand or DrawShadedBand drew. With a band, active markers are first tried by
// direct writing; otherwise the normal drawing runs, clipped to the rows above fBandTop. Without a
// band each marker is drawn whole.
void CMarkerRun::DrawRest(NSTrasko::CDrawContext& context) const
{
    if (HasBand() && fActive && DrawAboveDirect(context))
        return;
    if (HasBand()) {
        const float far = float(1 << 24);
        NSTrasko::CScopedClip above(context, CRect(-far, -far, far, fBandTop));
        if (!above.IsEmpty())
            for (const TMarkerPlace& m : fMarkers)
                DrawMarkerAt(context, m.kind, m.x, fRect, fBaseline, fVariant, fActive);
        return;
    }
    for (const TMarkerPlace& m : fMarkers)
        DrawMarkerAt(context, m.kind, m.x, fRect, fBaseline, fVariant, fActive);
}

void DrawMarkers(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, const CRect& rect,
                 float baseline, int32_t variant, bool active)
{
    // No test for a band is needed: without one, DrawBand does nothing and DrawRest draws it all.
    // With one, the two calls cover different rows.
    const CMarkerRun run(context, markers, rect, baseline, variant, active);
    const float far = float(1 << 24);
    run.DrawBand(context, -far, far);
    run.DrawRest(context);
}

} // namespace NSTavorin
