/*
 * Shows a scaled picture of some content with a movable grip over it that marks a range, given as
 * fractions of the content's width and height. CNavigatorView owns the content, shadow, overlay
 * and grip views and places them together; the grip holds the range and works out its pixels in
 * PlaceGrip. Presses and drags do not write the range here: they go to the handler as fractions or
 * pixel offsets, and the grip moves when SetRangeRect is called. Margins and bitmaps come from a
 * skin, read once while the views are built.
 */
#include "app/views/Navigator.h"

#include "app/views/ViewDrawing.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/CLumso.h"

#include <algorithm>
#include <cmath>

namespace NSNavigator {

using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeC = 4701;
constexpr uint32_t kAnimationAttributeC = 4700;
constexpr uint32_t kStateFlag4 = 4;
// One pixel far outside any window, so a new view covers nothing until its owner gives it a real
// frame.
const CRect kPlaceholderFrame(-20000, -20000, -19999, -19999);

bool Contains(const CRect& r, const CPoint& p)
{
    // Half open: the right and bottom edges are outside, so rectangles that share an edge never
    // both claim a point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Borrowed, never deleted here; null means the standard skin.
INavigatorSkin* gInstalledSkin = nullptr;

NSTavorin::TFrameBitmaps Table(std::initializer_list<std::pair<int, NSTrasko::CBitmapID>> cells)
{
    // Cells not named in the list keep their value-initialised bitmap ID.
    NSTavorin::TFrameBitmaps table{};
    for (const auto& [cell, id] : cells)
        table[size_t(cell)] = id;
    return table;
}

} // namespace

// ---- The range

void TRangeRect::ShiftInto(const TRangeRect& bounds)
{
    // The range is moved and keeps its size: within bounds 0 to 1, 0.7 to 1.2 becomes 0.5 to 1.0.
    // Right and bottom are handled first so that left and top win when the range is larger than
    // the bounds: -0.1 to 1.2 goes to -0.3 to 1.0 and then to 0 to 1.3.
    if (right > bounds.right)
        Offset(bounds.right - right, 0);
    if (left < bounds.left)
        Offset(bounds.left - left, 0);
    if (bottom > bounds.bottom)
        Offset(0, bounds.bottom - bottom);
    if (top < bounds.top)
        Offset(0, bounds.top - top);
}

// ---- The skin

NSTrasko::CBitmapID CStandardNavigatorSkin::Picture(int16_t id)
{
    // The ID is made on the first request for a number and found in the map after that.
    auto found = fPictures.find(id);
    if (found == fPictures.end())
        found = fPictures.emplace(id, NSTrasko::MakePNGBitmapID(id)).first;
    return found->second;
}

CRect CStandardNavigatorSkin::GetGripMargins0(uint32_t style) { return style <= 2 ? CRect(2, 2, 2, 2) : CRect(); }

CRect CStandardNavigatorSkin::GetGripMargins1(uint32_t style)
{
    switch (style) {
    case 0:
        return CRect(3, 3, 3, 6);
    case 1:
        return CRect(4, 4, 6, 6);
    case 2:
        return CRect(4, 4, 4, 4);
    default:
        return CRect();
    }
}

CRect CStandardNavigatorSkin::GetGripMargins2(uint32_t style)
{
    switch (style) {
    case 0:
        return CRect(3, 6, 3, 3);
    case 1:
        return CRect(6, 6, 4, 4);
    case 2:
        return CRect(6, 6, 6, 6);
    default:
        return CRect();
    }
}

CRect CStandardNavigatorSkin::GetGripMargins3(uint32_t style)
{
    switch (style) {
    case 0:
        return CRect(11, 0, 11, 0);
    case 1:
        return CRect(0, 5, 0, 5);
    default:
        return CRect();
    }
}

INavigatorSkin& GetNavigatorSkin()
{
    // Built on the first call, whichever skin is returned, and kept until the program ends. Views
    // read a skin in their constructors, so installing another one does not change views that
    // already exist.
    static CStandardNavigatorSkin standard;
    return gInstalledSkin != nullptr ? *gInstalledSkin : standard;
}

void SetNavigatorSkin(INavigatorSkin* skin) { gInstalledSkin = skin; }

TNavigatorGeometry TNavigatorGeometry::FromSkin(INavigatorSkin& skin, uint32_t orientation)
{
    // The values are matched by position, so these calls must stay in the order in which the
    // geometry takes them.
    return {skin.GetGripMargins0(orientation), skin.GetGripMargins1(orientation), skin.GetGripMargins2(orientation),
            skin.GetGripMargins3(orientation)};
}

CRect TNavigatorGeometry::GetContentRect(const CRect& area) const
{
    // Goes inwards from the outer edge, one margin after another. GetGripOutline applies the same
    // three margins outwards in the reverse order, and SetGripFrame depends on the two undoing
    // each other: it sets the bounds from a content rectangle that GetContentRect must give back.
    return InsetByMargins(InsetByMargins(InsetByMargins(area, well), handleZone), gripFrame);
}

CRect TNavigatorGeometry::GetGripOutline(const CRect& inner) const
{
    return OutsetByMargins(OutsetByMargins(OutsetByMargins(inner, gripFrame), handleZone), well);
}

CRect TNavigatorGeometry::GetStripRect(const CRect& content) const { return OutsetByMargins(content, handleZone); }

// ---- The shadow and the overlay

class CShadowView final : public NSSkarvGlue::CABCView
{
public:
    CShadowView(NSSkarvGlue::CABCView* parent, INavigatorSkin& skin)
        : CABCView(parent, kPlaceholderFrame, "CShadowView"),
          fPainter(Table({{3, skin.GetShadowBitmap0()}, {0, skin.GetShadowBitmap1()}, {1, skin.GetShadowBitmap2()}}))
    {
        SetStateAttributeC(kAttributeC);
    }
    void Draw(NSSkarv::IDrawTools* tools) override
    {
        NSTavorin::CViewDrawingScope scope(tools);
        NSTrasko::CDrawContext context(tools);
        NSTavorin::DrawBitmapFrame(context, GetBounds(), fPainter);
    }

private:
    NSTavorin::TFrameBitmaps fPainter;
};

class CAnimationSuperView final : public NSSkarvGlue::CABCView
{
public:
    CAnimationSuperView(NSSkarvGlue::CABCView* parent, INavigatorLook* look)
        : CABCView(parent, kPlaceholderFrame, "CAnimationSuperView"), fLook(look)
    {
        SetStateAttributeC(kAnimationAttributeC);
    }
    void Draw(NSSkarv::IDrawTools* tools) override
    {
        NSTavorin::CViewDrawingScope scope(tools);
        NSTrasko::CDrawContext context(tools);
        fLook->DrawOverlay(context);
    }

private:
    INavigatorLook* fLook;
};

// ---- The navigator

CNavigatorView::CNavigatorView(NSSkarvGlue::CABCView* parent, INavigatorHandler* handler, INavigatorLook* look,
                               INavigatorSkin* skin, uint32_t orientation, uint32_t flags)
    : CABCView(parent, kPlaceholderFrame, "CNavigatorView"), fHandler(handler), fLook(look),
      fGeometry(TNavigatorGeometry::FromSkin(*skin, orientation))
{
    // The navigator is passed twice, as the parent and as the second argument, where the scaled
    // view takes its client.
    fContentView = std::make_unique<NSTavorin::CScaledView>(this, this);
    fShadowView = NSSkarvGlue::AdoptView(new CShadowView(this, *skin));
    fAnimationView = NSSkarvGlue::AdoptView(new CAnimationSuperView(this, look));
    // GetContentRect, and through it Draw, MouseEvent and GetMouseRects, asks this view, so none
    // of them may run before it exists.
    fGripView = NSSkarvGlue::AdoptView(new CGripView(this, this, handler, skin, orientation, flags));
    SetStateAttributeC(kAttributeC);
    fContentView->SetActive(true);
}

CNavigatorView::~CNavigatorView()
{
    // The children go in the reverse order of their making, while the navigator they point to is
    // still whole.
    fGripView.reset();
    fAnimationView.reset();
    fShadowView.reset();
    fContentView.reset();
}

void CNavigatorView::SetFrame(const CRect& area, uint32_t virtualWidth, uint32_t virtualHeight, const CRect& content,
                              const CRect& gripContent)
{
    fContentView->SetVirtualSize(virtualWidth, virtualHeight);
    // The area is widened by the grip frame and the well, so the navigator's own frame is larger
    // than the area the caller names.
    const CRect frame = OutsetByMargins(OutsetByMargins(area, fGeometry.gripFrame), fGeometry.well);
    const uint32_t moved = MoveAndResize(frame);
    CRect contentFrame;
    fContentView->GetFrame(contentFrame);
    // Children sit in window coordinates: a move alone places them again as well.
    if (moved != kUnchanged || contentFrame != content || GetContentRect() != gripContent) {
        fContentView->SetFrame(content);
        fShadowView->SetBounds(frame);
        fAnimationView->SetBounds(content);
        fGripView->SetGripFrame(gripContent);
    }
}

void CNavigatorView::SetRangeRect(const TRangeRect& range) { fGripView->SetRange(range); }

CRect CNavigatorView::GetContentRect() const { return fGripView->GetContentRect(); }

void CNavigatorView::InvalidateContent(const CRect& virtualRect) { fContentView->InvalidateVirtualRect(virtualRect); }

bool CNavigatorView::IsTracking() const { return fGripView->IsTracking(); }

void CNavigatorView::Draw(NSSkarv::IDrawTools* tools)
{
    NSTavorin::CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    // The background is limited to the content plus the handle zone around it, the same strip that
    // GetMouseRects reports.
    NSTrasko::CScopedClip clip(context, fGeometry.GetStripRect(GetContentRect()));
    if (!clip.IsEmpty())
        fLook->DrawBackground(context);
}

bool CNavigatorView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (!NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event))
        return false;
    const CRect c = GetContentRect();
    // An empty content area would mean dividing by zero below. The press still counts as handled.
    if (c.GetWidth() <= 0 || c.GetHeight() <= 0)
        return true;
    // Sends the press as fractions of the content: with left 20 and width 200, x = 70 gives 0.25.
    // Nothing clamps them, so a press in the strip beside the content gives a value below 0 or
    // above 1.
    fHandler->JumpTo(*this, (double(event->fX) - c.left) / c.GetWidth(), (double(event->fY) - c.top) / c.GetHeight());
    return true;
}

