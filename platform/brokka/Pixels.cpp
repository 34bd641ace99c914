#include "platform/brokka/BrokkaImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NSBrokka {

namespace {

// Converts count source pixels starting at (sx, sy) into the destination row
// at (dx, dy); a source with alpha is drawn source-over.
void CopyRun(const gdi::TPixelTarget& dst, int32_t dx, int32_t dy, const gdi::TPixelTarget& src, int64_t sx, int64_t sy,
             int32_t count)
{
    const uint8_t* srow = src.bits + sy * src.stride;
    uint8_t* drow = dst.bits + int64_t(dy) * dst.stride;
    if (dst.bitsPerPixel == 32 && src.bitsPerPixel == 32) {
        const uint32_t* s = reinterpret_cast<const uint32_t*>(srow) + sx;
        uint32_t* d = reinterpret_cast<uint32_t*>(drow) + dx;
        if (!src.hasAlpha) {
            for (int32_t i = 0; i < count; ++i)
                d[i] = s[i] | 0xFF000000u;
            return;
        }
        if (!dst.hasAlpha) {
            // Overlapping rows (a bitmap drawn onto itself) keep the pixel-by-pixel order.
            const uintptr_t sp = reinterpret_cast<uintptr_t>(s), dp = reinterpret_cast<uintptr_t>(d),
                            bytes = uintptr_t(count) * 4;
            if (sp == dp || sp + bytes <= dp || dp + bytes <= sp) {
                gdi::BlendRowOverOpaque(d, s, count);
                return;
            }
            for (int32_t i = 0; i < count; ++i)
                d[i] = gdi::BlendOverOpaque(s[i], d[i], s[i] >> 24);
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t p = s[i];
            const uint32_t a = p >> 24;
            if (a == 255) {
                d[i] = p;
            } else if (a != 0) {
                const uint32_t q = d[i];
                if (q >> 24 == 255) {
                    d[i] = gdi::BlendOverOpaque(p, q, a);
                } else {
                    gdi::BlendPixel(dst, dx + i, dy, {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(a)}, 255);
                }
            }
        }
        return;
    }
    if (dst.bitsPerPixel == src.bitsPerPixel && dst.bitsPerPixel == 16) {
        std::memmove(drow + int64_t(dx) * 2, srow + sx * 2, size_t(count) * 2);
        return;
    }
    if (dst.bitsPerPixel == 8 && src.bitsPerPixel == 8 && dst.palette && src.palette &&
        std::memcmp(dst.palette, src.palette, 1024) == 0) {
        std::memmove(drow + dx, srow + sx, size_t(count));
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const gdi::TRGBA c = gdi::ReadPixel(src, int32_t(sx + i), int32_t(sy));
        gdi::BlendPixel(dst, dx + i, dy, c, 255);
    }
}

} // namespace

void BlitPart(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, int32_t x, int32_t y,
              const gdi::TPixelTarget& src, int64_t srcLeft, int64_t srcTop, int64_t width, int64_t height)
{
    if (!dst.bits || !src.bits || width <= 0 || height <= 0)
        return;
    // Keep the source rectangle inside the source, moving the destination with it.
    int64_t dx = x, dy = y;
    if (srcLeft < 0) {
        width += srcLeft;
        dx -= srcLeft;
        srcLeft = 0;
    }
    if (srcTop < 0) {
        height += srcTop;
        dy -= srcTop;
        srcTop = 0;
    }
    width = std::min<int64_t>(width, int64_t(src.width) - srcLeft);
    height = std::min<int64_t>(height, int64_t(src.height) - srcTop);
    if (width <= 0 || height <= 0)
        return;
    const gdi::TRect bounds{0, 0, dst.width, dst.height};
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    const gdi::TRect target =
        gdi::IntersectRects(bounds, {clamp32(dx), clamp32(dy), clamp32(dx + width), clamp32(dy + height)});
    if (target.IsEmpty())
        return;
    for (const gdi::TRect& c : clip.rects) {
        const gdi::TRect r = gdi::IntersectRects(target, c);
        if (r.IsEmpty())
            continue;
        for (int32_t row = r.top; row < r.bottom; ++row)
            CopyRun(dst, r.left, row, src, srcLeft + (r.left - dx), srcTop + (row - dy), r.right - r.left);
    }
}

