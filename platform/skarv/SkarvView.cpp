/*
 * Implements the views, the tree that owns them and the drawing tools handed to their behaviours.
 * The tree's map holds a shared pointer to each view, while parent, child, focus and window links
 * are plain pointers that CViewTree::Destroy must clear. Behaviours can change or destroy views
 * from inside a call, so methods take holds with Keep before calling them. A change of frame
 * invalidates the old area, stores the new state, invalidates the new area and only then reports
 * to behaviours.
 */
#include "platform/skarv/SkarvView.h"

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

bool SameRect(const TIntRect& a, const TIntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Records, parents first, whether each view in the subtree is enabled with its ancestors counted
// in. The holds keep the views alive while SetState calls their behaviours.
void CollectEnabled(CViewImpl* view, std::vector<std::pair<std::shared_ptr<CViewImpl>, bool>>& out)
{
    out.emplace_back(view->Keep(), view->Enabled());
    for (CViewImpl* child : view->fChildren)
        CollectEnabled(child, out);
}

// Only moves frames and gathers holds; MoveBy tells the behaviours after the whole subtree has
// been shifted.
void Shift(CViewImpl* view, int32_t dx, int32_t dy, std::vector<std::shared_ptr<CViewImpl>>& moved)
{
    view->fState.fFrame.left += dx;
    view->fState.fFrame.right += dx;
    view->fState.fFrame.top += dy;
    view->fState.fFrame.bottom += dy;
    moved.push_back(view->Keep());
    for (CViewImpl* child : view->fChildren)
        Shift(child, dx, dy, moved);
}

} // namespace

// ---------------------------------------------------------------- views

CViewImpl::CViewImpl(CSkarvImpl& skarv, CWindowImpl* window, CViewImpl* parent, std::string name)
    : fSkarv(skarv), fWindow(window), fParent(parent), fName(std::move(name))
{
    fState.fFlags = kViewEnabled;
}

CViewImpl::~CViewImpl()
{
    // GetBehavior answers null while the behaviour goes.
    fBehavior.reset();
}

uint32_t CViewImpl::GetBehavior(IViewBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = Behavior();
    return kSkarvSuccess;
}

// A closed window is answered as null with success, so callers must check the pointer as well as
// the code.
uint32_t CViewImpl::GetWindow(IWindow** window)
{
    if (!window)
        return kSkarvInvalidArgument;
    *window = (fWindow && !fWindow->fClosed) ? static_cast<IWindow*>(fWindow) : nullptr;
    return kSkarvSuccess;
}

uint32_t CViewImpl::GetParent(IView** parent)
{
    if (!parent)
        return kSkarvInvalidArgument;
    *parent = fParent;
    return kSkarvSuccess;
}

// One disabled ancestor disables everything below it, whatever the view's own flag says.
bool CViewImpl::Enabled() const
{
    for (const CViewImpl* v = this; v; v = v->fParent)
        if (!(v->fState.fFlags & kViewEnabled))
            return false;
    return true;
}

uint32_t CViewImpl::IsEnabled(uint32_t* enabled)
{
    if (!enabled)
        return kSkarvInvalidArgument;
    *enabled = Enabled() ? 1 : 0;
    return kSkarvSuccess;
}

// All frames share the window's coordinates, so they intersect without conversion: a frame (10,
// 10, 200, 50) in a parent (0, 0, 100, 100) leaves (10, 10, 100, 50). Siblings lying on top are
// not subtracted.
TIntRect CViewImpl::VisibleRect() const
{
    TIntRect r = fState.fFrame;
    for (const CViewImpl* p = fParent; p; p = p->fParent)
        r = IntersectRects(r, p->fState.fFrame);
    return r;
}