void CNavigatorView::EnabledChanged(bool)
{
    // The content view is a view of its own, so both have to be invalidated to repaint.
    Invalidate();
    fContentView->InvalidateAll();
}

std::vector<CRect> CNavigatorView::GetMouseRects() { return {fGeometry.GetStripRect(GetContentRect())}; }

void CNavigatorView::Draw(NSTrasko::CDrawContext& context) { fLook->DrawContent(context); }

// ---- The grip

CGripView::CGripView(NSSkarvGlue::CABCView* parent, CNavigatorView* navigator, INavigatorHandler* handler,
                     INavigatorSkin* skin, uint32_t orientation, uint32_t flags)
    : CABCView(parent, kPlaceholderFrame, "CGripView"), fNavigator(navigator), fHandler(handler),
      fOrientation(orientation), fFlags(flags), fGeometry(TNavigatorGeometry::FromSkin(*skin, orientation))
{
    SetStateAttributeC(kAttributeC);
    SetStateFlags(GetStateFlags() | kStateFlag4);
    NSTrasko::CBitmapID parts[8];
    INavigatorSkin& s = *skin;
    // Any orientation other than horizontal and vertical takes the third set of parts.
    if (orientation == kHorizontal) {
        const NSTrasko::CBitmapID p[8] = {s.GetGripStyle0Part0(), s.GetGripStyle0Part1(), s.GetGripStyle0Part2(),
                                          s.GetGripStyle0Part3(), s.GetGripStyle0Part4(), s.GetGripStyle0Part5(),
                                          s.GetGripStyle0Part6(), s.GetGripStyle0Part7()};
        std::copy(p, p + 8, parts);
    } else if (orientation == kVertical) {
        const NSTrasko::CBitmapID p[8] = {s.GetGripStyle1Part0(), s.GetGripStyle1Part1(), s.GetGripStyle1Part2(),
                                          s.GetGripStyle1Part3(), s.GetGripStyle1Part4(), s.GetGripStyle1Part5(),
                                          s.GetGripStyle1Part6(), s.GetGripStyle1Part7()};
        std::copy(p, p + 8, parts);
    } else {
        const NSTrasko::CBitmapID p[8] = {s.GetGripStyle2Part0(), s.GetGripStyle2Part1(), s.GetGripStyle2Part2(),
                                          s.GetGripStyle2Part3(), s.GetGripStyle2Part4(), s.GetGripStyle2Part5(),
                                          s.GetGripStyle2Part6(), s.GetGripStyle2Part7()};
        std::copy(p, p + 8, parts);
    }
    // Cell 4 is left out and gets no bitmap here.
    fFramePainter = Table({{3, parts[0]},
                           {5, parts[1]},
                           {1, parts[2]},
                           {7, parts[3]},
                           {0, parts[4]},
                           {2, parts[5]},
                           {8, parts[6]},
                           {6, parts[7]}});
    // Needed for the horizontal grip alone, since Draw leaves early for the others. The right
    // painter uses the same two bitmaps as the left with their places swapped.
    if (orientation == kHorizontal) {
        fHandlePainterLeft = Table({{1, s.GetGripStripBitmap0()}, {2, s.GetGripStripBitmap1()}});
        fHandlePainterRight = Table({{0, s.GetGripStripBitmap1()}, {1, s.GetGripStripBitmap0()}});
    }
    PlaceGrip();
}

