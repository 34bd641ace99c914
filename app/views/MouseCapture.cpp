/*
 * Turns the window library's mouse capture call-backs into tracking calls on a client object for
 * the length of one drag. A start function builds a capture, wraps it in the auto-scroll adapter
 * where asked, and passes it to BeginCapture, which gives it to the library or deletes it. Both
 * tracking captures hold a flag that starts true; the finishing button event, Escape or the
 * destructor clears it, and whichever comes first sends the one EndTracking. The client and the
 * scrollable are borrowed and must outlive the capture, while the adapter deletes the capture it
 * wraps.
 */
#include "app/views/MouseCapture.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"

#include "base/CallScopes.h"
#include "bindings/codes/SkarvFailureCodes.h"
#include "framework/FrameworkClock.h"

#include <new>

namespace NSMouseCaptureUtils {

using NSSkarv::kSkarvSuccess;
using NSSkarvGlue::SkarvResultFromCurrentException;

namespace {

// Any key code 27, whatever modifiers are held.
bool IsEscapeKey(const NSSkarv::TKeyEvent& event)
{
    return event.fKind == NSSkarv::kEventKeyDown && event.fKey.fCode == NSSkarv::kKeyEscape;
}

NSTrasko::CPoint EventPoint(const NSSkarv::TMouseEvent& event)
{
    return NSTrasko::CPoint(float(event.fX), float(event.fY));
}

// A call-back of the library run in the program's entry scope; an exception comes back as its code.
template <class TBody>
uint32_t CaptureGuard(TBody&& body)
{
    try {
        // Opened inside the try, so a failure to enter the scope is turned into a result code as
        // well.
        NSCorvel::CEntryScope scope;
        body();
        return kSkarvSuccess;
    } catch (...) {
        return SkarvResultFromCurrentException();
    }
}

// A capture destroyed while still tracking tells its client the drag was cancelled.
template <class TClient>
void CancelWhileTracking(bool& tracking, TClient* client)
{
    if (!tracking)
        return;
    // Cleared before the call, so the cancel is not sent twice. What the client throws is dropped,
    // because this runs in destructors, where an escaping exception would end the program.
    tracking = false;
    try {
        NSCorvel::CEntryScope scope;
        client->EndTracking(kEndTrackingCancelled);
    } catch (...) {}
}

// Escape ends the capture, telling the client once that the drag was cancelled; answers whether
// the key was Escape.
template <class TClient>
bool EndOnEscape(const NSSkarv::TKeyEvent& event, bool& tracking, TClient* client)
{
    if (!IsEscapeKey(event))
        return false;
    // With the drag already over the client is not called again, yet the key still counts as
    // Escape and true is returned.
    if (tracking) {
        NSSkarvUtils::EndMouseCapture();
        tracking = false;
        client->EndTracking(kEndTrackingCancelled);
    }
    return true;
}

} // namespace

// ---- CMouseTrackingCapture

CMouseTrackingCapture::CMouseTrackingCapture(IMouseTracker* tracker, uint32_t coalesceMoves, uint32_t endButton)
    : fTracker(tracker), fCoalesceMoves(coalesceMoves), fEndButton(endButton)
{
    // Without coalescing fIdleClient stays null and MouseMoved tracks directly.
    if (fCoalesceMoves == 1)
        fIdleClient = std::make_unique<NSTrasko::CIdleClient<CMouseTrackingCapture>>(
            NSTrasko::kIdleEvery10ms, this, &CMouseTrackingCapture::FlushPendingMove);
}

CMouseTrackingCapture::~CMouseTrackingCapture()
{
    // A move still pending here is dropped: the cancel clears fTracking, which FlushPendingMove
    // tests. The idle client then goes before the members its call-back reads.
    CancelWhileTracking(fTracking, fTracker);
    fIdleClient.reset();
}

void CMouseTrackingCapture::FlushPendingMove()
{
    // Called from the idle client and at the start of the other event handlers, so the tracker
    // sees moves and events in the order they happened. Five moves within one idle period give a
    // single TrackTo with the fifth point.
    if (fTracking && fCoalesceMoves == 1 && fMovePending) {
        // Cleared first, so a TrackTo that throws or comes back here does not deliver the same
        // point again.
        fMovePending = false;
        fTracker->TrackTo(fLastPoint);
    }
}

void CMouseTrackingCapture::EndTracking(uint32_t reason)
{
    // A normal end delivers the last position before the tracker is told; a cancelled one has no
    // use for it. The idle client is stopped before the tracker's EndTracking, so no tick can
    // follow it.
    if (reason != kEndTrackingCancelled)
        FlushPendingMove();
    fIdleClient.reset();
    fTracking = false;
    fTracker->EndTracking(reason);
}

uint32_t CMouseTrackingCapture::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    return CaptureGuard([&] {
        FlushPendingMove();
        if (fTracking && fTracker->WantsTrackOnEvent(*event))
            fTracker->TrackTo(EventPoint(*event));
    });
}

