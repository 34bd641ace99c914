/*
 * Turns mouse presses and drags into clamped values for a bitmap fader and a bitmap knob, and
 * draws both from the stored value. A press starts the capture and records a start point and
 * value; each move is measured from that start, not from the previous move, so rounding does not
 * add up. The views only report a new value to their handler, which has to call SetValue for the
 * picture to follow. The zero-snap knob adds a dead zone to the same drag.
 */
#include "gui/views/KnobFaderViews.h"

#include "gui/glue/InputEvents.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/FailureCodes.h"
#include "base/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace NSTrasko {

namespace {

int32_t gKnobDragScale = 1;
int32_t gFineDragModifier = 0;

int32_t ClampValue(int64_t value, int32_t maximum) { return int32_t(std::clamp<int64_t>(value, 0, maximum)); }

CPoint PositionOf(const NSSkarv::TMouseEvent* event) { return CPoint(float(event->fX), float(event->fY)); }
CPoint PositionOf(const NSSkarv::TEventState& state) { return CPoint(float(state.fX), float(state.fY)); }

[[noreturn]] void ThrowTrackTooShort()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, std::range_error(""));
}

// Size only, with the bottom right corner at the origin: 20 by 100 gives (-20, -100, 0, 0).
CRect NaturalFrame(float width, float height) { return CRect(-width, -height, 0, 0); }

} // namespace

void SetKnobDragScale(int32_t scale) { gKnobDragScale = scale; }
int32_t GetKnobDragScale() { return gKnobDragScale; }
void SetFineDragModifier(int32_t modifier) { gFineDragModifier = modifier; }
int32_t GetFineDragModifier() { return gFineDragModifier; }

// Answers how many times longer a drag must be for the same change. Modifier setting 0 tests mask
// 4, setting 1 tests mask 2, and another setting turns fine dragging off.
uint32_t GetFineDragFactor(uint64_t modifiers, bool extraFine)
{
    const uint64_t bit = gFineDragModifier == 0 ? 4 : gFineDragModifier == 1 ? 2 : 0;
    if (bit == 0 || (modifiers & bit) == 0)
        return 1;
    return extraFine ? 16 : 4;
}

