/*
 * Draws pictures, text and frames that hold no input state of their own. Setters store a value and
 * invalidate the view, and Draw works everything out again from the stored values and the current
 * bounds, so no layout is cached between the two. Text views can pass mouse events on to a click
 * handler, whose answer becomes their own.
 */
#include "gui/views/StaticViews.h"

#include "gui/graphics/Colours.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"

#include "platform/gdi/Gdi.h"

namespace NSTrasko {

CRect GetBitmapRect(const CBitmapID& id)
{
    const CIntSize size = GetBitmapSize(id);
    return CRect(0, 0, float(size.width), float(size.height));
}

// ---- Static bitmap ----

CStaticBitmapView::CStaticBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const CBitmapID& bitmap,
                                     const std::string& name)
    : CABCView(parent, frame, name), fBitmap(bitmap), fSourceRect(GetBitmapRect(bitmap))
{
    // The source rectangle starts at the origin, so it can serve as the frame as it is.
    if (frame.IsEmpty())
        SetBounds(fSourceRect);
    SetStateAttributeC(kPassiveViewAttribute);
}

// The base class is built first with the picture's rectangle, so the bounds read back for
// fSourceRect cover the whole picture.
CStaticBitmapView::CStaticBitmapView(NSSkarvGlue::CABCView* parent, const CBitmapID& bitmap)
    : CABCView(parent, GetBitmapRect(bitmap), "CStaticBitmapView"), fBitmap(bitmap), fSourceRect(GetBounds())
{
    SetStateAttributeC(kPassiveViewAttribute);
}

void CStaticBitmapView::Draw(NSSkarv::IDrawTools* tools)
{
    if (fBitmap.IsNone())
        return;
    const CRect bounds = GetBounds();
    CRect source = fSourceRect;
    // The stored rectangle may reach beyond the picture, as SetSourceRect does not check it; it is
    // cut here. A source of (10, 0, 110, 50) in a 64 by 64 picture becomes (10, 0, 64, 50).
    source.Intersect(GetBitmapRect(fBitmap));
    // Never more than the view shows.
    CRect fit = source;
    // A rectangle of the view's size at the source's corner crops the part, with no scaling. A 40
    // by 40 view cuts (10, 0, 64, 50) to (10, 0, 50, 40); a larger view leaves its remainder
    // undrawn.
    fit.SetSize(bounds.GetWidth(), bounds.GetHeight());
    source.Intersect(fit);
    CDrawContext context(tools);
    context.DrawBitmapPart(bounds.left, bounds.top, fBitmap, source.left, source.top, source.GetWidth(),
                           source.GetHeight());
}

void CStaticBitmapView::SetSourceRect(const CRect& rect)
{
    if (rect == fSourceRect)
        return;
    fSourceRect = rect;
    Invalidate();
}

void CStaticBitmapView::SetBitmap(const CBitmapID& bitmap)
{
    fBitmap = bitmap;
    // Any earlier part is dropped in favour of the whole picture, so SetSourceRect must come after
    // this call. The view keeps its size.
    fSourceRect = bitmap.IsNone() ? CRect() : GetBitmapRect(bitmap);
    Invalidate();
}

CFramedStaticBitmapView::CFramedStaticBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                                 const std::string& name, const CBitmapID& bitmap)
    : CABCView(parent, frame, name), fBitmap(bitmap)
{
    SetStateAttributeC(kPassiveViewAttribute);
}

void CFramedStaticBitmapView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect bounds = GetBounds();
    const CIntSize size = GetBitmapSize(fBitmap);
    // The frame follows the picture and not the view: a 30 by 20 picture gets a 32 by 22 frame at
    // the top left, whatever the bounds are.
    CRect frame(bounds.left, bounds.top, bounds.left + float(size.width) + 2, bounds.top + float(size.height) + 2);
    CDrawContext context(tools);
    DrawNativeEdge(context, frame, gdi::kBdrSunkenOuter, gdi::kBfRect);
    // Moving in by one pixel leaves exactly the picture's area, so the clip keeps the picture off
    // the edge just drawn.
    frame.Inset(1);
    CScopedClip clip(context, frame);
    context.DrawBitmap(bounds.left + 1, bounds.top + 1, fBitmap);
}

// ---- Static text ----

CStaticTextView::CStaticTextView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::u16string& text,
                                 const CFontSpec& font, uint32_t drawMode, IStaticTextViewClickHandler* clickHandler,
                                 const std::string& name)
    : CABCView(parent, frame, name), fText(text), fFont(font), fDrawMode(drawMode), fClickHandler(clickHandler)
{
    SetStateAttributeC(kPassiveViewAttribute);
}

