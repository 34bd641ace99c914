// "COMBOBOX" of the drop-down list kind: a field showing the chosen item and
// a button that opens the list. The list itself is the window's popup list.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"
#include "platform/controls/ControlText.h"

namespace NSControls {

namespace {

constexpr int32_t kButtonWidth = 16;
// The field's height over the font's line: the edge and a margin above and below the text.
constexpr int32_t kFieldExtra = 8;

// Keeps the items and one selected index, which is -1 or a valid position in fItems. Changes made
// by message go through Select or set the index directly and stay silent; changes made by the user
// go through ChooseByUser, which also tells the parent.
class CComboList final : public CControl
{
public:
    // The height given is the dropped list's; the window is as tall as its field.
    CComboList(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
        : CControl(style, exStyle, frame, parent, std::move(text))
    {
        // Done in this constructor because the override cannot be reached from the base class's
        // constructor.
        fFrame = FitFrame(fFrame);
    }

    bool AcceptsFocus() override { return true; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE:
            // Asks the dialog to pass on arrow keys and characters, which change the selection
            // here instead of moving the focus.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case CB_ADDSTRING: {
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            // A null text becomes an empty item. Items stay in the order they were added, so the
            // returned index is the last one.
            fItems.emplace_back(text ? text : u"");
            Invalidate();
            return LRESULT(fItems.size() - 1);
        }
        case CB_DELETESTRING: {
            if (wParam >= fItems.size())
                return CB_ERR;
            fItems.erase(fItems.begin() + long(wParam));
            // Keeps the selection on the same item: with item 3 selected, deleting item 1 makes it
            // 2. Deleting the selected item leaves none selected, and the parent is not notified.
            if (fSelection == int32_t(wParam))
                fSelection = -1;
            else if (fSelection > int32_t(wParam))
                --fSelection;
            Invalidate();
            return LRESULT(fItems.size());
        }
        case CB_GETCOUNT:
            return LRESULT(fItems.size());
        case CB_GETCURSEL:
            return fSelection;
        case CB_SETCURSEL: {
            // A sender's -1 arrives as a huge unsigned value, and the casts turn it back into -1.
            // Like any index out of range, it clears the selection and returns CB_ERR.
            const int32_t index = int32_t(int64_t(wParam));
            if (index < 0 || size_t(index) >= fItems.size()) {
                Select(-1);
                return CB_ERR;
            }
            Select(index);
            return index;
        }
        case CB_GETLBTEXTLEN:
            return wParam < fItems.size() ? LRESULT(fItems[wParam].size()) : LRESULT(CB_ERR);
        case CB_GETLBTEXT: {
            auto* buffer = reinterpret_cast<char16_t*>(lParam);
            if (wParam >= fItems.size() || !buffer)
                return CB_ERR;
            const std::u16string& s = fItems[wParam];
            // The message carries no buffer size, so the sender must provide room for the length
            // from CB_GETLBTEXTLEN plus one for the terminator.
            std::copy(s.begin(), s.end(), buffer);
            buffer[s.size()] = 0;
            return LRESULT(s.size());
        }
        case CB_RESETCONTENT:
            fItems.clear();
            // Reset together with the items, since Paint and WM_GETTEXT index fItems with any
            // value that is not negative.
            fSelection = -1;
            Invalidate();
            return 0;
        case CB_SHOWDROPDOWN:
            if (wParam)
                DropDown();
            return 1;
        case CB_GETDROPPEDSTATE:
            return fDropped ? 1 : 0;
        case WM_GETTEXTLENGTH:
            // The window's text is the selected item, not the caption given at creation.
            return fSelection >= 0 ? LRESULT(fItems[size_t(fSelection)].size()) : 0;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char16_t*>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            const std::u16string s = fSelection >= 0 ? fItems[size_t(fSelection)] : std::u16string();
            // wParam counts the terminator as well: a value of 4 copies at most 3 characters.
            const size_t n = std::min<size_t>(s.size(), size_t(wParam) - 1);
            std::copy_n(s.data(), n, buffer);
            buffer[n] = 0;
            return LRESULT(n);
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            TakeFocus();
            DropDown();
            return 0;
        case WM_KEYDOWN:
            return Key(uint32_t(wParam));
        case WM_SETFONT: {
            // The base class handles the message first, so that the height is refitted to the new
            // font and not the old one.
            const LRESULT result = CControl::WindowProc(message, wParam, lParam);
            Refit();
            return result;
        }
        case WM_CHAR:
            return Character(char16_t(wParam));
        case WM_MOUSEWHEEL: {
            // The high word is signed: 0xFF88 is -120, a turn towards the user, which moves one
            // item down. The size of the turn does not matter, only its sign.
            const int32_t delta = int16_t(HighWord(wParam));
            if (delta != 0)
                ChooseByUser(std::clamp(fSelection + (delta > 0 ? -1 : 1), 0, int32_t(fItems.size()) - 1));
            return 0;
        }
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        gdi::TRect inside = DrawClientEdge(dc, Client());
        const bool enabled = IsEnabled();
        // The button takes the right end and the field what is left. In a very narrow control the
        // maximum stops the button at the left edge, and the field shrinks to nothing.
        const gdi::TRect button{std::max(inside.left, inside.right - kButtonWidth), inside.top, inside.right,
                                inside.bottom};
        gdi::TRect field{inside.left, inside.top, button.left, inside.bottom};
        FillSysColor(dc, field, enabled ? gdi::kColorWindow : gdi::kColorBtnFace);
        const bool focused = HasFocus();
        // The highlight shows only while the list is closed; the text colour below follows the
        // same condition so that it stays readable.
        if (focused && !fDropped) {
            const gdi::TRect mark{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
            FillSysColor(dc, mark, gdi::kColorHighlight);
            DrawFocusRect(dc, mark);
        }
        if (fSelection >= 0) {
            gdi::TRect text{field.left + 3, field.top, field.right - 2, field.bottom};
            const int colour = !enabled                 ? gdi::kColorGrayText
                               : (focused && !fDropped) ? gdi::kColorHighlightText
                                                        : gdi::kColorWindowText;
            // DT_NOPREFIX shows an ampersand in an item as it is, instead of underlining the next
            // letter.
            DrawTextW(dc, Font(), fItems[size_t(fSelection)].c_str(), -1, &text,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, gdi::GetSysColor(colour));
        }
        DrawButtonFace(dc, button, fDropped, false);
        gdi::TRect arrow = button;
        if (fDropped)
            arrow = {arrow.left + 1, arrow.top + 1, arrow.right + 1, arrow.bottom + 1};
        DrawArrow(dc, arrow, EArrow::kDown, enabled);
    }

    // Limits the height to one line of text plus the margins but never raises it: with a line of
    // 15, a frame 200 high becomes 23, one 10 high stays 10, and a negative height becomes 0.
    gdi::TRect FitFrame(const gdi::TRect& frame) override
    {
        const int32_t field = GetFontLineHeight(Font()) + kFieldExtra;
        return {frame.left, frame.top, frame.right, frame.top + std::min(field, std::max(0, frame.bottom - frame.top))};
    }

private:
    void Select(int32_t index)
    {
        if (index == fSelection)
            return;
        fSelection = index;
        Invalidate();
    }

    // A change the user made: the parent hears of it.
    void ChooseByUser(int32_t index)
    {
        // Choosing the current item again is no change, so keys pressed at either end of the list
        // send nothing. The selection is set before the notification, so the parent's handler
        // already reads the new one.
        if (index < 0 || index == fSelection)
            return;
        Select(index);
        NotifyCommand(CBN_SELCHANGE);
    }

    // Runs the whole life of the open list: ChooseFromList returns the chosen index, and only then
    // does this method go on. fDropped is set first, so another request in the meantime returns at
    // once.
    void DropDown()
    {
        if (fDropped || !fHost || fItems.empty())
            return;
        fDropped = true;
        Invalidate();
        NotifyCommand(CBN_DROPDOWN);
        // Collected after CBN_DROPDOWN, so items the parent adds in that handler are included. The
        // pointers borrow from fItems, whose strings have to stay unchanged until ChooseFromList
        // returns.
        std::vector<const char16_t*> items;
        for (const std::u16string& s : fItems)
            items.push_back(s.c_str());
        const int32_t chosen = fHost->ChooseFromList(this, items.data(), uint32_t(items.size()), fSelection, Client());
        // Cleared before CBN_CLOSEUP, so CB_GETDROPPEDSTATE answers 0 from that handler.
        fDropped = false;
        Invalidate();
        NotifyCommand(CBN_CLOSEUP);
        // Compared with the current size because the parent may have changed the items while it
        // was notified. A negative result selects nothing, and CBN_SELCHANGE comes after
        // CBN_CLOSEUP.
        if (chosen >= 0 && size_t(chosen) < fItems.size())
            ChooseByUser(chosen);
    }

    LRESULT Key(uint32_t key)
    {
        const int32_t last = int32_t(fItems.size()) - 1;
        if (last < 0)
            return 0;
        switch (key) {
        case VK_UP:
        case VK_LEFT:
            if ((Modifiers() & MK_CONTROL) == 0 && key == VK_UP && fSelection < 0)
                ChooseByUser(0);
            else
                ChooseByUser(std::max(0, fSelection - 1));
            break;
        case VK_DOWN:
        case VK_RIGHT:
            // With nothing selected, -1 + 1 picks the first item; on the last item the index stays
            // the same and ChooseByUser ignores it.
            ChooseByUser(std::min(last, fSelection + 1));
            break;
        case VK_PRIOR:
            ChooseByUser(std::max(0, fSelection - 8));
            break;
        case VK_NEXT:
            // No selection counts as item 0, so the first press goes to item 8, or to the last
            // item of a shorter list.
            ChooseByUser(std::min(last, std::max(0, fSelection) + 8));
            break;
        case VK_HOME:
            ChooseByUser(0);
            break;
        case VK_END:
            ChooseByUser(last);
            break;
        case VK_F4:
            DropDown();
            break;
        default:
            break;
        }
        return 0;
    }

    // A typed character selects the next item that starts with it.
    LRESULT Character(char16_t c)
    {
        if (c < u' ' || fItems.empty())
            return 0;
        // Only the letters a to z are folded; other characters have to match exactly.
        auto fold = [](char16_t x) { return (x >= u'a' && x <= u'z') ? char16_t(x - 32) : x; };
        const size_t n = fItems.size();
        for (size_t step = 1; step <= n; ++step) {
            // Starts after the selection and wraps round: with 4 items and item 2 selected, it
            // tries 3, 0, 1 and then 2 itself. Typing the same letter again therefore steps
            // through the items that begin with it.
            const size_t i = (size_t(std::max(fSelection, -1) + 1) + step - 1) % n;
            if (!fItems[i].empty() && fold(fItems[i][0]) == fold(c)) {
                ChooseByUser(int32_t(i));
                break;
            }
        }
        return 0;
    }

    std::vector<std::u16string> fItems;
    int32_t fSelection{-1};
    // True from just before CBN_DROPDOWN until the host returns a choice; it also gives the button
    // its pressed look.
    bool fDropped{false};
};

} // namespace

CControl* MakeComboList(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CComboList(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
