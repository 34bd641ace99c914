// "SysTabControl32": a row of tabs over a page frame. A click on a tab asks
// the parent (TCN_SELCHANGING; non-zero refuses), selects it and reports
// TCN_SELCHANGE. Tabs carry a text, an image of the control's image list and
// a tooltip text, which the window shows over the tab with TCS_TOOLTIPS. A
// control given a window region paints only inside it.

#include <algorithm>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

// The padding is counted twice in a tab's width: a text 20 pixels wide without an image makes a
// tab of 20 + 2 * 6 = 32.
constexpr int32_t kTabPadding = 6; // left and right of a tab's content
constexpr int32_t kImageGap = 3;
// Paint and TCM_ADJUSTRECT both use this inset, so the frame drawn and the display area reported
// to the parent stay in step.
constexpr int32_t kPageInset = 2; // the page frame around the display area

struct TTab
{
    std::u16string fText;
    int32_t fImage{-1};
    std::u16string fTip;
    LPARAM fParam{0};
};

// Tab rectangles aren't stored. TabRect measures them from the texts, the font and the image list
// on each call, so a change to any of these needs just an Invalidate. Hit testing (TabAt) and
// painting (PaintTab) both start from TabRect and widen the selected tab in the same way; change
// one and the other must follow. Clicks and arrow keys go through Choose, which involves the
// parent.
class CTabControl final : public CControl
{
public:
    using CControl::CControl;

