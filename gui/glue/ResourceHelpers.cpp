/*
 * Answers key questions by passing them to the key predicates, and builds menu items and text
 * lists from strings that LoadResourceText fetches anew at each call. A failed lookup throws out
 * of the last two functions before anything is built.
 */
#include "gui/glue/ResourceHelpers.h"

#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceText.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

bool IsCommandKeyCharacter(const TKeyEvent& event, char16_t character)
{
    return KeyEventMatchesModifierId(event, character, kModifierIdCommand);
}

bool IsKeypadCharacter(const TKeyEvent& event, char16_t character)
{
    return event.fKey.fKeypad != 0 && KeyEventMatchesIgnoringModifiers(event, character);
}

TMenuItem MakeMenuItemFromResource(const NSTrasko::TResourceID& id, uint32_t commandId, bool enabled, bool checked)
{
    // The two flags are different bits, so adding them equals combining them: enabled and checked
    // give 3.
    const uint32_t flags = (enabled ? uint32_t(kMenuItemEnabled) : 0u) + (checked ? uint32_t(kMenuItemChecked) : 0u);
    return MakeMenuItem(kTopLevel, LoadResourceText(id), flags, commandId);
}

std::vector<std::u16string> SplitResourceText(const NSTrasko::TResourceID& id)
{
    const std::u16string text = LoadResourceText(id);
    std::vector<std::u16string> pieces;
    size_t start = 0;
    for (size_t semicolon = text.find(u';'); semicolon != std::u16string::npos; semicolon = text.find(u';', start)) {
        pieces.push_back(text.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    // After a final ";" start equals the size, so no empty last piece is added; an empty text
    // gives an empty list.
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace NSSkarvUtils
