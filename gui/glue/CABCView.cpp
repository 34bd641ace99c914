/*
 * Backs program views with native views of the library: state, frame, focus and tool-tip calls go
 * to the native view, library failures become exceptions, and no state is cached on this side. A
 * map from native to program view, shared by all views, turns pointers the library returns back
 * into objects. A view made under a parent gets a behaviour proxy, has to be connected before it
 * serves, and then ends through DeleteView. A wrapped view has no proxy and leaves its native view
 * to the library.
 */
#include "gui/glue/CABCView.h"

#include "gui/glue/CABCWindow.h"
#include "gui/glue/CViewBehaviorProxy.h"
#include "gui/glue/CommandDispatch.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CallScopes.h"
#include "base/FailureCodes.h"
#include "framework/IdleScheduler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace NSSkarvGlue {

using namespace NSSkarv;
using NSSkarvUtils::CheckSkarvResult;

namespace {

// The map holds plain pointers and owns nothing, so an entry must go before its view does. A
// second registration of the same native view leaves the first entry in place.
std::map<IView*, CABCView*>& ViewMap()
{
    static std::map<IView*, CABCView*> map;
    return map;
}

// Drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2. The value has to fit an int32_t,
// since the cast is undefined beyond it.
int32_t Truncate(float value) { return static_cast<int32_t>(std::trunc(value)); }

// Edges are truncated first and ordered afterwards, so an inverted rectangle collapses to an empty
// one: left 10.8 and right 4.2 become 10 and 10.
TIntRect TruncatedOrdered(const NSTrasko::CRect& r)
{
    TIntRect rect{Truncate(r.left), Truncate(r.top), Truncate(r.right), Truncate(r.bottom)};
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

[[noreturn]] void ThrowUnknownView()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, std::range_error("Unknown IView instance"));
}

} // namespace

// ---- Lifetime

CABCView::CABCView(CABCView* parent, const NSTrasko::CRect& frame, const std::string& name)
{
    CABCViewCreator creator(this);
    uint32_t result = kSkarvLogicError;
    fView = NSSkarvUtils::GetSkarv()->CreateView(&creator, parent->GetIView(), name.c_str(), &result);
    CheckSkarvResult(result);
    // No destructor runs for an object whose constructor throws, so from here on a failure has to
    // undo the steps by hand: map entry, proxy link, native view.
    try {
        fProxy = creator.GetProxy();
        RegisterView(this, fView);
        try {
            SetBounds(frame);
        } catch (...) {
            UnregisterView(fView);
            throw;
        }
    } catch (...) {
        // The proxy is detached before the native view is destroyed, so that it no longer points
        // at an object that is going away.
        if (fProxy)
            fProxy->ForgetView();
        fView->Destroy();
        fView = nullptr;
        fProxy = nullptr;
        throw;
    }
}

CABCView::CABCView(IView* view) : fView(view), fConnected(true) { RegisterView(this, view); }

// Three cases meet here. An unconnected view with a proxy still owns its native view and destroys
// it; a connected one only detaches the proxy, as DeleteView destroys the native view afterwards;
// a wrapped one just loses its map entry.
CABCView::~CABCView()
{
    IView* native = fView;
    if (fProxy && !fConnected) {
        // The derived constructor failed before the view was adopted.
        fProxy->ForgetView();
        native->Destroy();
    } else if (fProxy) {
        fProxy->ForgetView();
    }
    fProxy = nullptr;
    fView = nullptr;
    UnregisterView(native);
}

// Connecting also hands the duty to destroy the native view from the destructor to DeleteView. A
// wrapped view has no proxy and is refused with the illegal-sequence code.
void CABCView::ConnectBehavior()
{
    if (!fProxy)
        CheckSkarvResult(kSkarvIllegalCallSequence);
    fProxy->SetConnected();
    fConnected = true;
}

void CABCView::DeleteView(CABCView* view)
{
    // Both values are read now because the object is gone after the delete, while the native view
    // must still be destroyed.
    IView* native = view->fView;
    const bool hasProxy = view->fProxy != nullptr;
    uint32_t begun = kSkarvSuccess;
    if (hasProxy)
        begun = native->BeginDestroy();
    delete view;
    if (hasProxy)
        CheckSkarvResult(native->Destroy());
    // The result of BeginDestroy is looked at last, so that its failure cannot stop the deletion.
    // If both calls fail, the code of Destroy is the one thrown.
    CheckSkarvResult(begun);
}

void CABCView_Releaser::operator()(CABCView* view) const
{
    // A deleter must not throw: a library failure while the view ends goes to the responder.
    try {
        CABCView::DeleteView(view);
    } catch (...) {
        // Without a responder the failure is dropped.
        if (NSCorvel::GetExceptionResponder())
            NSCorvel::RespondToCurrentException();
    }
}

// ---- The view map

void RegisterView(CABCView* view, IView* native) { ViewMap().emplace(native, view); }

void UnregisterView(IView* native) { ViewMap().erase(native); }

