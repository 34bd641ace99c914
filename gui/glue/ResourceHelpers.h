#pragma once
// Small helpers over the resources and the library: the command-key and keypad tests of the
// document window, menu items from resource texts, and a resource text split at ";".
#include "framework/TResourceID.h"
#include "platform/skarv/Skarv.h"

#include <string>
#include <vector>

namespace NSSkarvUtils {

// The key event is the character with the command modifier (id 4001).
bool IsCommandKeyCharacter(const NSSkarv::TKeyEvent& event, char16_t character);
// The key event is the character's key on the numeric keypad, whatever modifiers (Num Lock among
// them) are held.
bool IsKeypadCharacter(const NSSkarv::TKeyEvent& event, char16_t character);
// A top-level item with the resource's text; enabled (flag 2) when enabled, checked (1) when checked.
NSSkarv::TMenuItem MakeMenuItemFromResource(const NSTrasko::TResourceID& id, uint32_t commandId, bool enabled,
                                            bool checked = false);
// "a;b;;c" gives a, b, an empty piece and c; "a;b;" gives a and b.
std::vector<std::u16string> SplitResourceText(const NSTrasko::TResourceID& id);

} // namespace NSSkarvUtils
