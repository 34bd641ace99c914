// Window surfaces, draw tools and a recording pixel library for the drawing-layer tests.
#pragma once

#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/PixelLibrary.h"

#include "platform/brokka/Brokka.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/Skarv.h"
#include "platform/surface/PixelSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NSGraphicsTests {

// A 32-bit surface as a window owns it, with a device context over it.
class CTestSurface
{
public:
    // The width is widened to size_t before the multiplication, so the pixel count is not worked
    // out in 32 bits.
    CTestSurface(int32_t width, int32_t height, uint32_t fill = 0xFFFFFFFF) : fPixels(size_t(width) * height, fill)
    {
        // The surface points into fPixels, so the vector must never be resized after this. For the
        // same reason the class cannot be copied: a copy would point at the pixels of the
        // original.
        fSurface.pixels = fPixels.data();
        fSurface.width = width;
        fSurface.height = height;
        // The stride is in bytes, four to a pixel and with no padding between rows, which is what
        // lets At index by y * width + x.
        fSurface.stride = width * 4;
        fDC = gdi::CreateDCOnSurface(fSurface);
    }
    // The device context goes first; the pixels it draws on are freed only when the members are
    // destroyed after this body.
    ~CTestSurface() { gdi::DeleteDC(fDC); }
    CTestSurface(const CTestSurface&) = delete;
    CTestSurface& operator=(const CTestSurface&) = delete;

    // The alpha byte is forced to opaque, so a result compares equal to ARGB() whatever the
    // drawing left there. For width 10, (3, 2) reads element 23. The coordinates are not checked
    // and must lie inside the surface.
    uint32_t At(int32_t x, int32_t y) const { return fPixels[size_t(y) * fSurface.width + x] | 0xFF000000u; }
    // The raw values, with the alpha byte as drawn, unlike At.
    const std::vector<uint32_t>& Pixels() const { return fPixels; }
    gdi::HDC DC() const { return fDC; }
    const PixelSurface& Surface() const { return fSurface; }
    int32_t Width() const { return fSurface.width; }
    int32_t Height() const { return fSurface.height; }

private:
    std::vector<uint32_t> fPixels;
    PixelSurface fSurface{};
    gdi::HDC fDC{nullptr};
};

// The draw tools of one window drawing pass: the surface's device context and a clip region
// in window coordinates (everything by default).
class CTestDrawTools final : public NSSkarv::IDrawTools
{
public:
    // Only the handle is taken over; the surface still owns the device context and must outlive
    // the tools.
    explicit CTestDrawTools(CTestSurface& surface) : fDC(surface.DC())
    {
        fClip.rects.push_back({-32767, -32767, 32767, 32767});
    }
    // Changes the region in place, so a handle given out earlier by GetClipRegion sees the new
    // rectangles too.
    void SetClip(const std::vector<gdi::TRect>& rects) { fClip.rects = rects; }

    // Hands out the address of a member. The caller must not free it, and it is valid only as long
    // as these tools are.
    uint32_t GetClipRegion(gdi::HRGN* region) override
    {
        *region = &fClip;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t BeginDeviceContext(gdi::HDC* context) override
    {
        // Counts attempts, including those that are made to fail.
        ++fBegun;
        *context = fFailDeviceContext ? nullptr : fDC;
        return fFailDeviceContext ? uint32_t(NSSkarv::kSkarvInvalidArgument) : uint32_t(NSSkarv::kSkarvSuccess);
    }
    uint32_t EndDeviceContext() override { return NSSkarv::kSkarvSuccess; }
    // There is no direct pixel access in these tools, so a drawing pass has to go through the
    // device context.
    uint32_t BeginPixelAccess(NSSkarv::TPixelAccess*) override { return NSSkarv::kSkarvUnsupportedApi; }
    uint32_t EndPixelAccess() override { return NSSkarv::kSkarvSuccess; }

    gdi::HDC fDC;
    gdi::TRegion fClip;
    int fBegun{0};
    // When set, BeginDeviceContext gives a null context together with an error code.
    bool fFailDeviceContext{false};
};

// One call a canvas was asked to make.
struct TCanvasCall
{
    // Not marked explicit on purpose of use: DrawBitmapPart passes a braced list straight to
    // push_back, which needs the implicit conversion.
    TCanvasCall(std::string aName, float aX = 0, float aY = 0) : name(std::move(aName)), x(aX), y(aY) {}
    std::string name;
    float x{0}, y{0};
    float maxWidth{0};
    // Its meaning depends on the call: the alignment for DrawTextInRect, the middle argument for
    // DrawTextTruncated. Calls without such an argument leave it 0.
    uint32_t flag{0};
    std::u16string text;
    NSBrokka::TRect rect{};
    // The number of rectangles for FillRects and of points for DrawLines.
    uint32_t count{0};
};

// A canvas that records its text calls and draws through the library's own canvas.
class CRecordingCanvas final : public NSBrokka::ICanvas
{
public:
    // Takes ownership of the inner canvas, but only borrows the call list, which must outlive this
    // canvas.
    CRecordingCanvas(NSBrokka::ICanvas* inner, std::vector<TCanvasCall>* calls) : fInner(inner), fCalls(calls) {}

