/*
 * Places rectangles on the monitors that the library reports. The fitting, moving and offset
 * functions take a fresh TScreenInfo, let FindMonitor choose a monitor by overlap, and work from
 * its usable rectangle. The fitting itself is done on float rectangles and cut back to integers at
 * the end. Nothing is cached, so a changed monitor layout is seen at the next call.
 */
#include "gui/glue/Screens.h"

#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvGeometry.h"
#include "gui/glue/SkarvLibrary.h"

#include <algorithm>
#include <cmath>

namespace NSSkarvUtils {

using namespace NSSkarv;

namespace {

// The result refers into info, so info must outlive it; the callers keep theirs in a local
// variable.
const TMonitor& MonitorOf(const TScreenInfo& info, const TIntRect& rect)
{
    return info.fMonitors[FindMonitor(info, rect)];
}

// Cuts toward zero, not downward: 10.7 gives 10 and -10.7 gives -10.
int32_t Truncate(float value) { return static_cast<int32_t>(std::trunc(value)); }

TIntRect ToIntRect(const NSTrasko::CRectBase& rect)
{
    return {Truncate(rect.left), Truncate(rect.top), Truncate(rect.right), Truncate(rect.bottom)};
}

TIntRect Shifted(const TIntRect& rect, const TIntPoint& by)
{
    return {rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

} // namespace

TScreenInfo GetScreenInfo()
{
    TScreenInfo info{};
    CheckSkarvResult(GetSkarv()->GetScreenInfo(&info));
    return info;
}

uint32_t GetMonitorOverlapArea(const TMonitor& monitor, const TIntRect& rect)
{
    NSTrasko::CGlobalRect overlap = ToCGlobalRect(rect);
    if (!overlap.Intersect(ToCGlobalRect(monitor.fUsable)))
        return 0;
    // The product is taken in double, because a large area can need more digits than a float
    // holds.
    return static_cast<uint32_t>(std::trunc(double(overlap.GetWidth()) * double(overlap.GetHeight())));
}

uint32_t FindMonitor(const TScreenInfo& info, const TIntRect& rect)
{
    // The reported count is capped at 32, which bounds the index used on the monitor list below.
    const uint32_t count = std::min<uint32_t>(info.fMonitorCount, 32);
    if (count < 2)
        return 0;
    uint32_t best = 0;
    uint32_t bestArea = GetMonitorOverlapArea(info.fMonitors[0], rect);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t area = GetMonitorOverlapArea(info.fMonitors[i], rect);
        // Strictly greater, so a rectangle that touches no monitor keeps index 0.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

TIntRect FitRectToScreen(const TIntRect& rect, const TIntPoint& minimumSize)
{
    const TScreenInfo info = GetScreenInfo();
    const NSTrasko::CGlobalRect usable = ToCGlobalRect(MonitorOf(info, rect).fUsable);
    NSTrasko::CGlobalRect fitted = ToCGlobalRect(rect);
    // Size comes before position, since a rectangle wider than the usable area can't be moved
    // inside it. The minimum comes last and wins over the fit: with 1000 usable, a width of 1200
    // is cut to 1000, and a minimum of 1100 then makes it 1100, wider than the area.
    fitted.EnsureMaximumSize(usable.GetWidth(), usable.GetHeight());
    fitted.MoveInside(usable);
    if (minimumSize.x > 0 && float(minimumSize.x) > fitted.GetWidth())
        fitted.SetWidth(float(minimumSize.x));
    if (minimumSize.y > 0 && float(minimumSize.y) > fitted.GetHeight())
        fitted.SetHeight(float(minimumSize.y));
    return ToIntRect(fitted);
}

TIntRect MoveRectOntoScreen(const TIntRect& rect)
{
    const TScreenInfo info = GetScreenInfo();
    NSTrasko::CGlobalRect moved = ToCGlobalRect(rect);
    moved.MoveInside(ToCGlobalRect(MonitorOf(info, rect).fUsable));
    return ToIntRect(moved);
}

TIntPoint GetUsableAreaOffset(const TIntRect& rect)
{
    const TScreenInfo info = GetScreenInfo();
    const TMonitor& monitor = MonitorOf(info, rect);
    // For a monitor whose top is 0 and whose usable area starts at 25, y is 25.
    return {monitor.fUsable.left - monitor.fRect.left, monitor.fUsable.top - monitor.fRect.top};
}

TIntRect AddUsableAreaOffset(const TIntRect& rect) { return Shifted(rect, GetUsableAreaOffset(rect)); }

TIntRect SubtractUsableAreaOffset(const TIntRect& rect)
{
    // The monitor is chosen by the rectangle as passed in. Undoing AddUsableAreaOffset therefore
    // gives the old rectangle only if the shifted one still finds a monitor with the same offset.
    const TIntPoint offset = GetUsableAreaOffset(rect);
    return Shifted(rect, {-offset.x, -offset.y});
}

} // namespace NSSkarvUtils
