#pragma once
// Menus as the library takes them: flat vectors of 576-byte items, group headers at the top
// level followed by their children. Menus of the program's resources are parsed once and kept.
#include "framework/TResourceID.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSSkarvUtils {

using TMenuItems = std::vector<NSSkarv::TMenuItem>;

// Checked (1) and enabled (2) are the library's flags; this one goes with a key set by SetMenuItemKey.
enum : uint32_t { kMenuItemKeyFlag = 4 };
constexpr uint32_t kNoMenuItem = 0xFFFFFFFFu;
constexpr uint32_t kTopLevel = 0xFFFFFFFFu;

// A separator at the top level.
NSSkarv::TMenuItem MakeEmptyMenuItem();
// The text is cut to 255 units; a null key leaves the key zero.
NSSkarv::TMenuItem MakeMenuItem(uint32_t parentIndex, const std::u16string& text, uint32_t flags, uint32_t commandId,
                                const NSSkarv::TKeySpec* key = nullptr, uint64_t reserved = 0);
NSSkarv::TMenuItem MakeMenuItem(uint32_t parentIndex, const std::u16string& text, uint32_t flags, uint32_t commandId,
                                char16_t key, uint32_t modifierId, NSSkarv::ISkarv* skarv);
std::u16string GetMenuItemText(const NSSkarv::TMenuItem& item);

uint32_t FindMenuItem(const TMenuItems& items, uint32_t commandId);
void SetMenuItemFlags(NSSkarv::TMenuItem& item, uint32_t mask, bool on);
TMenuItems GetMenuItems(NSSkarv::IMenu* menu, uint32_t menuIndex);
void SetMenuItems(NSSkarv::IMenu* menu, uint32_t menuIndex, const TMenuItems& items);

// ---- Menus of the resources
TMenuItems LoadMenu(const NSTrasko::TResourceID& id, std::u16string& title);
TMenuItems LoadMenu(const NSTrasko::TResourceID& id);
// "title;item#k=command;+group+item;-;...": see the menu lists of the resources.
TMenuItems ParseMenuText(const std::u16string& text, std::u16string& title);
std::u16string NextMenuToken(const std::u16string& text, uint64_t& position);

// ---- Editing a list; the item is the first with the command id, none: nothing happens
void SetMenuItemFlag(TMenuItems& items, uint32_t commandId, bool enabled);
void SetMenuItemChecked(TMenuItems& items, uint32_t commandId, bool checked);
void SetMenuItemKey(TMenuItems& items, uint32_t commandId, char16_t key, uint32_t modifierId, bool flag,
                    NSSkarv::ISkarv* skarv);
void SetMenuItemText(TMenuItems& items, uint32_t commandId, std::u16string text);
void ClearMenuItemKeys(TMenuItems& items);
void RemoveMenuItem(TMenuItems& items, uint32_t index);
void InsertMenuItem(TMenuItems& items, uint32_t index, const NSSkarv::TMenuItem& item);
void InsertMenuItems(TMenuItems& items, uint32_t index, const TMenuItems& inserted);
void AddSubmenuItems(TMenuItems& items, uint32_t headerIndex, const TMenuItems& children);
// std::out_of_range for a source index outside the source.
void InsertMenuItemCopy(TMenuItems& items, uint32_t index, const TMenuItems& source, uint32_t sourceIndex, bool enable);
void InsertSeparator(TMenuItems& items, uint32_t index);
void InsertSeparatorIfNeeded(TMenuItems& items, uint32_t index);

} // namespace NSSkarvUtils