uint32_t CMouseTrackingCapture::ButtonEvent(const NSSkarv::TMouseEvent* event)
{
    return CaptureGuard([&] {
        FlushPendingMove();
        // The two start values, 0 and 1, select the left or the right button test; a value other
        // than 0 means right.
        const bool ends =
            fEndButton == 0 ? NSSkarvUtils::IsLeftMouseDown(event) : NSSkarvUtils::IsRightMouseDown(event);
        if (ends && fTracking) {
            // The library's capture is ended before the tracker is told, and the cursor is
            // refreshed last, once the drag's state is gone.
            NSSkarvUtils::EndMouseCapture();
            EndTracking(kEndTrackingReleased);
            NSSkarvUtils::UpdateCursor();
        }
    });
}

uint32_t CMouseTrackingCapture::MouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    return CaptureGuard([&] {
        // Kept in both modes, because GetCursor hands it to the tracker as the last position even
        // when moves are not coalesced.
        fLastPoint = MotionPoint(*event);
        if (fCoalesceMoves == 1)
            fMovePending = true;
        else if (fTracking)
            fTracker->TrackTo(fLastPoint);
    });
}

uint32_t CMouseTrackingCapture::ModifiersChanged(const NSSkarv::TMouseMotionEvent*,
                                                 const NSSkarv::TModifierChange* change)
{
    return CaptureGuard([&] {
        // The waiting move was made under the old modifiers, so it is tracked before the tracker
        // learns the new ones.
        FlushPendingMove();
        if (fTracking)
            fTracker->ModifiersChanged(change->fModifiers);
    });
}

uint32_t CMouseTrackingCapture::MouseWheel(const NSSkarv::TWheelEvent*, uint32_t* handled)
{
    *handled = 0;
    return kSkarvSuccess;
}

uint32_t CMouseTrackingCapture::KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer)
{
    *answer = NSSkarv::kCaptureKeyNotHandled;
    return CaptureGuard([&] {
        FlushPendingMove();
        // Escape is tested first and never reaches the tracker's HandleKey. Other keys go to the
        // tracker while the drag runs, and its answer decides whether the key is reported as
        // handled.
        if (EndOnEscape(*event, fTracking, fTracker) || (fTracking && fTracker->HandleKey(*event)))
            *answer = NSSkarv::kCaptureKeyHandled;
    });
}

NSSkarv::ICursor* CMouseTrackingCapture::GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result)
{
    *result = 12004;
    try {
        NSCorvel::CEntryScope scope;
        NSSkarv::ICursor* cursor = nullptr;
        // A tracker that declines may still have written to cursor, so it is set back to null; the
        // library then gets null together with success.
        if (!fTracker->GetCursor(fLastPoint, MotionPoint(*event), cursor))
            cursor = nullptr;
        *result = kSkarvSuccess;
        return cursor;
    } catch (...) {
        *result = SkarvResultFromCurrentException();
        return nullptr;
    }
}

// ---- CPositionTrackingMouseCapture

CPositionTrackingMouseCapture::~CPositionTrackingMouseCapture() { CancelWhileTracking(fTracking, fClient); }

uint32_t CPositionTrackingMouseCapture::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    // This capture has no idle client and no pending move, so there is nothing to flush: each
    // position goes to the client within the event that brought it.
    return CaptureGuard([&] {
        if (fTracking && fClient->WantsTrackOnEvent(*event))
            fClient->TrackTo(EventPoint(*event));
    });
}

