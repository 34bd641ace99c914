/*
 * Writes pixels straight into a bitmap in memory and draws that bitmap, or frames put together
 * from nine pictures, through a drawing context. CPixelBitmap puts off clearing until the pixels
 * are needed and keeps one lock open while CPixelBitmapDrawing objects work on it; drawing through
 * a context first carries out the clear and drops the lock. CColumnSpans collects fills and
 * vertical spans, which WriteRows stores into a bitmap's rows and BlendRows blends directly onto
 * an opaque 32-bit target. Both put fills down first and then the layers in order, each replacing
 * what lies under it. DrawBitmapFrame stands apart: it lays out edges, corners and centre, then
 * draws them.
 */
#include "app/views/PixelBitmap.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "platform/gdi/PixelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The lane types below are wider than the baseline processor's registers; they never cross a
// call, so the note that their calling convention differs with AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

CPixelBitmap::CPixelBitmap(uint32_t width, uint32_t height)
    : fBitmap(NSTrasko::CVRAMBitmap::CreateRGBA(width, height)), fWidth(width), fHeight(height)
{}

// Runs before the members are destroyed, so the lock is released while the bitmap still exists.
CPixelBitmap::~CPixelBitmap() { CloseAccess(); }

// Carries out a pending clear first, otherwise the caller would see the pixels from before Clear.
NSTrasko::CVRAMBitmap& CPixelBitmap::GetBitmap() const
{
    ClearNow();
    return *fBitmap;
}

// Locks once and remembers the address of row 0 and the bytes per row. With a drawing under way or
// a lock already held it does nothing, so pixel addresses handed out earlier stay good. It does
// not look at fClearPending; callers settle that themselves.
void CPixelBitmap::OpenAccess()
{
    if (fDrawingCount == 0 && !fAccess) {
        fAccess = std::make_unique<NSTrasko::CLockedVRAMPixels>(*fBitmap);
        fPixels = fAccess->GetRowAddress(0);
        fStride = uint32_t(fAccess->GetInfo().fBytesPerRow);
    }
}

// Uses a lock of its own that ends with the function. It goes row by row because the bytes per row
// may exceed width * 4.
void CPixelBitmap::ClearNow() const
{
    if (!fClearPending)
        return;
    fClearPending = false;
    NSTrasko::CLockedVRAMPixels pixels(*fBitmap);
    for (uint32_t y = 0; y < fHeight; ++y)
        std::fill_n(pixels.GetRowAddress(y), size_t(fWidth) * 4, uint8_t(0));
}

// The order matters: the clear takes and releases its own lock before the lasting one is opened,
// and the count goes up last because OpenAccess locks only while it is zero.
void CPixelBitmap::BeginDrawing()
{
    ClearNow();
    OpenAccess();
    ++fDrawingCount;
}

// Does not look at fDrawingCount, so row and pixel addresses taken before this call can no longer
// be used.
void CPixelBitmap::CloseAccess()
{
    fAccess.reset();
    fPixels = nullptr;
}

void CPixelBitmap::Fill(const CColor& colour)
{
    // Dropping the pending clear saves writing each pixel twice. It has to happen before the
    // drawing object is made, since BeginDrawing would carry the clear out.
    fClearPending = false; // every pixel is written
    CPixelBitmapDrawing drawing(*this);
    drawing.FillBitmapRect(CRect(0, 0, float(fWidth), float(fHeight)), colour);
}

// Costs nothing by itself. Fill cancels the clear, Write merges it into its own pass, and other
// users pay for it through ClearNow.
void CPixelBitmap::Clear() { fClearPending = true; }

void CPixelBitmap::Write(const CColumnSpans& spans)
{
    // The spans are laid out for one exact size. On a mismatch the bitmap still ends up as Clear
    // left it, rather than with the clear hanging.
    if (spans.GetWidth() != fWidth || spans.GetHeight() != fHeight) {
        ClearNow(); // spans made for another size write nothing
        return;
    }
    // The pending clear is taken over into a local and handed to WriteRows, which zeroes each
    // group of rows just before writing it. Without a pending clear, old pixels stay wherever no
    // fill or span lands.
    const bool clear = fClearPending;
    fClearPending = false;
    OpenAccess();
    // A few rows at a time: cleared, then written while they are in the cache.
    constexpr uint32_t kRows = 8;
    // The last group is cut to the height: 20 rows go as 0 to 7, 8 to 15 and 16 to 19.
    for (uint32_t y = 0; y < fHeight; y += kRows) {
        const uint32_t last = std::min(y + kRows, fHeight);
        // A group with nothing in it can be skipped only when no clear is due, as its old pixels
        // would otherwise survive.
        if (clear || spans.Touches(y, last))
            spans.WriteRows(y, last, fPixels + size_t(y) * fStride, fStride, clear);
    }
    // A lock shared with a running drawing stays open; one opened for this call alone is closed
    // again.
    if (fDrawingCount == 0)
        CloseAccess();
}

