/*
 * Combines, measures and moves integer rectangles and banded regions. Apart from a few shortcuts,
 * CombineRegions cuts the plane at the top and bottom edges of both inputs, takes the horizontal
 * spans of each input in a strip, merges them by the requested operation and stacks the results as
 * new bands. The helpers walk sorted data with forward-only cursors, so they rely on the band
 * order of TRegion and on being asked in ascending coordinates. The other region functions scan
 * the rectangles directly and do not depend on that order.
 */
#include "platform/surface/Geometry.h"

#include <algorithm>

namespace NSSurface {

namespace {

struct TSpan
{
    int32_t left;
    int32_t right;
    friend bool operator==(const TSpan&, const TSpan&) = default;
};

// The spans of a banded region in the band that starts at y (empty when none).
void SpansAt(const std::vector<TIntRect>& rects, size_t& cursor, int32_t y, std::vector<TSpan>& spans)
{
    spans.clear();
    // The cursor is kept by the caller between calls and never moves back, so y must not decrease
    // from one call to the next. Rectangles that end at or above y can be dropped for good.
    while (cursor < rects.size() && rects[cursor].bottom <= y)
        ++cursor;
    for (size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i)
        if (rects[i].bottom > y)
            spans.push_back({rects[i].left, rects[i].right});
}

// Tests x against sorted, disjoint half-open spans. The index advances past spans that end at or
// before x, so x must ascend over the calls that share one index.
bool Inside(const std::vector<TSpan>& spans, size_t& index, int32_t x)
{
    while (index < spans.size() && spans[index].right <= x)
        ++index;
    return index < spans.size() && spans[index].left <= x;
}

bool Apply(int mode, bool a, bool b)
{
    switch (mode) {
    case kRegionAnd:
        return a && b;
    case kRegionOr:
        return a || b;
    case kRegionXor:
        return a != b;
    case kRegionDiff:
        return a && !b;
    default:
        return a;
    }
}

// Splits the line at every span edge and asks Apply about the left end of each piece, which holds
// for the whole piece. With a = [0, 10) and b = [5, 15) the edges are 0, 5, 10, 15: xor gives [0,
// 5) and [10, 15), while or gives one span [0, 15).
void CombineSpans(const std::vector<TSpan>& a, const std::vector<TSpan>& b, int mode, std::vector<TSpan>& out)
{
    out.clear();
    std::vector<int32_t> xs;
    xs.reserve((a.size() + b.size()) * 2);
    for (const TSpan& s : a) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    for (const TSpan& s : b) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Apply(mode, Inside(a, ia, xs[i]), Inside(b, ib, xs[i])))
            continue;
        // Joining pieces that meet keeps the spans of a band from touching, as TRegion requires,
        // and gives equal bands equal span lists.
        if (!out.empty() && out.back().right == xs[i])
            out.back().right = xs[i + 1];
        else
            out.push_back({xs[i], xs[i + 1]});
    }
}

void CollectEdges(const std::vector<TIntRect>& rects, std::vector<int32_t>& ys)
{
    for (const TIntRect& r : rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
}

} // namespace

TIntRect IntersectRects(const TIntRect& a, const TIntRect& b)
{
    TIntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (r.IsEmpty())
        return {};
    return r;
}

TRegion RegionFromRect(const TIntRect& rect)
{
    TRegion region;
    if (!rect.IsEmpty())
        region.rects.push_back(rect);
    return region;
}

TRegion CombineRegions(const TRegion& a, const TRegion& b, int mode)
{
    if (mode == kRegionCopy)
        return a;
    // Fast paths for the common single-rectangle cases.
    if (mode == kRegionAnd && a.rects.size() == 1 && b.rects.size() == 1)
        return RegionFromRect(IntersectRects(a.rects[0], b.rects[0]));
    if (a.rects.empty() && (mode == kRegionAnd || mode == kRegionDiff))
        return {};
    if (b.rects.empty() && mode != kRegionAnd)
        return a;
    if (a.rects.empty())
        return mode == kRegionAnd ? TRegion{} : b;

    // Neither region changes between two neighbouring edges, so sampling at the upper edge decides
    // the whole strip.
    std::vector<int32_t> ys;
    CollectEdges(a.rects, ys);
    CollectEdges(b.rects, ys);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    TRegion result;
    std::vector<TSpan> sa, sb, spans, previous;
    size_t ca = 0, cb = 0;
    size_t previousStart = 0;
    int32_t previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        SpansAt(a.rects, ca, ys[i], sa);
        SpansAt(b.rects, cb, ys[i], sb);
        CombineSpans(sa, sb, mode, spans);
        // previousBottom stays behind over an empty strip, so the test below cannot join bands
        // across the gap.
        if (spans.empty())
            continue;
        if (!previous.empty() && previousBottom == ys[i] && spans == previous) {
            // Same spans as the band above: grow that band instead of adding one.
            for (size_t k = previousStart; k < result.rects.size(); ++k)
                result.rects[k].bottom = ys[i + 1];
        } else {
            previousStart = result.rects.size();
            for (const TSpan& s : spans)
                result.rects.push_back({s.left, ys[i], s.right, ys[i + 1]});
            previous = spans;
        }
        previousBottom = ys[i + 1];
    }
    return result;
}

TIntRect RegionBounds(const TRegion& region)
{
    if (region.rects.empty())
        return {};
    TIntRect b = region.rects.front();
    for (const TIntRect& r : region.rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool RegionContains(const TRegion& region, int32_t x, int32_t y)
{
    for (const TIntRect& r : region.rects)
        if (r.Contains(x, y))
            return true;
    return false;
}

bool RegionTouches(const TRegion& region, const TIntRect& rect)
{
    if (rect.IsEmpty())
        return false;
    for (const TIntRect& r : region.rects)
        if (!IntersectRects(r, rect).IsEmpty())
            return true;
    return false;
}

void OffsetRegion(TRegion& region, int32_t dx, int32_t dy)
{
    // The sum is taken in 64 bits and then clamped: 2147483640 moved by 100 stops at 2147483647
    // instead of overflowing.
    auto move = [](int32_t v, int32_t d) {
        const int64_t m = int64_t(v) + d;
        return int32_t(std::clamp<int64_t>(m, INT32_MIN, INT32_MAX));
    };
    for (TIntRect& r : region.rects)
        r = {move(r.left, dx), move(r.top, dy), move(r.right, dx), move(r.bottom, dy)};
    // Rectangles pushed against the coordinate limit can collapse; an empty one must not
    // keep the region non-empty.
    std::erase_if(region.rects, [](const TIntRect& r) { return r.IsEmpty(); });
}

} // namespace NSSurface
