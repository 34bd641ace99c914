// Images of views (to show while dragging them) and the rectangle lists they are gathered in. The
// view-tree queries themselves are members of CABCView.
#pragma once

#include "gui/glue/CABCView.h"

#include "framework/CColor.h"
#include "framework/CRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {
class CVRAMBitmap;
}

namespace NSSkarvGlue {

// Adds the part of the rectangle that the list does not cover yet, keeping the list disjoint.
void AddDisjointRect(const NSTrasko::CRect& rect, std::vector<NSTrasko::CRect>& list);
// The union of the list; the empty rectangle for an empty list.
NSTrasko::CRect GetBoundingRect(const std::vector<NSTrasko::CRect>& list);

// An RGBA bitmap of the views' bounding rectangle, filled with the colour, with the views drawn
// into it through the library; inside the views' rectangles the alpha becomes the given one (or,
// with colourIsTransparent, pixels no view drew over become clear). Offsets and clips are empty or
// hold one entry per view (std::out_of_range otherwise). Null when nothing would show or when the
// image would take more than maxBytes (0: no limit).
std::shared_ptr<NSTrasko::CVRAMBitmap> CreateViewsImage(const std::vector<CABCView*>& views,
                                                        const std::vector<NSTrasko::CPointBase>& offsets,
                                                        const std::vector<NSTrasko::CRect>& clips, uint8_t alpha,
                                                        const NSTrasko::CColor& colour, bool colourIsTransparent,
                                                        uint32_t maxBytes);
std::shared_ptr<NSTrasko::CVRAMBitmap> CreateViewsImage(const std::vector<CABCView*>& views, uint8_t alpha,
                                                        uint32_t maxBytes);
// Draws the views into the bitmap, the window-local origin landing on pixel (0, 0).
void DrawViewsInto(const std::shared_ptr<NSTrasko::CVRAMBitmap>& bitmap, const std::vector<CABCView*>& views,
                   const NSTrasko::CPointBase& origin);

} // namespace NSSkarvGlue
