/*
 * Takes input events and turns them into calls on a mouse capture, the library's small windows,
 * kit controls, view behaviours or the window. Begin stores the time, the global pointer and the
 * held modifiers that Mouse, Key and UpdateCursor then read, so it has to come first. Mouse input
 * goes to the capture if there is one, otherwise to the event's window and the view under the
 * pointer; a key is offered from the capture down to the window until someone takes it. Views and
 * windows are held as raw pointers, so Forget must be called before one goes away.
 */
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvNativeControls.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvSmallWindow.h"
#include "platform/skarv/SkarvView.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

// Measured on each axis by itself, not as a distance; see TrackMouseDown.
constexpr int32_t kDragThreshold = 4;
// The held state. AltGr is none of it: a key typed with it is a character, never a command.
constexpr uint32_t kModifierBits = kModifierShift | kModifierAlt | kModifierControl | kModifierMeta;

// Buttons 1, 2 and 3 give the bits 1, 2 and 4. Any other number gives 0 and so leaves the held
// buttons unchanged.
uint32_t ButtonBit(uint32_t button) { return button >= 1 && button <= 3 ? (1u << (button - 1)) : 0; }

// Folds only the letters a to z; any other character has to match exactly.
uint32_t FoldCase(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool IsPointerEvent(CInputEvent::EType type)
{
    return type == CInputEvent::kMouseDown || type == CInputEvent::kMouseUp || type == CInputEvent::kMouseMove ||
           type == CInputEvent::kWheel;
}

// The modifiers are the router's masked state rather than the event's own, so the capture and the
// views see the same set.
TWheelEvent MakeWheel(const CInputEvent& event, uint32_t modifiers)
{
    TWheelEvent e{};
    e.fUnit = kWheelUnitLines;
    e.fDeltaY = event.fDelta;
    e.fX = event.fX;
    e.fY = event.fY;
    e.fModifiers = modifiers;
    return e;
}

} // namespace

// ---------------------------------------------------------------- key matching

bool KeyRecordsEqual(const TKeyRecord& a, const TKeyRecord& b)
{
    return a.fCode == b.fCode && a.fModifiers == b.fModifiers && a.fKeypad == b.fKeypad;
}

bool KeySpecMatches(const TKeyRecord& key, const TKeySpec& spec)
{
    // The key spec names one code point: one unit or a surrogate pair.
    uint32_t code = spec.fText[0];
    // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
    // unit without its low unit is compared as it stands.
    if (code >= 0xD800 && code < 0xDC00 && spec.fText[1] >= 0xDC00 && spec.fText[1] < 0xE000)
        code = 0x10000 + ((code - 0xD800) << 10) + (spec.fText[1] - 0xDC00);
    // An empty spec matches no key. Case is folded on both sides, so Shift has to be told apart by
    // the modifier mask and not by the letter.
    if (code == 0 || FoldCase(code) != FoldCase(key.fCode))
        return false;
    // One-sided: a keypad spec needs a keypad key, but a spec without the flag accepts the key
    // from either place.
    if (spec.fKeypad && !key.fKeypad)
        return false;
    const uint32_t held = key.fModifiers & kModifierBits;
    // Match mode 1 ignores the modifiers. Otherwise the held set must be exactly the mask: a spec
    // for Control does not match Control with Shift.
    return spec.fMatchMode == 1 || held == spec.fMask;
}

