// Which character a key commands, for keyboard maps compiled from the system's layouts (xkb-data,
// through xkbcommon) as an X server holds them: the letters printed on Latin keyboards, whatever
// layout is in use.

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "platform/skarv/SkarvCommandKeys.h"

using namespace NSSkarvImpl;

namespace {

struct CContextFree
{
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct CKeymapFree
{
    void operator()(xkb_keymap* map) const { xkb_keymap_unref(map); }
};
using TKeymap = std::unique_ptr<xkb_keymap, CKeymapFree>;

// The keyboard map of a pc105 keyboard with the layouts ("us,ru") and their variants.
TKeymap CompileMap(const std::string& layouts, const std::string& variants = {})
{
    static const std::unique_ptr<xkb_context, CContextFree> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context)
        return nullptr;
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layouts.c_str();
    names.variant = variants.c_str();
    return TKeymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// The key's symbols in each group of the map, as the X backend reads them, with group in use.
TKeySymbols SymbolsIn(xkb_keymap* map, SDL_Scancode key, uint32_t group)
{
    TKeySymbols symbols;
    const char* name = KeyPlaceName(key);
    const xkb_keycode_t code = name ? xkb_keymap_key_by_name(map, name) : XKB_KEYCODE_INVALID;
    if (code == XKB_KEYCODE_INVALID)
        return symbols;
    const uint32_t groups = std::min(xkb_keymap_num_layouts_for_key(map, code), TKeySymbols::kMaxGroups);
    for (uint32_t g = 0; g < groups; ++g) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(map, code, g, 0, &syms) > 0)
            symbols.fPlain[g] = KeysymCharacter(syms[0]);
        if (xkb_keymap_key_get_syms_by_level(map, code, g, 1, &syms) > 0)
            symbols.fShifted[g] = KeysymCharacter(syms[0]);
    }
    symbols.fGroups = groups;
    symbols.fActive = group;
    return symbols;
}

} // namespace

// Each layout's keys command the letter printed on a Latin keyboard: the layout's own when Latin
// (German Z and Y, French A and Q), else the first Latin layout's beside it (German's Y on the key
// of Z beside Russian), else the US one at its place (Russian, Greek, Hebrew, Arabic, Ukrainian
// alone); the digit row its digits, a dead key the US sign at its place.
TEST(CommandKeys, AreTheLatinLettersOfTheLayoutsKeys)
{
    struct Case
    {
        const char* layouts;
        const char* variants;
        uint32_t group;
        SDL_Scancode key;
        uint32_t command;
    } const cases[] = {
        {"us", "", 0, SDL_SCANCODE_O, 'o'},          {"us", "", 0, SDL_SCANCODE_Z, 'z'},
        {"ru", "", 0, SDL_SCANCODE_O, 'o'},          {"ru", "", 0, SDL_SCANCODE_Z, 'z'},
        {"ru", "", 0, SDL_SCANCODE_E, 'e'},          {"ru", "", 0, SDL_SCANCODE_SEMICOLON, ';'},
        {"ru", "", 0, SDL_SCANCODE_SLASH, '.'}, // its own sign, Latin
        {"ru", "", 0, SDL_SCANCODE_1, '1'},          {"us,ru", "", 1, SDL_SCANCODE_O, 'o'},
        {"us,ru", "", 1, SDL_SCANCODE_Z, 'z'},       {"us,ru", "", 1, SDL_SCANCODE_E, 'e'},
        {"us,ru", "", 0, SDL_SCANCODE_Z, 'z'},       {"ru,us", "", 0, SDL_SCANCODE_O, 'o'},
        {"de", "", 0, SDL_SCANCODE_Z, 'y'},          {"de", "", 0, SDL_SCANCODE_Y, 'z'},
        {"de", "", 0, SDL_SCANCODE_SEMICOLON, 0xF6}, // ö
        {"de,ru", "", 1, SDL_SCANCODE_Z, 'y'},       {"de,ru", "", 1, SDL_SCANCODE_Y, 'z'},
        {"ru,de", "", 0, SDL_SCANCODE_Z, 'y'},       {"us,de", "", 1, SDL_SCANCODE_Z, 'y'},
        {"de,us", "", 1, SDL_SCANCODE_Z, 'z'},       {"fr", "", 0, SDL_SCANCODE_Q, 'a'},
        {"fr", "", 0, SDL_SCANCODE_A, 'q'},          {"fr", "", 0, SDL_SCANCODE_SEMICOLON, 'm'},
        {"fr", "", 0, SDL_SCANCODE_1, '1'},          {"fr,ru", "", 1, SDL_SCANCODE_Q, 'a'},
        {"us", "intl", 0, SDL_SCANCODE_E, 'e'},      {"us", "intl", 0, SDL_SCANCODE_APOSTROPHE, '\''}, // a dead key
        {"gr", "", 0, SDL_SCANCODE_E, 'e'},          {"gr", "", 0, SDL_SCANCODE_W, 'w'},
        {"il", "", 0, SDL_SCANCODE_Z, 'z'},          {"ara", "", 0, SDL_SCANCODE_Z, 'z'},
        {"ua", "", 0, SDL_SCANCODE_O, 'o'},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.layouts) + "(" + c.variants + ") group " + std::to_string(c.group) +
                                 " key " + KeyPlaceName(c.key);
        SCOPED_TRACE(name);
        const TKeymap map = CompileMap(c.layouts, c.variants);
        if (!map)
            GTEST_SKIP() << "no keyboard map for " << c.layouts << " (xkb-data missing)";
        EXPECT_EQ(CommandCharacter(SymbolsIn(map.get(), c.key, c.group), c.key), c.command);
    }
}

