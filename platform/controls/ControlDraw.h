#pragma once

// The classic drawing pieces the controls share: system-colour fills, frames,
// the dotted focus rectangle, arrow glyphs, the check mark and icon images
// drawn with the classic blends.

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/surface/PixelSurface.h"

namespace NSControls {

void FillSysColor(gdi::HDC dc, const gdi::TRect& rect, int colourIndex);
void FillColor(gdi::HDC dc, const gdi::TRect& rect, gdi::TColorRef colour);
void FrameColor(gdi::HDC dc, const gdi::TRect& rect, gdi::TColorRef colour);
// The dotted rectangle of the keyboard focus, one pixel inside rect.
void DrawFocusRect(gdi::HDC dc, const gdi::TRect& rect);

enum class EArrow { kUp, kDown, kLeft, kRight };
// A solid triangle centred in rect; a disabled one is embossed.
void DrawArrow(gdi::HDC dc, const gdi::TRect& rect, EArrow direction, bool enabled);
// The tick of a check box centred in rect.
void DrawCheckMark(gdi::HDC dc, const gdi::TRect& rect, gdi::TColorRef colour);
// A classic push-button face: raised, or sunken while pressed.
void DrawButtonFace(gdi::HDC dc, const gdi::TRect& rect, bool pressed, bool isDefault);

// Narrows the device context's clip to a logical rectangle while it lives.
class CClipScope
{
public:
    CClipScope(gdi::HDC dc, const gdi::TRect& rect);
    ~CClipScope();
    CClipScope(const CClipScope&) = delete;
    CClipScope& operator=(const CClipScope&) = delete;

private:
    gdi::HDC fDC;
    bool fHadClip{false};
    gdi::TRegion fOldClip;
};

// Image-list draw styles.
enum : uint32_t { ILD_NORMAL = 0, ILD_TRANSPARENT = 1, ILD_BLEND25 = 2, ILD_BLEND50 = 4 };
// Draws image scaled to (x, y, width, height) over what is there by its alpha; ILD_BLEND25 and
// ILD_BLEND50 mix the blend colour into a quarter or a half of every pixel.
void DrawImage(gdi::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const PixelSurface& image,
               uint32_t style, gdi::TColorRef blendColour);

} // namespace NSControls