    bool AcceptsFocus() override { return !(fStyle & TCS_FOCUSNEVER); }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TCM_GETITEMCOUNT:
            return LRESULT(fTabs.size());
        case TCM_INSERTITEMW: {
            const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!item)
                return -1;
            // An index past the end appends: 99 in a control with two tabs becomes 2.
            const size_t at = std::min(size_t(wParam), fTabs.size());
            TTab tab;
            Assign(tab, *item);
            fTabs.insert(fTabs.begin() + ptrdiff_t(at), std::move(tab));
            // The same tab stays selected when one is put at or before it: with tab 0 selected,
            // inserting at 0 moves fSelected to 1. A selection of -1 is below any index and stays,
            // so the first tab inserted isn't selected by itself.
            if (fSelected >= int32_t(at))
                ++fSelected;
            Invalidate();
            return LRESULT(at);
        }
        case TCM_SETITEMW: {
            const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!item || wParam >= fTabs.size())
                return 0;
            Assign(fTabs[size_t(wParam)], *item);
            Invalidate();
            return 1;
        }
        case TCM_GETITEMW: {
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            if (!item || wParam >= fTabs.size())
                return 0;
            const TTab& tab = fTabs[size_t(wParam)];
            // cchTextMax counts the terminating zero. A buffer of 4 receives "Thr" of "Three" and
            // the zero. The test for a size above 0 matters because 0 - 1 would wrap to a huge
            // size_t and let the copy run past the buffer.
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                const size_t n = std::min(tab.fText.size(), size_t(item->cchTextMax) - 1);
                std::copy_n(tab.fText.data(), n, item->pszText);
                item->pszText[n] = 0;
            }
            if (item->mask & TCIF_IMAGE)
                item->iImage = tab.fImage;
            item->lParam = tab.fParam;
            return 1;
        }
        case TCM_SETITEMTIPW:
            if (wParam >= fTabs.size())
                return 0;
            // A null text clears the tip. Paint doesn't show tips, so no repaint is needed.
            fTabs[size_t(wParam)].fTip = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
            return 1;
        case TCM_DELETEALLITEMS:
            fTabs.clear();
            fSelected = -1;
            Invalidate();
            return 1;
        case TCM_GETCURSEL:
            return fSelected;
        // Selecting by message sends the parent neither TCN_SELCHANGING nor TCN_SELCHANGE; those
        // belong to Choose.
        case TCM_SETCURSEL: {
            const int32_t old = fSelected;
            // The low word is read as a signed 16-bit number, so 0xFFFF means -1 and clears the
            // selection. An index beyond the tabs returns -1 and leaves the selection as it was.
            const int32_t next = int32_t(int16_t(LowWord(wParam)));
            if (next >= int32_t(fTabs.size()))
                return -1;
            fSelected = next < 0 ? -1 : next;
            Invalidate();
            return old;
        }
        case TCM_SETIMAGELIST: {
            // The old list goes back to the caller and nothing in this class destroys it. The new
            // icon size can change the strip height, so a display area computed earlier with
            // TCM_ADJUSTRECT may no longer fit.
            const HIMAGELIST old = fImages;
            fImages = reinterpret_cast<HIMAGELIST>(lParam);
            Invalidate();
            return LRESULT(reinterpret_cast<intptr_t>(old));
        }
        case TCM_GETIMAGELIST:
            return LRESULT(reinterpret_cast<intptr_t>(fImages));
        case TCM_GETTOOLTIPS:
            return 0; // the tips are the tabs' own texts (TCM_SETITEMTIPW)
        case WM_KIT_GETTIPAT: {
            if (!(fStyle & TCS_TOOLTIPS))
                return 0;
            const int32_t tab = TabAt(PointX(lParam), PointY(lParam));
            if (tab < 0 || fTabs[size_t(tab)].fTip.empty())
                return 0;
            // The answer points into the tab's own string. It holds until that tip is set again or
            // tabs are inserted or deleted.
            return LRESULT(reinterpret_cast<intptr_t>(fTabs[size_t(tab)].fTip.c_str()));
        }
        case TCM_ADJUSTRECT: {
            auto* r = reinterpret_cast<gdi::TRect*>(lParam);
            if (!r)
                return 0;
            const int32_t strip = StripHeight();
            // A non-zero wParam grows a display area to the window rectangle around it, zero
            // shrinks a window rectangle to its display area. With a strip of 21, {0, 0, 300, 200}
            // shrinks to {2, 23, 298, 198}, and growing that gives the first rectangle back.
            if (wParam) {
                *r = {r->left - kPageInset, r->top - strip - kPageInset, r->right + kPageInset, r->bottom + kPageInset};
            } else {
                *r = {r->left + kPageInset, r->top + strip + kPageInset, r->right - kPageInset, r->bottom - kPageInset};
            }
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; without this case it would
        // select nothing.
        case WM_LBUTTONDBLCLK: {
            if (!IsEnabled())
                return 0;
            // The focus is taken before the hit test, so a click beside the tabs or on the
            // selected one takes it too.
            if (AcceptsFocus())
                TakeFocus();
            const int32_t tab = TabAt(PointX(lParam), PointY(lParam));
            if (tab >= 0 && tab != fSelected)
                Choose(tab);
            return 0;
        }
        case WM_KEYDOWN:
            if (IsEnabled() && !fTabs.empty() && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
                // With nothing selected, right gives 0 and picks the first tab, while left gives
                // -2 and is dropped. The ends don't wrap.
                const int32_t next = fSelected + (wParam == VK_LEFT ? -1 : 1);
                if (next >= 0 && next < int32_t(fTabs.size()))
                    Choose(next);
            }
            return 0;
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        const int32_t strip = StripHeight();
        // Only the window region shows; a strip-only control leaves the page to its parent.
        const gdi::TRect shown = fRegion ? *fRegion : Client();
        // The fill covers the strip and the first two rows of the page, cut to what shows; the
        // rest of the page isn't filled here.
        FillBackground(dc, gdi::IntersectRects({0, 0, Width(), strip + kPageInset}, shown));
        // The full frame is drawn when something below the strip and the inset shows. With a strip
        // of 21 and a region ending at 23 the test fails, and the top edge alone is drawn.
        if (strip + kPageInset < shown.bottom) {
            gdi::TRect page{0, strip, Width(), Height()};
            gdi::DrawEdge(dc, &page, gdi::kEdgeRaised, gdi::kBfRect | gdi::kBfAdjust);
        } else {
            gdi::TRect page{0, strip, Width(), strip + kPageInset};
            gdi::DrawEdge(dc, &page, gdi::kEdgeRaised, gdi::kBfTop);
        }
        // The selected tab overlaps its neighbours by two pixels on either side, so it has to be
        // painted after them.
        for (size_t i = 0; i < fTabs.size(); ++i)
            if (int32_t(i) != fSelected)
                PaintTab(dc, i, false);
        if (fSelected >= 0)
            PaintTab(dc, size_t(fSelected), true);
    }

