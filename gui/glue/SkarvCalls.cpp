/*
 * Turns the library's result codes and out-parameters into exceptions and return values. Most
 * wrappers here start an out-value at null or zero, make one library call, pass the code through
 * CheckSkarvResult and return the value. Lists arrive through the two collectors, which append to
 * a vector owned by the calling function. The hit-testing functions are built on these wrappers
 * and walk the view tree from a window's content view, and the two scope classes pair a begin call
 * with its end call.
 */
#include "gui/glue/SkarvCalls.h"

#include "gui/glue/SkarvLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace NSSkarvUtils {

using namespace NSSkarv;

void CheckSkarvResult(uint32_t code)
{
    if (code != kSkarvSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

// Appends behind whatever the vector already holds, so a list delivered in several calls comes out
// complete and in order. The library is the caller here, so a failed allocation goes back as a
// result code instead of an exception.
uint32_t CRectGetter::AddRects(const TIntRect* rects, uint32_t count)
{
    try {
        fRects->insert(fRects->end(), rects, rects + count);
        return kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

uint32_t CViewGetter::AddViews(IView* const* views, uint32_t count)
{
    try {
        fViews->insert(fViews->end(), views, views + count);
        return kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

IViewBehavior* GetViewBehavior(IView* view)
{
    IViewBehavior* behavior = nullptr;
    CheckSkarvResult(view->GetBehavior(&behavior));
    return behavior;
}

IWindow* GetViewWindow(IView* view)
{
    IWindow* window = nullptr;
    CheckSkarvResult(view->GetWindow(&window));
    return window;
}

IView* GetViewParent(IView* view)
{
    IView* parent = nullptr;
    CheckSkarvResult(view->GetParent(&parent));
    return parent;
}

bool IsViewEnabled(IView* view)
{
    uint32_t enabled = 0;
    CheckSkarvResult(view->IsEnabled(&enabled));
    return enabled != 0;
}

TViewState GetViewState(IView* view)
{
    TViewState state{};
    CheckSkarvResult(view->GetState(&state));
    return state;
}

// True when at least one bit of the mask is set, not necessarily all: flags 4 with mask 6 answer
// true.
bool HasViewStateFlags(IView* view, uint32_t mask) { return (GetViewState(view).fFlags & mask) != 0; }

// Reads the whole state, changes only the masked bits and writes it back, so the frame and the
// other flags survive. With flags 5, mask 2 on gives 7, and mask 4 off gives 1.
void SetViewStateFlag(IView* view, uint32_t mask, bool on)
{
    TViewState state = GetViewState(view);
    state.fFlags = on ? (state.fFlags | mask) : (state.fFlags & ~mask);
    CheckSkarvResult(view->SetState(&state));
}

TIntRect GetViewFrame(IView* view) { return GetViewState(view).fFrame; }

void SetViewFrame(IView* view, const TIntRect& frame)
{
    TViewState state = GetViewState(view);
    // The state just read supplies the flags, which SetState would otherwise overwrite with zeros.
    state.fFrame = frame;
    CheckSkarvResult(view->SetState(&state));
}

void GetNativeControl(IView* view, uint64_t& handle)
{
    handle = 0;
    CheckSkarvResult(GetViewBehavior(view)->GetNativeControl(&handle));
}

std::vector<TIntRect> GetMouseRects(IView* view)
{
    std::vector<TIntRect> rects;
    IViewBehavior* behavior = GetViewBehavior(view);
    // A view without a behaviour has no mouse rectangles. CollectInto depends on this empty answer
    // to pass over such a view and still visit its children.
    if (!behavior)
        return rects;
    CRectGetter getter(&rects);
    const uint32_t code = behavior->GetMouseRects(&getter);
    if (code != kSkarvSuccess) {
        rects.clear();
        NSSkarvGlue::ThrowSkarvResult(code);
    }
    return rects;
}

std::vector<IView*> GetSubviews(IView* view)
{
    std::vector<IView*> views;
    CViewGetter getter(&views);
    CheckSkarvResult(view->EnumerateSubviews(&getter));
    return views;
}

void InvalidateView(ISkarv* skarv, IView* view) { CheckSkarvResult(skarv->InvalidateRect(view, GetViewFrame(view))); }

void InvalidateRects(ISkarv* skarv, IView* view, const TIntRect* rects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        CheckSkarvResult(skarv->InvalidateRect(view, rects[i]));
}

std::string GetViewName(IView* view)
{
    char buffer[256] = {};
    CheckSkarvResult(view->GetName(buffer, sizeof buffer));
    // Forces a terminator in case the name filled the whole buffer; at most 255 characters are
    // returned.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

IView* CreateNativeView(ISkarv* skarv, IViewCreator* creator, IView* parent, const char* name)
{
    uint32_t result = kSkarvSuccess;
    IView* view = skarv->CreateView(creator, parent, name, &result);
    CheckSkarvResult(result);
    // The result code alone does not prove that a view exists, so null is checked separately and
    // callers never receive it.
    if (!view)
        throw std::logic_error("");
    return view;
}

IView* GetWindowContentView(IWindow* window)
{
    IView* view = nullptr;
    CheckSkarvResult(window->GetContentView(&view));
    return view;
}

std::vector<IView*> GetWindowViews(IWindow* window)
{
    std::vector<IView*> views;
    CViewGetter getter(&views);
    const uint32_t code = window->GetViews(&getter);
    if (code != kSkarvSuccess) {
        views.clear();
        NSSkarvGlue::ThrowSkarvResult(code);
    }
    return views;
}

void SetWindowViews(IWindow* window, const std::vector<IView*>& views)
{
    // data() of an empty vector may be any pointer, so an empty list is passed as an explicit null
    // with count 0.
    CheckSkarvResult(window->SetViews(views.empty() ? nullptr : views.data(), static_cast<uint32_t>(views.size())));
}

TIntRect GetWindowContentRect(IWindow* window)
{
    TIntRect frame{};
    CheckSkarvResult(window->GetFrame(&frame));
    TIntRect content{};
    window->FrameToContent(&frame, &content); // the library always converts
    return content;
}

TIntPoint GetWindowContentSize(IWindow* window)
{
    const TIntRect content = GetWindowContentRect(window);
    // Right and bottom are exclusive here: content (10, 20, 110, 70) gives 100 by 50.
    return {content.right - content.left, content.bottom - content.top};
}

INativeImageFactory* GetNativeImageFactory(ISkarv* skarv)
{
    INativeImageFactory* factory = nullptr;
    CheckSkarvResult(skarv->GetNativeImageFactory(&factory));
    return factory;
}

ICursor* CreateCursor(uint32_t id)
{
    // Starts as a failure, so a call that leaves the code unwritten is not taken for success.
    uint32_t result = kSkarvLogicError;
    ICursor* cursor = GetSkarv()->CreateCursor(id, &result);
    if (result != kSkarvSuccess) {
        // A cursor handed back together with a failure code would leak, since the throw leaves the
        // caller nothing to delete.
        delete cursor;
        NSSkarvGlue::ThrowSkarvResult(result);
    }
    return cursor;
}

void UpdateCursor() { CheckSkarvResult(GetSkarv()->UpdateCursor()); }

void EndMouseCapture() { CheckSkarvResult(GetSkarv()->EndMouseCapture()); }

bool IsMouseCaptured()
{
    uint32_t captured = 0;
    CheckSkarvResult(GetSkarv()->IsMouseCaptured(&captured));
    return captured != 0;
}

std::string IntegerToText(int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign, so 32 bytes leave room for the
    // terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
    return buffer;
}

namespace {

// Adds a view before its children and the children in enumeration order, so later entries lie
// deeper or come from later siblings. The frame test prunes the whole subtree, while failing the
// mouse-rectangle test leaves out only the view itself.
void CollectInto(IView* view, const TIntPoint& point, std::vector<IView*>& found)
{
    if (!RectContains(GetViewFrame(view), point))
        return;
    const std::vector<TIntRect> rects = GetMouseRects(view);
    if (std::any_of(rects.begin(), rects.end(), [&](const TIntRect& r) { return RectContains(r, point); }))
        found.push_back(view);
    for (IView* child : GetSubviews(view))
        CollectInto(child, point, found);
}

} // namespace

std::vector<IView*> CollectViewsAt(IView* view, const TIntPoint& point)
{
    std::vector<IView*> found;
    CollectInto(view, point, found);
    return found;
}

bool IsTopmostViewAt(IView* view, const TIntPoint& point)
{
    // Searches from the content view, not from this view, so that siblings and other branches
    // compete. If the root and two overlapping children A and B all match, the list is root, A, B
    // and only B gets true.
    const std::vector<IView*> found = CollectViewsAt(GetWindowContentView(GetViewWindow(view)), point);
    return !found.empty() && found.back() == view;
}

void AddToWindowViews(IView* view)
{
    IWindow* window = GetViewWindow(view);
    std::vector<IView*> views = GetWindowViews(window);
    // A view already listed keeps its position, and the window's list is not written again.
    if (std::find(views.begin(), views.end(), view) != views.end())
        return;
    views.push_back(view);
    SetWindowViews(window, views);
}

CDeviceContextScope::CDeviceContextScope(IDrawTools* tools) : fTools(tools)
{
    // If this throws, the object was never constructed and its destructor does not run, so
    // EndDeviceContext is called only after a successful begin.
    CheckSkarvResult(fTools->BeginDeviceContext(&fHandle));
}

CDeviceContextScope::~CDeviceContextScope() { fTools->EndDeviceContext(); }

CPixelAccessScope::CPixelAccessScope(IDrawTools* tools) : fTools(tools)
{
    // As with the device context, a failed begin throws and no EndPixelAccess follows.
    CheckSkarvResult(fTools->BeginPixelAccess(&fAccess));
}

CPixelAccessScope::~CPixelAccessScope() { fTools->EndPixelAccess(); }

} // namespace NSSkarvUtils