// Row first of the spans lands in row 0 of the bitmap, which may be lower than the spans are. Rows
// of the bitmap that are not written become clear only if Clear was called before; the written
// ones are cleared in any case.
void CPixelBitmap::WriteStrip(const CColumnSpans& spans, uint32_t first, uint32_t last)
{
    // The sum is made in 64 bits so that it cannot wrap. With 200 span rows, a bitmap 64 high and
    // rows 160 to 230 asked for, last becomes min(230, 200, 224) = 200. That leaves 40 rows, fewer
    // than 64, so a pending clear is carried out first.
    last = uint32_t(std::min<uint64_t>({last, spans.GetHeight(), uint64_t(first) + fHeight}));
    if (spans.GetWidth() != fWidth || first >= last || last - first < fHeight)
        ClearNow(); // the rows left out read as clear
    // When the strip fills the bitmap the clear is merely dropped, because WriteRows is told to
    // clear the rows itself.
    fClearPending = false;
    if (spans.GetWidth() != fWidth || first >= last)
        return;
    OpenAccess();
    spans.WriteRows(first, last, fPixels, fStride, true);
    if (fDrawingCount == 0)
        CloseAccess();
}

void CPixelBitmap::DrawAt(NSTrasko::CDrawContext& context, float x, float y)
{
    // Settles the clear and releases the lock before the context reads the bitmap. DrawPartAt and
    // DrawInRect follow the same order.
    ClearNow();
    CloseAccess();
    context.DrawImage(x, y, *fBitmap);
}

void CPixelBitmap::DrawPartAt(NSTrasko::CDrawContext& context, float x, float y, const CRect& source)
{
    ClearNow();
    CloseAccess();
    // The source goes on as a corner and a size, not as two corners.
    context.DrawImagePart(x, y, *fBitmap, source.left, source.top, source.GetWidth(), source.GetHeight());
}

void CPixelBitmap::DrawInRect(NSTrasko::CDrawContext& context, const CRect& rect)
{
    ClearNow();
    CloseAccess();
    context.DrawImageInRect(rect, *fBitmap);
}

CPixelBitmapDrawing::CPixelBitmapDrawing(CPixelBitmap& bitmap) : fBitmap(bitmap)
{
    fBitmap.BeginDrawing();
    // Read after BeginDrawing, since the stride is set when the bitmap's access is opened.
    fStride = fBitmap.fStride;
}

// Replaces the stored pixel, alpha included; nothing is blended.
void CPixelBitmapDrawing::SetPixel(uint32_t x, uint32_t y, const CColor& colour)
{
    *reinterpret_cast<uint32_t*>(GetPixelAddress(x, y)) = PackPixel(colour);
}

// Returns the pixel as it is stored, in PackPixel's form, not as a CColor.
uint32_t CPixelBitmapDrawing::GetPixel(uint32_t x, uint32_t y) const
{
    return *reinterpret_cast<const uint32_t*>(GetPixelAddress(x, y));
}

void CPixelBitmapDrawing::FillBitmapRect(const CRect& rect, const CColor& colour)
{
    // Rounds down and limits in double before converting, as turning a negative or too large float
    // into uint32_t is undefined. Edges at 1.2 and 3.9 fill columns 1 and 2, so rectangles sharing
    // an edge neither overlap nor leave a gap. One from 1.2 to 1.9 fills nothing.
    const auto clampTo = [](float value, uint32_t limit) {
        return uint32_t(std::clamp<double>(std::floor(double(value)), 0.0, double(limit)));
    };
    const uint32_t left = clampTo(rect.left, GetWidth());
    const uint32_t right = clampTo(rect.right, GetWidth());
    const uint32_t top = clampTo(rect.top, GetHeight());
    const uint32_t bottom = clampTo(rect.bottom, GetHeight());
    if (left >= right || top >= bottom)
        return;
    const uint32_t pixel = PackPixel(colour);
    for (uint32_t y = top; y < bottom; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(GetRowAddress(y));
        std::fill(row + left, row + right, pixel);
    }
}

