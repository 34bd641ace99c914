/*
 * Keeps the program's menus and builds from them, on each request, what the window shows.
 * ShownItems adds the library's own entries to a copy, so GetItems and SetItems deal with the
 * program's items alone. An empty title hides a menu from ShownMenus, and through it from the
 * command search, the layout, the access keys and the painting. Two numberings are in use: the
 * fixed menu index, and the place among the shown menus that AccessMenu returns.
 */
#include "platform/skarv/SkarvMenuBar.h"

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvPopupMenu.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

namespace {

TMenuItem StandardItem(const char16_t* text, uint32_t command, bool enabled, const std::vector<uint32_t>& checked)
{
    TMenuItem item{};
    item.fParentIndex = kMenuTopLevel;
    CopyToBuffer(item.fText, 256, text);
    item.fFlags = enabled ? uint32_t(kMenuItemEnabled) : 0u;
    if (std::find(checked.begin(), checked.end(), command) != checked.end())
        item.fFlags |= kMenuItemChecked;
    item.fCommandId = command;
    return item;
}

// With no text, flags or command set, the item stays a plain zeroed entry; FindCommand relies on
// the empty text to pass over it.
TMenuItem Separator()
{
    TMenuItem item{};
    item.fParentIndex = kMenuTopLevel;
    return item;
}

// Folds ASCII capitals only; other characters have to match exactly.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

} // namespace

CMenuBar::CMenuBar()
{
    fMenus[0].fTitle = u"_File";
    fMenus[1].fTitle = u"_Edit";
    fMenus[9].fTitle = u"_Help";
}

uint32_t CMenuBar::GetItemCount(uint32_t menuIndex, uint32_t* count)
{
    if (menuIndex >= kMenuCount || !count)
        return kSkarvInvalidArgument;
    *count = uint32_t(fMenus[menuIndex].fItems.size());
    return kSkarvSuccess;
}

uint32_t CMenuBar::GetItems(uint32_t menuIndex, TMenuItem* items, uint32_t byteSize)
{
    if (menuIndex >= kMenuCount || (byteSize && !items) || byteSize % sizeof(TMenuItem))
        return kSkarvInvalidArgument;
    const auto& list = fMenus[menuIndex].fItems;
    // A smaller buffer gets the first items that fit and still succeeds, so callers size it with
    // GetItemCount.
    const size_t n = std::min<size_t>(list.size(), byteSize / sizeof(TMenuItem));
    if (n)
        std::memcpy(items, list.data(), n * sizeof(TMenuItem));
    return kSkarvSuccess;
}

uint32_t CMenuBar::SetItems(uint32_t menuIndex, const TMenuItem* items, uint32_t byteSize)
{
    if (menuIndex >= kMenuCount || (byteSize && !items) || byteSize % sizeof(TMenuItem))
        return kSkarvInvalidArgument;
    const size_t n = byteSize / sizeof(TMenuItem);
    // Works on a copy and stores it only after every item has passed, so a rejected list leaves
    // the old menu in place.
    std::vector<TMenuItem> list(items, items + n);
    for (TMenuItem& item : list) {
        item.fText[255] = 0; // never trust a missing terminator
        // A parent is a position in this same list, so it must lie below the item count unless the
        // item is top level.
        if (item.fParentIndex != kMenuTopLevel && item.fParentIndex >= n)
            return kSkarvInvalidArgument;
    }
    fMenus[menuIndex].fItems = std::move(list);
    return kSkarvSuccess;
}

uint32_t CMenuBar::SetMenuTitle(uint32_t menuIndex, const char16_t* title)
{
    if (menuIndex >= kMenuCount || !title)
        return kSkarvInvalidArgument;
    fMenus[menuIndex].fTitle = FromBuffer(title, 256);
    return kSkarvSuccess;
}

uint32_t CMenuBar::GetStandardItemFlags(uint32_t flags[5])
{
    if (!flags)
        return kSkarvInvalidArgument;
    std::copy(fStandardFlags, fStandardFlags + 5, flags);
    return kSkarvSuccess;
}

uint32_t CMenuBar::SetStandardItemFlags(const uint32_t flags[5])
{
    if (!flags)
        return kSkarvInvalidArgument;
    std::copy(flags, flags + 5, fStandardFlags);
    return kSkarvSuccess;
}

