// "msctls_progress32": a bar of blocks filling a sunken frame in proportion
// to its position, or, with PBS_MARQUEE and PBM_SETMARQUEE, a group of blocks
// running along it for work of unknown length.

#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/controls/ControlDraw.h"

namespace NSControls {

namespace {

// Keeps a range, a position and a marquee step, and draws them as a row of blocks. WindowProc
// changes these fields, using SetRange and SetPos to hold the position inside the range and ask
// for a redraw, and Paint works out the blocks afresh from them each time. In marquee mode a timer
// advances fStep and Paint leaves the position out of account. The timer is stopped by a
// PBM_SETMARQUEE that turns it off, by the loss of PBS_MARQUEE and by WM_DESTROY.
constexpr uint32_t kMarqueeTimer = 0x9B01;
constexpr int32_t kGap = 2;
constexpr int32_t kMarqueeBlocks = 5;

class CProgressBar final : public CControl
{
public:
    using CControl::CControl;

protected:
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case PBM_SETRANGE: {
            const LRESULT old = MakeLParam(fMin, fMax);
            SetRange(int32_t(LowWord(uint64_t(lParam))), int32_t(HighWord(uint64_t(lParam))));
            return old;
        }
        case PBM_SETRANGE32: {
            const LRESULT old = MakeLParam(fMin, fMax);
            SetRange(int32_t(wParam), int32_t(lParam));
            return old;
        }
        case PBM_GETRANGE:
            return wParam ? fMin : fMax;
        case PBM_SETPOS:
            return SetPos(int64_t(int32_t(wParam)));
        case PBM_DELTAPOS:
            // The sum is taken in 64 bits, so a step past the int32_t limits is clamped by SetPos
            // instead of wrapping round.
            return SetPos(int64_t(fPos) + int32_t(wParam));
        case PBM_GETPOS:
            return fPos;
        case PBM_SETMARQUEE:
            // Both the request and the style are needed; without PBS_MARQUEE a request to start
            // takes the stopping branch. fStep is not reset, so a restarted run goes on from where
            // it stood.
            if (wParam && (fStyle & PBS_MARQUEE)) {
                fMarquee = true;
                StartTimer(kMarqueeTimer, lParam > 0 ? uint32_t(lParam) : 30);
            } else {
                fMarquee = false;
                StopTimer(kMarqueeTimer);
            }
            Invalidate();
            return 1;
        case WM_TIMER:
            // The fMarquee test makes a tick that arrives after the stop harmless to fStep.
            if (wParam == kMarqueeTimer && fMarquee) {
                ++fStep;
                Invalidate();
            }
            return 0;
        case WM_DESTROY:
            StopTimer(kMarqueeTimer);
            return 0;
        default:
            return CControl::WindowProc(message, wParam, lParam);
        }
    }

    void StyleChanged() override
    {
        if (!(fStyle & PBS_MARQUEE) && fMarquee) {
            fMarquee = false;
            StopTimer(kMarqueeTimer);
        }
    }

    void Paint(gdi::HDC dc) override
    {
        const gdi::TRect inside = DrawClientEdge(dc, Client());
        FillSysColor(dc, inside, gdi::kColorBtnFace);
        const bool vertical = (fStyle & PBS_VERTICAL) != 0;
        const int32_t length = vertical ? inside.bottom - inside.top : inside.right - inside.left;
        const int32_t across = vertical ? inside.right - inside.left : inside.bottom - inside.top;
        if (length <= 2 || across <= 2)
            return;
        // With across 20 a block is 18 * 2 / 3 = 12 pixels and the pitch 14. The floor of 2 keeps
        // a very thin bar from getting blocks of no size.
        const int32_t block = std::max(2, (across - 2) * 2 / 3);
        const int32_t pitch = block + kGap;
        // Blocks from the start (left or bottom) to the filled end, one pixel inside the frame.
        auto drawBlocks = [&](int32_t first, int32_t last) {
            // Only the start of a block is held against last, so the final block is drawn whole
            // past the filled end, up to one pixel before the frame.
            for (int32_t at = first; at < last; at += pitch) {
                const int32_t end = std::min(at + block, length - 1);
                if (end <= at)
                    break;
                const gdi::TRect r =
                    vertical ? gdi::TRect{inside.left + 1, inside.bottom - end, inside.right - 1, inside.bottom - at}
                             : gdi::TRect{inside.left + at, inside.top + 1, inside.left + end, inside.bottom - 1};
                FillSysColor(dc, r, gdi::kColorHighlight);
            }
        };
        if (fMarquee) {
            const int32_t run = kMarqueeBlocks * pitch;
            const int32_t cycle = length + run;
            // The group enters from before the start and leaves past the end. With length 200 and
            // pitch 14, run is 70 and cycle 270: step 0 gives start -70 and draws nothing, step 5
            // gives 0, step 19 gives 196, and step 20 wraps to -60.
            const int32_t start = int32_t(int64_t(fStep) * pitch % cycle) - run;
            drawBlocks(std::max(1, start + 1), std::min(length - 1, start + run));
            return;
        }
        const int64_t range = int64_t(fMax) - fMin;
        if (range <= 0)
            return;
        // With length 200, range 0 to 100 and position 50, filled is 198 * 50 / 100 = 99. The
        // product needs 64 bits when the range is wide.
        const int32_t filled = int32_t(int64_t(length - 2) * (int64_t(fPos) - fMin) / range);
        drawBlocks(1, 1 + filled);
    }

private:
    void SetRange(int32_t low, int32_t high)
    {
        fMin = low;
        fMax = high;
        // The limits may come in reversed, and std::clamp needs them in order, hence the min and
        // max. Paint draws no blocks for a reversed or empty range.
        fPos = std::clamp(fPos, std::min(fMin, fMax), std::max(fMin, fMax));
        Invalidate();
    }
    LRESULT SetPos(int64_t pos)
    {
        const int32_t old = fPos;
        fPos = int32_t(std::clamp<int64_t>(pos, std::min(fMin, fMax), std::max(fMin, fMax)));
        if (fPos != old)
            Invalidate();
        return old;
    }

    int32_t fMin{0};
    int32_t fMax{100};
    int32_t fPos{0};
    bool fMarquee{false};
    uint32_t fStep{0};
};

} // namespace

CControl* MakeProgressBar(uint32_t style, uint32_t exStyle, const gdi::TRect& frame, uint64_t parent,
                          std::u16string text)
{
    return new CProgressBar(style, exStyle, frame, parent, std::move(text));
}

} // namespace NSControls
