#include "platform/messagebox/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace NSMessageBox {

namespace {

TStopBoxHandler gHandler = nullptr;

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The box shows line feeds only.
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
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), WithoutCarriageReturns(text).c_str());
    if (HasDisplay())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), WithoutCarriageReturns(text).c_str(), nullptr);
}

TStopBoxHandler SetStopBoxHandler(TStopBoxHandler handler)
{
    const TStopBoxHandler previous = gHandler;
    gHandler = handler;
    return previous;
}

} // namespace NSMessageBox