CGripView::~CGripView() = default;

CRect CGripView::GetContentRect() const { return fGeometry.GetContentRect(GetBounds()); }

void CGripView::SetRange(const TRangeRect& range)
{
    fRange = range;
    PlaceGrip();
}

void CGripView::SetGripFrame(const CRect& content)
{
    // The Part places again only on a new size; window coordinates need it on a move too.
    if (MoveAndResize(fGeometry.GetGripOutline(content)) != kUnchanged)
        PlaceGrip();
}

CRect CGripView::GetResizeZone(uint32_t edge) const
{
    const CRect& in = fInnerRect;
    const CRect& f = fGeometry.gripFrame;
    const CRect& h = fGeometry.handleZone;
    // A zone lies directly outside the inner rectangle and reaches through the grip frame and the
    // handle zone, but not into the well. With those two margins adding up to 7 and the inner
    // rectangle starting at 50, the left zone runs from 43 up to, but not including, 50. An edge
    // that is not listed is treated as the bottom.
    switch (edge) {
    case kEdgeLeft:
        return CRect(in.left - (f.left + h.left), in.top, in.left, in.bottom);
    case kEdgeRight:
        return CRect(in.right, in.top, in.right + (f.right + h.right), in.bottom);
    case kEdgeTop:
        return CRect(in.left, in.top - (f.top + h.top), in.right, in.top);
    default:
        return CRect(in.left, in.bottom, in.right, in.bottom + (f.bottom + h.bottom));
    }
}

