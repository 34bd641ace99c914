#pragma once

// The menu bar of a document window: the program's menus plus the library's
// standard items, drawn by the library in a strip above the content.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/skarv/Skarv.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

constexpr int32_t kMenuBarHeight = 20;

class CMenuBar final : public IMenu
{
public:
    CMenuBar();
    uint32_t GetItemCount(uint32_t menuIndex, uint32_t* count) override;
    uint32_t GetItems(uint32_t menuIndex, TMenuItem* items, uint32_t byteSize) override;
    uint32_t SetItems(uint32_t menuIndex, const TMenuItem* items, uint32_t byteSize) override;
    uint32_t SetMenuTitle(uint32_t menuIndex, const char16_t* title) override;
    uint32_t GetStandardItemFlags(uint32_t flags[5]) override;
    uint32_t SetStandardItemFlags(const uint32_t flags[5]) override;

    static constexpr uint32_t kMenuCount = 10;
    // The items shown for menu i: the program's items plus the library's standard items.
    std::vector<TMenuItem> ShownItems(uint32_t menuIndex) const;
    // The menus that have a title, in order.
    std::vector<uint32_t> ShownMenus() const;
    // The shown item with the command, or null.
    bool FindCommand(uint32_t command, TMenuItem& item) const;
    // Title positions in the strip, in menu order.
    std::vector<std::pair<uint32_t, TIntRect>> TitleRects() const;
    // The place (in TitleRects' order) of the menu whose title's access key ("_F" in "_File") is
    // the character, whatever its case; -1 for none.
    int32_t AccessMenu(uint32_t code) const;
    // The menu shown open (its title highlighted), or -1.
    void SetOpenMenu(int32_t menuIndex) { fOpenMenu = menuIndex; }
    void Paint(const PixelSurface& strip) const;
    // The check mark of one of the library's own items (quit, about, preferences).
    void SetStandardChecked(uint32_t command, bool checked);

private:
    struct CMenu
    {
        std::u16string fTitle;
        std::vector<TMenuItem> fItems;
    };
    CMenu fMenus[kMenuCount];
    uint32_t fStandardFlags[5]{1, 1, 1, 1, 1};
    int32_t fOpenMenu{-1};
    std::vector<uint32_t> fCheckedCommands;
};

} // namespace NSSkarvImpl
