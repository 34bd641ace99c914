/*
 * Wraps native windows in program objects and converts points and rectangles between window
 * content and global coordinates. A map from native window to object is filled and emptied by the
 * constructor and destructor, and lookups go through it. The window list is separate: it changes
 * only through its own add and remove functions. Conversions ask the library for the window's
 * frame each time, so they follow a window that has moved.
 */
#include "gui/glue/CABCWindow.h"

#include "gui/glue/CABCView.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvGeometry.h"
#include "gui/glue/WindowCollectors.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/FailureCodes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace NSSkarvGlue {

using namespace NSSkarv;
using NSSkarvUtils::CheckSkarvResult;

namespace {

std::map<IWindow*, CABCWindow*>& WindowMap()
{
    static std::map<IWindow*, CABCWindow*> map;
    return map;
}

// Plain pointers in the order they were added; nothing here takes a window out when it is
// destroyed.
std::vector<CABCWindow*>& WindowList()
{
    static std::vector<CABCWindow*> list;
    return list;
}

int32_t Truncate(float value) { return static_cast<int32_t>(std::trunc(value)); }

// The top-left corner of the content in global coordinates, found by converting the current frame
// to its content rectangle.
TIntPoint ContentOrigin(const CABCWindow* window)
{
    const TIntRect content = window->FrameToContent(window->GetFrame());
    return {content.left, content.top};
}

TIntRect Shifted(const TIntRect& r, int32_t dx, int32_t dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

TIntPoint Truncated(const NSTrasko::CPointBase& p) { return {Truncate(p.x), Truncate(p.y)}; }

TIntRect Truncated(const NSTrasko::CRectBase& r)
{
    return {Truncate(r.left), Truncate(r.top), Truncate(r.right), Truncate(r.bottom)};
}

} // namespace

CABCWindow::CABCWindow(IWindow* window) : fWindow(window)
{
    IView* content = nullptr;
    CheckSkarvResult(window->GetContentView(&content));
    // The content view is wrapped before the window enters the map, so a failure up to here leaves
    // no entry for a half-built object.
    fContentView = WrapNativeView(content);
    WindowMap().emplace(window, this);
}

CABCWindow::~CABCWindow()
{
    // The entry goes first, so that no lookup finds this window while its content view ends. The
    // reset deletes the wrapper and leaves the native view to the library.
    WindowMap().erase(fWindow);
    fContentView.reset();
}

// Asks the library and looks the answer up in the view map, which throws for a view that is not
// registered.
CABCView* CABCWindow::GetContentView() const { return ViewFromIView(NSSkarvUtils::GetWindowContentView(fWindow)); }

// Null means either that nothing has the focus or that the focused native view has no program
// view; callers cannot tell the two apart.
CABCView* CABCWindow::GetFocusView() const
{
    IView* view = nullptr;
    CheckSkarvResult(fWindow->GetFocusView(&view));
    return FindView(view);
}

CABCView* CABCWindow::GetSecondaryView() const
{
    IView* view = nullptr;
    CheckSkarvResult(fWindow->GetSecondaryView(&view));
    return FindView(view);
}

void CABCWindow::SetFocusView(CABCView* view)
{
    CheckSkarvResult(fWindow->SetFocusView(view ? view->GetIView() : nullptr));
}

bool CABCWindow::AcceptsCommands() const
{
    uint32_t accepts = 0;
    CheckSkarvResult(fWindow->AcceptsCommands(&accepts));
    return accepts != 0;
}

TIntRect CABCWindow::GetFrame() const
{
    TIntRect frame{};
    CheckSkarvResult(fWindow->GetFrame(&frame));
    return frame;
}

TIntRect CABCWindow::FrameToContent(const TIntRect& frame) const
{
    TIntRect content{};
    CheckSkarvResult(fWindow->FrameToContent(&frame, &content));
    return content;
}

TIntRect CABCWindow::ContentToFrame(const TIntRect& content) const
{
    TIntRect frame{};
    CheckSkarvResult(fWindow->ContentToFrame(&content, &frame));
    return frame;
}

std::vector<IView*> CABCWindow::GetViewList() const { return NSSkarvUtils::GetWindowViews(fWindow); }

void CABCWindow::SetViewList(std::vector<IView*> views) { NSSkarvUtils::SetWindowViews(fWindow, views); }

uint64_t CABCWindow::GetNativeWindow() const
{
    uint64_t handle = 0;
    CheckSkarvResult(fWindow->GetNativeWindow(&handle));
    return handle;
}

bool CABCWindow::IsActive() const
{
    uint8_t active = 0;
    CheckSkarvResult(fWindow->IsActive(&active));
    return active != 0;
}

void CABCWindow::Activate() { CheckSkarvResult(fWindow->Activate()); }

// Forgives null alone: an unknown window still throws, whereas FindView answers null for an
// unknown view.
CABCWindow* FindWindowFromIWindow(IWindow* window) { return window ? WindowFromIWindow(window) : nullptr; }

CABCWindow* WindowFromIWindow(IWindow* window)
{
    const auto found = WindowMap().find(window);
    if (found == WindowMap().end()) {
        NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
        NSCorvel::ThrowException(builder, std::range_error("Unknown IWindow instance"));
    }
    return found->second;
}

// One native window without a program object makes the lookup throw, so the caller gets no partial
// list.
std::vector<CABCWindow*> GetWindowObjects()
{
    std::vector<CABCWindow*> windows;
    for (IWindow* window : NSSkarvUtils::GetWindows())
        windows.push_back(FindWindowFromIWindow(window));
    return windows;
}

// Duplicates are not checked for; a window added twice has to be removed twice.
void AddToWindowList(CABCWindow* window) { WindowList().push_back(window); }

bool IsInWindowList(const CABCWindow* window)
{
    return std::find(WindowList().begin(), WindowList().end(), window) != WindowList().end();
}

void RemoveFromWindowList(const CABCWindow* window)
{
    std::vector<CABCWindow*>& list = WindowList();
    const auto found = std::find(list.begin(), list.end(), window);
    if (found != list.end())
        list.erase(found);
}

// This is the live list, not a copy: adding or removing a window during a loop over it invalidates
// the iterators.
const std::vector<CABCWindow*>& GetWindowList() { return WindowList(); }

// With the content origin at (100, 80), the local point (5, 7) becomes (105, 87); GlobalToLocal
// subtracts the same origin.
TIntPoint LocalToGlobal(const CABCWindow* window, const TIntPoint& point)
{
    const TIntPoint origin = ContentOrigin(window);
    return {point.x + origin.x, point.y + origin.y};
}

TIntPoint GlobalToLocal(const CABCWindow* window, const TIntPoint& point)
{
    const TIntPoint origin = ContentOrigin(window);
    return {point.x - origin.x, point.y - origin.y};
}

// Both corners shift by the same amount, so the size is kept.
TIntRect LocalToGlobal(const CABCWindow* window, const TIntRect& rect)
{
    const TIntPoint origin = ContentOrigin(window);
    return Shifted(rect, origin.x, origin.y);
}

TIntRect GlobalToLocal(const CABCWindow* window, const TIntRect& rect)
{
    const TIntPoint origin = ContentOrigin(window);
    return Shifted(rect, -origin.x, -origin.y);
}

NSTrasko::CGlobalPoint LocalToGlobal(const CABCWindow* window, const NSTrasko::CPoint& point)
{
    return NSSkarvUtils::ToCGlobalPoint(LocalToGlobal(window, Truncated(point)));
}

// Truncation comes before the subtraction: with the origin at 100, a global 99.5 becomes 99 and
// then -1, while truncating the difference of -0.5 would give 0.
NSTrasko::CPoint GlobalToLocal(const CABCWindow* window, const NSTrasko::CGlobalPoint& point)
{
    return NSSkarvUtils::ToCPoint(GlobalToLocal(window, Truncated(point)));
}

// Each edge is truncated on its own, so the width can change: 0.9 to 2.1 becomes 0 to 2.
NSTrasko::CGlobalRect LocalToGlobal(const CABCWindow* window, const NSTrasko::CRect& rect)
{
    return NSSkarvUtils::ToCGlobalRect(LocalToGlobal(window, Truncated(rect)));
}

NSTrasko::CRect GlobalToLocal(const CABCWindow* window, const NSTrasko::CGlobalRect& rect)
{
    return NSSkarvUtils::ToCRect(GlobalToLocal(window, Truncated(rect)));
}

} // namespace NSSkarvGlue
