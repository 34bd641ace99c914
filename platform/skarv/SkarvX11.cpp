// What the SDL backend asks of Xlib directly.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace NSSkarvImpl {

namespace {

// X reports a failed request long after it was made: one about a window that
// went in between (SDL's wake-up messages can reach a window just destroyed)
// is no reason to end the program, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

void InstallLenientXErrors() { XSetErrorHandler(&IgnoreXError); }

// Waits until the X server has sent every event it made so far (nothing on another display).
void SyncWithX11Display(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        XSync(info.info.x11.display, False);
}

} // namespace NSSkarvImpl
