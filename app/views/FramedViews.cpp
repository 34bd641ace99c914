/*
 * Draws and lays out a focus-framed wrapper and a list-box frame, and runs a push button that
 * repeats. In the wrapper SetFrame grows the layout rectangle by the ring's margin to get the
 * view's bounds, and GetFrame, Draw and LayoutContent shrink those bounds again, so all four must
 * use the same widths. The button takes a press in MouseEvent and hands the pointer to mouse
 * tracking; TrackTo, Tick and EndTracking then work on the state that the press set. What a press
 * does is left to the behaviour object.
 */
#include "app/views/FramedViews.h"

#include "app/views/ViewDrawing.h"
#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/Frames.h"
#include "gui/graphics/PixelOperations.h"

#include "framework/FrameworkClock.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeC = 4701;
constexpr uint8_t kFadedAlpha = 127;

// The right and bottom edges do not belong to the rectangle, so two that touch never share a
// point: 0 to 10 holds 0 but not 10.
bool Contains(const CRect& rect, const NSTrasko::CPoint& point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

// The rectangle shrunk by d on every side, or an empty one at its top-left when too small.
CRect ShrinkOrCollapse(const CRect& rect, float d)
{
    // A side of exactly 2 * d still passes and shrinks to zero. Anything smaller would turn inside
    // out, with right before left: a width of 5 and d = 3 gives -1.
    if (rect.GetWidth() >= 2 * d && rect.GetHeight() >= 2 * d) {
        CRect inner = rect;
        inner.Inset(d);
        return inner;
    }
    return CRect(rect.left, rect.top, rect.left, rect.top);
}

} // namespace

// ---- The focus-framed view

class CInternalFocusFramedView final : public NSSkarvGlue::CABCView
{
public:
    CInternalFocusFramedView(NSSkarvGlue::CABCView* parent, uint32_t style)
        : CABCView(parent, CRect(), "CInternalFocusFramedView"), fFrameStyle(style)
    {
        SetStateAttributeC(kAttributeC);
    }

    float FrameWidth() const { return fFrameStyle == kFocusFrameNone ? 0 : NSTrasko::GetListBoxFrameInset(); }
    float RingWidth() const { return NSTrasko::GetEdgeFrameWidth(); }
    // The part of the ring that sticks out beyond the frame. A ring of 3 and a frame of 1 give 2;
    // a ring of 2 and a frame of 4 give 0, as the ring then fits over the frame.
    float RingMargin() const { return std::max(RingWidth(), FrameWidth()) - FrameWidth(); }

    void Draw(NSSkarv::IDrawTools* tools) override
    {
        const float d = RingMargin();
        const CRect bounds = GetBounds();
        if (bounds.GetWidth() < 2 * d || bounds.GetHeight() < 2 * d)
            return;
        CViewDrawingScope scope(tools);
        NSTrasko::CDrawContext context(tools);
        CRect f = bounds;
        f.Inset(d);
        const bool focused = fFocused && fShowFocus;
        if (fFrameStyle == kFocusFrameListBox) {
            // The list-box frame is told about the focus and shows it itself, so no separate ring
            // is drawn.
            NSTrasko::DrawListBoxFrame(context, f, IsEnabled(), focused, false);
            return;
        }
        const float w = FrameWidth();
        if (fFrameStyle == kFocusFrameLine)
            NSTrasko::FrameRect(context, f, CColor::ButtonShadow(), w);
        if (focused) {
            CRect ring = f;
            // The ring is placed from the content's edge outwards. With a ring of 3 and a frame of
            // 1 it starts at the view's bounds; with a ring of 1 and a frame of 2 it covers the
            // inner half of the frame.
            ring.Inset(w);
            ring.Outset(RingWidth());
            NSTrasko::DrawFocusFrame(context, ring, RingWidth());
        }
    }
    void EnabledChanged(bool) override { Invalidate(); }
    void FocusChanged(bool focused) override
    {
        // Recorded even while the focus is not shown, so a later SetShowFocus(true) draws the
        // right state.
        fFocused = focused;
        if (fShowFocus)
            Invalidate();
    }

