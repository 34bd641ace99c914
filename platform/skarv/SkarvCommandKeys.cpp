/*
 * Works out which character a key stands for in a shortcut, from the characters its layouts give
 * it and from its place on the keyboard. One table ties SDL scancodes to XKB key names and US
 * characters, and both lookups by scancode read it. CommandCharacter prefers what the layouts say
 * and falls back on that table. It shares with TypesOwnCharacter the rule by which the group in
 * use is picked.
 */
#include "platform/skarv/SkarvCommandKeys.h"

#include <xkbcommon/xkbcommon.h>

namespace NSSkarvImpl {

namespace {

struct TKeyPlace
{
    SDL_Scancode fKey;
    const char* fName;
    char fUs;
};

// Place searches this list by scancode. A key missing here has no name and no US character, so
// only its layout groups can give it a command.
constexpr TKeyPlace kPlaces[] = {
    {SDL_SCANCODE_GRAVE, "TLDE", '`'},
    {SDL_SCANCODE_1, "AE01", '1'},
    {SDL_SCANCODE_2, "AE02", '2'},
    {SDL_SCANCODE_3, "AE03", '3'},
    {SDL_SCANCODE_4, "AE04", '4'},
    {SDL_SCANCODE_5, "AE05", '5'},
    {SDL_SCANCODE_6, "AE06", '6'},
    {SDL_SCANCODE_7, "AE07", '7'},
    {SDL_SCANCODE_8, "AE08", '8'},
    {SDL_SCANCODE_9, "AE09", '9'},
    {SDL_SCANCODE_0, "AE10", '0'},
    {SDL_SCANCODE_MINUS, "AE11", '-'},
    {SDL_SCANCODE_EQUALS, "AE12", '='},
    {SDL_SCANCODE_Q, "AD01", 'q'},
    {SDL_SCANCODE_W, "AD02", 'w'},
    {SDL_SCANCODE_E, "AD03", 'e'},
    {SDL_SCANCODE_R, "AD04", 'r'},
    {SDL_SCANCODE_T, "AD05", 't'},
    {SDL_SCANCODE_Y, "AD06", 'y'},
    {SDL_SCANCODE_U, "AD07", 'u'},
    {SDL_SCANCODE_I, "AD08", 'i'},
    {SDL_SCANCODE_O, "AD09", 'o'},
    {SDL_SCANCODE_P, "AD10", 'p'},
    {SDL_SCANCODE_LEFTBRACKET, "AD11", '['},
    {SDL_SCANCODE_RIGHTBRACKET, "AD12", ']'},
    {SDL_SCANCODE_BACKSLASH, "BKSL", '\\'},
    {SDL_SCANCODE_A, "AC01", 'a'},
    {SDL_SCANCODE_S, "AC02", 's'},
    {SDL_SCANCODE_D, "AC03", 'd'},
    {SDL_SCANCODE_F, "AC04", 'f'},
    {SDL_SCANCODE_G, "AC05", 'g'},
    {SDL_SCANCODE_H, "AC06", 'h'},
    {SDL_SCANCODE_J, "AC07", 'j'},
    {SDL_SCANCODE_K, "AC08", 'k'},
    {SDL_SCANCODE_L, "AC09", 'l'},
    {SDL_SCANCODE_SEMICOLON, "AC10", ';'},
    {SDL_SCANCODE_APOSTROPHE, "AC11", '\''},
    {SDL_SCANCODE_NONUSBACKSLASH, "LSGT", '<'},
    {SDL_SCANCODE_Z, "AB01", 'z'},
    {SDL_SCANCODE_X, "AB02", 'x'},
    {SDL_SCANCODE_C, "AB03", 'c'},
    {SDL_SCANCODE_V, "AB04", 'v'},
    {SDL_SCANCODE_B, "AB05", 'b'},
    {SDL_SCANCODE_N, "AB06", 'n'},
    {SDL_SCANCODE_M, "AB07", 'm'},
    {SDL_SCANCODE_COMMA, "AB08", ','},
    {SDL_SCANCODE_PERIOD, "AB09", '.'},
    {SDL_SCANCODE_SLASH, "AB10", '/'},
};

const TKeyPlace* Place(SDL_Scancode key)
{
    for (const TKeyPlace& place : kPlaces)
        if (place.fKey == key)
            return &place;
    return nullptr;
}

// A letter or sign of a Latin keyboard: ASCII, Latin-1 and the Latin Extended letters.
bool IsLatin(uint32_t c) { return (c > 0x20 && c < 0x7F) || (c > 0xA0 && c < 0x250); }

// The group of the key that the group in use picks: a key with fewer groups wraps round them.
uint32_t ActiveGroup(const TKeySymbols& key)
{
    // Capped at the size of the symbol arrays, so the index stays inside them. A key with 2 groups
    // while group 3 is in use gives 3 % 2 = group 1.
    const uint32_t groups = key.fGroups < TKeySymbols::kMaxGroups ? key.fGroups : TKeySymbols::kMaxGroups;
    return groups == 0 ? 0 : key.fActive % groups;
}

} // namespace

const char* KeyPlaceName(SDL_Scancode key)
{
    const TKeyPlace* place = Place(key);
    return place ? place->fName : nullptr;
}

uint32_t UsCharacterAt(SDL_Scancode key)
{
    const TKeyPlace* place = Place(key);
    // Through uint8_t, so that a signed char could not widen to a huge value.
    return place ? uint32_t(uint8_t(place->fUs)) : 0;
}

uint32_t KeysymCharacter(uint32_t keysym) { return xkb_keysym_to_utf32(keysym); }

TKeySymbols SdlKeySymbols(uint32_t symbol)
{
    TKeySymbols key;
    key.fGroups = 1;
    key.fPlain[0] = symbol;
    // Only ASCII letters get a capital: 'q' gives 'Q', while '1' or an accented letter stands the
    // same in both slots.
    key.fShifted[0] = symbol >= 'a' && symbol <= 'z' ? symbol - 'a' + 'A' : symbol;
    return key;
}

uint32_t CommandCharacter(const TKeySymbols& key, SDL_Scancode place)
{
    const uint32_t us = UsCharacterAt(place);
    // The digit row comes before the layout: on a French keyboard the key at "AE01" types '&'
    // without Shift but commands '1'.
    if (us >= '0' && us <= '9')
        return us;
    const uint32_t groups = key.fGroups < TKeySymbols::kMaxGroups ? key.fGroups : TKeySymbols::kMaxGroups;
    const uint32_t own = groups ? key.fPlain[ActiveGroup(key)] : 0;
    if (IsLatin(own))
        return own;
    // With US in group 0 and Russian in use in group 1, the key at "AB03" has the Cyrillic 0x441,
    // which is not Latin, so 'c' from group 0 is taken.
    for (uint32_t group = 0; group < groups; ++group)
        if (IsLatin(key.fPlain[group]))
            return key.fPlain[group];
    // A Russian layout alone ends here: the place "AB03" still gives 'c'. A key outside the table
    // gives its own character, or 0.
    return us ? us : own;
}

bool TypesOwnCharacter(const TKeySymbols& key, uint32_t typed)
{
    // An empty slot holds 0, so a typed 0 would otherwise match it.
    if (key.fGroups == 0 || typed == 0)
        return false;
    const uint32_t group = ActiveGroup(key);
    return typed == key.fPlain[group] || typed == key.fShifted[group];
}

} // namespace NSSkarvImpl
