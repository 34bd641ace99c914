/*
 * Builds menus from resource text and edits them as flat lists, in which a submenu entry names its
 * header by the header's index in the same list. ParseMenuText produces such a list, LoadMenu
 * caches it by resource and hands out copies, and SetMenuItems passes an edited copy to the
 * library. Any change that shifts positions must also renumber the parent indices, as the insert
 * and remove functions do; a bare insert or erase on the vector would leave entries under the
 * wrong header.
 */
#include "gui/glue/Menus.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "base/TextFormatting.h"
#include "framework/TextEditing.h"
#include "framework/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

// One less than the 256 units of the text field, which leaves room for the terminator.
constexpr size_t kMenuTextUnits = 255;

struct TCachedMenu
{
    TMenuItems fItems;
    std::u16string fTitle;
};

std::map<NSTrasko::TResourceID, TCachedMenu>& MenuCache()
{
    // Created on first use; entries are not removed, so each menu text is parsed once per resource
    // identifier.
    static std::map<NSTrasko::TResourceID, TCachedMenu> cache;
    return cache;
}

void PutText(TMenuItem& item, const std::u16string& text)
{
    // Clearing the whole field first removes the rest of a longer old text and terminates the new
    // one. Text beyond 255 units is cut off.
    std::memset(item.fText, 0, sizeof item.fText);
    std::copy_n(text.data(), std::min(text.size(), kMenuTextUnits), item.fText);
}

TMenuItem* FindItem(TMenuItems& items, uint32_t commandId)
{
    // The pointer leads into the vector, so it is good just until the next insertion or removal.
    const uint32_t index = FindMenuItem(items, commandId);
    return index == kNoMenuItem ? nullptr : &items[index];
}

uint32_t ModifierIdOfDigit(char16_t digit)
{
    switch (digit) {
    case u'0':
        return kModifierIdNone;
    case u'2':
        return kModifierIdCommandShift;
    case u'3':
        return kModifierIdCommandAlt;
    case u'4':
        return kModifierIdShift;
    // Any other character, u'1' included, stands for the plain command modifier.
    default:
        return kModifierIdCommand;
    }
}

} // namespace

TMenuItem MakeEmptyMenuItem()
{
    TMenuItem item;
    std::memset(&item, 0, sizeof item);
    // Index 0 can be a real header, so the top level has to be written explicitly after the zero
    // fill.
    item.fParentIndex = kTopLevel;
    return item;
}

TMenuItem MakeMenuItem(uint32_t parentIndex, const std::u16string& text, uint32_t flags, uint32_t commandId,
                       const TKeySpec* key, uint64_t reserved)
{
    TMenuItem item = MakeEmptyMenuItem();
    item.fParentIndex = parentIndex;
    PutText(item, text);
    item.fFlags = flags;
    if (key)
        std::memcpy(&item.fKey, key, sizeof item.fKey);
    item.fCommandId = commandId;
    item.fReserved = reserved;
    return item;
}

TMenuItem MakeMenuItem(uint32_t parentIndex, const std::u16string& text, uint32_t flags, uint32_t commandId,
                       char16_t key, uint32_t modifierId, ISkarv* skarv)
{
    const TKeySpec spec = MakeKeySpec(skarv, key, modifierId);
    return MakeMenuItem(parentIndex, text, flags, commandId, &spec);
}

std::u16string GetMenuItemText(const TMenuItem& item)
{
    // The search is bounded by the field, so a text without a terminator yields 256 units and does
    // not run on into the next fields.
    const char16_t* end = std::find(item.fText, item.fText + 256, u'\0');
    return std::u16string(item.fText, end);
}

uint32_t FindMenuItem(const TMenuItems& items, uint32_t commandId)
{
    // The first match wins. Headers, separators and entries without a number all carry command 0,
    // so a search for 0 finds whichever of them comes first.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].fCommandId == commandId)
            return uint32_t(i);
    return kNoMenuItem;
}

void SetMenuItemFlags(TMenuItem& item, uint32_t mask, bool on)
{
    if (on)
        item.fFlags |= mask;
    else
        item.fFlags &= ~mask;
}

TMenuItems GetMenuItems(IMenu* menu, uint32_t menuIndex)
{
    uint32_t count = 0;
    CheckSkarvResult(menu->GetItemCount(menuIndex, &count));
    if (count == 0)
        return {};
    TMenuItems items(count, MakeEmptyMenuItem());
    for (TMenuItem& item : items)
        std::memset(&item, 0, sizeof item);
    // The library takes the buffer size in bytes, not in items.
    CheckSkarvResult(menu->GetItems(menuIndex, items.data(), uint32_t(count * sizeof(TMenuItem))));
    return items;
}

