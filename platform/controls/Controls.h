#pragma once

// The control kit: self-drawn controls in the classic look, made by class
// name and driven by messages with the classic numbers. A control lives in
// its parent window once the window library attaches it (see NativeControl.h);
// before that it keeps its state and draws nothing anywhere.
//
// Classes: "BUTTON" (push, default, check box, push-like, radio), "COMBOBOX"
// (drop-down list), "EDIT", "SCROLLBAR", "msctls_trackbar32",
// "msctls_progress32", "SysTabControl32", "msctls_updown32" and "RichEdit20W"
// (read-only styled text).

#include <cstdint>
#include <vector>

#include "platform/controls/ControlText.h"
#include "platform/controls/NativeControl.h"

namespace NSControls {

// ---- Making, placing and talking to controls ----

// Null for an unknown class or a negative size.
HWND CreateControl(const char16_t* className, const char16_t* text, uint32_t style, uint32_t exStyle,
                   const gdi::TRect& frame, uint64_t parentWindow);
// Tells the host, then frees the control. Safe with null.
void DestroyControl(HWND control);
LRESULT SendMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC previous, HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);
// A message for the control's parent window (keys the control passes on); 0 without a host.
LRESULT SendToParentWindow(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);
// Delivered later through the subclass; false without a host.
bool PostControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam);
uint64_t GetParentWindow(HWND control);
// The rectangle in the parent window's content coordinates.
gdi::TRect GetControlRect(HWND control);
// Moves and sizes the control; with repaint the old and new places are redrawn. False for null.
bool MoveControl(HWND control, const gdi::TRect& frame, bool repaint);
// Redraws part of the parent window (window coordinates) and the whole control.
void InvalidateParentRect(HWND control, const gdi::TRect& rect);
void RedrawControl(HWND control);
// Answers whether the control was disabled before.
bool EnableControl(HWND control, bool enable);
bool IsControlEnabled(HWND control);
uint32_t GetControlStyle(HWND control);
void SetControlStyle(HWND control, uint32_t style);
uint32_t GetControlExStyle(HWND control);
bool SetControlText(HWND control, const char16_t* text);
// Paints only this rectangle of the control (control coordinates); null: all of it.
bool SetWindowRgn(HWND control, const gdi::TRect* region, bool redraw);

// Notification codes of WM_COMMAND arrive in the high word of wParam; the control is lParam.
// WM_NOTIFY carries an NMHDR (and more) in lParam.

// ---- "BUTTON" ----
enum : uint32_t {
    BS_PUSHBUTTON = 0x0,
    BS_DEFPUSHBUTTON = 0x1,
    BS_CHECKBOX = 0x2,
    BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4,
    BS_AUTORADIOBUTTON = 0x9,
    BS_TYPEMASK = 0xF,
    BS_ICON = 0x40,
    BS_PUSHLIKE = 0x1000,
    BS_MULTILINE = 0x2000,
};
enum : uint32_t {
    BM_GETCHECK = 0xF0,
    BM_SETCHECK = 0xF1,
    BM_GETSTATE = 0xF2,
    BM_SETSTATE = 0xF3,
    BM_SETSTYLE = 0xF4,
    BM_CLICK = 0xF5,
    BM_GETIMAGE = 0xF6,
    BM_SETIMAGE = 0xF7,
};
enum : uint32_t { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_PUSHED = 4, BST_FOCUS = 8 };
enum : uint32_t { BN_CLICKED = 0 };
enum : uint32_t { IMAGE_ICON = 1 };

// ---- "COMBOBOX" (the drop-down list kind) ----
enum : uint32_t { CBS_DROPDOWNLIST = 0x3 };
enum : uint32_t {
    CB_ADDSTRING = 0x143,
    CB_DELETESTRING = 0x144,
    CB_GETCOUNT = 0x146,
    CB_GETCURSEL = 0x147,
    CB_GETLBTEXT = 0x148,
    CB_GETLBTEXTLEN = 0x149,
    CB_RESETCONTENT = 0x14B,
    CB_SETCURSEL = 0x14E,
    CB_SHOWDROPDOWN = 0x14F,
    CB_GETDROPPEDSTATE = 0x157,
};
enum : int32_t { CB_ERR = -1 };
enum : uint32_t { CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8 };

// ---- "EDIT" ----
enum : uint32_t {
    ES_MULTILINE = 0x4,
    ES_PASSWORD = 0x20,
    ES_AUTOVSCROLL = 0x40,
    ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x800,
    ES_WANTRETURN = 0x1000,
};
enum : uint32_t {
    EM_GETSEL = 0xB0,
    EM_SETSEL = 0xB1,
    EM_REPLACESEL = 0xC2,
    EM_LIMITTEXT = 0xC5,
    EM_SETREADONLY = 0xCF,
    EM_GETLIMITTEXT = 0xD5,
};
enum : uint32_t { EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400, EN_MAXTEXT = 0x501 };

// ---- "SCROLLBAR" (and the scroll parts of other controls) ----
enum : uint32_t { SBS_HORZ = 0x0, SBS_VERT = 0x1 };
enum : uint32_t {
    SBM_SETPOS = 0xE0,
    SBM_GETPOS = 0xE1,
    SBM_SETRANGE = 0xE2,
    SBM_GETRANGE = 0xE3,
    SBM_ENABLE_ARROWS = 0xE4,
    SBM_SETSCROLLINFO = 0xE9,
    SBM_GETSCROLLINFO = 0xEA,
};
enum : uint32_t { SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10 };
enum : uint32_t { ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3 };
enum : uint32_t { SB_CTL = 2 };
// Scroll codes (low word of wParam of WM_HSCROLL and WM_VSCROLL).
enum : uint32_t {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};
struct SCROLLINFO
{
    uint32_t cbSize;
    uint32_t fMask;
    int32_t nMin;
    int32_t nMax;
    uint32_t nPage;
    int32_t nPos;
    int32_t nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);
