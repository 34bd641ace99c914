// Views, draw tools, menu bars and windows.

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

// Implements the views, draw tools, menu bars, windows and icons that the program reaches through
// the library's interfaces. View frames are window-local, while a window's content rectangle is
// global. Changing a view marks its old and new visible areas in the window's dirty region for a
// later redraw, and resizing a window makes a fresh pixel buffer that is dirty all over. Calls
// that pass through fSkarv.Enter stop before changing anything when it returns a code other than
// success. The behaviours' notifications run under a CBusyScope, and a failure from one goes to
// Report without failing the call that caused it.
constexpr uint32_t kBackground = 0xFFD4D0C8; // classic dialog grey
// Thicknesses in pixels that Insets turns into the distance between content and frame;
// kMenuBarHeight also sizes the menu's pixel buffer.
constexpr int32_t kBorder = 4;
constexpr int32_t kTitleBar = 26;
constexpr int32_t kMenuBarHeight = 20;

// Compares edges exactly, so two empty rectangles at different places count as different.
bool SameRect(const TIntRect& a, const TIntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// ---------------------------------------------------------------- views

CViewImpl::CViewImpl(CSkarvImpl& skarv, CWindowImpl* window, CViewImpl* parent, std::string name)
    : fSkarv(skarv), fWindow(window), fParent(parent), fName(std::move(name))
{
    // Enabled from the start, so a view under enabled parents counts as enabled before any
    // SetState.
    fState.fFlags = kViewEnabled;
}

// Succeeds with null once BeginDestroy has run, so callers must test the pointer as well as the
// code.
uint32_t CViewImpl::GetBehavior(IViewBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = fDead ? nullptr : fBehavior;
    return kSkarvSuccess;
}

// A view without a window, or whose window is closed, gives null with a success code.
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

// Walks up to the root: one disabled ancestor disables the whole subtree. The children's own flags
// are not touched, so enabling the ancestor again brings back each child's former state.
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

// Intersects the frame with those of its ancestors, which needs no translation because frames
// share window coordinates. A view at {10,10,110,60} in a parent at {0,0,100,50} gives
// {10,10,100,50}. Overlapping siblings are not considered, and clipping to the window is left to
// Invalidate.
TIntRect CViewImpl::VisibleRect() const
{
    TIntRect r = fState.fFrame;
    for (const CViewImpl* p = fParent; p; p = p->fParent)
        r = IntersectRects(r, p->fState.fFrame);
    return r;
}

// Passes a getter on the stack to the behaviour, which may call AddRects several times; the
// batches are joined in order. A dead view, or one without a behaviour, has no mouse rectangles.
std::vector<TIntRect> CViewImpl::MouseRects()
{
    struct CGetter final : IRectsGetter
    {
        std::vector<TIntRect> fRects;
        uint32_t AddRects(const TIntRect* rects, uint32_t count) override
        {
            // The limit holds per call, not for the total; a null or larger batch is dropped whole
            // while the behaviour still gets success.
            if (rects && count <= 4096)
                fRects.insert(fRects.end(), rects, rects + count);
            return kSkarvSuccess;
        }
    } getter;
    if (fDead || !fBehavior)
        return {};
    CBusyScope busy(fBusy);
    fBehavior->GetMouseRects(&getter);
    return getter.fRects;
}

namespace {

// Records the effective state of a whole subtree, parents first. SetState needs it as it was
// before the flag changes, because Enabled reads the live flags.
void CollectEnabled(CViewImpl* view, std::vector<std::pair<CViewImpl*, bool>>& out)
{
    out.emplace_back(view, view->Enabled());
    for (CViewImpl* child : view->fChildren)
        CollectEnabled(child, out);
}

} // namespace

// Replaces the state, then tells just those views whose effective enabled state differs from
// before. Disabling a parent with an already disabled child tells the parent 0 and the child
// nothing, since the child was off both times. Unlike MoveBy, a new frame leaves the subviews'
// frames where they are.
uint32_t CViewImpl::SetState(const TViewState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    if (uint32_t code = fSkarv.Enter("IView::SetState", fName); code != kSkarvSuccess)
        return code;
    TViewState next = *state;
    // An inverted frame is made empty at its left or top edge instead of being refused: left 50
    // with right 30 becomes right 50.
    if (next.fFrame.right < next.fFrame.left)
        next.fFrame.right = next.fFrame.left;
    if (next.fFrame.bottom < next.fFrame.top)
        next.fFrame.bottom = next.fFrame.top;
    const bool frameChanged = !SameRect(next.fFrame, fState.fFrame);
    // The exclusive or leaves the bits that differ; of these only the enabled bit leads to
    // notifications.
    const bool enabledChanged = (next.fFlags ^ fState.fFlags) & kViewEnabled;
    std::vector<std::pair<CViewImpl*, bool>> before;
    if (enabledChanged)
        CollectEnabled(this, before);
    // Must run before fState is replaced, while VisibleRect still gives the area being left; the
    // second call below marks the area now covered.
    if (frameChanged && fWindow)
        fWindow->Invalidate(VisibleRect());
    fState = next;
    if (frameChanged && fWindow)
        fWindow->Invalidate(VisibleRect());
    for (auto& [view, was] : before) {
        // Read again at each view's turn, so a state changed by an earlier call-back of this loop
        // is what gets compared and sent.
        const bool now = view->Enabled();
        if (now != was && !view->fDead && view->fBehavior) {
            CBusyScope busy(view->fBusy);
            if (uint32_t code = view->fBehavior->EnabledChanged(now ? 1 : 0); code != kSkarvSuccess)
                fSkarv.Report(code);
        }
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
    // Keeps one byte for the terminator and cuts longer names without an error: a name of 7 bytes
    // in a buffer of 4 yields its first 3. A capacity of 1 gives an empty string.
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
    std::u16string tip = FromBuffer(text, 1024);
    // Text of 1024 units or more is refused rather than cut, so a stored tool tip has at most
    // 1023; on refusal the old one stays.
    if (tip.size() > 1023)
        return kSkarvInvalidArgument;
    fToolTip = std::move(tip);
    return kSkarvSuccess;
}

namespace {

// Offsets a view and its whole subtree, listing each view before its children so that MoveBy can
// notify them in that order. It marks nothing dirty; the caller does so around it.
void Shift(CViewImpl* view, int32_t dx, int32_t dy, std::vector<CViewImpl*>& moved)
{
    view->fState.fFrame.left += dx;
    view->fState.fFrame.right += dx;
    view->fState.fFrame.top += dy;
    view->fState.fFrame.bottom += dy;
    moved.push_back(view);
    for (CViewImpl* child : view->fChildren)
        Shift(child, dx, dy, moved);
}

} // namespace

uint32_t CViewImpl::MoveBy(int32_t dx, int32_t dy)
{
    if (uint32_t code = fSkarv.Enter("IView::MoveBy", fName + " " + std::to_string(dx) + " " + std::to_string(dy));
        code != kSkarvSuccess)
        return code;
    // A move by nothing still passes through Enter, but neither redraws nor calls Moved.
    if (dx == 0 && dy == 0)
        return kSkarvSuccess;
    // Marks the old place; after the shift the same call marks the new one, so both what is
    // uncovered and what is covered get redrawn.
    if (fWindow)
        fWindow->Invalidate(VisibleRect());
    // Frames are window-local, so the subviews move along.
    std::vector<CViewImpl*> moved;
    // The whole subtree is shifted before the first Moved call, so a behaviour that looks at other
    // frames in the subtree finds them already in place.
    Shift(this, dx, dy, moved);
    if (fWindow)
        fWindow->Invalidate(VisibleRect());
    for (CViewImpl* view : moved) {
        // Tested at each view's turn, since an earlier Moved may have begun to destroy a later
        // view.
        if (view->fDead || !view->fBehavior)
            continue;
        CBusyScope busy(view->fBusy);
        if (uint32_t code = view->fBehavior->Moved(dx, dy); code != kSkarvSuccess)
            fSkarv.Report(code);
    }
    return kSkarvSuccess;
}

uint32_t CViewImpl::EnumerateSubviews(IViewGetter* getter)
{
    if (!getter)
        return kSkarvInvalidArgument;
    // With no subviews the getter is not called at all; success alone does not mean it received
    // anything.
    if (fChildren.empty())
        return kSkarvSuccess;
    // The copy turns the pointers into interface pointers and keeps the array steady if the getter
    // changes fChildren.
    std::vector<IView*> views(fChildren.begin(), fChildren.end());
    return getter->AddViews(views.data(), uint32_t(views.size()));
}

// A count of 0 empties the list, and views may then be null. Entries are stored as given, without
// the lookup and ownership check that CWindowImpl::SetViews makes.
uint32_t CViewImpl::SetViews(IView* const* views, uint32_t count)
{
    if (count && !views)
        return kSkarvInvalidArgument;
    fViewList.assign(views, views + count);
    return kSkarvSuccess;
}

// Silences the view without removing it: it stays in the tree, and the methods here skip its
// behaviour from now on. Destroy does the removal.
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
    // An open window still points at its content view, so that view can be destroyed only after
    // the window is marked closed.
    if (fWindow && fWindow->fContentView == this && !fWindow->fClosed)
        return kSkarvIllegalCallSequence;
    // The view may be gone after this call, so no member is used below it.
    fSkarv.DestroyView(this);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- draw tools

void CDrawTools::SetSurface(const PixelSurface& surface)
{
    // Aims the context at the caller's pixels without copying them, so the memory must outlast the
    // drawing. Pixels are 32 bits wide, the stride is in bytes, and the zero origin makes drawing
    // coordinates those of the surface.
    fSurface = surface;
    fContext.target = {};
    fContext.target.bits = reinterpret_cast<uint8_t*>(surface.pixels);
    fContext.target.width = surface.width;
    fContext.target.height = surface.height;
    fContext.target.stride = surface.stride;
    fContext.target.bitsPerPixel = 32;
    fContext.originX = 0;
    fContext.originY = 0;
}

void CDrawTools::SetClip(const std::vector<TIntRect>& rects)
{
    // Through the region code, so the rectangles come out banded as it keeps them.
    fClip = gdi::TRegion{};
    // Empty rectangles are skipped and overlapping ones merge through the union.
    for (const TIntRect& r : rects)
        if (!IsEmptyRect(r))
            fClip = gdi::CombineRegions(fClip, gdi::RegionFromRect({r.left, r.top, r.right, r.bottom}), gdi::kRgnOr);
    // Set even when no rectangle was added: an empty list means an empty clip, not the absence of
    // one.
    fContext.hasClip = true;
    fContext.clip = fClip;
}

// Hands out a pointer to the member itself; the caller does not own it, and the next SetClip
// changes what it points at.
uint32_t CDrawTools::GetClipRegion(gdi::HRGN* region)
{
    if (!region)
        return kSkarvInvalidArgument;
    *region = &fClip;
    return kSkarvSuccess;
}

// Nested calls get the same context; only the depth is counted, and each Begin needs its own
// EndDeviceContext.
uint32_t CDrawTools::BeginDeviceContext(gdi::HDC* context)
{
    if (!context)
        return kSkarvInvalidArgument;
    ++fDeviceContextDepth;
    *context = &fContext;
    return kSkarvSuccess;
}

uint32_t CDrawTools::EndDeviceContext()
{
    // Refusing an unmatched End keeps the depth from going below zero.
    if (fDeviceContextDepth == 0)
        return kSkarvIllegalCallSequence;
    --fDeviceContextDepth;
    return kSkarvSuccess;
}

// Describes the surface for direct writing, with a depth counter separate from the device
// context's. Rows must be stepped by fBytesPerRow, which counts bytes: a surface 100 pixels wide
// from CWindowImpl::Surface has 400.
uint32_t CDrawTools::BeginPixelAccess(TPixelAccess* access)
{
    if (!access)
        return kSkarvInvalidArgument;
    ++fPixelAccessDepth;
    *access = {};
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

// ---------------------------------------------------------------- menus

CMenuBar::CMenuBar()
{
    // These slots must match the indexes ShownItems tests for 0, 1 and 9. The others have no title
    // yet, and ShownMenus leaves out untitled menus.
    fMenus[0].fTitle = u"File";
    fMenus[1].fTitle = u"Edit";
    fMenus[9].fTitle = u"Help";
}

// Counts the program's own items; those ShownItems adds are not included.
uint32_t CMenuBar::GetItemCount(uint32_t menuIndex, uint32_t* count)
{
    if (menuIndex >= kMenuCount || !count)
        return kSkarvInvalidArgument;
    *count = uint32_t(fMenus[menuIndex].fItems.size());
    return kSkarvSuccess;
}

// Copies as many whole items as fit and succeeds even if some are left out, so ask GetItemCount
// for the size first. A byte size that is not a multiple of the item size is refused.
uint32_t CMenuBar::GetItems(uint32_t menuIndex, TMenuItem* items, uint32_t byteSize)
{
    if (menuIndex >= kMenuCount || (byteSize && !items) || byteSize % sizeof(TMenuItem))
        return kSkarvInvalidArgument;
    const auto& list = fMenus[menuIndex].fItems;
    const size_t n = std::min<size_t>(list.size(), byteSize / sizeof(TMenuItem));
    // With a byte size of 0 items may be null, which must not reach memcpy.
    if (n)
        std::memcpy(items, list.data(), n * sizeof(TMenuItem));
    return kSkarvSuccess;
}

// Replaces the whole menu or nothing: items are checked in a copy that is moved into place only
// once each has passed.
uint32_t CMenuBar::SetItems(uint32_t menuIndex, const TMenuItem* items, uint32_t byteSize)
{
    if (menuIndex >= kMenuCount || (byteSize && !items) || byteSize % sizeof(TMenuItem))
        return kSkarvInvalidArgument;
    const size_t n = byteSize / sizeof(TMenuItem);
    std::vector<TMenuItem> list(items, items + n);
    for (TMenuItem& item : list) {
        item.fText[255] = 0; // never trust a missing terminator
        // A parent is named by its index in this same array: with 3 items, 2 is accepted and 3
        // refused.
        if (item.fParentIndex != kMenuTopLevel && item.fParentIndex >= n)
            return kSkarvInvalidArgument;
    }
    fMenus[menuIndex].fItems = std::move(list);
    return kSkarvSuccess;
}

uint32_t CMenuBar::SetMenuTitle(uint32_t menuIndex, const char16_t* title)
{
    if (menuIndex >= kMenuCount || !title)
        return kSkarvInvalidArgument;
    // An empty title takes the menu off the bar, since ShownMenus goes by the title; its items are
    // kept.
    fMenus[menuIndex].fTitle = FromBuffer(title, 256);
    return kSkarvSuccess;
}

// The caller's array must have room for 5 values; the parameter is a plain pointer, so the size in
// its type is not enforced.
uint32_t CMenuBar::GetStandardItemFlags(uint32_t flags[5])
{
    if (!flags)
        return kSkarvInvalidArgument;
    std::copy(fStandardFlags, fStandardFlags + 5, flags);
    return kSkarvSuccess;
}

uint32_t CMenuBar::SetStandardItemFlags(const uint32_t flags[5])
{
    if (!flags)
        return kSkarvInvalidArgument;
    std::copy(flags, flags + 5, fStandardFlags);
    return kSkarvSuccess;
}

namespace {

// A disabled standard item is still listed, just without the enabled flag.
TMenuItem StandardItem(const char16_t* text, uint32_t command, bool enabled)
{
    TMenuItem item{};
    item.fParentIndex = kMenuTopLevel;
    CopyToBuffer(item.fText, 256, text);
    item.fFlags = enabled ? uint32_t(kMenuItemEnabled) : 0u;
    item.fCommandId = command;
    return item;
}

// An item with empty text, no flags and command 0, at the top level.
TMenuItem Separator()
{
    TMenuItem item{};
    item.fParentIndex = kMenuTopLevel;
    return item;
}

} // namespace

// Adds the library's items to a copy, so GetItems does not report them. They go at the end, which
// keeps the parent indexes of the program's items valid. A File menu without program items still
// shows two entries, the separator and Exit.
std::vector<TMenuItem> CMenuBar::ShownItems(uint32_t menuIndex) const
{
    if (menuIndex >= kMenuCount)
        return {};
    std::vector<TMenuItem> items = fMenus[menuIndex].fItems;
    // The library's own items: Exit closes the File menu, Preferences ends Edit, About ends Help.
    if (menuIndex == 0) {
        items.push_back(Separator());
        items.push_back(StandardItem(u"Exit", kCommandQuit, fStandardFlags[0] != 0));
    } else if (menuIndex == 1) {
        items.push_back(Separator());
        // The flags are not in menu order: slot 0 is for Exit, 1 for About and 2 for Preferences.
        items.push_back(StandardItem(u"Preferences\u2026", kCommandPreferences, fStandardFlags[2] != 0));
    } else if (menuIndex == 9) {
        items.push_back(Separator());
        items.push_back(StandardItem(u"About\u2026", kCommandAbout, fStandardFlags[1] != 0));
    }
    return items;
}

// Returns menu indexes, not positions on the bar: at first 0, 1 and 9, so the third title shown
// belongs to menu 9.
std::vector<uint32_t> CMenuBar::ShownMenus() const
{
    std::vector<uint32_t> shown;
    for (uint32_t i = 0; i < kMenuCount; ++i)
        if (!fMenus[i].fTitle.empty())
            shown.push_back(i);
    return shown;
}

// ---------------------------------------------------------------- windows

CWindowImpl::CWindowImpl(CSkarvImpl& skarv, EWindowKind kind, const TIntRect& content)
    : fSkarv(skarv), fKind(kind), fContent(content)
{
    fState.fPlacement.fMode = kPlacementFrame;
    // Comes before the frame is worked out, because it may cut fContent down to the size limit.
    ResizeSurface(content.right - content.left, content.bottom - content.top);
    TIntRect frame{};
    ContentToFrame(&fContent, &frame);
    fState.fPlacement.fFrame = frame;
}

CWindowImpl::~CWindowImpl() = default;

// Decoration widths as left, top, right, bottom. A document window has 26 + 20 = 46 on top, the
// other decorated kinds 26; an internal window has none, so its frame equals its content.
TIntRect CWindowImpl::Insets() const
{
    if (fKind == EWindowKind::kInternal)
        return {0, 0, 0, 0};
    return {kBorder, kTitleBar + (HasMenuBar() ? kMenuBarHeight : 0), kBorder, kBorder};
}

TIntRect CWindowImpl::ContentRect() const { return fContent; }

void CWindowImpl::ResizeSurface(int32_t width, int32_t height)
{
    // Bounded so that no request can ask for a huge buffer.
    width = std::clamp(width, 0, 16384);
    height = std::clamp(height, 0, 16384);
    // The old picture is not kept: the buffer starts again as plain background, and the dirty
    // region below covers all of it so that the views draw themselves anew.
    fPixels.assign(size_t(width) * size_t(height), kBackground);
    if (HasMenuBar())
        fMenuPixels.assign(size_t(width) * kMenuBarHeight, kBackground);
    // Written back from the clamped size so that rectangle and buffer agree. A request 20000 wide
    // ends at left + 16384, and a negative width at left.
    fContent.right = fContent.left + width;
    fContent.bottom = fContent.top + height;
    // Drops rectangles that were measured against the old size.
    fDirty.Clear();
    fDirty.Add({0, 0, width, height});
    fMenuBarDirty = true;
}

// A pure move keeps the pixels and marks nothing dirty; only a change of size makes a new buffer.
void CWindowImpl::SetContentRect(const TIntRect& content)
{
    const int32_t w = content.right - content.left;
    const int32_t h = content.bottom - content.top;
    const bool resized = w != fContent.right - fContent.left || h != fContent.bottom - fContent.top;
    // Left and top must be set first, because ResizeSurface derives right and bottom from them.
    fContent.left = content.left;
    fContent.top = content.top;
    if (resized) {
        ResizeSurface(w, h);
        // Taken from fContent, not from w and h, since the size may have been clamped. The content
        // view fills the window; its subviews keep their frames, and no behaviour is told here.
        if (fContentView)
            fContentView->fState.fFrame = {0, 0, fContent.right - fContent.left, fContent.bottom - fContent.top};
    } else {
        fContent.right = fContent.left + w;
        fContent.bottom = fContent.top + h;
    }
    if (fNative)
        fSkarv.fBackend->MoveWindow(fNative, fContent);
}

// A view onto fPixels without ownership. The next ResizeSurface may move the buffer, so fetch the
// surface again after a resize; pixels is null when the window has no area.
PixelSurface CWindowImpl::Surface()
{
    PixelSurface s;
    s.width = fContent.right - fContent.left;
    s.height = fContent.bottom - fContent.top;
    s.stride = s.width * 4;
    s.pixels = fPixels.empty() ? nullptr : fPixels.data();
    return s;
}

PixelSurface CWindowImpl::MenuSurface()
{
    PixelSurface s;
    if (!HasMenuBar())
        return s;
    s.width = fContent.right - fContent.left;
    s.height = kMenuBarHeight;
    s.stride = s.width * 4;
    s.pixels = fMenuPixels.empty() ? nullptr : fMenuPixels.data();
    return s;
}

// Takes window-local coordinates and cuts them to the content area. Nothing is drawn here; the
// area waits in fDirty.
void CWindowImpl::Invalidate(const TIntRect& rect)
{
    const TIntRect r = IntersectRects(rect, {0, 0, fContent.right - fContent.left, fContent.bottom - fContent.top});
    fDirty.Add(r);
}

// Each interface base has its own address within the object, so the cast must match the kind for
// the value to equal the pointer the program holds. An internal window gives 0.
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
    case EWindowKind::kInternal:
        break;
    }
    return 0;
}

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

// Null takes the focus away. A view that is unknown, dying or in another window is refused before
// anything changes.
uint32_t CWindowImpl::SetFocusView(IView* view)
{
    CViewImpl* next = nullptr;
    if (view) {
        next = fSkarv.FindView(view);
        if (!next || next->fWindow != this || next->fDead)
            return kSkarvInvalidArgument;
    }
    if (uint32_t code = fSkarv.Enter("IWindow::SetFocusView", next ? next->fName : std::string("null"));
        code != kSkarvSuccess)
        return code;
    if (next == fFocus)
        return kSkarvSuccess;
    CViewImpl* old = fFocus;
    // Set before the call-backs, so that a behaviour asking for the focus view during FocusChanged
    // gets the new one.
    fFocus = next;
    // The secondary view is the last one to lose the focus. Going from A to B and then to null
    // makes it A, then B; gaining focus from none leaves it alone.
    if (old)
        fSecondary = old;
    if (old && !old->fDead && old->fBehavior) {
        CBusyScope busy(old->fBusy);
        if (uint32_t code = old->fBehavior->FocusChanged(0); code != kSkarvSuccess)
            fSkarv.Report(code);
    }
    // The old view's call-back may have moved the focus on; next is told only if it still has it.
    if (next && !next->fDead && next->fBehavior && fFocus == next) {
        CBusyScope busy(next->fBusy);
        if (uint32_t code = next->fBehavior->FocusChanged(1); code != kSkarvSuccess)
            fSkarv.Report(code);
    }
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetViews(IViewGetter* getter)
{
    if (!getter)
        return kSkarvInvalidArgument;
    if (fFocusOrder.empty())
        return kSkarvSuccess;
    std::vector<IView*> views(fFocusOrder.begin(), fFocusOrder.end());
    return getter->AddViews(views.data(), uint32_t(views.size()));
}

// The order is built aside and stored only when each view proves to belong to this window, so a
// refused call leaves the old order. A count of 0 empties it.
uint32_t CWindowImpl::SetViews(IView* const* views, uint32_t count)
{
    if (count && !views)
        return kSkarvInvalidArgument;
    std::vector<CViewImpl*> order;
    for (uint32_t i = 0; i < count; ++i) {
        CViewImpl* v = fSkarv.FindView(views[i]);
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
    *accepts = (!fClosed && fKind != EWindowKind::kInternal) ? 1 : 0;
    return kSkarvSuccess;
}

// Worked out from the content rectangle each time, so it follows moves that never touched fState.
uint32_t CWindowImpl::GetFrame(TIntRect* frame)
{
    if (!frame)
        return kSkarvInvalidArgument;
    return ContentToFrame(&fContent, frame);
}

// A document frame {0,0,300,200} gives content {4,46,296,196}. A frame smaller than its decoration
// gives an empty rectangle instead of an inverted one: {0,0,6,30} ends as {4,46,4,46}.
uint32_t CWindowImpl::FrameToContent(const TIntRect* frame, TIntRect* content)
{
    if (!frame || !content)
        return kSkarvInvalidArgument;
    const TIntRect in = Insets();
    *content = {frame->left + in.left, frame->top + in.top, frame->right - in.right, frame->bottom - in.bottom};
    if (content->right < content->left)
        content->right = content->left;
    if (content->bottom < content->top)
        content->bottom = content->top;
    return kSkarvSuccess;
}

// Undoes FrameToContent, except for frames that were too small and had their content collapsed.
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
    *active = (!fSkarv.fWindows.empty() && fSkarv.fWindows.front() == this) ? 1 : 0;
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

// Codes start at 1: a document window gives 1, a modal dialog 3.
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
    // Replaces the stored frame with the live one, since SetContentRect changes the window without
    // updating fState.
    GetFrame(&state->fPlacement.fFrame);
    return kSkarvSuccess;
}

namespace {

// Checks the fields shared by all window states. A minimum or maximum of 0 means no limit and
// skips the comparison: minimum 300 with maximum 0 passes, with maximum 200 it fails. The standard
// size must have both sides or neither.
bool ValidHead(const TDocumentWindowState& s)
{
    if (s.fMinWidth < 0 || s.fMinHeight < 0 || s.fMaxWidth < 0 || s.fMaxHeight < 0 || s.fStandardWidth < 0 ||
        s.fStandardHeight < 0)
        return false;
    if ((s.fStandardWidth == 0) != (s.fStandardHeight == 0))
        return false;
    if (s.fMinWidth && s.fMaxWidth && s.fMinWidth > s.fMaxWidth)
        return false;
    if (s.fMinHeight && s.fMaxHeight && s.fMinHeight > s.fMaxHeight)
        return false;
    return s.fModified <= 1;
}

} // namespace

uint32_t CWindowImpl::SetState(const TDocumentWindowState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    if (uint32_t code = fSkarv.Enter("Window::SetState"); code != kSkarvSuccess)
        return code;
    // All checks come before the first change, so a refused state leaves the window as it was.
    if (!ValidHead(*state) || state->fPlacement.fZoomed > 1 || state->fPlacement.fFirstFlag > 1 ||
        (state->fPlacement.fMode != kPlacementDefault && state->fPlacement.fMode != kPlacementFrame))
        return kSkarvInvalidArgument;
    // Read before fState is overwritten, so that the backend hears of a title only when it
    // differs.
    const std::u16string oldTitle = FromBuffer(fState.fTitle, 1024);
    fState = *state;
    fState.fTitle[1023] = 0;
    const std::u16string title = FromBuffer(fState.fTitle, 1024);
    if (title != oldTitle && fNative)
        fSkarv.fBackend->SetTitle(fNative, title);
    // In default mode the window stays where it is; only frame mode moves or resizes it.
    if (state->fPlacement.fMode == kPlacementFrame) {
        TIntRect content{};
        FrameToContent(&state->fPlacement.fFrame, &content);
        SetContentRect(content);
    }
    if (fNative)
        fSkarv.fBackend->SetSizeLimits(fNative, fState.fMinWidth, fState.fMinHeight, fState.fMaxWidth,
                                       fState.fMaxHeight);
    return kSkarvSuccess;
}

// Fills a document state and converts it. The memcpy relies on both structures having the same
// layout in their first kWindowStateHeadSize bytes, so a change to one head needs the same change
// in the other. Placement is copied field by field.
uint32_t CWindowImpl::GetState(TModalDialogState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    TDocumentWindowState full{};
    if (uint32_t code = GetState(&full); code != kSkarvSuccess)
        return code;
    std::memcpy(state, &full, kWindowStateHeadSize);
    state->fPlacement.fFirstFlag = full.fPlacement.fFirstFlag;
    state->fPlacement.fMode = full.fPlacement.fMode;
    state->fPlacement.fFrame = full.fPlacement.fFrame;
    return kSkarvSuccess;
}

// Widens the state to the document form so that checks and effects live in one place. Fields the
// modal form does not supply stay zero.
uint32_t CWindowImpl::SetState(const TModalDialogState* state)
{
    if (!state)
        return kSkarvInvalidArgument;
    TDocumentWindowState full{};
    std::memcpy(&full, state, kWindowStateHeadSize);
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

// The kind pointer as a number, which CWindowList::FindByValue turns back into a window.
uint32_t CWindowImpl::GetDialogParent(uint64_t* parent)
{
    if (!parent)
        return kSkarvInvalidArgument;
    *parent = KindValue();
    return kSkarvSuccess;
}

uint32_t CWindowImpl::BringToFront()
{
    if (uint32_t code = fSkarv.Enter("Window::BringToFront"); code != kSkarvSuccess)
        return code;
    if (fClosed)
        return kSkarvIllegalCallSequence;
    auto& list = fSkarv.fWindows;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
        list.erase(it);
        // A modal window stays above whatever is brought forward.
        auto pos = list.begin();
        // Passes the modal and internal windows at the head of the list, unless this window is
        // modal itself. With modal M before A and B, raising B gives M, B, A.
        while (pos != list.end() && ((*pos)->fAppModal || (*pos)->fKind == EWindowKind::kInternal) && !fAppModal)
            ++pos;
        list.insert(pos, this);
    }
    if (fNative)
        fSkarv.fBackend->RaiseWindow(fNative);
    fSkarv.fMenusDirty = true;
    return kSkarvSuccess;
}

// The cast is not checked against fKind, so ask only through the interface that matches the
// window's kind; this holds for the three overloads below too.
uint32_t CWindowImpl::GetBehavior(IDocumentWindowBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IDocumentWindowBehavior*>(fBehavior);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IModelessDialogBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IModelessDialogBehavior*>(fBehavior);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IModalDialogBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IModalDialogBehavior*>(fBehavior);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::GetBehavior(IFloatingWindowBehavior** behavior)
{
    if (!behavior)
        return kSkarvInvalidArgument;
    *behavior = static_cast<IFloatingWindowBehavior*>(fBehavior);
    return kSkarvSuccess;
}

uint32_t CWindowImpl::Close()
{
    if (uint32_t code = fSkarv.Enter("Window::Close"); code != kSkarvSuccess)
        return code;
    // The window may go with this call, so nothing of it is used afterwards.
    fSkarv.CloseWindow(this);
    return kSkarvSuccess;
}

// ---------------------------------------------------------------- icons

IIcon* CIconImpl::Clone(uint32_t* result)
{
    // Built in memory from Skarv_New rather than by plain new, which matters to whoever frees the
    // copy. The result pointer is optional.
    auto* copy = new (Skarv_New(sizeof(CIconImpl))) CIconImpl(*this);
    if (result)
        *result = kSkarvSuccess;
    return copy;
}

uint32_t CIconImpl::IsEqual(IIcon* other, uint32_t* equal)
{
    if (!equal)
        return kSkarvInvalidArgument;
    // Null or another implementation of IIcon fails the cast and counts as unequal, with a success
    // code. Equal pixels are not enough; fSource must match too.
    auto* o = dynamic_cast<CIconImpl*>(other);
    *equal =
        (o && o->fWidth == fWidth && o->fHeight == fHeight && o->fPixels == fPixels && o->fSource == fSource) ? 1 : 0;
    return kSkarvSuccess;
}

uint32_t CIconImpl::GetIconSizes(uint32_t* sizes, uint32_t capacity, uint32_t* count)
{
    if (!count)
        return kSkarvInvalidArgument;
    static const uint32_t kSizes[] = {16, 32, 48, 128};
    *count = 4;
    // The count is 4 whatever the capacity, so a caller can ask first with null sizes. A capacity
    // of 2 receives 16 and 32 and still a count of 4.
    for (uint32_t i = 0; i < 4 && i < capacity && sizes; ++i)
        sizes[i] = kSizes[i];
    return kSkarvSuccess;
}

} // namespace NSSkarvImpl
