/*
 * Passes the window library's calls on a view to the program's view object and hands back a result
 * code, so that no exception crosses into the library. Calls that go through View() find nothing
 * before SetConnected and after ForgetView; they then do nothing and report the event as
 * unhandled. Most calls with a handled flag share ReportHandled, while pointer motion and cursor
 * requests return their failure as a code instead. The creator at the end makes the proxy while
 * the native view is being created.
 */
#include "gui/glue/CViewBehaviorProxy.h"

#include "gui/glue/Barriers.h"
#include "gui/glue/CABCView.h"
#include "gui/glue/SkarvCalls.h"

#include <cmath>
#include <new>

namespace NSSkarvGlue {

using namespace NSSkarv;

namespace {

// Rounds toward zero, so -2.7 becomes -2, not -3. The value must fit an int32_t, as the conversion
// is undefined otherwise.
int32_t Truncate(float value) { return static_cast<int32_t>(std::trunc(value)); }

// Runs a handled-flag call-back under the report barrier: the flag is preset to 0 and a
// failed handler counts as handled.
template <class TCall>
uint32_t ReportHandled(uint32_t* handled, TCall&& call)
{
    *handled = 0;
    // The flag is stored only after call() returns, so a handler that throws leaves it at 0; the
    // second lambda is what turns that into 1.
    return CallWithReportBarrier([&] { *handled = call() ? 1 : 0; }, [&] { *handled = 1; });
}

} // namespace

uint32_t CViewBehaviorProxy::Draw(IDrawTools* tools)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->Draw(tools);
    });
}

uint32_t CViewBehaviorProxy::DrawOverlay(IDrawTools* tools)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->DrawOverlay(tools);
    });
}

uint32_t CViewBehaviorProxy::Moved(int32_t dx, int32_t dy)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->Moved(dx, dy);
    });
}

uint32_t CViewBehaviorProxy::EnabledChanged(uint32_t enabled)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->EnabledChanged(enabled != 0);
    });
}

uint32_t CViewBehaviorProxy::FocusChanged(uint32_t focused)
{
    return CallWithCodeBarrier([&] {
        CABCView* view = View();
        // Focus news counts only from the proxy the view itself holds; from another one it is
        // dropped without an error.
        if (view && view->GetProxy() == this)
            view->FocusChanged(focused != 0);
    });
}

uint32_t CViewBehaviorProxy::MouseEvent(const TMouseEvent* event, uint32_t* handled)
{
    return ReportHandled(handled, [&] {
        CABCView* view = View();
        // The null test comes first, so an unconnected or forgotten view yields false and the
        // library sees the event as unhandled.
        return view && view->MouseEvent(event);
    });
}

uint32_t CViewBehaviorProxy::GetMouseRects(IRectsGetter* getter)
{
    return CallWithCodeBarrier([&] {
        CABCView* view = View();
        if (!view)
            return;
        const std::vector<NSTrasko::CRect> rects = view->GetMouseRects();
        // Leaving here means AddRects is never called with a count of 0.
        if (rects.empty())
            return;
        std::vector<TIntRect> converted;
        converted.reserve(rects.size());
        // Each edge is cut on its own: left 1.8 and right 4.2 become 1 and 4, a width of 3 where
        // the view gave 2.4.
        for (const NSTrasko::CRect& r : rects)
            converted.push_back({Truncate(r.left), Truncate(r.top), Truncate(r.right), Truncate(r.bottom)});
        NSSkarvUtils::CheckSkarvResult(getter->AddRects(converted.data(), static_cast<uint32_t>(converted.size())));
    });
}

uint32_t CViewBehaviorProxy::MouseWheel(const TWheelEvent* event, uint32_t* handled)
{
    return ReportHandled(handled, [&] {
        CABCView* view = View();
        return view && view->MouseWheel(event);
    });
}

uint32_t CViewBehaviorProxy::MouseMoved(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled)
{
    *handled = 0;
    // Unlike the ReportHandled calls, a throwing view leaves the flag at 0 here, and the failure
    // shows in the return value.
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            *handled = view->MouseMoved(event, code) ? 1 : 0;
    });
}

uint32_t CViewBehaviorProxy::MouseOverChanged(uint32_t inside)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->MouseOverChanged(inside != 0);
    });
}

ICursor* CViewBehaviorProxy::GetCursor(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled,
                                       uint32_t* result)
{
    *result = kSkarvLogicError;
    *handled = 0;
    // The view fills this by reference. It stays null when no connected view is there to ask.
    ICursor* cursor = nullptr;
    *result = CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            *handled = view->GetCursor(event, code, cursor) ? 1 : 0;
    });
    return cursor;
}

uint32_t CViewBehaviorProxy::HandleKey(const TKeyEvent* event, uint32_t* handled)
{
    return ReportHandled(handled, [&] {
        CABCView* view = View();
        return view && view->HandleKey(event);
    });
}

uint32_t CViewBehaviorProxy::OnNotice(uint64_t value)
{
    return CallWithCodeBarrier([&] {
        if (CABCView* view = View())
            view->OnNotice(value);
    });
}

uint32_t CViewBehaviorProxy::HandleCommand(const TCommandEvent* event, uint32_t* handled)
{
    return ReportHandled(handled, [&] {
        CABCView* view = View();
        return view && view->HandleCommand(*event);
    });
}

uint32_t CViewBehaviorProxy::GetNativeControl(uint64_t* handle)
{
    return CallWithCodeBarrier([&] {
        // View() would give null before SetConnected, so the field is read directly. After
        // ForgetView the caller's handle is left as it was.
        if (fView) // no connection needed
            fView->GetNativeControl(*handle);
    });
}

IViewBehavior* CABCViewCreator::CreateBehavior(IView*, uint32_t* result)
{
    *result = kSkarvLogicError;
    *result = CallWithCodeBarrier([&] {
        // The library frees the proxy through Skarv_Delete, so the memory has to come from the
        // matching Skarv_New and the object is built in place.
        void* memory = Skarv_New(sizeof(CViewBehaviorProxy));
        if (!memory)
            throw std::bad_alloc(); // no view without its proxy
        fProxy = new (memory) CViewBehaviorProxy(fView);
    });
    // On success the library owns the proxy, and fProxy is a plain second pointer to the same
    // object for GetProxy(). After a failure the caller gets null and the reason in result.
    return *result == kSkarvSuccess ? fProxy : nullptr;
}

} // namespace NSSkarvGlue