private:
    void Assign(TTab& tab, const TCITEMW& item)
    {
        // The text is copied, so the caller's buffer may go once the message returns. TCIF_TEXT
        // with a null pointer empties the text.
        if (item.mask & TCIF_TEXT)
            tab.fText = item.pszText ? std::u16string(item.pszText) : std::u16string();
        if (item.mask & TCIF_IMAGE)
            tab.fImage = item.iImage;
        tab.fParam = item.lParam;
    }
    // The icon's height serves as its width too. It is 0 when the size can't be read, and then the
    // font alone sets the strip height.
    int32_t ImageSize() const
    {
        int32_t w = 0, h = 0;
        return ImageList_GetIconSize(fImages, &w, &h) ? h : 0;
    }
    // The taller of a text line and an icon, plus 8: a line of 13 with icons of 16 gives 24.
    int32_t StripHeight() const { return std::max(GetFontLineHeight(Font()), ImageSize()) + 8; }
    // The rectangle of tab i as it lies unselected.
    gdi::TRect TabRect(size_t i) const
    {
        int32_t x = 2;
        const int32_t strip = StripHeight();
        // The loop ends only at k == i, so i must be below fTabs.size(). Tabs lie edge to edge
        // from x = 2: texts of 20 and 25 pixels without images give 2 to 34 and 34 to 71.
        for (size_t k = 0;; ++k) {
            TTextSize size;
            GetTextExtentPoint32W(Font(), fTabs[k].fText.c_str(), int32_t(fTabs[k].fText.size()), &size);
            int32_t w = size.cx + 2 * kTabPadding;
            if (fImages && fTabs[k].fImage >= 0)
                w += ImageSize() + kImageGap;
            if (k == i)
                return {x, 2, x + w, strip};
            x += w;
        }
    }
    int32_t TabAt(int32_t x, int32_t y) const
    {
        for (size_t i = 0; i < fTabs.size(); ++i) {
            gdi::TRect r = TabRect(i);
            if (int32_t(i) == fSelected)
                r = {r.left - 2, 0, r.right + 2, r.bottom};
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return int32_t(i);
        }
        return -1;
    }
    // The tab must be a valid index. While TCN_SELCHANGING is out, TCM_GETCURSEL still answers the
    // old tab; fSelected is set before TCN_SELCHANGE, so a parent that asks from there gets the
    // new one.
    void Choose(int32_t tab)
    {
        NMHDR asking{};
        if (NotifyRecord(&asking, TCN_SELCHANGING) != 0)
            return;
        fSelected = tab;
        Invalidate();
        NMHDR told{};
        NotifyRecord(&told, TCN_SELCHANGE);
    }

    void PaintTab(gdi::HDC dc, size_t i, bool selected)
    {
        gdi::TRect r = TabRect(i);
        // One row more at the bottom covers the first row of the page's edge, which makes the tab
        // and the page look joined.
        if (selected)
            r = {r.left - 2, 0, r.right + 2, r.bottom + 1};
        FillSysColor(dc, r, gdi::kColorBtnFace);
        const gdi::TColorRef light = gdi::GetSysColor(gdi::kColorBtnHighlight);
        const gdi::TColorRef shadow = gdi::GetSysColor(gdi::kColorBtnShadow);
        const gdi::TColorRef dark = gdi::GetSysColor(gdi::kColor3DDkShadow);
        // These five strips draw a raised outline with cut upper corners: light on the left and
        // top, shadow and dark on the right. The bottom stays open towards the page.
        FillColor(dc, {r.left, r.top + 2, r.left + 1, r.bottom}, light);
        FillColor(dc, {r.left + 1, r.top + 1, r.left + 2, r.top + 2}, light);
        FillColor(dc, {r.left + 2, r.top, r.right - 2, r.top + 1}, light);
        FillColor(dc, {r.right - 2, r.top + 1, r.right - 1, r.bottom}, shadow);
        FillColor(dc, {r.right - 1, r.top + 2, r.right, r.bottom}, dark);
        int32_t x = r.left + kTabPadding;
        const int32_t size = ImageSize();
        if (fImages && fTabs[i].fImage >= 0 && size > 0) {
            PixelSurface image{};
            const uint64_t icon = ImageList_GetIcon(fImages, fTabs[i].fImage);
            if (icon && fHost && fHost->GetIconImage(icon, uint32_t(size), &image))
                DrawImage(dc, x, r.top + (r.bottom - r.top - size) / 2, size, size, image,
                          IsEnabled() ? ILD_NORMAL : ILD_BLEND50, gdi::GetSysColor(gdi::kColorBtnFace));
            // The space is used up even when no icon could be fetched, because TabRect has counted
            // it in the tab's width.
            x += size + kImageGap;
        }
        // The text may run two pixels into the right padding, which leaves it slightly more room
        // than its measured width.
        gdi::TRect text{x, r.top, r.right - kTabPadding + 2, r.bottom};
        DrawTextW(dc, Font(), fTabs[i].fText.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                  gdi::GetSysColor(IsEnabled() ? gdi::kColorBtnText : gdi::kColorGrayText));
        if (selected && HasFocus())
            DrawFocusRect(dc, {r.left + 3, r.top + 3, r.right - 3, r.bottom - 2});
    }

    std::vector<TTab> fTabs;
    // -1 means no tab is selected. Paint indexes fTabs with any other value, so code that removes
    // tabs has to adjust it, as TCM_DELETEALLITEMS does.
    int32_t fSelected{-1};
    HIMAGELIST fImages{nullptr};
};

} // namespace

CControl* MakeTabControl(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                         std::u16string text)
{
    return new CTabControl(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
