#pragma once
// Thin wrappers over single library operations: a code other than 12000 is thrown through
// ThrowSkarvResult, and the operation's out-value is answered. The collectors through which the
// library hands over lists of rectangles and views.
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NSSkarvUtils {

// Throws the failure a code other than 12000 stands for.
void CheckSkarvResult(uint32_t code);

// Appends the rectangles the library hands over; never throws into the library.
class CRectGetter : public NSSkarv::IRectsGetter
{
public:
    explicit CRectGetter(std::vector<NSSkarv::TIntRect>* rects) : fRects(rects) {}
    uint32_t AddRects(const NSSkarv::TIntRect* rects, uint32_t count) override;

private:
    std::vector<NSSkarv::TIntRect>* fRects;
};

// Appends the views the library hands over; never throws into the library.
class CViewGetter : public NSSkarv::IViewGetter
{
public:
    explicit CViewGetter(std::vector<NSSkarv::IView*>* views) : fViews(views) {}
    uint32_t AddViews(NSSkarv::IView* const* views, uint32_t count) override;

private:
    std::vector<NSSkarv::IView*>* fViews;
};

// ---- Views
NSSkarv::IViewBehavior* GetViewBehavior(NSSkarv::IView* view);
NSSkarv::IWindow* GetViewWindow(NSSkarv::IView* view);
NSSkarv::IView* GetViewParent(NSSkarv::IView* view);
bool IsViewEnabled(NSSkarv::IView* view);
NSSkarv::TViewState GetViewState(NSSkarv::IView* view);
bool HasViewStateFlags(NSSkarv::IView* view, uint32_t mask);
void SetViewStateFlag(NSSkarv::IView* view, uint32_t mask, bool on);
NSSkarv::TIntRect GetViewFrame(NSSkarv::IView* view);
void SetViewFrame(NSSkarv::IView* view, const NSSkarv::TIntRect& frame);
void GetNativeControl(NSSkarv::IView* view, uint64_t& handle);
// Empty when the view has no behaviour.
std::vector<NSSkarv::TIntRect> GetMouseRects(NSSkarv::IView* view);
std::vector<NSSkarv::IView*> GetSubviews(NSSkarv::IView* view);
void InvalidateView(NSSkarv::ISkarv* skarv, NSSkarv::IView* view);
// In order; the first failure throws and the rest are not invalidated.
void InvalidateRects(NSSkarv::ISkarv* skarv, NSSkarv::IView* view, const NSSkarv::TIntRect* rects, uint32_t count);
std::string GetViewName(NSSkarv::IView* view);
// The library calls the creator before it answers; a null view with success is a logic error.
NSSkarv::IView* CreateNativeView(NSSkarv::ISkarv* skarv, NSSkarv::IViewCreator* creator, NSSkarv::IView* parent,
                                 const char* name);

// ---- Windows
NSSkarv::IView* GetWindowContentView(NSSkarv::IWindow* window);
std::vector<NSSkarv::IView*> GetWindowViews(NSSkarv::IWindow* window);
void SetWindowViews(NSSkarv::IWindow* window, const std::vector<NSSkarv::IView*>& views);
// The content rectangle in screen coordinates.
NSSkarv::TIntRect GetWindowContentRect(NSSkarv::IWindow* window);
NSSkarv::TIntPoint GetWindowContentSize(NSSkarv::IWindow* window);

// The window and state of a kind object (document window, modeless or modal dialog, floating window).
template <class TKind>
NSSkarv::IWindow* GetKindWindow(TKind* kind)
{
    NSSkarv::IWindow* window = nullptr;
    CheckSkarvResult(kind->GetWindow(&window));
    return window;
}
template <class TKind>
NSSkarv::IView* GetKindContentView(TKind* kind)
{
    return GetWindowContentView(GetKindWindow(kind));
}
template <class TKind, class TState>
void GetWindowState(TState& state, TKind* kind)
{
    CheckSkarvResult(kind->GetState(&state));
}
template <class TKind, class TState>
void SetWindowState(TKind* kind, const TState& state)
{
    CheckSkarvResult(kind->SetState(&state));
}

// ---- The library
NSSkarv::INativeImageFactory* GetNativeImageFactory(NSSkarv::ISkarv* skarv);
// These four use the process-wide library object.
NSSkarv::ICursor* CreateCursor(uint32_t id);
void UpdateCursor();
void EndMouseCapture();
bool IsMouseCaptured();

// "%ld" of the value.
std::string IntegerToText(int64_t value);

// ---- Views at a point (window-local integer coordinates)
inline bool RectContains(const NSSkarv::TIntRect& rect, const NSSkarv::TIntPoint& point)
{
    return rect.Contains(point.x, point.y);
}
// Depth first: the view when one of its mouse rectangles holds the point, then its children's
// results; nothing below a view whose frame does not hold the point.
std::vector<NSSkarv::IView*> CollectViewsAt(NSSkarv::IView* view, const NSSkarv::TIntPoint& point);
// Whether the view is the last one collected at the point from its window's content view.
bool IsTopmostViewAt(NSSkarv::IView* view, const NSSkarv::TIntPoint& point);
// Appends the view to its window's view list (the keyboard-focus order) unless it is in it.
void AddToWindowViews(NSSkarv::IView* view);

// ---- Drawing access for the length of a block
class CDeviceContextScope
{
public:
    explicit CDeviceContextScope(NSSkarv::IDrawTools* tools);
    ~CDeviceContextScope();
    CDeviceContextScope(const CDeviceContextScope&) = delete;
    CDeviceContextScope& operator=(const CDeviceContextScope&) = delete;
    gdi::HDC GetHandle() const { return fHandle; }

private:
    NSSkarv::IDrawTools* fTools;
    gdi::HDC fHandle{nullptr};
};

class CPixelAccessScope
{
public:
    explicit CPixelAccessScope(NSSkarv::IDrawTools* tools);
    ~CPixelAccessScope();
    CPixelAccessScope(const CPixelAccessScope&) = delete;
    CPixelAccessScope& operator=(const CPixelAccessScope&) = delete;
    const NSSkarv::TPixelAccess& GetAccess() const { return fAccess; }

private:
    NSSkarv::IDrawTools* fTools;
    NSSkarv::TPixelAccess fAccess{};
};

} // namespace NSSkarvUtils
