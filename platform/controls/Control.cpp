/*
 * Carries a control's life from creation to destruction, and the messages in between. A message
 * goes first to the subclass procedure, if one is set, otherwise to DefaultProc, which deals with
 * painting itself and passes the rest to the virtual WindowProc. The base reaches its surroundings
 * only through the host pointer, so without a host invalidation, capture, timers and parent
 * notifications do nothing. The free functions take handles, accept null and become messages or
 * direct calls on the control. The image lists at the end stand apart: growing arrays of icon
 * handles that share one recorded size.
 */
#include "platform/controls/Control.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/controls/ControlDraw.h"

namespace NSControls {

// ---------------------------------------------------------------- the base

CControl::CControl(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
    : fStyle(style), fExStyle(exStyle), fFrame(frame), fParent(parent), fText(std::move(text))
{}

CControl::~CControl() = default;

// A subclass procedure replaces the control's handling completely. It gets the message first, its
// result is returned as it is, and the control acts only if the procedure calls DefaultProc
// itself.
LRESULT CControl::Send(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (fSubclass)
        return fSubclass(fSubclassContext, this, message, wParam, lParam);
    return DefaultProc(message, wParam, lParam);
}

LRESULT CControl::DefaultProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Painting is answered here and not passed on, so a derived WindowProc does not get WM_PAINT
    // from this path. wParam carries the device context to draw on.
    if (message == WM_PAINT) {
        // Drawing always starts from the control's own rectangle.
        auto* dc = reinterpret_cast<gdi::HDC>(wParam);
        if (dc && IsVisible()) {
            // The scope object lives to the end of this block, so Paint runs under the narrowed
            // clip and the caller's clip is back afterwards. A region set by SetRegion takes the
            // place of the client rectangle.
            CClipScope clip(dc, fRegion ? *fRegion : Client());
            Paint(dc);
        }
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

void CControl::SetSubclass(TSubclassProc proc, void* context)
{
    // The context is handed back to the procedure on each call and is not owned here. A null
    // procedure ends the subclassing.
    fSubclass = proc;
    fSubclassContext = context;
}

void CControl::SetHost(IControlHost* host) { fHost = host; }

LRESULT CControl::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        // The text is copied, so the sender may free its buffer after the call. Null clears the
        // text. The copy comes before TextChanged so that an override already sees the new value.
        fText = text ? std::u16string(text) : std::u16string();
        TextChanged();
        Invalidate();
        return 1;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam is the room in characters, terminator included. "Hello" with wParam 4 copies
        // three characters, ends them with a zero and returns 3. The test above keeps a wParam of
        // 0 from wrapping round in the subtraction.
        const size_t n = std::min<size_t>(fText.size(), size_t(wParam) - 1);
        std::copy_n(fText.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(fText.size());
    case WM_SETFONT:
        fFont = reinterpret_cast<HFONT>(wParam);
        // lParam is the redraw flag. Without it the new font shows at the next paint.
        if (lParam)
            Invalidate();
        return 0;
    case WM_GETFONT:
        return LRESULT(reinterpret_cast<intptr_t>(fFont));
    case WM_ENABLE:
        // Enable has changed the style bit before this arrives, so only the look needs renewing.
        Invalidate();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        return 0;
    case WM_GETDLGCODE:
        return 0;
    case WM_ERASEBKGND:
        // A non-zero answer says that the background is dealt with, which leaves the drawing to
        // Paint.
        return 1;
    default:
        return 0;
    }
}

void CControl::SetStyleBits(uint32_t style)
{
    // The whole style word is replaced, so callers pass the bits they want to keep as well. Unlike
    // Enable, this path sends no WM_ENABLE when WS_DISABLED changes.
    if (style == fStyle)
        return;
    // Stored before the hook runs, so that StyleChanged reads the new bits.
    fStyle = style;
    StyleChanged();
    Invalidate();
}

void CControl::Move(const gdi::TRect& given, bool repaint)
{
    // The control may correct the frame it is given, so the resulting frame can differ from the
    // caller's.
    const gdi::TRect frame = FitFrame(given);
    const gdi::TRect old = fFrame;
    fFrame = frame;
    if (repaint && fHost) {
        // Both places are redrawn: the old one to show what the control no longer covers, the new
        // one to show the control.
        fHost->InvalidateParent(this, old);
        fHost->InvalidateParent(this, fFrame);
    }
    // A pure move sends no WM_SIZE: going from {10, 10, 110, 30} to {20, 10, 120, 30} keeps 100 by
    // 20. The message comes after fFrame is stored because Width and Height read it, and it goes
    // straight to WindowProc, past any subclass.
    if (old.right - old.left != frame.right - frame.left || old.bottom - old.top != frame.bottom - frame.top)
        WindowProc(WM_SIZE, 0, MakeLParam(Width(), Height()));
}

void CControl::Refit()
{
    // Move applies FitFrame again to the fitted frame, so an override should give back unchanged a
    // frame it has already fitted.
    const gdi::TRect fitted = FitFrame(fFrame);
    if (fitted.left != fFrame.left || fitted.top != fFrame.top || fitted.right != fFrame.right ||
        fitted.bottom != fFrame.bottom)
        Move(fitted, true);
}

void CControl::SetRegion(const gdi::TRect* region, bool redraw)
{
    // The rectangle is copied, so the caller's need not outlive the call. Null brings back
    // painting of the whole client area.
    if (region)
        fRegion = *region;
    else
        fRegion.reset();
    // The parent is asked to redraw the whole frame because the control no longer paints what lies
    // outside the region.
    if (redraw && fHost)
        fHost->InvalidateParent(this, fFrame);
}

void CControl::Enable(bool enable)
{
    const uint32_t style = enable ? (fStyle & ~WS_DISABLED) : (fStyle | WS_DISABLED);
    if (style == fStyle)
        return;
    fStyle = style;
    // A disabled control must not keep hold of the mouse, so capture is given up before anyone
    // hears of the change.
    if (!enable && HasCapture())
        Release();
    // Goes through Send, so a subclass sees it too. It is sent only on a real change, with the
    // style already updated.
    Send(WM_ENABLE, enable ? 1 : 0, 0);
}

void CControl::Capture()
{
    if (fHost)
        fHost->SetCapture(this);
}

void CControl::Release()
{
    if (fHost)
        fHost->ReleaseCapture(this);
}

void CControl::TakeFocus()
{
    // Asking the host first avoids a second round of focus handling when the control already has
    // it.
    if (fHost && !fHost->HasFocus(this))
        fHost->SetFocus(this);
}

void CControl::Invalidate() { Invalidate(Client()); }

void CControl::Invalidate(const gdi::TRect& rect)
{
    if (fHost)
        fHost->Invalidate(this, rect);
}

// False also when there is no host, so a caller can tell that no ticks will come.
bool CControl::StartTimer(uint32_t id, uint32_t intervalMs) { return fHost && fHost->SetTimer(this, id, intervalMs); }

void CControl::StopTimer(uint32_t id)
{
    if (fHost)
        fHost->KillTimer(this, id);
}

LRESULT CControl::NotifyCommand(uint32_t code)
{
    if (!fHost)
        return 0;
    // The identifier half is 0, so the parent tells controls apart by the pointer in lParam.
    return fHost->NotifyParent(this, WM_COMMAND, MakeWParam(0, code), LPARAM(reinterpret_cast<intptr_t>(this)));
}

LRESULT CControl::NotifyRecord(NMHDR* header, int32_t code)
{
    // The caller owns the record and fills in whatever follows the header; the sender and code are
    // set here.
    header->hwndFrom = this;
    header->idFrom = 0;
    header->code = code;
    if (!fHost)
        return 0;
    return fHost->NotifyParent(this, WM_NOTIFY, 0, LPARAM(reinterpret_cast<intptr_t>(header)));
}

LRESULT CControl::NotifyScroll(bool vertical, uint32_t code, int32_t position)
{
    if (!fHost)
        return 0;
    // The scroll code comes first and the position second, the other way round from NotifyCommand,
    // where the code is second.
    return fHost->NotifyParent(this, vertical ? WM_VSCROLL : WM_HSCROLL, MakeWParam(code, uint32_t(position)),
                               LPARAM(reinterpret_cast<intptr_t>(this)));
}

LRESULT CControl::ToParentWindow(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return fHost ? fHost->SendToParentWindow(this, message, wParam, lParam) : 0;
}

void CControl::FillBackground(gdi::HDC dc, const gdi::TRect& rect) { FillSysColor(dc, rect, gdi::kColorBtnFace); }

gdi::TRect DrawClientEdge(gdi::HDC dc, const gdi::TRect& rect)
{
    // Works on a copy, which the adjust flag shrinks to the area inside the edge. The caller's
    // rectangle stays as it was.
    gdi::TRect r = rect;
    gdi::DrawEdge(dc, &r, gdi::kEdgeSunken, gdi::kBfRect | gdi::kBfAdjust);
    return r;
}

// ---------------------------------------------------------------- the kit's calls

namespace {

// An unchecked downcast. It holds as long as each handle is a CControl, which is what the makers
// return.
CControl* AsControl(HWND control) { return static_cast<CControl*>(control); }

using TMaker = CControl* (*)(uint32_t, uint32_t, const gdi::TRect&, uint64_t, std::u16string);

// One row of the class table: the name callers ask for and the function that builds the control.
struct TClass
{
    const char16_t* fName;
    TMaker fMake;
};

// Searched from the top with the first match winning. A new control class needs a row here before
// CreateControl can build it.
const TClass kClasses[] = {
    {u"BUTTON", MakeButton},
    {u"COMBOBOX", MakeComboList},
    {u"EDIT", MakeEditField},
    {u"SCROLLBAR", MakeScrollBar},
    {u"msctls_trackbar32", MakeTrackbar},
    {u"msctls_progress32", MakeProgressBar},
    {u"SysTabControl32", MakeTabControl},
    {u"msctls_updown32", MakeUpDown},
    {u"RichEdit20W", MakeRichText},
};

// Folds only ASCII letters, so "Button" finds "BUTTON" ('u' is 117, less 32 gives 'U', 85). Other
// characters must match exactly.
bool SameClassName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

HWND CreateControl(const char16_t* className, const char16_t* text, uint32_t style, uint32_t exStyle,
                   const gdi::TRect& frame, uint64_t parentWindow)
{
    // A frame of zero width or height is accepted; only an inverted one is refused.
    if (!className || frame.right < frame.left || frame.bottom < frame.top)
        return nullptr;
    // The caller owns the new control and ends it with DestroyControl. Null text becomes an empty
    // string.
    for (const TClass& c : kClasses)
        if (SameClassName(className, c.fName))
            return c.fMake(style, exStyle, frame, parentWindow, text ? std::u16string(text) : std::u16string());
    return nullptr;
}

void DestroyControl(HWND control)
{
    if (!control)
        return;
    CControl* c = AsControl(control);
    // Sent past the subclass and while the host is still attached, so the control can still reach
    // it during its own clean-up.
    c->DefaultProc(WM_DESTROY, 0, 0);
    // The host hears of it before the delete, while the pointer it is given is still valid.
    if (IControlHost* host = c->GetHost())
        host->ControlDestroyed(c);
    delete c;
}

LRESULT SendMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return control ? control->Send(message, wParam, lParam) : 0;
}

LRESULT CallWindowProc(WNDPROC previous, HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    return previous ? previous(control, message, wParam, lParam) : 0;
}

LRESULT SendToParentWindow(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    IControlHost* host = control ? control->GetHost() : nullptr;
    return host ? host->SendToParentWindow(control, message, wParam, lParam) : 0;
}

bool PostControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    IControlHost* host = control ? control->GetHost() : nullptr;
    return host && host->PostMessage(control, message, wParam, lParam);
}

uint64_t GetParentWindow(HWND control) { return control ? control->GetParentWindow() : 0; }

gdi::TRect GetControlRect(HWND control) { return control ? control->GetRect() : gdi::TRect{}; }

bool MoveControl(HWND control, const gdi::TRect& frame, bool repaint)
{
    if (!control)
        return false;
    AsControl(control)->Move(frame, repaint);
    return true;
}

void InvalidateParentRect(HWND control, const gdi::TRect& rect)
{
    if (IControlHost* host = control ? control->GetHost() : nullptr)
        host->InvalidateParent(control, rect);
}

void RedrawControl(HWND control)
{
    if (IControlHost* host = control ? control->GetHost() : nullptr) {
        const gdi::TRect r = control->GetRect();
        // Control coordinates start at zero: a frame of {10, 20, 110, 45} invalidates {0, 0, 100,
        // 25}.
        host->Invalidate(control, {0, 0, r.right - r.left, r.bottom - r.top});
    }
}

bool EnableControl(HWND control, bool enable)
{
    if (!control)
        return false;
    // Read before the change, since the result tells the earlier state: true if the control was
    // disabled.
    const bool wasDisabled = !control->IsEnabled();
    AsControl(control)->Enable(enable);
    return wasDisabled;
}

bool IsControlEnabled(HWND control) { return control && control->IsEnabled(); }

uint32_t GetControlStyle(HWND control) { return control ? control->GetStyle() : 0; }

void SetControlStyle(HWND control, uint32_t style)
{
    if (control)
        AsControl(control)->SetStyleBits(style);
}

uint32_t GetControlExStyle(HWND control) { return control ? AsControl(control)->ExStyle() : 0; }

bool SetWindowRgn(HWND control, const gdi::TRect* region, bool redraw)
{
    if (!control)
        return false;
    AsControl(control)->SetRegion(region, redraw);
    return true;
}

bool SetControlText(HWND control, const char16_t* text)
{
    // The result is the answer to WM_SETTEXT, 1 from the base, so a subclass that swallows the
    // message can turn it into false.
    return control && SendMessage(control, WM_SETTEXT, 0, LPARAM(reinterpret_cast<intptr_t>(text))) != 0;
}

int32_t SetScrollInfo(HWND control, int32_t bar, const SCROLLINFO* info, bool redraw)
{
    // Only scroll bars that are controls of their own are served; other bar values end here.
    if (bar != int32_t(SB_CTL) || !info)
        return 0;
    return int32_t(SendMessage(control, SBM_SETSCROLLINFO, redraw ? 1 : 0, LPARAM(reinterpret_cast<intptr_t>(info))));
}

bool GetScrollInfo(HWND control, int32_t bar, SCROLLINFO* info)
{
    if (bar != int32_t(SB_CTL) || !info)
        return false;
    return SendMessage(control, SBM_GETSCROLLINFO, 0, LPARAM(reinterpret_cast<intptr_t>(info))) != 0;
}

bool EnableScrollBar(HWND control, uint32_t bar, uint32_t arrows)
{
    if (bar != SB_CTL)
        return false;
    return SendMessage(control, SBM_ENABLE_ARROWS, arrows, 0) != 0;
}

HWND CreateUpDownControl(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, uint64_t parentWindow,
                         int32_t id, uint64_t instance, HWND buddy, int32_t upper, int32_t lower, int32_t position)
{
    (void)id;
    (void)instance;
    (void)buddy;
    HWND control = CreateControl(u"msctls_updown32", nullptr, style, 0, {x, y, x + width, y + height}, parentWindow);
    if (!control)
        return nullptr;
    // The range goes first so that the position meets its final limits. The cast keeps a negative
    // lower bound to 32 bits: -1 travels as 0xFFFFFFFF.
    SendMessage(control, UDM_SETRANGE32, WPARAM(uint32_t(lower)), LPARAM(upper));
    SendMessage(control, UDM_SETPOS32, 0, LPARAM(position));
    return control;
}

// ---------------------------------------------------------------- image lists

struct TImageList
{
    int32_t fWidth{0};
    int32_t fHeight{0};
    // Handles only. The list does not own the icons, so replacing an entry or destroying the list
    // leaves them to the caller.
    std::vector<uint64_t> fIcons;
};

HIMAGELIST ImageList_Create(int32_t width, int32_t height, uint32_t flags, int32_t initial, int32_t grow)
{
    (void)flags;
    (void)grow;
    if (width <= 0 || height <= 0 || width > 256 || height > 256)
        return nullptr;
    auto list = std::make_unique<TImageList>();
    list->fWidth = width;
    list->fHeight = height;
    // Only reserves room: the list starts with no icons whatever the initial count. A negative
    // count becomes 0 and 1000 becomes 256, and the list may still grow past that.
    list->fIcons.reserve(size_t(std::clamp(initial, 0, 256)));
    // Ownership passes to the caller, who ends it with ImageList_Destroy.
    return list.release();
}

int32_t ImageList_ReplaceIcon(HIMAGELIST list, int32_t index, uint64_t icon)
{
    // Zero is never stored, so a 0 from ImageList_GetIcon can only mean that there is no such
    // entry.
    if (!list || !icon)
        return -1;
    // Index -1 appends. With three icons in the list the new one is stored at index 3, and 3 is
    // returned.
    if (index == -1) {
        list->fIcons.push_back(icon);
        return int32_t(list->fIcons.size() - 1);
    }
    if (index < 0 || size_t(index) >= list->fIcons.size())
        return -1;
    list->fIcons[size_t(index)] = icon;
    return index;
}

int32_t ImageList_GetImageCount(HIMAGELIST list) { return list ? int32_t(list->fIcons.size()) : 0; }

uint64_t ImageList_GetIcon(HIMAGELIST list, int32_t index)
{
    if (!list || index < 0 || size_t(index) >= list->fIcons.size())
        return 0;
    return list->fIcons[size_t(index)];
}

bool ImageList_GetIconSize(HIMAGELIST list, int32_t* width, int32_t* height)
{
    // Both results are required; if either pointer is null, neither is written.
    if (!list || !width || !height)
        return false;
    *width = list->fWidth;
    *height = list->fHeight;
    return true;
}

bool ImageList_Destroy(HIMAGELIST list)
{
    if (!list)
        return false;
    delete list;
    return true;
}

} // namespace NSControls