// Turns a vertical stretch into a first row, a last row and three pixels, with partly covered end
// rows given less alpha. From 2.25 to 5.5, row 2 gets 0.75 of the alpha, rows 3 and 4 the full
// colour and row 5 gets 0.5. Both row numbers are inclusive. Ends may come in either order, and
// the rows are not limited to the bitmap.
TColumnSpan MakeColumnSpan(float y1, float y2, const CColor& colour, uint32_t height)
{
    if (y1 > y2)
        std::swap(y1, y2);
    TColumnSpan span;
    span.top = int64_t(y1);
    float coverTop = 1.0f - (y1 - float(span.top));
    // A start exactly on the lower border would name a row past the end. It becomes the last row
    // with no coverage of its own.
    if (span.top >= int64_t(height)) {
        coverTop = 0;
        span.top -= 1;
    }
    span.bottom = int64_t(y2);
    float coverBottom = y2 - float(span.bottom);
    // Likewise an end on the lower border means that the last row is covered down to its bottom:
    // with a height of 10, y2 = 10 gives row 9 with coverage 1. This steps back a single row, so
    // an end further down still lies outside.
    if (span.bottom >= int64_t(height)) {
        coverBottom = 1;
        span.bottom -= 1;
    }
    const float a = colour.alpha;
    // Scales the alpha alone and leaves the colour parts to PackPixel. The limit comes before the
    // cast because a float outside the range of uint8_t must not be converted.
    const auto withAlpha = [&](float alpha) {
        return PackPixel(CColor(colour.red, colour.green, colour.blue, uint8_t(std::clamp(alpha, 0.0f, 255.0f))));
    };
    span.fullPixel = PackPixel(colour);
    if (span.bottom != span.top) {
        span.topPixel = withAlpha(a * coverTop);
        span.bottomPixel = withAlpha(a * coverBottom);
    } else {
        // With both ends in one row, each coverage counts the part beyond the other end, so
        // together they are 1 too much. From 2.25 to 2.75 gives 0.75 + 0.75 - 1 = 0.5.
        span.topPixel = span.bottomPixel = withAlpha((coverBottom + coverTop - 1) * a);
    }
    return span;
}

// Draws one column at once, replacing pixels rather than blending. Both ends should lie within the
// bitmap's height, as no row is limited here.
void DrawColumnSpan(uint32_t x, float y1, float y2, const CColor& colour, CPixelBitmapDrawing& drawing)
{
    const TColumnSpan span = MakeColumnSpan(y1, y2, colour, drawing.GetHeight());
    const auto put = [&](int64_t y, uint32_t pixel) {
        *reinterpret_cast<uint32_t*>(drawing.GetPixelAddress(x, uint32_t(y))) = pixel;
    };
    put(span.top, span.topPixel);
    for (int64_t y = span.top + 1; y < span.bottom; ++y)
        put(y, span.fullPixel);
    // In a one-row span topPixel already holds the joint coverage, so there is nothing more to
    // put.
    if (span.bottom != span.top)
        put(span.bottom, span.bottomPixel);
}

// ---- Column spans written row by row

