/*
 * Implements the root interface as a stateless object that turns interface calls into work on the
 * library's own bitmap and canvas classes. The creation calls differ mainly in the depth, alpha
 * flag and palette they pass to CBitmap::Create. The drawing calls first recover the concrete
 * classes, then shift canvas coordinates by the canvas origin and hand pixel targets to the
 * blitters. NewBrokka is where a caller's root object comes from.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <cstring>
#include <new>

namespace NSBrokka {

namespace {

// T appears only in the return type, so callers must name it. The code pointer is optional.
template <typename T>
T* Fail(uint32_t* code, uint32_t value)
{
    if (code)
        *code = value;
    return nullptr;
}

class CBrokka final : public IBrokka
{
public:
    IBitmap* CreateIndexedBitmap(const TSize* size, const uint8_t* palette1024, uint32_t* code) override
    {
        return CBitmap::Create(size, 8, false, palette1024, code);
    }
    IBitmap* Create16BitBitmap(const TSize* size, uint32_t* code) override
    {
        return CBitmap::Create(size, 16, false, nullptr, code);
    }
    IBitmap* Create32BitBitmap(const TSize* size, uint32_t* code) override
    {
        return CBitmap::Create(size, 32, false, nullptr, code);
    }
    // Same depth as Create32BitBitmap; only the alpha flag differs.
    IBitmap* CreateRGBABitmap(const TSize* size, uint32_t* code) override
    {
        return CBitmap::Create(size, 32, true, nullptr, code);
    }

    ICanvas* CreateCanvasOnDeviceContext(const gdi::HDC* deviceContext, uint32_t* code) override
    {
        // Both the pointer and the handle it points to must be non-null.
        if (!deviceContext || !*deviceContext)
            return Fail<ICanvas>(code, kBrokkaInvalidArgument);
        ICanvas* canvas = new (std::nothrow) CCanvas(*deviceContext);
        if (!canvas)
            return Fail<ICanvas>(code, kBrokkaBadAlloc);
        if (code)
            *code = kBrokkaOK;
        return canvas;
    }

    ICanvas* CreateCanvasOnBitmap(IBitmap* bitmap, const TPoint* origin, gdi::HRGN clip, uint32_t* code) override
    {
        // The cast gives null for a null pointer and also for another implementation of IBitmap,
        // so one test covers both.
        CBitmap* own = dynamic_cast<CBitmap*>(bitmap);
        if (!own || !origin)
            return Fail<ICanvas>(code, kBrokkaInvalidArgument);
        if (code)
            *code = kBrokkaOK;
        return new CCanvas(own, *origin, clip);
    }

    uint32_t DrawBitmapPart(ICanvas* canvas, const IBitmap* bitmap, const TPoint* at, const TPoint* sourceTopLeft,
                            const TSize* size) override
    {
        CCanvas* own = dynamic_cast<CCanvas*>(canvas);
        const CBitmap* source = dynamic_cast<const CBitmap*>(bitmap);
        if (!own || !source || !at || !sourceTopLeft || !size)
            return kBrokkaInvalidArgument;
        // Only the destination is moved by the canvas origin: x 12 on a canvas with origin 10
        // becomes 2 before PixelEdge. The source corner and size are already in bitmap pixels and
        // are just made whole.
        auto whole = [](float v) { return int64_t(PixelEdge(v)); };
        BlitPart(own->Target(), own->Clip(), PixelEdge(double(at->x) - own->OriginX()),
                 PixelEdge(double(at->y) - own->OriginY()), source->Target(), whole(sourceTopLeft->x),
                 whole(sourceTopLeft->y), whole(size->width), whole(size->height));
        return kBrokkaOK;
    }

    uint32_t DrawBitmapInRect(ICanvas* canvas, const IBitmap* bitmap, const TRect* rect) override
    {
        CCanvas* own = dynamic_cast<CCanvas*>(canvas);
        const CBitmap* source = dynamic_cast<const CBitmap*>(bitmap);
        if (!own || !source || !rect)
            return kBrokkaInvalidArgument;
        // The whole source is fitted to the rectangle, whose edges PixelRect converts using the
        // canvas origin.
        BlitScaled(own->Target(), own->Clip(), PixelRect(*rect, own->OriginX(), own->OriginY()), source->Target());
        return kBrokkaOK;
    }

    uint32_t GetSystemFont(uint32_t id, const TFontRecord** font) override
    {
        if (!font)
            return kBrokkaInvalidArgument;
        *font = NSText::SystemFont(id);
        // An id without a record leaves null in the caller's pointer and is reported as a bad
        // argument.
        return *font ? kBrokkaOK : kBrokkaInvalidArgument;
    }

    uint32_t GetTextMeasurer(ITextMeasurer** measurer) override
    {
        if (!measurer)
            return kBrokkaInvalidArgument;
        *measurer = GetLibraryMeasurer();
        return kBrokkaOK;
    }
};

} // namespace

// The name must match exactly, including case. Each successful call makes a new object, which the
// caller deletes.
IBrokka* NewBrokka(const char* interfaceName, uint32_t* code)
{
    if (!interfaceName || std::strcmp(interfaceName, "IBrokka") != 0)
        return Fail<IBrokka>(code, kBrokkaInvalidArgument);
    IBrokka* brokka = new (std::nothrow) CBrokka;
    if (!brokka)
        return Fail<IBrokka>(code, kBrokkaBadAlloc);
    if (code)
        *code = kBrokkaOK;
    return brokka;
}

} // namespace NSBrokka
