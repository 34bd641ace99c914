/*
 * Offers rectangle lists behind heap handles and answers many of the calls with a type code: error
 * for a null handle, otherwise empty, simple or complex by the number of rectangles. The set
 * arithmetic itself is left to CombineRegions and the NSSurface functions. A created handle is the
 * caller's to release with DeleteRgn.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace gdi {

HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    HRGN region = new TRegion;
    SetRectRgn(region, left, top, right, bottom);
    return region;
}

void DeleteRgn(HRGN region) { delete region; }

int GetRegionType(HRGN region)
{
    if (!region)
        return kRegionError;
    if (region->rects.empty())
        return kNullRegion;
    return region->rects.size() == 1 ? kSimpleRegion : kComplexRegion;
}

int SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!region)
        return kRegionError;
    // Reversed edges are normalised, as the native call does.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    *region = RegionFromRect({left, top, right, bottom});
    return GetRegionType(region);
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode)
{
    // b may be null for a copy, which does not read it.
    if (!destination || !a || (mode != kRgnCopy && !b) || mode < kRgnAnd || mode > kRgnCopy)
        return kRegionError;
    // The result is complete before destination is written, so destination may be the same handle
    // as a or b.
    TRegion result = CombineRegions(*a, mode == kRgnCopy ? TRegion{} : *b, mode);
    destination->rects = std::move(result.rects);
    return GetRegionType(destination);
}

int GetRgnBox(HRGN region, TRect* box)
{
    if (!region || !box)
        return kRegionError;
    *box = NSSurface::RegionBounds(*region);
    return GetRegionType(region);
}

// Lists are compared rectangle by rectangle, so equal areas match when both are split the same
// way.
bool EqualRgn(HRGN a, HRGN b) { return a && b && a->rects == b->rects; }

bool PtInRegion(HRGN region, int32_t x, int32_t y) { return region && NSSurface::RegionContains(*region, x, y); }

bool RectInRegion(HRGN region, const TRect& rect) { return region && NSSurface::RegionTouches(*region, rect); }

int OffsetRgn(HRGN region, int32_t dx, int32_t dy)
{
    if (!region)
        return kRegionError;
    NSSurface::OffsetRegion(*region, dx, dy);
    return GetRegionType(region);
}

} // namespace gdi
