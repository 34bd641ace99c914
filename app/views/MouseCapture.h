#pragma once
// Reusable mouse captures: a view implements a small tracking interface and one of the start
// functions hands the window library a capture that forwards to it until the drag ends.
#include "framework/CPoint.h"
#include "framework/CRect.h"
#include "framework/IdleScheduler.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <memory>
#include <new>

namespace NSMouseCaptureUtils {

enum EEndTrackingReason : uint32_t {
    kEndTrackingCancelled = 92, // Escape, or the capture destroyed while still tracking
    kEndTrackingReleased = 93,  // the tracked button went up
};

enum EAutoScrollAxis : uint32_t {
    kAutoScrollHorizontal = 982,
    kAutoScrollVertical = 983,
    kAutoScrollBoth = 984,
};

class IMouseTracker
{
public:
    virtual ~IMouseTracker() = default;
    virtual void TrackTo(const NSTrasko::CPoint& point) = 0;
    virtual void ModifiersChanged(uint32_t modifiers) = 0;
    // lastPoint is the last tracked position, eventPoint the pointer's now.
    virtual bool GetCursor(const NSTrasko::CPoint& lastPoint, const NSTrasko::CPoint& eventPoint,
                           NSSkarv::ICursor*& cursor) = 0;
    virtual bool WantsTrackOnEvent(const NSSkarv::TMouseEvent& event) = 0;
    virtual bool HandleKey(const NSSkarv::TKeyEvent& event) = 0;
    virtual void EndTracking(uint32_t reason) = 0;
};

class IPositionTracker
{
public:
    virtual ~IPositionTracker() = default;
    virtual void TrackTo(const NSTrasko::CPoint& point) = 0;
    virtual bool WantsTrackOnEvent(const NSSkarv::TMouseEvent& event) = 0;
    virtual void EndTracking(uint32_t reason) = 0;
};

class IAutoScrollable
{
public:
    virtual ~IAutoScrollable() = default;
    virtual NSTrasko::CRect GetAutoScrollRect() = 0;
    // Whether the content moved.
    virtual bool AutoScroll(int32_t dx, int32_t dy, uint32_t axis) = 0;
};

// Forwards to a tracker; with coalescing, moves are tracked from a 10 ms idle client or before
// the next event. Ends on the release of its button (0 left, 1 right) or on Escape.
class CMouseTrackingCapture final : public NSSkarv::IMouseCapture
{
public:
    CMouseTrackingCapture(IMouseTracker* tracker, uint32_t coalesceMoves, uint32_t endButton);
    ~CMouseTrackingCapture() override;

    uint32_t MouseEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t ButtonEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    uint32_t ModifiersChanged(const NSSkarv::TMouseMotionEvent* state, const NSSkarv::TModifierChange* change) override;
    uint32_t MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled) override;
    uint32_t KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer) override;
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result) override;

private:
    void FlushPendingMove();
    void EndTracking(uint32_t reason);

    IMouseTracker* fTracker;
    uint32_t fCoalesceMoves;
    uint32_t fEndButton;
    bool fTracking{true};
    std::unique_ptr<NSTrasko::CIdleClient<CMouseTrackingCapture>> fIdleClient;
    bool fMovePending{false};
    NSTrasko::CPoint fLastPoint;
};

// Forwards positions at once; ends on a left release or Escape.
class CPositionTrackingMouseCapture final : public NSSkarv::IMouseCapture
{
public:
    explicit CPositionTrackingMouseCapture(IPositionTracker* client) : fClient(client) {}
    ~CPositionTrackingMouseCapture() override;

    uint32_t MouseEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t ButtonEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    uint32_t ModifiersChanged(const NSSkarv::TMouseMotionEvent* state, const NSSkarv::TModifierChange* change) override;
    uint32_t MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled) override;
    uint32_t KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer) override;
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result) override;

private:
    IPositionTracker* fClient;
    bool fTracking{true};
};

// Wraps another capture (and owns it) and scrolls a view while the pointer stays near or beyond
// an edge of its scroll rectangle: at most one step per 60 ms, checked every 20 ms.
class CAutoScrollMouseCaptureAdapter final : public NSSkarv::IMouseCapture
{
public:
    static constexpr int64_t kScrollPeriodMS = 60;
    static constexpr float kEdgeMargin = 4.0f;

    CAutoScrollMouseCaptureAdapter(NSSkarv::IMouseCapture* inner, IAutoScrollable* scrollable, uint32_t axis);
    ~CAutoScrollMouseCaptureAdapter() override;

    uint32_t MouseEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t ButtonEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    uint32_t ModifiersChanged(const NSSkarv::TMouseMotionEvent* state, const NSSkarv::TModifierChange* change) override;
    uint32_t MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled) override;
    uint32_t KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer) override;
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result) override;

private:
    void Tick();

    NSSkarv::IMouseCapture* fInner;
    IAutoScrollable* fScrollable;
    uint32_t fAxis;
    int64_t fLastScrollTime;
    std::unique_ptr<NSTrasko::CIdleClient<CAutoScrollMouseCaptureAdapter>> fIdleClient;
    NSSkarv::TMouseMotionEvent fLastMoveEvent{};
    bool fHaveMoveEvent{false};
};

// A capture in the library's memory, as the library frees it.
template <class TCapture, class... TArgs>
TCapture* NewCapture(TArgs... args)
{
    void* memory = Skarv_New(sizeof(TCapture));
    if (memory == nullptr)
        throw std::bad_alloc();
    try {
        return new (memory) TCapture(args...);
    } catch (...) {
        Skarv_Delete(memory);
        throw;
    }
}

// (dx, dy) of -1, 0 or +1: towards the edge the point is within the margin of, or beyond.
void GetAutoScrollDirection(const NSTrasko::CPoint& point, const NSTrasko::CRect& rect, float margin, uint32_t axis,
                            int32_t& dx, int32_t& dy);

// Hands the capture to the library. On a refusal the capture is deleted first and the
// library's failure is thrown.
void BeginCapture(NSSkarv::IMouseCapture* capture, NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginMouseTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginAutoScrollMouseTracking(IMouseTracker* tracker, IAutoScrollable* scrollable, uint32_t axis,
                                  NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginDeferredMouseTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginDeferredRightButtonTracking(IMouseTracker* tracker, NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginPositionTracking(IPositionTracker* client, NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginAutoScrollPositionTracking(IPositionTracker* client, IAutoScrollable* scrollable, uint32_t axis,
                                     NSSkarv::IWindow* window, NSSkarv::IView* view);
void BeginAutoScrollCapture(NSSkarv::IMouseCapture* capture, IAutoScrollable* scrollable, uint32_t axis,
                            NSSkarv::IWindow* window, NSSkarv::IView* view);

// The pointer position of a motion record.
inline NSTrasko::CPoint MotionPoint(const NSSkarv::TMouseMotionEvent& event)
{
    return NSTrasko::CPoint(float(event.fState.fX), float(event.fState.fY));
}

} // namespace NSMouseCaptureUtils
