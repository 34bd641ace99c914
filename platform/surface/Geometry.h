#pragma once

// The integer point, rectangle and region of the platform layers: the window layer's view
// frames, dirty areas and clips and the drawing layer's device rectangles and clip regions are
// all these. Rectangles are half-open: [left, right) x [top, bottom).

#include <cstdint>
#include <vector>

namespace NSSurface {

// Packed: stored window and view states hold them at odd offsets.
#pragma pack(push, 1)

struct TIntPoint
{
    int32_t x{0};
    int32_t y{0};
    friend bool operator==(const TIntPoint&, const TIntPoint&) = default;
};

struct TIntRect
{
    int32_t left{0};
    int32_t top{0};
    int32_t right{0};
    int32_t bottom{0};

    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    friend bool operator==(const TIntRect&, const TIntRect&) = default;
};

#pragma pack(pop)

static_assert(sizeof(TIntPoint) == 8 && sizeof(TIntRect) == 16);

// The overlap of two rectangles; (0, 0, 0, 0) when they do not overlap.
TIntRect IntersectRects(const TIntRect& a, const TIntRect& b);

// A set of pixels held as y-x banded, non-overlapping rectangles: sorted by top, then left;
// the rectangles of one band share their top and bottom and never touch, and bands never overlap.
struct TRegion
{
    std::vector<TIntRect> rects;
};

enum TRegionOperation : int {
    kRegionAnd = 1,
    kRegionOr = 2,
    kRegionXor = 3,
    kRegionDiff = 4,
    kRegionCopy = 5, // the first region alone
};

TRegion RegionFromRect(const TIntRect& rect);
TRegion CombineRegions(const TRegion& a, const TRegion& b, int operation);
// The smallest rectangle holding the region; (0, 0, 0, 0) for an empty one.
TIntRect RegionBounds(const TRegion& region);
bool RegionContains(const TRegion& region, int32_t x, int32_t y);
// Whether any pixel of rect lies in the region.
bool RegionTouches(const TRegion& region, const TIntRect& rect);
// Moves the region, saturating at the coordinate limits (rectangles that collapse there go).
void OffsetRegion(TRegion& region, int32_t dx, int32_t dy);

inline void AddToRegion(TRegion& region, const TIntRect& rect)
{
    region = CombineRegions(region, RegionFromRect(rect), kRegionOr);
}
inline void SubtractFromRegion(TRegion& region, const TIntRect& rect)
{
    region = CombineRegions(region, RegionFromRect(rect), kRegionDiff);
}
// The part of the region inside rect.
inline TRegion ClipRegion(const TRegion& region, const TIntRect& rect)
{
    return CombineRegions(region, RegionFromRect(rect), kRegionAnd);
}

} // namespace NSSurface