// Axis 1 counts upward motion as positive, axis 2 motion to the right. The result may lie outside
// 0..range, so callers clamp it. Example: start 100, 50 pixels up, 200 pixels for a range of 1000
// gives 100 + 50 * 1000 / 200 = 350.
int32_t ValueFromMouseDelta(int32_t startValue, const CPoint& start, const CPoint& point, int32_t pixelsForRange,
                            int32_t range, uint32_t axis)
{
    if (pixelsForRange <= 0)
        return startValue; // nothing to divide by: no change
    float d = 0;
    if (axis == 1)
        d = start.y - point.y;
    else if (axis == 2)
        d = point.x - start.x;
    else
        return startValue;
    const int64_t moved = int64_t(std::trunc(d)) * range / pixelsForRange;
    return int32_t(std::clamp<int64_t>(startValue + moved, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------- fader

CBitmapFaderView::CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler,
                                   const CBitmapID& thumb, const CBitmapID& background, bool hasBackground,
                                   const CABCBitmapSequence* strip, float thumbLength, float startMargin,
                                   float endMargin, uint32_t orientation, bool inverted, const CRect& frame)
    : CViewBridge(parent, frame, "CBitmapFaderView"), fHandler(handler), fBackground(background),
      fHasBackground(hasBackground), fThumb(thumb), fStrip(strip),
      fThumbLength(uint32_t(std::max(0.0f, std::floor(thumbLength)))),
      fStartMargin(uint32_t(std::max(0.0f, std::floor(startMargin)))),
      fEndMargin(uint32_t(std::max(0.0f, std::floor(endMargin)))), fOrientation(orientation), fInverted(inverted)
{
    SetStateAttributeC(kInteractiveViewAttribute);
    SetStateFlags(GetStateFlags() | 4);
    // The base view already has its frame, so both lengths can be read. A track of 100 with a
    // thumb of 30 and margins of 35 and 35 throws, as no travel would be left.
    const int64_t track = GetTrackLength();
    const int64_t thumbLen = GetThumbLength();
    if (!(track > thumbLen && track - thumbLen > int64_t(fStartMargin) + fEndMargin))
        ThrowTrackTooShort();
}

namespace {

CIntSize SizeOf(const CBitmapID& id) { return GetBitmapSize(id); }

// Along the track the background sets the size, across it the thumb does. The frame is a
// constructor argument, needed before the view exists, hence a free function.
CRect BackgroundFaderFrame(const CBitmapID& thumb, const CBitmapID& background, uint32_t orientation)
{
    const CIntSize t = SizeOf(thumb), b = SizeOf(background);
    return orientation == 2 ? NaturalFrame(float(t.width), float(b.height))
                            : NaturalFrame(float(b.width), float(t.height));
}

CRect LengthFaderFrame(const CBitmapID& thumb, float length, uint32_t orientation)
{
    const CIntSize t = SizeOf(thumb);
    return orientation == 2 ? NaturalFrame(float(t.width), length) : NaturalFrame(length, float(t.height));
}

float ThumbAxisLength(const CBitmapID& thumb, uint32_t orientation)
{
    const CIntSize t = SizeOf(thumb);
    return float(orientation == 2 ? t.height : t.width);
}

CRect StripFrame(const CABCBitmapSequence* strip)
{
    const CPoint size = strip ? strip->GetFrameSize() : CPoint();
    return NaturalFrame(size.x, size.y);
}

} // namespace

CBitmapFaderView::CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler,
                                   const CBitmapID& thumb, const CBitmapID& background, uint32_t orientation,
                                   bool inverted)
    : CBitmapFaderView(parent, handler, thumb, background, true, nullptr, 0, 0, 0, orientation, inverted,
                       BackgroundFaderFrame(thumb, background, orientation))
{}

CBitmapFaderView::CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler,
                                   const CBitmapID& thumb, uint32_t orientation, bool inverted)
    : CBitmapFaderView(parent, handler, thumb, CBitmapID(), false, nullptr, 0, 0, 0, orientation, inverted,
                       LengthFaderFrame(thumb, 5 * ThumbAxisLength(thumb, orientation), orientation))
{}

CBitmapFaderView::CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler,
                                   const CBitmapID& thumb, float length, uint32_t orientation, bool inverted)
    : CBitmapFaderView(parent, handler, thumb, CBitmapID(), false, nullptr, 0, 0, 0, orientation, inverted,
                       LengthFaderFrame(thumb, length, orientation))
{}

CBitmapFaderView::CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler,
                                   const CABCBitmapSequence* strip, float thumbLength, float startMargin,
                                   float endMargin, uint32_t orientation, bool inverted)
    : CBitmapFaderView(parent, handler, CBitmapID(), CBitmapID(), false, strip, thumbLength, startMargin, endMargin,
                       orientation, inverted, StripFrame(strip))
{}

// The idle client holds this view's pointer and calls Hover, so it goes first, while the other
// members are still alive.
CBitmapFaderView::~CBitmapFaderView() { fHoverClient.reset(); }

// A strip or a background fixes the length whatever the layout does; only a fader with neither
// follows its bounds.
int64_t CBitmapFaderView::GetTrackLength() const
{
    if (fStrip) {
        const CPoint size = fStrip->GetFrameSize();
        return int64_t(IsVertical() ? size.y : size.x);
    }
    if (!fHasBackground) {
        const CRect b = GetBounds();
        return int64_t(IsVertical() ? b.GetHeight() : b.GetWidth());
    }
    const CIntSize size = GetBitmapSize(fBackground);
    return IsVertical() ? size.height : size.width;
}

uint32_t CBitmapFaderView::GetThumbLength() const
{
    if (fStrip)
        return fThumbLength;
    const CIntSize size = GetBitmapSize(fThumb);
    return IsVertical() ? size.height : size.width;
}