std::vector<TIntRect> CViewImpl::MouseRects()
{
    struct CGetter final : IRectsGetter
    {
        std::vector<TIntRect> fRects;
        uint32_t AddRects(const TIntRect* rects, uint32_t count) override
        {
            // Several calls add up, but a single batch of more than 4096 rectangles is dropped
            // whole while success is still answered.
            if (rects && count <= 4096)
                fRects.insert(fRects.end(), rects, rects + count);
            return kSkarvSuccess;
        }
    } getter;
    // The hold keeps this view alive should the behaviour destroy it during the call.
    auto keep = Keep();
    if (IViewBehavior* behavior = Behavior())
        behavior->GetMouseRects(&getter);
    return getter.fRects;
}

uint32_t CViewImpl::SetState(const TViewState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    if (uint32_t code = fSkarv.Enter("IView::SetState", fName); code != kSkarvSuccess)
        return code;
    TViewState next = *state;
    // An inverted frame becomes an empty one at its left or top edge: left 50 and right 20 give
    // right 50.
    if (next.fFrame.right < next.fFrame.left)
        next.fFrame.right = next.fFrame.left;
    if (next.fFrame.bottom < next.fFrame.top)
        next.fFrame.bottom = next.fFrame.top;
    const bool frameChanged = !SameRect(next.fFrame, fState.fFrame);
    // Only the enabled bit counts: going from flags 1 to 5 differs in bit 4 alone, so no behaviour
    // is told.
    const bool enabledChanged = (next.fFlags ^ fState.fFlags) & kViewEnabled;
    std::vector<std::pair<std::shared_ptr<CViewImpl>, bool>> before;
    // Must run before fState is replaced, since Enabled reads the flags stored there.
    if (enabledChanged)
        CollectEnabled(this, before);
    // Needs the old frame, so it comes before the assignment; without it the area the view leaves
    // would not be repainted. Subviews keep their frames here, unlike in MoveBy.
    if (frameChanged && fWindow)
        fWindow->Invalidate(VisibleRect());
    fState = next;
    if (frameChanged && fWindow)
        fWindow->Invalidate(VisibleRect());
    for (auto& [view, was] : before) {
        if (!view)
            continue;
        // Asked afresh for each view: one under another disabled ancestor has not changed, and an
        // earlier call-back may have switched it again.
        const bool now = view->Enabled();
        if (now == was)
            continue;
        if (IViewBehavior* behavior = view->Behavior())
            fSkarv.Report(behavior->EnabledChanged(now ? 1 : 0));
    }
    return kSkarvSuccess;
}

uint32_t CViewImpl::GetState(TViewState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    *state = fState;
    return kSkarvSuccess;
}

uint32_t CViewImpl::GetName(char* buffer, uint32_t capacity)
{
    if (!buffer || capacity == 0)
        return kSkarvInvalidArgument;
    // The name is cut to the buffer, leaving room for the terminator.
    const size_t n = std::min<size_t>(fName.size(), capacity - 1);
    std::memcpy(buffer, fName.data(), n);
    buffer[n] = 0;
    return kSkarvSuccess;
}

uint32_t CViewImpl::GetToolTip(char16_t* buffer, uint32_t capacity)
{
    if (!buffer || capacity == 0)
        return kSkarvInvalidArgument;
    CopyToBuffer(buffer, capacity, fToolTip);
    return kSkarvSuccess;
}

uint32_t CViewImpl::SetToolTip(const char16_t* text)
{
    if (!text)
        return kSkarvInvalidArgument;
    // Reading 1024 units tells a text of 1023, which is accepted, from a longer or unterminated
    // one, which is refused with the old tip kept. A tip already waiting or showing notices the
    // new text at the next pointer move.
    std::u16string tip = FromBuffer(text, 1024);
    if (tip.size() > 1023)
        return kSkarvInvalidArgument;
    fToolTip = std::move(tip);
    return kSkarvSuccess;
}

