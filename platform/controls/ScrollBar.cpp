// "SCROLLBAR": a horizontal or vertical scroll bar control, and the scroll
// parts other controls draw with.

#include <algorithm>

#include "platform/controls/ControlDraw.h"
#include "platform/controls/ScrollParts.h"

namespace NSControls {

// ---------------------------------------------------------------- the parts

int32_t MaxScrollPos(const TScrollModel& m)
{
    // Without a page the thumb may reach fMax itself, so 0..100 gives 100.
    if (m.fPage == 0)
        return m.fMax;
    // With a page the last position is the one that still shows a full page: 0..100 with page 10
    // gives 91. The 64-bit sum keeps a large unsigned page from wrapping, and the floor at fMin
    // covers a page as long as the range.
    return int32_t(std::max<int64_t>(m.fMin, int64_t(m.fMax) - int64_t(m.fPage) + 1));
}

bool CanScroll(const TScrollModel& m) { return MaxScrollPos(m) > m.fMin; }

// The page must be fixed before the position, because MaxScrollPos depends on it.
void ClampScrollModel(TScrollModel& m)
{
    // An inverted range (fMax below fMin) counts as empty and forces the page to 0.
    const int64_t range = std::max<int64_t>(0, int64_t(m.fMax) - m.fMin + 1);
    m.fPage = uint32_t(std::min<int64_t>(m.fPage, range));
    // For an inverted range MaxScrollPos returns fMax, which is below fMin; the inner max keeps
    // the upper bound from falling under the lower one, as std::clamp requires.
    m.fPos = std::clamp(m.fPos, m.fMin, std::max(m.fMin, MaxScrollPos(m)));
}

// Works out all parts from the current rectangle and model on every call, so nothing has to be
// refreshed when either changes. The position is a parameter because painting during a drag shows
// fTrackPos while hit testing stays with fPos.
CScrollArea::TParts CScrollArea::Layout(int32_t shownPos) const
{
    TParts p{};
    const int32_t width = fRect.right - fRect.left, height = fRect.bottom - fRect.top;
    p.fStart = fVertical ? fRect.top : fRect.left;
    p.fLength = std::max(0, fVertical ? height : width);
    const int32_t thickness = std::max(0, fVertical ? width : height);
    // The arrows are square until the bar gets too short, then they share its length: thickness 16
    // and length 20 give two arrows of 10 and no track.
    p.fArrow = std::min(thickness, p.fLength / 2);
    const int32_t track = p.fLength - 2 * p.fArrow;
    const int32_t minThumb = std::min(8, thickness);
    // The code below relies on these conditions: CanScroll makes span greater than zero for the
    // division, and track >= minThumb keeps the bounds of the length clamp in order.
    p.fHasThumb = CanScroll(fModel) && fDisabledArrows != ESB_DISABLE_BOTH && track >= minThumb;
    if (!p.fHasThumb)
        return p;
    const int64_t range = int64_t(fModel.fMax) - fModel.fMin + 1;
    // The thumb takes the page's share of the track. A 200 long, 16 thick bar has a track of 168;
    // with range 0..99 and page 10 the thumb is 168 * 10 / 100 = 16 long. Without a page it is
    // square.
    int64_t length = fModel.fPage ? int64_t(track) * fModel.fPage / range : thickness;
    p.fThumbLength = int32_t(std::clamp<int64_t>(length, minThumb, track));
    const int64_t span = int64_t(MaxScrollPos(fModel)) - fModel.fMin;
    // The clamp matters for fTrackPos, which ClampScrollModel does not adjust when the range
    // changes during a drag.
    const int64_t at = std::clamp<int64_t>(int64_t(shownPos) - fModel.fMin, 0, span);
    // Position fMin puts the thumb against the first arrow and the maximum puts it against the
    // second. In the example above, position 45 of 90 gives 16 + (168 - 16) * 45 / 90 = 92.
    p.fThumbStart = p.fArrow + int32_t(int64_t(track - p.fThumbLength) * at / span);
    return p;
}

EScrollHit CScrollArea::HitAlong(const TParts& p, int32_t along) const
{
    const int32_t a = along - p.fStart;
    if (a < 0 || a >= p.fLength)
        return EScrollHit::kNone;
    if (a < p.fArrow)
        return EScrollHit::kLineUp;
    if (a >= p.fLength - p.fArrow)
        return EScrollHit::kLineDown;
    // With no thumb there is no page up or page down side, so the track does not react.
    if (!p.fHasThumb)
        return EScrollHit::kNone;
    if (a < p.fThumbStart)
        return EScrollHit::kPageUp;
    if (a >= p.fThumbStart + p.fThumbLength)
        return EScrollHit::kPageDown;
    return EScrollHit::kThumb;
}

EScrollHit CScrollArea::HitTest(int32_t x, int32_t y) const
{
    if (x < fRect.left || y < fRect.top || x >= fRect.right || y >= fRect.bottom)
        return EScrollHit::kNone;
    return HitAlong(Layout(fModel.fPos), Along(x, y));
}

bool CScrollArea::ArrowEnabled(bool up) const
{
    // A bar with nothing to scroll has both arrows disabled, whatever the flags say.
    return CanScroll(fModel) && !(fDisabledArrows & (up ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN));
}

void CScrollArea::Step()
{
    switch (fHit) {
    case EScrollHit::kLineUp:
        fNotify(SB_LINEUP, 0);
        break;
    case EScrollHit::kLineDown:
        fNotify(SB_LINEDOWN, 0);
        break;
    case EScrollHit::kPageUp:
        fNotify(SB_PAGEUP, 0);
        break;
    case EScrollHit::kPageDown:
        fNotify(SB_PAGEDOWN, 0);
        break;
    default:
        break;
    }
}

bool CScrollArea::Press(int32_t x, int32_t y, bool enabled)
{
    // A gesture in progress must end before another can begin.
    if (!enabled || fHit != EScrollHit::kNone)
        return false;
    const TParts parts = Layout(fModel.fPos);
    // Only the coordinate along the bar is tested here, so the caller must make sure the point
    // lies within the rectangle across it.
    const EScrollHit hit = HitAlong(parts, Along(x, y));
    if (hit == EScrollHit::kNone ||
        ((hit == EScrollHit::kLineUp || hit == EScrollHit::kLineDown) && !ArrowEnabled(hit == EScrollHit::kLineUp)))
        return false;
    // The gesture state is set before Step, so code reached through the notification already finds
    // IsTracking true.
    fHit = hit;
    fInside = true;
    fLastAlong = Along(x, y);
    if (hit == EScrollHit::kThumb) {
        // Remembers where on the thumb it was grabbed, so the thumb does not jump to put its start
        // under the pointer on the first move.
        fGrab = Along(x, y) - (parts.fStart + parts.fThumbStart);
        // Starting from fPos means a release without movement reports the old position.
        fModel.fTrackPos = fModel.fPos;
    } else {
        // The first step comes with the press itself; later ones come from Repeat.
        Step();
    }
    return true;
}

void CScrollArea::Move(int32_t x, int32_t y)
{
    fLastAlong = Along(x, y);
    if (fHit == EScrollHit::kThumb) {
        // fPos stays put while the thumb is dragged unless the owner changes it, so this layout
        // also gives the thumb's place at the start of the drag.
        const TParts p = Layout(fModel.fPos);
        const int32_t room = p.fLength - 2 * p.fArrow - p.fThumbLength;
        const int64_t span = int64_t(MaxScrollPos(fModel)) - fModel.fMin;
        const int64_t offset = std::clamp<int64_t>(fLastAlong - fGrab - p.fStart - p.fArrow, 0, room);
        // The inverse of the mapping in Layout, rounded to the nearest position. With room 152,
        // span 90 and fMin 0, offset 77 gives (6930 + 76) / 152 = 46, and Layout puts position 46
        // back at offset 77.
        int64_t pos = room > 0 ? fModel.fMin + (offset * span + room / 2) / room : fModel.fMin;
        // Back where the drag began, the thumb stands for its old position again (a pixel can
        // hold millions of positions).
        if (offset == p.fThumbStart - p.fArrow)
            pos = fModel.fPos;
        // Moves that leave the position unchanged, such as those beyond either end of the track,
        // send nothing.
        if (int32_t(pos) != fModel.fTrackPos) {
            fModel.fTrackPos = int32_t(pos);
            fNotify(SB_THUMBTRACK, fModel.fTrackPos);
        }
        return;
    }
    // Leaving the held part pauses its repeat and shows it released, but the gesture goes on and
    // resumes when the pointer returns.
    if (fHit != EScrollHit::kNone)
        fInside = HitTest(x, y) == fHit;
}

void CScrollArea::Repeat()
{
    if (fHit == EScrollHit::kNone || fHit == EScrollHit::kThumb)
        return;
    // The track keeps paging only while the thumb has not reached the pointer.
    if (fHit == EScrollHit::kPageUp || fHit == EScrollHit::kPageDown)
        fInside = HitAlong(Layout(fModel.fPos), fLastAlong) == fHit;
    if (fInside)
        Step();
}

void CScrollArea::End()
{
    if (fHit == EScrollHit::kNone)
        return;
    const bool thumb = fHit == EScrollHit::kThumb;
    // Cleared before the notifications, so a nested call to End returns at once and the owner sees
    // the gesture as over.
    fHit = EScrollHit::kNone;
    // A drag reports its final position first, and SB_ENDSCROLL is the last code of every gesture.
    if (thumb)
        fNotify(SB_THUMBPOSITION, fModel.fTrackPos);
    fNotify(SB_ENDSCROLL, 0);
}

namespace {

// The virtual key codes from VK_PRIOR to VK_DOWN are contiguous: the page keys, End, Home and the
// four arrows.
bool IsScrollKey(uint32_t key) { return key >= VK_PRIOR && key <= VK_DOWN; }

} // namespace

bool CScrollArea::KeyDown(uint32_t key)
{
    if (!IsScrollKey(key))
        return false;
    switch (key) {
    case VK_PRIOR:
        fNotify(SB_PAGEUP, 0);
        break;
    case VK_NEXT:
        fNotify(SB_PAGEDOWN, 0);
        break;
    case VK_HOME:
        fNotify(SB_TOP, 0);
        break;
    case VK_END:
        fNotify(SB_BOTTOM, 0);
        break;
    // Both arrow pairs work whatever the bar's direction.
    case VK_LEFT:
    case VK_UP:
        fNotify(SB_LINEUP, 0);
        break;
    // Only VK_RIGHT and VK_DOWN are left after the IsScrollKey test.
    default:
        fNotify(SB_LINEDOWN, 0);
        break;
    }
    return true;
}

bool CScrollArea::KeyUp(uint32_t key)
{
    if (!IsScrollKey(key))
        return false;
    fNotify(SB_ENDSCROLL, 0);
    return true;
}

void CScrollArea::Paint(gdi::HDC dc, bool enabled) const
{
    const bool dragging = fHit == EScrollHit::kThumb;
    const TParts p = Layout(dragging ? fModel.fTrackPos : fModel.fPos);
    // Turns a stretch along the bar, measured from its start, into a rectangle over its full
    // thickness, so the code below need not know the direction.
    auto part = [&](int32_t from, int32_t to) {
        return fVertical ? gdi::TRect{fRect.left, p.fStart + from, fRect.right, p.fStart + to}
                         : gdi::TRect{p.fStart + from, fRect.top, p.fStart + to, fRect.bottom};
    };
    const gdi::TRect up = part(0, p.fArrow), down = part(p.fLength - p.fArrow, p.fLength);
    const bool upPressed = fHit == EScrollHit::kLineUp && fInside;
    const bool downPressed = fHit == EScrollHit::kLineDown && fInside;
    DrawButtonFace(dc, up, upPressed, false);
    DrawButtonFace(dc, down, downPressed, false);
    auto inset = [](gdi::TRect r, bool pressed) {
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        // A pressed arrow moves one pixel right and down with its button.
        return pressed ? gdi::TRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
    };
    DrawArrow(dc, inset(up, upPressed), fVertical ? EArrow::kUp : EArrow::kLeft, enabled && ArrowEnabled(true));
    DrawArrow(dc, inset(down, downPressed), fVertical ? EArrow::kDown : EArrow::kRight, enabled && ArrowEnabled(false));
    const gdi::TRect track = part(p.fArrow, p.fLength - p.fArrow);
    FillSysColor(dc, track, gdi::kColor3DLight);
    if (!p.fHasThumb || !enabled)
        return;
    const gdi::TRect thumb = part(p.fThumbStart, p.fThumbStart + p.fThumbLength);
    // While a page is held, the track between the arrow and the thumb is darkened on the side
    // being paged.
    if (fHit == EScrollHit::kPageUp && fInside)
        FillSysColor(dc, part(p.fArrow, p.fThumbStart), gdi::kColor3DDkShadow);
    if (fHit == EScrollHit::kPageDown && fInside)
        FillSysColor(dc, part(p.fThumbStart + p.fThumbLength, p.fLength - p.fArrow), gdi::kColor3DDkShadow);
    DrawButtonFace(dc, thumb, false, false);
}

// ---------------------------------------------------------------- the control

namespace {

// Translates window messages into calls on one CScrollArea and passes its reports to the parent.
// Mouse and keys only produce notifications; fPos changes solely through the SBM_ messages.
class CScrollBar final : public CControl
{
public:
    CScrollBar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
        : CControl(style, exStyle, frame, parent, std::move(text)),
          fArea((style & SBS_VERT) != 0, [this](uint32_t code, int32_t pos) { Report(code, pos); })
    {
        fArea.fRect = Client();
    }