void CGripView::PlaceGrip()
{
    // Works in three stages: the range is rounded to whole pixels, a copy is grown to the minimum
    // size and pushed back into the content, and the view is repainted if the outcome differs.
    const CRect c = GetContentRect();
    const double W = c.GetWidth();
    const double H = c.GetHeight();
    // The edge that did not move keeps its pixel.
    const double w = std::floor(fRange.GetWidth() * W + 0.5);
    double left, right;
    // An unchanged right edge means the left one was dragged or nothing moved, so the right is the
    // anchor. In all other cases the left edge is.
    if (std::fabs(fRange.right - fPlacedRange.right) < 1e-10) {
        right = std::floor(fRange.right * W + 0.5);
        left = right - w;
    } else {
        left = std::floor(fRange.left * W + 0.5);
        right = left + w;
    }
    const double h = std::floor(fRange.GetHeight() * H + 0.5);
    double top, bottom;
    if (std::fabs(fRange.bottom - fPlacedRange.bottom) < 1e-10) {
        bottom = std::floor(fRange.bottom * H + 0.5);
        top = bottom - h;
    } else {
        top = std::floor(fRange.top * H + 0.5);
        bottom = top + h;
    }
    // Recorded before the early return below, so the next call compares with this range even if no
    // pixel changed.
    fPlacedRange = fRange;
    CRect pixels{float(left), float(top), float(right), float(bottom)};
    // Up to here the pixels count from the content's corner; the bounds and the mouse use window
    // coordinates.
    pixels.Offset(c.left, c.top);

    const CRect& border = fGeometry.gripBorder;
    const float minimumWidth = fOrientation == kHorizontal ? kMinimumHorizontalWidth : border.left + 2 + border.right;
    const float minimumHeight = border.top + 2 + border.bottom;
    // The grown copy is what gets framed and grabbed; pixels keeps the true range for the strips
    // in Draw.
    CRect inner = pixels;
    // The missing width is split between the sides and an odd pixel goes right: with 5 missing,
    // left moves by 2 and right by 3, which keeps whole pixels. The height is treated the same
    // way.
    if (inner.GetWidth() < minimumWidth) {
        const float d = minimumWidth - inner.GetWidth();
        inner.left -= std::floor(d / 2);
        inner.right += std::floor(d / 2) + std::floor(std::fmod(d, 2.0f));
    }
    if (inner.GetHeight() < minimumHeight) {
        const float d = minimumHeight - inner.GetHeight();
        inner.top -= std::floor(d / 2);
        inner.bottom += std::floor(d / 2) + std::floor(std::fmod(d, 2.0f));
    }
    // Growing may have pushed the grip out of the content, so it is moved back with its size kept.
    // Left and top come last and win if the grip is larger than the content.
    if (inner.right > c.right)
        inner.Offset(c.right - inner.right, 0);
    if (inner.left < c.left)
        inner.Offset(c.left - inner.left, 0);
    if (inner.bottom > c.bottom)
        inner.Offset(0, c.bottom - inner.bottom);
    if (inner.top < c.top)
        inner.Offset(0, c.top - inner.top);
    // A range that rounds to no width is given one pixel, so that a gap remains between the two
    // strips in Draw. The grip itself was measured before this and is not affected.
    if (pixels.GetWidth() < 0.5f)
        pixels.right += 1;

    // The range's own pixels matter for the horizontal grip alone, the one that draws them.
    const bool same = inner == fInnerRect && (fOrientation != kHorizontal || pixels == fRangePixels);
    if (same)
        return;
    // The old outline has to be invalidated before fInnerRect is overwritten, or the grip would
    // stay painted at its former place.
    InvalidateRect(fGeometry.GetGripOutline(fInnerRect));
    fInnerRect = inner;
    fRangePixels = pixels;
    InvalidateRect(fGeometry.GetGripOutline(fInnerRect));
}

