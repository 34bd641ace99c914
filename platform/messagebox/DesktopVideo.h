#pragma once
// SDL's video on the desktop's display, shared by the window library and the stop box.
#include <SDL.h>

#include <string>

namespace NSMessageBox {

// SDL's video drivers that show nothing anyone sees: windows kept in memory (offscreen), nowhere
// (dummy), or nowhere with the keyboard read from the input devices (evdev).
inline bool ShowsNothing(const char* driver)
{
    for (const char* hidden : {"dummy", "offscreen", "evdev"})
        if (driver != nullptr && SDL_strcasecmp(driver, hidden) == 0)
            return true;
    return false;
}

// Whether SDL_VIDEODRIVER names drivers (a comma-separated list, as SDL takes it) and each of them
// shows nothing: SDL then starts none that shows anything.
inline bool NamesOnlyDriversThatShowNothing()
{
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (named == nullptr || *named == 0)
        return false;
    const std::string list = named;
    bool any = false;
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string driver = list.substr(at, end - at);
        at = end + 1;
        if (driver.empty())
            continue;
        if (!ShowsNothing(driver.c_str()))
            return false;
        any = true;
    }
    return any;
}

// Starts SDL's video on the kind of display the desktop names (a Wayland attempt without one fills
// stderr with the Wayland library's complaints). Without a display SDL falls back to drivers that
// show nothing, where a window would wait for input nobody can give: that counts as failure, unless
// the caller names SDL's driver itself. A named driver that shows nothing counts only where
// `namedHiddenTaken`: the window library's (a fuzzer runs it on SDL's dummy driver), not a box that
// waits for a person's answer. False with the video subsystem not started.
inline bool InitDesktopVideo(bool namedHiddenTaken)
{
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
    if (hasX11 != hasWayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool desktop = driver && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0);
    const bool shows = driver && (namedHiddenTaken || !ShowsNothing(driver));
    if (!((named && *named) ? shows : desktop)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

} // namespace NSMessageBox