// The classic calls over SBM_SETSCROLLINFO, SBM_GETSCROLLINFO and SBM_ENABLE_ARROWS (bar SB_CTL).
int32_t SetScrollInfo(HWND control, int32_t bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND control, int32_t bar, SCROLLINFO* info);
bool EnableScrollBar(HWND control, uint32_t bar, uint32_t arrows);

// ---- "msctls_trackbar32" ----
enum : uint32_t { TBS_VERT = 0x2, TBS_BOTH = 0x8, TBS_NOTICKS = 0x10, TBS_DOWNISLEFT = 0x400 };
enum : uint32_t {
    TBM_GETPOS = 0x400,
    TBM_GETRANGEMIN = 0x401,
    TBM_GETRANGEMAX = 0x402,
    TBM_SETPOS = 0x405,
    TBM_SETRANGE = 0x406,
    TBM_SETRANGEMIN = 0x407,
    TBM_SETRANGEMAX = 0x408,
    TBM_CLEARTICS = 0x409,
    TBM_SETPAGESIZE = 0x415,
    TBM_SETLINESIZE = 0x417,
};
// Trackbar codes: the scroll codes under these names. The trackbar reports the
// position in the high word of wParam as the classic control does, and its full
// 32-bit position answers TBM_GETPOS.
enum : uint32_t {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
};

// ---- "msctls_progress32" ----
enum : uint32_t { PBS_VERTICAL = 0x4, PBS_MARQUEE = 0x8 };
enum : uint32_t {
    PBM_SETRANGE = 0x401,
    PBM_SETPOS = 0x402,
    PBM_DELTAPOS = 0x403,
    PBM_SETRANGE32 = 0x406,
    PBM_GETRANGE = 0x407,
    PBM_GETPOS = 0x408,
    PBM_SETMARQUEE = 0x40A,
};

// ---- "SysTabControl32" ----
enum : uint32_t { TCS_HOTTRACK = 0x40, TCS_TOOLTIPS = 0x4000, TCS_FOCUSNEVER = 0x8000 };
enum : uint32_t {
    TCM_GETIMAGELIST = 0x1302,
    TCM_SETIMAGELIST = 0x1303,
    TCM_GETITEMCOUNT = 0x1304,
    TCM_DELETEALLITEMS = 0x1309,
    TCM_GETCURSEL = 0x130B,
    TCM_SETCURSEL = 0x130C,
    TCM_ADJUSTRECT = 0x1328,
    TCM_GETTOOLTIPS = 0x132D,
    TCM_GETITEMW = 0x133C,
    TCM_SETITEMW = 0x133D,
    TCM_INSERTITEMW = 0x133E,
    // The kit's own: sets the tooltip text of tab wParam (lParam: const char16_t*).
    TCM_SETITEMTIPW = 0x13F0,
};
enum : uint32_t { TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2 };
enum : int32_t { TCN_SELCHANGE = -551, TCN_SELCHANGING = -552 };
struct TCITEMW
{
    uint32_t mask;
    uint32_t dwState;
    uint32_t dwStateMask;
    char16_t* pszText;
    int32_t cchTextMax;
    int32_t iImage;
    LPARAM lParam;
};

// Image lists hold icon handles at one size; their pixels come from the host when drawn.
struct TImageList;
using HIMAGELIST = TImageList*;
enum : uint32_t { ILC_MASK = 0x1, ILC_COLOR32 = 0x20 };
HIMAGELIST ImageList_Create(int32_t width, int32_t height, uint32_t flags, int32_t initial, int32_t grow);
// index -1 appends; answers the index or -1.
int32_t ImageList_ReplaceIcon(HIMAGELIST list, int32_t index, uint64_t icon);
int32_t ImageList_GetImageCount(HIMAGELIST list);
uint64_t ImageList_GetIcon(HIMAGELIST list, int32_t index);
bool ImageList_GetIconSize(HIMAGELIST list, int32_t* width, int32_t* height);
bool ImageList_Destroy(HIMAGELIST list);

// ---- "msctls_updown32" ----
enum : uint32_t { UDS_WRAP = 0x1, UDS_ALIGNRIGHT = 0x4, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40 };
enum : uint32_t {
    UDM_SETRANGE = 0x465,
    UDM_GETRANGE = 0x466,
    UDM_SETPOS = 0x467,
    UDM_GETPOS = 0x468,
    UDM_SETRANGE32 = 0x46F,
    UDM_GETRANGE32 = 0x470,
    UDM_SETPOS32 = 0x471,
    UDM_GETPOS32 = 0x472,
};
enum : int32_t { UDN_DELTAPOS = -722 };
struct NMUPDOWN
{
    NMHDR hdr;
    int32_t iPos;
    int32_t iDelta;
};
// The classic creation call: the range and position are set after creation.
HWND CreateUpDownControl(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, uint64_t parentWindow,
                         int32_t id, uint64_t instance, HWND buddy, int32_t upper, int32_t lower, int32_t position);

// ---- "RichEdit20W" ----
enum : uint32_t { EM_SETTEXTEX = 0x461 };
struct SETTEXTEX
{
    uint32_t flags;
    uint32_t codepage;
};
// The text of EM_SETTEXTEX (lParam, 8-bit) is RTF when it starts with "{\rtf", else plain
// Windows-1252 text (code page 0) or UTF-8 (code page 65001).

} // namespace NSControls