    NSBrokka::ICanvas* Inner() const { return fInner.get(); }

    uint32_t SaveState() override { return fInner->SaveState(); }
    uint32_t RestoreState() override { return fInner->RestoreState(); }
    uint32_t ClipToRect(const NSBrokka::TRect* rect) override
    {
        TCanvasCall call{"ClipToRect"};
        call.rect = *rect;
        // Recorded before it is passed on, so a call that the inner canvas refuses is in the list
        // as well.
        fCalls->push_back(call);
        return fInner->ClipToRect(rect);
    }
    uint32_t GetClipBounds(NSBrokka::TRect* bounds) override { return fInner->GetClipBounds(bounds); }
    uint32_t GetOrigin(NSBrokka::TPoint* origin) override { return fInner->GetOrigin(origin); }
    uint32_t DrawTextInRect(const NSBrokka::TRect* rect, const char16_t* text, const NSBrokka::TFontRecord* font,
                            uint32_t alignment, const NSBrokka::TColor* colour) override
    {
        TCanvasCall call{"DrawTextInRect"};
        call.flag = alignment;
        // The text is copied up to its NUL, so the record stays valid after the caller's buffer is
        // gone.
        call.text = text;
        call.rect = *rect;
        fCalls->push_back(call);
        return fInner->DrawTextInRect(rect, text, font, alignment, colour);
    }
    uint32_t DrawTextTruncated(const NSBrokka::TPoint* topLeft, const char16_t* text, float maxWidth, uint32_t middle,
                               const NSBrokka::TFontRecord* font, const NSBrokka::TColor* colour) override
    {
        TCanvasCall call{"DrawTextTruncated", topLeft->x, topLeft->y};
        call.maxWidth = maxWidth;
        call.flag = middle;
        call.text = text;
        fCalls->push_back(call);
        return fInner->DrawTextTruncated(topLeft, text, maxWidth, middle, font, colour);
    }
    uint32_t DrawTextItems(const NSBrokka::TTextItem* items, uint32_t count, const NSBrokka::TFontRecord* font,
                           const NSBrokka::TColor* colour) override
    {
        // One record per item, not per call: a call with three items adds three records, each with
        // its own position and text. A call with none adds nothing, yet is still passed on.
        for (uint32_t i = 0; i < count; ++i) {
            TCanvasCall call{"DrawTextItems", items[i].x, items[i].y};
            call.text = items[i].text;
            fCalls->push_back(call);
        }
        return fInner->DrawTextItems(items, count, font, colour);
    }
    uint32_t FillRects(const NSBrokka::TRect* rects, uint32_t count, const NSBrokka::TColor* colour) override
    {
        TCanvasCall call{"FillRects"};
        call.count = count;
        fCalls->push_back(call);
        return fInner->FillRects(rects, count, colour);
    }
    uint32_t DrawLines(const NSBrokka::TPoint* points, uint32_t count, const NSBrokka::TColor* colour,
                       float penWidth) override
    {
        TCanvasCall call{"DrawLines"};
        call.count = count;
        fCalls->push_back(call);
        return fInner->DrawLines(points, count, colour, penWidth);
    }
    uint32_t GetTextMeasurer(NSBrokka::ITextMeasurer** measurer) override { return fInner->GetTextMeasurer(measurer); }
    // What is drawn through a pixel lock or a device context obtained here goes straight to the
    // inner canvas and leaves no record.
    NSBrokka::IPixelLock* LockPixels(uint32_t* code) override { return fInner->LockPixels(code); }
    NSBrokka::IDeviceContext* GetDeviceContext(uint32_t* code) override { return fInner->GetDeviceContext(code); }

private:
    std::unique_ptr<NSBrokka::ICanvas> fInner;
    std::vector<TCanvasCall>* fCalls;
};

// The pixel library with recording canvases; installed as the program's for its life.
class CRecordingBrokka final : public NSBrokka::IBrokka
{
public:
    // The library in use is fetched before this object takes its place; afterwards GetBrokka would
    // give the recorder itself, and the forwarded calls would go round in circles.
    CRecordingBrokka() : fInner(&NSTrasko::GetBrokka()) { fPrevious = NSTrasko::SetBrokka(this); }
    // Puts back what SetBrokka returned at the start. Recorders that overlap must therefore be
    // destroyed in reverse order, or a dead one would be installed again.
    ~CRecordingBrokka() override { NSTrasko::SetBrokka(fPrevious); }

    // The canvases made here write to this list through a pointer, so they must be gone before the
    // recorder is.
    std::vector<TCanvasCall> fCalls;
    // A value other than 0 makes CreateCanvasOnDeviceContext fail with that value as its code,
    // without asking the inner library.
    uint32_t fFailCanvasOnDeviceContext{0};

