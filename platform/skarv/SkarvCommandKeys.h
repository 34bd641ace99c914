// Which character a key held with Ctrl, Alt or the system key commands, whatever keyboard layout is
// in use: the letter a Latin keyboard has on it, as desktop programs answer their shortcuts.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace NSSkarvImpl {

// A character key's characters in each group (layout) of the keyboard map, 0 where it has none.
struct TKeySymbols
{
    static constexpr uint32_t kMaxGroups = 4;
    uint32_t fPlain[kMaxGroups]{};   // without Shift
    uint32_t fShifted[kMaxGroups]{}; // with Shift
    uint32_t fGroups{0};             // the groups the key has
    uint32_t fActive{0};             // the group in use
};

// The keyboard map's name of a key's place ("AD09" for the key the US layout has O on); nullptr for
// a key of no place among the characters.
const char* KeyPlaceName(SDL_Scancode key);

// What the US layout types at a key's place without Shift; 0 for a key of no such place.
uint32_t UsCharacterAt(SDL_Scancode key);

// The character a keysym of the keyboard map types; 0 for none (a dead key, a modifier).
uint32_t KeysymCharacter(uint32_t keysym);

// A key's symbols as SDL alone gives them, on a display whose keyboard map is not read: one group,
// SDL's symbol and its ASCII capital.
TKeySymbols SdlKeySymbols(uint32_t symbol);

// The character a key commands: on the digit row its digit (as SDL names those keys in every
// layout); else its character in the group in use when that is Latin; else its character in the
// first group where that is Latin; else the US layout's at its place; else its own. 0 when it has
// none of these.
uint32_t CommandCharacter(const TKeySymbols& key, SDL_Scancode place);

// Whether text a key typed is its own character, with or without Shift, in the group in use: with
// the right Alt held, that Alt then chose no third level (a layout without AltGr) and is Alt.
bool TypesOwnCharacter(const TKeySymbols& key, uint32_t typed);

} // namespace NSSkarvImpl
