/*
 * Joins native controls, which speak in window messages, to the library's views and windows. An
 * attachment sits between the two: it is the control's host, passes the control's messages to the
 * program's callback, and is listed in the window. Painting and input come down from the window as
 * messages sent to the control; requests for repainting, capture, focus, timers, clipboard or a
 * list come back up through the host methods. The window's control list, capture and focus
 * pointers are shared by the attachments and the routing functions. These are raw pointers, so
 * Detach must clear them before an attachment goes away.
 */
#include "platform/skarv/SkarvNativeControls.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvClipboard.h"
#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvView.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

using namespace NSControls;

namespace {

constexpr uint32_t kButtonClick = 0xF5; // the button message that clicks it (BM_CLICK)

// Carries a control's timer, or one posted message, from the loop to the attachment.
class CControlTimer final : public ITimerListener
{
public:
    CControlTimer(CNativeAttachment* owner, uint32_t message, WPARAM wParam, LPARAM lParam, bool once)
        : fOwner(owner), fMessage(message), fWParam(wParam), fLParam(lParam), fOnce(once)
    {}
    uint32_t TimerFired(uint32_t timerId) override
    {
        // The order matters, since Deliver may destroy the attachment or stop this timer. The
        // owner is copied to a local and a one-shot timer is struck off the owner's list first,
        // and no member is read once Deliver has returned.
        if (CNativeAttachment* owner = fOwner) {
            if (fOnce) {
                fOwner = nullptr; // the loop drops a one-shot timer once it has fired
                owner->PostedDone(timerId);
            }
            owner->Deliver(fMessage, fWParam, fLParam);
        }
        return kSkarvSuccess;
    }

    // Not owned. The attachment stops its timers in Detach, so this pointer must not be used after
    // that.
    CNativeAttachment* fOwner;
    uint32_t fMessage;
    WPARAM fWParam;
    LPARAM fLParam;
    // True for a posted message, false for a repeating timer.
    bool fOnce;
};

// Bit 1 of buttons is the left button and bit 2 the right one.
uint32_t MouseKeys(uint32_t modifiers, uint32_t buttons)
{
    uint32_t keys = (buttons & 1) ? uint32_t(MK_LBUTTON) : 0u;
    if (buttons & 2)
        keys |= MK_RBUTTON;
    if (modifiers & kModifierShift)
        keys |= MK_SHIFT;
    if (modifiers & kModifierControl)
        keys |= MK_CONTROL;
    return keys;
}

// The virtual key of a library key code; 0 for none.
uint32_t VirtualKey(uint32_t code)
{
    switch (code) {
    case kKeyBackspace:
        return VK_BACK;
    case kKeyTab:
        return VK_TAB;
    // Both keys give the same virtual key. A control can tell them apart only by the extended flag
    // that KeyFlags sets for kKeyEnter.
    case kKeyEnter:
    case kKeyReturn:
        return VK_RETURN;
    case kKeyEscape:
        return VK_ESCAPE;
    case kKeyDelete:
        return VK_DELETE;
    case kKeyHome:
        return VK_HOME;
    case kKeyEnd:
        return VK_END;
    case kKeyPageUp:
        return VK_PRIOR;
    case kKeyPageDown:
        return VK_NEXT;
    case kKeyInsert:
        return VK_INSERT;
    case kKeyUp:
        return VK_UP;
    case kKeyDown:
        return VK_DOWN;
    case kKeyLeft:
        return VK_LEFT;
    case kKeyRight:
        return VK_RIGHT;
    default:
        break;
    }
    // The twelve function keys are taken as one run on both sides, so kKeyF1 + 4 becomes VK_F1 +
    // 4, which is F5.
    if (code >= kKeyF1 && code < kKeyF1 + 12)
        return VK_F1 + (code - kKeyF1);
    // Virtual keys of letters are the capital letters' codes, so 'a' (97) becomes 65. Whether a
    // small or a capital letter was typed is told by WM_CHAR alone.
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == ' ')
        return code;
    return 0;
}

