#pragma once

// Inside the widget library: the host's window library instance, the guards
// at both boundaries (host calls answer Tindra codes, window-library
// call-backs answer Skarv codes) and small helpers over views and icons.

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bindings/codes/SkarvFailureCodes.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "libs/tindra/Tindra.h"

namespace NSViewPackage {

using NSSkarv::IIcon;
using NSSkarv::ISkarv;
using NSSkarv::IView;
using NSSkarv::IWindow;
using NSSkarv::TIntRect;
using NSSkarv::TViewState;

// The instance the last library object was made with.
ISkarv* GetSkarv();
void SetSkarv(ISkarv* skarv);

void CheckSkarv(uint32_t code);
// A host handler's answer other than 12000 comes back as its exception.
void CheckHost(uint32_t code);

// Runs body at a host boundary: 12000, or the code of what it threw.
template <class TBody>
uint32_t TindraGuard(TBody&& body) noexcept
{
    try {
        body();
        return NSTindra::kTindraSuccess;
    } catch (...) {
        return NSTindraSupport::TindraResultFromCurrentException();
    }
}

// Runs body inside a window-library call-back: 12000, or the Skarv code of what it threw.
template <class TBody>
uint32_t SkarvGuard(TBody&& body) noexcept
{
    try {
        body();
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

// Allocates with Tindra_New and constructs; the memory goes back if the constructor throws.
template <class T, class... TArgs>
T* NewTindraObject(TArgs&&... args)
{
    void* memory = Tindra_New(sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    try {
        return new (memory) T(std::forward<TArgs>(args)...);
    } catch (...) {
        Tindra_Delete(memory);
        throw;
    }
}

// ---- Views ----
TViewState GetViewState(IView* view);
void SetViewState(IView* view, const TViewState& state);
void SetViewStateFlag(IView* view, uint32_t flags, bool set);
bool TestViewStateFlag(IView* view, uint32_t flags);
TIntRect GetViewFrame(IView* view);
void SetViewFrame(IView* view, const TIntRect& frame);
IWindow* GetViewWindow(IView* view);
bool IsViewEnabled(IView* view);
void InvalidateView(IView* view, const TIntRect& rect);
void AddToFocusOrder(IView* view);
void FocusView(IView* view);

// ---- Icons ----
// A shared copy of a host icon (null for none); the copy is deleted with its last holder.
using TIconRef = std::shared_ptr<IIcon>;
TIconRef CloneIcon(IIcon* icon);
// Both null, or both set and equal.
bool IconsEqual(IIcon* a, IIcon* b);
std::vector<uint32_t> GetIconSizes(IIcon* icon);
// The target when none is offered, else the largest offered not above it, else the smallest.
int32_t PickIconSize(const std::vector<uint32_t>& sizes, int32_t target);
void GetIconSizeForRect(const TIntRect& rect, const std::vector<uint32_t>& sizes, bool scale, int32_t* drawing,
                        int32_t* image);
// The native handle of the icon at the size (the window library's).
uint64_t WinGetNativeIcon(IIcon* icon, int32_t size);

// ---- Texts in records ----
// Up to the first NUL, never past the array.
std::u16string ReadRecordText(const char16_t* text, size_t capacity);
// At most capacity - 1 characters and a NUL.
void WriteRecordText(char16_t* text, size_t capacity, const std::u16string& value);

} // namespace NSViewPackage