void BlitScaled(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const gdi::TRect& dstRect,
                const gdi::TPixelTarget& src)
{
    if (!dst.bits || !src.bits || dstRect.IsEmpty() || src.width <= 0 || src.height <= 0)
        return;
    const int64_t w = int64_t(dstRect.right) - dstRect.left, h = int64_t(dstRect.bottom) - dstRect.top;
    const gdi::TRect target = gdi::IntersectRects(dstRect, {0, 0, dst.width, dst.height});
    if (target.IsEmpty())
        return;
    std::vector<int32_t> columns;
    for (const gdi::TRect& c : clip.rects) {
        const gdi::TRect r = gdi::IntersectRects(target, c);
        if (r.IsEmpty())
            continue;
        // Nearest source pixel to each destination pixel's centre.
        columns.resize(size_t(r.right - r.left));
        for (int32_t x = r.left; x < r.right; ++x)
            columns[size_t(x - r.left)] = int32_t(((2 * (int64_t(x) - dstRect.left) + 1) * src.width) / (2 * w));
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const int64_t sy = ((2 * (int64_t(y) - dstRect.top) + 1) * src.height) / (2 * h);
            for (int32_t x = r.left; x < r.right; ++x)
                CopyRun(dst, x, y, src, columns[size_t(x - r.left)], sy, 1);
        }
    }
}

namespace {

class CPlotter
{
public:
    CPlotter(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, gdi::TRGBA colour)
        : fDst(dst), fClip(clip), fColour(colour)
    {
        gdi::GetRgnBox(const_cast<gdi::TRegion*>(&clip), &fBox);
    }

    void Span(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        if (right - left == 1 && bottom - top == 1) {
            Plot(left, top);
            return;
        }
        gdi::FillPixels(fDst, {left, top, right, bottom}, &fClip, fColour);
    }

    void Plot(int32_t x, int32_t y)
    {
        if (x < fBox.left || x >= fBox.right || y < fBox.top || y >= fBox.bottom)
            return;
        if (fClip.rects.size() > 1) {
            bool inside = false;
            for (const gdi::TRect& r : fClip.rects)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    inside = true;
                    break;
                }
            if (!inside)
                return;
        }
        if (fDst.bitsPerPixel == 32 && fColour.a == 255)
            reinterpret_cast<uint32_t*>(fDst.bits + int64_t(y) * fDst.stride)[x] = fOpaque;
        else
            gdi::BlendPixel(fDst, x, y, fColour, 255);
    }

    const gdi::TRect& Box() const { return fBox; }

private:
    const gdi::TPixelTarget& fDst;
    const gdi::TRegion& fClip;
    gdi::TRGBA fColour;
    uint32_t fOpaque{0xFF000000u | (uint32_t(fColour.r) << 16) | (uint32_t(fColour.g) << 8) | fColour.b};
    gdi::TRect fBox;
};

// One-pixel columns of one opaque colour, stored a batch at a time row by row:
// a column alone touches a new cache line on every row, while neighbouring
// columns share them. The stores land in a different order, which cannot
// change the result since every store writes the same value.
class TColumnBatch
{
public:
    TColumnBatch(const gdi::TPixelTarget& dst, const gdi::TRect& box, uint32_t value)
        : fDst(dst), fBox(box), fValue(value)
    {}
    ~TColumnBatch() { Flush(); }

    // Column x from row top to bottom (exclusive), rows already inside the box.
    void Add(int32_t x, int32_t top, int32_t bottom)
    {
        if (x < fBox.left || x >= fBox.right || top >= bottom)
            return;
        if (fCount == kSize)
            Flush();
        fColumns[fCount++] = {x, top, x + 1, bottom};
    }

    void Flush()
    {
        const int32_t count = fCount;
        if (count == 0)
            return;
        fCount = 0;
        // Local copies: the pixel stores cannot alias them, so they stay in registers.
        gdi::TRect columns[kSize];
        std::copy_n(fColumns, count, columns);
        const uint32_t value = fValue;
        uint8_t* const bits = fDst.bits;
        const int64_t stride = fDst.stride;
        int32_t top = columns[0].top, bottom = columns[0].bottom;
        for (int32_t i = 1; i < count; ++i) {
            top = std::min(top, columns[i].top);
            bottom = std::max(bottom, columns[i].bottom);
        }
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            for (int32_t i = 0; i < count; ++i)
                if (y >= columns[i].top && y < columns[i].bottom)
                    row[columns[i].left] = value;
        }
    }

private:
    static constexpr int32_t kSize = 16;
    const gdi::TPixelTarget& fDst;
    const gdi::TRect& fBox;
    uint32_t fValue;
    gdi::TRect fColumns[kSize];
    int32_t fCount{0};
};

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right, double bottom)
{
    double t0 = 0, t1 = 1;
    int edge0 = -1, edge1 = -1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    const double edges[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0 && t > t0) {
            t0 = t;
            edge0 = i;
        } else if (p[i] > 0 && t < t1) {
            t1 = t;
            edge1 = i;
        }
        if (t0 > t1)
            return false;
    }
    // With huge end points the products lose precision: a cut end lies exactly
    // on the edge that cut it, and every end inside the box.
    const double ox1 = x1, oy1 = y1;
    auto place = [&](double t, int edge, double& x, double& y) {
        if (edge < 0) {
            // An end that was not cut stays (clamped only where precision failed).
            x = std::clamp(x, left, right);
            y = std::clamp(y, top, bottom);
            return;
        }
        x = std::clamp(ox1 + t * dx, left, right);
        y = std::clamp(oy1 + t * dy, top, bottom);
        if (edge < 2)
            x = edges[edge];
        else
            y = edges[edge];
    };
    place(t0, edge0, x1, y1);
    place(t1, edge1, x2, y2);
    return true;
}

} // namespace