uint32_t CViewImpl::MoveBy(int32_t dx, int32_t dy)
{
    if (uint32_t code = fSkarv.Enter("IView::MoveBy", fName + " " + std::to_string(dx) + " " + std::to_string(dy));
        code != kSkarvSuccess)
        return code;
    if (dx == 0 && dy == 0)
        return kSkarvSuccess;
    if (fWindow)
        fWindow->Invalidate(VisibleRect());
    // Frames are window-local, so the subviews move along.
    std::vector<std::shared_ptr<CViewImpl>> moved;
    // Every frame is shifted before the first Moved call, so a behaviour that looks at other views
    // of the subtree finds them in their new places.
    Shift(this, dx, dy, moved);
    if (fWindow)
        fWindow->Invalidate(VisibleRect());
    for (const auto& view : moved)
        if (IViewBehavior* behavior = view ? view->Behavior() : nullptr)
            fSkarv.Report(behavior->Moved(dx, dy));
    return kSkarvSuccess;
}

uint32_t CViewImpl::EnumerateSubviews(IViewGetter* getter)
{
    if (!getter)
        return kSkarvInvalidArgument;
    // With no subviews the getter is not called at all, and the answer is success.
    if (fChildren.empty())
        return kSkarvSuccess;
    // The getter works on a copy, so it may add or destroy subviews without upsetting the array it
    // was given.
    std::vector<IView*> views(fChildren.begin(), fChildren.end());
    return getter->AddViews(views.data(), uint32_t(views.size()));
}

uint32_t CViewImpl::SetViews(IView* const* views, uint32_t count)
{
    if (count && !views)
        return kSkarvInvalidArgument;
    // Replaces the earlier list. The pointers own nothing; CViewTree::Destroy takes a view out of
    // every such list when it goes.
    fViewList.assign(views, views + count);
    return kSkarvSuccess;
}

uint32_t CViewImpl::BeginDestroy()
{
    if (uint32_t code = fSkarv.Enter("IView::BeginDestroy", fName); code != kSkarvSuccess)
        return code;
    // From here on the behaviour's view may already be gone: call nothing more.
    fDead = true;
    return kSkarvSuccess;
}

