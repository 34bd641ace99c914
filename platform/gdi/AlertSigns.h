#pragma once

// The signs of alerts: a stop sign, a note and a caution sign, drawn at their size from simple
// shapes with smooth edges. The window library's alerts and the program's own stop box, which
// shows before and without that library, draw them from here.

#include <cstdint>

#include "platform/surface/PixelSurface.h"

namespace gdi {

constexpr int32_t kAlertSignSize = 32;

enum class EAlertSign { kStop, kNote, kWarn };

// Draws the sign in the kAlertSignSize square at (left, top) of an opaque surface, clipped to it.
void DrawAlertSign(const PixelSurface& surface, int32_t left, int32_t top, EAlertSign sign);

} // namespace gdi
