/*
 * Turns the arguments into one action, builds the texts that answer help, version and
 * unknown-option requests, and decides whether windows can be shown. The functions share no state.
 * An unknown option travels from the parser in the result and is made printable only when its
 * message is built.
 */
#include "app/program/CommandLine.h"

#include "framework/BuildInfo.h"

#include "base/TextConversion.h"

#include <cstring>

namespace NSTavorin {

namespace {

bool IsSet(const char* text) { return text && *text; }

} // namespace

TCommandLine ReadCommandLine(int argc, const char* const* argv)
{
    bool help = false;
    bool version = false;
    // Starts at 1 because argv[0] is by convention the program's own name. File arguments are
    // passed over here, not collected.
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break;
        if (argument[0] != '-')
            continue;
        // Known options are only noted, so a bad one further on can still win: "--help -x" returns
        // "-x". A lone "-" also ends up as unknown.
        if (std::strcmp(argument, "--help") == 0)
            help = true;
        else if (std::strcmp(argument, "--version") == 0)
            version = true;
        else
            return {ECommandLineAction::kUnknownOption, argument};
    }
    return {help ? ECommandLineAction::kHelp : version ? ECommandLineAction::kVersion : ECommandLineAction::kRun, {}};
}

std::string UnknownOptionMessage(const std::string& option)
{
    std::string shown;
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
    // would turn into '?'.
    for (const char c : option.substr(0, 200))
        shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    std::string message = "tavorin: unknown option '";
    message += shown;
    message += "' (";
    message += kUsage;
    message += ")";
    return message;
}

std::string HelpText()
{
    std::string text = kUsage;
    text += "\n\n"
            "Tavorin, a loop slicer. Opens each sound or loop file named (WAV, AIFF, Tavorin's loop\n"
            "files) in a window of its own; without any, starts with the Open dialog.\n"
            "\n"
            "  --help     show this text and end\n"
            "  --version  show the version and end\n"
            "  --         end of the options: every argument after it names a file\n";
    return text;
}

std::string VersionText()
{
    const NSTrasko::TVersionResourceValues values = NSTrasko::ReadVersionRecord(NSTrasko::GetProgramVersionRecord());
    std::string version = NSTextPackage::UnicodeToUTF8(values.productVersion, false);
    // With no product text the numbers serve: 2, 1 and 0 give "2.1.0".
    if (version.empty())
        version =
            std::to_string(values.major) + "." + std::to_string(values.minor) + "." + std::to_string(values.revision);
    std::string text = "Tavorin " + version;
    if (values.build != 0)
        text += " (build " + std::to_string(values.build) + ")";
    return text;
}

bool HasDisplay(const char* backend, const char* sdlVideoDriver, const char* x11Display, const char* waylandDisplay,
                const char* runtimeDir)
{
    // An unset backend is treated like "sdl" and goes on to the display checks.
    if (IsSet(backend) && std::strcmp(backend, "sdl") != 0)
        return true;
    // Every attempt at a Wayland name without its folder only has the Wayland library complain.
    const bool wayland = IsSet(waylandDisplay) && (waylandDisplay[0] == '/' || IsSet(runtimeDir));
    return IsSet(sdlVideoDriver) || IsSet(x11Display) || wayland;
}

} // namespace NSTavorin
