#pragma once

// Dialog units to pixels. The base units are the average character width
// (of A-Z and a-z) and the text height of each dialog font as drawn here,
// i.e. DejaVu Sans Condensed in place of the named faces at 96 dpi:
//   font kind 0: "MS Shell Dlg 2" 8 pt = 11 px -> (6, 14)
//   font kind 1: "Segoe UI" 9 pt = 12 px       -> (7, 15)
// A test measures them again with the pixel library.

#include <cstdint>
#include <optional>

#include "platform/surface/Geometry.h"

namespace NSResources {

struct TDialogBaseUnits
{
    int32_t x{0};
    int32_t y{0};
};

using TPixelRect = NSSurface::TIntRect;

// Kinds 0 and 1 only.
std::optional<TDialogBaseUnits> GetDialogBaseUnits(uint32_t fontKind);
// The pixel height of each kind's font.
std::optional<float> GetDialogFontPixels(uint32_t fontKind);

// Each edge of (x, y, x + width, y + height): horizontal ones times base x / 4,
// vertical ones times base y / 8, rounded half away from zero.
TPixelRect MapDialogRect(TDialogBaseUnits base, int32_t x, int32_t y, int32_t width, int32_t height);

} // namespace NSResources
