#include "app/program/CommandLine.h"

#include <cstring>

namespace NSTavorin {

namespace {

bool IsSet(const char* text) { return text && *text; }

} // namespace

std::string FindUnknownOption(int argc, const char* const* argv)
{
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (argv[i][0] == '-')
            return argv[i];
    }
    return {};
}

std::string UnknownOptionMessage(const std::string& option)
{
    std::string shown;
    for (const char c : option.substr(0, 200))
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    std::string message = "tavorin: unknown option '";
    message += shown;
    message += "' (";
    message += kUsage;
    message += ")";
    return message;
}

bool HasDisplay(const char* backend, const char* sdlVideoDriver, const char* x11Display, const char* waylandDisplay,
                const char* runtimeDir)
{
    if (IsSet(backend) && std::strcmp(backend, "sdl") != 0)
        return true;
    // Every attempt at a Wayland name without its folder only has the Wayland library complain.
    const bool wayland = IsSet(waylandDisplay) && (waylandDisplay[0] == '/' || IsSet(runtimeDir));
    return IsSet(sdlVideoDriver) || IsSet(x11Display) || wayland;
}

} // namespace NSTavorin
