/*
 * Shows a picture in a small window of its own and rings the bell, both on SDL's display. Show
 * copies the pixels into a pixmap and makes it the window's background, so no expose events need
 * handling. The window is made by the first Show that needs it, only unmapped by Hide, and
 * destroyed with the object, which must go before SDL closes the display. Requests are flushed at
 * the end of each operation, since no later Xlib call can be counted on to send them.
 */
#include "platform/skarv/SkarvX11ToolTip.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace NSSkarvImpl {

namespace {

Display* DisplayOf(SDL_Window* window)
{
    if (!window)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

// One colour channel (0..255) placed under a visual's mask.
unsigned long Channel(uint32_t value, unsigned long mask)
{
    // Without this an empty mask would keep the search for its lowest bit running forever.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long top = mask >> shift;
    // Scales with rounding to the width of the mask: for 0xF800 the shift is 11 and top is 31, so
    // 128 becomes 4095 / 255 = 16 and lands as 0x8000.
    return ((value * top + 127) / 255 << shift) & mask;
}

class CX11ToolTipImpl final : public CX11ToolTip
{
public:
    explicit CX11ToolTipImpl(Display* display) : fDisplay(display) {}
    ~CX11ToolTipImpl() override
    {
        if (fWindow) {
            XDestroyWindow(fDisplay, fWindow);
            XFlush(fDisplay);
        }
    }

    void Show(const PixelSurface& pixels, const NSSkarv::TIntRect& at) override
    {
        const int screen = DefaultScreen(fDisplay);
        Visual* visual = DefaultVisual(fDisplay, screen);
        const int depth = DefaultDepth(fDisplay, screen);
        const int width = at.right - at.left;
        const int height = at.bottom - at.top;
        // Pixels are built from the visual's masks, which works for TrueColor only. A rectangle
        // that is empty or larger than the surface is refused too; whatever was on screen then
        // stays as it is.
        if (width <= 0 || height <= 0 || width > pixels.width || height > pixels.height || visual->c_class != TrueColor)
            return;
        if (!fWindow && !Make())
            return;
        XImage* image = XCreateImage(fDisplay, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                                     unsigned(height), 32, 0);
        if (!image)
            return;
        // Allocated with calloc because XDestroyImage releases the data with free. The row length
        // is known only now, as Xlib worked it out from the width and the padding.
        image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line), size_t(height)));
        if (!image->data) {
            XDestroyImage(image);
            return;
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = PixelSurface_Row(pixels, y);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                XPutPixel(image, x, y,
                          Channel((p >> 16) & 0xFF, visual->red_mask) | Channel((p >> 8) & 0xFF, visual->green_mask) |
                              Channel(p & 0xFF, visual->blue_mask));
            }
        }
        // The window's background is the picture: the server repaints it without asking.
        const Pixmap picture = XCreatePixmap(fDisplay, fWindow, unsigned(width), unsigned(height), unsigned(depth));
        GC gc = XCreateGC(fDisplay, picture, 0, nullptr);
        XPutImage(fDisplay, picture, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(fDisplay, gc);
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(fDisplay, fWindow, picture);
        // The server keeps the contents for as long as the background needs them, so our handle
        // can go at once.
        XFreePixmap(fDisplay, picture);
        XMoveResizeWindow(fDisplay, fWindow, at.left, at.top, unsigned(width), unsigned(height));
        // A new background does not change what a mapped window already shows; clearing paints it,
        // after the resize so that the whole new area is covered.
        XClearWindow(fDisplay, fWindow);
        XMapRaised(fDisplay, fWindow);
        XFlush(fDisplay);
    }

    void Hide() override
    {
        // Nothing to hide before the first successful Show. The window itself is kept for the next
        // one.
        if (!fWindow)
            return;
        XUnmapWindow(fDisplay, fWindow);
        XFlush(fDisplay);
    }

private:
    // Left alone by the window manager, asking for no events, so that nothing of it reaches the
    // program's event queue; named a tooltip for a compositing manager.
    bool Make()
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.event_mask = 0;
        // Depth and visual come from the root window, so the depth matches the pixmap Show makes;
        // a background of another depth would be an error. The size is a placeholder, as X does
        // not allow zero.
        fWindow = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
        if (!fWindow)
            return false;
        // Set before the window is first mapped, so that the type is known when it appears.
        const Atom type = XInternAtom(fDisplay, "_NET_WM_WINDOW_TYPE", False);
        const Atom tooltip = XInternAtom(fDisplay, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        XChangeProperty(fDisplay, fWindow, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&tooltip), 1);
        return true;
    }

    Display* fDisplay;
    Window fWindow{0};
};

} // namespace

std::unique_ptr<CX11ToolTip> CX11ToolTip::Open(SDL_Window* window)
{
    Display* display = DisplayOf(window);
    if (!display)
        return nullptr;
    return std::make_unique<CX11ToolTipImpl>(display);
}

void RingX11Bell(SDL_Window* window)
{
    if (Display* display = DisplayOf(window)) {
        // A volume of 0 is relative and means the user's own bell setting, not silence.
        XBell(display, 0);
        XFlush(display);
    }
}

} // namespace NSSkarvImpl