// The command modifier is Control here. An unknown id answers false and leaves mask as it was.
bool ModifierMask(uint32_t modifierId, uint32_t& mask)
{
    switch (modifierId) {
    case kModifierIdNone:
        mask = 0;
        return true;
    case kModifierIdCommand:
        mask = kModifierControl;
        return true;
    case kModifierIdCommandShift:
        mask = kModifierControl | kModifierShift;
        return true;
    case kModifierIdCommandAlt:
        mask = kModifierControl | kModifierAlt;
        return true;
    case kModifierIdShift:
        mask = kModifierShift;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- the router

CInputRouter::CInputRouter(CSkarvImpl& skarv) : fSkarv(skarv), fToolTips(skarv) { fEventTime = skarv.Now(); }

CInputRouter::~CInputRouter() = default;

void CInputRouter::Begin(const CInputEvent& event)
{
    fEventTime = fSkarv.Now();
    CWindowImpl* w = event.fWindow;
    if (w && IsPointerEvent(event.fType)) {
        // Kept in global coordinates, so that Motion can express the pointer relative to any
        // window, not just the one the event came from.
        fPointerX = w->fContent.left + event.fX;
        fPointerY = w->fContent.top + event.fY;
    }
    // Input events carry the modifiers held at the time.
    if (IsPointerEvent(event.fType) || event.fType == CInputEvent::kKeyDown || event.fType == CInputEvent::kKeyUp)
        ModifiersChanged(event.fModifiers);
}

// Only the pointers are dropped; the view is not told that the mouse left it.
void CInputRouter::Forget(const CViewImpl* view)
{
    fToolTips.Forget(view);
    if (fHover == view)
        fHover = nullptr;
}

// A capture bound to the window ends without a CaptureLost call. The hovered view is still read
// for its window, so this has to run while that view exists.
void CInputRouter::Forget(const CWindowImpl* window)
{
    fToolTips.Forget(window);
    if (fCaptureWindow == window)
        EndCapture();
    if (fHover && fHover->fWindow == window)
        fHover = nullptr;
}

TMouseEvent CInputRouter::MakeMouseEvent(uint32_t kind, const CInputEvent& event, const CWindowImpl* window) const
{
    TMouseEvent e{};
    e.fKind = kind;
    e.fClickCount = event.fClicks;
    e.fTime = fEventTime;
    e.fButton = event.fButton;
    e.fX = event.fX;
    e.fY = event.fY;
    e.fModifiers = fModifiers;
    e.fGlobalX = event.fX + (window ? window->fContent.left : 0);
    e.fGlobalY = event.fY + (window ? window->fContent.top : 0);
    return e;
}

// Built from stored state alone, so it also serves where there is no mouse event, as on a modifier
// change or a cursor update. With the pointer at global x 120 and a window whose content starts at
// 100, fX is 20.
TMouseMotionEvent CInputRouter::Motion(uint32_t code, const CWindowImpl* window) const
{
    TMouseMotionEvent m{};
    m.fKind = kEventMouseMoved;
    m.fCode = code;
    m.fState.fButtons = fButtons;
    m.fState.fX = fPointerX - (window ? window->fContent.left : 0);
    m.fState.fY = fPointerY - (window ? window->fContent.top : 0);
    m.fState.fModifiers = fModifiers;
    m.fState.fClickCount = fClickCount;
    m.fState.fTime = fEventTime;
    return m;
}

CViewImpl* CInputRouter::HitTest(CWindowImpl* window, int32_t x, int32_t y, bool disabledToo) const
{
    if (!window || !window->fContentView)
        return nullptr;
    // Depth first, a view before its subviews; the last hit is the innermost view.
    CViewImpl* hit = nullptr;
    std::function<void(CViewImpl*)> visit = [&](CViewImpl* v) {
        // A point outside a view's frame skips its whole subtree, so children are reachable only
        // within their parent. x and y go down unchanged: all frames share the window's content
        // coordinates.
        if (v->fDead || !v->fState.fFrame.Contains(x, y))
            return;
        for (const TIntRect& r : v->MouseRects())
            if (r.Contains(x, y)) {
                // Later visits overwrite earlier ones, so of two overlapping siblings the later in
                // fChildren wins. A view without a matching rectangle can still have a child that
                // is hit.
                hit = v;
                break;
            }
        // Walks a copy, so a change to the child list during the visit does not disturb the loop.
        const std::vector<CViewImpl*> children = v->fChildren;
        for (CViewImpl* child : children)
            visit(child);
    };
    visit(window->fContentView);
    // The search does not fall back to the parent: a press on a disabled view reaches nobody
    // instead of whatever lies behind it.
    if (hit && !hit->Enabled() && !disabledToo)
        return nullptr; // a disabled view takes no input
    return hit;
}

// ---------------------------------------------------------------- the mouse

void CInputRouter::Mouse(const CInputEvent& event)
{
    // A press or the wheel ends the tooltip.
    if (event.fType == CInputEvent::kMouseDown || event.fType == CInputEvent::kWheel)
        fToolTips.Dismiss();
    // Updated before routing, because ToCapture ends a leftover capture once no button is held and
    // must already see this release.
    if (event.fType == CInputEvent::kMouseDown)
        fButtons |= ButtonBit(event.fButton);
    else if (event.fType == CInputEvent::kMouseUp)
        fButtons &= ~ButtonBit(event.fButton);
    // A capture takes every mouse event, whatever the window.
    if (fCapture)
        ToCapture(event);
    else
        ToViews(event);
}

void CInputRouter::ToCapture(const CInputEvent& event)
{
    std::shared_ptr<IMouseCapture> capture = fCapture; // held while its call-backs run
    switch (event.fType) {
    case CInputEvent::kMouseDown: {
        // Presses go on as presses; the capture decides what they mean.
        const TMouseEvent e =
            MakeMouseEvent(event.fClicks == 2 ? kEventMouseDoubleClick : kEventMouseDown, event, fCaptureWindow);
        fSkarv.Report(capture->MouseEvent(&e));
        break;
    }
    case CInputEvent::kMouseUp: {
        // A release is the button event that may end the drag: the capture ends
        // itself on its own button; one that nobody ends goes once every button is up.
        TMouseEvent e = MakeMouseEvent(kEventMouseDown, event, fCaptureWindow);
        // The event keeps the kind of a press, so the click count of 0 is what marks it as a
        // release.
        e.fClickCount = 0;
        fSkarv.Report(capture->ButtonEvent(&e));
        // The call-back may have ended the capture itself or begun another; only the one that was
        // just called is ended here.
        if (fCapture == capture && fButtons == 0)
            EndCapture();
        break;
    }
    case CInputEvent::kMouseMove: {
        const TMouseMotionEvent m = Motion(kMouseMovedHover, fCaptureWindow);
        fSkarv.Report(capture->MouseMoved(&m));
        break;
    }
    case CInputEvent::kWheel: {
        const TWheelEvent e = MakeWheel(event, fModifiers);
        // The answer is not used: a wheel turn during a capture does not go on to the views.
        uint32_t handled = 0;
        fSkarv.Report(capture->MouseWheel(&e, &handled));
        break;
    }
    default:
        break;
    }
}

void CInputRouter::ToViews(const CInputEvent& event)
{
    CWindowImpl* w = event.fWindow;
    if (!w)
        return;
    CWindowList& windows = fSkarv.Windows();
    // While the window may not take input, releases, moves and wheel turns for it are dropped;
    // only a press has an effect.
    if (!windows.InputAllowed(w)) {
        if (event.fType == CInputEvent::kMouseDown) {
            // A press outside an open popup menu dismisses it; elsewhere it only beeps.
            CWindowImpl* modal = windows.TopModal();
            if (modal && modal->fSmall && modal->fSmall->ClosesOnOutsidePress())
                modal->fSmall->Dismiss();
            else
                fSkarv.Backend().Beep();
        }
        return;
    }
    if (w->fSmall) {
        // Held for the call, because the input may close the small window and release the window's
        // own reference.
        std::shared_ptr<CSmallWindow> small = w->fSmall;
        small->Mouse(event);
        // The library draws its small windows itself: what the input changed shows at once.
        w->Invalidate({0, 0, w->Width(), w->Height()});
        return;
    }
    switch (event.fType) {
    case CInputEvent::kMouseDown: {
        if (windows.Active() != w)
            w->BringToFront();
        // The menu bar lies above the content, so its presses have negative y. The window has
        // already come to the front by then.
        if (w->HasMenuBar() && event.fY < 0) {
            fSkarv.ChooseFromMenuBar(w, event.fX);
            return;
        }
        // Remembered for Motion, which reports the click count of the last press with later moves.
        fClickCount = event.fClicks;
        // Kit controls come before the views, for each kind of mouse event; what a control takes,
        // no view sees.
        if (RouteMouseToControls(w, event))
            return;
        // A press beside the kit control that has the keyboard takes it away, as on a desktop: a
        // field finishes its editing, and the keys go to the window until a view takes them.
        if (HasFocusControl(w))
            w->MoveFocus(nullptr);
        // Looked up only after the focus moved, since finishing an edit can change which view lies
        // here.
        CViewImpl* target = HitTest(w, event.fX, event.fY);
        // Keep holds the view through its own call-back, which may remove it from the window; when
        // Keep gives nothing, the view is not called.
        if (auto keep = target ? target->Keep() : nullptr)
            if (IViewBehavior* behavior = target->Behavior()) {
                const TMouseEvent e =
                    MakeMouseEvent(event.fClicks == 2 ? kEventMouseDoubleClick : kEventMouseDown, event, w);
                uint32_t handled = 0;
                fSkarv.Report(behavior->MouseEvent(&e, &handled));
            }
        break;
    }
    case CInputEvent::kMouseUp: {
        if (RouteMouseToControls(w, event))
            return;
        // The release goes to the view under the pointer now, which need not be the one that got
        // the press. A view that must hear of it elsewhere has to take a capture.
        CViewImpl* target = HitTest(w, event.fX, event.fY);
        if (auto keep = target ? target->Keep() : nullptr)
            if (IViewBehavior* behavior = target->Behavior()) {
                const TMouseEvent e = MakeMouseEvent(kEventMouseUp, event, w);
                uint32_t handled = 0;
                fSkarv.Report(behavior->MouseEvent(&e, &handled));
            }
        break;
    }
    case CInputEvent::kMouseMove:
        if (RouteMouseToControls(w, event)) {
            fToolTips.Cancel(); // a control follows a press of its own
            return;
        }
        Hover(w, event.fX, event.fY);
        break;
    case CInputEvent::kWheel: {
        if (RouteMouseToControls(w, event))
            return;
        const TWheelEvent e = MakeWheel(event, fModifiers);
        // Offered to the view under the pointer, then to its ancestors until one takes it.
        std::shared_ptr<CViewImpl> v;
        // The ancestors are tried only from an enabled hit: over a disabled view HitTest gives
        // null and the wheel goes to nobody.
        if (CViewImpl* hit = HitTest(w, event.fX, event.fY))
            v = hit->Keep();
        // The parent is fetched while v still holds the child, so the chain stays valid even if a
        // call-back removed the child. A view without a behaviour is passed over, and its parent
        // is still asked.
        for (; v; v = v->fParent ? v->fParent->Keep() : nullptr) {
            IViewBehavior* behavior = v->Behavior();
            if (!behavior)
                continue;
            uint32_t handled = 0;
            fSkarv.Report(behavior->MouseWheel(&e, &handled));
            if (handled)
                break;
        }
        break;
    }
    default:
        break;
    }
}

void CInputRouter::Hover(CWindowImpl* window, int32_t x, int32_t y)
{
    CViewImpl* target = HitTest(window, x, y);
    if (target != fHover) {
        CViewImpl* old = fHover;
        // Set before either view is told, so that a call-back that destroys a view lets Forget
        // clear it.
        fHover = target;
        if (auto keep = old ? old->Keep() : nullptr)
            if (IViewBehavior* behavior = old->Behavior())
                fSkarv.Report(behavior->MouseOverChanged(0));
        // The leave call-back may have removed the new target; fHover is then no longer equal to
        // it and the enter call is skipped.
        if (auto keep = target && fHover == target ? target->Keep() : nullptr)
            if (IViewBehavior* behavior = target->Behavior())
                fSkarv.Report(behavior->MouseOverChanged(1));
    }
    if (auto keep = fHover ? fHover->Keep() : nullptr)
        if (IViewBehavior* behavior = fHover->Behavior()) {
            const TMouseMotionEvent m = Motion(kMouseMovedHover, window);
            uint32_t handled = 0;
            fSkarv.Report(behavior->MouseMoved(&m, kMouseMovedHover, &handled));
        }
    // After the view heard of the move (it may have changed its tooltip). A disabled view takes no
    // input but still names itself, as a disabled toolbar button does.
    if (!window->fClosed)
        fToolTips.PointerMoved(window, HitTest(window, x, y, true), x, y, fButtons != 0);
}

// ---------------------------------------------------------------- capture and tracking

uint32_t CInputRouter::BeginCapture(IMouseCapture* capture, CWindowImpl* window)
{
    // Also guards ownership: fCapture owns the pointer, and resetting it with the object it
    // already holds would destroy that object and leave a dangling pointer. The capture window
    // stays the one first given.
    if (capture == fCapture.get())
        return kSkarvSuccess;
    // The former capture hears CaptureLost before the new one is stored.
    LoseCapture(); // one capture at a time
    fCapture.reset(capture);
    fCaptureWindow = window;
    return kSkarvSuccess;
}

void CInputRouter::LoseCapture()
{
    const std::shared_ptr<IMouseCapture> lost = fCapture; // held while it hears of it
    if (!lost)
        return;
    fSkarv.Report(lost->CaptureLost());
    // CaptureLost may have ended the capture itself, so it is cleared only if it is still the
    // current one.
    if (fCapture == lost)
        EndCapture();
}

void CInputRouter::EndCapture()
{
    // The capture goes now, or when its running call-back returns.
    std::shared_ptr<IMouseCapture> ended = std::move(fCapture);
    // Both members are cleared before the local reference goes at the end of the function, so a
    // capture whose destructor calls back finds none active.
    fCapture.reset();
    fCaptureWindow = nullptr;
}

uint32_t CInputRouter::TrackMouseDown(CWindowImpl* w, const TMouseEvent& press)
{
    // The button may already be up when the caller gets here; waiting would then follow a press
    // that is over.
    if (fButtons == 0)
        return kTrackNone;
    uint32_t answer = kTrackNone;
    CRunLoop& loop = fSkarv.Loop();
    // Marks the loop as nested for as long as this method waits; the scope ends on every way out.
    CRunLoop::CNestScope nest(loop);
    // Follows the press: moving past the threshold makes it a drag (the move stays
    // queued for whoever takes over), a release makes it a click.
    while (loop.WaitForInput()) {
        // Copied, because DropInput takes the event off the queue while it is still being used.
        const CInputEvent next = *loop.PeekInput();
        if (next.fType == CInputEvent::kMouseMove && next.fWindow == w) {
            // After a press at (10, 10) a move to (13, 13) is still no drag, as both differences
            // are 3; a move to (14, 10) is one.
            if (std::abs(next.fX - press.fX) >= kDragThreshold || std::abs(next.fY - press.fY) >= kDragThreshold) {
                // Control held at the moment the threshold is passed decides between copy and
                // move; the modifiers at the press do not count.
                answer = (next.fModifiers & kModifierControl) ? kTrackDragCopy : kTrackDrag;
                break;
            }
            // Small moves are swallowed here, so no view hears of them. The pointer has to be
            // updated by hand, since Begin does not see this event.
            loop.DropInput();
            fPointerX = w->fContent.left + next.fX;
            fPointerY = w->fContent.top + next.fY;
            continue;
        }
        // The release is consumed as well, so the held buttons are cleared here in place of Mouse;
        // otherwise the button would seem to stay down.
        if (next.fType == CInputEvent::kMouseUp) {
            loop.DropInput();
            fButtons &= ~ButtonBit(next.fButton);
            fPointerX = w->fContent.left + next.fX;
            fPointerY = w->fContent.top + next.fY;
            answer = kTrackClick;
            break;
        }
        // A further press stays queued for normal routing and the answer remains kTrackNone, the
        // same as when the input runs out.
        if (next.fType == CInputEvent::kMouseDown)
            break;
        loop.DropInput();
        // Everything else takes its usual way, so keys still work during tracking. A handler may
        // close the window, which ends the tracking without a click or drag.
        fSkarv.Dispatch(next);
        if (w->fClosed)
            break;
    }
    return answer;
}

// ---------------------------------------------------------------- modifiers and keys

uint32_t CInputRouter::AddModifierListener(IModifierKeyListener* listener)
{
    // Adding a listener twice keeps one entry, so a single removal is enough.
    if (std::find(fModifierListeners.begin(), fModifierListeners.end(), listener) == fModifierListeners.end())
        fModifierListeners.push_back(listener);
    return kSkarvSuccess;
}

uint32_t CInputRouter::RemoveModifierListener(IModifierKeyListener* listener)
{
    auto it = std::find(fModifierListeners.begin(), fModifierListeners.end(), listener);
    if (it == fModifierListeners.end())
        return kSkarvInvalidArgument;
    fModifierListeners.erase(it);
    return kSkarvSuccess;
}

// Bindings are not checked for duplicates: the same pair added twice is held twice. A binding
// fires once and is removed as it does.
void CInputRouter::AddKeyUpBinding(const TKeyRecord& key, IKeyUpCallback* callback)
{
    fKeyUps.push_back({key, callback});
}

void CInputRouter::RemoveKeyUpBinding(const TKeyRecord& key, IKeyUpCallback* callback)
{
    // Takes out the first entry with the same callback and the same full key record; when there is
    // none, for instance because it has already fired, nothing happens.
    for (size_t i = 0; i < fKeyUps.size(); ++i)
        if (fKeyUps[i].fCallback == callback && KeyRecordsEqual(fKeyUps[i].fKey, key)) {
            fKeyUps.erase(fKeyUps.begin() + long(i));
            return;
        }
}

void CInputRouter::ModifiersChanged(uint32_t modifiers)
{
    // Reduced to the four held modifiers first, so a change in AltGr alone is no change and tells
    // nobody.
    modifiers &= kModifierBits;
    if (modifiers == fModifiers)
        return;
    const uint32_t previous = fModifiers;
    // Stored before anyone is told, so that Motion and code called from the listeners already work
    // with the new state.
    fModifiers = modifiers;
    // Listeners may add or remove others while being called. The loop walks a copy and checks each
    // against the real list, so one that was removed meanwhile is not called.
    const std::vector<IModifierKeyListener*> listeners = fModifierListeners;
    for (IModifierKeyListener* l : listeners)
        if (std::find(fModifierListeners.begin(), fModifierListeners.end(), l) != fModifierListeners.end())
            fSkarv.Report(l->ModifiersChanged(modifiers));
    if (std::shared_ptr<IMouseCapture> capture = fCapture) {
        const TMouseMotionEvent m = Motion(kMouseMovedHover, fCaptureWindow);
        const TModifierChange change{kEventModifiersChanged, previous, modifiers, 0};
        fSkarv.Report(capture->ModifiersChanged(&m, &change));
    }
    // Released modifiers end bindings that name only modifiers.
    for (size_t i = 0; i < fKeyUps.size();) {
        const CKeyUpBinding b = fKeyUps[i];
        // One missing modifier is enough: a binding on Control and Shift fires when Shift is
        // released, even with Control still down.
        if (b.fKey.fCode == 0 && (b.fKey.fModifiers & ~modifiers)) {
            // Removed before the call, which works on the copy b, so the callback can change the
            // list or bind again. The index stays, as the next entry has moved into this place.
            fKeyUps.erase(fKeyUps.begin() + long(i));
            fSkarv.Report(b.fCallback->OnKeyUp(&b.fKey, 0));
        } else {
            ++i;
        }
    }
}

void CInputRouter::Key(const CInputEvent& event)
{
    if (event.fType == CInputEvent::kKeyDown)
        fToolTips.Dismiss();
    CWindowList& windows = fSkarv.Windows();
    // A key that names no window goes to the active one.
    CWindowImpl* w = event.fWindow ? event.fWindow : windows.Active();
    TKeyEvent key{};
    key.fKind = event.fType == CInputEvent::kKeyDown ? kEventKeyDown : kEventKeyUp;
    key.fTime = fEventTime;
    key.fKey.fCode = event.fCode;
    key.fKey.fModifiers = fModifiers;
    key.fKey.fKeypad = event.fKeypad;

    if (event.fType == CInputEvent::kKeyUp) {
        for (size_t i = 0; i < fKeyUps.size(); ++i) {
            const CKeyUpBinding b = fKeyUps[i];
            // Only the code is compared, because the modifiers may have been released before the
            // key. One release ends one binding, the oldest that matches.
            if (b.fKey.fCode != 0 && b.fKey.fCode == event.fCode) {
                fKeyUps.erase(fKeyUps.begin() + long(i));
                fSkarv.Report(b.fCallback->OnKeyUp(&b.fKey, 0));
                break;
            }
        }
        // Releases go on to kit controls only; views and the window behaviour hear just of
        // presses.
        if (w && windows.InputAllowed(w) && !w->fSmall && !w->fClosed)
            RouteKeyToControl(w, event);
        return;
    }
    // The capture is asked before everything else, even when the window is barred by a modal one.
    // The preset answer lets the key go on if the capture does not reply.
    if (std::shared_ptr<IMouseCapture> capture = fCapture) {
        uint32_t answer = kCaptureKeyNotHandled;
        fSkarv.Report(capture->KeyEvent(&key, &answer));
        if (answer == kCaptureKeyHandled)
            return;
    }
    if (!w || !windows.InputAllowed(w)) {
        // A key for a barred window is handed to the topmost modal window instead; without one it
        // is dropped.
        if (CWindowImpl* modal = windows.TopModal())
            w = modal;
        else
            return;
    }
    if (w->fSmall) {
        std::shared_ptr<CSmallWindow> small = w->fSmall;
        small->Key(event);
        w->Invalidate({0, 0, w->Width(), w->Height()});
        return;
    }
    auto keepWindow = w->Keep();
    // Kept for KeyToWindow, which takes no key of its own and reads it from here.
    fCurrentKey = key;
    if (MenuBarKey(w, key))
        return;
    // A kit control with the focus takes the key, after the menu key equivalents.
    if (HasFocusControl(w)) {
        // Only combinations with Control or Alt are tried on the menus ahead of the control; plain
        // typing goes straight to it.
        if ((fModifiers & (kModifierControl | kModifierAlt)) && MenuKey(w, key))
            return;
        if (RouteKeyToControl(w, event))
            return;
    }
    // A disabled focus view is passed over, and the key goes on to the window.
    if (CViewImpl* focus = w->fFocus)
        if (auto keep = focus->Keep(); keep && focus->Enabled())
            if (IViewBehavior* behavior = focus->Behavior()) {
                uint32_t handled = 0;
                fSkarv.Report(behavior->HandleKey(&key, &handled));
                if (handled)
                    return;
            }
    KeyToWindow(w);
}

void CInputRouter::KeyToWindow(CWindowImpl* w)
{
    auto keepWindow = w->Keep();
    // Copied at the start, because the window's behaviour may run a nested loop in which another
    // key overwrites fCurrentKey.
    const TKeyEvent key = fCurrentKey;
    if (w->fBehavior && !w->fClosed) {
        uint32_t handled = 0;
        fSkarv.Report(w->fBehavior->WindowKey(&key, &handled));
        if (handled)
            return;
    }
    if (w->fClosed)
        return;
    // For a key from a focused view, menu equivalents without Alt come only here, so the view and
    // the window behaviour can claim the combination first.
    if (MenuKey(w, key))
        return;
    // Reached only when nobody took the key, so a view that uses Tab or Return itself keeps it.
    if (key.fKey.fCode == kKeyTab)
        Tab(w);
    else if (key.fKey.fCode == kKeyReturn || key.fKey.fCode == kKeyEnter)
        ClickDefaultButton(w);
}

// The keys that open the menu bar, before any view sees them, as on a desktop: F10 opens the
// first menu, Alt with a title's access key that menu (a menu item's own Alt key comes first).
bool CInputRouter::MenuBarKey(CWindowImpl* w, const TKeyEvent& key)
{
    if (!w->HasMenuBar() || w->fClosed)
        return false;
    const uint32_t modifiers = fModifiers & (kModifierShift | kModifierAlt | kModifierControl | kModifierMeta);
    // Nine past F1 is F10, which counts on the function keys having consecutive codes. With any
    // modifier held it is an ordinary key.
    if (key.fKey.fCode == kKeyF1 + 9 && modifiers == 0) {
        fSkarv.RunMenuBar(w, 0);
        return true;
    }
    if (modifiers != kModifierAlt)
        return false;
    // The whole Alt combination is looked up first, so an item bound to Alt+F wins over a menu
    // whose access key is F.
    if (MenuKey(w, key))
        return true;
    fSkarv.RefreshMenus();
    const int32_t position = w->fMenuBar.AccessMenu(key.fKey.fCode);
    if (position < 0)
        return false;
    fSkarv.RunMenuBar(w, size_t(position));
    return true;
}

// Key equivalents of the window's menu bar.
bool CInputRouter::MenuKey(CWindowImpl* w, const TKeyEvent& key)
{
    // An item whose key has neither Control nor Alt is not triggered here, as the test is on the
    // modifiers held.
    if (!w->HasMenuBar() || !(fModifiers & (kModifierControl | kModifierAlt)))
        return false;
    // Brings the items up to date before their enabled flags are read, so a command that has just
    // become unavailable does not fire.
    fSkarv.RefreshMenus();
    for (uint32_t index : w->fMenuBar.ShownMenus())
        for (const TMenuItem& item : w->fMenuBar.ShownItems(index)) {
            if (!(item.fFlags & kMenuItemEnabled) || !item.fKey.fText[0] || !item.fCommandId)
                continue;
            TKeySpec spec{};
            // The item's key fills the front of a zeroed TKeySpec, so its type has to keep the
            // layout of that struct's leading fields.
            std::memcpy(&spec, &item.fKey, sizeof(item.fKey));
            if (KeySpecMatches(key.fKey, spec)) {
                // The first match in the order shown wins. Returning at once also means that the
                // item lists are not walked further after the command has run.
                fSkarv.DispatchCommand(w, item.fCommandId, fModifiers);
                return true;
            }
        }
    return false;
}

// Tab moves the focus along the window's focus order.
void CInputRouter::Tab(CWindowImpl* w)
{
    const auto& order = w->fFocusOrder;
    if (order.empty())
        return;
    auto it = std::find(order.begin(), order.end(), w->fFocus);
    // A focus outside the order counts as -1, the place before the first view.
    long index = it == order.end() ? -1 : long(it - order.begin());
    const long n = long(order.size());
    for (long step = 0; step < n; ++step) {
        // With three views, Tab goes from -1 to 0 and from 2 back to 0; with Shift both -1 and 0
        // go to 2.
        index = (fModifiers & kModifierShift) ? (index <= 0 ? n - 1 : index - 1) : (index + 1) % n;
        CViewImpl* next = order[size_t(index)];
        // Views that cannot take the focus are skipped. The loop makes at most one round, so if
        // none can, the focus stays where it is.
        if (!next->fDead && next->Enabled()) {
            w->SetFocusView(next);
            return;
        }
    }
}

// ---------------------------------------------------------------- the cursor

void CInputRouter::SetCursorOverride(uint32_t id)
{
    fOverrideCursor = id;
    // A cursor id takes effect at once. 0 only lifts the override, and the cursor on screen
    // changes with the next UpdateCursor.
    if (id) {
        fShownCursor = id;
        fSkarv.Backend().SetCursor(id);
    }
}

// An override comes first, then the capture, then the hovered view; when none names a cursor, the
// id stays 0. During a capture the hovered view is not asked at all.
void CInputRouter::UpdateCursor()
{
    uint32_t id = fOverrideCursor;
    if (!id) {
        ICursor* cursor = nullptr;
        uint32_t result = kSkarvSuccess;
        if (std::shared_ptr<IMouseCapture> capture = fCapture) {
            const TMouseMotionEvent m = Motion(kMouseMovedHover, fCaptureWindow);
            cursor = capture->GetCursor(&m, &result);
        } else if (auto keep = fHover ? fHover->Keep() : nullptr) {
            if (IViewBehavior* behavior = fHover->Behavior()) {
                const TMouseMotionEvent m = Motion(kMouseMovedHover, fHover->fWindow);
                uint32_t handled = 0;
                cursor = behavior->GetCursor(&m, kMouseMovedHover, &handled, &result);
                // A cursor returned without handled being set does not count.
                if (!handled)
                    cursor = nullptr;
            }
        }
        // The cursor object stays its owner's; only its id is taken.
        if (cursor)
            cursor->GetId(&id);
    }
    // The backend is called only when the id differs from the one shown, so repeated updates cost
    // it nothing.
    if (id != fShownCursor) {
        fShownCursor = id;
        fSkarv.Backend().SetCursor(id);
    }
}

} // namespace NSSkarvImpl
