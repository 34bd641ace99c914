/*
 * Lays out, draws and runs a popup menu as one column of rows. Size, ItemAt and Paint each add up
 * the same row heights below a two pixel border, so a change to the layout has to reach all three.
 * Mouse and Key share the highlighted row, fHot, and end the menu through Finish, with an item
 * index or a code for the neighbouring menu, or through Dismiss. Item texts pass through
 * ShownMenuText, which takes out the access key mark for measuring, drawing and matching alike.
 */
#include "platform/skarv/SkarvPopupMenu.h"

#include <algorithm>

#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

namespace {

constexpr int32_t kRowHeight = 18;
constexpr int32_t kSeparatorHeight = 7;

constexpr int32_t kKeyGap = 24; // between an item's text and its key

// An item without text is a separator; Paint and IsSelectable go by the same test.
int32_t RowHeight(const TMenuItem& item) { return item.fText[0] ? kRowHeight : kSeparatorHeight; }

std::u16string KeyName(uint32_t code)
{
    switch (code) {
    case kKeyBackspace:
        return u"Backspace";
    case kKeyTab:
        return u"Tab";
    case kKeyEnter:
    case kKeyReturn:
        return u"Enter";
    case kKeyEscape:
        return u"Esc";
    case u' ':
        return u"Space";
    case kKeyDelete:
        return u"Del";
    case kKeyHome:
        return u"Home";
    case kKeyEnd:
        return u"End";
    case kKeyPageUp:
        return u"PgUp";
    case kKeyPageDown:
        return u"PgDn";
    case kKeyInsert:
        return u"Ins";
    case kKeyUp:
        return u"Up";
    case kKeyLeft:
        return u"Left";
    case kKeyDown:
        return u"Down";
    case kKeyRight:
        return u"Right";
    default:
        break;
    }
    // The twelve function keys have consecutive codes, so kKeyF1 + 4 gives "F5".
    if (code >= kKeyF1 && code < kKeyF1 + 12)
        return u"F" + ToU16(std::to_string(code - kKeyF1 + 1));
    if (code >= u'a' && code <= u'z')
        code -= u'a' - u'A';
    std::u16string name;
    // A character past 0xFFFF needs two UTF-16 units: 0x1F600 becomes 0xD83D, 0xDE00. KeyLabel
    // joins such a pair before it calls here.
    if (code >= 0x10000) {
        name += char16_t(0xD800 + ((code - 0x10000) >> 10));
        name += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        name += char16_t(code);
    }
    return name;
}

// Folds A to Z only; other characters have to match an access key exactly.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// A tick in the item's left margin, two pixels thick.
void DrawCheck(const PixelSurface& s, int32_t top, uint32_t color)
{
    // Three columns step down to the right, then five step up, each one pixel wide and two high.
    for (int32_t i = 0; i < 3; ++i)
        FillRect(s, {5 + i, top + 8 + i, 6 + i, top + 10 + i}, color);
    for (int32_t i = 0; i < 5; ++i)
        FillRect(s, {8 + i, top + 9 - i, 9 + i, top + 11 - i}, color);
}

} // namespace

// Copies the text without its marks and notes the first access key only: "A__B_c" gives "A_Bc"
// with index 3. A "_" at the very end has nothing to mark and is shown as it stands.
std::u16string ShownMenuText(const std::u16string& text, int32_t* accessIndex)
{
    std::u16string shown;
    int32_t access = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'_' && access < 0)
                access = int32_t(shown.size());
        }
        shown += text[i];
    }
    if (accessIndex)
        *accessIndex = access;
    return shown;
}

std::u16string KeyLabel(const TMenuKey& key)
{
    uint32_t code = key.fText[0];
    // Joins a surrogate pair into one code; a high surrogate without its low half stays as it is.
    if (code >= 0xD800 && code < 0xDC00 && key.fText[1] >= 0xDC00 && key.fText[1] < 0xE000)
        code = 0x10000 + ((code - 0xD800) << 10) + (key.fText[1] - 0xDC00);
    if (code == 0)
        return {};
    std::u16string label;
    if (key.fMask & kModifierControl)
        label += u"Ctrl+";
    if (key.fMask & kModifierMeta)
        label += u"Super+";
    if (key.fMask & kModifierAlt)
        label += u"Alt+";
    if (key.fMask & kModifierShift)
        label += u"Shift+";
    return label + KeyName(code);
}

CPopupMenuWindow::CPopupMenuWindow(std::vector<TMenuItem> items, int32_t current, bool inMenuBar)
    : CSmallWindow(true), fItems(std::move(items)), fInMenuBar(inMenuBar)
{
    // An index that is out of range, or that names a separator or a disabled item, leaves nothing
    // highlighted.
    if (current >= 0 && size_t(current) < fItems.size() && IsSelectable(fItems[size_t(current)]))
        fHot = current;
}

bool CPopupMenuWindow::IsSelectable(const TMenuItem& item)
{
    return item.fText[0] != 0 && (item.fFlags & kMenuItemEnabled);
}

TIntPoint CPopupMenuWindow::Size(const std::vector<TMenuItem>& items)
{
    // The height starts with the border, two pixels above and two below: two items and a separator
    // make 4 + 18 + 18 + 7 = 47. The width stays between 120 and 600; a text of 100 with a key of
    // 30 needs 100 + 40 + 30 + 24 = 194.
    int32_t width = 120;
    int32_t height = 4;
    for (const TMenuItem& item : items) {
        const std::u16string key = KeyLabel(item.fKey);
        width = std::max(width, TextWidth(ShownMenuText(FromBuffer(item.fText, 256))) + 40 +
                                    (key.empty() ? 0 : TextWidth(key) + kKeyGap));
        height += RowHeight(item);
    }
    return {std::min(width, 600), height};
}

