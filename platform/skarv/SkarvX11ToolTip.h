#pragma once

// What the SDL backend shows and rings on the X display its windows are on: the tooltip, a window
// of its own that the window manager leaves alone (no frame, no keyboard focus), and the bell.

#include <SDL.h>

#include <memory>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

class CX11ToolTip
{
public:
    // On the X display of window; null when that is no X display.
    static std::unique_ptr<CX11ToolTip> Open(SDL_Window* window);
    virtual ~CX11ToolTip() = default;

    // Shows the pixels at a global rectangle, in place of what it showed.
    virtual void Show(const PixelSurface& pixels, const NSSkarv::TIntRect& at) = 0;
    virtual void Hide() = 0;
};

// Rings the bell of the X display window is on; nothing on another display.
void RingX11Bell(SDL_Window* window);

} // namespace NSSkarvImpl
