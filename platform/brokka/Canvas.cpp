/*
 * Draws fills, lines and text on a canvas that stands either on a CBitmap or, when fBitmap is
 * null, on a borrowed gdi device context. Each drawing call asks afresh for target, origin and
 * clip, subtracts the origin to get pixels, and leaves the pixel writing to gdi, DrawSegments or
 * NSText. ClipToRect can only narrow fClip, so widening it again takes a SaveState before and a
 * RestoreState after. Clip() rebuilds the shared fEffective, so the reference it returns changes
 * with the next call.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <algorithm>
#include <cmath>

namespace NSBrokka {

namespace {

gdi::TRGBA ToRGBA(const TColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

bool IsEmptyText(const char16_t* text) { return !text || !text[0]; }

} // namespace

int32_t PixelEdge(double v)
{
    // NaN would pass through clamp unchanged, and converting it to int32_t is undefined.
    if (std::isnan(v))
        return 0;
    // Within this limit an edge can be negated, as the constructor does, without overflow.
    constexpr double kLimit = double(1 << 30);
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
    return int32_t(std::floor(std::clamp(v, -kLimit, kLimit) + 0.5));
}

NSSurface::TIntRect PixelRect(const TRect& rect, double originX, double originY)
{
    // Edges are rounded one by one, not as left plus width, so rectangles that share an edge
    // neither overlap nor leave a gap: 0..1.4 and 1.4..2.8 become 0..1 and 1..3.
    return {PixelEdge(rect.left - originX), PixelEdge(rect.top - originY), PixelEdge(rect.right - originX),
            PixelEdge(rect.bottom - originY)};
}

// The bitmap must not be null and has to outlive the canvas, which keeps only the pointer.
CCanvas::CCanvas(CBitmap* bitmap, TPoint origin, const gdi::TRegion* clip) : fBitmap(bitmap), fOrigin(origin)
{
    const gdi::TPixelTarget t = bitmap->Target();
    gdi::TRegion bounds = gdi::RegionFromRect({0, 0, t.width, t.height});
    if (clip) {
        gdi::TRegion moved = *clip;
        // The given clip is in canvas coordinates: with origin x 10, a clip edge at 15 lands on
        // pixel 5.
        gdi::OffsetRgn(&moved, -PixelEdge(origin.x), -PixelEdge(origin.y));
        fBaseClip = gdi::CombineRegions(bounds, moved, gdi::kRgnAnd);
    } else {
        fBaseClip = bounds;
    }
    fOwnDeviceContext = std::make_unique<gdi::TDeviceContext>();
}

// fBaseClip stays empty here, as Clip() reads the context's own clip instead.
CCanvas::CCanvas(gdi::HDC deviceContext) : fDeviceContext(deviceContext) {}

CCanvas::~CCanvas() = default;

gdi::TPixelTarget CCanvas::Target() const { return fBitmap ? fBitmap->Target() : fDeviceContext->target; }

float CCanvas::OriginX() const { return fBitmap ? fOrigin.x : float(fDeviceContext->originX); }

float CCanvas::OriginY() const { return fBitmap ? fOrigin.y : float(fDeviceContext->originY); }

const gdi::TRegion& CCanvas::Clip()
{
    if (fBitmap) {
        fEffective = fClip ? gdi::CombineRegions(fBaseClip, *fClip, gdi::kRgnAnd) : fBaseClip;
        return fEffective;
    }
    const gdi::TPixelTarget& t = fDeviceContext->target;
    // Built on every call, so a change to the context's target or clip takes effect at once.
    gdi::TRegion base = gdi::RegionFromRect({0, 0, t.width, t.height});
    if (fDeviceContext->hasClip)
        base = gdi::CombineRegions(base, fDeviceContext->clip, gdi::kRgnAnd);
    fEffective = fClip ? gdi::CombineRegions(base, *fClip, gdi::kRgnAnd) : std::move(base);
    return fEffective;
}

uint32_t CCanvas::SaveState()
{
    // An unset fClip is saved as well, so a restore can bring back the state without any
    // ClipToRect.
    fSaved.push_back(fClip);
    return kBrokkaOK;
}

uint32_t CCanvas::RestoreState()
{
    if (fSaved.empty())
        return kBrokkaIllegalCallSequence;
    fClip = std::move(fSaved.back());
    fSaved.pop_back();
    return kBrokkaOK;
}

uint32_t CCanvas::ClipToRect(const TRect* rect)
{
    if (!rect)
        return kBrokkaInvalidArgument;
    gdi::TRegion region = gdi::RegionFromRect(PixelRect(*rect, OriginX(), OriginY()));
    // Calls add up: 0..10 followed by 5..20 leaves 5..10. An empty result still counts as a clip
    // and shuts out all drawing.
    fClip = fClip ? gdi::CombineRegions(*fClip, region, gdi::kRgnAnd) : std::move(region);
    return kBrokkaOK;
}

uint32_t CCanvas::GetClipBounds(TRect* bounds)
{
    if (!bounds)
        return kBrokkaInvalidArgument;
    gdi::TRegion clip = Clip();
    gdi::TRect box;
    gdi::GetRgnBox(&clip, &box);
    const float ox = OriginX(), oy = OriginY();
    const TRect pixels = FloatRect(box);
    *bounds = {pixels.left + ox, pixels.top + oy, pixels.right + ox, pixels.bottom + oy};
    // An empty clip is reported as all zeros, not as an empty box shifted by the origin.
    if (box.IsEmpty())
        *bounds = {};
    return kBrokkaOK;
}

uint32_t CCanvas::GetOrigin(TPoint* origin)
{
    if (!origin)
        return kBrokkaInvalidArgument;
    *origin = {OriginX(), OriginY()};
    return kBrokkaOK;
}

uint32_t CCanvas::FillRects(const TRect* rects, uint32_t count, const TColor* colour)
{
    if (!colour || (count > 0 && !rects))
        return kBrokkaInvalidArgument;
    const gdi::TPixelTarget t = Target();
    const gdi::TRegion& clip = Clip();
    const double ox = OriginX(), oy = OriginY();
    for (uint32_t i = 0; i < count; ++i) {
        gdi::FillPixels(t, PixelRect(rects[i], ox, oy), &clip, ToRGBA(*colour));
    }
    return kBrokkaOK;
}

uint32_t CCanvas::DrawLines(const TPoint* points, uint32_t count, const TColor* colour, float penWidth)
{
    if (!colour || (count > 0 && !points))
        return kBrokkaInvalidArgument;
    // count is the number of segments, each with two points of its own, so points must hold 2 *
    // count entries.
    DrawSegments(Target(), Clip(), points, count, OriginX(), OriginY(), ToRGBA(*colour), penWidth);
    return kBrokkaOK;
}

uint32_t CCanvas::DrawTextItems(const TTextItem* items, uint32_t count, const TFontRecord* font, const TColor* colour)
{
    if (!font || !colour || (count > 0 && !items))
        return kBrokkaInvalidArgument;
    const gdi::TPixelTarget t = Target();
    const gdi::TRegion& clip = Clip();
    for (uint32_t i = 0; i < count; ++i) {
        if (IsEmptyText(items[i].text))
            continue;
        // The item's y is the baseline and is rounded to a pixel row, while x keeps its fraction.
        NSText::Draw(t, clip, *font, NSText::Decode(items[i].text), double(items[i].x) - OriginX(),
                     PixelEdge(double(items[i].y) - OriginY()), ToRGBA(*colour));
    }
    return kBrokkaOK;
}

uint32_t CCanvas::DrawTextInRect(const TRect* rect, const char16_t* text, const TFontRecord* font, uint32_t alignment,
                                 const TColor* colour)
{
    if (!rect || !font || !colour)
        return kBrokkaInvalidArgument;
    // Written as negated comparisons so that a NaN edge also counts as an empty rectangle.
    if (IsEmptyText(text) || !(rect->right > rect->left) || !(rect->bottom > rect->top))
        return kBrokkaOK;
    const double ox = OriginX(), oy = OriginY();
    gdi::TRegion clip = gdi::CombineRegions(Clip(), gdi::RegionFromRect(PixelRect(*rect, ox, oy)), gdi::kRgnAnd);
    if (clip.rects.empty())
        return kBrokkaOK;
    const TFontMetrics m = NSText::Metrics(*font);
    const double width = double(rect->right) - rect->left;
    double top = double(rect->top) - oy;
    const gdi::TPixelTarget t = Target();
    for (const std::u32string& line : NSText::Wrap(*font, NSText::Decode(text), width)) {
        // Lines run downwards, so once one starts below the target or the rectangle, the rest
        // cannot show.
        if (top >= t.height || top >= double(rect->bottom) - oy)
            break;
        const double lineWidth = NSText::Width(*font, line);
        double x = double(rect->left) - ox;
        // Floor keeps the shift whole: width 100 and a line of 33 give 33, not 33.5. Values other
        // than centre and right draw from the left edge.
        if (alignment == kAlignCentre)
            x += std::floor((width - lineWidth) / 2);
        else if (alignment == kAlignRight)
            x += width - lineWidth;
        // Here top is the line's upper edge, so the ascent leads to the baseline: top 4.6 and
        // ascent 12 give row 17.
        NSText::Draw(t, clip, *font, line, x, PixelEdge(top) + m.ascent, ToRGBA(*colour));
        top += m.lineHeight;
    }
    return kBrokkaOK;
}

uint32_t CCanvas::DrawTextTruncated(const TPoint* topLeft, const char16_t* text, float maxWidth, uint32_t middle,
                                    const TFontRecord* font, const TColor* colour)
{
    if (!topLeft || !font || !colour)
        return kBrokkaInvalidArgument;
    if (IsEmptyText(text))
        return kBrokkaOK;
    const std::u32string line = NSText::Truncate(*font, NSText::Decode(text), maxWidth, middle != 0);
    const TFontMetrics m = NSText::Metrics(*font);
    // No clip to maxWidth is added here; the width is kept by Truncate alone.
    NSText::Draw(Target(), Clip(), *font, line, double(topLeft->x) - OriginX(),
                 PixelEdge(double(topLeft->y) - OriginY()) + m.ascent, ToRGBA(*colour));
    return kBrokkaOK;
}

uint32_t CCanvas::GetTextMeasurer(ITextMeasurer** measurer)
{
    if (!measurer)
        return kBrokkaInvalidArgument;
    *measurer = GetLibraryMeasurer();
    return kBrokkaOK;
}

IPixelLock* CCanvas::LockPixels(uint32_t* code)
{
    if (code)
        *code = kBrokkaOK;
    // The lock covers the whole target, regardless of origin and clip.
    return new CPixelLock(Target(), true);
}

IDeviceContext* CCanvas::GetDeviceContext(uint32_t* code)
{
    if (code)
        *code = kBrokkaOK;
    // Every canvas hands out a device context of its own, brought up to date
    // with the canvas's target, origin and clip (ClipToRect included), so that
    // drawing through it clips as drawing on the canvas does.
    if (!fOwnDeviceContext)
        fOwnDeviceContext = std::make_unique<gdi::TDeviceContext>();
    // One record serves all calls, so a later call also updates what earlier handles see, and the
    // canvas must outlive them.
    gdi::TDeviceContext& dc = *fOwnDeviceContext;
    dc.target = Target();
    dc.originX = fBitmap ? PixelEdge(fOrigin.x) : fDeviceContext->originX;
    dc.originY = fBitmap ? PixelEdge(fOrigin.y) : fDeviceContext->originY;
    dc.hasClip = true;
    dc.clip = Clip();
    return new CDeviceContext(&dc);
}

} // namespace NSBrokka
