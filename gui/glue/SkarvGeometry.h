/*
 * Casts integer coordinates to float in two base-type functions, which the local and global
 * variants reuse. Those variants differ only in the type they return: no offset between window and
 * screen is applied, so the caller must pick the type that matches the coordinates.
 */
#pragma once
// The library's integer points and rectangles as the program's float types.
#include "framework/CRect.h"
#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvUtils {

inline NSTrasko::CPointBase ToCPointBase(const NSSkarv::TIntPoint& point)
{
    // Float holds whole numbers exactly up to 16777216; larger coordinates may be rounded.
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}
inline NSTrasko::CPoint ToCPoint(const NSSkarv::TIntPoint& point) { return ToCPointBase(point); }
inline NSTrasko::CGlobalPoint ToCGlobalPoint(const NSSkarv::TIntPoint& point) { return ToCPointBase(point); }

inline NSTrasko::CRectBase ToCRectBase(const NSSkarv::TIntRect& rect)
{
    return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
            static_cast<float>(rect.bottom)};
}
inline NSTrasko::CRect ToCRect(const NSSkarv::TIntRect& rect) { return ToCRectBase(rect); }
inline NSTrasko::CGlobalRect ToCGlobalRect(const NSSkarv::TIntRect& rect) { return ToCRectBase(rect); }

} // namespace NSSkarvUtils