namespace {

// Eight columns at a time; built for AVX2 too where the processor has it, chosen at load.
constexpr uint32_t kSpanLanes = 8;
using TSpanRows = int32_t __attribute__((vector_size(4 * kSpanLanes)));
using TSpanPixels = uint32_t __attribute__((vector_size(4 * kSpanLanes)));

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
// Where the attribute is not available the macro stays empty and the same loops are built once for
// the baseline.
#define VIEWS_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VIEWS_ROW_LOOP
#define VIEWS_ROW_LOOP
#endif

// Row y of one layer's spans over row: the pixels a column's span gives that row, others kept.
VIEWS_ROW_LOOP void WriteSpanRow(int32_t y, uint32_t* row, uint32_t width, const int32_t* top, const int32_t* bottom,
                                 const uint32_t* topPixel, const uint32_t* bottomPixel, const uint32_t* fullPixel)
{
    // Adding the scalar to a zero vector puts y into each lane.
    const TSpanRows at = TSpanRows{} + y;
    uint32_t x = 0;
    for (; x + kSpanLanes <= width; x += kSpanLanes) {
        TSpanRows t, b;
        // The arrays are aligned for 4-byte elements only, so vectors are loaded and stored
        // through memcpy instead of a cast pointer.
        std::memcpy(&t, top + x, sizeof t);
        std::memcpy(&b, bottom + x, sizeof b);
        // A comparison gives all ones or all zeros in a lane, which serves as a mask below. A
        // column without a span has top 1 and bottom 0 and is inside for no row.
        const TSpanPixels inside = TSpanPixels((t <= at) & (at <= b));
        uint64_t parts[kSpanLanes / 2];
        std::memcpy(parts, &inside, sizeof parts);
        // Each 64-bit part covers two lanes. When no lane is inside, the row's pixels need not be
        // read or written back.
        if ((parts[0] | parts[1] | parts[2] | parts[3]) == 0)
            continue;
        TSpanPixels tp, bp, fp, r;
        std::memcpy(&tp, topPixel + x, sizeof tp);
        std::memcpy(&bp, bottomPixel + x, sizeof bp);
        std::memcpy(&fp, fullPixel + x, sizeof fp);
        std::memcpy(&r, row + x, sizeof r);
        // Top wins over bottom where they are the same row, as in the single-column loop at the
        // end.
        const TSpanPixels isTop = TSpanPixels(t == at), isBottom = TSpanPixels(b == at) & ~isTop;
        const TSpanPixels pixel = (tp & isTop) | (bp & isBottom) | (fp & ~(isTop | isBottom));
        // Lanes outside their span get back the pixel that was there.
        r = (pixel & inside) | (r & ~inside);
        std::memcpy(row + x, &r, sizeof r);
    }
    // The columns left over after groups of eight: a width of 20 leaves four. The choice of pixel
    // must stay the same as in the vector part.
    for (; x < width; ++x)
        if (top[x] <= y && y <= bottom[x])
            row[x] = y == top[x] ? topPixel[x] : y == bottom[x] ? bottomPixel[x] : fullPixel[x];
}

// One layer's spans as BlendSpanRow reads them.
struct TSpanLayerRows
{
    // Borrowed pointers into a CColumnSpans layer, one element per column. They hold for the call
    // and must not outlive a change to that layer's vectors.
    const int32_t *top, *bottom;
    const uint32_t *topPixel, *bottomPixel, *fullPixel;
};

// Columns from .. from + count - 1 of row y, the base row's pixels (clear without one) with the
// layers' spans written over them in turn, blended over dst by their own alpha as
// gdi::BlendRowOverOpaque blends a row.
VIEWS_ROW_LOOP void BlendSpanRow(int32_t y, uint32_t* dst, uint32_t from, uint32_t count, const uint32_t* base,
                                 const TSpanLayerRows* layers, int32_t layerCount)
{
    const TSpanRows at = TSpanRows{} + y;
    uint32_t i = 0;
    for (; i + kSpanLanes <= count; i += kSpanLanes) {
        // Two positions run side by side: x counts the spans' columns, i counts from dst, which
        // already points at the first column to draw.
        const uint32_t x = from + i;
        TSpanPixels s{};
        if (base)
            std::memcpy(&s, base + x, sizeof s);
        // Layers replace one another and are not blended together, so a transparent pixel of a
        // later layer hides an earlier layer or a fill. Only the final result is blended over dst.
        for (int32_t j = 0; j < layerCount; ++j) {
            const TSpanLayerRows& l = layers[j];
            TSpanRows t, b;
            std::memcpy(&t, l.top + x, sizeof t);
            std::memcpy(&b, l.bottom + x, sizeof b);
            const TSpanPixels inside = TSpanPixels((t <= at) & (at <= b));
            TSpanPixels tp, bp, fp;
            std::memcpy(&tp, l.topPixel + x, sizeof tp);
            std::memcpy(&bp, l.bottomPixel + x, sizeof bp);
            std::memcpy(&fp, l.fullPixel + x, sizeof fp);
            const TSpanPixels isTop = TSpanPixels(t == at), isBottom = TSpanPixels(b == at) & ~isTop;
            const TSpanPixels pixel = (tp & isTop) | (bp & isBottom) | (fp & ~(isTop | isBottom));
            s = (pixel & inside) | (s & ~inside);
        }
        TSpanPixels d;
        std::memcpy(&d, dst + i, sizeof d);
        // Clear over pixels that are already opaque changes nothing; an opaque pixel is the result.
        if (gdi::AllZero((s | ~d) & 0xFF000000u))
            continue;
        // Alpha is the top byte of a pixel. Both shortcuts need all eight lanes to agree; a mixed
        // group goes through the blend.
        if (gdi::AllZero(~s & 0xFF000000u)) {
            std::memcpy(dst + i, &s, sizeof s);
            continue;
        }
        // The result is left in d, with the source's own alpha as its weight.
        gdi::BlendLanes(s, d, s >> 24);
        std::memcpy(dst + i, &d, sizeof d);
    }
    // The leftover columns get the same selection one by one, without the shortcuts, as the blend
    // covers those cases too.
    for (; i < count; ++i) {
        const uint32_t x = from + i;
        uint32_t s = base ? base[x] : 0;
        for (int32_t j = 0; j < layerCount; ++j) {
            const TSpanLayerRows& l = layers[j];
            if (l.top[x] <= y && y <= l.bottom[x])
                s = y == l.top[x] ? l.topPixel[x] : y == l.bottom[x] ? l.bottomPixel[x] : l.fullPixel[x];
        }
        dst[i] = gdi::BlendOverOpaque(s, dst[i], s >> 24);
    }
}

} // namespace

