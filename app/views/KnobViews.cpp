/*
 * Turns mouse drags into value requests for a knob and draws the knob from a strip of pictures. A
 * press in MouseEvent starts a capture, which forwards moves to Drag and the button event to
 * EndDrag; Drag asks StepValue for a new value and passes it to the handler, and the picture
 * follows only when SetValue is called. The knob and its capture hold plain pointers to each
 * other, so whichever goes first must clear the other's. The logarithmic knob replaces only
 * StepValue and ValueToFrame, and shares the rest.
 */
#include "app/views/KnobViews.h"

#include "app/views/LayoutableViews.h"

#include "app/views/MouseCapture.h"
#include "app/views/ViewDrawing.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/CLumso.h"

#include "base/CallScopes.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeC = 4701;

NSTrasko::CBitmapID Picture(int16_t id) { return NSTrasko::MakePNGBitmapID(id); }

} // namespace

// The knob's own capture: moves and the release go to the knob; Escape does not cancel.
class CTavorinKnobViewMouseCapture final : public NSSkarv::IMouseCapture
{
public:
    explicit CTavorinKnobViewMouseCapture(CTavorinKnobView* knob) : fKnob(knob) {}
    // A knob still attached here means the capture ended without EndDrag, so the knob is told and
    // its handler still gets KnobReleased. Exceptions are swallowed because one leaving a
    // destructor would end the program.
    ~CTavorinKnobViewMouseCapture() override
    {
        if (fKnob) {
            try {
                NSCorvel::CEntryScope scope;
                fKnob->CaptureLost();
            } catch (...) {}
            fKnob = nullptr;
        }
    }
    // After this, events are answered with success but do nothing, and the destructor reports
    // nothing.
    void Detach() { fKnob = nullptr; }

    uint32_t MouseEvent(const NSSkarv::TMouseEvent*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t ButtonEvent(const NSSkarv::TMouseEvent*) override
    {
        return Call([&] { fKnob->EndDrag(); });
    }
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event) override
    {
        return Call([&] { fKnob->Drag(*event); });
    }
    uint32_t ModifiersChanged(const NSSkarv::TMouseMotionEvent*, const NSSkarv::TModifierChange*) override
    {
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t MouseWheel(const NSSkarv::TWheelEvent*, uint32_t* handled) override
    {
        *handled = 0;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t KeyEvent(const NSSkarv::TKeyEvent*, uint32_t* answer) override
    {
        *answer = NSSkarv::kCaptureKeyNotHandled;
        return NSSkarv::kSkarvSuccess;
    }
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent*, uint32_t* result) override
    {
        *result = NSSkarv::kSkarvSuccess;
        return nullptr;
    }

private:
    // Runs work on the knob and turns an exception into a result code, so that none passes through
    // the caller of the capture interface.
    template <class TWork>
    uint32_t Call(TWork work)
    {
        if (!fKnob)
            return NSSkarv::kSkarvSuccess;
        try {
            NSCorvel::CEntryScope scope;
            work();
            return NSSkarv::kSkarvSuccess;
        } catch (...) {
            return NSSkarvGlue::SkarvResultFromCurrentException();
        }
    }

    CTavorinKnobView* fKnob;
};

CTavorinKnobView::CTavorinKnobView(NSSkarvGlue::CABCView* parent, const CRect& frame, ITavorinKnobViewHandler* handler,
                                   int32_t minimum, int32_t maximum, float dragFactor, float fineDragFactor,
                                   bool hasDefault, int32_t defaultValue, const std::u16string& toolTip,
                                   const std::string& name)
    : CLayoutableView(parent, frame, name), fMinimum(minimum), fMaximum(maximum), fValue(minimum), fHandler(handler),
      fDragFactor(dragFactor), fFineDragFactor(fineDragFactor), fHasDefault(hasDefault), fDefaultValue(defaultValue)
{
    SetStateAttributeC(kAttributeC);
    const CRect strip = GetKnobFrameRect(0);
    fFrameSize = NSTrasko::CPoint(strip.GetWidth(), strip.GetHeight());
    // Only the left and top of the given frame count; the size always comes from one picture of
    // the strip.
    CRect bounds = GetBounds();
    bounds.right = bounds.left + fFrameSize.x;
    bounds.bottom = bounds.top + fFrameSize.y;
    SetBounds(bounds);
    SetToolTip(toolTip);
}

CTavorinKnobView::~CTavorinKnobView()
{
    // Without this the capture would call into a destroyed knob on its next event or in its
    // destructor.
    if (fCapture)
        fCapture->Detach();
}

CRect CTavorinKnobView::GetKnobFrameRect(uint32_t frame)
{
    // Pictures start every 25 rows but are 24 high, which leaves one row between them: frame 2
    // covers rows 50 to 74.
    const float top = kFramePitch * float(frame);
    return CRect(0, top, kStripWidth, top + kFrameHeight);
}

// Repaints without calling the handler, so an owner may call this from KnobValueChanged without
// starting a loop.
void CTavorinKnobView::SetValue(int32_t value)
{
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
}

// Moves t to a multiple of the whole part of factor, rounding against the direction of the drag.
// With a factor of 5, 17 becomes 15 when steps is positive and 20 when it is negative. Factors up
// to 1 leave t alone, since each value can then be reached.
int32_t CTavorinKnobView::SnapToStepGrid(int32_t t, int32_t steps, float factor)
{
    if (!(factor > 1.0f))
        return t;
    const int32_t n = int32_t(factor);
    // Plain division rounds toward zero, which would be the wrong way for a negative a: -17 / 5
    // gives -3, while this gives -4.
    const auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    if (steps >= 0)
        return floorDiv(t, n) * n;
    return -floorDiv(-t, n) * n;
}

int32_t CTavorinKnobView::StepValue(int32_t steps, float factor) const
{
    // The grid counts from fMinimum, not from zero. With a minimum of 10, a value of 12 and 5
    // steps at factor 5, t is 7, snaps to 5 and yields 15. The sums use 64 bits because a wide
    // range could overflow 32.
    int64_t t = int64_t(fValue) - fMinimum + steps;
    t = SnapToStepGrid(int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)), steps, factor);
    return int32_t(std::clamp<int64_t>(int64_t(fMinimum) + t, fMinimum, fMaximum));
}

