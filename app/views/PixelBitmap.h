#pragma once
// An off-screen RGBA bitmap whose pixels the views write directly, the vertical spans with partial
// coverage that waveform columns are made of, and frames painted from nine skin pictures.
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CVRAMBitmap.h"

#include "framework/CColor.h"
#include "framework/CRect.h"

#include "platform/gdi/Gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {
class CDrawContext;
}

namespace NSTavorin {

class CPixelBitmapDrawing;
class CColumnSpans;

// Pixels are A << 24 | R << 16 | G << 8 | B (bytes B, G, R, A).
class CPixelBitmap
{
public:
    CPixelBitmap(uint32_t width, uint32_t height);
    ~CPixelBitmap();
    CPixelBitmap(const CPixelBitmap&) = delete;
    CPixelBitmap& operator=(const CPixelBitmap&) = delete;

    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    NSTrasko::CVRAMBitmap& GetBitmap() const;

    void Fill(const NSTrasko::CColor& colour);
    // Clearing is put off until the pixels are next read or written: spans written over a cleared
    // bitmap clear each row as they go, in one pass.
    void Clear();
    // The fills and then the spans, a few rows at a time; spans of another size write nothing.
    void Write(const CColumnSpans& spans);
    // Rows first .. last - 1 of a bitmap of the spans' size, cleared and written, into this
    // bitmap's top rows (as many as it has); spans of another width write nothing.
    void WriteStrip(const CColumnSpans& spans, uint32_t first, uint32_t last);
    // Drawing closes the pixel access first, so everything written so far shows.
    void DrawAt(NSTrasko::CDrawContext& context, float x, float y);
    void DrawPartAt(NSTrasko::CDrawContext& context, float x, float y, const NSTrasko::CRect& source);
    void DrawInRect(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect);

private:
    friend class CPixelBitmapDrawing;
    void BeginDrawing();
    void EndDrawing() { --fDrawingCount; }
    void CloseAccess();
    void OpenAccess();
    void ClearNow() const;

    std::shared_ptr<NSTrasko::CVRAMBitmap> fBitmap;
    std::unique_ptr<NSTrasko::CLockedVRAMPixels> fAccess;
    uint8_t* fPixels{nullptr};
    uint32_t fStride{0};
    uint32_t fWidth{0};
    uint32_t fHeight{0};
    uint32_t fDrawingCount{0};
    mutable bool fClearPending{false};
};

// Open pixel access for the life of the scope; nested scopes share one access.
class CPixelBitmapDrawing
{
public:
    explicit CPixelBitmapDrawing(CPixelBitmap& bitmap);
    ~CPixelBitmapDrawing() { fBitmap.EndDrawing(); }
    CPixelBitmapDrawing(const CPixelBitmapDrawing&) = delete;
    CPixelBitmapDrawing& operator=(const CPixelBitmapDrawing&) = delete;

    uint32_t GetWidth() const { return fBitmap.fWidth; }
    uint32_t GetHeight() const { return fBitmap.fHeight; }
    uint8_t* GetRowAddress(uint32_t y) const { return fBitmap.fPixels + size_t(y) * fStride; }
    uint8_t* GetPixelAddress(uint32_t x, uint32_t y) const { return GetRowAddress(y) + 4 * size_t(x); }
    void SetPixel(uint32_t x, uint32_t y, const NSTrasko::CColor& colour);
    uint32_t GetPixel(uint32_t x, uint32_t y) const;
    // Clipped to the bitmap.
    void FillBitmapRect(const NSTrasko::CRect& rect, const NSTrasko::CColor& colour);

private:
    CPixelBitmap& fBitmap;
    uint32_t fStride;
};

inline uint32_t PackPixel(const NSTrasko::CColor& colour)
{
    return uint32_t(colour.alpha) << 24 | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
}

// One column from row y1 to row y2 (either order), replacing what was there; the end rows get
// the covered share of the alpha. An end at exactly the height falls into the last row.
void DrawColumnSpan(uint32_t x, float y1, float y2, const NSTrasko::CColor& colour, CPixelBitmapDrawing& drawing);

// The rows and pixels of such a span in a bitmap of the given height: top gets topPixel, bottom
// bottomPixel (the same when they are one row), the rows between fullPixel.
struct TColumnSpan
{
    int64_t top{0};
    int64_t bottom{0};
    uint32_t topPixel{0};
    uint32_t bottomPixel{0};
    uint32_t fullPixel{0};
};
TColumnSpan MakeColumnSpan(float y1, float y2, const NSTrasko::CColor& colour, uint32_t height);

// What FillBitmapRect and DrawColumnSpan would write, kept to be written row by row (a row of
// the bitmap at a time instead of a column at a time): first the fills in order, then the spans
// of layer 0, then those of layer 1. Within a layer each column holds its last span.
class CColumnSpans
{
public:
    static constexpr int32_t kLayers = 2;
    CColumnSpans(uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return fWidth; }
    uint32_t GetHeight() const { return fHeight; }
    void AddFill(const NSTrasko::CRect& rect, const NSTrasko::CColor& colour);
    void SetSpan(int32_t layer, uint32_t x, float y1, float y2, const NSTrasko::CColor& colour);
    // Rows first .. last - 1 (rows at or past the height are left out), row first at rows, the
    // next ones stride bytes apart, each holding the width; cleared first when clear.
    void WriteRows(uint32_t first, uint32_t last, uint8_t* rows, size_t stride, bool clear) const;
    // Whether anything is written on rows first .. last - 1.
    bool Touches(uint32_t first, uint32_t last) const;
    // Whether the spans cover more than a quarter of rows first .. last - 1, where going over
    // them row by row pays.
    bool CoversMuch(uint32_t first, uint32_t last) const;
    // Rows first .. last - 1 as WriteRows writes them over cleared rows, drawn straight onto a
    // 32-bit target without alpha with row 0, column 0 at (x, y): the pixels drawing such a
    // bitmap there gives (each pixel blended over the target by its own alpha), clipped to the
    // target and to clip (null: no clip). Other targets are left alone.
    void BlendRows(uint32_t first, uint32_t last, const gdi::TPixelTarget& target, int64_t x, int64_t y,
                   const gdi::TRegion* clip) const;

private:
    struct TFill
    {
        uint32_t left, top, right, bottom, pixel;
    };
    struct TLayer
    {
        // Columns without a span hold top 1 and bottom 0.
        std::vector<int32_t> top, bottom;
        std::vector<uint32_t> topPixel, bottomPixel, fullPixel;
        int64_t firstRow{INT64_MAX}, lastRow{INT64_MIN};
    };
    int64_t Covered(const TLayer& layer, uint32_t first, uint32_t last) const;

    uint32_t fWidth, fHeight;
    std::vector<TFill> fFills;
    std::array<TLayer, kLayers> fLayers;
};

// Nine pictures: 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-right,
// 7 bottom, 8 bottom-left; an empty ID leaves its piece out.
using TFrameBitmaps = std::array<NSTrasko::CBitmapID, 9>;

// Corners at their own size, edges and centre tiled, nothing stretched.
void DrawBitmapFrame(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, const TFrameBitmaps& set);

} // namespace NSTavorin