// Looks at the height only and also answers separators and disabled items, so a caller that wants
// to choose must ask IsSelectable. The border and what lies beyond the rows give -1.
int32_t CPopupMenuWindow::ItemAt(int32_t y) const
{
    int32_t top = 2;
    for (size_t i = 0; i < fItems.size(); ++i) {
        const int32_t h = RowHeight(fItems[i]);
        if (y >= top && y < top + h)
            return int32_t(i);
        top += h;
    }
    return -1;
}

void CPopupMenuWindow::Paint(const PixelSurface& s)
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    DrawBevel(s, {0, 0, s.width, s.height}, false);
    int32_t top = 2;
    for (size_t i = 0; i < fItems.size(); ++i) {
        const TMenuItem& item = fItems[i];
        const int32_t h = RowHeight(item);
        if (!item.fText[0]) {
            FillRect(s, {4, top + 3, s.width - 4, top + 4}, kColorShadow);
        } else {
            // The pointer can put fHot on a separator or a disabled item, which must not light up.
            const bool hot = int32_t(i) == fHot && IsSelectable(item);
            if (hot)
                FillRect(s, {2, top, s.width - 2, top + h}, kColorHighlight);
            const uint32_t color = !(item.fFlags & kMenuItemEnabled) ? kColorGrayText
                                   : hot                             ? kColorHighlightText
                                                                     : kColorText;
            if (item.fFlags & kMenuItemChecked)
                DrawCheck(s, top, color);
            const std::u16string key = KeyLabel(item.fKey);
            const int32_t keyWidth = key.empty() ? 0 : TextWidth(key);
            int32_t access = -1;
            const std::u16string text = ShownMenuText(FromBuffer(item.fText, 256), &access);
            // What is left for the text once the key has its place. In a menu 194 wide with a key
            // of 30 this is 194 - 24 - 54 = 116, enough for the text of 100 that Size measured.
            const int32_t room = s.width - 24 - (keyWidth ? keyWidth + kKeyGap : 0);
            DrawText(s, 20, top + 3, text, color, room);
            if (access >= 0) {
                // The underline starts where the text before the access key ends. It is cut at the
                // end of the text's room and left out when the character lies wholly beyond it.
                const int32_t left = 20 + TextWidth(text.substr(0, size_t(access)));
                const int32_t right = std::min(left + TextWidth(text.substr(size_t(access), 1)), 20 + room);
                if (left < right)
                    FillRect(s, {left, top + 3 + kTextHeight, right, top + 4 + kTextHeight}, color);
            }
            if (keyWidth)
                DrawText(s, s.width - 12 - keyWidth, top + 3, key, color, keyWidth);
        }
        top += h;
    }
}

void CPopupMenuWindow::Mouse(const CInputEvent& event)
{
    const int32_t index = ItemAt(event.fY);
    if (event.fType == CInputEvent::kMouseMove) {
        // A menu that opens under a resting pointer keeps the item the keyboard has until the
        // pointer really moves.
        const bool moved = fPointerSeen && (event.fX != fPointerX || event.fY != fPointerY);
        fPointerSeen = true;
        fPointerX = event.fX;
        fPointerY = event.fY;
        // Off the rows the index is -1, which takes the highlight away.
        if (moved)
            fHot = index;
    }
    // The release chooses, not the press; over a separator or a disabled item it leaves the menu
    // open.
    if (event.fType == CInputEvent::kMouseUp && index >= 0 && IsSelectable(fItems[size_t(index)]))
        Finish(index);
}

int32_t CPopupMenuWindow::AccessItem(uint32_t code) const
{
    // The access key is compared as a single UTF-16 unit, so a code past 0xFFFF could match only
    // by being cut short.
    if (code == 0 || code > 0xFFFF)
        return -1;
    for (size_t i = 0; i < fItems.size(); ++i) {
        int32_t access = -1;
        const std::u16string text = ShownMenuText(FromBuffer(fItems[i].fText, 256), &access);
        // When two items share an access key, the first selectable one wins.
        if (access >= 0 && IsSelectable(fItems[i]) && Folded(text[size_t(access)]) == Folded(char16_t(code)))
            return int32_t(i);
    }
    return -1;
}

void CPopupMenuWindow::Key(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kKeyDown)
        return;
    const int32_t n = int32_t(fItems.size());
    if (event.fCode == kKeyEscape) {
        Dismiss();
    } else if (fInMenuBar && (event.fCode == kKeyLeft || event.fCode == kKeyRight)) {
        Finish(event.fCode == kKeyLeft ? kPopupPreviousMenu : kPopupNextMenu);
    } else if ((event.fCode == kKeyReturn || event.fCode == kKeyEnter) && fHot >= 0) {
        Finish(fHot);
    } else if (const int32_t chosen = AccessItem(event.fCode); chosen >= 0) {
        Finish(chosen);
    } else if (event.fCode == kKeyDown || event.fCode == kKeyUp) {
        // At most n steps, so a menu with nothing selectable still ends the loop, and an empty one
        // never reaches the division by n. With no highlight, fHot is -1: Down starts at the first
        // row and Up at the last.
        for (int32_t step = 0; step < n; ++step) {
            fHot = event.fCode == kKeyDown ? (fHot + 1) % n : (fHot <= 0 ? n - 1 : fHot - 1);
            if (IsSelectable(fItems[size_t(fHot)]))
                break;
        }
    }
}

} // namespace NSSkarvImpl