void CGripView::Draw(NSSkarv::IDrawTools* tools)
{
    NSTavorin::CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect outline = fGeometry.GetGripOutline(fInnerRect);
    NSTavorin::DrawBitmapFrame(context, outline, fFramePainter);
    // Equal rectangles mean the range was wide enough to need no growing.
    if (fOrientation != kHorizontal || fInnerRect == fRangePixels)
        return;
    // Fills what the minimum size added on either side: a grip from 40 to 60 over a range from 48
    // to 52 gets strips 40 to 48 and 52 to 60. Against the content's edge one side can have no
    // width and is skipped.
    const CRect left(fInnerRect.left, outline.top + 4, fRangePixels.left, outline.bottom);
    if (left.GetWidth() > 0)
        NSTavorin::DrawBitmapFrame(context, left, fHandlePainterLeft);
    const CRect right(fRangePixels.right, outline.top + 4, fInnerRect.right, outline.bottom);
    if (right.GetWidth() > 0)
        NSTavorin::DrawBitmapFrame(context, right, fHandlePainterRight);
}

void CGripView::EnabledChanged(bool) { PlaceGrip(); }

bool CGripView::MouseEvent(const NSSkarv::TMouseEvent* event)
{
    if (NSSkarvUtils::IsMouseUp(event))
        return false;
    const CPoint p(float(event->fX), float(event->fY));
    fResizing = false;
    // The origin of the whole drag: TrackTo measures its offsets from here.
    fStartPoint = p;
    // A horizontal grip can be resized at its left and right edges, the other orientations at top
    // and bottom. If both zones contain the point, the first one tested is taken.
    if (fOrientation == kHorizontal) {
        if (Contains(GetResizeZone(kEdgeLeft), p)) {
            fResizing = true;
            fEdge = kEdgeLeft;
        } else if (Contains(GetResizeZone(kEdgeRight), p)) {
            fResizing = true;
            fEdge = kEdgeRight;
        }
    } else {
        if (Contains(GetResizeZone(kEdgeTop), p)) {
            fResizing = true;
            fEdge = kEdgeTop;
        } else if (Contains(GetResizeZone(kEdgeBottom), p)) {
            fResizing = true;
            fEdge = kEdgeBottom;
        }
    }
    const bool left = NSSkarvUtils::IsLeftMouseDownOrDoubleClick(event);
    const bool right = NSSkarvUtils::IsRightMouseDown(event);
    if (fResizing) {
        if (!left)
            return false;
        fHandler->BeginResize(*fNavigator);
        // Read once at the press, so changing the modifier later in the drag does not switch the
        // mode.
        fSymmetric = NSSkarvUtils::HasModifierBit1(uint32_t(event->fModifiers));
    } else {
        // The right button can move the grip when fFlags is 1, but it cannot resize.
        if (!left && !(right && fFlags == 1))
            return false;
        // A press beside the grip first asks the handler to jump there and then starts a move, so
        // the same press can go on as a drag.
        if (!Contains(fInnerRect, p)) {
            const CRect c = GetContentRect();
            if (c.GetWidth() > 0 && c.GetHeight() > 0)
                fHandler->JumpTo(*fNavigator, (double(p.x) - c.left) / c.GetWidth(),
                                 (double(p.y) - c.top) / c.GetHeight());
        }
        fHandler->BeginMove(*fNavigator, *event);
        // Gives the handler one MoveBy with offsets 0, 0 before the pointer has moved.
        TrackTo(fStartPoint);
    }
    NSSkarv::IWindow* window = NSSkarvUtils::GetViewWindow(GetIView());
    // The capture has to end on the button that began the drag, hence the two start functions.
    if (left)
        NSMouseCaptureUtils::BeginDeferredMouseTracking(this, window, GetIView());
    else
        NSMouseCaptureUtils::BeginDeferredRightButtonTracking(this, window, GetIView());
    // Set after the start, which throws if the library refuses. In that case the deleted capture
    // has already called EndTracking, so the handler's begin call is still matched by an end call.
    fTracking = true;
    NSSkarvUtils::UpdateCursor();
    return true;
}

