// The stack of pixel-library canvases that drawing lands on: the window being drawn (pushed by
// the application's begin-draw call-back) and, on top of it, any offscreen being drawn into.
#pragma once

#include "platform/brokka/Brokka.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

class COffscreen;

// A canvas bound to a device context: a window's (through the window library's draw tools,
// with a pixel-library canvas of its own) or an offscreen's (whose canvas it uses).
class CBrokkaCanvas
{
public:
    explicit CBrokkaCanvas(NSSkarv::IDrawTools* drawTools);
    CBrokkaCanvas(COffscreen* offscreen, NSSkarv::IDrawTools* drawTools);
    CBrokkaCanvas(const CBrokkaCanvas&) = delete;
    CBrokkaCanvas& operator=(const CBrokkaCanvas&) = delete;
    ~CBrokkaCanvas();

    void Open();
    void Close();
    void Suspend();
    void Resume();

    NSBrokka::ICanvas* GetCanvas() const;
    gdi::HDC GetDeviceContext() const { return fDeviceContext; }
    NSSkarv::IDrawTools* GetDrawTools() const { return fDrawTools; }
    int32_t GetSuspendCount() const { return fSuspendCount; }

private:
    NSSkarv::IDrawTools* fDrawTools{nullptr};
    gdi::HDC fDeviceContext{nullptr};
    int32_t fSuspendCount{0};
    std::unique_ptr<NSBrokka::ICanvas> fOwnCanvas;
    COffscreen* fOffscreen{nullptr};
};

// The begin-draw step: a draw tools whose device context is the top entry's pushes that entry
// again; any other gets a new canvas. Nothing is pushed when binding fails.
void PushScreenCanvas(NSSkarv::IDrawTools* drawTools);
void PushOffscreenCanvas(COffscreen* offscreen, NSSkarv::IDrawTools* drawTools);
// Removes the top entry; an empty stack is left alone.
void PopCanvas();
// The top entry's canvas; the stack must not be empty.
NSBrokka::ICanvas* GetCurrentCanvas();
std::shared_ptr<CBrokkaCanvas> GetCurrentBrokkaCanvas();
size_t GetCanvasStackDepth();
std::unique_ptr<NSBrokka::IDeviceContext> GetCurrentDeviceContext();
std::unique_ptr<NSBrokka::IPixelLock> GetCurrentPixelLock();
gdi::HDC GetDeviceContextHandle(NSBrokka::IDeviceContext& deviceContext);
// Row 0 of an 8-, 16- or 32-bit lock (null for other depths) and its description.
void GetLockedPixels(NSBrokka::IPixelLock& lock, NSBrokka::TBrokkaBitmapInfo* info, void** pixels);
bool IsCurrentDrawTools(const NSSkarv::IDrawTools* drawTools);
void SuspendCurrentCanvas();
void ResumeCurrentCanvas();

// The device context that the draw tools answer for this pass (begun and ended at once).
gdi::HDC GetDrawToolsDeviceContext(NSSkarv::IDrawTools& drawTools);

} // namespace NSTrasko
