/*
 * Draws the pieces that controls are painted from: fills, frames, focus rectangles, arrows, ticks,
 * button faces and scaled images. Callers give logical coordinates, and subtracting the context's
 * origin turns them into target pixels, the space in which the clip region is kept as well. Solid
 * shapes go through rectangle fills, while dotted lines and images are blended pixel by pixel and
 * test the clip here. CClipScope narrows the context's clip for as long as it lives, so nested
 * scopes must end in reverse order.
 */
#include "platform/controls/ControlDraw.h"

#include <algorithm>

namespace NSControls {

namespace {

// Logical rectangle of the device context to its pixels, clipped to its target.
gdi::TRect ToPixels(gdi::HDC dc, const gdi::TRect& r)
{
    // With origin (10, 20) and a 100 by 50 target, {5, 25, 60, 90} becomes {-5, 5, 50, 70} and is
    // cut to {0, 5, 50, 50}.
    return gdi::IntersectRects(
        {r.left - dc->originX, r.top - dc->originY, r.right - dc->originX, r.bottom - dc->originY},
        {0, 0, dc->target.width, dc->target.height});
}

bool Visible(gdi::HDC dc, int32_t px, int32_t py)
{
    // Takes target pixels, not logical coordinates. Without a clip only the bounds of the target
    // count.
    return px >= 0 && py >= 0 && px < dc->target.width && py < dc->target.height &&
           (!dc->hasClip || gdi::PtInRegion(&dc->clip, px, py));
}

gdi::TRGBA Rgba(gdi::TColorRef c)
{
    // Red sits in the lowest byte, so 0x0000FF gives {255, 0, 0, 255}.
    return {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), 255};
}

void Pixel(gdi::HDC dc, int32_t x, int32_t y, gdi::TColorRef colour)
{
    const int32_t px = x - dc->originX;
    const int32_t py = y - dc->originY;
    if (Visible(dc, px, py))
        gdi::BlendPixel(dc->target, px, py, Rgba(colour), 255);
}

} // namespace

void FillColor(gdi::HDC dc, const gdi::TRect& rect, gdi::TColorRef colour)
{
    // Empty rectangles are dropped here, so callers need not test the strips they work out.
    if (dc && !rect.IsEmpty())
        gdi::FillSolidRect(dc, rect, colour);
}

void FillSysColor(gdi::HDC dc, const gdi::TRect& rect, int colourIndex)
{
    FillColor(dc, rect, gdi::GetSysColor(colourIndex));
}

