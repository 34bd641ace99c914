/*
 * Keeps an area as a list of rectangles that do not overlap. Add cuts the new rectangle by those
 * already stored and appends what remains, while Subtract cuts each stored one; both use
 * SubtractInto. Right and bottom edges lie outside a rectangle, so neighbours can share an edge
 * without sharing a pixel.
 */
#include "platform/skarv/SkarvRegion.h"

#include <algorithm>

namespace NSSkarvImpl {

using NSSkarv::TIntRect;

bool IsEmptyRect(const TIntRect& r) { return r.right <= r.left || r.bottom <= r.top; }

TIntRect IntersectRects(const TIntRect& a, const TIntRect& b)
{
    TIntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r))
        return TIntRect{0, 0, 0, 0};
    return r;
}

bool RectContains(const TIntRect& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

namespace {

// The parts of r outside cut, appended to out (at most four bands).
void SubtractInto(const TIntRect& r, const TIntRect& cut, std::vector<TIntRect>& out)
{
    const TIntRect i = IntersectRects(r, cut);
    if (IsEmptyRect(i)) {
        out.push_back(r);
        return;
    }
    // The bands above and below take the full width, the sides only the height of the cut, so no
    // two overlap. Cutting {3, 3, 6, 6} out of {0, 0, 10, 10} leaves {0, 0, 10, 3}, {0, 3, 3, 6},
    // {6, 3, 10, 6} and {0, 6, 10, 10}.
    if (r.top < i.top)
        out.push_back({r.left, r.top, r.right, i.top});
    if (r.left < i.left)
        out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right)
        out.push_back({i.right, i.top, r.right, i.bottom});
    if (i.bottom < r.bottom)
        out.push_back({r.left, i.bottom, r.right, r.bottom});
}

} // namespace

void CRegion::Add(const TIntRect& rect)
{
    if (IsEmptyRect(rect))
        return;
    // Keep the list disjoint: add only what is not covered yet.
    std::vector<TIntRect> pieces{rect};
    // With {0, 0, 10, 10} stored, adding {5, 0, 15, 10} appends only {10, 0, 15, 10}.
    for (const TIntRect& existing : fRects) {
        std::vector<TIntRect> next;
        for (const TIntRect& p : pieces)
            SubtractInto(p, existing, next);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    fRects.insert(fRects.end(), pieces.begin(), pieces.end());
}

void CRegion::Subtract(const TIntRect& rect)
{
    if (IsEmptyRect(rect))
        return;
    std::vector<TIntRect> next;
    for (const TIntRect& r : fRects)
        SubtractInto(r, rect, next);
    fRects.swap(next);
}

CRegion CRegion::Intersect(const TIntRect& rect) const
{
    CRegion result;
    for (const TIntRect& r : fRects) {
        const TIntRect i = IntersectRects(r, rect);
        if (!IsEmptyRect(i))
            result.fRects.push_back(i);
    }
    return result;
}

TIntRect CRegion::Bounds() const
{
    if (fRects.empty())
        return {0, 0, 0, 0};
    // Starts from a stored rectangle, since starting from zeros would always draw the origin in.
    TIntRect b = fRects.front();
    for (const TIntRect& r : fRects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

} // namespace NSSkarvImpl
