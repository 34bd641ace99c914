#pragma once

// The keyboard map of the X display the SDL backend's windows are on: a key's symbols in each of
// its groups and the group in use, read as the key is pressed, so that they follow every layout
// change, the one in force when the program started included.

#include <SDL.h>

#include <memory>

#include "platform/skarv/SkarvCommandKeys.h"

namespace NSSkarvImpl {

class CX11Keys
{
public:
    // On the X display of window; null when that is no X display.
    static std::unique_ptr<CX11Keys> Open(SDL_Window* window);
    virtual ~CX11Keys() = default;

    // The key's symbols; false for a key whose place the map does not name.
    virtual bool Symbols(SDL_Scancode key, TKeySymbols& symbols) = 0;
    // The keyboard map changed: the keys' places are read again when next asked for.
    virtual void MapChanged() = 0;
};

} // namespace NSSkarvImpl