uint32_t CPositionTrackingMouseCapture::ButtonEvent(const NSSkarv::TMouseEvent* event)
{
    return CaptureGuard([&] {
        if (fTracking && NSSkarvUtils::IsLeftMouseDown(event)) {
            NSSkarvUtils::EndMouseCapture();
            fTracking = false;
            fClient->EndTracking(kEndTrackingReleased);
        }
    });
}

uint32_t CPositionTrackingMouseCapture::MouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    return CaptureGuard([&] {
        if (fTracking)
            fClient->TrackTo(MotionPoint(*event));
    });
}

uint32_t CPositionTrackingMouseCapture::ModifiersChanged(const NSSkarv::TMouseMotionEvent*,
                                                         const NSSkarv::TModifierChange*)
{
    // IPositionTracker has no call for modifiers, so the change is accepted and dropped.
    return kSkarvSuccess;
}

uint32_t CPositionTrackingMouseCapture::MouseWheel(const NSSkarv::TWheelEvent*, uint32_t* handled)
{
    *handled = 0;
    return kSkarvSuccess;
}

uint32_t CPositionTrackingMouseCapture::KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer)
{
    *answer = NSSkarv::kCaptureKeyNotHandled;
    return CaptureGuard([&] {
        if (EndOnEscape(*event, fTracking, fClient))
            *answer = NSSkarv::kCaptureKeyHandled;
    });
}

NSSkarv::ICursor* CPositionTrackingMouseCapture::GetCursor(const NSSkarv::TMouseMotionEvent*, uint32_t* result)
{
    *result = kSkarvSuccess;
    return nullptr;
}

// ---- CAutoScrollMouseCaptureAdapter

CAutoScrollMouseCaptureAdapter::CAutoScrollMouseCaptureAdapter(NSSkarv::IMouseCapture* inner,
                                                               IAutoScrollable* scrollable, uint32_t axis)
    : fInner(inner), fScrollable(scrollable), fAxis(axis),
      fLastScrollTime(NSTrasko::GetCurrentTimeMS() - kScrollPeriodMS)
{
    // Made last, once the other members are set, because Tick reads them. If this throws, the
    // destructor does not run and fInner still belongs to the caller, which is what
    // BeginAutoScrollCapture relies on.
    fIdleClient = std::make_unique<NSTrasko::CIdleClient<CAutoScrollMouseCaptureAdapter>>(
        NSTrasko::kIdleEvery20ms, this, &CAutoScrollMouseCaptureAdapter::Tick);
}

CAutoScrollMouseCaptureAdapter::~CAutoScrollMouseCaptureAdapter()
{
    // Ticks must stop before fInner is deleted, since Tick calls into it. Deleting the inner
    // capture also sends its client the cancel if the drag was still running.
    fIdleClient.reset();
    delete fInner;
}

void CAutoScrollMouseCaptureAdapter::Tick()
{
    try {
        // Until a first move arrives there is no pointer position to compare with the edges.
        if (!fHaveMoveEvent)
            return;
        const int64_t now = NSTrasko::GetCurrentTimeMS();
        if (now < fLastScrollTime + kScrollPeriodMS)
            return;
        // Set even when the pointer turns out to be away from the edges, so after entering an edge
        // zone the first step can wait up to one period. The constructor backdates the time by 60
        // ms, so the first check is not held back.
        fLastScrollTime = now;
        int32_t dx = 0;
        int32_t dy = 0;
        GetAutoScrollDirection(MotionPoint(fLastMoveEvent), fScrollable->GetAutoScrollRect(), kEdgeMargin, fAxis, dx,
                               dy);
        if (dx == 0 && dy == 0)
            return;
        // The pointer rests while the content moves beneath it, so the last move is played again
        // and the inner capture tracks the new place. When nothing scrolled there is nothing new
        // to track.
        if (fScrollable->AutoScroll(dx, dy, fAxis))
            fInner->MouseMoved(&fLastMoveEvent);
    } catch (...) {}
}

uint32_t CAutoScrollMouseCaptureAdapter::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    return fInner->MouseEvent(event);
}

uint32_t CAutoScrollMouseCaptureAdapter::ButtonEvent(const NSSkarv::TMouseEvent* event)
{
    return fInner->ButtonEvent(event);
}

