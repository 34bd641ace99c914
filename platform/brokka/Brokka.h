#pragma once

// The pixel library: bitmaps, canvases, blits and text. One export,
// Brokka_Create("IBrokka", &code), hands out the root interface.
//
// Every operation answers a result code, kBrokkaOK on success. Objects the
// caller obtains (bitmaps, canvases, locks, device-context objects) are
// deleted by the caller; text measurers and system font records belong to
// the library.

#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace NSBrokka {

enum : uint32_t {
    kBrokkaOK = 991,
    kBrokkaBadAlloc = 992,
    kBrokkaInvalidArgument = 993,
    kBrokkaInvariantCorrupt = 994,
    kBrokkaIllegalCallSequence = 995,
    kBrokkaLogicError = 996,
    kBrokkaUnsupportedFormat = 997,
    kBrokkaRuntimeError = 1002,
};

struct TPoint
{
    float x{0};
    float y{0};
};
struct TSize
{
    float width{0};
    float height{0};
};
// Canvas coordinates are floats: positions between pixels, scaled and offset drawing. Pixel
// rectangles are the platform's integer ones; PixelRect (pixel library) and FloatRect are the
// one way between the two.
struct TRect
{
    float left{0};
    float top{0};
    float right{0};
    float bottom{0};
};
inline TRect FloatRect(const NSSurface::TIntRect& r)
{
    return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}
struct TColor
{
    uint8_t red{0};
    uint8_t green{0};
    uint8_t blue{0};
    uint8_t alpha{255};
};

struct TBrokkaBitmapInfo
{
    uint32_t width;
    uint32_t height;
    uint64_t bytesPerRow;
    uint32_t bitsPerPixel;
    uint32_t hasAlpha;
};
static_assert(sizeof(TBrokkaBitmapInfo) == 24);

// A font. System fonts are records owned by the library; their addresses are
// their identities. Size is the character (em) height in pixels.
struct TFontRecord
{
    char16_t face[256];
    float size;
    uint32_t bold;
    uint32_t italic;
    uint32_t underline;
    uint32_t mode;
};
static_assert(sizeof(TFontRecord) == 532);
static_assert(offsetof(TFontRecord, size) == 512 && offsetof(TFontRecord, mode) == 528);

// One run of text for DrawTextItems: (x, y) is the start of the baseline.
struct TTextItem
{
    float x;
    float y;
    const char16_t* text;
};

enum : uint32_t { kAlignLeft = 224, kAlignCentre = 225, kAlignRight = 226 };
enum : uint32_t { kFirstSystemFont = 7548, kLastSystemFont = 7554 };

// Pixel layouts: 8 bits: palette index (256 entries of red, green, blue, alpha);
// 16 bits: 5-5-5 with bit 15 zero; 32 bits: 0xAARRGGBB (bytes B, G, R, A).
class IPixelLock
{
public:
    virtual ~IPixelLock() = default; // ends the lock
    virtual uint32_t GetInfo(TBrokkaBitmapInfo* info) = 0;
    virtual uint32_t GetPixels8(uint8_t** pixels) = 0;
    virtual uint32_t GetConstPixels8(const uint8_t** pixels) = 0;
    virtual uint32_t GetPalette(uint8_t* palette1024) = 0;
    virtual uint32_t GetPixels16(uint16_t** pixels) = 0;
    virtual uint32_t GetConstPixels16(const uint16_t** pixels) = 0;
    virtual uint32_t GetPixels32(uint32_t** pixels) = 0;
    virtual uint32_t GetConstPixels32(const uint32_t** pixels) = 0;
};

class IBitmap
{
public:
    virtual ~IBitmap() = default;
    virtual uint32_t GetInfo(TBrokkaBitmapInfo* info) const = 0;
    virtual IPixelLock* LockForReading(uint32_t* code) = 0;
    virtual IPixelLock* LockForWriting(uint32_t* code) = 0;
};

class IDeviceContext
{
public:
    virtual ~IDeviceContext() = default;
    virtual uint32_t GetHandle(gdi::HDC* handle) = 0;
};

