#pragma once

// The alert's icons: a stop sign, a note and a caution sign, drawn at their
// size from simple shapes with smooth edges.

#include <cstdint>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

constexpr int32_t kAlertIconSize = 32;

// Draws the icon of an alert icon code (kAlertIconStop, kAlertIconNote, kAlertIconWarn) in the
// kAlertIconSize square at (left, top) of an opaque surface; any other code draws nothing.
void DrawAlertIcon(const PixelSurface& surface, int32_t left, int32_t top, uint32_t icon);

} // namespace NSSkarvImpl
