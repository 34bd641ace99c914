#pragma once

// What a window library needs of a kit control, and what a control needs of
// the window that holds it. Header only: the window library includes it
// without linking the kit; a control made in one shared library is driven by
// another through these interfaces alone.
//
// A control is a rectangle of its parent window (coordinates are the window's
// content coordinates) that draws itself and takes mouse, key, focus and timer
// messages. The numbers of messages and notifications are the classic ones.

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/surface/PixelSurface.h"

namespace NSControls {

class INativeControl;
using HWND = INativeControl*;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
// A window procedure: what a subclass calls to pass a message on.
using WNDPROC = LRESULT (*)(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);
// A subclass: sees every message sent to the control before the control does.
using TSubclassProc = LRESULT (*)(void* context, HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);

// ---- Window messages ----
enum : uint32_t {
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F, // wParam: the gdi::HDC to draw into, in control coordinates
    WM_ERASEBKGND = 0x0014,
    WM_SETCURSOR = 0x0020,
    WM_SETFONT = 0x0030,
    WM_GETFONT = 0x0031,
    WM_NOTIFY = 0x004E,
    WM_GETDLGCODE = 0x0087,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_COMMAND = 0x0111,
    WM_TIMER = 0x0113,
    WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_MOUSEWHEEL = 0x020A,
    WM_CAPTURECHANGED = 0x0215,
    WM_CUT = 0x0300,
    WM_COPY = 0x0301,
    WM_PASTE = 0x0302,
    WM_CLEAR = 0x0303,
    // The kit's own: the tooltip text of the control's part at the point lParam (as mouse
    // messages carry it): a const char16_t* that holds until the control changes, or 0 for none.
    WM_KIT_GETTIPAT = 0x03F0,
    WM_USER = 0x0400,
};

// Mouse message wParam bits; lParam holds x in its low and y in its high 16 bits (signed).
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };
// Alt in the key state that IControlHost::Modifiers answers (the drag-and-drop key state's bit);
// no mouse message carries it.
enum : uint32_t { MK_ALT = 0x20 };

// Virtual keys (wParam of key messages). Key lParam: repeat count in bits 0-15,
// bit 24 an extended key (keypad Enter, the navigation keys), bit 30 the key
// was down before, bit 31 the key is going up.
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F4 = 0x73,
};
inline constexpr LPARAM kKeyExtended = LPARAM(1) << 24;
inline constexpr LPARAM kKeyPreviouslyDown = LPARAM(1) << 30;

// WM_GETDLGCODE answers.
enum : uint32_t {
    DLGC_WANTARROWS = 0x0001,
    DLGC_WANTTAB = 0x0002,
    DLGC_WANTALLKEYS = 0x0004,
    DLGC_HASSETSEL = 0x0008,
    DLGC_DEFPUSHBUTTON = 0x0010,
    DLGC_UNDEFPUSHBUTTON = 0x0020,
    DLGC_RADIOBUTTON = 0x0040,
    DLGC_WANTCHARS = 0x0080,
    DLGC_STATIC = 0x0100,
    DLGC_BUTTON = 0x2000,
};

// Window styles.
enum : uint32_t {
    WS_CHILD = 0x40000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000,
    WS_TABSTOP = 0x00010000,
    WS_EX_CLIENTEDGE = 0x00000200,
};

inline WPARAM MakeWParam(uint32_t low, uint32_t high) { return WPARAM((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
inline LPARAM MakeLParam(int32_t low, int32_t high)
{
    return LPARAM(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
inline uint32_t LowWord(uint64_t v) { return uint32_t(v & 0xFFFF); }
inline uint32_t HighWord(uint64_t v) { return uint32_t((v >> 16) & 0xFFFF); }
inline int32_t PointX(LPARAM l) { return int16_t(uint16_t(l & 0xFFFF)); }
inline int32_t PointY(LPARAM l) { return int16_t(uint16_t((l >> 16) & 0xFFFF)); }

// The header of every WM_NOTIFY record.
struct NMHDR
{
    HWND hwndFrom;
    uint64_t idFrom;
    int32_t code;
};

// The window side of a control, given to it when it is attached to a window.
class IControlHost
{
public:
    // Asks for a redraw of part of the control (control coordinates).
    virtual void Invalidate(HWND control, const gdi::TRect& rect) = 0;
    // Asks for a redraw of part of the parent window (window coordinates).
    virtual void InvalidateParent(HWND control, const gdi::TRect& rect) = 0;
    virtual void SetCapture(HWND control) = 0;
    virtual void ReleaseCapture(HWND control) = 0;
    virtual bool HasCapture(HWND control) = 0;
    // Gives the control the keyboard focus (its window's focus view becomes the control's view).
    virtual void SetFocus(HWND control) = 0;
    virtual bool HasFocus(HWND control) = 0;
    // WM_TIMER (wParam = id) every interval until killed; answers false when no timer could start.
    virtual bool SetTimer(HWND control, uint32_t id, uint32_t intervalMs) = 0;
    virtual void KillTimer(HWND control, uint32_t id) = 0;
    // Sends the message to the control through its subclass later, from the window loop.
    virtual bool PostMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // A notification for the control's parent (WM_COMMAND, WM_NOTIFY, WM_HSCROLL, WM_VSCROLL).
    virtual LRESULT NotifyParent(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // A message for the parent window itself (keys the control passes on: Tab, Return, Escape).
    virtual LRESULT SendToParentWindow(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // The modifier keys held now: MK_SHIFT, MK_CONTROL and MK_ALT.
    virtual uint32_t Modifiers() = 0;
    virtual uint64_t Milliseconds() = 0;
    // Clipboard text: answers the full length and copies at most capacity units.
    virtual uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity) = 0;
    virtual void SetClipboardText(const char16_t* text, uint32_t length) = 0;
    // The pixels of an icon handle at about the size (owned by the window library, valid for this draw).
    virtual bool GetIconImage(uint64_t icon, uint32_t size, PixelSurface* image) = 0;
    // Shows a list below (or above) the rectangle (control coordinates) and waits for a choice: the
    // chosen index, or -1 when the list was dismissed.
    virtual int32_t ChooseFromList(HWND control, const char16_t* const* items, uint32_t count, int32_t current,
                                   const gdi::TRect& rect) = 0;
    // The control is going (DestroyControl): the host forgets it.
    virtual void ControlDestroyed(HWND control) = 0;

protected:
    ~IControlHost() = default;
};

class INativeControl
{
public:
    // Sends a message: through the subclass when one is set, else straight to the control.
    virtual LRESULT Send(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // The control's own handling of a message, without the subclass.
    virtual LRESULT DefaultProc(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetSubclass(TSubclassProc proc, void* context) = 0;
    virtual void SetHost(IControlHost* host) = 0;
    virtual IControlHost* GetHost() = 0;
    // The control's rectangle in its parent window's content coordinates.
    virtual gdi::TRect GetRect() = 0;
    virtual uint32_t GetStyle() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsEnabled() = 0;
    // Whether a click or the window's focus order gives the control the keyboard focus.
    virtual bool AcceptsFocus() = 0;
    // The parent window's handle, as given at creation.
    virtual uint64_t GetParentWindow() = 0;

protected:
    ~INativeControl() = default;
};

// The procedure a window library hands a subclass as the previous procedure.
inline LRESULT CallControlDefault(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return control ? control->DefaultProc(message, wParam, lParam) : 0;
}

} // namespace NSControls