void SetMenuItems(IMenu* menu, uint32_t menuIndex, const TMenuItems& items)
{
    CheckSkarvResult(menu->SetItems(menuIndex, items.data(), uint32_t(items.size() * sizeof(TMenuItem))));
}

std::u16string NextMenuToken(const std::u16string& text, uint64_t& position)
{
    std::u16string token = NSTrasko::SubstringUpTo(text, position, u";");
    // Advanced by the untrimmed length plus the semicolon, so this has to come before the
    // trimming. After the last token the position lies one past the end of the text, which ends
    // the parser's loop.
    position += token.size() + 1;
    NSTrasko::TrimLeadingChars(token, u" \t\r\n");
    return token;
}

// The title comes first, then entries separated by semicolons. "File;Open#O=10;+Recent+One=20;-"
// gives the title File, item 0 Open with key O and command 10, item 1 the header Recent, item 2
// One with parent 1 and command 20, and item 3 a top-level separator.
TMenuItems ParseMenuText(const std::u16string& text, std::u16string& title)
{
    TMenuItems items;
    uint64_t position = 0;
    std::u16string group;
    uint32_t header = kTopLevel;
    title = NSTrasko::SubstringUpTo(NextMenuToken(text, position), 0, u"?~");
    ISkarv* skarv = GetSkarv();
    while (position < text.size()) {
        const std::u16string token = NextMenuToken(text, position);
        std::u16string itemText = NSTrasko::SubstringUpTo(token, 0, u"#=?~");
        if (!itemText.empty() && itemText[0] == u'+') {
            // With no second plus sign the name serves twice: "+Recent" makes a header Recent and
            // an entry Recent beneath it.
            const size_t close = itemText.find(u'+', 1);
            const std::u16string name =
                itemText.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
            if (close != std::u16string::npos)
                itemText = itemText.substr(close + 1);
            else
                itemText = name;
            // Neighbouring entries with the same group name share one header. A plain entry
            // between them clears the group, so the name then starts a new header.
            if (name != group) {
                header = uint32_t(items.size());
                items.push_back(MakeMenuItem(kTopLevel, name, kMenuItemEnabled, 0));
                group = name;
            }
        } else if (header != kTopLevel) {
            header = kTopLevel;
            group.clear();
        }
        // A plain "-" has already closed the open group above, while "+Recent+-" puts the
        // separator inside the submenu.
        if (itemText == u"-") {
            TMenuItem separator = MakeEmptyMenuItem();
            separator.fParentIndex = header;
            items.push_back(separator);
            continue;
        }
        uint32_t modifierId = kModifierIdNone;
        char16_t key = 0;
        if (const size_t hash = token.find(u'#'); hash != std::u16string::npos) {
            modifierId = kModifierIdCommand;
            // Without an equals sign the key part runs to the end of the token.
            const size_t equals = std::min(token.find(u'='), token.size());
            if (equals > hash && equals - hash - 1 >= 2) {
                // Two or more characters after the hash mean a modifier digit and then the key:
                // "#2S=5" is S with command and shift, while "#S=5" is S with command alone.
                modifierId = ModifierIdOfDigit(token[hash + 1]);
                key = token[hash + 2];
            } else if (hash + 1 < token.size()) {
                key = token[hash + 1];
            }
        }
        // Stays 0 when the number is missing or cannot be read.
        uint32_t command = 0;
        if (const size_t equals = token.find(u'='); equals != std::u16string::npos) {
            int64_t value = 0;
            if (NSTextPackage::TextToInteger(token.substr(equals + 1), &value))
                command = uint32_t(value);
        }
        // Entries start without the enabled flag, unlike the headers above; SetMenuItemFlag
        // switches them on by command.
        if (key != 0) {
            const TKeySpec spec = MakeKeySpec(skarv, key, modifierId);
            items.push_back(MakeMenuItem(header, itemText, 0, command, &spec));
        } else {
            items.push_back(MakeMenuItem(header, itemText, 0, command));
        }
    }
    return items;
}

TMenuItems LoadMenu(const NSTrasko::TResourceID& id, std::u16string& title)
{
    auto& cache = MenuCache();
    if (const auto found = cache.find(id); found != cache.end()) {
        title = found->second.fTitle;
        // Returned as a copy, so the caller's edits do not reach the cached menu.
        return found->second.fItems;
    }
    TCachedMenu menu;
    menu.fItems = ParseMenuText(LoadMenuText(id), menu.fTitle);
    title = menu.fTitle;
    // Copied before the menu is moved into the cache. If loading or parsing throws, nothing has
    // been stored and the next call tries again.
    TMenuItems items = menu.fItems;
    cache.emplace(id, std::move(menu));
    return items;
}

TMenuItems LoadMenu(const NSTrasko::TResourceID& id)
{
    std::u16string title;
    return LoadMenu(id, title);
}

