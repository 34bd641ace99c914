/*
 * Keeps each window's pixels, content rectangle, focus and state, and the front-to-back list that
 * owns the windows. Changes mark areas dirty; Paint later clears them, runs the view tree's
 * call-backs over them and hands the pixels to the backend. Create puts a window in the list with
 * its content view before its behaviour is made, and makes the native window last. Close takes the
 * window out of the list first, yet the object lives until the last shared pointer lets go.
 * Call-backs may close windows, destroy views or move the focus, so state is changed before they
 * run and checked again after.
 */
#include "platform/skarv/SkarvWindow.h"

#include "platform/skarv/SkarvNativeControls.h"

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvSmallWindow.h"
#include "platform/skarv/SkarvView.h"

namespace NSSkarvImpl {

namespace {

constexpr uint32_t kBackground = 0xFFD4D0C8; // classic dialog grey
// Frame and content differ by these insets. Without a menu bar, content {100, 100, 740, 580} has
// the frame {96, 74, 744, 584}.
constexpr int32_t kBorder = 4;
constexpr int32_t kTitleBar = 26;

// Zero stands for "not set" in the size fields, so a minimum is compared with its maximum where
// both are given: a minimum of 300 with a maximum of 0 passes, with a maximum of 200 it fails.
bool ValidHead(const TDocumentWindowState& s)
{
    if (s.fMinWidth < 0 || s.fMinHeight < 0 || s.fMaxWidth < 0 || s.fMaxHeight < 0 || s.fStandardWidth < 0 ||
        s.fStandardHeight < 0)
        return false;
    // The standard size comes as a pair: a width without a height is refused.
    if ((s.fStandardWidth == 0) != (s.fStandardHeight == 0))
        return false;
    if (s.fMinWidth && s.fMaxWidth && s.fMinWidth > s.fMaxWidth)
        return false;
    if (s.fMinHeight && s.fMaxHeight && s.fMinHeight > s.fMaxHeight)
        return false;
    return s.fModified <= 1;
}

} // namespace

CWindowImpl::CWindowImpl(CSkarvImpl& skarv, EWindowKind kind, const TIntRect& content)
    : fSkarv(skarv), fKind(kind), fContent(content)
{
    fState.fPlacement.fMode = kPlacementFrame;
    // Has to run before the frame is worked out: it may cut the content rectangle to the allowed
    // size, and the frame must fit what is left.
    ResizeSurface(content.right - content.left, content.bottom - content.top);
    TIntRect frame{};
    ContentToFrame(&fContent, &frame);
    fState.fPlacement.fFrame = frame;
}

// Attachments still listed at this point are told, since they would otherwise go on pointing at a
// window that is gone.
CWindowImpl::~CWindowImpl()
{
    for (CNativeAttachment* a : fControls)
        a->WindowGone();
}

// Called by the deleter set in CWindowList::Add, just before the delete. The window is still whole
// here, so a behaviour or view that calls back into it while being destroyed finds a working
// object.
void CWindowImpl::Teardown()
{
    // The program's window releases its views; what it left goes after it.
    fBehavior.reset();
    // The member is cleared before the view is destroyed, so code reached from the destruction
    // finds no content view instead of one half gone.
    if (CViewImpl* content = fContentView) {
        fContentView = nullptr;
        fSkarv.Views().Destroy(content);
    }
    fSmall.reset();
}

// A small window has no insets, so its frame equals its content. A menu bar lies between title bar
// and content and so adds its height at the top.
TIntRect CWindowImpl::Insets() const
{
    if (IsSmall())
        return {0, 0, 0, 0};
    return {kBorder, kTitleBar + (HasMenuBar() ? kMenuBarHeight : 0), kBorder, kBorder};
}

// Keeps buffer, content rectangle and dirty region in step. The old pixels are dropped, not copied
// over, which is why the whole content is marked dirty again.
void CWindowImpl::ResizeSurface(int32_t width, int32_t height)
{
    // Bounded so that no request can ask for a huge buffer.
    width = std::clamp(width, 0, 16384);
    // The lower bound matters too: a reversed rectangle gives a negative size, which would become
    // an enormous size_t in the product below.
    height = std::clamp(height, 0, 16384);
    fPixels.assign(size_t(width) * size_t(height), kBackground);
    if (HasMenuBar())
        fMenuPixels.assign(size_t(width) * kMenuBarHeight, kBackground);
    // Right and bottom follow the clamped size, so the rectangle matches the buffer even if the
    // caller asked for more. A requested width of 20000 ends as left + 16384.
    fContent.right = fContent.left + width;
    fContent.bottom = fContent.top + height;
    fDirty = NSSurface::RegionFromRect({0, 0, width, height});
    fMenuBarDirty = true;
}

// Left and top are set first because ResizeSurface builds right and bottom from them. A plain move
// keeps the pixels; a new size throws them away and marks everything dirty.
void CWindowImpl::SetContentRect(const TIntRect& content)
{
    const int32_t w = content.right - content.left;
    const int32_t h = content.bottom - content.top;
    const bool resized = w != Width() || h != Height();
    fContent.left = content.left;
    fContent.top = content.top;
    if (resized) {
        ResizeSurface(w, h);
        // The content view's frame is in window coordinates, starting at 0, 0, so it follows a new
        // size but not a move.
        if (fContentView)
            fContentView->fState.fFrame = {0, 0, Width(), Height()};
    } else {
        fContent.right = fContent.left + w;
        fContent.bottom = fContent.top + h;
    }
    if (fNative)
        fSkarv.Backend().MoveWindow(fNative, fContent);
}

// The surface borrows the window's buffer and owns nothing: its pointer holds until the next
// ResizeSurface. The stride is in bytes, four to a pixel, and an empty buffer gives a null
// pointer.
PixelSurface CWindowImpl::Surface()
{
    PixelSurface s;
    s.width = Width();
    s.height = Height();
    s.stride = s.width * 4;
    s.pixels = fPixels.empty() ? nullptr : fPixels.data();
    return s;
}

PixelSurface CWindowImpl::MenuSurface()
{
    PixelSurface s;
    if (!HasMenuBar())
        return s;
    s.width = Width();
    s.height = kMenuBarHeight;
    s.stride = s.width * 4;
    s.pixels = fMenuPixels.empty() ? nullptr : fMenuPixels.data();
    return s;
}

// Takes content coordinates and clips them to the surface, which Paint relies on when it fills
// rows without checking bounds. Nothing is drawn here.
void CWindowImpl::Invalidate(const TIntRect& rect)
{
    NSSurface::AddToRegion(fDirty, IntersectRects(rect, {0, 0, Width(), Height()}));
}

void CWindowImpl::InvalidateAll()
{
    Invalidate({0, 0, Width(), Height()});
    fMenuBarDirty = true;
}

// The object has a different address for each interface it is seen through, so the cast must fit
// the kind: the program holds this value as a number and FindByValue compares it bit for bit. A
// small window has no such interface and gives 0.
uint64_t CWindowImpl::KindValue() const
{
    switch (fKind) {
    case EWindowKind::kDocument:
        return reinterpret_cast<uint64_t>(static_cast<const IDocumentWindow*>(this));
    case EWindowKind::kModeless:
        return reinterpret_cast<uint64_t>(static_cast<const IModelessDialog*>(this));
    case EWindowKind::kModal:
        return reinterpret_cast<uint64_t>(static_cast<const IModalDialog*>(this));
    case EWindowKind::kFloating:
        return reinterpret_cast<uint64_t>(static_cast<const IFloatingWindow*>(this));
    case EWindowKind::kSmall:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- drawing

void CWindowImpl::Paint()
{
    // A draw call-back may close this window; without this hold the object could be gone before
    // the last lines run.
    auto keep = Keep();
    if (fMenuBarDirty && HasMenuBar())
        fMenuBar.Paint(MenuSurface());
    fMenuBarDirty = false;
    // The region is taken out before anything is drawn. Whatever the call-backs invalidate gathers
    // in the emptied fDirty and waits for the next Paint instead of being lost.
    NSSurface::TRegion area = std::move(fDirty);
    fDirty.rects.clear();
    if (!area.rects.empty()) {
        PixelSurface surface = Surface();
        for (const TIntRect& r : area.rects)
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::fill(PixelSurface_Row(surface, y) + r.left, PixelSurface_Row(surface, y) + r.right, kBackground);
        if (fSmall) {
            fSmall->Paint(surface);
        } else if (fContentView) {
            CDrawTools tools;
            tools.SetSurface(surface);
            tools.SetClip(area.rects);
            // Fetched once, so that BeginDraw and EndDraw go to the same object.
            ISkarvRunBehavior* run = fSkarv.RunBehavior();
            if (run)
                fSkarv.Report(run->BeginDraw(&tools));
            PaintViewTree(fContentView, tools, area);
            // The views narrowed the clip to their own parts; EndDraw gets the whole painted area
            // back.
            tools.SetClip(area.rects);
            if (run)
                fSkarv.Report(run->EndDraw(&tools));
        }
        fLastPainted = area.rects;
    }
    // Tested after the drawing, since Close sets fNative to 0. The pixels are presented even when
    // nothing was dirty, which RedrawUnder uses to show kept pixels again.
    if (fNative)
        fSkarv.Backend().Present(fNative, MenuSurface(), Surface());
}

// Paints from back to front: the view, its controls, its subviews, then its overlay above them
// all. The area shrinks on the way down, and a view with no part in it is skipped along with its
// subviews.
void CWindowImpl::PaintViewTree(CViewImpl* view, CDrawTools& tools, const NSSurface::TRegion& area)
{
    if (view->fDead)
        return;
    // With the area {0, 0, 640, 480} and a visible rectangle {100, 50, 300, 200}, the part is
    // {100, 50, 300, 200}, and subviews are painted within that.
    const NSSurface::TRegion part = NSSurface::ClipRegion(area, view->VisibleRect());
    if (part.rects.empty())
        return;
    auto keep = view->Keep();
    if (IViewBehavior* behavior = view->Behavior()) {
        tools.SetClip(part.rects);
        fSkarv.Report(behavior->Draw(&tools));
    }
    // The view's controls lie over it, under its subviews.
    const std::vector<CNativeAttachment*> controls = fControls;
    // The loop runs over a copy because painting may change the list. Each pointer is looked up in
    // the live list before it is used, as the control may have been detached meanwhile; the
    // subviews below are treated the same way.
    for (CNativeAttachment* a : controls)
        if (std::find(fControls.begin(), fControls.end(), a) != fControls.end() && a->View() == view)
            a->Paint(Surface(), part);
    const std::vector<CViewImpl*> children = view->fChildren;
    for (CViewImpl* child : children)
        if (std::find(view->fChildren.begin(), view->fChildren.end(), child) != view->fChildren.end())
            PaintViewTree(child, tools, part);
    // Asked for again, since the view may have died during the calls above and then has no
    // behaviour to call. The clip is set again too, because subviews have changed it.
    if (IViewBehavior* behavior = view->Behavior()) {
        tools.SetClip(part.rects);
        fSkarv.Report(behavior->DrawOverlay(&tools));
    }
}

// ---------------------------------------------------------------- IWindow

uint32_t CWindowImpl::GetNativeWindow(uint64_t* handle)
{
    if (!handle)
        return kSkarvInvalidArgument;
    *handle = fNative;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetFocusView(IView** view)
{
    if (!view)
        return kSkarvInvalidArgument;
    *view = fFocus;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetSecondaryView(IView** view)
{
    if (!view)
        return kSkarvInvalidArgument;
    *view = fSecondary;
    return kSkarvSuccess;
}

// Null takes the focus away from every view. Any other view must be live and belong to this
// window, or the focus stays as it was.
uint32_t CWindowImpl::SetFocusView(IView* view)
{
    CViewImpl* next = nullptr;
    if (view) {
        next = fSkarv.Views().Find(view);
        if (!next || next->fWindow != this || next->fDead)
            return kSkarvInvalidArgument;
    }
    // The lookup comes before Enter so that the call can be entered with the view's name.
    if (uint32_t code = fSkarv.Enter("IWindow::SetFocusView", next ? next->fName : std::string("null"));
        code != kSkarvSuccess)
        return code;
    MoveFocus(next);
    return kSkarvSuccess;
}

// The new focus is stored before anyone is told, so a call-back that asks already sees it. The old
// view hears of its loss first, then the new one of its gain. Either may move the focus again, so
// fFocus is compared with next before each further step, and an overtaken move stops telling.
void CWindowImpl::MoveFocus(CViewImpl* next, CNativeAttachment* control)
{
    if (next == fFocus) {
        // Within the view: from one of its kit controls to another.
        CNativeAttachment* old = FocusedControl();
        if (next && control && control != old && control->View() == next) {
            fFocusControl = control;
            if (old)
                old->Focus(false);
            // The control losing the focus may have moved it elsewhere; then this one must not be
            // told it has it.
            if (fFocusControl == control)
                control->Focus(true);
        }
        return;
    }
    CViewImpl* old = fFocus;
    CNativeAttachment* oldControl = FocusedControl();
    fFocus = next;
    fFocusControl = nullptr;
    // The secondary view is the one that last lost the focus. Moving on from no focus leaves it
    // unchanged.
    if (old)
        fSecondary = old;
    // Keep gives null while the view is being destroyed, and then neither it nor its controls are
    // called.
    if (auto keep = old ? old->Keep() : nullptr) {
        if (IViewBehavior* behavior = old->Behavior())
            fSkarv.Report(behavior->FocusChanged(0));
        TellControls(old, false, oldControl);
    }
    if (auto keep = next && fFocus == next ? next->Keep() : nullptr) {
        if (IViewBehavior* behavior = next->Behavior())
            fSkarv.Report(behavior->FocusChanged(1));
        if (fFocus == next)
            TellControls(next, true, control);
    }
}

void CWindowImpl::TellControls(CViewImpl* view, bool gained, CNativeAttachment* control)
{
    // The list is searched before the pointer is used: a call-back may have removed the control,
    // and comparing addresses is all that can be done with it until it is found.
    const auto attached = [&](CNativeAttachment* a) {
        return a && std::find(fControls.begin(), fControls.end(), a) != fControls.end() && a->View() == view;
    };
    if (!gained) {
        if (attached(control))
            control->Focus(false);
        return;
    }
    if (!attached(control)) {
        // The control the view names (a radio group its checked button), else its first.
        control = nullptr;
        // Stays 0 if the view names nothing or the call fails. No control has the address 0, so
        // the first one that accepts the focus is taken.
        uint64_t named = 0;
        if (IViewBehavior* behavior = view->Behavior())
            if (behavior->GetNativeControl(&named) != kSkarvSuccess)
                named = 0;
        // The first fitting control is kept as a fallback until the named one turns up. With A, B
        // and C all accepting the focus and C named, A is chosen, B passed over, and C replaces A
        // and ends the search. A named control that does not accept the focus is passed over too.
        for (CNativeAttachment* a : fControls)
            if (a->View() == view && a->Control() && a->Control()->AcceptsFocus() &&
                (!control || reinterpret_cast<uint64_t>(a->Control()) == named)) {
                control = a;
                if (reinterpret_cast<uint64_t>(a->Control()) == named)
                    break;
            }
    }
    // Stored before the control is told, and cleared to null if the view has none to offer.
    fFocusControl = control;
    if (control)
        control->Focus(true);
}

CNativeAttachment* CWindowImpl::FocusedControl() const
{
    if (!fFocus || !fFocusControl || fFocusControl->View() != fFocus)
        return nullptr;
    return std::find(fControls.begin(), fControls.end(), fFocusControl) != fControls.end() ? fFocusControl : nullptr;
}

uint32_t CWindowImpl::GetViews(IViewGetter* getter)
{
    if (!getter)
        return kSkarvInvalidArgument;
    if (fFocusOrder.empty())
        return kSkarvSuccess;
    // The getter receives a copy, so it may call SetViews on this window while it reads. With no
    // focus order it is not called at all.
    std::vector<IView*> views(fFocusOrder.begin(), fFocusOrder.end());
    return getter->AddViews(views.data(), uint32_t(views.size()));
}

uint32_t CWindowImpl::SetViews(IView* const* views, uint32_t count)
{
    if (count && !views)
        return kSkarvInvalidArgument;
    // The new order is built aside and swapped in at the end: one unknown or foreign view refuses
    // the whole list and leaves the old order in place. A count of 0 clears it.
    std::vector<CViewImpl*> order;
    for (uint32_t i = 0; i < count; ++i) {
        CViewImpl* v = fSkarv.Views().Find(views[i]);
        if (!v || v->fWindow != this)
            return kSkarvInvalidArgument;
        order.push_back(v);
    }
    fFocusOrder = std::move(order);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetContentView(IView** view)
{
    if (!view)
        return kSkarvInvalidArgument;
    *view = fContentView;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::AcceptsCommands(uint32_t* accepts)
{
    if (!accepts)
        return kSkarvInvalidArgument;
    *accepts = (!fClosed && !IsSmall()) ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetFrame(TIntRect* frame)
{
    if (!frame)
        return kSkarvInvalidArgument;
    // Worked out from the content rectangle, not from the frame in fState, which may be older.
    return ContentToFrame(&fContent, frame);
}

uint32_t CWindowImpl::FrameToContent(const TIntRect* frame, TIntRect* content)
{
    if (!frame || !content)
        return kSkarvInvalidArgument;
    const TIntRect in = Insets();
    *content = {frame->left + in.left, frame->top + in.top, frame->right - in.right, frame->bottom - in.bottom};
    // A frame smaller than its insets gives empty content, not reversed: without a menu bar, {0,
    // 0, 6, 20} first becomes {4, 26, 2, 16} and then {4, 26, 4, 26}.
    if (content->right < content->left)
        content->right = content->left;
    if (content->bottom < content->top)
        content->bottom = content->top;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::ContentToFrame(const TIntRect* content, TIntRect* frame)
{
    if (!frame || !content)
        return kSkarvInvalidArgument;
    const TIntRect in = Insets();
    *frame = {content->left - in.left, content->top - in.top, content->right + in.right, content->bottom + in.bottom};
    return kSkarvSuccess;
}

uint32_t CWindowImpl::IsActive(uint8_t* active)
{
    if (!active)
        return kSkarvInvalidArgument;
    *active = fSkarv.Windows().Active() == this ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::Activate() { return BringToFront(); }

uint32_t CWindowImpl::GetSurface(PixelSurface* surface)
{
    if (!surface)
        return kSkarvInvalidArgument;
    *surface = Surface();
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- kind objects

uint32_t CWindowImpl::GetKindCode(uint32_t* kind)
{
    if (!kind)
        return kSkarvInvalidArgument;
    *kind = static_cast<uint32_t>(fKind) + 1;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetState(TDocumentWindowState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    if (uint32_t code = fSkarv.Enter("Window::GetState"); code != kSkarvSuccess)
        return code;
    *state = fState;
    // The stored frame is the one last asked for; the window may have been moved or cut to size
    // since, so the caller gets the present one.
    GetFrame(&state->fPlacement.fFrame);
    return kSkarvSuccess;
}

// Everything is checked before anything is stored, so a refused state changes nothing. Without a
// native window the title and limits are just kept, and Create hands them over once there is one.
uint32_t CWindowImpl::SetState(const TDocumentWindowState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    if (uint32_t code = fSkarv.Enter("Window::SetState"); code != kSkarvSuccess)
        return code;
    if (!ValidHead(*state) || state->fPlacement.fZoomed > 1 || state->fPlacement.fFirstFlag > 1 ||
        (state->fPlacement.fMode != kPlacementDefault && state->fPlacement.fMode != kPlacementFrame))
        return kSkarvInvalidArgument;
    // Read before fState is overwritten, as the backend is told about the title only if it
    // changed.
    const std::u16string oldTitle = FromBuffer(fState.fTitle, 1024);
    fState = *state;
    // The caller's title may fill the whole buffer without an end mark; one is forced so that
    // later reads stop inside it.
    fState.fTitle[1023] = 0;
    const std::u16string title = FromBuffer(fState.fTitle, 1024);
    if (title != oldTitle && fNative)
        fSkarv.Backend().SetTitle(fNative, title);
    // The default placement leaves the window where it is.
    if (state->fPlacement.fMode == kPlacementFrame) {
        TIntRect content{};
        FrameToContent(&state->fPlacement.fFrame, &content);
        SetContentRect(content);
    }
    if (fNative)
        fSkarv.Backend().SetSizeLimits(fNative, fState.fMinWidth, fState.fMinHeight, fState.fMaxWidth,
                                       fState.fMaxHeight);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetState(TModalDialogState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    TDocumentWindowState full{};
    if (uint32_t code = GetState(&full); code != kSkarvSuccess)
        return code;
    // The two records share their head byte for byte.
    std::memcpy(static_cast<void*>(state), &full, kWindowStateHeadSize);
    // The placements are copied field by field, outside the shared head. The zoomed flag is not
    // passed on to the dialog's record.
    state->fPlacement.fFirstFlag = full.fPlacement.fFirstFlag;
    state->fPlacement.fMode = full.fPlacement.fMode;
    state->fPlacement.fFrame = full.fPlacement.fFrame;
    return kSkarvSuccess;
}

// Goes through the document version, so a dialog's state meets the same checks. The full record
// starts zeroed, and whatever a dialog cannot express stays 0.
uint32_t CWindowImpl::SetState(const TModalDialogState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    TDocumentWindowState full{};
    std::memcpy(static_cast<void*>(&full), state, kWindowStateHeadSize);
    full.fPlacement.fFirstFlag = state->fPlacement.fFirstFlag;
    full.fPlacement.fZoomed = 0;
    full.fPlacement.fMode = state->fPlacement.fMode;
    full.fPlacement.fFrame = state->fPlacement.fFrame;
    return SetState(&full);
}

uint32_t CWindowImpl::GetWindow(IWindow** window)
{
    if (!window)
        return kSkarvInvalidArgument;
    *window = this;
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetDialogParent(uint64_t* parent)
{
    if (!parent)
        return kSkarvInvalidArgument;
    *parent = KindValue();
    // The same number that CWindowList::FindByValue turns back into the window.
    return kSkarvSuccess;
}

uint32_t CWindowImpl::BringToFront()
{
    if (uint32_t code = fSkarv.Enter("Window::BringToFront"); code != kSkarvSuccess)
        return code;
    // A closed window has left the list but may still be held by a running call-back.
    if (fClosed)
        return kSkarvIllegalCallSequence;
    fSkarv.Windows().BringToFront(this);
    return kSkarvSuccess;
}

// The cast is unchecked: it holds as long as the create function passed to CWindowList::Create
// made the behaviour that belongs to the window's kind. The result is null while that function
// still runs, since the behaviour is stored after it. The same goes for the three overloads below.
uint32_t CWindowImpl::GetBehavior(IDocumentWindowBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IDocumentWindowBehavior*>(fBehavior.get());
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IModelessDialogBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IModelessDialogBehavior*>(fBehavior.get());
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IModalDialogBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IModalDialogBehavior*>(fBehavior.get());
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IFloatingWindowBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IFloatingWindowBehavior*>(fBehavior.get());
    return kSkarvSuccess;
}

uint32_t CWindowImpl::Close()
{
    if (uint32_t code = fSkarv.Enter("Window::Close"); code != kSkarvSuccess)
        return code;
    // The list may have held the last reference, so no member may be touched after this call.
    fSkarv.Windows().Close(this);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- the list

CWindowImpl* CWindowList::Find(IWindow* window) const
{
    // Compares addresses without looking into the argument, so a pointer to a window already gone
    // simply gives null.
    for (const auto& w : fWindows)
        if (static_cast<IWindow*>(w.get()) == window)
            return w.get();
    return nullptr;
}

// Accepts the address of the window's kind interface as well as that of its IWindow, which can
// differ for one object. Zero is refused first because small windows have it as their KindValue.
CWindowImpl* CWindowList::FindByValue(uint64_t value) const
{
    if (value == 0)
        return nullptr;
    for (const auto& w : fWindows)
        if (w->KindValue() == value || reinterpret_cast<uint64_t>(static_cast<IWindow*>(w.get())) == value)
            return w.get();
    return nullptr;
}

CWindowImpl* CWindowList::TopModal() const
{
    for (const auto& w : fWindows)
        if (w->fAppModal)
            return w.get();
    return nullptr;
}

// The list runs from front to back, and a modal window shuts off all behind it. The window itself
// is tested before the modal flag, so a modal window may take its own input. In the order tool,
// modal, document, the first two are allowed and the document is not.
bool CWindowList::InputAllowed(const CWindowImpl* window) const
{
    if (!window || window->fClosed)
        return false;
    for (const auto& w : fWindows) {
        if (w.get() == window)
            return true;
        if (w->fAppModal)
            return false;
    }
    return false;
}

std::shared_ptr<CWindowImpl> CWindowList::Add(EWindowKind kind, const TIntRect& content)
{
    // The window goes when the list and every call-back running for it have let go.
    std::shared_ptr<CWindowImpl> w(new CWindowImpl(fSkarv, kind, content), [](CWindowImpl* window) {
        // Teardown comes first so that behaviour and views are released while every member still
        // exists.
        window->Teardown();
        delete window;
    });
    fWindows.insert(fWindows.begin(), w);
    // A window that opens (an alert, a menu, a dialog) takes the place of a tooltip.
    fSkarv.Input().ToolTips().Cancel();
    return w;
}

uint32_t CWindowList::Create(EWindowKind kind,
                             const std::function<IWindowBehaviorBase*(CWindowImpl*, uint32_t*)>& create,
                             std::shared_ptr<CWindowImpl>& made)
{
    made.reset();
    // New windows open staggered on the main monitor until their owner places them.
    const TIntRect usable = fSkarv.MainUsableArea();
    // Counted before the new window is added: the first opens with no shift, the eighth 210 pixels
    // on, and the ninth starts at the first place again.
    const int32_t step = int32_t(fWindows.size() % 8) * 30;
    const TIntRect content{usable.left + 80 + step, usable.top + 80 + step, usable.left + 80 + step + 640,
                           usable.top + 80 + step + 480};
    std::shared_ptr<CWindowImpl> w = Add(kind, content);
    w->fContentView = fSkarv.Views().Make(w.get(), nullptr, "content");
    w->fContentView->fState.fFrame = {0, 0, content.right - content.left, content.bottom - content.top};
    // Starts as an error, so a create function that returns without setting the code counts as
    // failed.
    uint32_t code = kSkarvLogicError;
    std::unique_ptr<IWindowBehaviorBase> behavior(create(w.get(), &code));
    if (code == kSkarvSuccess && !behavior)
        code = kSkarvOutOfMemory;
    if (code != kSkarvSuccess) {
        // On failure a behaviour that was returned all the same goes before its window is closed.
        behavior.reset();
        Close(w.get());
        return code;
    }
    w->fBehavior = std::move(behavior);
    // The create function may already have closed the window. It then gets no native window, yet
    // the call succeeds and hands the closed window out.
    if (!w->fClosed) {
        CBackend& backend = fSkarv.Backend();
        // Uses fContent rather than the first rectangle, because the behaviour may have placed the
        // window while it was being made. Title and limits set at that time reach the backend here
        // for the first time.
        w->fNative = backend.CreateWindow(w.get(), w->fContent, true);
        backend.SetTitle(w->fNative, FromBuffer(w->fState.fTitle, 1024));
        backend.SetSizeLimits(w->fNative, w->fState.fMinWidth, w->fState.fMinHeight, w->fState.fMaxWidth,
                              w->fState.fMaxHeight);
        w->Invalidate({0, 0, w->Width(), w->Height()});
    }
    fSkarv.MenusChanged();
    made = std::move(w);
    return kSkarvSuccess;
}

// A small window is drawn by its own object, with no views and no behaviour. It is marked modal,
// so InputAllowed refuses the windows behind it while it is open.
std::shared_ptr<CWindowImpl> CWindowList::OpenSmall(std::shared_ptr<CSmallWindow> ui, const TIntRect& content,
                                                    bool decorated)
{
    std::shared_ptr<CWindowImpl> w = Add(EWindowKind::kSmall, content);
    w->fAppModal = true;
    w->fSmall = std::move(ui);
    w->fNative = fSkarv.Backend().CreateWindow(w.get(), w->fContent, decorated);
    return w;
}

void CWindowList::Close(CWindowImpl* window)
{
    if (!window || window->fClosed)
        return;
    // Set before any other work: a call-back from the steps below that closes the same window
    // again returns at once.
    window->fClosed = true;
    std::shared_ptr<CWindowImpl> keep;
    std::vector<std::shared_ptr<CWindowImpl>> below;
    for (auto it = fWindows.begin(); it != fWindows.end(); ++it)
        if (it->get() == window) {
            keep = *it;
            // The windows behind are copied before the erase makes the iterator invalid. Holding
            // them shared keeps them alive while their redraw runs call-backs.
            below.assign(std::next(it), fWindows.end());
            fWindows.erase(it);
            break;
        }
    fSkarv.Input().Forget(window);
    fSkarv.Loop().DropInputOf(window, window->fAppModal);
    // A dialog that closes hands the keyboard back to the window now in front, before it goes,
    // so that no key typed meanwhile falls between the two.
    if (window->fAppModal)
        if (CWindowImpl* active = Active(); active && active->fNative)
            fSkarv.Backend().RaiseWindow(active->fNative);
    if (window->fNative) {
        TIntRect covered{};
        // The frame must be read while the window is still in place; it tells RedrawUnder what was
        // covered.
        window->GetFrame(&covered);
        fSkarv.Backend().DestroyWindow(window->fNative);
        window->fNative = 0;
        if (!fClosingAll)
            RedrawUnder(below, covered);
    }
    fSkarv.MenusChanged();
    // keep lets go here: the window goes unless a call-back of it still runs.
}

// What a closed window covered is drawn again and shown at once, before its closer goes on: the
// work that the closing starts (a dialog's OK that exports) may hold the loop for a while, and until
// the windows below are shown again the screen still shows the closed one there.
void CWindowList::RedrawUnder(const std::vector<std::shared_ptr<CWindowImpl>>& below, const TIntRect& covered)
{
    for (const std::shared_ptr<CWindowImpl>& w : below) {
        // Painting one window runs call-backs that may close another further down this copied
        // list.
        if (w->fClosed || !w->fNative)
            continue;
        TIntRect frame{};
        w->GetFrame(&frame);
        if (IntersectRects(covered, frame).IsEmpty())
            continue;
        // Covered is in screen coordinates, Invalidate wants content ones. If {200, 150, 400, 300}
        // was covered and the content is {100, 100, 740, 580}, the part to draw is {100, 50, 300,
        // 200}.
        const TIntRect part = IntersectRects(covered, w->fContent);
        if (!part.IsEmpty())
            w->Invalidate({part.left - w->fContent.left, part.top - w->fContent.top, part.right - w->fContent.left,
                           part.bottom - w->fContent.top});
        w->Paint(); // its menu bar's pixels are kept: showing them again is enough
    }
}

void CWindowList::CloseAll()
{
    // The windows all go: none is drawn again for another that goes before it.
    fClosingAll = true;
    // The front is read anew each round, since Close removes it and its call-backs may change the
    // list. The loop ends because Close takes a window out in the same call that marks it closed.
    while (!fWindows.empty())
        Close(fWindows.front().get());
    fClosingAll = false;
}

void CWindowList::BringToFront(CWindowImpl* window)
{
    auto it = std::find_if(fWindows.begin(), fWindows.end(), [window](const auto& w) { return w.get() == window; });
    if (it != fWindows.end()) {
        // Holds the window across the erase, which could otherwise drop the last reference to it.
        std::shared_ptr<CWindowImpl> w = *it;
        fWindows.erase(it);
        auto pos = fWindows.begin();
        // A window that is not modal goes behind the modal and small ones at the front: with
        // alert, A, B, bringing B forward gives alert, B, A. A modal window goes to the very
        // front.
        while (pos != fWindows.end() && ((*pos)->fAppModal || (*pos)->IsSmall()) && !window->fAppModal)
            ++pos;
        fWindows.insert(pos, std::move(w));
    }
    if (window->fNative)
        fSkarv.Backend().RaiseWindow(window->fNative);
    fSkarv.MenusChanged();
}

} // namespace NSSkarvImpl
