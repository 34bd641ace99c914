#include "app/views/WaveformPainters.h"

#include "app/views/Markers.h"
#include "app/views/WaveformMapping.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"
#include "gui/graphics/PixelOperations.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

struct TLanes
{
    bool two{false};     // two lanes, one per channel
    bool summed{false};  // two channels drawn as one lane
    bool stereo{false};  // the data holds two channels
    double height{0};    // of one lane
    double secondTop{0}; // where the second lane starts
};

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

void PaintZeroLines(CPixelBitmapDrawing& drawing, const TLanes& lanes, const TWavePaintStyle& style)
{
    if (style.zeroLine != kZeroLine)
        return;
    const float width = float(drawing.GetWidth());
    const float row = float(std::floor(lanes.height / 2));
    drawing.FillBitmapRect(CRect(0, row, width, row + 1), style.zeroLineColour);
    if (lanes.two) {
        const float second = float(lanes.secondTop + lanes.height) - row;
        drawing.FillBitmapRect(CRect(0, second, width, second + 1), style.zeroLineColour);
    }
}

// One lane's column from a joined (lower, upper) pair in -1 .. 1.
void PaintColumn(CPixelBitmapDrawing& drawing, uint32_t x, double lower, double upper, double h, double offset,
                 const CColor& colour)
{
    double top = h - (upper + 1) / 2 * h;
    double bottom = h - (lower + 1) / 2 * h;
    if (bottom - top < 0.5) {
        const double shortfall = 0.5 - (bottom - top);
        top -= shortfall / 2;
        bottom += shortfall / 2;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    if (bottom > h) {
        top -= bottom - h;
        bottom = h;
    }
    DrawColumnSpan(x, float(top + offset), float(bottom + offset), colour, drawing);
}

double Scaled(double value, double zoom) { return std::clamp(value * zoom, -1.0, 1.0); }

struct TMinMax
{
    float min{0};
    float max{0};
};

} // namespace

void PaintOverviewWaveform(CPixelBitmap& bitmap, const CRect& rect, double firstBlock, double blocksPerPixel,
                           const TWavePaintStyle& style, const std::vector<float>& overview)
{
    CPixelBitmapDrawing drawing(bitmap);
    const TLanes lanes = GetLanes(rect, style);
    PaintZeroLines(drawing, lanes, style);
    const int64_t pairs = int64_t(overview.size() / 2);
    const int64_t blocks = lanes.stereo ? pairs / 2 : pairs;
    const int64_t last = blocks - 1;
    const uint32_t width = std::min<uint32_t>(uint32_t(std::max(0.0f, rect.GetWidth())), drawing.GetWidth());
    const int64_t first = int64_t(firstBlock);
    const size_t stride = lanes.stereo ? 4 : 2;
    double previousLower[2] = {-1000, -1000};
    double previousUpper[2] = {1000, 1000};
    for (uint32_t x = 0; x < width; ++x) {
        const int64_t b0 = first + int64_t(double(x) * blocksPerPixel);
        if (b0 >= last)
            break;
        const int64_t b1 = std::min(first + int64_t(double(x + 1) * blocksPerPixel), last);
        const int64_t stop = std::max(b1, b0 + 1);
        TMinMax channel[2];
        for (int c = 0; c < (lanes.stereo ? 2 : 1); ++c) {
            const float* pair = overview.data() + size_t(b0) * stride + size_t(c) * 2;
            channel[c] = {pair[0], pair[1]};
            for (int64_t b = b0 + 1; b < stop; ++b) {
                pair = overview.data() + size_t(b) * stride + size_t(c) * 2;
                channel[c].min = std::min(channel[c].min, pair[0]);
                channel[c].max = std::max(channel[c].max, pair[1]);
            }
        }
        if (lanes.summed)
            channel[0] = {(channel[0].min + channel[1].min) / 2, (channel[0].max + channel[1].max) / 2};
        for (int lane = 0; lane < (lanes.two ? 2 : 1); ++lane) {
            const double low = Scaled(channel[lane].min, style.zoom);
            const double high = Scaled(channel[lane].max, style.zoom);
            const double lower = std::min(low, previousUpper[lane]);
            const double upper = std::max(high, previousLower[lane]);
            previousLower[lane] = lower;
            previousUpper[lane] = upper;
            PaintColumn(drawing, x, lower, upper, lanes.height, lane == 0 ? 0 : lanes.secondTop, style.lineColour);
        }
    }
}

