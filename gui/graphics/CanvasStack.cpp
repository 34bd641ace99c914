/*
 * Keeps one stack of shared canvas entries and works on its top one. A push builds the entry
 * first, which binds it to a device context through Open, and only then adds it, so a failed
 * binding leaves the stack as it was. Suspend and Resume count nested calls on an entry, so that
 * only the outermost pair releases and rebinds it. Functions that need a canvas take it from the
 * top entry and throw on an empty stack.
 */
#include "gui/graphics/CanvasStack.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/PixelLibrary.h"

#include "bindings/codes/BrokkaFailureCodes.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include "base/FailureCodes.h"

#include <stdexcept>
#include <vector>

namespace NSTrasko {

using namespace NSBrokka;

namespace {

// Out codes of canvas calls start as a failure.
constexpr uint32_t kCallFailure = kBrokkaLogicError;

// A local static, built on first use and shared by the functions here without a lock.
std::vector<std::shared_ptr<CBrokkaCanvas>>& Stack()
{
    static std::vector<std::shared_ptr<CBrokkaCanvas>> stack;
    return stack;
}

void CheckSkarv(uint32_t code)
{
    if (code != NSSkarv::kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

// The reference points into the vector and holds only until the next push or pop, so callers that
// go on working with the entry copy the shared pointer.
const std::shared_ptr<CBrokkaCanvas>& Top()
{
    if (Stack().empty())
        NSCorvel::ThrowWithObjectType(std::logic_error("no canvas is being drawn on"));
    return Stack().back();
}

} // namespace

gdi::HDC GetDrawToolsDeviceContext(NSSkarv::IDrawTools& drawTools)
{
    gdi::HDC handle = nullptr;
    CheckSkarv(drawTools.BeginDeviceContext(&handle));
    CheckSkarv(drawTools.EndDeviceContext());
    return handle;
}

CBrokkaCanvas::CBrokkaCanvas(NSSkarv::IDrawTools* drawTools) : fDrawTools(drawTools) { Open(); }

CBrokkaCanvas::CBrokkaCanvas(COffscreen* offscreen, NSSkarv::IDrawTools* drawTools)
    : fDrawTools(drawTools), fOffscreen(offscreen)
{
    Open();
}

CBrokkaCanvas::~CBrokkaCanvas()
{
    Close();
    fOffscreen = nullptr;
}

void CBrokkaCanvas::Open()
{
    try {
        if (fOffscreen) {
            uint32_t code = kCallFailure;
            // The library's context object lives only to the end of this block; fDeviceContext
            // keeps the bare handle.
            std::unique_ptr<IDeviceContext> deviceContext(fOffscreen->GetCanvas()->GetDeviceContext(&code));
            ThrowIfBrokkaFailure(code);
            fDeviceContext = GetDeviceContextHandle(*deviceContext);
            return;
        }
        fDeviceContext = GetDrawToolsDeviceContext(*fDrawTools);
        if (!fOwnCanvas) {
            uint32_t code = kCallFailure;
            fOwnCanvas.reset(GetBrokka().CreateCanvasOnDeviceContext(&fDeviceContext, &code));
            ThrowIfBrokkaFailure(code);
        }
    } catch (...) {
        // Leaves the object closed with a count of 1, so a later Resume tries Open again.
        Suspend();
        throw;
    }
}

void CBrokkaCanvas::Close()
{
    if (fOwnCanvas) {
        fOwnCanvas.reset();
        fDeviceContext = nullptr;
    } else {
        fOffscreen = nullptr;
        fDeviceContext = nullptr;
    }
}

void CBrokkaCanvas::Suspend()
{
    // Only the first Suspend closes. Two in a row count 1, then 2; the first Resume goes back to 1
    // and does no more, the second reaches 0 and calls Open.
    if (fSuspendCount > 0) {
        ++fSuspendCount;
        return;
    }
    Close();
    fSuspendCount = 1;
}

void CBrokkaCanvas::Resume()
{
    if (fSuspendCount > 0 && --fSuspendCount == 0)
        Open();
}

// Null while the entry is closed.
ICanvas* CBrokkaCanvas::GetCanvas() const
{
    if (fOwnCanvas)
        return fOwnCanvas.get();
    return fOffscreen ? fOffscreen->GetCanvas() : nullptr;
}

void PushScreenCanvas(NSSkarv::IDrawTools* drawTools)
{
    auto& stack = Stack();
    if (!stack.empty()) {
        const std::shared_ptr<CBrokkaCanvas> top = stack.back();
        if (GetDrawToolsDeviceContext(*drawTools) == top->GetDeviceContext()) {
            // The same shared entry now stands twice, so one pop leaves it bound for the outer
            // user, and a suspend at either position affects both.
            stack.push_back(top);
            return;
        }
    }
    auto canvas = std::make_shared<CBrokkaCanvas>(drawTools);
    stack.push_back(std::move(canvas));
}

void PushOffscreenCanvas(COffscreen* offscreen, NSSkarv::IDrawTools* drawTools)
{
    auto canvas = std::make_shared<CBrokkaCanvas>(offscreen, drawTools);
    Stack().push_back(std::move(canvas));
}

// The entry closes when its last reference goes, which is later than the pop if a caller still
// holds one.
void PopCanvas()
{
    if (!Stack().empty())
        Stack().pop_back();
}

ICanvas* GetCurrentCanvas() { return Top()->GetCanvas(); }

std::shared_ptr<CBrokkaCanvas> GetCurrentBrokkaCanvas() { return Stack().empty() ? nullptr : Stack().back(); }

size_t GetCanvasStackDepth() { return Stack().size(); }

std::unique_ptr<IDeviceContext> GetCurrentDeviceContext()
{
    uint32_t code = kCallFailure;
    // Owned before the code is checked, so the object is freed if the check throws.
    std::unique_ptr<IDeviceContext> deviceContext(GetCurrentCanvas()->GetDeviceContext(&code));
    ThrowIfBrokkaFailure(code);
    return deviceContext;
}

std::unique_ptr<IPixelLock> GetCurrentPixelLock()
{
    uint32_t code = kCallFailure;
    std::unique_ptr<IPixelLock> lock(GetCurrentCanvas()->LockPixels(&code));
    ThrowIfBrokkaFailure(code);
    return lock;
}

gdi::HDC GetDeviceContextHandle(IDeviceContext& deviceContext)
{
    gdi::HDC handle = nullptr;
    ThrowIfBrokkaFailure(deviceContext.GetHandle(&handle));
    return handle;
}

void GetLockedPixels(IPixelLock& lock, TBrokkaBitmapInfo* info, void** pixels)
{
    *info = {};
    *pixels = nullptr;
    ThrowIfBrokkaFailure(lock.GetInfo(info));
    switch (info->bitsPerPixel) {
    case 8:
        ThrowIfBrokkaFailure(lock.GetPixels8(reinterpret_cast<uint8_t**>(pixels)));
        break;
    case 16:
        ThrowIfBrokkaFailure(lock.GetPixels16(reinterpret_cast<uint16_t**>(pixels)));
        break;
    case 32:
        ThrowIfBrokkaFailure(lock.GetPixels32(reinterpret_cast<uint32_t**>(pixels)));
        break;
    default:
        break;
    }
}

bool IsCurrentDrawTools(const NSSkarv::IDrawTools* drawTools)
{
    return !Stack().empty() && Stack().back()->GetDrawTools() == drawTools;
}

void SuspendCurrentCanvas()
{
    const std::shared_ptr<CBrokkaCanvas> top = Top();
    top->Suspend();
}

void ResumeCurrentCanvas()
{
    const std::shared_ptr<CBrokkaCanvas> top = Top();
    top->Resume();
}

} // namespace NSTrasko
