#pragma once

// The library's popup menu window: one row per item, separators, checks, access keys.

#include <string>
#include <vector>

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CPopupMenuWindow final : public CSmallWindow
{
public:
    // current: the item highlighted at first (-1: none); in the menu bar, Left and Right close the
    // menu for its neighbour (answers kPopupPreviousMenu, kPopupNextMenu).
    explicit CPopupMenuWindow(std::vector<NSSkarv::TMenuItem> items, int32_t current = -1, bool inMenuBar = false);

    static NSSkarv::TIntPoint Size(const std::vector<NSSkarv::TMenuItem>& items);
    static bool IsSelectable(const NSSkarv::TMenuItem& item);

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

private:
    int32_t ItemAt(int32_t y) const;
    // The selectable item whose access key is the character; -1 for none.
    int32_t AccessItem(uint32_t code) const;

    std::vector<NSSkarv::TMenuItem> fItems;
    int32_t fHot{-1};
    bool fInMenuBar{false};
    bool fPointerSeen{false}; // where the pointer was at the last motion
    int32_t fPointerX{0};
    int32_t fPointerY{0};
};

// An item's text as a menu shows it: "_" marks the access key, the character after it, and
// goes ("__" shows one "_"); accessIndex gets the access key's index in the result, or -1.
std::u16string ShownMenuText(const std::u16string& text, int32_t* accessIndex = nullptr);

// The key equivalent as a menu shows it ("Ctrl+Shift+S", "F5", "Del"); empty for none.
std::u16string KeyLabel(const NSSkarv::TMenuKey& key);

} // namespace NSSkarvImpl
