#pragma once

// What a backend gives the library: native windows that show a surface,
// input, a clock, cursors, the text clipboard and the screens. The library
// does all drawing itself; a backend only presents pixels and reports events.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

class CWindowImpl;

struct CInputEvent
{
    enum EType {
        kMouseDown,
        kMouseUp,
        kMouseMove,
        kWheel,
        kKeyDown,
        kKeyUp,
        kModifiers,
        kCloseRequest,
        kQuitRequest,
        kActivate,
        kDeactivate,
        kResize,
        kMenuCommand,
        kExpose,
        kMoved,
        kZoomed
    };
    EType fType{kMouseMove};
    CWindowImpl* fWindow{nullptr}; // null for application-wide events
    int32_t fX{0};                 // window-local (content) coordinates
    int32_t fY{0};
    uint32_t fButton{0};
    uint32_t fModifiers{0};
    uint32_t fCode{0}; // key code, menu command
    uint32_t fKeypad{0};
    int32_t fDelta{0};
    uint32_t fClicks{1};
    int32_t fWidth{0}; // kResize: new content size
    int32_t fHeight{0};
};

class CBackend
{
public:
    virtual ~CBackend() = default;
    virtual bool IsHeadless() const = 0;
    virtual uint64_t Now() = 0;
    // Moves a virtual clock; real clocks ignore it.
    virtual void SetNow(uint64_t now) { (void)now; }

    // A native window for the library window; its content area is width x height.
    virtual uint64_t CreateWindow(CWindowImpl* window, const NSSkarv::TIntRect& content, bool decorated) = 0;
    virtual void DestroyWindow(uint64_t handle) = 0;
    virtual void MoveWindow(uint64_t handle, const NSSkarv::TIntRect& content) = 0;
    virtual void SetTitle(uint64_t handle, const std::u16string& title) = 0;
    virtual void RaiseWindow(uint64_t handle) = 0;
    // Content size limits of a resizable window; 0 = none.
    virtual void SetSizeLimits(uint64_t handle, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                               int32_t maxHeight)
    {
        (void)handle, (void)minWidth, (void)minHeight, (void)maxWidth, (void)maxHeight;
    }
    // Shows the window's pixels: the menu bar strip (may be empty) above the content.
    virtual void Present(uint64_t handle, const PixelSurface& menuBar, const PixelSurface& content) = 0;

    // Waits at most timeoutMs for input and appends it to events. Answers false
    // when nothing can ever arrive (headless with nothing queued).
    virtual bool WaitEvents(uint64_t timeoutMs, std::vector<CInputEvent>& events) = 0;

    virtual void SetCursor(uint32_t id) = 0;
    virtual bool GetClipboardText(std::u16string& text) = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;
    virtual void GetScreens(NSSkarv::TScreenInfo& info) = 0;
    virtual void Beep() = 0;
    // Global position of the pointer, when known.
    virtual bool GetPointer(int32_t& x, int32_t& y) = 0;
};

std::unique_ptr<CBackend> MakeHeadlessBackend();
std::unique_ptr<CBackend> MakeSdlBackend(uint32_t& result);

} // namespace NSSkarvImpl
