#pragma once

// The few drawing operations the library needs for what it draws itself
// (menu bars, popup menus, alerts, file choosers). Every call clips to the surface.

#include <string>

#include "platform/skarv/SkarvTypes.h"

namespace NSSkarvImpl {

constexpr uint32_t kColorFace = 0xFFD4D0C8;
constexpr uint32_t kColorWhite = 0xFFFFFFFF;
constexpr uint32_t kColorText = 0xFF000000;
constexpr uint32_t kColorGrayText = 0xFF808080;
constexpr uint32_t kColorShadow = 0xFF808080;
constexpr uint32_t kColorHighlight = 0xFF0A246A;
constexpr uint32_t kColorHighlightText = 0xFFFFFFFF;

void FillRect(const PixelSurface& surface, const NSSkarv::TIntRect& rect, uint32_t color);
void FrameRect(const PixelSurface& surface, const NSSkarv::TIntRect& rect, uint32_t color);
// A raised (pressed = false) or sunken classic bevel.
void DrawBevel(const PixelSurface& surface, const NSSkarv::TIntRect& rect, bool pressed);
// Draws text with its top-left at (x, y), at most maxWidth pixels wide; answers the width used.
// The library's text is bold; plain text is the regular weight of the same face (tooltips).
int32_t DrawText(const PixelSurface& surface, int32_t x, int32_t y, const std::u16string& text, uint32_t color,
                 int32_t maxWidth = 1 << 20, bool plain = false);
int32_t TextWidth(const std::u16string& text, bool plain = false);
constexpr int32_t kTextHeight = 13;
// Saves the surface as an RGBA PNG.
bool WritePng(const PixelSurface& surface, const char* path);

} // namespace NSSkarvImpl