    // A weak pointer, so the frame does not keep its content alive; LayoutContent does nothing
    // once the content is gone.
    std::weak_ptr<ILayoutableView> fContent;
    bool fFocused{false};
    bool fShowFocus{true};
    uint32_t fFrameStyle;
};

CFocusFramedView::CFocusFramedView(NSSkarvGlue::CABCView* parent, uint32_t frameStyle)
    : fView(NSSkarvGlue::AdoptView(new CInternalFocusFramedView(parent, frameStyle)))
{}

CFocusFramedView::~CFocusFramedView() = default;

NSSkarvGlue::CABCView* CFocusFramedView::GetView() const { return fView.get(); }
float CFocusFramedView::GetFrameWidth() const { return fView->FrameWidth(); }
float CFocusFramedView::GetRingMargin() const { return fView->RingMargin(); }

void CFocusFramedView::SetShowFocus(bool show)
{
    fView->fShowFocus = show;
    fView->Invalidate();
}

void CFocusFramedView::SetContent(const std::shared_ptr<ILayoutableView>& content)
{
    // Laid out at once, because SetFrame does so only when the bounds change.
    fView->fContent = content;
    LayoutContent();
}

void CFocusFramedView::SetFrame(const CRect& frame)
{
    // With a margin of 2, a frame from 10 to 110 gives bounds from 8 to 112, and GetFrame returns
    // 10 to 110 again. An empty frame is not grown, otherwise a hidden view would still take up
    // the ring's space.
    CRect bounds = frame;
    if (!frame.IsEmpty())
        bounds.Outset(fView->RingMargin());
    if (fView->MoveAndResize(bounds) != NSSkarvGlue::CABCView::kUnchanged)
        LayoutContent();
}

CRect CFocusFramedView::GetFrame(CRect& out) const
{
    return out = ShrinkOrCollapse(fView->GetBounds(), fView->RingMargin());
}

void CFocusFramedView::LayoutContent()
{
    const std::shared_ptr<ILayoutableView> content = fView->fContent.lock();
    if (!content)
        return;
    // The larger of the two widths equals margin plus frame, so the content clears both the frame
    // and the ring.
    content->SetFrame(ShrinkOrCollapse(fView->GetBounds(), std::max(fView->RingWidth(), fView->FrameWidth())));
}

// ---- The list-box frame

CListBoxFrameView::CListBoxFrameView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name)
    : CABCView(parent, frame, name)
{
    SetStateAttributeC(kAttributeC);
}

void CListBoxFrameView::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    // Drawn as enabled and without focus, whatever the state of the view.
    NSTrasko::DrawListBoxFrame(context, GetBounds(), true, false, false);
}

// ---- The push button

COSLikePushButton::COSLikePushButton(NSSkarvGlue::CABCView* parent, const CRect& frame,
                                     IOSPushButtonBehaviour* behaviour, const NSTrasko::CBitmapID& icon,
                                     const std::string& name)
    : CABCView(parent, frame, name), fBehaviour(behaviour), fIcon(icon)
{
    // The behaviour is kept as a plain pointer and called without a check, so it must not be null
    // and must outlive the button.
    SetStateAttributeC(kAttributeC);
    SetStateFlags(GetStateFlags() | 4);
}