CColumnSpans::CColumnSpans(uint32_t width, uint32_t height) : fWidth(width), fHeight(height)
{
    // Top 1 and bottom 0 mark a column as empty: the last row lies before the first, so no row is
    // inside and Covered counts 0.
    for (TLayer& layer : fLayers) {
        layer.top.assign(width, 1);
        layer.bottom.assign(width, 0);
        layer.topPixel.assign(width, 0);
        layer.bottomPixel.assign(width, 0);
        layer.fullPixel.assign(width, 0);
    }
}

// Rounds and limits as FillBitmapRect does, so both cover the same pixels. Later fills overwrite
// earlier ones, and spans lie above the fills whatever the order of the calls.
void CColumnSpans::AddFill(const CRect& rect, const CColor& colour)
{
    const auto clampTo = [](float value, uint32_t limit) {
        return uint32_t(std::clamp<double>(std::floor(double(value)), 0.0, double(limit)));
    };
    TFill fill{clampTo(rect.left, fWidth), clampTo(rect.top, fHeight), clampTo(rect.right, fWidth),
               clampTo(rect.bottom, fHeight), PackPixel(colour)};
    if (fill.left < fill.right && fill.top < fill.bottom)
        fFills.push_back(fill);
}

// A second call for the same layer and column replaces the first span. An unknown layer or column
// is ignored.
void CColumnSpans::SetSpan(int32_t layer, uint32_t x, float y1, float y2, const CColor& colour)
{
    if (layer < 0 || layer >= kLayers || x >= fWidth)
        return;
    const TColumnSpan span = MakeColumnSpan(y1, y2, colour, fHeight);
    TLayer& l = fLayers[size_t(layer)];
    // Rows outside the bitmap are never written; -1 and the height stand for them.
    const auto bound = [&](int64_t row) { return int32_t(std::clamp<int64_t>(row, -1, int64_t(fHeight))); };
    // Limiting the rows keeps them in 32 bits and the end pixels out of sight. Rows -3 to 12 at a
    // height of 10 are stored as -1 and 10, so rows 0 to 9 get the full pixel and neither end
    // pixel shows.
    l.top[x] = bound(span.top);
    l.bottom[x] = bound(span.bottom);
    l.topPixel[x] = span.topPixel;
    l.bottomPixel[x] = span.bottomPixel;
    l.fullPixel[x] = span.fullPixel;
    // These bounds only widen, even when a span is replaced by a shorter one. They may therefore
    // cost a needless look at a layer, but do not hide a row that has a span.
    l.firstRow = std::min(l.firstRow, span.top);
    l.lastRow = std::max(l.lastRow, span.bottom);
}

// Counts one layer's pixels in rows first to last - 1. A span over rows 2 to 5, seen in rows 4 to
// 11, adds min(5, 11) - max(2, 4) + 1 = 2; a column out of reach would come out negative and is
// held at 0.
int64_t CColumnSpans::Covered(const TLayer& l, uint32_t first, uint32_t last) const
{
    const int32_t low = int32_t(first), high = int32_t(last) - 1;
    int64_t covered = 0;
    for (uint32_t x = 0; x < fWidth; ++x)
        covered += std::max(0, std::min(l.bottom[x], high) - std::max(l.top[x], low) + 1);
    return covered;
}

bool CColumnSpans::CoversMuch(uint32_t first, uint32_t last) const
{
    last = std::min(last, fHeight);
    if (first >= last)
        return false;
    int64_t covered = 0;
    for (const TLayer& l : fLayers)
        if (int64_t(first) <= l.lastRow && l.firstRow < int64_t(last))
            covered += Covered(l, first, last);
    // More than a quarter of the area counts as much: in 8 rows of 100 columns that is more than
    // 200 pixels. Fills are not counted, and pixels covered by two layers count twice.
    return covered * 4 > int64_t(last - first) * fWidth;
}