void CStaticTextView::Draw(NSSkarv::IDrawTools* tools)
{
    CColor colour = fColour;
    if (fDimWhenDisabled && !IsEnabled()) {
        // Halfway to white: black text turns mid grey, and white text stays white.
        const TRGBTriple dimmed = MixColoursHalf(TRGBTriple{colour.red, colour.green, colour.blue}, {255, 255, 255});
        colour = CColor(dimmed.red, dimmed.green, dimmed.blue, 255);
    }
    // An alignment above kRight draws nothing, except for a shortened line that is too wide, which
    // does not use it.
    const bool aligned = fAlignment <= kRight;
    const uint32_t alignment = 224 + fAlignment;
    const CRect bounds = GetBounds();
    CDrawContext context(tools);
    switch (fDrawMode) {
    case kSingleLine:
        if (aligned)
            context.DrawText(bounds, fText, alignment, 0, fFont, colour);
        break;
    case kShortenedLine:
        // Text that is too wide is drawn with 224, the value for kLeft, whatever the alignment;
        // text exactly as wide as the view still counts as fitting. The measuring is done at each
        // draw, so a new text, font or size needs no extra step.
        if (CCanvasTextMeasurer(context).MeasureText(fText, fFont).x > bounds.GetWidth())
            context.DrawText(bounds, fText, 224, 2, fFont, colour);
        else if (aligned)
            context.DrawText(bounds, fText, alignment, 0, fFont, colour);
        break;
    case kTextBox:
        if (aligned)
            context.DrawTextInRect(bounds, fText, fFont, alignment, colour);
        break;
    default:
        break;
    }
}

void CStaticTextView::EnabledChanged(bool)
{
    // Without dimming the text looks the same in both states, so no redraw is needed.
    if (fDimWhenDisabled)
        Invalidate();
}

bool CStaticTextView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (!fClickHandler || !IsEnabled())
        return false;
    // Events are passed on unfiltered, so the handler must pick out the kinds it wants. Its result
    // tells the caller whether the event was used.
    return fClickHandler->TextClicked(this, event);
}

// The view keeps its frame, so a longer text is fitted by the draw mode alone.
void CStaticTextView::SetText(const std::u16string& text)
{
    if (text == fText)
        return;
    fText = text;
    Invalidate();
}

void CStaticTextView::SetFont(const CFontSpec& font)
{
    if (font.IsEqual(fFont))
        return;
    fFont = font;
    Invalidate();
}

void CStaticTextView::SetColour(const CColor& colour)
{
    if (colour == fColour)
        return;
    fColour = colour;
    Invalidate();
}

void CStaticTextView::SetAlignment(uint32_t alignment)
{
    if (alignment == fAlignment)
        return;
    fAlignment = alignment;
    Invalidate();
}

void CStaticTextView::SetDrawMode(uint32_t mode)
{
    if (mode == fDrawMode)
        return;
    fDrawMode = mode;
    Invalidate();
}

void CStaticTextView::SetDimWhenDisabled(bool dim)
{
    if (dim == fDimWhenDisabled)
        return;
    fDimWhenDisabled = dim;
    // An enabled view looks the same either way; EnabledChanged reads the new flag when the state
    // next changes.
    if (!IsEnabled())
        Invalidate();
}

// ---- Group box ----

CUntitledGroupBoxView::CUntitledGroupBoxView(NSSkarvGlue::CABCView* parent, const CRect& frame, const uint32_t* style,
                                             const std::string& name)
    : CABCView(parent, frame, name), fStyle(*style)
{
    // The style is copied from the pointer in the initialiser, so it must not be null but need not
    // live on.
    SetStateAttributeC(kPassiveViewAttribute);
}

void CUntitledGroupBoxView::Draw(NSSkarv::IDrawTools* tools)
{
    CDrawContext context(tools);
    // Every style other than kEtched gets the sunken edge, so an unknown value still draws a
    // frame.
    DrawNativeEdge(context, GetBounds(), fStyle == kEtched ? gdi::kEdgeEtched : gdi::kBdrSunkenOuter, gdi::kBfRect);
}

CRect CUntitledGroupBoxView::GetContentRect() const
{
    CRect r = GetBounds();
    // An etched edge is two lines thick, so 2 pixels clear it; a 100 by 50 box leaves 96 by 46.
    // The inset is the same for the thinner sunken edge, so the content does not shift with the
    // style.
    r.Inset(2);
    return r;
}

} // namespace NSTrasko
