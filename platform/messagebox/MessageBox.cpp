#include "platform/messagebox/MessageBox.h"

#include "platform/messagebox/DesktopVideo.h"
#include "platform/messagebox/StopBoxWindow.h"

#include "platform/endsignals/EndSignals.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>

namespace NSMessageBox {

namespace {

bool ShowSDLBox(const std::string& caption, const std::string& text)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0;
}

TStopBoxHandler gHandler = nullptr;
TSystemBox gSystemBox = &ShowSDLBox;
TOwnBoxShown gOwnBoxShown = nullptr;

// Whether any box could be seen: a display is named, and SDL's video is not named to drivers that
// show nothing (there nobody would see SDL's box either, drawn on the display all the same). A
// Wayland name that is not a path is found in XDG_RUNTIME_DIR: without that there is no display to
// reach, and every attempt has the Wayland library complain on stderr.
bool CanShowABox()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool display = (x11 && *x11) || (wayland && *wayland && (*wayland == '/' || (runtime && *runtime)));
    return display && (NamedHiddenVideoTaken() || !NamesOnlyDriversThatShowNothing());
}

// SDL's box on X11 is drawn by a forked child. A lock another thread holds at the fork (the
// allocator's under a sanitizer) is never given back there, and the program would wait for that
// child for ever; our own window needs no fork.
bool IsOnlyThread()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return true;
    int threads = 0;
    while (const dirent* entry = readdir(tasks))
        threads += entry->d_name[0] != '.' ? 1 : 0;
    closedir(tasks);
    return threads <= 1;
}

// The system's box shows line feeds only.
std::string WithoutCarriageReturns(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

} // namespace

void ShowStopBox(const std::string& caption, const std::string& text)
{
    if (gHandler) {
        gHandler(caption, text);
        return;
    }
    const std::string plain = WithoutCarriageReturns(text);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), plain.c_str());
    std::fflush(stderr);
    // Once the program was asked to end, no box waits for the user: the text is said all the same.
    if (!CanShowABox() || NSEndSignals::IsAsked())
        return;
    // Our own window, which takes no key held from before it showed; SDL's box (answered by the
    // release of such a key) only where ours cannot open, and never with another thread running.
    if (!RunStopBoxWindow(caption, text, gOwnBoxShown) && IsOnlyThread())
        gSystemBox(caption, plain);
}

TStopBoxHandler SetStopBoxHandler(TStopBoxHandler handler)
{
    const TStopBoxHandler previous = gHandler;
    gHandler = handler;
    return previous;
}

TSystemBox SetSystemBox(TSystemBox box)
{
    const TSystemBox previous = gSystemBox;
    gSystemBox = box != nullptr ? box : &ShowSDLBox;
    return previous;
}

TOwnBoxShown SetOwnBoxShownHook(TOwnBoxShown hook)
{
    const TOwnBoxShown previous = gOwnBoxShown;
    gOwnBoxShown = hook;
    return previous;
}

} // namespace NSMessageBox
