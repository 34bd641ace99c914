#pragma once
// Which key an event is: the program describes the key and the library answers whether the
// event matches it. Library failures are thrown, never answered as false.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvUtils {

bool KeyEventMatches(const NSSkarv::TKeyEvent& event, int32_t codePoint, uint32_t modifierMask);
// Whatever modifiers are held (Enter and digits of the document window).
bool KeyEventMatchesIgnoringModifiers(const NSSkarv::TKeyEvent& event, int32_t codePoint);
bool KeyEventMatchesModifierId(const NSSkarv::TKeyEvent& event, int32_t codePoint, uint32_t modifierId);
// Escape under any combination of Shift, Alt, Control and Meta.
bool IsEscapeKey(const NSSkarv::TKeyEvent& event);
// Backspace or Delete without modifier, or with the modifier id.
bool IsDeleteKey(const NSSkarv::TKeyEvent& event, uint32_t modifierId);

} // namespace NSSkarvUtils
