/*
 * Turns mouse drags into proposals for a handler, for a splitter bar and for a zoom slider. Both
 * views follow the same path: a press takes the mouse capture and announces the start, captured
 * moves report a new frame or value, and the end of the capture announces the finish. Neither view
 * moves its bar or changes its value during this; the handler does so through SetFrame or
 * SetValue, and later moves are compared with the result.
 */
#include "gui/views/SplitterViews.h"

#include "gui/views/KnobFaderViews.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Frames.h"

#include "framework/CColor.h"

#include <algorithm>
#include <cmath>

namespace NSTrasko {

// ---------------------------------------------------------------- splitter

CSplitterView::CSplitterView(NSSkarvGlue::CABCView* parent, ISplitterViewHandler* handler, uint32_t orientation,
                             bool fillBackground)
    : CViewBridge(parent, CRect(), "CSplitterView"), fOrientation(orientation), fFillBackground(fillBackground),
      fHandler(handler)
{
    SetStateAttributeC(kInteractiveViewAttribute);
    SetStateFlags(5);
}

// With a null handler, GetCursor and MouseEvent return false at once, so this bar never starts a
// drag.
CSplitterView::CSplitterView(NSSkarvGlue::CABCView* parent, uint32_t orientation)
    : CViewBridge(parent, CRect(), "CSplitterView"), fOrientation(orientation), fFillBackground(false),
      fHandler(nullptr)
{
    SetStateAttributeC(kInteractiveViewAttribute);
}

// The view owns the cursor it hands out in GetCursor, so the pointer given there is good only as
// long as the view lives.
CSplitterView::~CSplitterView() { delete fCursor; }

void CSplitterView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect b = GetBounds();
    CDrawContext context(tools);
    if (fFillBackground)
        context.FillRect(b, CColor::ButtonFace());
    int32_t columns = 0, rows = 0;
    if (fOrientation == kMovesVertically)
        columns = 4, rows = 1;
    else if (fOrientation == kMovesHorizontally)
        columns = 1, rows = 4;
    else
        return;
    // Dots are 3 pixels wide and sit 4 apart, so four of them take a grip of 16 by 3, or 3 by 16
    // for a column.
    CRect grip(0, 0, columns == 1 ? 3.0f : 4.0f * float(columns), rows == 1 ? 3.0f : 4.0f * float(rows));
    grip.CentreIn(b);
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t j = 0; j < rows; ++j) {
            const float x = grip.left + 4.0f * float(i), y = grip.top + 4.0f * float(j);
            // The highlight goes first, one pixel down and right; the shadow square then covers
            // the pixel where the two overlap, which gives a raised dot.
            context.FillRect(CRect(x + 1, y + 1, x + 3, y + 3), CColor::ButtonHighlight());
            context.FillRect(CRect(x, y, x + 2, y + 2), CColor::ButtonShadow());
        }
}

bool CSplitterView::GetCursor(const NSSkarv::TMouseMotionEvent*, uint32_t, NSSkarv::ICursor*& cursor)
{
    if (!fHandler)
        return false;
    // CheckSkarvResult throws here, so the choice of cursor below has just the two orientations to
    // tell apart.
    if (fOrientation != kMovesVertically && fOrientation != kMovesHorizontally)
        NSSkarvUtils::CheckSkarvResult(NSSkarv::kSkarvLogicError);
    // Made once; the library only reads its id.
    if (!fCursor)
        fCursor =
            NSSkarvUtils::CreateCursor(fOrientation == kMovesVertically ? kVerticalMoveCursor : kHorizontalMoveCursor);
    cursor = fCursor;
    return true;
}

bool CSplitterView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event) || !fHandler)
        return false;
    // A refused capture still uses up the press, but fDragging stays false and the handler hears
    // of neither a start nor an end.
    if (!BeginMouseCapture())
        return true;
    // Press point and frame are kept together as the fixed origin from which CaptureMouseMoved
    // works out every proposal.
    fDragStartPoint = CPoint(float(event->fX), float(event->fY));
    fDragStartFrame = GetBounds();
    fDragging = true;
    fHandler->SplitterDragBegins(this);
    return true;
}

void CSplitterView::CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    const float x = float(event->fState.fX), y = float(event->fState.fY);
    const CRect bounds = GetBounds();
    CRect moved = bounds;
    if (fOrientation == kMovesVertically) {
        // Measured from the start of the drag and not from the last move, so a handler that limits
        // the bar causes no drift. With a start top of 100, a press at y 103 and the mouse now at
        // 120, the proposal is 117.
        const float top = fDragStartFrame.top - fDragStartPoint.y + y;
        // Compared with where the bar is now: nothing is reported when it already stands there,
        // but a proposal the handler did not follow is made again at the next move.
        if (top == bounds.top)
            return;
        moved.MoveTo(bounds.left, top);
    } else if (fOrientation == kMovesHorizontally) {
        const float left = fDragStartFrame.left - fDragStartPoint.x + x;
        if (left == bounds.left)
            return;
        moved.MoveTo(left, bounds.top);
    } else {
        return;
    }
    MovedTo(moved);
}

// Virtual, so a derived bar can alter or take over the proposed frame before the handler gets it.
void CSplitterView::MovedTo(const CRect& frame)
{
    if (fHandler)
        fHandler->SplitterDragTo(this, frame);
}

