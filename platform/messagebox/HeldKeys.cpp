#include "platform/messagebox/HeldKeys.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace NSMessageBox {

CHeldKeys::CHeldKeys() : fWatchedBefore(SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY))
{
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

CHeldKeys::~CHeldKeys() { SDL_EventState(SDL_SYSWMEVENT, fWatchedBefore); }

void CHeldKeys::Shown(SDL_Window* window)
{
    fShown = true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    fX11 = window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
           info.info.x11.display != nullptr;
    if (fX11) {
        fDisplay = info.info.x11.display;
        // An auto-repeat then comes as presses alone, never as a release and a press.
        XkbSetDetectableAutoRepeat(static_cast<Display*>(fDisplay), True, nullptr);
        // Every key event the server made so far into SDL's queue, before the count below.
        XSync(static_cast<Display*>(fDisplay), False);
    }
    SDL_PumpEvents();
    fQueuedBefore = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    if (fX11) {
        fHeldKeycodes.set();
        KeepOnlyKeysDown();
        return;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int i = 0; i < count && i < SDL_NUM_SCANCODES; ++i)
        fHeldScancodes[size_t(i)] = state[i] != 0;
}

void CHeldKeys::KeepOnlyKeysDown()
{
    char keys[32]{};
    XQueryKeymap(static_cast<Display*>(fDisplay), keys);
    for (size_t code = 0; code < fHeldKeycodes.size(); ++code)
        if (!(static_cast<unsigned char>(keys[code / 8]) & (1u << (code % 8))))
            fHeldKeycodes.reset(code);
}

bool CHeldKeys::Passes(const SDL_Event& event)
{
    if (!fShown)
        return true;
    switch (event.type) {
    case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* message = event.syswm.msg;
        if (!fX11 || message == nullptr || message->subsystem != SDL_SYSWM_X11)
            return true;
        const XEvent& x = message->msg.x11.event;
        const unsigned code = x.xkey.keycode & 0xFF;
        if (x.type == KeyRelease) {
            fHeldKeycodes.reset(code);
        } else if (x.type == KeyPress) {
            fPressNoted = true;
            fPressHeld = fHeldKeycodes.test(code);
        }
        return true;
    }
    case SDL_WINDOWEVENT:
        // Keys let go while no window of the program had the keyboard were never reported.
        if (fX11 && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            KeepOnlyKeysDown();
        return true;
    case SDL_KEYUP:
        fHeldScancodes.reset(size_t(event.key.keysym.scancode) % SDL_NUM_SCANCODES);
        return true;
    case SDL_KEYDOWN: {
        const bool noted = fPressNoted;
        fPressNoted = false;
        if (fQueuedBefore > 0) {
            --fQueuedBefore;
            return false;
        }
        // An auto-repeat is of a key held down, whatever came before it: one that reached the window
        // before the server sent repeats as presses alone came as a release and a press.
        if (event.key.repeat != 0)
            return false;
        if (noted)
            return !fPressHeld;
        return !fHeldScancodes.test(size_t(event.key.keysym.scancode) % SDL_NUM_SCANCODES);
    }
    default:
        return true;
    }
}

} // namespace NSMessageBox
