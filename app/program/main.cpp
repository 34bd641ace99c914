// tavorin [--] [FILE...]: the program. Sound and loop files named on the command line open in
// windows of their own; without any the program starts with its Open dialog.
#include "app/program/CommandLine.h"
#include "app/program/ProgramEntry.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const std::string unknown = NSTavorin::FindUnknownOption(argc, argv);
    if (!unknown.empty()) {
        std::fprintf(stderr, "%s\n", NSTavorin::UnknownOptionMessage(unknown).c_str());
        return 2;
    }
    // Real windows only: SKARV_BACKEND=headless still selects the headless backend.
    setenv("SKARV_BACKEND", "sdl", 0);
    if (!NSTavorin::HasDisplay(std::getenv("SKARV_BACKEND"), std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                               std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"))) {
        NSTavorin::ShowFatalErrorMessage(
            "Tavorin cannot run because no display was found.",
            "It needs an X11 or Wayland display (DISPLAY, or WAYLAND_DISPLAY with XDG_RUNTIME_DIR).");
        return 1;
    }
    return NSTavorin::RunProgram();
}
