/*
 * Gives the base units and font pixel size for font kinds 0 and 1, and scales dialog-unit
 * rectangles to pixels with such base units.
 */
#include "platform/resources/DialogUnits.h"

#include <algorithm>
#include <cstdlib>

namespace NSResources {

namespace {

int32_t MulDivRound(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    // Rounds halves away from zero: 135 * 6 / 4 is 202.5 and gives 203, and -3 * 6 / 4 gives -5.
    const int64_t q = (std::llabs(p) + c / 2) / c;
    return int32_t(std::clamp<int64_t>(p < 0 ? -q : q, INT32_MIN, INT32_MAX));
}

} // namespace

std::optional<TDialogBaseUnits> GetDialogBaseUnits(uint32_t fontKind)
{
    switch (fontKind) {
    case 0:
        return TDialogBaseUnits{6, 14};
    case 1:
        return TDialogBaseUnits{7, 15};
    default:
        return std::nullopt;
    }
}

std::optional<float> GetDialogFontPixels(uint32_t fontKind)
{
    switch (fontKind) {
    case 0:
        return 11.0f;
    case 1:
        return 12.0f;
    default:
        return std::nullopt;
    }
}

TPixelRect MapDialogRect(TDialogBaseUnits base, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Edges are scaled, not sizes, so rectangles that touch in dialog units still touch in pixels;
    // the 64-bit sums cannot overflow.
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    return {MulDivRound(x, base.x, 4), MulDivRound(y, base.y, 8), MulDivRound(right, base.x, 4),
            MulDivRound(bottom, base.y, 8)};
}

} // namespace NSResources