void SetMenuItemFlag(TMenuItems& items, uint32_t commandId, bool enabled)
{
    // A command that is not in the list is ignored without notice.
    if (TMenuItem* item = FindItem(items, commandId))
        SetMenuItemFlags(*item, kMenuItemEnabled, enabled);
}

void SetMenuItemChecked(TMenuItems& items, uint32_t commandId, bool checked)
{
    if (TMenuItem* item = FindItem(items, commandId))
        SetMenuItemFlags(*item, kMenuItemChecked, checked);
}

void SetMenuItemKey(TMenuItems& items, uint32_t commandId, char16_t key, uint32_t modifierId, bool flag, ISkarv* skarv)
{
    if (TMenuItem* item = FindItem(items, commandId)) {
        const TKeySpec spec = MakeKeySpec(skarv, key, modifierId);
        std::memcpy(&item->fKey, &spec, sizeof item->fKey);
        SetMenuItemFlags(*item, kMenuItemKeyFlag, flag);
    }
}

void SetMenuItemText(TMenuItems& items, uint32_t commandId, std::u16string text)
{
    if (TMenuItem* item = FindItem(items, commandId))
        PutText(*item, text);
}

void ClearMenuItemKeys(TMenuItems& items)
{
    for (TMenuItem& item : items)
        std::memset(&item.fKey, 0, sizeof item.fKey);
}

void RemoveMenuItem(TMenuItems& items, uint32_t index)
{
    if (index >= items.size())
        return;
    items.erase(items.begin() + index);
    // Headers behind the gap have moved down by one. Removing index 1 shifts a header from 3 to 2,
    // and its child's parent index follows. Scanning from the gap on relies on children standing
    // after their header.
    for (size_t i = index; i < items.size(); ++i)
        if (items[i].fParentIndex != kTopLevel && items[i].fParentIndex > index)
            --items[i].fParentIndex;
}

void InsertMenuItem(TMenuItems& items, uint32_t index, const TMenuItem& item)
{
    index = std::min<uint32_t>(index, uint32_t(items.size()));
    items.insert(items.begin() + index, item);
    // The item that stood at the index has moved as well, hence the "at or above" test. The new
    // item's own parent is left alone, so it must already count positions as they are after the
    // insertion.
    for (size_t i = size_t(index) + 1; i < items.size(); ++i)
        if (items[i].fParentIndex != kTopLevel && items[i].fParentIndex >= index)
            ++items[i].fParentIndex;
}

void InsertMenuItems(TMenuItems& items, uint32_t index, const TMenuItems& inserted)
{
    index = std::min<uint32_t>(index, uint32_t(items.size()));
    items.insert(items.begin() + index, inserted.begin(), inserted.end());
    const size_t end = size_t(index) + inserted.size();
    for (size_t i = index; i < items.size(); ++i) {
        uint32_t& parent = items[i].fParentIndex;
        if (parent == kTopLevel)
            continue;
        // Parents within the inserted block count from the block's start: a child with parent 0
        // inserted at 5 gets parent 5. Later items are shifted by the block's length if their
        // header moved.
        if (i < end)
            parent += index;
        else if (parent >= index)
            parent += uint32_t(inserted.size());
    }
}

void AddSubmenuItems(TMenuItems& items, uint32_t headerIndex, const TMenuItems& children)
{
    if (headerIndex >= items.size())
        return;
    size_t at = size_t(headerIndex) + 1;
    for (TMenuItem child : children) {
        // The given parent is overwritten, so the children go in as one level directly behind the
        // header, ahead of those already there.
        child.fParentIndex = headerIndex;
        items.insert(items.begin() + at++, child);
    }
    // The header itself has not moved, so its earlier children keep their index, and just parents
    // beyond it are shifted.
    for (size_t i = at; i < items.size(); ++i)
        if (items[i].fParentIndex != kTopLevel && items[i].fParentIndex > headerIndex)
            items[i].fParentIndex += uint32_t(children.size());
}

void InsertMenuItemCopy(TMenuItems& items, uint32_t index, const TMenuItems& source, uint32_t sourceIndex, bool enable)
{
    // An index outside the source throws std::out_of_range. The copy is taken before the
    // insertion, so the source may be the same list, and it keeps the parent index it had there.
    TMenuItem item = source.at(sourceIndex);
    if (enable)
        item.fFlags |= kMenuItemEnabled;
    InsertMenuItem(items, index, item);
}

void InsertSeparator(TMenuItems& items, uint32_t index) { InsertMenuItem(items, index, MakeEmptyMenuItem()); }

void InsertSeparatorIfNeeded(TMenuItems& items, uint32_t index)
{
    if (index != 0 && !items.empty() && items.back().fText[0] == 0)
        return;
    InsertSeparator(items, index);
}

} // namespace NSSkarvUtils
