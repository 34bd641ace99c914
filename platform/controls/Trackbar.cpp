// "msctls_trackbar32": a thumb along a channel picking a whole number between
// a minimum and a maximum, horizontal or vertical (the position grows to the
// right and downwards). The trackbar moves its own thumb and then tells its
// parent with WM_HSCROLL or WM_VSCROLL; a gesture ends with TB_ENDTRACK.

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

// An odd length lets the thumb lie evenly around its centre pixel: five pixels on either side.
constexpr int32_t kThumbLength = 11; // along the channel
constexpr int32_t kEnds = 8;         // the margin before the channel's first and after its last position
constexpr uint32_t kPageTimer = 0x7B01;
// The timer ticks at the shorter interval from the start; fRepeat holds the paging back until this
// first wait is over.
constexpr uint32_t kFirstRepeatMs = 400;
constexpr uint32_t kRepeatMs = 100;

// A mouse gesture is either a drag of the thumb (fDragging) or paging towards the pointer
// (fPaging), never both: Press starts one when neither runs. Ending goes through the capture:
// Release gives it up, and the WM_CAPTURECHANGED that follows runs EndGesture, which sends the
// closing notices. fMin <= fMax and a position between them are kept by SetRange and SetPos, and
// the pixel arithmetic relies on both.
class CTrackbar final : public CControl
{
public:
    using CControl::CControl;

