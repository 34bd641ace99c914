/*
 * Works out where a new window goes and checks state records for consistency. PlaceInitially turns
 * content sizes into frames, centres them on a reference rectangle, fits them to the screen and
 * fills the record, which the caller must still hand to the library. The reference is looked up
 * afresh on each centring, so the outcome depends on the windows open at that moment. Minimum,
 * maximum and standard sizes are stored as content sizes, the placement itself as a frame.
 */
#include "gui/glue/WindowPlacement.h"

#include "gui/glue/CABCWindow.h"
#include "gui/glue/Screens.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/WindowCollectors.h"

#include <algorithm>

namespace NSSkarvGlue {

using namespace NSSkarv;

namespace {

bool IsFlag(uint32_t value) { return value <= 1; }

bool IsValidMode(uint32_t mode) { return mode == kPlacementDefault || mode == kPlacementFrame; }

template <class TState>
bool IsValidHead(const TState& s)
{
    for (const int32_t size :
         {s.fMinWidth, s.fMinHeight, s.fMaxWidth, s.fMaxHeight, s.fStandardWidth, s.fStandardHeight})
        if (size < 0)
            return false;
    // A standard size is given on both axes or on neither: 800 x 0 is refused.
    if ((s.fStandardWidth == 0) != (s.fStandardHeight == 0))
        return false;
    // Zero means "not set" and switches off the comparisons it takes part in. Minimum 200, maximum
    // 0 and standard 150 fail because 150 is below 200; with standard 0 the same axis passes.
    const auto axisValid = [](int32_t minimum, int32_t maximum, int32_t standard) {
        if (minimum && maximum && minimum > maximum)
            return false;
        if (standard && minimum && standard < minimum)
            return false;
        if (standard && maximum && standard > maximum)
            return false;
        return true;
    };
    if (!axisValid(s.fMinWidth, s.fMaxWidth, s.fStandardWidth) ||
        !axisValid(s.fMinHeight, s.fMaxHeight, s.fStandardHeight))
        return false;
    if (!IsFlag(s.fModified))
        return false;
    // A title that fills the array without a terminator is refused, since a reader would run past
    // its end.
    return std::find(std::begin(s.fTitle), std::end(s.fTitle), u'\0') != std::end(s.fTitle);
}

int32_t Width(const TIntRect& r) { return r.right - r.left; }
int32_t Height(const TIntRect& r) { return r.bottom - r.top; }

TIntPoint FrameSize(const CABCWindow& window, int32_t width, int32_t height)
{
    const TIntRect frame = window.ContentToFrame({0, 0, width, height});
    return {Width(frame), Height(frame)};
}

template <class TState>
void PlaceInitially(const CABCWindow& window, const TIntPoint& size, const TIntPoint& minimum, const TIntPoint& maximum,
                    bool setStandard, TState& state)
{
    TIntRect f = window.ContentToFrame({0, 0, size.x, size.y});
    TIntRect s = f;
    // Stays 0 x 0 unless the maximum is set on both axes, which makes MakeStandardRect take the
    // monitor's whole usable area.
    TIntPoint maxFrame{0, 0};
    if (maximum.x > 0 && maximum.y > 0) {
        s = window.ContentToFrame({0, 0, maximum.x, maximum.y});
        maxFrame = {Width(s), Height(s)};
    }
    TIntPoint minFrame{0, 0};
    if (minimum.x > 0 && minimum.y > 0)
        minFrame = FrameSize(window, minimum.x, minimum.y);
    s = MakeStandardRect(s, minFrame, maxFrame);
    s = CentreOnReference(s);
    f = CentreOnReference(f);
    // CentreOnReference has fitted f with its own size as the second argument; this call passes
    // the minimum frame instead. For a fixed-size dialog the two are equal.
    f = NSSkarvUtils::FitRectToScreen(f, minFrame);

    state.fPlacement.fMode = kPlacementFrame;
    state.fPlacement.fFrame = f;
    state.fMinWidth = minimum.x;
    state.fMinHeight = minimum.y;
    state.fMaxWidth = maximum.x;
    state.fMaxHeight = maximum.y;
    if (setStandard) {
        // Converted back to content, so that it can be compared with the minimum and maximum in
        // IsValidHead.
        const TIntRect standard = window.FrameToContent(s);
        state.fStandardWidth = Width(standard);
        state.fStandardHeight = Height(standard);
    }
}

} // namespace

bool IsValidPlacement(const TWindowPlacement& p)
{
    return IsFlag(p.fFirstFlag) && IsFlag(p.fZoomed) && IsValidMode(p.fMode);
}

bool IsValidPlacement(const TDialogPlacement& p) { return IsFlag(p.fFirstFlag) && IsValidMode(p.fMode); }

bool IsValidWindowState(const TDocumentWindowState& state)
{
    return IsValidHead(state) && IsValidPlacement(state.fPlacement);
}

bool IsValidWindowState(const TModalDialogState& state)
{
    return IsValidHead(state) && IsValidPlacement(state.fPlacement);
}

void SetInitialPlacement(const CABCWindow& window, const TIntPoint& size, const TIntPoint& minimum,
                         const TIntPoint& maximum, bool setStandard, TDocumentWindowState& state)
{
    PlaceInitially(window, size, minimum, maximum, setStandard, state);
}

void SetInitialPlacement(const CABCWindow& window, const TIntPoint& size, const TIntPoint& minimum,
                         const TIntPoint& maximum, bool setStandard, TModalDialogState& state)
{
    PlaceInitially(window, size, minimum, maximum, setStandard, state);
}

// An open modal dialog takes precedence over document windows, and the main monitor serves when
// there are neither.
TIntRect GetPlacementReferenceRect()
{
    const std::vector<IModalDialog*> modals = NSSkarvUtils::GetModalDialogs();
    const std::vector<IDocumentWindow*> documents = NSSkarvUtils::GetDocumentWindows();
    if (!modals.empty()) {
        TModalDialogState state{};
        NSSkarvUtils::GetWindowState(state, modals.front());
        return state.fPlacement.fFrame;
    }
    const TScreenInfo info = NSSkarvUtils::GetScreenInfo();
    if (!documents.empty()) {
        TDocumentWindowState state{};
        NSSkarvUtils::GetWindowState(state, documents.front());
        // A zoomed document window is replaced by the usable area of the monitor its frame lies
        // on.
        if (state.fPlacement.fZoomed != 1)
            return state.fPlacement.fFrame;
        return info.fMonitors[NSSkarvUtils::FindMonitor(info, state.fPlacement.fFrame)].fUsable;
    }
    // The index is capped at 31, whatever the library reports.
    return info.fMonitors[std::min<uint32_t>(info.fMainMonitor, 31)].fUsable;
}

TIntRect CentreOnReference(const TIntRect& rect)
{
    const TIntRect r = GetPlacementReferenceRect();
    const int32_t w = Width(rect);
    const int32_t h = Height(rect);
    // Only the size of rect counts, not its position. A 401 x 300 rectangle on {0, 0, 1920, 1040}
    // gets left 960 - 200 = 760 and top 520 - 150 = 370; each half is rounded down on its own.
    const int32_t left = r.left + (Width(r) / 2 - w / 2);
    const int32_t top = r.top + (Height(r) / 2 - h / 2);
    return NSSkarvUtils::FitRectToScreen({left, top, left + w, top + h}, {w, h});
}

TIntRect MakeStandardRect(const TIntRect& rect, const TIntPoint& minFrame, const TIntPoint& maxFrame)
{
    TIntRect s = rect;
    // Each axis is handled alone: a zero maximum stretches it over the usable area, any other
    // leaves it for the growth step below.
    if (maxFrame.x == 0 || maxFrame.y == 0) {
        const TScreenInfo info = NSSkarvUtils::GetScreenInfo();
        const TIntRect& usable = info.fMonitors[NSSkarvUtils::FindMonitor(info, s)].fUsable;
        if (maxFrame.x == 0) {
            s.left = usable.left;
            s.right = usable.right;
        }
        if (maxFrame.y == 0) {
            s.top = usable.top;
            s.bottom = usable.bottom;
        }
    }
    // This only grows: a width of 600 with a maximum of 800 becomes 800, while a wider rectangle
    // is not cut down here.
    if (Width(s) < maxFrame.x)
        s.right = s.left + maxFrame.x;
    if (Height(s) < maxFrame.y)
        s.bottom = s.top + maxFrame.y;
    return NSSkarvUtils::FitRectToScreen(s, minFrame);
}

void SetStateTitle(char16_t (&title)[1024], const std::u16string& text)
{
    // Leaves room for the terminator IsValidHead looks for: of 2000 units 1023 are copied and
    // title[1023] becomes 0. An empty text just sets title[0].
    const size_t count = std::min<size_t>(text.size(), 1023);
    std::copy_n(text.data(), count, title);
    title[count] = 0;
}

} // namespace NSSkarvGlue
