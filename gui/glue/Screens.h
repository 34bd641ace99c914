#pragma once
// The library's monitor list: which monitor a rectangle belongs to, and fitting a window onto it.
#include "platform/skarv/Skarv.h"

#include <cstdint>

namespace NSSkarvUtils {

NSSkarv::TScreenInfo GetScreenInfo();
// Area of the rectangle inside the monitor's usable rectangle, truncated; 0 when apart.
uint32_t GetMonitorOverlapArea(const NSSkarv::TMonitor& monitor, const NSSkarv::TIntRect& rect);
// The monitor with the largest overlap; the first wins a tie, and with one monitor it is 0.
uint32_t FindMonitor(const NSSkarv::TScreenInfo& info, const NSSkarv::TIntRect& rect);
// Cut to the usable size of its monitor, moved inside it, then grown to the positive minimum.
NSSkarv::TIntRect FitRectToScreen(const NSSkarv::TIntRect& rect, const NSSkarv::TIntPoint& minimumSize);
NSSkarv::TIntRect MoveRectOntoScreen(const NSSkarv::TIntRect& rect);
// Where the usable area of the rectangle's monitor begins within the monitor.
NSSkarv::TIntPoint GetUsableAreaOffset(const NSSkarv::TIntRect& rect);
NSSkarv::TIntRect AddUsableAreaOffset(const NSSkarv::TIntRect& rect);
NSSkarv::TIntRect SubtractUsableAreaOffset(const NSSkarv::TIntRect& rect);

} // namespace NSSkarvUtils