    NSBrokka::IBitmap* CreateIndexedBitmap(const NSBrokka::TSize* size, const uint8_t* palette, uint32_t* code) override
    {
        // Bitmaps are not wrapped. The inner library gets back its own objects when they are
        // drawn, so only canvases need unwrapping.
        return fInner->CreateIndexedBitmap(size, palette, code);
    }
    NSBrokka::IBitmap* Create16BitBitmap(const NSBrokka::TSize* size, uint32_t* code) override
    {
        return fInner->Create16BitBitmap(size, code);
    }
    NSBrokka::IBitmap* Create32BitBitmap(const NSBrokka::TSize* size, uint32_t* code) override
    {
        return fInner->Create32BitBitmap(size, code);
    }
    NSBrokka::IBitmap* CreateRGBABitmap(const NSBrokka::TSize* size, uint32_t* code) override
    {
        return fInner->CreateRGBABitmap(size, code);
    }
    NSBrokka::ICanvas* CreateCanvasOnDeviceContext(const gdi::HDC* dc, uint32_t* code) override
    {
        // Counted before the forced failure is looked at, so refused attempts are included.
        ++fCanvasesOnDeviceContexts;
        if (fFailCanvasOnDeviceContext) {
            *code = fFailCanvasOnDeviceContext;
            return nullptr;
        }
        NSBrokka::ICanvas* inner = fInner->CreateCanvasOnDeviceContext(dc, code);
        // A failure of the inner library passes through as null with the code it set; wrapping it
        // would hand the caller a canvas that looks usable.
        return inner ? new CRecordingCanvas(inner, &fCalls) : nullptr;
    }
    NSBrokka::ICanvas* CreateCanvasOnBitmap(NSBrokka::IBitmap* bitmap, const NSBrokka::TPoint* origin, gdi::HRGN clip,
                                            uint32_t* code) override
    {
        NSBrokka::ICanvas* inner = fInner->CreateCanvasOnBitmap(bitmap, origin, clip, code);
        return inner ? new CRecordingCanvas(inner, &fCalls) : nullptr;
    }
    uint32_t DrawBitmapPart(NSBrokka::ICanvas* canvas, const NSBrokka::IBitmap* bitmap, const NSBrokka::TPoint* at,
                            const NSBrokka::TPoint* source, const NSBrokka::TSize* size) override
    {
        // Only the destination point is kept; the source point and the size are not recorded.
        fCalls.push_back({"DrawBitmapPart", at->x, at->y});
        // The inner library is given the canvas it created, not the recording one around it.
        return fInner->DrawBitmapPart(Unwrap(canvas), bitmap, at, source, size);
    }
    uint32_t DrawBitmapInRect(NSBrokka::ICanvas* canvas, const NSBrokka::IBitmap* bitmap,
                              const NSBrokka::TRect* rect) override
    {
        TCanvasCall call{"DrawBitmapInRect"};
        call.rect = *rect;
        fCalls.push_back(call);
        return fInner->DrawBitmapInRect(Unwrap(canvas), bitmap, rect);
    }
    uint32_t GetSystemFont(uint32_t id, const NSBrokka::TFontRecord** font) override
    {
        return fInner->GetSystemFont(id, font);
    }
    uint32_t GetTextMeasurer(NSBrokka::ITextMeasurer** measurer) override { return fInner->GetTextMeasurer(measurer); }

    // Returns copies in call order, matched by the exact name, so the result stays as it is when
    // more calls are recorded.
    std::vector<TCanvasCall> CallsNamed(const std::string& name) const
    {
        std::vector<TCanvasCall> found;
        for (const TCanvasCall& c : fCalls)
            if (c.name == name)
                found.push_back(c);
        return found;
    }

    int fCanvasesOnDeviceContexts{0};

private:
    static NSBrokka::ICanvas* Unwrap(NSBrokka::ICanvas* canvas)
    {
        // A canvas that is not a recording one is returned unchanged, and so is null, because a
        // dynamic_cast of null gives null.
        auto* recording = dynamic_cast<CRecordingCanvas*>(canvas);
        return recording ? recording->Inner() : canvas;
    }

    NSBrokka::IBrokka* fInner;
    NSBrokka::IBrokka* fPrevious{nullptr};
};

// Pushes a window's canvas for the life of the object, as the application's begin-draw does.
class CScreenDrawing
{
public:
    // If the push throws, the object was never constructed and its destructor does not run, so
    // nothing is popped that was not pushed.
    explicit CScreenDrawing(NSSkarv::IDrawTools* tools) { NSTrasko::PushScreenCanvas(tools); }
    // Pops whatever is on top, so canvases pushed during the object's life must be popped again
    // before it ends.
    ~CScreenDrawing() { NSTrasko::PopCanvas(); }
    CScreenDrawing(const CScreenDrawing&) = delete;
    CScreenDrawing& operator=(const CScreenDrawing&) = delete;
};

// Builds an opaque pixel in the layout that At returns: ARGB(0x12, 0x34, 0x56) is 0xFF123456.
inline uint32_t ARGB(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

} // namespace NSGraphicsTests