CABCView* FindView(IView* native)
{
    if (!native)
        return nullptr;
    const auto found = ViewMap().find(native);
    return found == ViewMap().end() ? nullptr : found->second;
}

CABCView* ViewFromIView(IView* native)
{
    CABCView* view = FindView(native);
    if (!view)
        ThrowUnknownView();
    return view;
}

std::shared_ptr<CABCView> WrapNativeView(IView* view)
{
    // The releaser finds no proxy on such a view, so the last shared pointer deletes the wrapper
    // alone.
    return std::shared_ptr<CABCView>(new CABCView(view), CABCView_Releaser());
}

// ---- State and frame

TViewState CABCView::ReadState() const
{
    TViewState state{};
    CheckSkarvResult(fView->GetState(&state));
    return state;
}

void CABCView::WriteState(const TViewState& state) { CheckSkarvResult(fView->SetState(&state)); }

uint32_t CABCView::GetStateFlags() const { return ReadState().fFlags; }

// The whole record is read, changed in one field and written back, which keeps the other fields as
// the library has them. The attribute setters work the same way.
void CABCView::SetStateFlags(uint32_t flags)
{
    TViewState state = ReadState();
    state.fFlags = flags;
    WriteState(state);
}

void CABCView::SetVisible(bool visible) { NSSkarvUtils::SetViewStateFlag(fView, kViewEnabled, visible); }

bool CABCView::IsStateFlag2Set() const { return (GetStateFlags() & kViewGroup) != 0; }

NSTrasko::CRect CABCView::GetBounds() const
{
    // Binding to a member of the returned temporary keeps the whole record alive until the
    // function ends.
    const TIntRect& f = ReadState().fFrame;
    return NSTrasko::CRect(float(f.left), float(f.top), float(f.right), float(f.bottom));
}

void CABCView::SetBounds(const NSTrasko::CRect& frame)
{
    TViewState state = ReadState();
    const TIntRect wanted = TruncatedOrdered(frame);
    const TIntRect& now = state.fFrame;
    if (wanted.left == now.left && wanted.top == now.top && wanted.right == now.right && wanted.bottom == now.bottom)
        return;
    state.fFrame = wanted;
    WriteState(state);
}

// Moves first and writes the state only if the size still differs. From {10, 10, 50, 40} to {20,
// 15, 60, 60} the move by 10 and 5 gives {20, 15, 60, 45}; the bottom still differs, so the frame
// is written and the answer is kResized, which does not tell that the view moved too.
uint32_t CABCView::MoveAndResize(const NSTrasko::CRect& frame)
{
    TViewState state = ReadState();
    const TIntRect wanted = TruncatedOrdered(frame);
    TIntRect& now = state.fFrame;
    bool moved = false;
    if (wanted.left != now.left || wanted.top != now.top) {
        const int32_t dx = wanted.left - now.left;
        const int32_t dy = wanted.top - now.top;
        CheckSkarvResult(fView->MoveBy(dx, dy));
        // The local record has to follow the move, or the comparison below would take the old
        // right and bottom edges and see a resize where there was none.
        now = {wanted.left, wanted.top, now.right + dx, now.bottom + dy};
        moved = true;
    }
    if (wanted.right == now.right && wanted.bottom == now.bottom)
        return moved ? kMoved : kUnchanged;
    now.right = wanted.right;
    now.bottom = wanted.bottom;
    WriteState(state);
    return kResized;
}

// Compares after truncation: with the left edge at 10, a target of 10.9 is no move.
bool CABCView::MoveTo(const NSTrasko::CPointBase& topLeft)
{
    const TIntRect now = ReadState().fFrame;
    const int32_t dx = Truncate(topLeft.x) - now.left;
    const int32_t dy = Truncate(topLeft.y) - now.top;
    if (dx == 0 && dy == 0)
        return false;
    CheckSkarvResult(fView->MoveBy(dx, dy));
    return true;
}

void CABCView::MoveBy(int32_t dx, int32_t dy) { CheckSkarvResult(fView->MoveBy(dx, dy)); }

uint32_t CABCView::GetStateAttributeA() const { return ReadState().fAttributeA; }
uint32_t CABCView::GetStateAttributeB() const { return ReadState().fAttributeB; }
uint32_t CABCView::GetStateAttributeC() const { return ReadState().fAttributeC; }

void CABCView::SetStateAttributeA(uint32_t value)
{
    TViewState state = ReadState();
    state.fAttributeA = value;
    WriteState(state);
}

void CABCView::SetStateAttributeB(uint32_t value)
{
    TViewState state = ReadState();
    state.fAttributeB = value;
    WriteState(state);
}

void CABCView::SetStateAttributeC(uint32_t value)
{
    TViewState state = ReadState();
    state.fAttributeC = value;
    WriteState(state);
}

// ---- Drawing requests

void CABCView::InvalidateRect(const NSTrasko::CRect& r)
{
    // The edges are truncated but not ordered, unlike those of SetBounds.
    CheckSkarvResult(NSSkarvUtils::GetSkarv()->InvalidateRect(
        fView, {Truncate(r.left), Truncate(r.top), Truncate(r.right), Truncate(r.bottom)}));
}