// Judges layers by their outer rows, not column by column. The answer may be true for rows that
// turn out to hold no span, which costs time but loses nothing.
bool CColumnSpans::Touches(uint32_t first, uint32_t last) const
{
    for (const TFill& f : fFills)
        if (f.top < last && first < f.bottom)
            return true;
    for (const TLayer& l : fLayers)
        if (int64_t(first) <= l.lastRow && l.firstRow < int64_t(last))
            return true;
    return false;
}

// The address in rows is that of row first, not row 0, and the stride is in bytes. Without clear,
// pixels that no fill or span reaches keep their value.
void CColumnSpans::WriteRows(uint32_t first, uint32_t last, uint8_t* rows, size_t stride, bool clear) const
{
    last = std::min(last, fHeight);
    if (first >= last)
        return;
    const auto rowAt = [&](uint32_t y) { return reinterpret_cast<uint32_t*>(rows + size_t(y - first) * stride); };
    if (clear)
        for (uint32_t y = first; y < last; ++y)
            std::fill_n(rowAt(y), fWidth, 0u);
    // Fills go first because the spans are meant to lie on top of them.
    for (const TFill& f : fFills)
        for (uint32_t y = std::max(first, f.top); y < std::min(last, f.bottom); ++y)
            std::fill(rowAt(y) + f.left, rowAt(y) + f.right, f.pixel);
    // Down each column, but only over these rows, which stay in the cache; where the spans cover
    // much of the rows, row by row instead, several columns at a time.
    const int32_t low = int32_t(first), high = int32_t(last) - 1;
    for (const TLayer& l : fLayers) {
        if (int64_t(last) <= l.firstRow || l.lastRow < int64_t(first))
            continue;
        // Decided for each layer by itself, with the same quarter as in CoversMuch. Both ways
        // write the same pixels and differ only in speed.
        if (Covered(l, first, last) * 4 > int64_t(last - first) * fWidth) {
            for (uint32_t y = first; y < last; ++y)
                WriteSpanRow(int32_t(y), rowAt(y), fWidth, l.top.data(), l.bottom.data(), l.topPixel.data(),
                             l.bottomPixel.data(), l.fullPixel.data());
            continue;
        }
        for (uint32_t x = 0; x < fWidth; ++x) {
            const int32_t top = l.top[x], bottom = l.bottom[x];
            // For a span over rows 5 to 12 and the rows 8 to 15, y starts at 8 and runs to 12. The
            // top pixel is skipped since row 5 belongs to an earlier group, rows 8 to 11 get the
            // full pixel and row 12 the bottom one.
            int32_t y = std::max(top, low);
            const int32_t to = std::min(bottom, high);
            if (y > to)
                continue;
            uint8_t* at = rows + size_t(y - low) * stride + size_t(x) * 4;
            // Copies the pixel and moves address and row on together; the tests below rely on y
            // having advanced.
            const auto put = [&](uint32_t pixel) {
                std::memcpy(at, &pixel, 4);
                at += stride;
                ++y;
            };
            if (y == top)
                put(l.topPixel[x]);
            const uint32_t full = l.fullPixel[x];
            const int32_t middle = std::min(to, bottom - 1);
            while (y <= middle)
                put(full);
            // After a one-row span y is already past bottom, so its pixel is not written twice.
            // The second test matters when the span ends just after these rows: with rows 0 to 7
            // and bottom 8, y is 8 here and the write would land outside them.
            if (y == bottom && y <= to)
                put(l.bottomPixel[x]);
        }
    }
}