uint32_t CBitmapFaderView::GetTravel() const
{
    // A track that layout made too short leaves no travel rather than wrapping round.
    const int64_t travel = GetTrackLength() - int64_t(GetThumbLength()) - fStartMargin - fEndMargin;
    return uint32_t(std::clamp<int64_t>(travel, 0, INT32_MAX));
}

// Value 0 sits at the bottom or left end, unless inverted. Example, vertical, bounds 0..200, thumb
// 20, margins 5 and 5: travel is 170, value 0 gives 175..195 and kMaximum gives 5..25.
CRect CBitmapFaderView::GetThumbRect(uint16_t value) const
{
    const int32_t shown = fInverted ? kMaximum - int32_t(value) : int32_t(value);
    const float offset = float(NSCorvel::MulDivRound(shown, int32_t(GetTravel()), kMaximum));
    const float length = float(GetThumbLength());
    CRect r = GetBounds();
    if (IsVertical()) {
        r.bottom = r.bottom - float(fEndMargin) - offset;
        r.top = r.bottom - length;
    } else {
        r.left = r.left + float(fStartMargin) + offset;
        r.right = r.left + length;
    }
    return r;
}

// Does not call the handler, so a handler may answer FaderValueChanged with SetValue without a
// loop.
void CBitmapFaderView::SetValue(uint16_t value)
{
    if (value == fValue)
        return;
    const CRect before = GetThumbRect(fValue);
    const CRect after = GetThumbRect(value);
    if (before != after) {
        InvalidateRect(before);
        InvalidateRect(after);
    }
    fValue = value;
}

void CBitmapFaderView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect b = GetBounds();
    CDrawContext context(tools);
    if (fStrip) {
        const int32_t count = int32_t(fStrip->GetFrameCount());
        if (count <= 0)
            return;
        // Dividing by kMaximum + 1 keeps the top value short of count: with 4 frames it comes to
        // just under 4, which is frame 3. Inverting makes frames 0 and 3 change places.
        int32_t index = NSCorvel::MulDiv(fValue, count, kMaximum + 1);
        if (fInverted)
            index = count - index - 1;
        fStrip->DrawFrame(context, b.left, b.top, uint32_t(std::clamp(index, 0, count - 1)), 255);
        return;
    }
    if (fHasBackground)
        context.DrawBitmap(b.left, b.top, fBackground);
    const CRect thumb = GetThumbRect(fValue);
    context.DrawBitmap(thumb.left, thumb.top, fThumb);
}

bool CBitmapFaderView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (fTracking)
        return true;
    if (NSSkarvUtils::IsMouseUp(event))
        return fHandler->FaderMouseUp(this, event);
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event))
        return false;
    if (fHandler->FaderMouseDown(this, event))
        return true;
    // A refused capture still counts as handled, but fTracking stays false and no drag state is
    // set up.
    if (!BeginMouseCapture())
        return true;
    fTracking = true;
    fFineFactor = GetFineDragFactor(event->fModifiers, false);
    fDragStartPoint = PositionOf(event);
    const uint32_t travel = GetTravel();
    // Zero travel gives scale 0 instead of a division by zero. A travel of 200 gives 50, and a
    // press 100 pixels along then comes to 100 * 50 / 10 = 500.
    const int64_t scale = travel == 0 ? 0 : 10000 / travel;
    const CRect t = GetThumbRect(fValue);
    const CRect b = GetBounds();
    const float x = float(event->fX), y = float(event->fY);
    // The vertical test leaves out the top edge and takes in the bottom one, the mirror of the
    // horizontal test, just as vertical values count from the bottom up.
    const bool onThumb = IsVertical() ? (t.top < y && y <= t.bottom) : (t.left <= x && x < t.right);
    if (onThumb) {
        fDragStartValue = fLastReported = fValue;
        return true;
    }
    // Takes off half a thumb so that its middle lands under the mouse. Vertical example: bottom
    // 200, end margin 5, thumb 20, press at 105 gives 195 - 10 - 105 = 80 pixels of travel.
    const float half = std::floor(float(GetThumbLength()) * 0.5f);
    const float p =
        IsVertical() ? (b.bottom - float(fEndMargin)) - half - y : x - (half + float(fStartMargin) + b.left);
    // Clamped before narrowing: a press far along a long track asks for the end, not a wrapped value.
    int32_t v = ClampValue(int64_t(std::trunc(double(p) * double(scale) / 10.0)), kMaximum);
    if (fInverted)
        v = kMaximum - v;
    // The drag goes on from the pressed value, not from fValue, so it does not depend on the
    // handler having called SetValue.
    fDragStartValue = uint16_t(v);
    fHandler->FaderValueChanged(this, uint16_t(v));
    fLastReported = uint16_t(v);
    return true;
}

