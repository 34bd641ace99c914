// tavorin [--help] [--version] [--] [FILE...]: the program. Sound and loop files named on the
// command line open in windows of their own; without any the program starts with its Open dialog.
#include "app/program/CommandLine.h"
#include "app/program/ProgramEntry.h"

#include "platform/endsignals/EndSignals.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program as File > Exit does from the first instant: the
    // run takes a request that came before it as soon as the start returns.
    NSEndSignals::Catch();
    // Before anything that needs a display.
    const NSTavorin::TCommandLine commandLine = NSTavorin::ReadCommandLine(argc, argv);
    switch (commandLine.fAction) {
    case NSTavorin::ECommandLineAction::kUnknownOption:
        std::fprintf(stderr, "%s\n", NSTavorin::UnknownOptionMessage(commandLine.fUnknownOption).c_str());
        return 2;
    case NSTavorin::ECommandLineAction::kHelp:
        std::fputs(NSTavorin::HelpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case NSTavorin::ECommandLineAction::kVersion:
        std::printf("%s\n", NSTavorin::VersionText().c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case NSTavorin::ECommandLineAction::kRun:
        break;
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
