#include "platform/skarv/SkarvDraw.h"

#include <algorithm>

#include "platform/skarv/SkarvRegion.h"

namespace NSSkarvImpl {

using NSSkarv::TIntRect;

namespace {

constexpr int32_t kGlyphAdvance = 7;

} // namespace

void FillRect(const PixelSurface& surface, const TIntRect& rect, uint32_t color)
{
	if (!surface.pixels)
		return;
	const TIntRect r = IntersectRects(rect, { 0, 0, surface.width, surface.height });
	for (int32_t y = r.top; y < r.bottom; ++y)
		std::fill(PixelSurface_Row(surface, y) + r.left, PixelSurface_Row(surface, y) + r.right, color);
}

void FrameRect(const PixelSurface& surface, const TIntRect& r, uint32_t color)
{
	FillRect(surface, { r.left, r.top, r.right, r.top + 1 }, color);
	FillRect(surface, { r.left, r.bottom - 1, r.right, r.bottom }, color);
	FillRect(surface, { r.left, r.top, r.left + 1, r.bottom }, color);
	FillRect(surface, { r.right - 1, r.top, r.right, r.bottom }, color);
}

void DrawBevel(const PixelSurface& surface, const TIntRect& r, bool pressed)
{
	const uint32_t light = pressed ? kColorShadow : kColorWhite;
	const uint32_t dark = pressed ? kColorWhite : 0xFF404040;
	FillRect(surface, { r.left, r.top, r.right, r.top + 1 }, light);
	FillRect(surface, { r.left, r.top, r.left + 1, r.bottom }, light);
	FillRect(surface, { r.left, r.bottom - 1, r.right, r.bottom }, dark);
	FillRect(surface, { r.right - 1, r.top, r.right, r.bottom }, dark);
}

int32_t TextWidth(const std::u16string& text)
{
	return int32_t(text.size()) * kGlyphAdvance;
}

int32_t DrawText(const PixelSurface& surface, int32_t x, int32_t y, const std::u16string& text, uint32_t color,
	int32_t maxWidth)
{
	// Placeholder glyphs: a block per character, its shape varied by the code,
	// until the drawing layer's text takes over.
	int32_t used = 0;
	for (char16_t c : text) {
		if (used + kGlyphAdvance > maxWidth)
			break;
		if (c > u' ') {
			const int32_t gx = x + used;
			const int32_t top = y + 3 + ((c >= u'a' && c <= u'z') ? 2 : 0);
			FillRect(surface, { gx, top, gx + 5, y + 11 }, color);
			if ((c & 3) == 1)
				FillRect(surface, { gx + 1, top + 2, gx + 4, y + 9 }, kColorFace);
		}
		used += kGlyphAdvance;
	}
	return used;
}

} // namespace NSSkarvImpl
