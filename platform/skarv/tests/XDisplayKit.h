// Helpers of the tests that run in a real X server: a private Xvfb, screenshots read back as
// pixels, and real input through xdotool.
#pragma once

#include "platform/gdi/AlertSigns.h"

#include <SDL.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"

struct _XDisplay; // Xlib's Display

namespace NSXDisplayTest {

// Whether a program is on the PATH.
bool HaveProgram(const char* name);

// Reads a PNG into 0xAARRGGBB pixels.
bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height);

// A screenshot's pixels, 0xAARRGGBB; width and height 0 when it could not be taken or read.
struct TScreenShot
{
    std::vector<uint32_t> pixels;
    uint32_t width{0};
    uint32_t height{0};
    // The pixel at a point of the picture, opaque; 0 outside it.
    uint32_t At(int64_t x, int64_t y) const;
};

// The pixels of the kAlertSignSize square at (left, top) of a screenshot whose colour is not that of
// the alerts' sign drawn there on a face of the given colour.
int PixelsUnlikeAlertSign(const TScreenShot& shot, int64_t left, int64_t top, gdi::EAlertSign sign, uint32_t face);

// A screenshot written before.
TScreenShot ReadScreenShot(const std::string& path);
// Grabs the screen, or its part crop ("WxH+X+Y"), into path with ImageMagick and reads it back.
TScreenShot TakeScreenShot(const std::string& path, const std::string& crop = {});

// Starts a private X server (1280x1024x24) on a display it picks itself, sets DISPLAY and stops
// the server when the process exits; a later call takes the same server. False when no server
// could be started.
bool StartPrivateXServer();

// The keyboard layout of the private X server switched with setxkbmap for the object's life, the
// layout before put back after; of several ("us,ru"), the group-th is the one in use (0 the first).
// It holds a connection to the server meanwhile: a bare X server puts its own layout back when its
// last client leaves, before a program started later connects. Only on the server this process
// started: a desktop's display keeps its user's layout. Why() says what stood in the way when the
// layout is not in force.
class CKeyboardLayout
{
public:
    explicit CKeyboardLayout(const std::string& layout, int group = 0);
    ~CKeyboardLayout();
    CKeyboardLayout(const CKeyboardLayout&) = delete;
    CKeyboardLayout& operator=(const CKeyboardLayout&) = delete;
    bool InForce() const { return fWhy.empty(); }
    const std::string& Why() const { return fWhy; }

private:
    _XDisplay* fDisplay{nullptr};
    std::string fBefore; // setxkbmap's arguments for the layout before
    int fGroupBefore{0};
    std::string fWhy;
};

// Asks the client of an X window to close it, as a window manager's close box does
// (WM_DELETE_WINDOW); false when the display or the window could not be reached.
bool RequestWindowClose(uint64_t window);

// The X window behind an SDL window; 0 when there is none.
uint64_t XWindowOf(SDL_Window* window);
// The newest SDL window: the library's small window (alert, popup menu) while one is up.
SDL_Window* NewestWindow();
// Its id; 0 when there is none.
uint32_t NewestWindowId();
// Escape pressed, as SDL reports it: it ends the small window that is up.
void PushEscape();

// A timer's listener that counts the windows the library opens over those open when it started (a
// menu of the bar, an alert) and closes each with Escape, from inside its loop. Defined here: only
// a test that links the library makes one.
class CCloseWhatOpens final : public NSSkarv::ITimerListener
{
public:
    CCloseWhatOpens() : fLast(NewestWindowId()) {}
    uint32_t TimerFired(uint32_t) override
    {
        SDL_Window* window = NewestWindow();
        if (!window || SDL_GetWindowID(window) <= fLast)
            return NSSkarv::kSkarvSuccess;
        fLast = SDL_GetWindowID(window);
        ++fOpened;
        int top = 0;
        SDL_GetWindowPosition(window, &fLeft, &top);
        PushEscape();
        return NSSkarv::kSkarvSuccess;
    }
    int fOpened{0};
    int fLeft{0}; // where the last one opened on the screen

private:
    Uint32 fLast{0};
};

// Real input on the test's X display through xdotool, run beside the loop so that the loop keeps
// taking events while the tool talks to the server.
class CXInput
{
public:
    ~CXInput() { Wait(); }
    void Run(const std::string& arguments);
    void Wait();
    // Whether some input is still being sent.
    bool Running() const;

private:
    std::vector<std::future<int>> fRuns;
};

} // namespace NSXDisplayTest
