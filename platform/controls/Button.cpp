// "BUTTON": push and default buttons, check boxes, radio buttons and their
// push-like forms, with a caption or an icon.

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

constexpr int32_t kBoxSize = 13;
constexpr int32_t kBoxGap = 4;

// A press can come from the mouse, the space bar or BM_SETSTATE, and all three share fPushed.
// Mouse and keyboard presses act on release, through Click, so a press can still be called off by
// dragging out, losing the capture or losing the focus.
class CButton final : public CControl
{
public:
    using CControl::CControl;

    bool AcceptsFocus() override { return true; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE:
            if (IsRadio())
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (IsPush())
                return DLGC_BUTTON | (Type() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return fCheck;
        case BM_SETCHECK:
            if (uint32_t(wParam) != fCheck) {
                // Any value other than BST_CHECKED clears the check, so there is no third state.
                // The parent is not notified, unlike after a click.
                fCheck = uint32_t(wParam) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
                Invalidate();
            }
            return 0;
        case BM_GETSTATE:
            return fCheck | (fPushed ? uint32_t(BST_PUSHED) : 0u) | (HasFocus() ? uint32_t(BST_FOCUS) : 0u);
        case BM_SETSTATE:
            SetPushed(wParam != 0);
            return 0;
        case BM_SETSTYLE:
            // Only the low 16 bits, which hold the button's own styles, are replaced; the general
            // window styles above them stay.
            SetStyleBits((fStyle & ~0xFFFFu) | (uint32_t(wParam) & 0xFFFF));
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        case BM_GETIMAGE:
            return wParam == IMAGE_ICON ? LRESULT(fIcon) : 0;
        case BM_SETIMAGE: {
            if (wParam != IMAGE_ICON)
                return 0;
            // The handle is only stored, never freed here; the previous one goes back to the
            // sender, who can then dispose of it.
            const uint64_t old = fIcon;
            fIcon = uint64_t(lParam);
            Invalidate();
            return LRESULT(old);
        }
        // A double click counts as one more press, so fast clicking loses none.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            TakeFocus();
            Capture();
            fTracking = true;
            SetPushed(true);
            return 0;
        case WM_MOUSEMOVE:
            // While the mouse is held, leaving the button raises it and coming back presses it
            // again.
            if (fTracking)
                SetPushed(Inside(lParam));
            return 0;
        case WM_LBUTTONUP: {
            if (!fTracking)
                return 0;
            // Decided before the state is cleared. fTracking is reset ahead of Release so that a
            // WM_CAPTURECHANGED caused by it finds nothing to cancel, and Click comes last because
            // the button may not survive it.
            const bool click = fPushed && Inside(lParam);
            fTracking = false;
            SetPushed(false);
            Release();
            if (click)
                Click();
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture in mid-press ends the press without a click.
            if (fTracking) {
                fTracking = false;
                SetPushed(false);
            }
            return 0;
        case WM_KEYDOWN:
            // Ignored during a mouse press, so the two cannot mix. Key repeat is harmless, as
            // SetPushed does nothing when the state is unchanged.
            if (wParam == VK_SPACE && !fTracking)
                SetPushed(true);
            return 0;
        case WM_KEYUP:
            // fPushed is false if the focus was lost while the key was down, and then the release
            // does not click.
            if (wParam == VK_SPACE && fPushed && !fTracking) {
                SetPushed(false);
                Click();
            }
            return 0;
        case WM_KILLFOCUS:
            // Cancels a keyboard press only; a mouse press ends through the button-up or capture
            // messages.
            if (fPushed && !fTracking)
                SetPushed(false);
            return CControl::WindowProc(message, wParam, lParam);
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        if (IsPush() || (fStyle & BS_PUSHLIKE))
            PaintPush(dc);
        else
            PaintBox(dc);
    }

private:
    // The type is a number in the low style bits, not a set of flags, so it has to be compared as
    // a whole.
    uint32_t Type() const { return fStyle & BS_TYPEMASK; }
    bool IsPush() const { return Type() == BS_PUSHBUTTON || Type() == BS_DEFPUSHBUTTON; }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
    // Captured mouse messages can carry positions outside the window, even negative ones. The far
    // edges are exclusive: in a button 20 wide, x = 19 is inside and 20 is not.
    bool Inside(LPARAM l) const
    {
        const int32_t x = PointX(l), y = PointY(l);
        return x >= 0 && y >= 0 && x < Width() && y < Height();
    }

    void SetPushed(bool pushed)
    {
        if (pushed == fPushed)
            return;
        fPushed = pushed;
        Invalidate();
    }

    // The check changes before the parent is told, so a BM_GETCHECK from its handler reads the new
    // state. An automatic radio button only sets itself here and does not clear others; the
    // non-automatic types leave their check to BM_SETCHECK.
    void Click()
    {
        if (Type() == BS_AUTOCHECKBOX)
            fCheck = fCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        else if (Type() == BS_AUTORADIOBUTTON)
            fCheck = BST_CHECKED;
        Invalidate();
        // The parent may destroy the button while it hears of the click: nothing follows.
        NotifyCommand(BN_CLICKED);
    }

    // An icon replaces the text only when both the handle and BS_ICON are set. If the host then
    // gives no image, nothing is drawn, not even the text.
    void PaintCaption(gdi::HDC dc, gdi::TRect r, uint32_t format)
    {
        if (fIcon && (fStyle & BS_ICON)) {
            PixelSurface image{};
            const int32_t size = std::min(r.right - r.left, r.bottom - r.top);
            if (fHost && fHost->GetIconImage(fIcon, uint32_t(std::max(size, 1)), &image)) {
                const int32_t w = std::min(image.width, r.right - r.left);
                const int32_t h = std::min(image.height, r.bottom - r.top);
                // Centred in the area: a 32-wide image between 3 and 47 starts at 3 + (44 - 32) /
                // 2 = 9.
                const int32_t x = r.left + (r.right - r.left - w) / 2;
                const int32_t y = r.top + (r.bottom - r.top - h) / 2;
                DrawImage(dc, x, y, w, h, image, IsEnabled() ? ILD_NORMAL : ILD_BLEND50,
                          gdi::GetSysColor(gdi::kColorBtnFace));
            }
            return;
        }
        if (fStyle & BS_MULTILINE)
            format = (format & ~DT_SINGLELINE) | DT_WORDBREAK;
        if (IsEnabled()) {
            DrawTextW(dc, Font(), fText.c_str(), -1, &r, format, gdi::GetSysColor(gdi::kColorBtnText));
        } else {
            // Disabled text looks engraved: a light copy one pixel down and right, then the grey
            // text over it. The other order would let the light copy cover the grey.
            gdi::TRect shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
            DrawTextW(dc, Font(), fText.c_str(), -1, &shifted, format, gdi::GetSysColor(gdi::kColorBtnHighlight));
            DrawTextW(dc, Font(), fText.c_str(), -1, &r, format, gdi::GetSysColor(gdi::kColorGrayText));
        }
    }

    void PaintPush(gdi::HDC dc)
    {
        // A checked push-like button stays drawn as pressed after the mouse is released.
        const bool down = fPushed || ((fStyle & BS_PUSHLIKE) && fCheck == BST_CHECKED);
        // A push button with the focus gets the default look, whatever its style.
        const bool isDefault = Type() == BS_DEFPUSHBUTTON || (IsPush() && HasFocus());
        DrawButtonFace(dc, Client(), down, isDefault);
        gdi::TRect r{3, 3, Width() - 3, Height() - 3};
        // The caption moves one pixel with the face, so it seems to sink in; the focus rectangle
        // does not move.
        if (down)
            r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        PaintCaption(dc, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (HasFocus())
            DrawFocusRect(dc, {4, 4, Width() - 4, Height() - 4});
    }

    void PaintBox(gdi::HDC dc)
    {
        FillBackground(dc, Client());
        // In a control 20 high the box starts at (20 - 13) / 2 = 3.
        const int32_t top = (Height() - kBoxSize) / 2;
        const gdi::TRect box{0, top, kBoxSize, top + kBoxSize};
        const gdi::TColorRef mark = gdi::GetSysColor(IsEnabled() ? gdi::kColorWindowText : gdi::kColorGrayText);
        const gdi::TColorRef fill = gdi::GetSysColor(fPushed || !IsEnabled() ? gdi::kColorBtnFace : gdi::kColorWindow);
        if (IsRadio()) {
            // A round box: rows of a 12-pixel circle, shadowed above, lit below.
            static const int32_t kInset[12] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};
            // Each row is drawn in the rim colour, then filled again one pixel in from both ends.
            // Row 1 has inset 2, so the rim spans 2 to 10 and the fill 3 to 9; the first and last
            // rows stay all rim.
            for (int32_t i = 0; i < 12; ++i) {
                const int32_t y = top + i;
                FillColor(dc, {kInset[i], y, 12 - kInset[i], y + 1},
                          gdi::GetSysColor(i < 6 ? gdi::kColorBtnShadow : gdi::kColorBtnHighlight));
                if (i > 0 && i < 11)
                    FillColor(dc, {kInset[i] + 1, y, 11 - kInset[i], y + 1}, fill);
            }
            if (fCheck == BST_CHECKED)
                FillColor(dc, {4, top + 4, 8, top + 8}, mark);
        } else {
            gdi::TRect edge = box;
            // kBfAdjust shrinks edge to the area inside the border, which the fill and the check
            // mark then use.
            gdi::DrawEdge(dc, &edge, gdi::kEdgeSunken, gdi::kBfRect | gdi::kBfAdjust);
            FillColor(dc, edge, fill);
            if (fCheck == BST_CHECKED)
                DrawCheckMark(dc, edge, mark);
        }
        gdi::TRect text{kBoxSize + kBoxGap, 0, Width(), Height()};
        PaintCaption(dc, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (HasFocus()) {
            gdi::TRect extent = text;
            // Measures only, with no device context, so the focus rectangle can fit the text
            // instead of the whole control.
            DrawTextW(nullptr, Font(), fText.c_str(), -1, &extent, DT_SINGLELINE | DT_CALCRECT, 0);
            const int32_t h = extent.bottom - extent.top;
            const int32_t y = (Height() - h) / 2;
            DrawFocusRect(dc, {text.left - 1, y - 1, std::min(Width(), extent.right + 1), y + h + 1});
        }
    }

    uint32_t fCheck{BST_UNCHECKED};
    // Handle passed to the host for an image at each paint; 0 means no icon.
    uint64_t fIcon{0};
    bool fPushed{false};
    // True from a mouse press until the release or the loss of the capture, even while the pointer
    // is outside and fPushed is false.
    bool fTracking{false};
};

} // namespace

CControl* MakeButton(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CButton(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