uint32_t CViewImpl::Destroy()
{
    if (uint32_t code = fSkarv.Enter("IView::Destroy", fName); code != kSkarvSuccess)
        return code;
    // The content view of an open window cannot be destroyed on its own; the window has to be
    // closed first.
    if (fWindow && fWindow->fContentView == this && !fWindow->fClosed)
        return kSkarvIllegalCallSequence;
    // This object may be deleted by the time the call returns, so no member may be used after it.
    fSkarv.Views().Destroy(this);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- the tree

CViewImpl* CViewTree::Find(IView* view) const
{
    // The pointer serves only as a key and is not followed, so one to a view that has gone simply
    // finds nothing.
    auto it = fViews.find(view);
    return it == fViews.end() ? nullptr : it->second.get();
}

CViewImpl* CViewTree::Make(CWindowImpl* window, CViewImpl* parent, const std::string& name)
{
    auto view = std::make_shared<CViewImpl>(fSkarv, window, parent, name);
    // This entry is the owning hold; the parent's list below gets a plain pointer, with the newest
    // child last.
    fViews[view.get()] = view;
    if (parent)
        parent->fChildren.push_back(view.get());
    return view.get();
}

void CViewTree::Destroy(CViewImpl* view)
{
    auto it = fViews.find(view);
    if (it == fViews.end())
        return; // already gone
    // Keeps the view usable after its map entry is erased further down.
    std::shared_ptr<CViewImpl> keep = it->second;
    // Each child takes itself out of this list as it goes, which is what ends the loop; taking the
    // last one anew each time avoids a stale iterator.
    while (!view->fChildren.empty())
        Destroy(view->fChildren.back());
    view->fDead = true;
    if (view->fParent) {
        auto& siblings = view->fParent->fChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
        // VisibleRect climbs through fParent, so the link must stay set until this is done; it is
        // cleared at the end.
        if (view->fWindow)
            view->fWindow->Invalidate(view->VisibleRect());
    }
    // The window's plain pointers to the view are cleared here, or focus handling would reach a
    // deleted view.
    if (CWindowImpl* w = view->fWindow) {
        if (w->fFocus == view)
            w->fFocus = nullptr;
        if (w->fSecondary == view)
            w->fSecondary = nullptr;
        w->fFocusOrder.erase(std::remove(w->fFocusOrder.begin(), w->fFocusOrder.end(), view), w->fFocusOrder.end());
        if (w->fContentView == view)
            w->fContentView = nullptr;
    }
    // Any view may have listed this one through SetViews, so the whole map is searched.
    for (auto& [iview, other] : fViews)
        other->fViewList.erase(std::remove(other->fViewList.begin(), other->fViewList.end(), view),
                               other->fViewList.end());
    fSkarv.Input().Forget(view);
    fViews.erase(view);
    view->fParent = nullptr;
    // The view goes with the last hold on it: here, or when its own call-back returns.
}

void CViewTree::DestroyAll()
{
    // Behaviours first, while every view still exists, then the views.
    const auto views = fViews;
    // Walks a copy, because a behaviour's destructor may destroy views and so change fViews. The
    // copy also keeps every view alive until the last behaviour has gone.
    for (const auto& [iview, view] : views)
        view->fBehavior.reset();
    fViews.clear();
}

// ---------------------------------------------------------------- draw tools

void CDrawTools::SetSurface(const PixelSurface& surface)
{
    // The origin goes back to zero with each new surface, but the clip stays as it was until
    // SetClip is called.
    fSurface = surface;
    fContext.target = gdi::TargetFromSurface(surface);
    fContext.originX = 0;
    fContext.originY = 0;
}

void CDrawTools::SetClip(const std::vector<TIntRect>& rects)
{
    // Through the region code, so the rectangles come out banded as it keeps them.
    fClip = gdi::TRegion{};
    for (const TIntRect& r : rects)
        NSSurface::AddToRegion(fClip, r);
    // Set even for an empty list, so no rectangles means an empty clip and not an unlimited one.
    fContext.hasClip = true;
    fContext.clip = fClip;
}

// Lends the tools' own region: it stays theirs, and its contents change with the next SetClip.
uint32_t CDrawTools::GetClipRegion(gdi::HRGN* region)
{
    if (!region)
        return kSkarvInvalidArgument;
    *region = &fClip;
    return kSkarvSuccess;
}

uint32_t CDrawTools::BeginDeviceContext(gdi::HDC* context)
{
    if (!context)
        return kSkarvInvalidArgument;
    // Nested calls are given the same context, so a change made through one is seen by the others.
    // Each needs its own EndDeviceContext.
    ++fDeviceContextDepth;
    *context = &fContext;
    return kSkarvSuccess;
}

uint32_t CDrawTools::EndDeviceContext()
{
    // An end without a begin is refused, which also keeps the count from passing below zero.
    if (fDeviceContextDepth == 0)
        return kSkarvIllegalCallSequence;
    --fDeviceContextDepth;
    return kSkarvSuccess;
}

uint32_t CDrawTools::BeginPixelAccess(TPixelAccess* access)
{
    if (!access)
        return kSkarvInvalidArgument;
    ++fPixelAccessDepth;
    *access = {};
    // The record was cleared just before, so fPixels16 stays null and callers must draw through
    // fPixels32. Rows are fBytesPerRow bytes apart, which need not equal the width times four.
    access->fOriginX = fContext.originX;
    access->fOriginY = fContext.originY;
    access->fWidth = uint32_t(fSurface.width);
    access->fHeight = uint32_t(fSurface.height);
    access->fBytesPerRow = uint64_t(fSurface.stride);
    access->fPixels32 = fSurface.pixels;
    return kSkarvSuccess;
}

uint32_t CDrawTools::EndPixelAccess()
{
    if (fPixelAccessDepth == 0)
        return kSkarvIllegalCallSequence;
    --fPixelAccessDepth;
    return kSkarvSuccess;
}

} // namespace NSSkarvImpl
