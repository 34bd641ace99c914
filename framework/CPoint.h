#pragma once
// Points of the two coordinate spaces: local (a view's or a window's content) and global (the
// screen). Building one from the other copies the values; a real conversion goes through a window.
#include "framework/CPointBase.h"

namespace NSTrasko {

struct CPoint : CPointBase
{
    using CPointBase::CPointBase;
    constexpr CPoint() = default;
    constexpr CPoint(const CPointBase& point) : CPointBase(point) {}
    bool operator==(const CPoint&) const = default;
};

struct CGlobalPoint : CPointBase
{
    using CPointBase::CPointBase;
    constexpr CGlobalPoint() = default;
    constexpr CGlobalPoint(const CPointBase& point) : CPointBase(point) {}
    bool operator==(const CGlobalPoint&) const = default;
};

} // namespace NSTrasko