void CSplitterView::CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason)
{
    // When the capture is already gone, the event is not looked at and there is no capture left to
    // release.
    if (reason != kCaptureGone && !NSSkarvUtils::IsLeftMouseDown(event))
        return;
    if (reason != kCaptureGone)
        EndMouseCapture();
    // A capture the library refused never began a drag, so it does not end one.
    if (fHandler && fDragging) {
        // Cleared before the call, so another end of capture arriving from within the handler is
        // not reported twice.
        fDragging = false;
        fHandler->SplitterDragEnds(this);
    }
}

// ---------------------------------------------------------------- magnify

CMagnifyView::CMagnifyView(NSSkarvGlue::CABCView* parent, const CABCBitmapSequence* thumb, IMagnifyViewHandler* handler)
    : CViewBridge(parent, CRect(), "CMagnifyView"), fHandler(handler), fStrip(thumb)
{
    // The thumb strip is kept as a plain pointer and used for geometry as well as drawing, so it
    // must outlive the view. The handler is called without a null test and must be given.
    SetStateAttributeC(kInteractiveViewAttribute);
}

// Half the thumb plus 2 pixels keeps the thumb inside the edge at either end. A view from 0 to 200
// with a thumb 11 wide lets the centre run from 7 to 193.
float CMagnifyView::GetMinX() const { return GetBounds().left + 2 + std::floor(fStrip->GetFrameSize().x * 0.5f); }

float CMagnifyView::GetMaxX() const { return GetBounds().right - 2 - std::floor(fStrip->GetFrameSize().x * 0.5f); }

float CMagnifyView::GetThumbCentre(uint16_t value) const
{
    const float minX = GetMinX(), maxX = GetMaxX();
    // Rounded to a whole pixel. On a track from 7 to 193, value 500 gives 93.09 + 7 + 0.5, so the
    // centre is 100.
    return std::floor((maxX - minX) * (float(value) / float(kMaximum)) + minX + 0.5f);
}

CRect CMagnifyView::GetThumbRect(uint16_t value) const
{
    const CPoint size = fStrip->GetFrameSize();
    const CRect b = GetBounds();
    CRect r(0, 0, size.x, size.y);
    r.CentreOn(CPoint(GetThumbCentre(value), std::floor((b.top + b.bottom) * 0.5f)));
    return r;
}

uint16_t CMagnifyView::ValueForX(float x) const
{
    const float minX = GetMinX(), maxX = GetMaxX();
    // This also keeps std::clamp from getting limits in the wrong order and the division from
    // getting a zero width.
    if (!(maxX > minX))
        return 0; // no room for the thumb to move
    x = std::clamp(x, minX, maxX);
    // The 0.5 rounds to the nearest value: x 100 on a track from 7 to 193 is half way, 499.5, and
    // becomes 500.
    return uint16_t(std::clamp((x - minX) / (maxX - minX) * float(kMaximum) + 0.5f, 0.0f, float(kMaximum)));
}

void CMagnifyView::SetValue(uint16_t value)
{
    if (value == fValue)
        return;
    const CRect before = GetThumbRect(fValue);
    const CRect after = GetThumbRect(value);
    // On a short track several values share one pixel. From 7 to 193 both 500 and 501 put the
    // centre at 100, so the value changes with no redraw.
    if (before != after) {
        InvalidateRect(before);
        InvalidateRect(after);
    }
    fValue = value;
}

void CMagnifyView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect b = GetBounds();
    CDrawContext context(tools);
    context.FillRect(b, CColor::ButtonFace());
    DrawInsetBevel(context, b);
    // Ticks closer together towards the right.
    const float minX = GetMinX();
    // The gap grows by one pixel per tick going left: from 193 the ticks stand at 191, 188 and
    // 184.
    float step = 2;
    for (float x = GetMaxX(); x > minX; x -= step, step += 1)
        DrawVerticalEtchedLine(context, x, b.top + 2, b.top + 8);
    DrawHorizontalEtchedLine(context, b.bottom - 5, b.left + 6, b.right - 6);
    // The thumb is drawn last so that it covers the ticks and the line.
    const CRect thumb = GetThumbRect(fValue);
    fStrip->DrawFrame(context, thumb.left, thumb.top, fPressed ? 1 : 0, IsEnabled() ? 255 : 127);
}

bool CMagnifyView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event))
        return false;
    if (!BeginMouseCapture())
        return true;
    fPressed = true;
    Invalidate();
    // The start is announced before the first value, so the handler can prepare for the changes
    // that follow.
    fHandler->MagnifyTrackingBegins(this);
    // The thumb's centre is meant to jump to the mouse: the press reports a value at once, with no
    // offset kept from where the thumb was hit.
    const uint16_t value = ValueForX(float(event->fX));
    if (value != fValue)
        fHandler->MagnifyValueChanged(this, value);
    return true;
}

void CMagnifyView::CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    const uint16_t value = ValueForX(float(event->fState.fX));
    if (value != fValue)
        fHandler->MagnifyValueChanged(this, value);
}

void CMagnifyView::CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason)
{
    if (reason != kCaptureGone && !NSSkarvUtils::IsLeftMouseDown(event))
        return;
    if (reason != kCaptureGone)
        EndMouseCapture();
    // A capture the library refused never began tracking, so it does not end it either.
    if (!fPressed)
        return;
    // Cleared first, so the handler already sees IsPressed as false and a repeated end stops at
    // the test above.
    fPressed = false;
    Invalidate();
    fHandler->MagnifyTrackingEnds(this);
}

} // namespace NSTrasko
