#pragma once
// SDL's video on the desktop's display, shared by the window library and the stop box.
#include <SDL.h>

namespace NSMessageBox {

// Starts SDL's video on the kind of display the desktop names (a Wayland attempt without one fills
// stderr with the Wayland library's complaints). Without a display SDL falls back to drivers that
// show nothing, where a window would wait for input nobody can give: that counts as failure, unless
// the caller names SDL's driver itself. False with the video subsystem not started.
inline bool InitDesktopVideo()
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
    if ((!named || !*named) && (!driver || (SDL_strcmp(driver, "x11") != 0 && SDL_strcmp(driver, "wayland") != 0))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

} // namespace NSMessageBox
