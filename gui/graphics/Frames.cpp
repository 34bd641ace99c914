/*
 * Draws borders, bevels, focus rings and translucent fills on a CDrawContext. Plain and blended
 * frames share one routine that cuts a rectangle into four bands and hands each to a fill, while
 * the classic edges go through DrawNativeEdge and the platform's HDC. The list-box frame asks the
 * active theme first and falls back to a bevel. Its focus ring is painted last so that it lies on
 * top.
 */
#include "gui/graphics/Frames.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/glue/CABCView.h"

#include "platform/gdi/Gdi.h"

namespace NSTrasko {

namespace {

// Theme values asked of a list box.
constexpr int kThemeBorderSize = 2403;
constexpr int kThemeBorderColour = 3801;

gdi::TRect Truncated(const CRectBase& rect)
{
    return {TruncateToInt32(rect.left), TruncateToInt32(rect.top), TruncateToInt32(rect.right),
            TruncateToInt32(rect.bottom)};
}

// The four bands of FrameRect, or the whole rectangle; each through fill.
template <typename Fill>
void FrameBands(const CRect& rect, float t, Fill&& fill)
{
    if (rect.IsEmpty())
        return;
    // Bands that would meet or overlap give way to a single fill: with t = 3, a rectangle 6 high
    // is filled whole.
    if (2 * t >= rect.GetWidth() || 2 * t >= rect.GetHeight()) {
        fill(rect);
        return;
    }
    fill(CRect(rect.left, rect.top, rect.right, rect.top + t));
    fill(CRect(rect.left, rect.bottom - t, rect.right, rect.bottom));
    // The side bands run only between the top and bottom bands, so no area is covered twice; a
    // translucent fill would otherwise blend the corners twice. For a 10 by 6 rectangle at 0, 0
    // with t = 2 they span y 2 to 4.
    fill(CRect(rect.left, rect.top + t, rect.left + t, rect.bottom - t));
    fill(CRect(rect.right - t, rect.top + t, rect.right, rect.bottom - t));
}

// Null when themes are off, which sends the callers down their unthemed path.
gdi::HTHEME ListBoxTheme() { return gdi::IsThemeActive() ? GetThemeHandle(u"LISTBOX") : nullptr; }

} // namespace

void DrawNativeEdge(CDrawContext& context, const CRectBase& rect, uint32_t edge, uint32_t flags)
{
    CDrawContextHDC dc(context);
    gdi::TRect r = Truncated(rect);
    gdi::DrawEdge(dc.GetHandle(), &r, edge, flags);
}

void FrameRect(CDrawContext& context, const CRect& rect, const CColor& colour, float thickness)
{
    FrameBands(rect, thickness, [&](const CRect& band) { context.FillRect(band, colour); });
}

void DrawBevel(CDrawContext& context, const CRect& r, const CColor& topLeft, const CColor& bottomRight)
{
    // The right and bottom edges lie just past the rectangle, hence the - 1 in the second colour's
    // lines. The first colour stops short, which leaves the top-right and bottom-left corners to
    // the second.
    context.DrawLine(r.left, r.top, r.right - 2, r.top, topLeft, 1);
    context.DrawLine(r.left, r.top, r.left, r.bottom - 2, topLeft, 1);
    context.DrawLine(r.left, r.bottom - 1, r.right - 2, r.bottom - 1, bottomRight, 1);
    context.DrawLine(r.right - 1, r.bottom - 1, r.right - 1, r.top, bottomRight, 1);
}

void DrawInsetBevel(CDrawContext& context, const CRect& rect)
{
    DrawBevel(context, rect, CColor(kFrameGrey), CColor::ButtonHighlight());
}

void DrawRaisedBevel(CDrawContext& context, const CRect& rect)
{
    DrawBevel(context, rect, CColor::ButtonHighlight(), CColor(kFrameGrey));
}

void DrawSunkenEdge(CDrawContext& context, const CRect& rect)
{
    DrawNativeEdge(context, rect, gdi::kEdgeSunken, gdi::kBfRect);
}

void DrawRaisedEdge(CDrawContext& context, const CRect& rect)
{
    DrawNativeEdge(context, rect, gdi::kEdgeRaised, gdi::kBfRect);
}

void DrawSoftSunkenEdge(CDrawContext& context, const CRect& rect)
{
    DrawNativeEdge(context, rect, gdi::kEdgeSunken, gdi::kBfRect | gdi::kBfSoft);
}

void DrawSoftRaisedEdge(CDrawContext& context, const CRect& rect)
{
    DrawNativeEdge(context, rect, gdi::kEdgeRaised, gdi::kBfRect | gdi::kBfSoft);
}

void DrawVerticalEtchedLine(CDrawContext& context, float x, float top, float bottom)
{
    // Only the left side is requested, so the one-unit-wide rectangle merely gives the line its
    // place.
    DrawNativeEdge(context, CRectBase(x, top, x + 1, bottom), gdi::kEdgeEtched, gdi::kBfLeft);
}

void DrawHorizontalEtchedLine(CDrawContext& context, float y, float left, float right)
{
    DrawNativeEdge(context, CRectBase(left, y, right, y + 1), gdi::kEdgeEtched, gdi::kBfTop);
}

void DrawFocusFrame(CDrawContext& context, const CRect& rect, float width)
{
    CRect ring = rect;
    // A fractional width rounds up: 1.5 gives two rings, and 0 gives none.
    for (float i = 0; i < width; ++i) {
        FrameRect(context, ring, CColor::Highlight(), 1);
        ring.Inset(1);
    }
}

// Used both for the list-box focus rings and for InvalidateEdgeFrame, so the bands redrawn keep
// the width of the ring painted.
float GetEdgeFrameWidth() { return 2.0f; }

void InvalidateEdgeFrame(const CRect& rect, NSSkarvGlue::CABCView& view)
{
    view.InvalidateFrameBands(rect, GetEdgeFrameWidth());
}

float GetListBoxFrameInset()
{
    if (gdi::HTHEME theme = ListBoxTheme()) {
        // Starts at the unthemed inset, which stands if the theme query writes nothing.
        int value = 1;
        gdi::GetThemeInt(theme, 0, 0, kThemeBorderSize, &value);
        return float(value);
    }
    return 1.0f;
}

void DrawListBoxFrame(CDrawContext& context, const CRect& rect, bool, bool focused, bool fillBackground)
{
    bool drawn = false;
    if (gdi::HTHEME theme = ListBoxTheme()) {
        gdi::TColorRef colour = 0;
        if (fillBackground) {
            CDrawContextHDC dc(context);
            gdi::DrawThemeBackground(theme, dc.GetHandle(), 0, 0, Truncated(rect), nullptr);
            drawn = true;
        } else if (gdi::GetThemeColor(theme, 0, 0, kThemeBorderColour, &colour)) {
            FrameRect(context, rect, CColor::FromColorRef(colour), 1);
            drawn = true;
        }
    }
    // Reached without a theme, or when only the border was wanted and the theme has no colour for
    // it.
    if (!drawn) {
        DrawInsetBevel(context, rect);
        if (fillBackground) {
            CRect inside = rect;
            inside.Inset(GetListBoxFrameInset());
            context.FillRect(inside, CColor::Window());
        }
    }
    if (focused) {
        CRect ring = rect;
        ring.Inset(GetListBoxFrameInset());
        // Inset then outset puts the ring's inner side exactly on the content area. With an inset
        // of 1 and a ring of 2, it reaches 1 beyond rect.
        ring.Outset(GetEdgeFrameWidth());
        DrawFocusFrame(context, ring, GetEdgeFrameWidth());
    }
}

void DrawClassicListBoxFrame(CDrawContext& context, const CRect& rect, bool focused)
{
    DrawSunkenEdge(context, rect);
    CRect inside = rect;
    inside.Inset(2);
    context.FillRect(inside, CColor::Window());
    if (focused) {
        // Undoes the inset, so the focus ring covers the two-pixel sunken edge and leaves the
        // filled inside alone.
        inside.Outset(2);
        DrawFocusFrame(context, inside, GetEdgeFrameWidth());
    }
}

void BlendFillRect(CDrawContext& context, const CRect& rect, const CColor& colour)
{
    CDrawContextHDC dc(context);
    // The size is truncated rather than the far edges, so it does not vary with position: left 0.6
    // and right 11.2 give 0 to 10, not 0 to 11.
    const int32_t left = TruncateToInt32(rect.left), top = TruncateToInt32(rect.top);
    const gdi::TRect r{left, top, left + TruncateToInt32(rect.GetWidth()), top + TruncateToInt32(rect.GetHeight())};
    gdi::AlphaFillRect(dc.GetHandle(), r, gdi::MakeColorRef(colour.red, colour.green, colour.blue), colour.alpha);
}

void BlendFrameRect(CDrawContext& context, const CRect& rect, const CColor& colour, float thickness)
{
    FrameBands(rect, thickness, [&](const CRect& band) { BlendFillRect(context, band, colour); });
}

void BlendFillRectTowardGrey(CDrawContext& context, const CRect& rect, int32_t amount, const CColor& colour,
                             uint8_t alpha)
{
    // The grey is the plain mean of the channels. For (200, 100, 0) it is 100, and an amount of 51
    // moves each channel a fifth of the way, giving (180, 100, 20). Amounts from 0 to 255 keep the
    // result between colour and grey.
    const int32_t grey = (int32_t(colour.red) + colour.green + colour.blue) / 3;
    auto toward = [&](uint8_t c) { return uint8_t(int32_t(c) + (grey - int32_t(c)) * amount / 255); };
    BlendFillRect(context, rect, CColor(toward(colour.red), toward(colour.green), toward(colour.blue), alpha));
}

} // namespace NSTrasko