// The character a key types; 0 for none.
uint32_t Character(uint32_t code, uint32_t modifiers)
{
    switch (code) {
    case kKeyBackspace:
    case kKeyTab:
    case kKeyEscape:
        return code;
    case kKeyEnter:
    case kKeyReturn:
        return 13;
    default:
        break;
    }
    // Alt with a key is a command and types nothing (AltGr's characters come without Alt).
    if (code < 32 || code >= 0xE000 || code == kKeyDelete || (modifiers & kModifierAlt))
        return 0;
    if (modifiers & kModifierControl) {
        // Control with a letter types the control character (Ctrl+C is 3).
        const uint32_t upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
        // 'A' is 65, so Ctrl+A gives 65 - 65 + 1 = 1. Control with a digit or a sign gives 0, and
        // no WM_CHAR follows.
        return upper >= 'A' && upper <= 'Z' ? upper - 'A' + 1 : 0;
    }
    return code > 0xFFFF ? 0 : code;
}

LPARAM KeyFlags(const CInputEvent& event)
{
    // The low bits hold the repeat count, here one press. The range test below relies on the codes
    // from kKeyHome to kKeyRight lying together; navigation keys from the keypad don't get the
    // extended flag.
    LPARAM flags = 1;
    if (event.fCode == kKeyEnter || (event.fCode >= kKeyHome && event.fCode <= kKeyRight && !event.fKeypad) ||
        event.fCode == kKeyDelete)
        flags |= kKeyExtended;
    return flags;
}