namespace {

// The rectangles of a banded region row by row: a band's rectangles share their
// top and bottom, bands follow each other downwards, so the rows a line visits
// one after the other are found by a search only when the line leaves a band.
class CBandCursor
{
public:
    explicit CBandCursor(const std::vector<gdi::TRect>& rects) : fRects(rects) {}

    bool Contains(int32_t x, int32_t y)
    {
        if (y < fTop || y >= fBottom)
            Seek(y);
        for (size_t i = fBegin; i < fEnd; ++i)
            if (x >= fRects[i].left && x < fRects[i].right)
                return true;
        return false;
    }

    // The first rectangle whose band ends below row y (fRects.size() when none).
    size_t FirstEndingBelow(int32_t y) const
    {
        return size_t(
            std::partition_point(fRects.begin(), fRects.end(), [y](const gdi::TRect& r) { return r.bottom <= y; }) -
            fRects.begin());
    }

private:
    void Seek(int32_t y)
    {
        size_t i = FirstEndingBelow(y);
        if (i == fRects.size() || fRects[i].top > y) {
            // A gap between bands: no rectangle holds this row.
            fBegin = fEnd = i;
            fTop = i == 0 ? INT32_MIN : fRects[i - 1].bottom;
            fBottom = i == fRects.size() ? INT32_MAX : fRects[i].top;
            return;
        }
        fBegin = i;
        fTop = fRects[i].top;
        fBottom = fRects[i].bottom;
        fEnd = i;
        while (fEnd < fRects.size() && fRects[fEnd].top == fTop)
            ++fEnd;
    }

    const std::vector<gdi::TRect>& fRects;
    size_t fBegin{0};
    size_t fEnd{0};
    int32_t fTop{0};
    int32_t fBottom{0};
};

// Segments whose ends lie within this many pixels of the target are drawn from their own end
// points, so any clip shows the same pixels; farther ones are cut geometrically first.
constexpr double kExactLimit = double(int64_t(1) << 40);

int64_t FloorDiv(__int128 a, __int128 b)
{
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int64_t(q);
}

int64_t CeilDiv(__int128 a, __int128 b) { return -FloorDiv(-a, b); }

// The steps of a line from (0, 0) to (major, minor) (both positive, major >= minor > 0) whose
// pixels lie in [low, high] across the minor axis. Pixel k is at minor offset
// floor((2 k minor + major) / (2 major)), the same pixels as the incremental line.
void MinorRange(int64_t major, int64_t minor, int64_t low, int64_t high, int64_t& first, int64_t& last)
{
    const __int128 twoMajor = __int128(2) * major, twoMinor = __int128(2) * minor;
    first = std::max(first, CeilDiv(twoMajor * low - major, twoMinor));
    last = std::min(last, CeilDiv(twoMajor * (__int128(high) + 1) - major, twoMinor) - 1);
}

// Steps k with start + step * k inside [low, high].
void MajorRange(int64_t start, int64_t step, int64_t low, int64_t high, int64_t& first, int64_t& last)
{
    if (step > 0) {
        first = std::max(first, low - start);
        last = std::min(last, high - start);
    } else {
        first = std::max(first, start - high);
        last = std::min(last, start - low);
    }
}

} // namespace