// What the US layout has at each place named, which a layout without Latin letters commands.
TEST(CommandKeys, TheUsCharactersArePlacedAsTheUsLayoutHasThem)
{
    const TKeymap us = CompileMap("us");
    if (!us)
        GTEST_SKIP() << "no keyboard map for us (xkb-data missing)";
    int places = 0;
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const char* name = KeyPlaceName(SDL_Scancode(key));
        if (!name)
            continue;
        SCOPED_TRACE(name);
        ++places;
        EXPECT_EQ(UsCharacterAt(SDL_Scancode(key)), SymbolsIn(us.get(), SDL_Scancode(key), 0).fPlain[0]);
    }
    EXPECT_EQ(places, 48); // the character keys of a pc105 keyboard
}

// Text a key typed with the right Alt is its own character, with or without Shift, where that Alt
// is no AltGr: so the Alt is Alt. A third-level character (German and French €) is typing.
TEST(CommandKeys, TheRightAltIsAltWhereTheKeyTypesItsOwnCharacter)
{
    struct Case
    {
        const char* layouts;
        uint32_t group;
        SDL_Scancode key;
        uint32_t typed;
        bool own;
    } const cases[] = {
        {"us", 0, SDL_SCANCODE_E, 'e', true},      {"us", 0, SDL_SCANCODE_E, 'E', true},
        {"de", 0, SDL_SCANCODE_E, 0x20AC, false},  {"fr", 0, SDL_SCANCODE_E, 0x20AC, false},
        {"ru", 0, SDL_SCANCODE_E, 0x443, true},    {"ru", 0, SDL_SCANCODE_E, 0x423, true},
        {"us,ru", 1, SDL_SCANCODE_E, 0x443, true}, {"us,ru", 1, SDL_SCANCODE_E, 'e', false},
        {"us,ru", 0, SDL_SCANCODE_E, 'E', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layouts) + " group " + std::to_string(c.group) + " typed " +
                     std::to_string(c.typed));
        const TKeymap map = CompileMap(c.layouts);
        if (!map)
            GTEST_SKIP() << "no keyboard map for " << c.layouts << " (xkb-data missing)";
        EXPECT_EQ(TypesOwnCharacter(SymbolsIn(map.get(), c.key, c.group), c.typed), c.own);
    }
}

// Where the keyboard map is not read (a display other than X), SDL's symbol decides: a Latin one
// as it is, another the US letter at the key's place, and a key of no place its own symbol. Shift
// with the key types its ASCII capital.
TEST(CommandKeys, SdlsSymbolDecidesWhereTheMapIsNotRead)
{
    EXPECT_EQ(CommandCharacter(SdlKeySymbols('z'), SDL_SCANCODE_Y), uint32_t('z'));
    EXPECT_EQ(CommandCharacter(SdlKeySymbols(0x449), SDL_SCANCODE_O), uint32_t('o'));
    EXPECT_EQ(CommandCharacter(SdlKeySymbols(0x449), SDL_SCANCODE_UNKNOWN), 0x449u);
    EXPECT_EQ(CommandCharacter(SdlKeySymbols('&'), SDL_SCANCODE_1), uint32_t('1'));
    EXPECT_TRUE(TypesOwnCharacter(SdlKeySymbols('e'), 'E'));
    EXPECT_FALSE(TypesOwnCharacter(SdlKeySymbols('e'), 0x20AC));
}
