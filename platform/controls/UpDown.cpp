// "msctls_updown32": a pair of arrow buttons stepping a position between two
// limits. Each step asks the parent first (UDN_DELTAPOS; a non-zero answer
// refuses it), then moves the position and reports it with WM_VSCROLL or
// WM_HSCROLL (SB_THUMBPOSITION). A held arrow repeats; the release ends with
// SB_ENDSCROLL.

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

constexpr uint32_t kRepeatTimer = 0x0D01;
constexpr uint32_t kFirstRepeatMs = 500;
constexpr uint32_t kRepeatMs = 100;

// The arrow held down is fHeld (1 or -1, 0 for none) and fInside tells whether the pointer is
// still on it. Press sets both, takes the capture and makes the first step; timer ticks repeat it.
// The release gives up the capture, and WM_CAPTURECHANGED clears the state and reports the end.
// The limits may lie either way round, so code that compares with them has to order them first.
class CUpDown final : public CControl
{
public:
    using CControl::CControl;

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case UDM_SETRANGE:
            // The upper limit is in the low word and the lower one in the high word, both signed;
            // UDM_SETRANGE32 has the lower limit first, in wParam. Both bring the position into
            // the new range without telling the parent.
            fUpper = int16_t(LowWord(uint64_t(lParam)));
            fLower = int16_t(HighWord(uint64_t(lParam)));
            fPos = Clamp(fPos);
            return 0;
        case UDM_GETRANGE:
            return MakeLParam(fUpper, fLower);
        case UDM_SETRANGE32:
            fLower = int32_t(wParam);
            fUpper = int32_t(lParam);
            fPos = Clamp(fPos);
            return 0;
        case UDM_GETRANGE32:
            // Either pointer may be null when the caller wants just one limit.
            if (auto* low = reinterpret_cast<int32_t*>(wParam))
                *low = fLower;
            if (auto* high = reinterpret_cast<int32_t*>(lParam))
                *high = fUpper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int32_t old = fPos;
            // The short form reads a signed low word, the 32-bit form the whole value. Both clamp
            // it, return the old position and send no notice.
            fPos = Clamp(message == UDM_SETPOS ? int16_t(LowWord(uint64_t(lParam))) : int32_t(lParam));
            return old;
        }
        case UDM_GETPOS:
            return MakeLParam(fPos, 0);
        case UDM_GETPOS32:
            return fPos;
        case WM_GETDLGCODE:
            return (fStyle & UDS_ARROWKEYS) ? LRESULT(DLGC_WANTARROWS) : LRESULT(0);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Press(PointX(lParam), PointY(lParam));
            return 0;
        case WM_MOUSEMOVE:
            // Sliding off the held arrow shows it raised and pauses the steps; sliding back
            // resumes them without a new press.
            if (fHeld != 0)
                SetInside(Part(PointX(lParam), PointY(lParam)) == fHeld);
            return 0;
        case WM_TIMER:
            // Tick is called before fInside is tested, so the repeat clock goes on while the
            // pointer is off the arrow.
            if (wParam == kRepeatTimer && fHeld != 0 && fRepeat.Tick(kFirstRepeatMs, kRepeatMs) && fInside)
                Step(fHeld);
            return 0;
        case WM_LBUTTONUP:
            if (fHeld != 0)
                Release();
            return 0;
        case WM_CAPTURECHANGED:
            // Clearing fHeld before the notice means a second capture change finds nothing to end,
            // so one press gives one SB_ENDSCROLL.
            if (fHeld != 0) {
                fHeld = 0;
                StopTimer(kRepeatTimer);
                Invalidate();
                NotifyScroll(!(fStyle & UDS_HORZ), SB_ENDSCROLL, fPos);
            }
            return 0;
        case WM_KEYDOWN:
            if (IsEnabled() && (fStyle & UDS_ARROWKEYS)) {
                if (wParam == VK_UP || wParam == VK_RIGHT)
                    Step(1);
                else if (wParam == VK_DOWN || wParam == VK_LEFT)
                    Step(-1);
            }
            return 0;
        case WM_ENABLE:
            // Disabling the control in mid-press gives up the capture, which also stops the timer.
            if (!wParam && fHeld != 0)
                Release();
            return CControl::WindowProc(message, wParam, lParam);
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        const bool horizontal = (fStyle & UDS_HORZ) != 0;
        for (int32_t part : {1, -1}) {
            const gdi::TRect r = PartRect(part);
            const bool pressed = fHeld == part && fInside;
            DrawButtonFace(dc, r, pressed, false);
            gdi::TRect glyph{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
            // The glyph moves one pixel right and down with the pressed face.
            if (pressed)
                glyph = {glyph.left + 1, glyph.top + 1, glyph.right + 1, glyph.bottom + 1};
            const EArrow arrow =
                horizontal ? (part > 0 ? EArrow::kRight : EArrow::kLeft) : (part > 0 ? EArrow::kUp : EArrow::kDown);
            DrawArrow(dc, glyph, arrow, IsEnabled());
        }
    }