void DrawSegments(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const TPoint* points, uint32_t count,
                  float originX, float originY, gdi::TRGBA colour, float penWidth)
{
    if (!dst.bits || clip.rects.empty() || colour.a == 0)
        return;
    CPlotter plot(dst, clip, colour);
    const int32_t thickness = std::isfinite(penWidth) && penWidth > 1 ? std::min(PixelEdge(penWidth), 1024) : 1;
    const int32_t before = (thickness - 1) / 2;
    const gdi::TRect& box = plot.Box();
    // Opaque pixels on a 32-bit target are stored directly, inside the clip's box
    // and, for a region of several rectangles, inside the rectangles of their row.
    const bool direct = dst.bitsPerPixel == 32 && colour.a == 255;
    const bool banded = clip.rects.size() > 1;
    CBandCursor bands(clip.rects);
    const uint32_t opaque = 0xFF000000u | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
    TColumnBatch columns(dst, box, opaque);
    // Pixels (x, y) of a pen this wide can reach the box from this far outside it.
    const int64_t margin = thickness + 1;
    const int64_t left = box.left - margin, top = box.top - margin;
    const int64_t right = box.right + margin, bottom = box.bottom + margin;
    for (uint32_t i = 0; i < count; ++i) {
        double x1 = double(points[2 * i].x) - originX, y1 = double(points[2 * i].y) - originY;
        double x2 = double(points[2 * i + 1].x) - originX, y2 = double(points[2 * i + 1].y) - originY;
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            continue;
        const bool exact = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) < kExactLimit;
        // Pixel (x, y) covers [x, x + 1); keep a margin for the pen.
        if (!exact && !ClipSegment(x1, y1, x2, y2, double(left), double(top), double(right), double(bottom)))
            continue;
        const int64_t px1 = int64_t(std::floor(x1)), py1 = int64_t(std::floor(y1));
        const int64_t px2 = int64_t(std::floor(x2)), py2 = int64_t(std::floor(y2));
        if (px1 == px2 || py1 == py2) {
            // Straight lines: one span, cut to the box and its margin.
            const int32_t l = int32_t(std::clamp(std::min(px1, px2), left, right));
            const int32_t r = int32_t(std::clamp(std::max(px1, px2) + 1, left, right));
            const int32_t t = int32_t(std::clamp(std::min(py1, py2), top, bottom));
            const int32_t b = int32_t(std::clamp(std::max(py1, py2) + 1, top, bottom));
            if (l >= r || t >= b)
                continue;
            if (px1 == px2 && thickness == 1 && direct) {
                const int32_t columnTop = std::max(t, box.top), columnBottom = std::min(b, box.bottom);
                if (!banded) {
                    columns.Add(l, columnTop, columnBottom);
                    continue;
                }
                // The column's part in each band it crosses whose rectangles hold it.
                for (size_t r = bands.FirstEndingBelow(columnTop);
                     r < clip.rects.size() && clip.rects[r].top < columnBottom; ++r) {
                    const gdi::TRect& rect = clip.rects[r];
                    if (l >= rect.left && l < rect.right)
                        columns.Add(l, std::max(columnTop, rect.top), std::min(columnBottom, rect.bottom));
                }
            } else if (px1 == px2)
                plot.Span(l - before, t, l - before + thickness, b);
            else
                plot.Span(l, t - before, r, t - before + thickness);
            continue;
        }
        const int64_t adx = std::abs(px2 - px1), ady = std::abs(py2 - py1);
        const int64_t sx = px1 < px2 ? 1 : -1, sy = py1 < py2 ? 1 : -1;
        const bool xMajor = adx >= ady;
        const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
        // The steps whose pixels lie in the box and its margin.
        int64_t first = 0, last = major;
        if (xMajor) {
            MajorRange(px1, sx, left, right - 1, first, last);
            if (sy > 0)
                MinorRange(major, minor, top - py1, bottom - 1 - py1, first, last);
            else
                MinorRange(major, minor, py1 - (bottom - 1), py1 - top, first, last);
        } else {
            MajorRange(py1, sy, top, bottom - 1, first, last);
            if (sx > 0)
                MinorRange(major, minor, left - px1, right - 1 - px1, first, last);
            else
                MinorRange(major, minor, px1 - (right - 1), px1 - left, first, last);
        }
        if (first > last)
            continue;
        // The minor offset of step first, then kept up step by step.
        const __int128 numerator = __int128(2) * first * minor + major;
        int64_t offset = int64_t(numerator / (2 * major));
        int64_t remainder = int64_t(numerator % (2 * major));
        const int64_t twoMajor = 2 * major, twoMinor = 2 * minor;
        const int32_t boxLeft = box.left, boxTop = box.top;
        const uint32_t boxWidth = uint32_t(box.right - boxLeft), boxHeight = uint32_t(box.bottom - boxTop);
        uint8_t* const bits = dst.bits;
        const int64_t stride = dst.stride;
        for (int64_t k = first; k <= last; ++k) {
            const int32_t x = int32_t(xMajor ? px1 + sx * k : px1 + sx * offset);
            const int32_t y = int32_t(xMajor ? py1 + sy * offset : py1 + sy * k);
            if (thickness == 1 && direct) {
                if (uint32_t(x - boxLeft) < boxWidth && uint32_t(y - boxTop) < boxHeight &&
                    (!banded || bands.Contains(x, y)))
                    reinterpret_cast<uint32_t*>(bits + y * stride)[x] = opaque;
            } else if (thickness == 1) {
                plot.Plot(x, y);
            } else if (xMajor) {
                plot.Span(x, y - before, x + 1, y - before + thickness);
            } else {
                plot.Span(x - before, y, x - before + thickness, y + 1);
            }
            remainder += twoMinor;
            if (remainder >= twoMajor) {
                remainder -= twoMajor;
                ++offset;
            }
        }
    }
}

} // namespace NSBrokka
