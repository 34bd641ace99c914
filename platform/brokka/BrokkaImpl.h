#pragma once

// Inside the pixel library: bitmaps, locks, canvases and the pixel routines.

#include "platform/brokka/Brokka.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NSBrokka {

// The root object, as Brokka_Create makes it.
IBrokka* NewBrokka(const char* interfaceName, uint32_t* code);

// Bounds of a bitmap the library makes: each side, and all pixel bytes.
inline constexpr uint32_t kMaxBitmapSide = 32767;
inline constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;

class CBitmap final : public IBitmap
{
public:
    // Fails (null) with code set for sizes out of bounds or out of memory.
    static CBitmap* Create(const TSize* size, uint32_t bitsPerPixel, bool hasAlpha, const uint8_t* palette1024,
                           uint32_t* code);

    uint32_t GetInfo(TBrokkaBitmapInfo* info) const override;
    IPixelLock* LockForReading(uint32_t* code) override;
    IPixelLock* LockForWriting(uint32_t* code) override;

    gdi::TPixelTarget Target() const;

private:
    CBitmap() = default;

    std::unique_ptr<uint8_t[]> fBits;
    uint32_t fWidth{0};
    uint32_t fHeight{0};
    uint64_t fBytesPerRow{0};
    uint32_t fBitsPerPixel{32};
    bool fHasAlpha{false};
    uint8_t fPalette[1024]{};
};

// A lock over any pixel target; it does not own the pixels.
class CPixelLock final : public IPixelLock
{
public:
    CPixelLock(const gdi::TPixelTarget& target, bool writable);

    uint32_t GetInfo(TBrokkaBitmapInfo* info) override;
    uint32_t GetPixels8(uint8_t** pixels) override;
    uint32_t GetConstPixels8(const uint8_t** pixels) override;
    uint32_t GetPalette(uint8_t* palette1024) override;
    uint32_t GetPixels16(uint16_t** pixels) override;
    uint32_t GetConstPixels16(const uint16_t** pixels) override;
    uint32_t GetPixels32(uint32_t** pixels) override;
    uint32_t GetConstPixels32(const uint32_t** pixels) override;

private:
    template <typename T>
    uint32_t Pixels(T** pixels, uint32_t depth, bool forWriting);

    gdi::TPixelTarget fTarget;
    bool fWritable;
};

class CDeviceContext final : public IDeviceContext
{
public:
    explicit CDeviceContext(gdi::HDC handle) : fHandle(handle) {}
    uint32_t GetHandle(gdi::HDC* handle) override;

private:
    gdi::HDC fHandle;
};

class CCanvas final : public ICanvas
{
public:
    CCanvas(CBitmap* bitmap, TPoint origin, const gdi::TRegion* clip);
    explicit CCanvas(gdi::HDC deviceContext);
    ~CCanvas() override;

    uint32_t SaveState() override;
    uint32_t RestoreState() override;
    uint32_t ClipToRect(const TRect* rect) override;
    uint32_t GetClipBounds(TRect* bounds) override;
    uint32_t GetOrigin(TPoint* origin) override;
    uint32_t DrawTextInRect(const TRect* rect, const char16_t* text, const TFontRecord* font, uint32_t alignment,
                            const TColor* colour) override;
    uint32_t DrawTextTruncated(const TPoint* topLeft, const char16_t* text, float maxWidth, uint32_t middle,
                               const TFontRecord* font, const TColor* colour) override;
    uint32_t DrawTextItems(const TTextItem* items, uint32_t count, const TFontRecord* font,
                           const TColor* colour) override;
    uint32_t FillRects(const TRect* rects, uint32_t count, const TColor* colour) override;
    uint32_t DrawLines(const TPoint* points, uint32_t count, const TColor* colour, float penWidth) override;
    uint32_t GetTextMeasurer(ITextMeasurer** measurer) override;
    IPixelLock* LockPixels(uint32_t* code) override;
    IDeviceContext* GetDeviceContext(uint32_t* code) override;

    gdi::TPixelTarget Target() const;
    float OriginX() const;
    float OriginY() const;
    // The clip in pixel coordinates, within the target.
    const gdi::TRegion& Clip();

private:
    CBitmap* fBitmap{nullptr};
    gdi::HDC fDeviceContext{nullptr};                       // not owned
    std::unique_ptr<gdi::TDeviceContext> fOwnDeviceContext; // what GetDeviceContext hands out
    TPoint fOrigin;
    gdi::TRegion fBaseClip;            // bitmap canvases: the clip given at creation, in pixels
    std::optional<gdi::TRegion> fClip; // set by ClipToRect, in pixels
    std::vector<std::optional<gdi::TRegion>> fSaved;
    gdi::TRegion fEffective;
};

// ---- Pixel routines ----

// Canvas coordinate to a pixel edge; any float (huge, NaN) gives a bounded value.
int32_t PixelEdge(double v);
// The pixels a canvas rectangle covers, the canvas origin at (originX, originY): each edge
// through PixelEdge.
NSSurface::TIntRect PixelRect(const TRect& rect, double originX, double originY);

void BlitPart(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, int32_t x, int32_t y,
              const gdi::TPixelTarget& src, int64_t srcLeft, int64_t srcTop, int64_t width, int64_t height);
void BlitScaled(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const gdi::TRect& dstRect,
                const gdi::TPixelTarget& src);
void DrawSegments(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const TPoint* points, uint32_t count,
                  float originX, float originY, gdi::TRGBA colour, float penWidth);

// ---- Text ----

struct TFontMetrics
{
    int32_t ascent{0};
    int32_t descent{0};
    int32_t lineHeight{0};
};

class CTextMeasurer final : public ITextMeasurer
{
public:
    uint32_t GetFontMetrics(const TFontRecord* font, float* ascent, float* lineHeight) override;
    uint32_t MeasureText(const char16_t* text, const TFontRecord* font, TSize* size) override;
    uint32_t MeasureTextInWidth(const char16_t* text, const TFontRecord* font, uint32_t alignment, float width,
                                float* height) override;
};

CTextMeasurer* GetLibraryMeasurer();

namespace NSText {

std::u32string Decode(const char16_t* text);
TFontMetrics Metrics(const TFontRecord& font);
// Width in pixels of a run.
int32_t Width(const TFontRecord& font, std::u32string_view text);
// Draws a run with its baseline starting at pixel (x, baseline).
void Draw(const gdi::TPixelTarget& dst, const gdi::TRegion& clip, const TFontRecord& font, std::u32string_view text,
          double x, int32_t baseline, gdi::TRGBA colour);
// Lines of a text wrapped at width (words kept whole; explicit breaks kept).
std::vector<std::u32string> Wrap(const TFontRecord& font, std::u32string_view text, double width);
// The text shortened with an ellipsis to fit width (unchanged when it fits).
std::u32string Truncate(const TFontRecord& font, std::u32string_view text, double width, bool middle);
// The library's system font records, ids kFirstSystemFont..kLastSystemFont.
const TFontRecord* SystemFont(uint32_t id);
// The font file a face maps to (for tests and diagnostics); empty when none.
std::string FontFileFor(const TFontRecord& font);

} // namespace NSText

} // namespace NSBrokka