// Column 0 and row 0 of the spans lie at x, y of the target, which may be negative. Nothing is
// drawn on a target without bits, with another depth than 32 or with alpha of its own, because the
// blend assumes an opaque destination.
void CColumnSpans::BlendRows(uint32_t first, uint32_t last, const gdi::TPixelTarget& target, int64_t x, int64_t y,
                             const gdi::TRegion* clip) const
{
    last = std::min(last, fHeight);
    if (first >= last || !target.bits || target.bitsPerPixel != 32 || target.hasAlpha)
        return;
    // Half of the 32-bit range is kept as the limit so that the difference of two such coordinates
    // still fits in int32_t.
    const auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    const gdi::TRect area =
        gdi::IntersectRects({0, 0, target.width, target.height},
                            {clamp32(x), clamp32(y + first), clamp32(x + int64_t(fWidth)), clamp32(y + int64_t(last))});
    if (area.IsEmpty())
        return;
    std::vector<gdi::TRect> pieces;
    // No clip means the whole area, while a clip without rectangles draws nothing. Blending twice
    // is not the same as once, so the rectangles must not overlap.
    if (clip) {
        for (const gdi::TRect& c : clip->rects) {
            const gdi::TRect r = gdi::IntersectRects(area, c);
            if (!r.IsEmpty())
                pieces.push_back(r);
        }
    } else {
        pieces.push_back(area);
    }
    std::vector<uint32_t> base;
    for (int32_t ty = area.top; ty < area.bottom; ++ty) {
        // Back from the target's row to the spans' row: with y = -10, target row 0 shows row 10.
        const uint32_t row = uint32_t(int64_t(ty) - y);
        // The fills on this row, when there are any, make the row the spans are written over.
        bool filled = false;
        for (const TFill& f : fFills) {
            if (row < f.top || row >= f.bottom)
                continue;
            // Reset at the first fill found on each row, which removes the pixels of the row
            // before. A row without fills leaves base unused and passes null, which BlendSpanRow
            // takes as clear.
            if (!filled)
                base.assign(fWidth, 0);
            filled = true;
            std::fill(base.begin() + f.left, base.begin() + f.right, f.pixel);
        }
        // Layers whose outer rows miss this row are left out, and the rest keep their order, on
        // which the result depends.
        TSpanLayerRows layers[kLayers];
        int32_t layerCount = 0;
        for (const TLayer& l : fLayers)
            if (l.firstRow <= int64_t(row) && int64_t(row) <= l.lastRow)
                layers[layerCount++] = {l.top.data(), l.bottom.data(), l.topPixel.data(), l.bottomPixel.data(),
                                        l.fullPixel.data()};
        uint32_t* dst = reinterpret_cast<uint32_t*>(target.bits + int64_t(ty) * target.stride);
        for (const gdi::TRect& p : pieces)
            if (p.top <= ty && ty < p.bottom)
                BlendSpanRow(int32_t(row), dst + p.left, uint32_t(int64_t(p.left) - x), uint32_t(p.right - p.left),
                             filled ? base.data() : nullptr, layers, layerCount);
    }
}

// ---- Frames from nine pictures

namespace {

// One past the last piece. It is the default of a placement, so slots that no edge fills are
// passed over when drawing.
constexpr uint32_t kNoPiece = 9;

struct TPlacement
{
    uint32_t piece{kNoPiece};
    CRect rect;
};
using TLayout = std::array<TPlacement, 9>;

enum EEdge : uint32_t { kLeftEdge = 0, kTopEdge = 1, kRightEdge = 2, kBottomEdge = 3 };
// Pieces at the start, middle and end of each edge, going down or to the right. Read as a picture
// the numbers are 0 1 2, then 3 4 5, then 8 7 6: the bottom row runs backwards. Piece 4, the
// centre, belongs to no edge.
constexpr uint32_t kEdgePieces[4][3] = {{0, 3, 8}, {0, 1, 2}, {2, 5, 6}, {8, 7, 6}};

bool IsVertical(uint32_t edge) { return edge == kLeftEdge || edge == kRightEdge; }

NSTrasko::CIntSize PieceSize(const TFrameBitmaps& set, uint32_t piece) { return NSTrasko::GetBitmapSize(set[piece]); }

// The first piece present decides, start corner before middle before end, and an edge without
// pictures is 0 thick. Pieces of one edge should share their thickness, since TileBitmap compares
// the middle strip with the picture's exact size.
float GetEdgeThickness(uint32_t edge, const TFrameBitmaps& set)
{
    for (uint32_t piece : kEdgePieces[edge]) {
        if (set[piece].IsNone())
            continue;
        const NSTrasko::CIntSize size = PieceSize(set, piece);
        return float(IsVertical(edge) ? size.width : size.height);
    }
    return 0;
}

// Places the corners at their own size and leaves the middle what remains. A top edge 100 long
// with corners 10 and 12 wide gets its middle from 10 to 88.
void LayoutEdge(TLayout& layout, float x, float y, float length, uint32_t edge, const TFrameBitmaps& set)
{
    const float t = GetEdgeThickness(edge, set);
    const bool vertical = IsVertical(edge);
    CRect strip = vertical ? CRect(x, y, x + t, y + length) : CRect(x, y, x + length, y + t);
    const uint32_t start = kEdgePieces[edge][0];
    const uint32_t middle = kEdgePieces[edge][1];
    const uint32_t end = kEdgePieces[edge][2];
    if (!set[start].IsNone()) {
        const NSTrasko::CIntSize size = PieceSize(set, start);
        const CRect placed(strip.left, strip.top, strip.left + float(size.width), strip.top + float(size.height));
        // Each corner is laid out by two edges but has one slot, so it is drawn once, where the
        // later edge put it.
        layout[start] = {start, placed};
        if (vertical)
            strip.top = placed.bottom;
        else
            strip.left = placed.right;
    }
    if (!set[end].IsNone()) {
        const NSTrasko::CIntSize size = PieceSize(set, end);
        CRect placed;
        if (vertical) {
            placed = CRect(strip.left, strip.bottom - float(size.height), strip.left + float(size.width), strip.bottom);
            strip.bottom = placed.top;
        } else {
            placed = CRect(strip.right - float(size.width), strip.top, strip.right, strip.top + float(size.height));
            strip.right = placed.left;
        }
        layout[end] = {end, placed};
    }
    // Where the corners meet or overlap, nothing remains and the middle is left out.
    if (!set[middle].IsNone() && strip.GetWidth() > 0 && strip.GetHeight() > 0)
        layout[middle] = {middle, strip};
}

// Copies from the picture's top-left along the one side that matches its size; nothing otherwise.
void TileBitmap(NSTrasko::CDrawContext& context, const CRect& rect, const NSTrasko::CBitmapID& id)
{
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(id);
    const float bw = float(size.width);
    const float bh = float(size.height);
    // A picture of zero size would make the loops below run without end, as their step is its
    // width or height.
    if (bw <= 0 || bh <= 0)
        return;
    // The last copy is cut to fit: a picture 8 high in a strip of 20 is drawn 8, 8 and 4 high. If
    // both sides match, this branch draws it once.
    if (rect.GetWidth() == bw) {
        for (float y = rect.top; y < rect.bottom; y += bh)
            context.DrawBitmapPart(rect.left, y, id, 0, 0, bw, std::min(bh, rect.bottom - y));
    } else if (rect.GetHeight() == bh) {
        for (float x = rect.left; x < rect.right; x += bw)
            context.DrawBitmapPart(x, rect.top, id, 0, 0, std::min(bw, rect.right - x), bh);
    }
}

} // namespace