    bool AcceptsFocus() override { return (fStyle & WS_TABSTOP) != 0; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        TScrollModel& m = fArea.fModel;
        switch (message) {
        case SBM_SETPOS: {
            const int32_t old = m.fPos;
            m.fPos = int32_t(wParam);
            ClampScrollModel(m);
            // lParam is the redraw flag; the position changes either way.
            if (lParam)
                Invalidate();
            return old;
        }
        case SBM_GETPOS:
            return m.fPos;
        case SBM_SETRANGE: {
            const int32_t old = m.fPos;
            m.fMin = int32_t(wParam);
            m.fMax = int32_t(lParam);
            ClampScrollModel(m);
            return old;
        }
        case SBM_GETRANGE:
            if (auto* low = reinterpret_cast<int32_t*>(wParam))
                *low = m.fMin;
            if (auto* high = reinterpret_cast<int32_t*>(lParam))
                *high = m.fMax;
            return 0;
        case SBM_ENABLE_ARROWS:
            fArea.fDisabledArrows = uint32_t(wParam) & ESB_DISABLE_BOTH;
            Invalidate();
            return 1;
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!info)
                return 0;
            // The chosen fields are all stored before the single clamp, so a new position is
            // checked against the new range and page, not the old ones.
            if (info->fMask & SIF_RANGE) {
                m.fMin = info->nMin;
                m.fMax = info->nMax;
            }
            if (info->fMask & SIF_PAGE)
                m.fPage = info->nPage;
            if (info->fMask & SIF_POS)
                m.fPos = info->nPos;
            ClampScrollModel(m);
            if ((info->fMask & SIF_DISABLENOSCROLL) && !CanScroll(m))
                fArea.fDisabledArrows = ESB_DISABLE_BOTH;
            if (wParam)
                Invalidate();
            // The position after clamping, which can differ from the one asked for.
            return m.fPos;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!info)
                return 0;
            if (info->fMask & SIF_RANGE) {
                info->nMin = m.fMin;
                info->nMax = m.fMax;
            }
            if (info->fMask & SIF_PAGE)
                info->nPage = m.fPage;
            if (info->fMask & SIF_POS)
                info->nPos = m.fPos;
            if (info->fMask & SIF_TRACKPOS)
                info->nTrackPos = fArea.IsTracking() ? m.fTrackPos : m.fPos;
            return 1;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (AcceptsFocus())
                TakeFocus();
            if (fArea.Press(PointX(lParam), PointY(lParam), IsEnabled())) {
                Capture();
                // Starts the repeat delay afresh for each press; the timer runs at the short
                // interval and Tick is given the longer first delay too.
                fRepeat.Reset();
                // A thumb drag is driven by mouse moves and needs no timer.
                if (fArea.HitTest(PointX(lParam), PointY(lParam)) != EScrollHit::kThumb)
                    StartTimer(CScrollArea::kRepeatTimer, CScrollArea::kRepeatMs);
                Invalidate();
            }
            return 0;
        case WM_MOUSEMOVE:
            if (fArea.IsTracking()) {
                fArea.Move(PointX(lParam), PointY(lParam));
                Invalidate();
            }
            return 0;
        case WM_TIMER:
            if (wParam == CScrollArea::kRepeatTimer && fArea.IsTracking() &&
                fRepeat.Tick(CScrollArea::kFirstRepeatMs, CScrollArea::kRepeatMs))
                fArea.Repeat();
            return 0;
        case WM_LBUTTONUP:
            if (fArea.IsTracking())
                Release(); // ends the gesture through WM_CAPTURECHANGED
            return 0;
        // Both a normal release and a capture lost for another reason end the gesture here.
        case WM_CAPTURECHANGED:
            EndGesture();
            return 0;
        case WM_KEYDOWN:
            if (IsEnabled())
                fArea.KeyDown(uint32_t(wParam));
            return 0;
        case WM_KEYUP:
            if (IsEnabled())
                fArea.KeyUp(uint32_t(wParam));
            return 0;
        case WM_ENABLE:
            if (!wParam)
                EndGesture();
            return CControl::WindowProc(message, wParam, lParam);
        case WM_SIZE:
            // Layout reads the rectangle on each call, so updating it is enough.
            fArea.fRect = Client();
            return 0;
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        fArea.Paint(dc, IsEnabled());
        if (HasFocus())
            DrawFocusRect(dc, Client());
    }

private:
    void EndGesture()
    {
        // Makes a second call harmless, so SB_ENDSCROLL is not sent twice for one gesture.
        if (!fArea.IsTracking())
            return;
        // The timer is stopped before End, which hands control to the parent through its
        // notifications.
        StopTimer(CScrollArea::kRepeatTimer);
        Invalidate();
        fArea.End();
    }
    void Report(uint32_t code, int32_t pos)
    {
        // The bar never moves its own thumb: the parent answers with a new position.
        NotifyScroll(fArea.fVertical, code, pos);
    }

    CScrollArea fArea;
    TRepeat fRepeat;
};

} // namespace

CControl* MakeScrollBar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CScrollBar(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
