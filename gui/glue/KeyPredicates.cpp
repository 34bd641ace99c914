/*
 * Decides which key an event is by describing the wanted key to the window library and returning
 * its verdict. The predicates all end in Matches, which fills in the specification and makes the
 * call; they differ in the mask and match mode they pass.
 */
#include "gui/glue/KeyPredicates.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

bool Matches(const TKeyEvent& event, int32_t codePoint, uint32_t mask, uint32_t matchMode)
{
    TKeySpec spec{};
    const uint32_t c = uint32_t(codePoint);
    // A code point above 0xFFFF is split into a surrogate pair: 0x1F600 gives D83D DE00. Values
    // beyond 0x10FFFF, negative input included, leave the text empty.
    if (c > 0xFFFF && c <= 0x10FFFF) {
        spec.fText[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        spec.fText[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else if (c <= 0xFFFF) {
        spec.fText[0] = char16_t(c);
    }
    spec.fMask = mask;
    spec.fMatchMode = matchMode;
    uint32_t matches = 0;
    CheckSkarvResult(GetSkarv()->KeyEventMatches(&event, &event.fKey, &spec, &matches));
    return matches != 0;
}

} // namespace

bool KeyEventMatches(const TKeyEvent& event, int32_t codePoint, uint32_t modifierMask)
{
    return Matches(event, codePoint, modifierMask, 0);
}

bool KeyEventMatchesIgnoringModifiers(const TKeyEvent& event, int32_t codePoint)
{
    return Matches(event, codePoint, 0, 1);
}

bool KeyEventMatchesModifierId(const TKeyEvent& event, int32_t codePoint, uint32_t modifierId)
{
    return KeyEventMatches(event, codePoint, GetModifierMask(GetSkarv(), modifierId));
}

bool IsEscapeKey(const TKeyEvent& event)
{
    // The masks 0, 2, 4 up to 30 cover each combination of bits 1 to 4, because match mode 0
    // compares against one given mask at a time.
    for (uint32_t i = 0; i < 16; ++i)
        if (KeyEventMatches(event, kKeyEscape, 2 * i))
            return true;
    return false;
}

bool IsDeleteKey(const TKeyEvent& event, uint32_t modifierId)
{
    if (KeyEventMatchesModifierId(event, kKeyBackspace, kModifierIdNone) ||
        KeyEventMatchesModifierId(event, kKeyDelete, kModifierIdNone))
        return true;
    return modifierId != kModifierIdNone && (KeyEventMatchesModifierId(event, kKeyBackspace, modifierId) ||
                                             KeyEventMatchesModifierId(event, kKeyDelete, modifierId));
}

} // namespace NSSkarvUtils
