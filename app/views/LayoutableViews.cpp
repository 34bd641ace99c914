/*
 * Connects the program's own views to the automatic layout: integer frames from the layout become
 * float bounds, and a view's current size is what it asks for in return.
 */
#include "app/views/LayoutableViews.h"

#include "app/views/ViewDrawing.h"

namespace NSTavorin {

NSTindra::SLayoutInfo MakeViewLayoutInfo(const NSTrasko::CRect& bounds)
{
    const auto width = uint32_t(bounds.GetWidth());
    const auto height = uint32_t(bounds.GetHeight());
    // Bounds of 25 by 24 give 25, 24, four zeros, 12 and 0.
    return {width, height, 0, 0, 0, 0, height / 2, 0};
}

uint32_t CLayoutableView::SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    SetBounds(NSTrasko::CRect(float(left), float(top), float(right), float(bottom)));
    return NSTindra::kTindraSuccess;
}

uint32_t CLayoutableView::GetLayoutInfo(NSTindra::SLayoutInfo* info)
{
    // A null info is still answered with success.
    if (info)
        *info = MakeViewLayoutInfo(GetBounds());
    return NSTindra::kTindraSuccess;
}

void CStaticBitmapView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CStaticBitmapView::Draw(tools);
}

uint32_t CStaticBitmapView::SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The CRect argument selects the base class's SetFrame, so this does not call itself.
    SetFrame(NSTrasko::CRect(float(left), float(top), float(right), float(bottom)));
    return NSTindra::kTindraSuccess;
}

uint32_t CStaticBitmapView::GetLayoutInfo(NSTindra::SLayoutInfo* info)
{
    NSTrasko::CRect frame;
    GetFrame(frame);
    if (info)
        *info = MakeViewLayoutInfo(frame);
    return NSTindra::kTindraSuccess;
}

} // namespace NSTavorin