std::vector<TMenuItem> CMenuBar::ShownItems(uint32_t menuIndex) const
{
    if (menuIndex >= kMenuCount)
        return {};
    // The additions go at the end, so the parent positions in the program's items stay valid. The
    // flags are not in menu order: 0 is Exit, 1 About and 2 Preferences.
    std::vector<TMenuItem> items = fMenus[menuIndex].fItems;
    // The library's own items: Exit closes the File menu, Preferences ends Edit, About ends Help.
    if (menuIndex == 0) {
        items.push_back(Separator());
        items.push_back(StandardItem(u"Exit", kCommandQuit, fStandardFlags[0] != 0, fCheckedCommands));
    } else if (menuIndex == 1) {
        items.push_back(Separator());
        items.push_back(
            StandardItem(u"Preferences\u2026", kCommandPreferences, fStandardFlags[2] != 0, fCheckedCommands));
    } else if (menuIndex == 9) {
        items.push_back(Separator());
        items.push_back(StandardItem(u"About\u2026", kCommandAbout, fStandardFlags[1] != 0, fCheckedCommands));
    }
    return items;
}

void CMenuBar::SetStandardChecked(uint32_t command, bool checked)
{
    // Removing the command first keeps it in the list at most once, however often it is checked.
    fCheckedCommands.erase(std::remove(fCheckedCommands.begin(), fCheckedCommands.end(), command),
                           fCheckedCommands.end());
    if (checked)
        fCheckedCommands.push_back(command);
}

std::vector<uint32_t> CMenuBar::ShownMenus() const
{
    std::vector<uint32_t> shown;
    for (uint32_t i = 0; i < kMenuCount; ++i)
        if (!fMenus[i].fTitle.empty())
            shown.push_back(i);
    return shown;
}

bool CMenuBar::FindCommand(uint32_t command, TMenuItem& found) const
{
    // Goes through shown menus only, so a command in an untitled menu is not found. The text test
    // keeps command 0 from matching a separator.
    for (uint32_t index : ShownMenus())
        for (const TMenuItem& item : ShownItems(index))
            if (item.fCommandId == command && item.fText[0]) {
                // Copied out because ShownItems returns a temporary list that is gone after the
                // loop.
                found = item;
                return true;
            }
    return false;
}

std::vector<std::pair<uint32_t, TIntRect>> CMenuBar::TitleRects() const
{
    std::vector<std::pair<uint32_t, TIntRect>> rects;
    int32_t x = 4;
    for (uint32_t index : ShownMenus()) {
        // The 16 extra pixels are 8 on each side of the text, and Paint draws at left + 8 to
        // match. A text 30 wide gives a first title from 4 to 50, and the next starts at 50.
        const int32_t w = TextWidth(ShownMenuText(fMenus[index].fTitle)) + 16;
        rects.push_back({index, {x, 0, x + w, kMenuBarHeight}});
        x += w;
    }
    return rects;
}

int32_t CMenuBar::AccessMenu(uint32_t code) const
{
    // Larger codes would be cut to 16 bits by the cast below: 0x10046 would pass for 'F'.
    if (code == 0 || code > 0xFFFF)
        return -1;
    const std::vector<uint32_t> shown = ShownMenus();
    for (size_t i = 0; i < shown.size(); ++i) {
        int32_t access = -1;
        const std::u16string title = ShownMenuText(fMenus[shown[i]].fTitle, &access);
        // The first match wins when two titles share a key. The result is a place, not a menu
        // index: with the initial titles, 'h' gives 2 although that menu's index is 9.
        if (access >= 0 && Folded(title[size_t(access)]) == Folded(char16_t(code)))
            return int32_t(i);
    }
    return -1;
}

void CMenuBar::Paint(const PixelSurface& s) const
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    FillRect(s, {0, s.height - 1, s.width, s.height}, kColorShadow);
    for (const auto& [index, r] : TitleRects()) {
        // fOpenMenu holds a menu index, not a place; -1 equals no index, so nothing is
        // highlighted.
        const bool open = int32_t(index) == fOpenMenu;
        // The highlight stops two rows above the strip's bottom, which leaves the shadow line
        // visible.
        if (open)
            FillRect(s, {r.left, r.top + 1, r.right, r.bottom - 2}, kColorHighlight);
        const uint32_t color = open ? kColorHighlightText : kColorText;
        int32_t access = -1;
        const std::u16string title = ShownMenuText(fMenus[index].fTitle, &access);
        DrawText(s, r.left + 8, 3, title, color);
        // A title without an access key leaves this at -1 and gets no underline.
        if (access >= 0) {
            // The access key underlined, as in the menus themselves.
            const int32_t left = r.left + 8 + TextWidth(title.substr(0, size_t(access)));
            // One pixel high, just below the text, and as wide as the key's own character.
            FillRect(s, {left, 3 + kTextHeight, left + TextWidth(title.substr(size_t(access), 1)), 4 + kTextHeight},
                     color);
        }
    }
}

} // namespace NSSkarvImpl