class ITextMeasurer
{
public:
    virtual uint32_t GetFontMetrics(const TFontRecord* font, float* ascent, float* lineHeight) = 0;
    virtual uint32_t MeasureText(const char16_t* text, const TFontRecord* font, TSize* size) = 0;
    // The height the text takes when wrapped at width.
    virtual uint32_t MeasureTextInWidth(const char16_t* text, const TFontRecord* font, uint32_t alignment, float width,
                                        float* height) = 0;

protected:
    ~ITextMeasurer() = default;
};

class ICanvas
{
public:
    virtual ~ICanvas() = default;
    virtual uint32_t SaveState() = 0;
    virtual uint32_t RestoreState() = 0;
    virtual uint32_t ClipToRect(const TRect* rect) = 0;
    virtual uint32_t GetClipBounds(TRect* bounds) = 0;
    virtual uint32_t GetOrigin(TPoint* origin) = 0;
    // Lines wrapped at the rectangle's width, from its top, clipped to it.
    virtual uint32_t DrawTextInRect(const TRect* rect, const char16_t* text, const TFontRecord* font,
                                    uint32_t alignment, const TColor* colour) = 0;
    // One line from topLeft, shortened with an ellipsis to maxWidth: at the end
    // (middle 0) or in the middle (middle 1).
    virtual uint32_t DrawTextTruncated(const TPoint* topLeft, const char16_t* text, float maxWidth, uint32_t middle,
                                       const TFontRecord* font, const TColor* colour) = 0;
    virtual uint32_t DrawTextItems(const TTextItem* items, uint32_t count, const TFontRecord* font,
                                   const TColor* colour) = 0;
    virtual uint32_t FillRects(const TRect* rects, uint32_t count, const TColor* colour) = 0;
    // count segments from points taken in pairs.
    virtual uint32_t DrawLines(const TPoint* points, uint32_t count, const TColor* colour, float penWidth) = 0;
    virtual uint32_t GetTextMeasurer(ITextMeasurer** measurer) = 0;
    virtual IPixelLock* LockPixels(uint32_t* code) = 0;
    virtual IDeviceContext* GetDeviceContext(uint32_t* code) = 0;
};

class IBrokka
{
public:
    virtual ~IBrokka() = default;
    virtual IBitmap* CreateIndexedBitmap(const TSize* size, const uint8_t* palette1024, uint32_t* code) = 0;
    virtual IBitmap* Create16BitBitmap(const TSize* size, uint32_t* code) = 0;
    virtual IBitmap* Create32BitBitmap(const TSize* size, uint32_t* code) = 0;
    virtual IBitmap* CreateRGBABitmap(const TSize* size, uint32_t* code) = 0;
    // A canvas that draws through a device context: its pixels, origin and clip,
    // read at every call.
    virtual ICanvas* CreateCanvasOnDeviceContext(const gdi::HDC* deviceContext, uint32_t* code) = 0;
    // origin: the canvas coordinate of the bitmap's top-left pixel; clip in
    // canvas coordinates (null: the whole bitmap).
    virtual ICanvas* CreateCanvasOnBitmap(IBitmap* bitmap, const TPoint* origin, gdi::HRGN clip, uint32_t* code) = 0;
    virtual uint32_t DrawBitmapPart(ICanvas* canvas, const IBitmap* bitmap, const TPoint* at,
                                    const TPoint* sourceTopLeft, const TSize* size) = 0;
    virtual uint32_t DrawBitmapInRect(ICanvas* canvas, const IBitmap* bitmap, const TRect* rect) = 0;
    virtual uint32_t GetSystemFont(uint32_t id, const TFontRecord** font) = 0;
    virtual uint32_t GetTextMeasurer(ITextMeasurer** measurer) = 0;
};

} // namespace NSBrokka

extern "C" __attribute__((visibility("default"))) NSBrokka::IBrokka* Brokka_Create(const char* interfaceName,
                                                                                   uint32_t* code);