void FrameColor(gdi::HDC dc, const gdi::TRect& r, gdi::TColorRef colour)
{
    // Four strips one pixel thick, all inside the rectangle, since right and bottom are exclusive.
    FillColor(dc, {r.left, r.top, r.right, r.top + 1}, colour);
    FillColor(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillColor(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
    FillColor(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

CClipScope::CClipScope(gdi::HDC dc, const gdi::TRect& rect) : fDC(dc)
{
    if (!dc)
        return;
    // The old state is saved before it is overwritten, for the destructor to put back.
    fHadClip = dc->hasClip;
    fOldClip = dc->clip;
    const gdi::TRegion inside = gdi::RegionFromRect(ToPixels(dc, rect));
    // Intersecting with an existing clip means that a scope can only narrow it: an inner control
    // cannot draw outside the area its caller allowed.
    dc->clip = fHadClip ? gdi::CombineRegions(fOldClip, inside, gdi::kRgnAnd) : inside;
    dc->hasClip = true;
}

CClipScope::~CClipScope()
{
    if (!fDC)
        return;
    fDC->hasClip = fHadClip;
    fDC->clip = std::move(fOldClip);
}

void DrawFocusRect(gdi::HDC dc, const gdi::TRect& r)
{
    if (!dc || r.IsEmpty())
        return;
    const gdi::TColorRef black = gdi::MakeColorRef(0, 0, 0);
    // Every second pixel is set, which gives the dotted line: from 0 to 10 these are 0, 2, 4, 6
    // and 8.
    for (int32_t x = r.left; x < r.right; x += 2) {
        Pixel(dc, x, r.top, black);
        Pixel(dc, x, r.bottom - 1, black);
    }
    for (int32_t y = r.top; y < r.bottom; y += 2) {
        Pixel(dc, r.left, y, black);
        Pixel(dc, r.right - 1, y, black);
    }
}

void DrawArrow(gdi::HDC dc, const gdi::TRect& rect, EArrow direction, bool enabled)
{
    if (!dc)
        return;
    // The row count below comes from these. A 16 by 16 rectangle with a down arrow gives min(17 /
    // 4, 16 / 2) = 4 rows, and the lower limit of 1 keeps a dot in a tiny rectangle.
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    const bool vertical = direction == EArrow::kUp || direction == EArrow::kDown;
    // A triangle of n rows, its base 2n - 1 wide.
    const int32_t n = std::max(1, std::min(vertical ? (w + 1) / 4 : (h + 1) / 4, vertical ? h / 2 : w / 2));
    const int32_t cx = rect.left + w / 2;
    const int32_t cy = rect.top + h / 2;
    auto draw = [&](int32_t dx, int32_t dy, gdi::TColorRef colour) {
        for (int32_t i = 0; i < n; ++i) {
            // Up and left start at the tip and widen; down and right start at the base. Four rows
            // pointing down have halves 3, 2, 1, 0 and so widths 7, 5, 3, 1.
            const int32_t half = (direction == EArrow::kUp || direction == EArrow::kLeft) ? i : n - 1 - i;
            if (vertical) {
                const int32_t y = cy - n / 2 + i + dy;
                FillColor(dc, {cx - half + dx, y, cx + half + 1 + dx, y + 1}, colour);
            } else {
                const int32_t x = cx - n / 2 + i + dx;
                FillColor(dc, {x, cy - half + dy, x + 1, cy + half + 1 + dy}, colour);
            }
        }
    };
    if (enabled) {
        draw(0, 0, gdi::GetSysColor(gdi::kColorBtnText));
    } else {
        // The highlight goes first, one pixel down and right, and the shadow over it gives the
        // engraved look. In the other order the highlight would cover the shadow.
        draw(1, 1, gdi::GetSysColor(gdi::kColorBtnHighlight));
        draw(0, 0, gdi::GetSysColor(gdi::kColorBtnShadow));
    }
}

void DrawCheckMark(gdi::HDC dc, const gdi::TRect& rect, gdi::TColorRef colour)
{
    if (!dc)
        return;
    // A tick of 7 x 7 pixels, three pixels thick.
    const int32_t x0 = rect.left + (rect.right - rect.left - 7) / 2;
    const int32_t y0 = rect.top + (rect.bottom - rect.top - 7) / 2;
    // The top row of each column. The lowest start is 4, and three pixels from there fill rows 4
    // to 6, the last of the seven.
    static const int32_t kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int32_t i = 0; i < 7; ++i)
        FillColor(dc, {x0 + i, y0 + kTop[i], x0 + i + 1, y0 + kTop[i] + 3}, colour);
}

void DrawButtonFace(gdi::HDC dc, const gdi::TRect& rect, bool pressed, bool isDefault)
{
    if (!dc || rect.IsEmpty())
        return;
    gdi::TRect r = rect;
    FillSysColor(dc, r, gdi::kColorBtnFace);
    if (isDefault) {
        FrameColor(dc, r, gdi::GetSysColor(gdi::kColor3DDkShadow));
        // The dark frame takes the outermost pixel, so the edge is drawn one pixel further in.
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (pressed)
        FrameColor(dc, r, gdi::GetSysColor(gdi::kColorBtnShadow));
    else
        gdi::DrawEdge(dc, &r, gdi::kEdgeRaised, gdi::kBfRect);
}

void DrawImage(gdi::HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const PixelSurface& image,
               uint32_t style, gdi::TColorRef blendColour)
{
    if (!dc || !image.pixels || image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0)
        return;
    // Cutting to the target first keeps both loops within its bounds; only the clip is left to
    // test for each pixel.
    const gdi::TRect target = ToPixels(dc, {x, y, x + width, y + height});
    // Weights out of 256: 128 is half, 64 a quarter. The stronger blend wins if both bits are set.
    const uint32_t mix = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    const uint32_t br = blendColour & 0xFF, bg = (blendColour >> 8) & 0xFF, bb = (blendColour >> 16) & 0xFF;
    for (int32_t py = target.top; py < target.bottom; ++py) {
        // Picks the nearest source row, measured from the uncut top so that a partly hidden image
        // keeps its scale. For 16 rows drawn 32 high, offset 5 reads row 2 and offset 31 row 15.
        // The 64-bit product avoids overflow.
        const int32_t sy = int32_t(int64_t(py + dc->originY - y) * image.height / height);
        const uint32_t* row = PixelSurface_Row(image, sy);
        for (int32_t px = target.left; px < target.right; ++px) {
            if (dc->hasClip && !gdi::PtInRegion(&dc->clip, px, py))
                continue;
            const int32_t sx = int32_t(int64_t(px + dc->originX - x) * image.width / width);
            const uint32_t p = row[sx];
            const uint32_t alpha = p >> 24;
            if (alpha == 0)
                continue;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (mix) {
                // With mix 128, a red of 200 and a blend red of 0 give 200 * 128 >> 8 = 100.
                r = (r * (256 - mix) + br * mix) >> 8;
                g = (g * (256 - mix) + bg * mix) >> 8;
                b = (b * (256 - mix) + bb * mix) >> 8;
            }
            // The source alpha is passed as the blend weight, so tinting changes the colour but
            // not the image's transparency.
            gdi::BlendPixel(dc->target, px, py, {uint8_t(r), uint8_t(g), uint8_t(b), 255}, alpha);
        }
    }
}

} // namespace NSControls