// A control that is hidden, detached or in a disabled view counts as no focus at all, so its keys
// go to the window instead.
CNativeAttachment* FocusControl(CWindowImpl* window)
{
    CNativeAttachment* a = window->FocusedControl();
    return a && a->Live() && a->Control()->AcceptsFocus() ? a : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the attachment

CNativeAttachment::CNativeAttachment(CSkarvImpl& skarv, HWND control, IWinNativeControlCallback* callback,
                                     CViewImpl* view)
    : fSkarv(skarv), fControl(control), fCallback(callback), fView(view), fWindow(view->fWindow)
{
    // The newest attachment goes to the end of the list. Mouse and tooltip searches run from the
    // end, so a later control wins where two overlap.
    fWindow->fControls.push_back(this);
    fControl->SetHost(this);
    fControl->SetSubclass(&CNativeAttachment::Subclass, this);
    fWindow->Invalidate(fControl->GetRect());
}

CNativeAttachment::~CNativeAttachment() { Detach(); }

// May run more than once, for instance from ControlDestroyed and again from the destructor. Each
// part clears its own pointer or list, so a second run finds nothing to do.
void CNativeAttachment::Detach()
{
    // Stopped timers take their listeners with them, so none fires after this.
    const auto timers = std::move(fTimers);
    // The ids now live in a local, so stopping a timer can't disturb the list being walked. The
    // clear is needed because a moved-from container isn't promised to be empty.
    fTimers.clear();
    for (auto [id, timer] : timers)
        fSkarv.Loop().StopTimer(timer);
    const auto posted = std::move(fPostedTimers);
    fPostedTimers.clear();
    for (uint32_t timer : posted)
        fSkarv.Loop().StopTimer(timer);
    if (fControl) {
        // The subclass goes first, so the program's callback gets no more messages from the
        // control during the rest of the parting.
        fControl->SetSubclass(nullptr, nullptr);
        if (fControl->GetHost() == this)
            fControl->SetHost(nullptr);
        // Repaints the place where the control stood. It needs the control's rectangle and the
        // window, so it comes before both pointers are cleared.
        if (fWindow)
            fWindow->Invalidate(fControl->GetRect());
        fControl = nullptr;
    }
    if (fWindow) {
        auto& list = fWindow->fControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The window must keep no pointer to this attachment, or the next mouse or key event would
        // follow it. The control gets no WM_CAPTURECHANGED here, as it is already let go.
        if (fWindow->fControlCapture == this)
            fWindow->fControlCapture = nullptr;
        if (fWindow->fFocusControl == this)
            fWindow->fFocusControl = nullptr;
        fWindow = nullptr;
    }
}

// For a window that goes before its attachments. With the pointers cleared, a later Detach leaves
// the window alone but still stops the timers and releases the control.
void CNativeAttachment::WindowGone()
{
    fWindow = nullptr;
    fView = nullptr;
}

bool CNativeAttachment::Live() const
{
    // Whether the control itself is enabled isn't part of this. RouteMouseToControls and
    // ClickDefaultButton test that separately.
    return fControl && fWindow && fView && !fView->fDead && fControl->IsVisible() && fView->Enabled();
}

bool CNativeAttachment::Contains(int32_t x, int32_t y) const
{
    if (!fControl)
        return false;
    return fControl->GetRect().Contains(x, y);
}

void CNativeAttachment::Paint(const PixelSurface& surface, const NSSurface::TRegion& area)
{
    if (!fControl || !fControl->IsVisible())
        return;
    const gdi::TRect r = fControl->GetRect();
    // The clip rectangles in the control's own coordinates.
    NSSurface::TRegion clip = NSSurface::ClipRegion(area, r);
    // With the control at (100, 40), a dirty part from (110, 50) to (130, 60) becomes (10, 10) to
    // (30, 20).
    NSSurface::OffsetRegion(clip, -r.left, -r.top);
    if (clip.rects.empty())
        return;
    // The device context is a local and its address travels as the message's WPARAM. It is valid
    // only while WM_PAINT is handled, so a control must not keep it.
    gdi::TDeviceContext dc{};
    gdi::SetWindowDC(&dc, surface, r.left, r.top, clip.rects.data(), uint32_t(clip.rects.size()));
    fControl->Send(WM_PAINT, WPARAM(reinterpret_cast<uintptr_t>(&dc)), 0);
}

// Only tells the control. The window's own record of the focus is not changed here.
void CNativeAttachment::Focus(bool gained)
{
    if (fControl && fControl->AcceptsFocus())
        fControl->Send(gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

LRESULT CNativeAttachment::Subclass(void* context, HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CNativeAttachment*>(context);
    // Taken before the callback runs, because self may no longer exist afterwards and the report
    // below still needs the library.
    CSkarvImpl& skarv = self->fSkarv;
    LRESULT result = 0;
    const uint32_t code =
        self->fCallback->ControlMessage(control, message, wParam, lParam, CallControlDefault, &result);
    // The attachment may be gone now: only the library is told of a failure.
    skarv.Report(code);
    return result;
}

void CNativeAttachment::Invalidate(HWND control, const gdi::TRect& rect)
{
    if (!fWindow || control != fControl)
        return;
    const gdi::TRect r = control->GetRect();
    // Moves the rectangle from control to window coordinates and cuts it to the control. For a
    // control at (100, 40) sized 50 by 20, (40, 10, 80, 30) becomes (140, 50, 180, 70) and is cut
    // to (140, 50, 150, 60).
    const gdi::TRect part =
        gdi::IntersectRects({rect.left + r.left, rect.top + r.top, rect.right + r.left, rect.bottom + r.top}, r);
    if (!part.IsEmpty())
        fWindow->Invalidate(part);
}

// This rectangle is already in window coordinates, so it is neither moved nor cut to the control.
void CNativeAttachment::InvalidateParent(HWND, const gdi::TRect& rect)
{
    if (fWindow)
        fWindow->Invalidate(rect);
}

void CNativeAttachment::SetCapture(HWND control)
{
    if (!fWindow || control != fControl)
        return;
    CNativeAttachment* old = fWindow->fControlCapture;
    // The new owner is recorded before the old one is told, so a control that asks HasCapture
    // while handling the message already gets false. Taking the capture again for the same control
    // sends nothing.
    fWindow->fControlCapture = this;
    if (old && old != this && old->fControl)
        old->fControl->Send(WM_CAPTURECHANGED, 0, 0);
}

void CNativeAttachment::ReleaseCapture(HWND control)
{
    if (!fWindow || fWindow->fControlCapture != this || control != fControl)
        return;
    // Cleared before the message goes out, so a control that releases the capture again in its
    // handler returns early and doesn't loop.
    fWindow->fControlCapture = nullptr;
    control->Send(WM_CAPTURECHANGED, 0, 0);
}

bool CNativeAttachment::HasCapture(HWND control)
{
    return fWindow && control == fControl && fWindow->fControlCapture == this;
}

void CNativeAttachment::SetFocus(HWND control)
{
    if (fWindow && fView && control == fControl && !fView->fDead)
        fWindow->MoveFocus(fView, this);
}

// Only the one control of the focused view that took the focus has it, not all of the view's.
bool CNativeAttachment::HasFocus(HWND control)
{
    return fWindow && fView && control == fControl && fWindow->FocusedControl() == this;
}

bool CNativeAttachment::SetTimer(HWND control, uint32_t id, uint32_t intervalMs)
{
    if (control != fControl)
        return false;
    // Setting an id that is already running replaces its timer. Otherwise the old one would go on
    // firing with no entry left to stop it by.
    KillTimer(control, id);
    void* memory = Skarv_New(sizeof(CControlTimer));
    if (!memory)
        return false;
    auto* listener = new (memory) CControlTimer(this, WM_TIMER, id, 0, false);
    uint32_t timer = 0;
    if (fSkarv.Loop().StartTimer(listener, intervalMs, true, timer) != kSkarvSuccess)
        return false;
    // Maps the control's own timer id to the one the loop gave out. KillTimer and Detach need the
    // latter.
    fTimers[id] = timer;
    return true;
}

void CNativeAttachment::KillTimer(HWND control, uint32_t id)
{
    if (control != fControl)
        return;
    auto it = fTimers.find(id);
    if (it == fTimers.end())
        return;
    const uint32_t timer = it->second;
    fTimers.erase(it);
    fSkarv.Loop().StopTimer(timer);
}

bool CNativeAttachment::PostMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (control != fControl)
        return false;
    void* memory = Skarv_New(sizeof(CControlTimer));
    if (!memory)
        return false;
    auto* listener = new (memory) CControlTimer(this, message, wParam, lParam, true);
    uint32_t timer = 0;
    // A posted message is a one-shot timer with no delay: the control gets it from the run loop
    // and not inside this call.
    if (fSkarv.Loop().StartTimer(listener, 0, false, timer) != kSkarvSuccess)
        return false;
    // Remembered so that Detach can stop a message still waiting. PostedDone removes the id once
    // the timer has fired.
    fPostedTimers.push_back(timer);
    return true;
}

void CNativeAttachment::Deliver(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (fControl)
        fControl->Send(message, wParam, lParam);
}

void CNativeAttachment::PostedDone(uint32_t skarvTimer)
{
    fPostedTimers.erase(std::remove(fPostedTimers.begin(), fPostedTimers.end(), skarvTimer), fPostedTimers.end());
}

LRESULT CNativeAttachment::NotifyParent(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (control != fControl)
        return 0;
    LRESULT result = 0;
    CSkarvImpl& skarv = fSkarv;
    // The callback may release this attachment and destroy the control.
    skarv.Report(fCallback->ParentNotify(message, wParam, lParam, &result));
    return result;
}

LRESULT CNativeAttachment::SendToParentWindow(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (control != fControl || !fWindow || message != WM_KEYDOWN)
        return 0;
    // The key the control passed on takes the window's way: window, menu keys, tab order, default button.
    fSkarv.Input().KeyToWindow(fWindow);
    return 0;
}

uint32_t CNativeAttachment::Modifiers()
{
    const uint32_t m = fSkarv.Input().Modifiers();
    return ((m & kModifierShift) ? uint32_t(MK_SHIFT) : 0u) | ((m & kModifierControl) ? uint32_t(MK_CONTROL) : 0u) |
           ((m & kModifierAlt) ? uint32_t(MK_ALT) : 0u);
}

uint64_t CNativeAttachment::Milliseconds() { return fSkarv.Now(); }

uint32_t CNativeAttachment::GetClipboardText(char16_t* buffer, uint32_t capacity)
{
    std::u16string text;
    fSkarv.Backend().GetClipboardText(text);
    // Cuts the text at its first null, so the length returned agrees with what a reader of a
    // terminated string would see.
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());
    constexpr size_t kMaxText = 1u << 20; // outside data: bounded
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    // Copies what fits but returns the full length, so a null buffer asks for the size. Of 10
    // characters with a capacity of 4, 4 are copied and 10 is returned. No terminator is written.
    if (buffer)
        std::copy_n(text.begin(), std::min<size_t>(text.size(), capacity), buffer);
    return uint32_t(text.size());
}

void CNativeAttachment::SetClipboardText(const char16_t* text, uint32_t length)
{
    fSkarv.Clipboard().TakeOutsideText(std::u16string(text, length));
}

bool CNativeAttachment::GetIconImage(uint64_t icon, uint32_t size, PixelSurface* image)
{
    return icon && fSkarv.GetIconImage(reinterpret_cast<IIcon*>(icon), size, image) == kSkarvSuccess;
}

int32_t CNativeAttachment::ChooseFromList(HWND control, const char16_t* const* items, uint32_t count, int32_t current,
                                          const gdi::TRect& rect)
{
    if (!fWindow || control != fControl || count == 0)
        return -1;
    std::vector<TMenuItem> menu(count);
    for (uint32_t i = 0; i < count; ++i) {
        TMenuItem& item = menu[i];
        item = TMenuItem{};
        item.fParentIndex = 0xFFFFFFFFu;
        const std::u16string_view text(items[i] ? items[i] : u"");
        // Leaves room for the terminator: a text of 300 characters is cut to 255.
        const size_t n = std::min<size_t>(text.size(), 255);
        std::copy_n(text.begin(), n, item.fText);
        item.fText[n] = 0;
        item.fFlags = kMenuItemEnabled;
        item.fCommandId = i + 1;
    }
    // The list drops from the lower left corner of the given part of the control. PopupMenuAt adds
    // the window's content origin, so only the control's own offset is added here.
    const gdi::TRect r = control->GetRect();
    uint16_t index = 0;
    uint32_t chosen = 0;
    IWindow* window = fWindow;
    // The list opens on its current item, so that Down goes to the one after it.
    const uint32_t code = fSkarv.PopupMenuAt(menu.data(), count, window, {r.left + rect.left, r.top + rect.bottom}, 0,
                                             &index, &chosen, {current, false});
    // A refused call, such as one with more than 1024 items, looks to the control the same as a
    // dismissed list.
    if (code != kSkarvSuccess || !chosen)
        return -1;
    return int32_t(index);
}

// Detach still calls into the control, for its host and its rectangle, so the control must report
// its end while those calls still work.
void CNativeAttachment::ControlDestroyed(HWND control)
{
    if (control == fControl)
        Detach();
}

// ---------------------------------------------------------------- routing

bool RouteMouseToControls(CWindowImpl* window, const CInputEvent& event)
{
    // A control with the capture gets the event wherever the pointer is, without the visibility
    // and enabled tests below.
    CNativeAttachment* target = window->fControlCapture;
    if (!target) {
        for (auto it = window->fControls.rbegin(); it != window->fControls.rend(); ++it)
            if ((*it)->Control() && (*it)->Control()->IsVisible() && (*it)->View() && !(*it)->View()->fDead &&
                (*it)->Contains(event.fX, event.fY)) {
                target = *it;
                break;
            }
        if (!target)
            return false;
        if (!target->Live() || !target->Control()->IsEnabled())
            return event.fType != CInputEvent::kMouseMove; // a disabled control swallows clicks
    }
    HWND control = target->Control();
    const gdi::TRect r = control->GetRect();
    // Relative to the control's corner, and negative outside it during a capture: x = 90 with the
    // control at 100 gives -10.
    const LPARAM at = MakeLParam(event.fX - r.left, event.fY - r.top);
    const uint32_t keys = MouseKeys(event.fModifiers, event.fButton == 1 ? 1u : 0u);
    switch (event.fType) {
    case CInputEvent::kMouseDown:
        // Only the left button is sent on. Other buttons over a control are still reported as
        // handled, so the window doesn't act on them.
        if (event.fButton == 1)
            control->Send(event.fClicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, keys, at);
        return true;
    case CInputEvent::kMouseUp:
        // The left button is already up at this point, so it is left out of the key state.
        if (event.fButton == 1)
            control->Send(WM_LBUTTONUP, MouseKeys(event.fModifiers, 0), at);
        return true;
    case CInputEvent::kMouseMove:
        control->Send(WM_MOUSEMOVE, MouseKeys(event.fModifiers, 0), at);
        // Read again after the message, since the control may have taken or released the capture
        // while handling it. Without a capture the window goes on with the move too.
        return window->fControlCapture != nullptr;
    case CInputEvent::kWheel:
        // A delta of 1 becomes 120, which is one notch in Windows wheel messages. It travels in
        // the high half of WPARAM, with the key state in the low half.
        control->Send(WM_MOUSEWHEEL, MakeWParam(MouseKeys(event.fModifiers, 0), uint32_t(event.fDelta * 120)), at);
        return true;
    default:
        return false;
    }
}

bool RouteKeyToControl(CWindowImpl* window, const CInputEvent& event)
{
    CNativeAttachment* a = FocusControl(window);
    if (!a)
        return false;
    HWND control = a->Control();
    const uint32_t vk = VirtualKey(event.fCode);
    if (event.fType == CInputEvent::kKeyUp) {
        // Bits 30 and 31 mark a key that was down and is now being released, as WM_KEYUP requires.
        // A key without a virtual key sends nothing and is left to the window.
        if (vk)
            control->Send(WM_KEYUP, vk, KeyFlags(event) | LPARAM(1) << 30 | LPARAM(1) << 31);
        return vk != 0;
    }
    // The control is asked first which keys it wants. Tab needs DLGC_WANTTAB or DLGC_WANTALLKEYS,
    // while Return, Enter and Escape need the latter; otherwise they stay free for the window's
    // tab order and default button.
    const uint32_t wants = uint32_t(control->Send(WM_GETDLGCODE, vk, 0));
    const bool all = (wants & DLGC_WANTALLKEYS) != 0;
    if (event.fCode == kKeyTab && !all && !(wants & DLGC_WANTTAB))
        return false;
    if ((event.fCode == kKeyReturn || event.fCode == kKeyEnter || event.fCode == kKeyEscape) && !all)
        return false;
    const uint32_t character = Character(event.fCode, event.fModifiers);
    if (vk)
        control->Send(WM_KEYDOWN, vk, KeyFlags(event));
    // The control may have gone with its key.
    if (character && FocusControl(window) == a && a->Control() == control)
        control->Send(WM_CHAR, character, KeyFlags(event));
    return true;
}

bool HasFocusControl(CWindowImpl* window) { return FocusControl(window) != nullptr; }

// A focused push button wins, even if it isn't the default one. Failing that, the first live and
// enabled default button in the order of attachment is clicked.
bool ClickDefaultButton(CWindowImpl* window)
{
    CNativeAttachment* chosen = nullptr;
    if (CNativeAttachment* focus = FocusControl(window))
        if (focus->Control()->Send(WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
            chosen = focus;
    if (!chosen)
        for (CNativeAttachment* a : window->fControls)
            if (a->Live() && a->Control()->IsEnabled() &&
                (a->Control()->Send(WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
                chosen = a;
                break;
            }
    if (!chosen)
        return false;
    // The click may close the window or destroy the button, so nothing of either is used
    // afterwards.
    chosen->Control()->Send(kButtonClick, 0, 0);
    return true;
}

std::u16string ControlToolTipAt(CWindowImpl* window, CViewImpl* view, int32_t x, int32_t y)
{
    for (auto it = window->fControls.rbegin(); it != window->fControls.rend(); ++it) {
        CNativeAttachment* a = *it;
        // The search ends at the topmost live control of this view under the point. If that one
        // has no tip the result is empty, and controls beneath it aren't asked.
        if (a->View() != view || !a->Live() || !a->Contains(x, y))
            continue;
        const gdi::TRect r = a->Control()->GetRect();
        // The control answers with the address of its text, or 0 for none. The text is copied at
        // once, up to 1024 characters, so its buffer needn't last.
        const LRESULT tip = a->Control()->Send(WM_KIT_GETTIPAT, 0, MakeLParam(x - r.left, y - r.top));
        return tip ? FromBuffer(reinterpret_cast<const char16_t*>(intptr_t(tip)), 1024) : std::u16string();
    }
    return {};
}

// ---------------------------------------------------------------- the library's call

INativeControlAttachment* CSkarvImpl::AttachNativeControl(uint64_t control, IWinNativeControlCallback* callback,
                                                          IView* view, uint32_t* result)
{
    // Records the code if the caller asked for one and gives the null result, so each failure
    // below is a single return.
    auto answer = [&](uint32_t code) {
        if (result)
            *result = code;
        return nullptr;
    };
    if (uint32_t code = Enter("INativeImageFactory::AttachNativeControl"); code != kSkarvSuccess)
        return answer(code);
    auto* hwnd = reinterpret_cast<HWND>(control);
    CViewImpl* v = fViews->Find(view);
    // A control that already has a host is refused. Two attachments would replace each other's
    // host and subclass.
    if (!hwnd || !callback || !v || v->fDead || !v->fWindow || hwnd->GetHost())
        return answer(kSkarvInvalidArgument);
    void* memory = Skarv_New(sizeof(CNativeAttachment));
    if (!memory)
        return answer(kSkarvOutOfMemory);
    // The constructor hooks the control and enters the window's list, so the attachment is at work
    // before the caller has the pointer.
    auto* attachment = new (memory) CNativeAttachment(*this, hwnd, callback, v);
    if (result)
        *result = kSkarvSuccess;
    return attachment;
}

} // namespace NSSkarvImpl
