#pragma once

// A set of pixels as a list of disjoint integer rectangles: the dirty area of
// a window and the clip of a draw.

#include <vector>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

bool IsEmptyRect(const NSSkarv::TIntRect& r);
NSSkarv::TIntRect IntersectRects(const NSSkarv::TIntRect& a, const NSSkarv::TIntRect& b);
bool RectContains(const NSSkarv::TIntRect& r, int32_t x, int32_t y);

class CRegion
{
public:
    void Add(const NSSkarv::TIntRect& rect);
    void Subtract(const NSSkarv::TIntRect& rect);
    // The part of the region inside rect.
    CRegion Intersect(const NSSkarv::TIntRect& rect) const;
    bool IsEmpty() const { return fRects.empty(); }
    void Clear() { fRects.clear(); }
    NSSkarv::TIntRect Bounds() const;
    const std::vector<NSSkarv::TIntRect>& Rects() const { return fRects; }

private:
    std::vector<NSSkarv::TIntRect> fRects;
};

} // namespace NSSkarvImpl
