#pragma once
// What the program checks before it starts: its command line,
// `tavorin [--help] [--version] [--] [FILE...]`, and whether there is a display to show its
// windows on.
#include <string>

namespace NSTavorin {

inline constexpr char kUsage[] = "usage: tavorin [--help] [--version] [--] [FILE...]";

enum class ECommandLineAction {
    kRun,           // open the files named, if any
    kHelp,          // print the usage and the options, end with 0
    kVersion,       // print the version, end with 0
    kUnknownOption, // print the one-line usage on the error output, end with 2
};

struct TCommandLine
{
    ECommandLineAction fAction{ECommandLineAction::kRun};
    std::string fUnknownOption; // the first option not taken, for kUnknownOption
};

// The options are the arguments that begin with '-' before a "--" ("--" itself ends them). An
// option the program does not take wins over --help, and --help over --version, whatever their
// order.
TCommandLine ReadCommandLine(int argc, const char* const* argv);

// The one line for an unknown option: the option (control characters shown as '?', cut at 200
// bytes) and the usage.
std::string UnknownOptionMessage(const std::string& option);

// The usage with what the program does with its arguments and options, for --help.
std::string HelpText();

// The program's name and version as its version record holds them, for --version.
std::string VersionText();

// Whether the window library has a display: the headless backend needs none; SDL's needs its
// video driver named, or an X11 display (DISPLAY) or a Wayland display it can reach
// (WAYLAND_DISPLAY: a path, or a name in XDG_RUNTIME_DIR, which must then be set). Null or empty
// texts count as unset.
bool HasDisplay(const char* backend, const char* sdlVideoDriver, const char* x11Display, const char* waylandDisplay,
                const char* runtimeDir);

} // namespace NSTavorin