void CBitmapFaderView::CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    CPoint p = PositionOf(event->fState);
    // Mirrors the point about the start: pressed at 100 and now at 130 counts as 70, which turns
    // the direction of the drag round.
    if (fInverted) {
        if (IsVertical())
            p.y = 2 * fDragStartPoint.y - p.y;
        else
            p.x = 2 * fDragStartPoint.x - p.x;
    }
    const int64_t pixels = int64_t(fFineFactor) * GetTravel();
    const int32_t v =
        ClampValue(ValueFromMouseDelta(fDragStartValue, fDragStartPoint, p,
                                       int32_t(std::min<int64_t>(pixels, INT32_MAX)), kMaximum, IsVertical() ? 1 : 2),
                   kMaximum);
    // Compared with the last report rather than fValue, so a handler that keeps its own value is
    // not told the same thing on each move.
    if (v != fLastReported) {
        fLastReported = uint16_t(v);
        fHandler->FaderValueChanged(this, uint16_t(v));
    }
}

void CBitmapFaderView::CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent*,
                                               const NSSkarv::TModifierChange* change)
{
    // Starts the drag afresh at the current point and value. With the old start kept, 80 pixels
    // already dragged would count as 20 when the factor goes from 1 to 4, and the value would
    // jump.
    fFineFactor = GetFineDragFactor(change->fModifiers, false);
    fDragStartPoint = PositionOf(GetEventState());
    fDragStartValue = fValue;
}

void CBitmapFaderView::CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason)
{
    // With kCaptureGone the event is not looked at and EndMouseCapture is skipped. For another
    // reason, an event that fails the button test leaves the drag running.
    if (reason != kCaptureGone && !NSSkarvUtils::IsLeftMouseDown(event))
        return;
    if (reason != kCaptureGone)
        EndMouseCapture();
    fTracking = false;
}

void CBitmapFaderView::MouseOverChanged(bool inside)
{
    fHoverClient.reset();
    if (inside)
        fHoverClient = std::make_unique<CIdleClient<CBitmapFaderView>>(kIdleEvery50ms, this, &CBitmapFaderView::Hover);
}

void CBitmapFaderView::Hover()
{
    const NSSkarv::TEventState state = GetEventState();
    fHandler->FaderHover(this, state);
}

void CBitmapFaderView::SetFrame(const CRect& frame)
{
    // Without a background or strip the bounds are the track, so a new size moves the thumb and
    // the whole view has to be redrawn.
    if (MoveAndResize(frame) == kResized && !fHasBackground)
        Invalidate();
}

// ---------------------------------------------------------------- knob

namespace {

CRect KnobFrame(const CABCBitmapSequence* strip)
{
    const CIntSize size = strip->GetStripSize();
    const CRect r = strip->GetFrameRect(float(size.width), float(size.height), 0);
    return NaturalFrame(r.GetWidth(), r.GetHeight());
}

} // namespace

