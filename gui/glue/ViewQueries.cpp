/*
 * Answers questions about the view tree, converts coordinates between views, and renders views
 * into bitmaps. Tree queries go to the library's native views and map the results back with
 * FindView. Coordinates are window-local, so only a change of window needs the detour through
 * global ones. For images, the views' areas are first reduced to non-overlapping rectangles, which
 * give the bitmap its size and later limit the pixels whose alpha is rewritten.
 */
#include "gui/glue/ViewQueries.h"

#include "gui/glue/CABCWindow.h"
#include "gui/glue/CViewBehaviorProxy.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/CRegion.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawContext.h"

#include <cmath>

namespace NSSkarvGlue {

using NSSkarv::IView;
using NSSkarv::TIntPoint;
using NSTrasko::CGlobalPoint;
using NSTrasko::CGlobalRect;
using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

TIntPoint ToIntPoint(const NSTrasko::CPointBase& point)
{
    // Rounds toward zero, so 10.9 becomes 10 and -0.5 becomes 0.
    return {int32_t(std::trunc(point.x)), int32_t(std::trunc(point.y))};
}

} // namespace

// ---------------------------------------------------------------- the view tree

std::vector<CABCView*> CABCView::GetViewsAt(const CPoint& point) const
{
    std::vector<CABCView*> views;
    for (IView* native : NSSkarvUtils::CollectViewsAt(GetIView(), ToIntPoint(point)))
        if (CABCView* view = FindView(native))
            views.push_back(view);
    return views;
}

std::vector<CABCView*> CABCView::GetSubviews() const
{
    std::vector<CABCView*> views;
    for (IView* child : NSSkarvUtils::GetSubviews(GetIView()))
        views.push_back(FindView(child));
    return views;
}

CABCView* CABCView::FindAncestorWithStateFlag2() const
{
    // Starts at the parent, so the view's own flag does not count.
    for (CABCView* view = GetParentView(); view; view = view->GetParentView())
        if (view->IsStateFlag2Set())
            return view;
    return nullptr;
}

bool CABCView::ClipToAncestors(CRect& rect) const
{
    for (CABCView* view = GetParentView(); view; view = view->GetParentView())
        if (!rect.Intersect(view->GetBounds()))
            return false;
    return true;
}

CGlobalPoint CABCView::LocalToGlobal(const CPoint& point) const
{
    return NSSkarvGlue::LocalToGlobal(GetWindow(), point);
}
CGlobalRect CABCView::LocalToGlobal(const CRect& rect) const { return NSSkarvGlue::LocalToGlobal(GetWindow(), rect); }
CPoint CABCView::GlobalToLocal(const CGlobalPoint& point) const
{
    return NSSkarvGlue::GlobalToLocal(GetWindow(), point);
}
CRect CABCView::GlobalToLocal(const CGlobalRect& rect) const { return NSSkarvGlue::GlobalToLocal(GetWindow(), rect); }

CPoint CABCView::ConvertToView(const CPoint& point, const CABCView* to) const
{
    // Views of one window share its coordinates, so nothing needs converting.
    if (GetWindow() == to->GetWindow())
        return point;
    return to->GlobalToLocal(LocalToGlobal(point));
}

CRect CABCView::ConvertToView(const CRect& rect, const CABCView* to) const
{
    if (GetWindow() == to->GetWindow())
        return rect;
    return to->GlobalToLocal(LocalToGlobal(rect));
}

void CABCView::SetViewList(const std::vector<CABCView*>& views)
{
    std::vector<IView*> natives;
    for (const CABCView* view : views)
        natives.push_back(view->GetIView());
    NSSkarvUtils::CheckSkarvResult(
        GetIView()->SetViews(natives.empty() ? nullptr : natives.data(), uint32_t(natives.size())));
}

void CABCView::AddToWindowViewList() { NSSkarvUtils::AddToWindowViews(GetIView()); }

bool CABCView::IsProxyAlive() const { return fProxy && fProxy->GetTarget(); }

bool CABCView::IsIntact() const
{
    IView* parent = nullptr;
    // GetParent serves as a probe: only its code matters and the parent is not used. A missing
    // proxy is accepted, but an existing one must still point at this view.
    return fView && fView->GetParent(&parent) == NSSkarv::kSkarvSuccess && (!fProxy || fProxy->GetTarget() == this);
}

// ---------------------------------------------------------------- rectangle lists

void AddDisjointRect(const CRect& rect, std::vector<CRect>& list)
{
    if (rect.IsEmpty())
        return;
    for (size_t i = 0; i < list.size(); ++i) {
        // A copy, because the recursive calls below push into the list and may move its storage.
        const CRect entry = list[i];
        if (rect.IsInside(entry))
            return;
        if (!rect.Intersects(entry))
            continue;
        // The parts outside the entry: left, then of the rest above, right and below.
        CRect rest = rect;
        // Each cut shrinks the rest before the next, so the pieces do not overlap. Adding (0, 0,
        // 30, 30) to a list with (10, 10, 20, 20) yields left (0, 0, 10, 30), above (10, 0, 30,
        // 10), right (20, 10, 30, 30) and below (10, 20, 20, 30). Each piece is checked against
        // the whole list again, as it may hit other entries.
        if (rest.left < entry.left) {
            AddDisjointRect(CRect(rest.left, rest.top, entry.left, rest.bottom), list);
            rest.left = entry.left;
        }
        if (rest.top < entry.top) {
            AddDisjointRect(CRect(rest.left, rest.top, rest.right, entry.top), list);
            rest.top = entry.top;
        }
        if (rest.right > entry.right) {
            AddDisjointRect(CRect(entry.right, rest.top, rest.right, rest.bottom), list);
            rest.right = entry.right;
        }
        if (rest.bottom > entry.bottom)
            AddDisjointRect(CRect(rest.left, entry.bottom, rest.right, rest.bottom), list);
        // The pieces have been added by the recursion; going on would add the uncut rectangle as
        // well.
        return;
    }
    list.push_back(rect);
}