void DrawBitmapFrame(NSTrasko::CDrawContext& context, const CRect& r, const TFrameBitmaps& set)
{
    TLayout layout{};
    const float w = r.GetWidth();
    const float h = r.GetHeight();
    LayoutEdge(layout, r.left, r.top, h, kLeftEdge, set);
    LayoutEdge(layout, r.left, r.top, w, kTopEdge, set);
    // The right and bottom edges are moved in by their own thickness, so the frame stays inside r.
    LayoutEdge(layout, r.right - GetEdgeThickness(kRightEdge, set), r.top, h, kRightEdge, set);
    LayoutEdge(layout, r.left, r.bottom - GetEdgeThickness(kBottomEdge, set), w, kBottomEdge, set);
    if (!set[4].IsNone()) {
        // The centre takes what the four edges leave. A missing edge has thickness 0, so the
        // centre then reaches the border of r on that side.
        const CRect c(r.left + GetEdgeThickness(kLeftEdge, set), r.top + GetEdgeThickness(kTopEdge, set),
                      r.right - GetEdgeThickness(kRightEdge, set), r.bottom - GetEdgeThickness(kBottomEdge, set));
        if (c.GetWidth() > 0 && c.GetHeight() > 0)
            layout[4] = {4, c};
    }
    for (const TPlacement& placement : layout) {
        const uint32_t piece = placement.piece;
        if (piece == kNoPiece)
            continue;
        const CRect& rect = placement.rect;
        // Corners keep their natural size even when r is too small for them, in which case they
        // overlap.
        if (piece == 0 || piece == 2 || piece == 6 || piece == 8) {
            context.DrawBitmap(rect.left, rect.top, set[piece]);
        } else if (piece == 4) {
            // Row by row; the last row is cut to what remains rather than left out.
            const NSTrasko::CIntSize size = PieceSize(set, 4);
            const float bw = float(size.width);
            const float bh = float(size.height);
            if (bw <= 0 || bh <= 0)
                continue;
            for (float y = rect.top; y < rect.bottom; y += bh)
                for (float x = rect.left; x < rect.right; x += bw)
                    context.DrawBitmapPart(x, y, set[4], 0, 0, std::min(bw, rect.right - x),
                                           std::min(bh, rect.bottom - y));
        } else {
            TileBitmap(context, rect, set[piece]);
        }
    }
}

} // namespace NSTavorin