void COSLikePushButton::Draw(NSSkarv::IDrawTools* tools)
{
    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect bounds = GetBounds();
    CRect face = bounds;
    face.Inset(1);
    context.FillRect(face, CColor::ButtonFace());
    if (fPressed)
        NSTrasko::DrawSunkenEdge(context, bounds);
    else
        NSTrasko::DrawRaisedEdge(context, bounds);
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(fIcon);
    if (size.width == 0 || size.height == 0)
        return;
    // Rounded down to a whole offset from the edge: a 16 wide icon in a 21 wide button starts at
    // 2, not 2.5.
    const float x = bounds.left + std::floor((bounds.GetWidth() - float(size.width)) / 2);
    const float y = bounds.top + std::floor((bounds.GetHeight() - float(size.height)) / 2);
    if (IsEnabled()) {
        context.DrawBitmap(x, y, fIcon);
    } else if (auto* bitmap = dynamic_cast<NSTrasko::CVRAMBitmap*>(NSTrasko::FetchBitmap(fIcon))) {
        // Fading needs a CVRAMBitmap; for another kind, or none, the cast gives null and the
        // disabled button shows no icon.
        const auto faded = NSTrasko::CreateFadedBitmap(*bitmap, kFadedAlpha);
        context.DrawImage(x, y, *faded);
    }
}

void COSLikePushButton::EnabledChanged(bool) { Invalidate(); }

bool COSLikePushButton::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    // While the button is held the pointer belongs to the tracking, so events that still arrive
    // here are swallowed.
    if (fHeld)
        return true;
    if (NSSkarvUtils::IsMouseUp(event))
        return fBehaviour->ButtonMouseUp(*this, event->fModifiers,
                                         NSTrasko::CPoint(float(event->fX), float(event->fY)));
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event))
        return false;
    fPressed = true;
    // Stored now because EndTracking tests this point, and a release without any movement must
    // still count as a click.
    fLastPoint = NSTrasko::CPoint(float(event->fX), float(event->fY));
    Invalidate();
    // The first action runs at once, before tracking starts. Setting the count and the time ahead
    // of it makes the first repeat wait count from the press.
    if (fBehaviour->ButtonPressed(*this, *event) == kButtonPressTrack) {
        fActionCount = 1;
        fLastActionTime = NSTrasko::GetCurrentTimeMS();
        fBehaviour->ButtonAction(*this);
        NSMouseCaptureUtils::BeginMouseTracking(this, NSSkarvUtils::GetViewWindow(GetIView()), GetIView());
        fHeld = true;
    } else {
        // A refused press is drawn as released again, yet the event still counts as handled.
        fPressed = false;
        Invalidate();
    }
    return true;
}

void COSLikePushButton::TrackTo(const NSTrasko::CPoint& point)
{
    fLastPoint = point;
    const bool inside = Contains(GetBounds(), point);
    if (inside != fPressed) {
        fPressed = inside;
        Invalidate();
    }
}

void COSLikePushButton::EndTracking(uint32_t)
{
    // The state is cleared before the behaviour is called, so both callbacks see a released
    // button. The button must survive ButtonReleased, as its last point is read afterwards.
    fHeld = false;
    fPressed = false;
    Invalidate();
    fBehaviour->ButtonReleased(*this);
    if (Contains(GetBounds(), fLastPoint))
        fBehaviour->ButtonClicked(*this);
}

void COSLikePushButton::MouseOverChanged(bool inside)
{
    // The idle client exists only while the pointer is over the button, so neither ButtonTrack nor
    // repeats run after it leaves.
    if (inside)
        fIdleClient = std::make_unique<NSTrasko::CIdleClient<COSLikePushButton>>(NSTrasko::kIdleEvery20ms, this,
                                                                                 &COSLikePushButton::Tick);
    else
        fIdleClient.reset();
    Invalidate();
}

void COSLikePushButton::Tick()
{
    fBehaviour->ButtonTrack(*this, GetEventState());
    if (!fPressed)
        return;
    const int64_t now = NSTrasko::GetCurrentTimeMS();
    // With the default of 130 ms the first repeat waits 390 ms and later ones 130 ms. The count is
    // not reset when the pointer slides off, so coming back does not bring the long wait back.
    const int64_t wait = fActionCount <= 1 ? 3 * fRepeatInterval : fRepeatInterval;
    if (now - fLastActionTime >= wait) {
        // Counts from the present time rather than from when the action was due, so a late tick
        // leads to one action and not a burst.
        fLastActionTime = now;
        ++fActionCount;
        fBehaviour->ButtonAction(*this);
    }
}

} // namespace NSTavorin
