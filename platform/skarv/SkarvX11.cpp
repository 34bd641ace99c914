// The one thing the SDL backend asks of Xlib directly.

#include <X11/Xlib.h>

namespace NSSkarvImpl {

namespace {

// X reports a failed request long after it was made: one about a window that
// went in between (SDL's wake-up messages can reach a window just destroyed)
// is no reason to end the program, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

void InstallLenientXErrors() { XSetErrorHandler(&IgnoreXError); }

} // namespace NSSkarvImpl