    bool AcceptsFocus() override { return true; }

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case TBM_GETPOS:
            return fPos;
        case TBM_GETRANGEMIN:
            return fMin;
        case TBM_GETRANGEMAX:
            return fMax;
        case TBM_SETPOS:
            // Setting the position or the range by message tells the parent nothing; notices come
            // from the mouse and the keys.
            SetPos(int32_t(lParam), wParam != 0);
            return 0;
        case TBM_SETRANGE:
            // The low word is the minimum and the high word the maximum, both signed, so a range
            // such as -100 to 100 fits.
            SetRange(int16_t(LowWord(uint64_t(lParam))), int16_t(HighWord(uint64_t(lParam))), wParam != 0);
            return 0;
        case TBM_SETRANGEMIN:
            SetRange(int32_t(lParam), fMax, wParam != 0);
            return 0;
        case TBM_SETRANGEMAX:
            SetRange(fMin, int32_t(lParam), wParam != 0);
            return 0;
        // Paint draws no ticks and none are stored, so there is nothing to clear beyond the
        // repaint asked for.
        case TBM_CLEARTICS:
            if (wParam)
                Invalidate();
            return 0;
        case TBM_SETPAGESIZE: {
            // The answer is the page in effect, not the stored field: 20 for the default range of
            // 0 to 100. Setting 0 or less returns to the automatic size.
            const int32_t old = Page();
            fPage = int32_t(lParam);
            return old;
        }
        case TBM_SETLINESIZE: {
            const int32_t old = fLine;
            fLine = int32_t(lParam);
            return old;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Press(PointX(lParam), PointY(lParam));
            return 0;
        case WM_MOUSEMOVE:
            if (fDragging)
                Drag(PointX(lParam), PointY(lParam));
            else if (fPaging)
                fPointer = Along(PointX(lParam), PointY(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kPageTimer && fPaging && fRepeat.Tick(kFirstRepeatMs, kRepeatMs))
                PageTowardsPointer();
            return 0;
        case WM_LBUTTONUP:
            if (fDragging || fPaging)
                Release();
            return 0;
        case WM_CAPTURECHANGED:
            EndGesture();
            return 0;
        case WM_KEYDOWN:
            if (IsEnabled())
                KeyDown(uint32_t(wParam));
            return 0;
        case WM_KEYUP:
            // The codes from VK_PRIOR to VK_DOWN are exactly the eight keys KeyDown handles. A
            // held key repeats WM_KEYDOWN, so its steps share a single TB_ENDTRACK at the release.
            if (IsEnabled() && wParam >= VK_PRIOR && wParam <= VK_DOWN)
                Notify(TB_ENDTRACK);
            return 0;
        case WM_ENABLE:
            if (!wParam && (fDragging || fPaging))
                Release();
            return CControl::WindowProc(message, wParam, lParam);
        case WM_KILLFOCUS:
            // Losing the focus drops a gesture without a word: its end was the focus change.
            if (fDragging || fPaging) {
                // The flags must fall before Release: EndGesture then finds no gesture and sends
                // nothing. For the same reason the timer is stopped here, as EndGesture would skip
                // it.
                fDragging = fPaging = false;
                StopTimer(kPageTimer);
                Release();
            }
            return CControl::WindowProc(message, wParam, lParam);
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        FillBackground(dc, Client());
        const int32_t across = Vertical() ? Width() : Height();
        const int32_t middle = across / 2;
        // The channel runs between the centres of the thumb's first and last place, so the thumb
        // itself sticks out by half its length at either end.
        gdi::TRect channel = Vertical() ? gdi::TRect{middle - 2, kEnds, middle + 2, Height() - kEnds}
                                        : gdi::TRect{kEnds, middle - 2, Width() - kEnds, middle + 2};
        gdi::DrawEdge(dc, &channel, gdi::kEdgeSunken, gdi::kBfRect | gdi::kBfAdjust);
        FillSysColor(dc, channel, IsEnabled() ? gdi::kColorWindow : gdi::kColorBtnFace);
        const gdi::TRect thumb = ThumbRect();
        DrawButtonFace(dc, thumb, fDragging, false);
        if (!IsEnabled())
            FillSysColor(dc, {thumb.left + 3, thumb.top + 3, thumb.right - 3, thumb.bottom - 3}, gdi::kColor3DLight);
        if (HasFocus())
            DrawFocusRect(dc, Client());
    }

private:
    bool Vertical() const { return (fStyle & TBS_VERT) != 0; }
    // A fifth of the range, but at least 1, so paging still moves in a range such as 0 to 3. The
    // difference is taken in 64 bits because two 32-bit limits can lie further apart than an
    // int32_t holds.
    int32_t Page() const { return fPage > 0 ? fPage : std::max(1, int32_t((int64_t(fMax) - fMin) / 5)); }
    int32_t Along(int32_t x, int32_t y) const { return Vertical() ? y : x; }
    // At least 1, so PosOf can't divide by zero in a control shorter than its two margins.
    int32_t Span() const { return std::max(1, (Vertical() ? Height() : Width()) - 2 * kEnds); }

    // The pixel along the channel of a position, and back.
    int32_t PixelOf(int32_t pos) const
    {
        // In a control 216 wide the span is 200; with a range of 0 to 200, position 100 lies at
        // pixel 8 + 100 = 108. An empty range puts the thumb at the start and avoids the division
        // by zero.
        const int64_t range = int64_t(fMax) - fMin;
        if (range <= 0)
            return kEnds;
        return kEnds + int32_t(int64_t(Span()) * (int64_t(pos) - fMin) / range);
    }
    int32_t PosOf(int32_t pixel) const
    {
        const int64_t range = int64_t(fMax) - fMin;
        // Pixels outside the channel count as its ends, so the result stays within the range.
        // Adding half the span rounds to the nearest position: with a span of 100 and a range of 0
        // to 10, offset 44 gives 490 / 100 = 4 and offset 47 gives 520 / 100 = 5.
        const int64_t offset = std::clamp<int64_t>(pixel - kEnds, 0, Span());
        return int32_t(fMin + (offset * range + Span() / 2) / Span());
    }
    gdi::TRect ThumbRect() const
    {
        const int32_t at = PixelOf(fPos);
        const int32_t across = Vertical() ? Width() : Height();
        // In a control 30 high the thumb reaches from 3 to 27 across the channel; in a very thin
        // one it keeps at least four pixels on either side of the middle.
        const int32_t half = std::max(4, across / 2 - 3);
        const int32_t middle = across / 2;
        if (Vertical())
            return {middle - half, at - kThumbLength / 2, middle + half, at + kThumbLength / 2 + 1};
        return {at - kThumbLength / 2, middle - half, at + kThumbLength / 2 + 1, middle + half};
    }

    void SetRange(int32_t low, int32_t high, bool redraw)
    {
        fMin = low;
        // A maximum below the minimum is raised to it, since std::clamp needs its limits in order.
        // Both limits are set before the position is brought between them.
        fMax = std::max(low, high);
        fPos = std::clamp(fPos, fMin, fMax);
        if (redraw)
            Invalidate();
    }
    // The result says whether the position changed. Drag and PageTowardsPointer use it to stay
    // silent when the thumb didn't move.
    bool SetPos(int32_t pos, bool redraw)
    {
        pos = std::clamp(pos, fMin, fMax);
        if (pos == fPos)
            return false;
        fPos = pos;
        if (redraw)
            Invalidate();
        return true;
    }
    // The thumb codes pass the position along. With the others pos stays 0 and the parent has to
    // ask with TBM_GETPOS.
    void Notify(uint32_t code, int32_t pos = 0) { NotifyScroll(Vertical(), code, pos); }

    void Press(int32_t x, int32_t y)
    {
        if (!IsEnabled() || fDragging || fPaging)
            return;
        TakeFocus();
        const gdi::TRect thumb = ThumbRect();
        const int32_t along = Along(x, y);
        fPointer = along;
        Capture();
        if (x >= thumb.left && x < thumb.right && y >= thumb.top && y < thumb.bottom) {
            fDragging = true;
            // The distance from the thumb's centre to the pointer is kept through the drag, so the
            // thumb doesn't jump on the first move: pressed at 111 with the centre at 108, it
            // stays 3 behind.
            fGrab = along - PixelOf(fPos);
            Invalidate();
            return;
        }
        fPaging = true;
        // The repeat clock starts afresh, then the first page follows at once without waiting for
        // a tick.
        fRepeat.Reset();
        StartTimer(kPageTimer, kRepeatMs);
        PageTowardsPointer();
    }
    void PageTowardsPointer()
    {
        // Nothing happens while the pointer lies within the thumb's length. With a range of 0 to
        // 200 over 200 pixels and the position at 100, the centre is 108; a pointer at 200 is past
        // 113, so the position goes one page of 40 to 140. The sums are made in 64 bits so a page
        // near the int32_t limits doesn't overflow before it is cut.
        const int32_t at = PixelOf(fPos);
        if (fPointer < at - kThumbLength / 2) {
            if (SetPos(int32_t(std::max<int64_t>(fMin, int64_t(fPos) - Page())), true))
                Notify(TB_PAGEUP);
        } else if (fPointer > at + kThumbLength / 2) {
            if (SetPos(int32_t(std::min<int64_t>(fMax, int64_t(fPos) + Page())), true))
                Notify(TB_PAGEDOWN);
        }
    }
    void Drag(int32_t x, int32_t y)
    {
        if (SetPos(PosOf(Along(x, y) - fGrab), true))
            Notify(TB_THUMBTRACK, fPos);
    }
    void EndGesture()
    {
        if (fPaging) {
            // The flag is cleared before the notices go out, so a further capture change caused by
            // the parent's handler can't report the end twice.
            fPaging = false;
            StopTimer(kPageTimer);
            Notify(TB_ENDTRACK);
        } else if (fDragging) {
            fDragging = false;
            Invalidate();
            Notify(TB_THUMBPOSITION, fPos);
            Notify(TB_ENDTRACK);
        }
    }
    void KeyDown(uint32_t key)
    {
        // By default down and right grow the position; TBS_DOWNISLEFT makes down a step to the left.
        const bool downIsLeft = (fStyle & TBS_DOWNISLEFT) != 0;
        // 64 bits let a page or line be added at the edge of the int32_t range; the clamp below
        // brings the result back before it is narrowed.
        int64_t pos = fPos;
        uint32_t code = 0;
        switch (key) {
        case VK_HOME:
            pos = fMin, code = TB_TOP;
            break;
        case VK_END:
            pos = fMax, code = TB_BOTTOM;
            break;
        case VK_PRIOR:
            pos -= Page(), code = TB_PAGEUP;
            break;
        case VK_NEXT:
            pos += Page(), code = TB_PAGEDOWN;
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            bool less = key == VK_LEFT || key == VK_UP;
            // The style swaps up and down alone; left and right keep their sense. The code follows
            // the direction of the step, not the key: down then sends TB_LINEUP.
            if (downIsLeft && (key == VK_UP || key == VK_DOWN))
                less = !less;
            pos += less ? -fLine : fLine;
            code = less ? TB_LINEUP : TB_LINEDOWN;
            break;
        }
        default:
            return;
        }
        // The result is ignored on purpose of the report below: a key pressed at the end of the
        // range still sends its code, unlike the mouse.
        SetPos(int32_t(std::clamp<int64_t>(pos, fMin, fMax)), true);
        Notify(code);
    }

    int32_t fMin{0};
    int32_t fMax{100};
    int32_t fPos{0};
    int32_t fPage{0}; // 0: a fifth of the range
    int32_t fLine{1};
    bool fDragging{false};
    bool fPaging{false};
    int32_t fGrab{0};
    // The pointer's last place along the channel, in pixels, read when paging.
    int32_t fPointer{0};
    TRepeat fRepeat;
};

} // namespace

CControl* MakeTrackbar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CTrackbar(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