CBitmapKnobView::CBitmapKnobView(NSSkarvGlue::CABCView* parent, IBitmapKnobViewHandler* handler,
                                 const CABCBitmapSequence* strip, uint16_t sensitivity)
    : CViewBridge(parent, KnobFrame(strip), "CBitmapKnobView"), fHandler(handler), fStrip(strip),
      fSensitivity(sensitivity)
{
    const CPoint size = strip->GetFrameSize();
    fHotRect = CRect(0, 0, size.x, size.y);
    SetStateAttributeC(kInteractiveViewAttribute);
    SetStateFlags(5);
}

CBitmapKnobView::~CBitmapKnobView() { fHoverClient.reset(); }

// Spreads the values over count - 1 steps, so 31 frames and a maximum of 1000 put 500 on frame 15
// and 1000 on frame 30. An empty strip also answers 0, so Draw checks the count itself.
uint32_t CBitmapKnobView::GetFrameIndex(uint16_t value) const
{
    const int32_t count = int32_t(fStrip->GetFrameCount());
    if (count <= 1)
        return 0;
    return uint32_t(std::clamp(NSCorvel::MulDivRound(value, count - 1, fMaximum), 0, count - 1));
}

void CBitmapKnobView::SetValue(uint16_t value)
{
    if (value == fValue)
        return;
    const bool redraw = GetFrameIndex(value) != GetFrameIndex(fValue);
    fValue = value;
    if (redraw)
        Invalidate();
}

void CBitmapKnobView::SetBackgroundBitmap(const CBitmapID& background)
{
    fBackground = background;
    Invalidate();
}

void CBitmapKnobView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect b = GetBounds();
    CDrawContext context(tools);
    if (!fBackground.IsNone())
        context.DrawBitmap(b.left, b.top, fBackground);
    if (fStrip->GetFrameCount() > 0)
        fStrip->DrawFrame(context, b.left, b.top, GetFrameIndex(fValue), 255);
}

// Unlike on the fader, a press alone changes no value. A mouse up during a drag fails both tests
// and is answered with false, so the handler gets no KnobMouseUp for it.
bool CBitmapKnobView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (NSSkarvUtils::IsMouseUp(event) && !fTracking)
        return fHandler->KnobMouseUp(this, event);
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event))
        return false;
    if (fHandler->KnobMouseDown(this, event))
        return true;
    if (!BeginMouseCapture())
        return true;
    fTracking = true;
    fFineFactor = GetFineDragFactor(event->fModifiers, fExtraFine);
    fDragStartPoint = PositionOf(event);
    fDragStartValue = fValue;
    fHandler->KnobTrackingBegins(this);
    return true;
}

std::vector<CRect> CBitmapKnobView::GetMouseRects()
{
    const CRect b = GetBounds();
    return {CRect(b.left + fHotRect.left, b.top + fHotRect.top, b.left + fHotRect.left + fHotRect.GetWidth(),
                  b.top + fHotRect.top + fHotRect.GetHeight())};
}

// Scale 1, sensitivity 200 and fine factor 4 make 800 pixels for the full range. A scale or
// sensitivity of 0 gives 0, and the knob then stays at its start value.
int32_t CBitmapKnobView::GetPixelsForRange() const
{
    const int64_t pixels = int64_t(gKnobDragScale) * fSensitivity * fFineFactor;
    return int32_t(std::clamp<int64_t>(pixels, 0, INT32_MAX));
}

uint16_t CBitmapKnobView::ValueFromPoint(const CPoint& p)
{
    return uint16_t(ClampValue(
        ValueFromMouseDelta(fDragStartValue, fDragStartPoint, p, GetPixelsForRange(), fMaximum, 1), fMaximum));
}

void CBitmapKnobView::CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event)
{
    const uint16_t v = ValueFromPoint(PositionOf(event->fState));
    // Compared with fValue, so until the handler calls SetValue the same value is reported again
    // on each move.
    if (v != fValue)
        fHandler->KnobValueChanged(this, v);
}

void CBitmapKnobView::CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent*, const NSSkarv::TModifierChange* change)
{
    fFineFactor = GetFineDragFactor(change->fModifiers, fExtraFine);
    fDragStartPoint = PositionOf(GetEventState());
    fDragStartValue = fValue;
}

