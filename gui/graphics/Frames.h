// Frames, bevels, edges, focus rings, list-box frames and translucent fills.
#pragma once

#include "framework/CColor.h"
#include "framework/CRect.h"

#include <cstdint>

namespace NSSkarvGlue {
class CABCView;
}

namespace NSTrasko {

class CDrawContext;

inline constexpr TRGBTriple kFrameGrey{119, 119, 119};

// Four bands of the thickness inside the rectangle; a rectangle too small for them is filled.
void FrameRect(CDrawContext& context, const CRect& rect, const CColor& colour, float thickness);
// One-pixel lines: top and left in the first colour, bottom and right in the second.
void DrawBevel(CDrawContext& context, const CRect& rect, const CColor& topLeft, const CColor& bottomRight);
void DrawInsetBevel(CDrawContext& context, const CRect& rect);
void DrawRaisedBevel(CDrawContext& context, const CRect& rect);
// The system's classic edge of these borders (the platform's edge and side flags) inside the
// rectangle, its edges truncated.
void DrawNativeEdge(CDrawContext& context, const CRectBase& rect, uint32_t edge, uint32_t flags);
// The system's classic edges.
void DrawSunkenEdge(CDrawContext& context, const CRect& rect);
void DrawRaisedEdge(CDrawContext& context, const CRect& rect);
void DrawSoftSunkenEdge(CDrawContext& context, const CRect& rect);
void DrawSoftRaisedEdge(CDrawContext& context, const CRect& rect);
void DrawVerticalEtchedLine(CDrawContext& context, float x, float top, float bottom);
void DrawHorizontalEtchedLine(CDrawContext& context, float y, float left, float right);
// width nested one-pixel rings in the highlight colour.
void DrawFocusFrame(CDrawContext& context, const CRect& rect, float width);
float GetEdgeFrameWidth();
// Asks the view to redraw the four bands of GetEdgeFrameWidth() along the inside of rect.
void InvalidateEdgeFrame(const CRect& rect, NSSkarvGlue::CABCView& view);
float GetListBoxFrameInset();
// The flag changes nothing drawn.
void DrawListBoxFrame(CDrawContext& context, const CRect& rect, bool flag, bool focused, bool fillBackground);
void DrawClassicListBoxFrame(CDrawContext& context, const CRect& rect, bool focused);
// The colour blended over the rectangle with its alpha as a constant alpha.
void BlendFillRect(CDrawContext& context, const CRect& rect, const CColor& colour);
void BlendFrameRect(CDrawContext& context, const CRect& rect, const CColor& colour, float thickness);
// The colour moved toward its grey by amount / 255, then blended with the given alpha.
void BlendFillRectTowardGrey(CDrawContext& context, const CRect& rect, int32_t amount, const CColor& colour,
                             uint8_t alpha);

} // namespace NSTrasko
