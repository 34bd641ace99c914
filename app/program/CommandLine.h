#pragma once
// What the program checks before it starts: its command line, `tavorin [--] [FILE...]`, and
// whether there is a display to show its windows on.
#include <string>

namespace NSTavorin {

inline constexpr char kUsage[] = "usage: tavorin [--] [FILE...]";

// The first argument after the program's name that is an option the program does not take: any
// argument that begins with '-' before a "--" ("--" itself ends the options); empty when there is
// none.
std::string FindUnknownOption(int argc, const char* const* argv);

// The one line for an unknown option: the option (control characters shown as '?', cut at 200
// bytes) and the usage.
std::string UnknownOptionMessage(const std::string& option);

// Whether the window library has a display: the headless backend needs none; SDL's needs its
// video driver named, or an X11 display (DISPLAY) or a Wayland display it can reach
// (WAYLAND_DISPLAY: a path, or a name in XDG_RUNTIME_DIR, which must then be set). Null or empty
// texts count as unset.
bool HasDisplay(const char* backend, const char* sdlVideoDriver, const char* x11Display, const char* waylandDisplay,
                const char* runtimeDir);

} // namespace NSTavorin