void CBitmapKnobView::CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason)
{
    if (reason != kCaptureGone && !NSSkarvUtils::IsLeftMouseDown(event))
        return;
    if (reason != kCaptureGone)
        EndMouseCapture();
    // A capture the library refused never began tracking, so it does not end it either.
    if (fTracking)
        fHandler->KnobTrackingEnds(this);
    fTracking = false;
}

void CBitmapKnobView::MouseOverChanged(bool inside)
{
    fHoverClient.reset();
    if (inside)
        fHoverClient = std::make_unique<CIdleClient<CBitmapKnobView>>(kIdleEvery50ms, this, &CBitmapKnobView::Hover);
}

void CBitmapKnobView::Hover()
{
    const NSSkarv::TEventState state = GetEventState();
    fHandler->KnobHover(this, state);
}

// ---------------------------------------------------------------- zero-snap knob

CZeroSnapBitmapKnobView::CZeroSnapBitmapKnobView(NSSkarvGlue::CABCView* parent, IBitmapKnobViewHandler* handler,
                                                 const CABCBitmapSequence* strip, uint16_t sensitivity,
                                                 uint16_t zeroValue, uint16_t snapWidth)
    : CBitmapKnobView(parent, handler, strip, sensitivity), fZeroValue(zeroValue), fSnapWidth(snapWidth)
{}

// Needs a plain value in fDragStartValue and must run once per start, or the width is added twice.
// With zero value 500 and width 20, 600 becomes 620, while 500 and below stay.
void CZeroSnapBitmapKnobView::ResetSnap()
{
    fSnapReady = false;
    fSnapBase = 0;
    // Into the widened space, where the dead zone takes snapWidth units.
    if (fDragStartValue > fZeroValue)
        fDragStartValue += fSnapWidth;
}

bool CZeroSnapBitmapKnobView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    const bool wasTracking = IsTracking();
    const bool handled = CBitmapKnobView::MouseEvent(event);
    // A press can be handled without a drag, when the handler takes it or the capture is refused;
    // then fDragStartValue is not fresh and must not be widened.
    if (handled && NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event) && !wasTracking && IsTracking())
        ResetSnap();
    return handled;
}

void CZeroSnapBitmapKnobView::CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                                      const NSSkarv::TModifierChange* change)
{
    // The base goes first: it sets fDragStartValue to the plain value that ResetSnap then widens.
    CBitmapKnobView::CaptureModifiersChanged(state, change);
    ResetSnap();
}

// Works on a scale where, for zero value 500 and width 20, 500 to 519 all mean 500 and higher
// values lie 20 further up. From 490, a move of 15 gives 505 and snaps to 500; a move of 35 gives
// 525, which is 505. Width 0 leaves a plain knob.
uint16_t CZeroSnapBitmapKnobView::ValueFromPoint(const CPoint& p)
{
    const int32_t maximum = GetMaximum();
    const int64_t zero = fZeroValue, width = fSnapWidth;
    const int64_t d = ValueFromMouseDelta(0, fDragStartPoint, p, GetPixelsForRange(), maximum, 1);
    // A start on the zero value waits for the first real move to pick the near edge of the dead
    // zone: going up from 500 begins at 519, so 2 units give 521, which is 501; going down begins
    // at 500. Turning back later has to cross the whole zone.
    if (!fSnapReady) {
        const int64_t s = fDragStartValue;
        if (d == 0)
            fSnapBase = int32_t(s);
        else {
            if (s < zero || s >= zero + width)
                fSnapBase = int32_t(s);
            else
                fSnapBase = int32_t(d >= 0 ? zero + width - 1 : zero);
            fSnapReady = true;
        }
    }
    const int64_t u = d + fSnapBase;
    if (zero < u && u < zero + width)
        return uint16_t(ClampValue(zero, maximum));
    return uint16_t(ClampValue(u - (u >= zero + width ? width : 0), maximum));
}

} // namespace NSTrasko
