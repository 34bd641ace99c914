#pragma once
// The stop box drawn by the program itself: the caption as the window's title, a stop sign, the
// text and one OK button, in a window of SDL's video.
#include "platform/messagebox/HeldKeys.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSMessageBox {

class CStopBoxWindow
{
public:
    // Opens the window and draws it; IsOpen answers false when SDL could not make one.
    CStopBoxWindow(const std::string& caption, const std::string& text);
    ~CStopBoxWindow();
    CStopBoxWindow(const CStopBoxWindow&) = delete;
    CStopBoxWindow& operator=(const CStopBoxWindow&) = delete;

    bool IsOpen() const { return fWindow != nullptr; }
    uint32_t GetWindowId() const;
    SDL_Rect GetButtonRect() const { return fButton; }
    // The box as drawn: 0xAARRGGBB rows of its width.
    const std::vector<uint32_t>& GetPixels() const { return fPixels; }
    int GetWidth() const { return fWidth; }
    int GetHeight() const { return fHeight; }

    // Takes one event; answers true once the box is done: Return, Enter, Space or Escape pressed in
    // it (a key already held when it showed, and its auto-repeat, answer nothing), a click that
    // presses and releases its button, its close button, or the application's quit.
    bool HandleEvent(const SDL_Event& event);

private:
    void Draw();
    void Present();
    void DrawButton();

    bool fVideo{false};
    // Xlib's error handler from before the box's own.
    void (*fOldXErrors)(){nullptr};
    std::unique_ptr<CHeldKeys> fHeldKeys;
    SDL_Window* fWindow{nullptr};
    std::vector<std::u32string> fLines;
    int fWidth{0};
    int fHeight{0};
    SDL_Rect fButton{};
    bool fPressed{false};
    std::vector<uint32_t> fPixels;
};

// Shows the box until the user closes it, or until SIGTERM, SIGINT or SIGHUP asks the program to
// end (also before the box came up), which answers it as OK does; false when no window could be opened. `shown`, when given, is called once
// the window is on screen, with its id.
bool RunStopBoxWindow(const std::string& caption, const std::string& text, void (*shown)(uint32_t windowId));

// Tests: a driver that shows nothing, named in SDL_VIDEODRIVER (SDL's offscreen video, whose windows
// the test reads in memory and answers with the events it sends), stands in for a display. Else no
// box opens on such a driver: nobody could answer it.
void TakeNamedHiddenVideo(bool taken);
bool NamedHiddenVideoTaken();

} // namespace NSMessageBox