uint32_t CTavorinKnobView::ValueToFrame(int32_t value, uint32_t frameCount) const
{
    // An empty range would divide by zero below.
    if (fMaximum <= fMinimum)
        return 0;
    // The division truncates, so the last picture appears only at the maximum: in a range of 0 to
    // 100 with 64 frames, 50 gives 31, 99 gives 62 and 100 gives 63.
    const int64_t frame = (int64_t(value) - fMinimum) * (int64_t(frameCount) - 1) / (int64_t(fMaximum) - fMinimum);
    return uint32_t(std::clamp<int64_t>(frame, 0, int64_t(frameCount) - 1));
}

void CTavorinKnobView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect bounds = GetBounds();
    const CRect source = GetKnobFrameRect(ValueToFrame(fValue, kFrameCount));
    context.DrawBitmapPart(bounds.left, bounds.top, Picture(IsEnabled() ? kStripPicture : kDimmedStripPicture),
                           source.left, source.top, source.GetWidth(), source.GetHeight());
}

void CTavorinKnobView::EnabledChanged(bool) { Invalidate(); }

bool CTavorinKnobView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (!NSSkarvUtils::IsMouseDown(event) && !NSSkarvUtils::IsMouseDoubleClick(event))
        return false;
    const uint32_t modifiers = uint32_t(event->fModifiers);
    // The reset sends the default at once and starts no capture, so no drag can follow from this
    // press.
    if (fHasDefault && NSSkarvUtils::HasModifierBit3(modifiers)) {
        fHandler->KnobPressed(*this);
        fHandler->KnobValueChanged(*this, fDefaultValue);
        return true;
    }
    fHandler->KnobPressed(*this);
    auto* capture = NSMouseCaptureUtils::NewCapture<CTavorinKnobViewMouseCapture>(this);
    fCapture = capture;
    try {
        NSMouseCaptureUtils::BeginCapture(capture, NSSkarvUtils::GetViewWindow(GetIView()), GetIView());
    } catch (...) {
        // The knob must not keep a pointer to a capture that never started, as its destructor
        // would use it.
        fCapture = nullptr;
        throw;
    }
    fLastPoint = NSTrasko::CPoint(float(event->fX), float(event->fY));
    fFine = NSSkarvUtils::HasModifierBit1(modifiers);
    return true;
}