uint32_t CAutoScrollMouseCaptureAdapter::MouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    fHaveMoveEvent = true;
    // Copied whole, because Tick uses the record long after this call has returned.
    fLastMoveEvent = *event;
    return fInner->MouseMoved(event);
}

uint32_t CAutoScrollMouseCaptureAdapter::ModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                                          const NSSkarv::TModifierChange* change)
{
    return fInner->ModifiersChanged(state, change);
}

uint32_t CAutoScrollMouseCaptureAdapter::MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled)
{
    return fInner->MouseWheel(event, handled);
}

uint32_t CAutoScrollMouseCaptureAdapter::KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer)
{
    return fInner->KeyEvent(event, answer);
}

NSSkarv::ICursor* CAutoScrollMouseCaptureAdapter::GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result)
{
    return fInner->GetCursor(event, result);
}

void GetAutoScrollDirection(const NSTrasko::CPoint& point, const NSTrasko::CRect& rect, float margin, uint32_t axis,
                            int32_t& dx, int32_t& dy)
{
    dx = 0;
    dy = 0;
    // An axis value outside the three leaves both directions at 0. With left 100, right 300 and
    // margin 4, x = 103 gives -1, 104 to 296 give 0 and 297 gives 1. In a rectangle narrower than
    // two margins the left edge wins, and likewise the top.
    if (axis == kAutoScrollHorizontal || axis == kAutoScrollBoth) {
        if (point.x < rect.left + margin)
            dx = -1;
        else if (point.x > rect.right - margin)
            dx = 1;
    }
    if (axis == kAutoScrollVertical || axis == kAutoScrollBoth) {
        if (point.y < rect.top + margin)
            dy = -1;
        else if (point.y > rect.bottom - margin)
            dy = 1;
    }
}

// ---- Start functions

void BeginCapture(NSSkarv::IMouseCapture* capture, NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    // On success the library owns the capture and the start functions keep no pointer to it. On a
    // refusal the delete runs the destructor with tracking still set, so the client receives a
    // cancelled EndTracking before the exception reaches the caller.
    const uint32_t result = NSSkarvUtils::GetSkarv()->BeginMouseCapture(capture, window, view);
    if (result != kSkarvSuccess) {
        delete capture;
        NSSkarvGlue::ThrowSkarvResult(result);
    }
}

void BeginMouseTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginCapture(NewCapture<CMouseTrackingCapture>(tracker, 0u, 0u), window, view);
}

void BeginAutoScrollMouseTracking(IMouseTracker* tracker, IAutoScrollable* scrollable, uint32_t axis,
                                  NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginAutoScrollCapture(NewCapture<CMouseTrackingCapture>(tracker, 0u, 0u), scrollable, axis, window, view);
}

void BeginDeferredMouseTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginCapture(NewCapture<CMouseTrackingCapture>(tracker, 1u, 0u), window, view);
}

void BeginDeferredRightButtonTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginCapture(NewCapture<CMouseTrackingCapture>(tracker, 1u, 1u), window, view);
}

void BeginPositionTracking(IPositionTracker* client, NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginCapture(NewCapture<CPositionTrackingMouseCapture>(client), window, view);
}

void BeginAutoScrollPositionTracking(IPositionTracker* client, IAutoScrollable* scrollable, uint32_t axis,
                                     NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    BeginAutoScrollCapture(NewCapture<CPositionTrackingMouseCapture>(client), scrollable, axis, window, view);
}

// The adapter owns the inner capture once made, so a refused start deletes both.
void BeginAutoScrollCapture(NSSkarv::IMouseCapture* capture, IAutoScrollable* scrollable, uint32_t axis,
                            NSSkarv::IWindow* window, NSSkarv::IView* view)
{
    CAutoScrollMouseCaptureAdapter* adapter = nullptr;
    // Covers just the making of the adapter, while nobody else owns the capture. BeginCapture
    // stays outside, as it deletes the adapter, and with it the inner capture, on a refusal;
    // catching that here would delete the inner capture twice.
    try {
        adapter = NewCapture<CAutoScrollMouseCaptureAdapter>(capture, scrollable, axis);
    } catch (...) {
        delete capture;
        throw;
    }
    BeginCapture(adapter, window, view);
}

} // namespace NSMouseCaptureUtils
