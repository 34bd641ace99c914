/*
 * Finds the characters a physical key gives in each keyboard group, plain and shifted. A scancode
 * leads to a place name, the name to a key code through a table read from the server, and the key
 * code to symbols from Xlib's map. The table is read on first use and kept until MapChanged
 * empties it, while the active group is asked for on each successful lookup. The display is
 * borrowed from SDL and must outlive the object.
 */
#include "platform/skarv/SkarvX11Keys.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

#include <cstring>
#include <map>
#include <string>

namespace NSSkarvImpl {

namespace {

class CX11KeysImpl final : public CX11Keys
{
public:
    explicit CX11KeysImpl(Display* display) : fDisplay(display) {}

    bool Symbols(SDL_Scancode key, TKeySymbols& symbols) override
    {
        const char* name = KeyPlaceName(key);
        if (!name)
            return false;
        if (!fPlacesRead)
            ReadPlaces();
        const auto place = fPlaces.find(name);
        XkbStateRec state{};
        if (place == fPlaces.end() || XkbGetState(fDisplay, XkbUseCoreKbd, &state) != Success)
            return false;
        // The symbols as Xlib keeps the map, which it reads again whenever the server changes it.
        symbols = {};
        for (uint32_t group = 0; group < TKeySymbols::kMaxGroups; ++group) {
            const KeySym plain = XkbKeycodeToKeysym(fDisplay, place->second, int(group), 0);
            const KeySym shifted = XkbKeycodeToKeysym(fDisplay, place->second, int(group), 1);
            // A group without symbols is skipped but still counted if a later one has some:
            // symbols in groups 0 and 2 give fGroups 3, with group 1 left at its defaults.
            if (plain == NoSymbol && shifted == NoSymbol)
                continue;
            symbols.fPlain[group] = KeysymCharacter(uint32_t(plain));
            symbols.fShifted[group] = KeysymCharacter(uint32_t(shifted));
            symbols.fGroups = group + 1;
        }
        symbols.fActive = state.group;
        return symbols.fGroups > 0;
    }

    void MapChanged() override
    {
        fPlaces.clear();
        fPlacesRead = false;
    }

private:
    // The key codes of the places the map names, its aliases too.
    void ReadPlaces()
    {
        // Set before the reading, so that a failure is not retried on every key press but only
        // after MapChanged.
        fPlacesRead = true;
        XkbDescPtr map = XkbGetMap(fDisplay, 0, XkbUseCoreKbd);
        if (!map)
            return;
        if (XkbGetNames(fDisplay, XkbKeyNamesMask | XkbKeyAliasesMask, map) == Success && map->names &&
            map->names->keys) {
            // The counter is an int because a KeyCode would wrap at 255 and never pass a maximum
            // of 255.
            for (int code = map->min_key_code; code <= map->max_key_code; ++code) {
                const char* name = map->names->keys[code].name;
                // A name of full length, such as "AE01", has no terminating zero, hence strnlen.
                // If two codes share a name, the lower one stays.
                if (name[0])
                    fPlaces.emplace(std::string(name, strnlen(name, XkbKeyNameLength)), KeyCode(code));
            }
            // Aliases come after the real names they refer to, and emplace keeps them from
            // replacing one.
            for (int i = 0; map->names->key_aliases && i < map->names->num_key_aliases; ++i) {
                const XkbKeyAliasRec& alias = map->names->key_aliases[i];
                const auto real = fPlaces.find(std::string(alias.real, strnlen(alias.real, XkbKeyNameLength)));
                if (real != fPlaces.end())
                    fPlaces.emplace(std::string(alias.alias, strnlen(alias.alias, XkbKeyNameLength)), real->second);
            }
        }
        XkbFreeKeyboard(map, 0, True);
    }

    Display* fDisplay; // SDL's
    std::map<std::string, KeyCode> fPlaces;
    bool fPlacesRead{false};
};

} // namespace

std::unique_ptr<CX11Keys> CX11Keys::Open(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // The version goes in as the one compiled against and comes back as the server's.
    if (!XkbQueryExtension(info.info.x11.display, &opcode, &event, &error, &major, &minor))
        return nullptr;
    return std::make_unique<CX11KeysImpl>(info.info.x11.display);
}

} // namespace NSSkarvImpl