void CABCView::Invalidate() { InvalidateRect(GetBounds()); }

void CABCView::InvalidateFrameBands(const NSTrasko::CRect& r, float w)
{
    NSTrasko::CRect band = r;
    band.SetWidth(w);
    InvalidateRect(band);
    band = r;
    band.SetHeight(w);
    InvalidateRect(band);
    band = r;
    // The right edge stays and the left one moves in: for a right edge of 100 and w 2 the band
    // runs from 98 to 100. The bands overlap at the corners.
    band.left = r.right - w;
    InvalidateRect(band);
    band = r;
    band.top = r.bottom - w;
    InvalidateRect(band);
}

// ---- Window, parent, focus and names

CABCWindow* CABCView::GetWindow() const { return FindWindowFromIWindow(NSSkarvUtils::GetViewWindow(fView)); }

// Null both for a view without a parent and for a parent that no program view holds.
CABCView* CABCView::GetParentView() const
{
    IView* parent = nullptr;
    CheckSkarvResult(fView->GetParent(&parent));
    return FindView(parent);
}

bool CABCView::IsEnabled() const
{
    // Preset to non-zero, so a successful call that writes nothing counts as enabled.
    uint32_t enabled = 666;
    CheckSkarvResult(fView->IsEnabled(&enabled));
    return enabled != 0;
}

void CABCView::MakeFocus() { GetWindow()->SetFocusView(this); }

bool CABCView::IsFocus(bool secondary, bool includeDescendants) const
{
    CABCWindow* window = GetWindow();
    if (!window)
        return false;
    const CABCView* focus = secondary ? window->GetSecondaryView() : window->GetFocusView();
    if (!focus)
        return false;
    if (!includeDescendants)
        return focus == this;
    // Climbs from the focus view toward the root, looking for this view. The climb ends at the
    // first native parent without a program view, so ancestors above such a gap are not found.
    for (const CABCView* view = focus; view; view = view->GetParentView())
        if (view == this)
            return true;
    return false;
}

std::string CABCView::GetName() const { return NSSkarvUtils::GetViewName(fView); }

std::u16string CABCView::GetToolTip() const
{
    char16_t buffer[1024];
    // Zeroes at both ends guard the conversion to a string: an unwritten buffer reads as empty,
    // and a text that fills it is cut at 1023 units.
    buffer[0] = 0;
    CheckSkarvResult(fView->GetToolTip(buffer, 1024));
    buffer[1023] = 0;
    return buffer;
}

void CABCView::SetToolTip(const std::u16string& text)
{
    // 1023 units and the closing zero just fill the buffer GetToolTip reads into.
    if (text.size() > 1023)
        ThrowSkarvResult(kSkarvInvalidArgument);
    CheckSkarvResult(fView->SetToolTip(text.c_str()));
}

// ---- Events and commands

TEventState CABCView::GetEventState() const
{
    TEventState state{};
    return GetEventStateRecord(state, GetWindow());
}

void CABCView::SendCommand(uint32_t command, const uint64_t* modifiers)
{
    DispatchWindowCommand(GetWindow(), command, modifiers);
}

uint32_t CABCView::TrackMouseDown(const TMouseEvent* event)
{
    // Idle clients must not run while the library follows the press.
    NSTrasko::CIdleSuspender suspender;
    IWindow* window = NSSkarvUtils::GetViewWindow(fView);
    uint32_t code = kTrackNone;
    CheckSkarvResult(NSSkarvUtils::GetSkarv()->TrackMouseDown(window, event, &code));
    // Any code other than the three named ones is reported as kTrackNone, so callers need not
    // handle unknown values.
    return (code == kTrackDrag || code == kTrackDragCopy || code == kTrackClick) ? code : uint32_t(kTrackNone);
}

// ---- Call-back defaults

void CABCView::Draw(IDrawTools*) {}
void CABCView::DrawOverlay(IDrawTools*) {}
void CABCView::Moved(int32_t, int32_t) {}
void CABCView::EnabledChanged(bool) {}
void CABCView::FocusChanged(bool) {}
bool CABCView::MouseEvent(const TMouseEvent*) { return false; }
std::vector<NSTrasko::CRect> CABCView::GetMouseRects() { return {}; }
bool CABCView::MouseWheel(const TWheelEvent*) { return false; }
bool CABCView::MouseMoved(const TMouseMotionEvent*, uint32_t) { return false; }
void CABCView::MouseOverChanged(bool) {}

// The pointer is cleared even though the answer is false, so the caller is not left with an old
// value.
bool CABCView::GetCursor(const TMouseMotionEvent*, uint32_t, ICursor*& cursor)
{
    cursor = nullptr;
    return false;
}

bool CABCView::HandleKey(const TKeyEvent*) { return false; }
void CABCView::OnNotice(uint64_t) {}
bool CABCView::HandleCommand(const TCommandEvent&) { return false; }
void CABCView::GetNativeControl(uint64_t& handle) { handle = 0; }

} // namespace NSSkarvGlue
