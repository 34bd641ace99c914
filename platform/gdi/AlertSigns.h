#pragma once

// The signs of alerts: a stop sign, a note and a caution sign, drawn at any size from simple
// shapes with smooth edges. The window library's alerts and standard icons and the program's own
// stop box, which shows before and without that library, draw them from here.

#include <cstdint>
#include <vector>

#include "platform/surface/PixelSurface.h"

namespace gdi {

constexpr int32_t kAlertSignSize = 32;

enum class EAlertSign { kStop, kNote, kWarn };

// The sign in a square of side pixels (1 to 1024), rows of 0xAARRGGBB with straight alpha,
// transparent round the sign.
std::vector<uint32_t> AlertSignPicture(EAlertSign sign, int32_t side);

// Draws the sign's kAlertSignSize picture in the square at (left, top) of an opaque surface,
// clipped to it, blended as an icon with alpha is drawn.
void DrawAlertSign(const PixelSurface& surface, int32_t left, int32_t top, EAlertSign sign);

} // namespace gdi