// The well is left out, so the grip claims no presses there.
std::vector<CRect> CGripView::GetMouseRects() { return {InsetByMargins(GetBounds(), fGeometry.well)}; }

bool CGripView::MouseWheel(const NSSkarv::TWheelEvent* event)
{
    return fHandler->MouseWheel(*fNavigator, *event, *this);
}

bool CGripView::GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor)
{
    cursor = nullptr;
    if (code != NSSkarv::kMouseMovedHover)
        return false;
    const CPoint p(float(event->fState.fX), float(event->fState.fY));
    const bool horizontal = fOrientation == kHorizontal;
    // Tests the same zones in the same order as MouseEvent, so the cursor announces what a press
    // would do. Outside the zones and the grip no cursor is chosen and the answer is false.
    if (Contains(GetResizeZone(horizontal ? kEdgeLeft : kEdgeTop), p) ||
        Contains(GetResizeZone(horizontal ? kEdgeRight : kEdgeBottom), p))
        cursor = Cursor(horizontal ? kCursorResizeHorizontal : kCursorResizeVertical);
    else if (Contains(fInnerRect, p))
        cursor = Cursor(kCursorGripHover);
    return cursor != nullptr;
}

void CGripView::TrackTo(const CPoint& point)
{
    // Offsets run from the press and not from the previous call: from 100, moves to 110 and 115
    // report 10 and then 15. Merged moves therefore lose nothing, but the handler must apply each
    // offset to the state it had at the start.
    const float dx = point.x - fStartPoint.x;
    const float dy = point.y - fStartPoint.y;
    if (fResizing)
        fHandler->Resize(*fNavigator, fEdge, dx, dy, fSymmetric);
    else
        fHandler->MoveBy(*fNavigator, dx, dy);
}

void CGripView::ModifiersChanged(uint32_t modifiers) { fHandler->ModifiersChanged(modifiers); }

bool CGripView::GetCursor(const CPoint&, const CPoint&, NSSkarv::ICursor*& cursor)
{
    // The kind of drag fixed at the press decides, wherever the pointer has gone since, so the
    // cursor stays the same until the drag ends.
    if (!fResizing)
        cursor = Cursor(kCursorGripMove);
    else
        cursor = Cursor(fEdge == kEdgeLeft || fEdge == kEdgeRight ? kCursorResizeHorizontal : kCursorResizeVertical);
    return true;
}

void CGripView::EndTracking(uint32_t)
{
    // fResizing still holds the value from the press, so the end call matches the begin call made
    // there. The reason is not passed on: released and cancelled drags end through the same calls.
    if (fResizing)
        fHandler->EndResize(*fNavigator);
    else
        fHandler->EndMove(*fNavigator);
    fTracking = false;
}

} // namespace NSNavigator
