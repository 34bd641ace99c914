/*
 * Follows what the pointer is over and, once it has rested there, paints a tip into a pixel buffer
 * and hands it to the backend. PointerMoved records the target and starts a timer; when it fires,
 * Rested checks the target again, then sizes, places and paints the tip. Dismiss keeps the target,
 * so the tip stays away over the same thing, while Cancel clears it and allows a fresh start. The
 * window and view are held as plain pointers, so Forget has to be called before either is deleted.
 */
#include "platform/skarv/SkarvToolTip.h"

#include <algorithm>
#include <new>

#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvNativeControls.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvView.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

constexpr uint32_t kColorInfoBackground = 0xFFFFFFE1;
constexpr int32_t kPaddingX = 4; // inside the frame
constexpr int32_t kPaddingY = 2;
constexpr int32_t kLineHeight = 15;
// Below the pointer's hot spot, clear of the arrow itself; above it, this far from it.
constexpr int32_t kBelowPointer = 20;
constexpr int32_t kAbovePointer = 4;

// Gives at least one line, even for an empty text, and drops a carriage return before a line feed:
// "a\r\nb\n" gives "a", "b" and an empty line.
std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::u16string::npos)
            return lines;
        start = end + 1;
    }
}

// Passes the timer's call on to the tooltips by reference, so they must outlive a running timer.
class CRestTimer final : public ITimerListener
{
public:
    explicit CRestTimer(CToolTips& tips) : fTips(tips) {}
    uint32_t TimerFired(uint32_t) override
    {
        fTips.Rested();
        return kSkarvSuccess;
    }

private:
    CToolTips& fTips;
};

} // namespace

// Adds the frame and padding on both sides: two lines, the wider 60 pixels, give 60 + 10 by 30 +
// 6, or 70 by 36. PaintToolTip uses the same metrics, so the two must change together.
TIntPoint ToolTipSize(const std::u16string& text)
{
    int32_t width = 0;
    const std::vector<std::u16string> lines = Lines(text);
    for (const std::u16string& line : lines)
        width = std::max(width, TextWidth(line, true));
    return {width + 2 * (1 + kPaddingX), int32_t(lines.size()) * kLineHeight + 2 * (1 + kPaddingY)};
}

void PaintToolTip(const PixelSurface& surface, const std::u16string& text)
{
    FillRect(surface, {0, 0, surface.width, surface.height}, kColorInfoBackground);
    FrameRect(surface, {0, 0, surface.width, surface.height}, kColorText);
    const std::vector<std::u16string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(surface, 1 + kPaddingX, 1 + kPaddingY + 1 + int32_t(i) * kLineHeight, lines[i], kColorText,
                 surface.width - 2 * (1 + kPaddingX), true);
}

// For a 100 by 20 tip with the pointer at (1900, 1070) on a 1920 by 1080 screen, left is pulled
// back to 1820. Below would end at 1110, past the screen, so top becomes 1070 - 4 - 20 = 1046.
TIntRect PlaceToolTip(TIntPoint size, TIntPoint pointer, const TIntRect& screen)
{
    // A tip wider than the screen is narrowed to it; the height is kept.
    const int32_t width = std::min(size.x, screen.right - screen.left);
    int32_t left = std::max(screen.left, std::min(pointer.x, screen.right - width));
    int32_t top = pointer.y + kBelowPointer;
    if (top + size.y > screen.bottom)
        top = pointer.y - kAbovePointer - size.y;
    return {left, top, left + width, top + size.y};
}

void CToolTips::PointerMoved(CWindowImpl* window, CViewImpl* view, int32_t x, int32_t y, bool buttonsHeld)
{
    std::u16string text;
    if (view && window) {
        text = view->fToolTip;
        if (text.empty())
            text = ControlToolTipAt(window, view, x, y);
    }
    // Stored before the early return below, so the tip appears where the pointer came to rest and
    // not where it entered.
    fPointer = {window ? window->fContent.left + x : x, window ? window->fContent.top + y : y};
    // The text is compared too, because parts of one control can have different tips within the
    // same view.
    if (window == fWindow && view == fView && text == fText) {
        // Resting means still: a move over the same thing starts the wait again; a tip shown stays.
        if (!fShown && !fDismissed && !text.empty() && !buttonsHeld)
            Arm();
        return;
    }
    // Also clears fDismissed, which is how a tip may show again over a new target.
    Cancel();
    fWindow = view ? window : nullptr;
    fView = view;
    fText = std::move(text);
    if (!fText.empty() && !buttonsHeld)
        Arm();
}

void CToolTips::Dismiss()
{
    Hide();
    Disarm();
    fDismissed = true;
}

void CToolTips::Cancel()
{
    Hide();
    Disarm();
    fWindow = nullptr;
    fView = nullptr;
    fText.clear();
    fDismissed = false;
}

void CToolTips::Forget(const CViewImpl* view)
{
    if (view && fView == view)
        Cancel();
}

void CToolTips::Forget(const CWindowImpl* window)
{
    if (window && fWindow == window)
        Cancel();
}

void CToolTips::Rested()
{
    fTimer = 0;
    CWindowImpl* w = fWindow;
    // Things may have changed during the wait: the window may have closed or lost its input, or a
    // capture may have begun.
    if (!w || !fView || fText.empty() || fShown || w->fClosed || !fSkarv.Windows().InputAllowed(w) ||
        fSkarv.Input().Captured())
        return;
    const TIntPoint size = ToolTipSize(fText);
    TScreenInfo screens{};
    fSkarv.GetScreenInfo(&screens);
    // The clamp keeps the loop inside the 32-entry array. The main monitor serves when the pointer
    // lies on none of them.
    const uint32_t count = std::clamp<uint32_t>(screens.fMonitorCount, 1, 32);
    TIntRect screen = screens.fMonitors[std::min<uint32_t>(screens.fMainMonitor, count - 1)].fRect;
    for (uint32_t i = 0; i < count; ++i)
        if (screens.fMonitors[i].fRect.Contains(fPointer.x, fPointer.y))
            screen = screens.fMonitors[i].fRect;
    const TIntRect at = PlaceToolTip(size, fPointer, screen);
    // Sized from the placed rectangle, which can be narrower than the measured size. The pixels
    // last only until this method returns.
    std::vector<uint32_t> pixels(size_t(at.right - at.left) * size_t(at.bottom - at.top));
    PixelSurface surface{};
    surface.pixels = pixels.data();
    surface.width = at.right - at.left;
    surface.height = at.bottom - at.top;
    surface.stride = surface.width * 4;
    PaintToolTip(surface, fText);
    fSkarv.Backend().ShowToolTip(fText, surface, at);
    fShown = true;
}

void CToolTips::Hide()
{
    if (!fShown)
        return;
    fShown = false;
    fSkarv.Backend().HideToolTip();
}

// Stops the earlier wait first, so one timer runs at a time and each move starts the full rest
// time again. If the timer cannot start, fTimer stays 0 and no tip shows.
void CToolTips::Arm()
{
    Disarm();
    auto* timer = new (Skarv_New(sizeof(CRestTimer))) CRestTimer(*this);
    uint32_t id = 0;
    if (fSkarv.Loop().StartTimer(timer, kRestMs, false, id) == kSkarvSuccess)
        fTimer = id;
}

void CToolTips::Disarm()
{
    if (fTimer)
        fSkarv.Loop().StopTimer(fTimer);
    fTimer = 0;
}

} // namespace NSSkarvImpl
