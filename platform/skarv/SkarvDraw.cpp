/*
 * Paints flat rectangles, one-pixel frames, bevels and single lines of text straight into a
 * PixelSurface. The shapes all go through FillRect, which does the clipping. Text goes through a
 * Brokka canvas laid over the same pixels, and falls back to plain blocks when Brokka can't be
 * opened or a draw fails. Measuring and drawing share one lazily opened set of fonts, so widths
 * match what is drawn.
 */
#include "platform/skarv/SkarvDraw.h"

#include <algorithm>
#include <memory>

#include "platform/brokka/Brokka.h"

namespace NSSkarvImpl {

using NSSkarv::TIntRect;

namespace {

constexpr int32_t kGlyphAdvance = 7;

} // namespace

void FillRect(const PixelSurface& surface, const TIntRect& rect, uint32_t color)
{
    if (!surface.pixels)
        return;
    // Clipping here lets callers pass rectangles that hang over the edge; the row pointers below
    // are not checked again.
    const TIntRect r = IntersectRects(rect, {0, 0, surface.width, surface.height});
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill(PixelSurface_Row(surface, y) + r.left, PixelSurface_Row(surface, y) + r.right, color);
}

void FrameRect(const PixelSurface& surface, const TIntRect& r, uint32_t color)
{
    // Right and bottom are exclusive, so the last column and row lie at right - 1 and bottom - 1,
    // and the frame stays inside r.
    FillRect(surface, {r.left, r.top, r.right, r.top + 1}, color);
    FillRect(surface, {r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillRect(surface, {r.left, r.top, r.left + 1, r.bottom}, color);
    FillRect(surface, {r.right - 1, r.top, r.right, r.bottom}, color);
}

void DrawBevel(const PixelSurface& surface, const TIntRect& r, bool pressed)
{
    const uint32_t light = pressed ? kColorShadow : kColorWhite;
    const uint32_t dark = pressed ? kColorWhite : 0xFF404040;
    FillRect(surface, {r.left, r.top, r.right, r.top + 1}, light);
    FillRect(surface, {r.left, r.top, r.left + 1, r.bottom}, light);
    // The dark edges come last and so own the top-right and bottom-left corners.
    FillRect(surface, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
    FillRect(surface, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

namespace {

// The drawing layer's text, opened on first use; without it a block per
// character stands in.
struct CText
{
    std::unique_ptr<NSBrokka::IBrokka> fBrokka;
    const NSBrokka::TFontRecord* fFont{nullptr};
    const NSBrokka::TFontRecord* fPlainFont{nullptr};
    NSBrokka::ITextMeasurer* fMeasurer{nullptr};
};

CText& Text()
{
    // Set up once, on the first call; a failure is kept too and not retried. It is all or nothing:
    // a non-null fBrokka means both fonts and the measurer were obtained.
    static CText text = [] {
        CText t;
        uint32_t code = 0;
        t.fBrokka.reset(Brokka_Create("IBrokka", &code));
        if (!t.fBrokka || code != NSBrokka::kBrokkaOK)
            return CText{};
        if (t.fBrokka->GetSystemFont(NSBrokka::kFirstSystemFont + 1, &t.fFont) != NSBrokka::kBrokkaOK ||
            t.fBrokka->GetSystemFont(NSBrokka::kFirstSystemFont, &t.fPlainFont) != NSBrokka::kBrokkaOK ||
            t.fBrokka->GetTextMeasurer(&t.fMeasurer) != NSBrokka::kBrokkaOK)
            return CText{};
        return t;
    }();
    return text;
}

} // namespace

int32_t TextWidth(const std::u16string& text, bool plain)
{
    CText& t = Text();
    NSBrokka::TSize size;
    // Rounds to the nearest pixel, so 41.5 gives 42; without a measurer, three characters give 21.
    if (t.fMeasurer &&
        t.fMeasurer->MeasureText(text.c_str(), plain ? t.fPlainFont : t.fFont, &size) == NSBrokka::kBrokkaOK)
        return int32_t(size.width + 0.5f);
    return int32_t(text.size()) * kGlyphAdvance;
}

int32_t DrawText(const PixelSurface& surface, int32_t x, int32_t y, const std::u16string& text, uint32_t color,
                 int32_t maxWidth, bool plain)
{
    if (!surface.pixels || text.empty())
        return 0;
    CText& t = Text();
    if (t.fBrokka) {
        gdi::TDeviceContext dc;
        dc.target.bits = reinterpret_cast<uint8_t*>(surface.pixels);
        dc.target.width = surface.width;
        dc.target.height = surface.height;
        dc.target.stride = surface.stride;
        gdi::HDC handle = &dc;
        uint32_t code = 0;
        // Declared after dc and handle, so the canvas is destroyed before the device context it
        // draws on.
        std::unique_ptr<NSBrokka::ICanvas> canvas(t.fBrokka->CreateCanvasOnDeviceContext(&handle, &code));
        if (canvas && code == NSBrokka::kBrokkaOK) {
            const NSBrokka::TPoint topLeft{float(x), float(y)};
            // Splits 0xAARRGGBB into bytes and forces full opacity, whatever alpha was passed.
            const NSBrokka::TColor colour{uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), 255};
            const float width = float(std::min(maxWidth, surface.width - x));
            if (canvas->DrawTextTruncated(&topLeft, text.c_str(), width, 0, plain ? t.fPlainFont : t.fFont, &colour) ==
                NSBrokka::kBrokkaOK)
                return std::min(TextWidth(text, plain), maxWidth);
        }
    }
    // Placeholder glyphs: a block per character, its shape varied by the code.
    int32_t used = 0;
    for (char16_t c : text) {
        // Only whole cells are drawn: with maxWidth 20, two fit and 14 is returned.
        if (used + kGlyphAdvance > maxWidth)
            break;
        if (c > u' ') {
            const int32_t gx = x + used;
            const int32_t top = y + 3 + ((c >= u'a' && c <= u'z') ? 2 : 0);
            FillRect(surface, {gx, top, gx + 5, y + 11}, color);
            // Codes with low bits 01, such as 'a' (97), get a hole in the face colour.
            if ((c & 3) == 1)
                FillRect(surface, {gx + 1, top + 2, gx + 4, y + 9}, kColorFace);
        }
        used += kGlyphAdvance;
    }
    return used;
}

} // namespace NSSkarvImpl
