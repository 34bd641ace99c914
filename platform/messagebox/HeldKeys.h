#pragma once
// Keys pressed before a window appeared: their press belongs to what came before, so neither the
// key-down events still queued for them nor a held key's auto-repeat reach the window; only a key
// pressed once it shows does. The stop box and the window library's alerts both keep to this, so
// that a Return still held from before never answers them unread.
#include <SDL.h>

#include <bitset>
#include <cstdint>

namespace NSMessageBox {

class CHeldKeys
{
public:
    // Made once SDL's video is up, before the window: from then on the X server's own key events
    // come through SDL's queue.
    CHeldKeys();
    ~CHeldKeys();
    CHeldKeys(const CHeldKeys&) = delete;
    CHeldKeys& operator=(const CHeldKeys&) = delete;

    // The window is on the screen: the keys down now are held, and the key-down events queued so
    // far came before it.
    void Shown(SDL_Window* window);
    // Takes every event of SDL's queue, of every window, while the window is up; false for a
    // key-down event that a key pressed before Shown made, and for any key's auto-repeat, which no
    // window may take as a press.
    bool Passes(const SDL_Event& event);

private:
    void KeepOnlyKeysDown();

    int fWatchedBefore{0};
    bool fShown{false};
    int fQueuedBefore{0};
    // Over X: the server's key codes and display.
    bool fX11{false};
    void* fDisplay{nullptr};
    std::bitset<256> fHeldKeycodes;
    // Whether the key press X sent last came from a held key; SDL's key-down event for it follows.
    bool fPressNoted{false};
    bool fPressHeld{false};
    // Elsewhere: SDL's scan codes.
    std::bitset<SDL_NUM_SCANCODES> fHeldScancodes;
};

} // namespace NSMessageBox
