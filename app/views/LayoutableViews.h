#pragma once
// The program's own views in the widget library's automatic layout: the layout answer of a view
// that keeps its size (knobs, the gain change meter, pictures), and the picture view the toolbars
// show their logos with.
#include "gui/views/StaticViews.h"
#include "libs/tindra/Tindra.h"

namespace NSTavorin {

// Width and height of the bounds (truncated), four zeros, height / 2, zero.
NSTindra::SLayoutInfo MakeViewLayoutInfo(const NSTrasko::CRect& bounds);

// A view that keeps its size in the automatic layout (knobs, the gain change meter): the frame
// the layout gives it becomes its bounds, and it answers MakeViewLayoutInfo of its bounds.
class CLayoutableView : public NSSkarvGlue::CABCView, public NSTindra::ILayoutable
{
public:
    using NSSkarvGlue::CABCView::CABCView;
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override;
};

class CStaticBitmapView final : public NSTrasko::CStaticBitmapView, public NSTindra::ILayoutable
{
public:
    // An empty frame takes the picture's size.
    CStaticBitmapView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const NSTrasko::CBitmapID& bitmap,
                      const std::string& name)
        : NSTrasko::CStaticBitmapView(parent, frame, bitmap, name)
    {}

    // The base's drawing on the screen canvas.
    void Draw(NSSkarv::IDrawTools* tools) override;
    using NSTrasko::CStaticBitmapView::SetFrame;
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override;
};

} // namespace NSTavorin
