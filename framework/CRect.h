#pragma once
// Rectangles of the two coordinate spaces; their corner, centre and size accessors answer
// points of the same space.
#include "framework/CPoint.h"
#include "framework/CRectBase.h"

namespace NSTrasko {

template <class TPoint>
struct CRectInSpace : CRectBase
{
    using CRectBase::CRectBase;
    constexpr CRectInSpace() = default;
    constexpr CRectInSpace(const CRectBase& rect) : CRectBase(rect) {}

    TPoint GetSize() const { return CRectBase::GetSize(); }
    TPoint GetTopLeft() const { return CRectBase::GetTopLeft(); }
    TPoint GetTopRight() const { return CRectBase::GetTopRight(); }
    TPoint GetBottomLeft() const { return CRectBase::GetBottomLeft(); }
    TPoint GetBottomRight() const { return CRectBase::GetBottomRight(); }
    TPoint GetCentre() const { return CRectBase::GetCentre(); }
};

struct CRect : CRectInSpace<CPoint>
{
    using CRectInSpace::CRectInSpace;
    bool operator==(const CRect&) const = default;
};

struct CGlobalRect : CRectInSpace<CGlobalPoint>
{
    using CRectInSpace::CRectInSpace;
    bool operator==(const CGlobalRect&) const = default;
};

} // namespace NSTrasko
