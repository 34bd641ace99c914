#pragma once
// An off-screen RGBA bitmap whose pixels the views write directly, the vertical spans with partial
// coverage that waveform columns are made of, and frames painted from nine skin pictures.
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CVRAMBitmap.h"

#include "framework/CColor.h"
#include "framework/CRect.h"

#include <array>
#include <cstdint>
#include <memory>

namespace NSTrasko {
class CDrawContext;
}

namespace NSTavorin {

class CPixelBitmapDrawing;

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
    NSTrasko::CVRAMBitmap& GetBitmap() const { return *fBitmap; }

    void Fill(const NSTrasko::CColor& colour);
    void Clear();
    // Drawing closes the pixel access first, so everything written so far shows.
    void DrawAt(NSTrasko::CDrawContext& context, float x, float y);
    void DrawPartAt(NSTrasko::CDrawContext& context, float x, float y, const NSTrasko::CRect& source);
    void DrawInRect(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect);

private:
    friend class CPixelBitmapDrawing;
    void BeginDrawing();
    void EndDrawing() { --fDrawingCount; }
    void CloseAccess();

    std::shared_ptr<NSTrasko::CVRAMBitmap> fBitmap;
    std::unique_ptr<NSTrasko::CLockedVRAMPixels> fAccess;
    uint8_t* fPixels{nullptr};
    uint32_t fStride{0};
    uint32_t fWidth{0};
    uint32_t fHeight{0};
    uint32_t fDrawingCount{0};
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

// Nine pictures: 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-right,
// 7 bottom, 8 bottom-left; an empty ID leaves its piece out.
using TFrameBitmaps = std::array<NSTrasko::CBitmapID, 9>;

// Corners at their own size, edges and centre tiled, nothing stretched.
void DrawBitmapFrame(NSTrasko::CDrawContext& context, const NSTrasko::CRect& rect, const TFrameBitmaps& set);

} // namespace NSTavorin