void CTavorinKnobView::Drag(const NSSkarv::TMouseMotionEvent& event)
{
    const NSTrasko::CPoint point = NSMouseCaptureUtils::MotionPoint(event);
    const bool fine = NSSkarvUtils::HasModifierBit1(event.fState.fModifiers);
    if (fine != fFine) {
        fFine = fine;
        // Switching between coarse and fine restarts the measurement here; otherwise the distance
        // already covered would be counted again with the other factor and the knob would jump.
        fLastPoint = point;
    }
    const float dx = point.x - fLastPoint.x;
    const float dy = point.y - fLastPoint.y;
    int32_t pixels = int32_t(dx);
    // The larger movement wins. Screen y grows downward, so the sign is turned to make an upward
    // drag raise the value.
    if (std::fabs(dy) > std::fabs(dx))
        pixels = -int32_t(dy);
    const float factor = fFine ? fFineDragFactor : fDragFactor;
    const int32_t steps = int32_t(float(pixels) * factor);
    // Returning without moving fLastPoint lets slow movement add up: at a factor of 0.25, 3 pixels
    // give no step, but a fourth gives one.
    if (steps == 0)
        return;
    int32_t v = StepValue(steps, factor);
    // A move that would jump over the default stops on it. The next move starts from the default
    // itself, so neither test holds and the knob can leave it.
    if (fHasDefault && ((v < fDefaultValue && fDefaultValue < fValue) || (fValue < fDefaultValue && fDefaultValue < v)))
        v = fDefaultValue;
    if (v == fValue)
        return;
    fHandler->KnobValueChanged(*this, v);
    // Advanced only after a reported change, so rounding losses and movement beyond either end
    // stay in the next measurement.
    fLastPoint = point;
}

void CTavorinKnobView::EndDrag()
{
    // Detaching comes before the capture is ended, or its destructor would call CaptureLost and
    // KnobReleased would be sent twice.
    if (fCapture)
        fCapture->Detach();
    fCapture = nullptr;
    try {
        NSSkarvUtils::EndMouseCapture();
    } catch (...) {}
    fHandler->KnobReleased(*this);
}

void CTavorinKnobView::CaptureLost()
{
    fCapture = nullptr;
    fHandler->KnobReleased(*this);
}

// ---- The logarithmic knob

CTavorinLogKnobView::CTavorinLogKnobView(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                         ITavorinKnobViewHandler* handler, int32_t minimum, int32_t maximum,
                                         float dragFactor, float fineDragFactor, bool hasDefault, int32_t defaultValue,
                                         const std::u16string& toolTip, const std::string& name)
    : CTavorinKnobView(parent, frame, handler, minimum, maximum, dragFactor, fineDragFactor, hasDefault, defaultValue,
                       toolTip, name)
{
    // The logarithm needs both ends to be at least 1 after the shift. A minimum of -60 gets an
    // offset of 70, as 60 would still leave 0.
    while (int64_t(fMinimum) + fOffset < 1 || int64_t(fMaximum) + fOffset < 1)
        fOffset += 10;
    fRatio = double(int64_t(fMaximum) + fOffset) / double(int64_t(fMinimum) + fOffset);
    fLogRatio = std::log(fRatio);
}

// Turns the value into an even position along the scale, adds the steps there and converts back.
// For 1 to 100 with no offset, 10 sits at position 49; 10 steps at factor 1 lead to 59, which is
// 15. A single step up leads back to 10, so Drag sees no change and keeps collecting movement.
int32_t CTavorinLogKnobView::StepValue(int32_t steps, float factor) const
{
    const double range = double(fMaximum) - fMinimum;
    const double base = double(fMinimum) + fOffset;
    if (!(fLogRatio > 0) || !(range > 0))
        return fValue;
    const int32_t position = int32_t(std::log((double(fValue) + fOffset) / base) * range / fLogRatio);
    const int32_t t = SnapToStepGrid(position + steps, steps, factor);
    const double y = std::pow(fRatio, double(t) / range);
    const int64_t value = int64_t(y * base) - fOffset;
    return int32_t(std::clamp<int64_t>(value, fMinimum, fMaximum));
}

uint32_t CTavorinLogKnobView::ValueToFrame(int32_t value, uint32_t frameCount) const
{
    if (!(fLogRatio > 0))
        return 0;
    // Equal ratios take equal numbers of pictures: on a scale of 1 to 100 with 64 frames, 10 is
    // halfway and gives 31.
    const double frame =
        std::log((double(fOffset) + value) / (double(fOffset) + fMinimum)) * (double(frameCount) - 1) / fLogRatio;
    return uint32_t(std::clamp(frame, 0.0, double(frameCount) - 1));
}

} // namespace NSTavorin
