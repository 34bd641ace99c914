/*
 * Paints one centred picture and provides a plain container that only positions itself. Draw takes
 * the first source that applies: the disabled image, the bitmap, the image, then the black fill.
 * The setters leave at most one of bitmap and image in place and call Invalidate only on a real
 * change. Both SetFrame methods use MoveBy for a new position and SetBounds for a new size.
 */
#include "gui/views/BitmapView.h"

#include "gui/views/StaticViews.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"

#include <algorithm>
#include <utility>

namespace NSTrasko {

namespace {

// The top-left of a picture of this size centred in the rectangle (offsets rounded down).
CPoint CentredTopLeft(const CIntSize& size, const CRect& in)
{
    CRect r(0, 0, float(size.width), float(size.height));
    r.CentreIn(in);
    return CPoint(r.left, r.top);
}

} // namespace

CBitmapView::CBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                         std::shared_ptr<CABCImage> image, bool framed)
    : CABCView(parent, frame, name), fImage(std::move(image)), fFramed(framed)
{
    SetStateAttributeC(kPassiveViewAttribute);
}

CBitmapView::CBitmapView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name,
                         const CBitmapID& bitmap, bool framed)
    : CABCView(parent, frame, name), fBitmap(bitmap), fFramed(framed)
{
    SetStateAttributeC(kPassiveViewAttribute);
}

void CBitmapView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect bounds = GetBounds();
    CDrawContext context(tools);
    // Held outside the if so the clip lasts until the picture is drawn. Declared after the
    // context, it is also destroyed before it.
    std::unique_ptr<CScopedClip> clip;
    if (fFramed) {
        DrawInsetBevel(context, bounds);
        CRect inside = bounds;
        inside.Inset(1);
        clip = std::make_unique<CScopedClip>(context, inside);
    }
    // A disabled view without its own picture falls through and shows the normal one.
    if (!IsEnabled() && fDisabledImage) {
        const CPoint at = CentredTopLeft(fDisabledImage->GetSize(), bounds);
        context.DrawImage(at.x, at.y, *fDisabledImage);
    } else if (!fBitmap.IsNone()) {
        const CPoint at = CentredTopLeft(GetBitmapSize(fBitmap), bounds);
        context.DrawBitmap(at.x, at.y, fBitmap);
    } else if (fImage) {
        const CPoint at = CentredTopLeft(fImage->GetSize(), bounds);
        context.DrawImage(at.x, at.y, *fImage);
    } else if (fFillWhenEmpty) {
        context.FillRect(bounds, CColor(0, 0, 0, 255));
    }
}

void CBitmapView::SetImage(std::shared_ptr<CABCImage> image)
{
    // The bitmap test matters for a null image: fImage is already null while a bitmap shows, yet
    // the bitmap still has to go.
    if (image == fImage && fBitmap.IsNone())
        return;
    fImage = std::move(image);
    fBitmap = CBitmapID();
    Invalidate();
}

void CBitmapView::SetBitmap(const CBitmapID& bitmap)
{
    if (bitmap == fBitmap && !fImage)
        return;
    fBitmap = bitmap;
    fImage.reset();
    Invalidate();
}

void CBitmapView::SetDisabledImage(std::shared_ptr<CABCImage> image)
{
    if (image == fDisabledImage)
        return;
    fDisabledImage = std::move(image);
    Invalidate();
}

void CBitmapView::SetFrame(const CRect& frame)
{
    const CRect bounds = GetBounds();
    if (frame.left != bounds.left || frame.top != bounds.top)
        MoveBy(TruncateToInt32(frame.left - bounds.left), TruncateToInt32(frame.top - bounds.top));
    // Read again after the move, so a pure shift ends here: 10..50 moved to 20..60 already has the
    // right edge asked for, and SetBounds is not called.
    const CRect moved = GetBounds();
    if (moved.right != frame.right || moved.bottom != frame.bottom)
        SetBounds(frame);
}

CBufferedView::CBufferedView(NSSkarvGlue::CABCView* parent, const CRect& frame)
    : CABCView(parent, frame, "CBufferedView")
{
    SetStateAttributeC(kPassiveViewAttribute);
}

void CBufferedView::SetFrame(const CRect& frame)
{
    const CRect bounds = GetBounds();
    if (frame == bounds)
        return;
    if (frame.GetWidth() == bounds.GetWidth() && frame.GetHeight() == bounds.GetHeight()) {
        MoveBy(TruncateToInt32(frame.left - bounds.left), TruncateToInt32(frame.top - bounds.top));
        return;
    }
    // A left of 30 with a right of 10 becomes 30..30, width 0, so SetBounds gets no negative size.
    CRect r = frame;
    r.bottom = std::max(r.bottom, r.top);
    r.right = std::max(r.right, r.left);
    SetBounds(r);
}

} // namespace NSTrasko