private:
    // Part 1 is the up (or right) arrow, part -1 the down (or left) one, 0 neither.
    gdi::TRect PartRect(int32_t part) const
    {
        if (fStyle & UDS_HORZ) {
            // With an odd size the second half gets the spare pixel: a height of 25 gives the up
            // arrow 12 rows and the down arrow 13.
            const int32_t half = Width() / 2;
            return part > 0 ? gdi::TRect{half, 0, Width(), Height()} : gdi::TRect{0, 0, half, Height()};
        }
        const int32_t half = Height() / 2;
        return part > 0 ? gdi::TRect{0, 0, Width(), half} : gdi::TRect{0, half, Width(), Height()};
    }
    int32_t Part(int32_t x, int32_t y) const
    {
        for (int32_t part : {1, -1}) {
            const gdi::TRect r = PartRect(part);
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return part;
        }
        return 0;
    }
    // std::clamp needs its limits in order, and the defaults here have the lower limit (100) above
    // the upper one (0).
    int32_t Clamp(int32_t pos) const { return std::clamp(pos, std::min(fLower, fUpper), std::max(fLower, fUpper)); }
    void SetInside(bool inside)
    {
        if (inside != fInside) {
            fInside = inside;
            Invalidate();
        }
    }

    void Press(int32_t x, int32_t y)
    {
        const int32_t part = Part(x, y);
        if (!IsEnabled() || fHeld != 0 || part == 0)
            return;
        // The state, the capture and the timer are set up before Step, because Step calls out to
        // the parent and its handler should find the press complete. The focus isn't taken.
        fHeld = part;
        fInside = true;
        Capture();
        fRepeat.Reset();
        StartTimer(kRepeatTimer, kRepeatMs);
        Invalidate();
        Step(part);
    }

    void Step(int32_t direction)
    {
        // The delta runs towards the upper limit for the up arrow, whichever way the limits lie.
        const int32_t delta = fUpper >= fLower ? direction : -direction;
        NMUPDOWN record{};
        record.iPos = fPos;
        record.iDelta = delta;
        if (NotifyRecord(&record.hdr, UDN_DELTAPOS) != 0)
            return;
        // The delta is read back from the record, so the parent can change the size of the step
        // while answering. fPos is read again too, and a position the parent set meanwhile counts.
        int64_t next = int64_t(fPos) + record.iDelta;
        const int32_t low = std::min(fLower, fUpper), high = std::max(fLower, fUpper);
        // Over 0 to 3 with UDS_WRAP, a step up from 3 gives 4 and lands on 0. Without the style it
        // stays at 3, and the position is still reported below.
        if (next < low || next > high) {
            if (!(fStyle & UDS_WRAP))
                next = std::clamp<int64_t>(next, low, high);
            else
                next = next < low ? high : low;
        }
        fPos = int32_t(next);
        NotifyScroll(!(fStyle & UDS_HORZ), SB_THUMBPOSITION, fPos);
    }

    int32_t fLower{100};
    int32_t fUpper{0};
    int32_t fPos{0};
    int32_t fHeld{0};
    bool fInside{false};
    TRepeat fRepeat;
};

} // namespace

CControl* MakeUpDown(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent, std::u16string text)
{
    return new CUpDown(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