CRect GetBoundingRect(const std::vector<CRect>& list)
{
    if (list.empty())
        return CRect();
    // Starts from the first entry, so that a default rectangle cannot stretch the result.
    CRect bounds = list.front();
    for (const CRect& r : list)
        bounds.Union(r);
    return bounds;
}

// ---------------------------------------------------------------- images

std::shared_ptr<NSTrasko::CVRAMBitmap> CreateViewsImage(const std::vector<CABCView*>& views,
                                                        const std::vector<NSTrasko::CPointBase>& offsets,
                                                        const std::vector<CRect>& clips, uint8_t alpha,
                                                        const NSTrasko::CColor& colour, bool colourIsTransparent,
                                                        uint32_t maxBytes)
{
    std::vector<CRect> list;
    for (size_t i = 0; i < views.size(); ++i) {
        CRect bounds = views[i]->GetBounds();
        if (!clips.empty())
            bounds.Intersect(clips.at(i));
        if (!offsets.empty())
            bounds.Offset(offsets.at(i));
        AddDisjointRect(bounds, list);
    }
    const CRect all = GetBoundingRect(list);
    // Four bytes per pixel: 100 by 50 needs 20000. A limit of 0 means no limit.
    if (maxBytes != 0 && all.GetWidth() * all.GetHeight() * 4.0f > float(maxBytes))
        return nullptr;
    if (!(all.GetWidth() > 0 && all.GetHeight() > 0))
        return nullptr;
    const uint32_t width = uint32_t(all.GetWidth()), height = uint32_t(all.GetHeight());
    // A size such as 0.5 passes the test above but truncates to 0 pixels.
    if (width == 0 || height == 0)
        return nullptr;
    std::shared_ptr<NSTrasko::CVRAMBitmap> bitmap = NSTrasko::CVRAMBitmap::CreateRGBA(width, height);
    // Alpha takes the top byte: alpha 255, red 16, green 32, blue 48 give 0xFF102030.
    const uint32_t fill =
        uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
    {
        // The block ends this lock before the same bitmap is opened for drawing.
        NSTrasko::CLockedVRAMPixels pixels(*bitmap);
        for (uint32_t y = 0; y < height; ++y)
            std::fill_n(pixels.GetRow32(y), width, fill);
    }
    NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv();
    if (offsets.empty() && clips.empty()) {
        NSTrasko::COffscreen offscreen(*bitmap, all.GetTopLeft());
        NSTrasko::CDrawContext context(offscreen);
        for (CABCView* view : views)
            skarv->DrawView(view->GetIView(), context.GetDrawTools());
    } else {
        for (size_t i = 0; i < views.size(); ++i) {
            CPoint origin = all.GetTopLeft();
            // Moving the origin back shifts the view forward: with the image starting at (110, 50)
            // and an offset of (10, 0), the origin is (100, 50), so a view whose left edge is 100
            // lands in column 0.
            if (!offsets.empty())
                origin = CPoint(origin.x - offsets[i].x, origin.y - offsets[i].y);
            NSTrasko::COffscreen offscreen(*bitmap, origin);
            NSTrasko::CDrawContext context(offscreen,
                                           NSTrasko::CRegion(clips.empty() ? views[i]->GetBounds() : clips[i]));
            skarv->DrawView(views[i]->GetIView(), context.GetDrawTools());
        }
    }
    NSTrasko::CLockedVRAMPixels pixels(*bitmap);
    // Bitmap areas outside the list keep the fill colour with its own alpha.
    for (CRect r : list) {
        r.Offset(-all.left, -all.top);
        const int32_t left = std::max(0, int32_t(r.left)), top = std::max(0, int32_t(r.top));
        const int32_t right = std::min(int32_t(width), int32_t(r.right));
        const int32_t bottom = std::min(int32_t(height), int32_t(r.bottom));
        for (int32_t y = top; y < bottom; ++y) {
            uint32_t* row = pixels.GetRow32(uint32_t(y));
            // With alpha 128, 0xFF102030 becomes 0x80102030. If the colour is transparent, pixels
            // still equal to the fill become 0. The list must be disjoint for this: a second visit
            // would give such a cleared pixel the alpha again.
            for (int32_t x = left; x < right; ++x)
                row[x] = colourIsTransparent && row[x] == fill ? 0 : (row[x] & 0xFFFFFFu) | uint32_t(alpha) << 24;
        }
    }
    return bitmap;
}

std::shared_ptr<NSTrasko::CVRAMBitmap> CreateViewsImage(const std::vector<CABCView*>& views, uint8_t alpha,
                                                        uint32_t maxBytes)
{
    // The fill is zero, so gaps between the views stay fully transparent.
    return CreateViewsImage(views, {}, {}, alpha, NSTrasko::CColor(0, 0, 0, 0), false, maxBytes);
}

void DrawViewsInto(const std::shared_ptr<NSTrasko::CVRAMBitmap>& bitmap, const std::vector<CABCView*>& views,
                   const NSTrasko::CPointBase& origin)
{
    // Draws over the bitmap's present content, without the fill and alpha steps of
    // CreateViewsImage.
    NSTrasko::COffscreen offscreen(*bitmap, CPoint(origin.x, origin.y));
    NSTrasko::CDrawContext context(offscreen);
    for (CABCView* view : views)
        NSSkarvUtils::GetSkarv()->DrawView(view->GetIView(), context.GetDrawTools());
}

} // namespace NSSkarvGlue