void PaintSampleWaveform(CPixelBitmap& bitmap, const CRect& rect, double start, double end,
                         const TWavePaintStyle& style, const std::vector<float>& samples)
{
    CPixelBitmapDrawing drawing(bitmap);
    const TLanes lanes = GetLanes(rect, style);
    PaintZeroLines(drawing, lanes, style);
    const int channels = lanes.stereo ? 2 : 1;
    const int64_t frames = int64_t(samples.size()) / channels;
    const uint32_t width = std::min<uint32_t>(uint32_t(std::max(0.0f, rect.GetWidth())), drawing.GetWidth());
    int64_t previousEnd = int64_t(start);
    bool haveValue = false;
    float lastValue[2] = {0, 0};
    TMinMax previous[2];
    for (uint32_t x = 0; x < width; ++x) {
        const int64_t e =
            int64_t(std::ceil(PixelToFrameExact(rect, double(rect.left) + x + 1, start, end, 0, double(frames))));
        TMinMax channel[2];
        if (e > previousEnd && previousEnd >= 0) {
            for (int c = 0; c < channels; ++c) {
                const float* at = samples.data() + size_t(previousEnd) * channels + c;
                channel[c] = {*at, *at};
                for (int64_t f = previousEnd + 1; f < e; ++f) {
                    const float value = samples[size_t(f) * channels + c];
                    channel[c].min = std::min(channel[c].min, value);
                    channel[c].max = std::max(channel[c].max, value);
                }
                lastValue[c] = samples[size_t(e - 1) * channels + c];
            }
            previousEnd = e;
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
        TMinMax shown[2] = {channel[0], channel[1]};
        TMinMax before[2] = {previous[0], previous[1]};
        if (lanes.summed) {
            shown[0] = {(channel[0].min + channel[1].min) / 2, (channel[0].max + channel[1].max) / 2};
            before[0] = {(previous[0].min + previous[1].min) / 2, (previous[0].max + previous[1].max) / 2};
        }
        for (int lane = 0; lane < (lanes.two ? 2 : 1); ++lane) {
            const double lower = Scaled(std::min(shown[lane].min, before[lane].max), style.zoom);
            const double upper = Scaled(std::max(shown[lane].max, before[lane].min), style.zoom);
            PaintColumn(drawing, x, lower, upper, lanes.height, lane == 0 ? 0 : lanes.secondTop, style.lineColour);
        }
        previous[0] = channel[0];
        previous[1] = channel[1];
    }
}

namespace {

// The pixels of [from, to) within the rectangle, both ends rounded up.
CRect ShadedSpan(double from, double to, double start, double end, const CRect& rect)
{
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

void CFrameRangeShading::Add(double from, double to)
{
    const CRect shade = ShadedSpan(from, to, fStart, fEnd, fRect);
    if (!(shade.left < shade.right && shade.top < shade.bottom))
        return;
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
    if (fOpen)
        NSTrasko::BlendFillRect(fContext, CRect(fLeft, fRect.top, fRight, fRect.bottom), fColour);
    fOpen = false;
}

void ShadeSilence(NSTrasko::CDrawContext& context, double start, double end, double from, double to, const CRect& rect)
{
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
    const float band = rect.top + std::floor(rect.GetHeight() / 2) - 8;
    const float row = band + 7;
    NSTrasko::BlendFillRect(context, CRect(rect.left, row, rect.right, row + 1), CColor(0, 0, 0, 64));
}

NSTrasko::CBitmapID GetMarkerBitmap(int32_t kind, int32_t variant, NSTrasko::CPoint& hotSpot)
{
    const TMarkerPicture picture = GetMarkerPicture(kind, variant);
    hotSpot = NSTrasko::CPoint(float(picture.hotX), float(picture.hotY));
    if (picture.resource == 0)
        return NSTrasko::CBitmapID();
    return NSTrasko::CBitmapID(NSTrasko::NumberedPicture(u"PNGF", picture.resource));
}

void DrawMarkerAt(NSTrasko::CDrawContext& context, int32_t kind, float x, const CRect& rect, float baseline,
                  int32_t variant, bool active)
{
    const TMarkerPicture picture = GetMarkerPicture(kind, variant);
    NSTrasko::CPoint hot;
    const NSTrasko::CBitmapID id = GetMarkerBitmap(kind, variant, hot);
    CColor line = GetMarkerLineColour(kind);
    const float left = x - hot.x;
    const float top = IsTopMarker(kind) ? rect.top : baseline - float(picture.height);
    const float y0 = top + hot.y;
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
    static constexpr int32_t kMost = 8;
    std::array<std::pair<uint32_t, uint32_t>, kMost> blends{}; // colour 0xRRGGBB, alpha
    int32_t count{0};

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

bool IsWholePixel(float v) { return std::isfinite(v) && std::fabs(v) < float(1 << 24) && v == std::floor(v); }

// The markers' glows and lines over the rows from bandTop to the bottom of rect, where no picture
// reaches and every line has begun, drawn row by row. False (nothing drawn) where that band cannot
// be drawn so: positions between pixels, a target with alpha, too many blends on one column.
bool DrawMarkerBand(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, float bandTop,
                    const CRect& rect, bool active)
{
    const NSTrasko::CPoint origin = context.GetOrigin();
    if (!IsWholePixel(origin.x) || !IsWholePixel(origin.y))
        return false;
    NSTrasko::CDrawContextHDC deviceContext(context);
    const gdi::HDC dc = deviceContext.GetHandle();
    if (!dc || dc->target.bitsPerPixel != 32 || dc->target.hasAlpha || dc->originX != int32_t(origin.x) ||
        dc->originY != int32_t(origin.y))
        return false;
    // The columns the markers reach, inside the target.
    int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (const TMarkerPlace& m : markers) {
        lowest = std::min(lowest, int64_t(m.x) - dc->originX);
        highest = std::max(highest, int64_t(m.x) - dc->originX);
    }
    const int64_t first = std::max<int64_t>(lowest - 1, 0);
    const int64_t width = std::min<int64_t>(highest + 2, dc->target.width) - first;
    if (width <= 0)
        return true;
    std::vector<TColumnBlends> columns(static_cast<size_t>(width));
    const auto add = [&](int64_t column, uint32_t colour, uint32_t alpha) {
        return column < 0 || column >= width || columns[size_t(column)].Add(colour, alpha);
    };
    for (const TMarkerPlace& m : markers) {
        const CColor line = GetMarkerLineColour(m.kind);
        const int64_t column = int64_t(m.x) - dc->originX - first;
        const uint32_t glow = line.alpha / 4;
        if (glow != 0)
            for (int64_t c = column - 1; c <= column + 1; ++c)
                if (!add(c, 0x00FFFFFFu, glow))
                    return false;
        const uint32_t alpha = active ? line.alpha : line.alpha / 2;
        const uint32_t colour = (uint32_t(line.red) << 16) | (uint32_t(line.green) << 8) | line.blue;
        if (alpha != 0 && !add(column, colour, alpha))
            return false;
    }
    int32_t layers = 0;
    for (const TColumnBlends& c : columns)
        layers = std::max(layers, c.count);
    if (layers == 0)
        return true;
    // Columns with fewer blends are made up with clear ones after theirs, which change nothing.
    std::vector<uint32_t> colours(size_t(width) * size_t(layers), 0), alphas(size_t(width) * size_t(layers), 0);
    for (size_t i = 0; i < columns.size(); ++i)
        for (int32_t j = 0; j < columns[i].count; ++j) {
            colours[size_t(j) * size_t(width) + i] = columns[i].blends[size_t(j)].first;
            alphas[size_t(j) * size_t(width) + i] = columns[i].blends[size_t(j)].second;
        }
    const gdi::TRect band{int32_t(first), int32_t(int64_t(bandTop) - dc->originY), int32_t(first + width),
                          int32_t(int64_t(rect.bottom) - dc->originY)};
    gdi::BlendColumnLayers(dc->target, band, dc->hasClip ? &dc->clip : nullptr, colours.data(), alphas.data(), layers);
    return true;
}

} // namespace

void DrawMarkers(NSTrasko::CDrawContext& context, const std::vector<TMarkerPlace>& markers, const CRect& rect,
                 float baseline, int32_t variant, bool active)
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
        bandTop = std::max(bandTop, y0);
        if (!id.IsNone())
            bandTop = std::max(bandTop, top + float(NSTrasko::GetBitmapSize(id).height));
    }
    if (whole && bandTop < rect.bottom && DrawMarkerBand(context, markers, bandTop, rect, active)) {
        const float far = float(1 << 24);
        NSTrasko::CScopedClip above(context, CRect(-far, -far, far, bandTop));
        if (!above.IsEmpty())
            for (const TMarkerPlace& m : markers)
                DrawMarkerAt(context, m.kind, m.x, rect, baseline, variant, active);
        return;
    }
    for (const TMarkerPlace& m : markers)
        DrawMarkerAt(context, m.kind, m.x, rect, baseline, variant, active);
}

} // namespace NSTavorin
