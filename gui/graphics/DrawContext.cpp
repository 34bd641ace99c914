/*
 * Carries drawing calls to a pixel-library canvas, either the one on top of the canvas stack or
 * one made over a bitmap. COffscreen makes the bitmap's canvas, COffscreenDrawTools offers it
 * through the window library's draw-tools interface, and CDrawContext converts shapes and colours
 * and turns failure codes into exceptions. An offscreen context keeps an entry on the stack for
 * its lifetime, and its destructor pops whatever is on top, so such contexts must end in the
 * reverse order of their creation.
 */
#include "gui/graphics/DrawContext.h"

#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PixelLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"

#include "base/FailureCodes.h"

#include <cmath>
#include <exception>

namespace NSTrasko {

using namespace NSBrokka;

namespace {

// A call that leaves its out code unwritten then counts as failed.
constexpr uint32_t kCallFailure = kBrokkaLogicError;

TPoint ToLibraryPoint(float x, float y) { return {x, y}; }

} // namespace

// Converting a float outside the int32 range is undefined, so the ends are tested first: 3e9 gives
// INT32_MAX, -2.7 gives -2 and NaN gives 0. The tests use double because a float would round
// INT32_MAX up to 2147483648.
int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    const double v = std::trunc(double(value));
    if (v <= double(INT32_MIN))
        return INT32_MIN;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(v);
}

// ---- COffscreen ----

COffscreen::COffscreen(CVRAMBitmap& bitmap, const CPoint& origin) : fBitmap(bitmap)
{
    CRegion everything(kEverythingRect);
    const TPoint at = ToLibraryPoint(origin.x, origin.y);
    uint32_t code = kCallFailure;
    ICanvas* canvas =
        GetBrokka().CreateCanvasOnBitmap(bitmap.GetBrokkaBitmap(), &at, everything.GetNativeRegion(), &code);
    // Owned before the code is checked, so a canvas handed back along with a failure is still
    // freed.
    fCanvas.reset(canvas);
    ThrowIfBrokkaFailure(code);
    if (!fCanvas)
        ThrowBrokkaFailure(kCallFailure);
}

COffscreen::~COffscreen() = default;

CPoint COffscreen::GetOrigin() const
{
    TPoint origin;
    ThrowIfBrokkaFailure(fCanvas->GetOrigin(&origin));
    return CPoint(origin.x, origin.y);
}

// ---- COffscreenDrawTools ----

COffscreenDrawTools::COffscreenDrawTools(COffscreen& offscreen, const CRegion& clip)
    : fOffscreen(offscreen), fClip(clip), fCanvasState(*offscreen.GetCanvas())
{
    // The canvas is clipped to the bounding rectangle only; the region itself is what
    // GetClipRegion reports. fCanvasState is built in the initialiser list, before this clip
    // changes the canvas.
    const TRect bounds = ToLibraryRect(fClip.GetBounds());
    fOffscreen.GetCanvas()->ClipToRect(&bounds);
}

COffscreenDrawTools::~COffscreenDrawTools() = default;

namespace {

// Callers of the draw-tools interface expect a result code, so each method runs its work in here
// and an exception becomes a code instead of leaving the call.
template <typename Work>
uint32_t SkarvBarrier(Work&& work)
{
    try {
        work();
        return NSSkarv::kSkarvSuccess;
    } catch (...) {
        return NSSkarvGlue::SkarvResultFromCurrentException();
    }
}

} // namespace

uint32_t COffscreenDrawTools::GetClipRegion(gdi::HRGN* region)
{
    return SkarvBarrier([&] { *region = fClip.GetNativeRegion(); });
}

uint32_t COffscreenDrawTools::BeginDeviceContext(gdi::HDC* context)
{
    return SkarvBarrier([&] {
        uint32_t code = kCallFailure;
        // Kept as a member so that the context object lives until EndDeviceContext. The caller's
        // handle is written last and stays unchanged on failure.
        fDeviceContext.reset(fOffscreen.GetCanvas()->GetDeviceContext(&code));
        ThrowIfBrokkaFailure(code);
        gdi::HDC handle = nullptr;
        ThrowIfBrokkaFailure(fDeviceContext->GetHandle(&handle));
        *context = handle;
    });
}

uint32_t COffscreenDrawTools::EndDeviceContext()
{
    return SkarvBarrier([&] { fDeviceContext.reset(); });
}

uint32_t COffscreenDrawTools::BeginPixelAccess(NSSkarv::TPixelAccess* access)
{
    return SkarvBarrier([&] {
        uint32_t code = kCallFailure;
        // The lock is held until EndPixelAccess, because the record handed out points into the
        // locked pixels.
        fPixelLock.reset(fOffscreen.GetCanvas()->LockPixels(&code));
        ThrowIfBrokkaFailure(code);
        TBrokkaBitmapInfo info{};
        ThrowIfBrokkaFailure(fPixelLock->GetInfo(&info));
        const CPoint origin = fOffscreen.GetOrigin();
        NSSkarv::TPixelAccess record{};
        record.fOriginX = TruncateToInt32(origin.x);
        record.fOriginY = TruncateToInt32(origin.y);
        record.fWidth = info.width;
        record.fHeight = info.height;
        record.fBytesPerRow = info.bytesPerRow;
        // For other depths the call still succeeds, with neither pixel pointer filled in.
        if (info.bitsPerPixel == 16)
            ThrowIfBrokkaFailure(fPixelLock->GetPixels16(&record.fPixels16));
        else if (info.bitsPerPixel == 32)
            ThrowIfBrokkaFailure(fPixelLock->GetPixels32(&record.fPixels32));
        *access = record;
    });
}

uint32_t COffscreenDrawTools::EndPixelAccess()
{
    return SkarvBarrier([&] { fPixelLock.reset(); });
}

// ---- CDrawContext ----

CDrawContext::CDrawContext(NSSkarv::IDrawTools* drawTools)
    : fCurrentCanvasHolder(GetCurrentBrokkaCanvas()), fDrawTools(drawTools)
{
    // The canvas comes from the stack's top entry and not from drawTools, so a push must have come
    // first; an empty stack throws. The holder keeps that entry alive even if it is popped before
    // this context ends.
    fCanvas = GetCurrentCanvas();
}

CDrawContext::CDrawContext(COffscreen& offscreen, const CRegion& clip)
    : fOffscreen(&offscreen), fOwnDrawTools(std::make_unique<COffscreenDrawTools>(offscreen, clip)),
      fDrawTools(fOwnDrawTools.get()), fCanvas(offscreen.GetCanvas())
{
    // While this context lives, GetCurrentCanvas and the functions built on it reach the offscreen
    // too.
    PushOffscreenCanvas(&offscreen, fOwnDrawTools.get());
}

namespace {

// The clip is in canvas coordinates: a bitmap of 100 by 50 with its origin at (10, 20) gives 10,
// 20 to 110, 70.
CRegion WholeBitmap(const COffscreen& offscreen)
{
    const CIntSize size = offscreen.GetBitmap().GetSize();
    CRect rect(0.0f, 0.0f, float(size.width), float(size.height));
    rect.Offset(offscreen.GetOrigin());
    return CRegion(rect);
}

} // namespace

CDrawContext::CDrawContext(COffscreen& offscreen) : CDrawContext(offscreen, WholeBitmap(offscreen)) {}

CDrawContext::~CDrawContext()
{
    // Only an offscreen context has pushed an entry. The pop comes first because that entry points
    // to the draw tools freed next.
    if (fOwnDrawTools) {
        PopCanvas();
        fOwnDrawTools.reset();
    }
    fCurrentCanvasHolder.reset();
}

CPoint CDrawContext::GetOrigin() const
{
    TPoint origin;
    ThrowIfBrokkaFailure(fCanvas->GetOrigin(&origin));
    return CPoint(origin.x, origin.y);
}

void CDrawContext::FillRect(const CRect& rect, const CColor& colour)
{
    if (rect.IsEmpty())
        return;
    const TRect r = ToLibraryRect(rect);
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->FillRects(&r, 1, &c));
}

void CDrawContext::FillRects(const std::vector<CRect>& rects, const CColor& colour)
{
    std::vector<TRect> library;
    library.reserve(rects.size());
    for (const CRect& r : rects)
        library.push_back(ToLibraryRect(r));
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->FillRects(library.data(), uint32_t(library.size()), &c));
}

void CDrawContext::FillNonEmptyRects(const std::vector<CRect>& rects, const CColor& colour)
{
    std::vector<TRect> library;
    library.reserve(rects.size());
    for (const CRect& r : rects)
        if (!r.IsEmpty())
            library.push_back(ToLibraryRect(r));
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->FillRects(library.data(), uint32_t(library.size()), &c));
}

void CDrawContext::DrawLine(float x1, float y1, float x2, float y2, const CColor& colour, float penWidth)
{
    const TPoint points[2] = {{x1, y1}, {x2, y2}};
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->DrawLines(points, 1, &c, penWidth));
}

// Points are taken in pairs, each pair a separate line. Five points give 5 / 2 = 2 lines, and the
// last point is not used.
void CDrawContext::DrawLines(const std::vector<CPoint>& points, const CColor& colour, float penWidth)
{
    if (points.empty())
        return;
    static_assert(sizeof(CPoint) == sizeof(TPoint));
    std::vector<TPoint> library;
    library.reserve(points.size());
    for (const CPoint& p : points)
        library.push_back({p.x, p.y});
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->DrawLines(library.data(), uint32_t(points.size() / 2), &c, penWidth));
}

void CDrawContext::DrawSegments(const std::vector<std::array<float, 4>>& segments, const CColor& colour, float penWidth)
{
    if (segments.empty())
        return;
    std::vector<TPoint> library;
    library.reserve(segments.size() * 2);
    for (const auto& s : segments) {
        library.push_back({s[0], s[1]});
        library.push_back({s[2], s[3]});
    }
    const TColor c = ToLibraryColour(colour);
    ThrowIfBrokkaFailure(fCanvas->DrawLines(library.data(), uint32_t(segments.size()), &c, penWidth));
}

void CDrawContext::DrawImagePart(float x, float y, const CABCImage& image, float sourceLeft, float sourceTop,
                                 float width, float height)
{
    // The negated tests also turn away NaN.
    if (!(width > 0) || !(height > 0))
        return;
    // The fraction is dropped, so a width of 0.6 becomes 0 and nothing is drawn. The target
    // position keeps its fraction.
    const int32_t w = TruncateToInt32(width), h = TruncateToInt32(height);
    if (w <= 0 || h <= 0)
        return;
    image.DrawPart(*this, x, y, TruncateToInt32(sourceLeft), TruncateToInt32(sourceTop), uint32_t(w), uint32_t(h));
}

void CDrawContext::DrawImage(float x, float y, const CABCImage& image)
{
    const CIntSize size = image.GetSize();
    DrawImagePart(x, y, image, 0, 0, float(size.width), float(size.height));
}

void CDrawContext::DrawImageInRect(const CRect& rect, const CABCImage& image) { image.DrawInRect(*this, rect); }

void CDrawContext::DrawBitmap(float x, float y, const CBitmapID& id)
{
    // An id without an image draws nothing and raises no error.
    if (const CABCImage* image = FetchBitmap(id))
        DrawImage(x, y, *image);
}

void CDrawContext::DrawBitmapPart(float x, float y, const CBitmapID& id, float sourceLeft, float sourceTop, float width,
                                  float height)
{
    if (const CABCImage* image = FetchBitmap(id))
        DrawImagePart(x, y, *image, sourceLeft, sourceTop, width, height);
}

void CDrawContext::DrawBitmapInRect(const CRect& rect, const CBitmapID& id)
{
    if (const CABCImage* image = FetchBitmap(id))
        DrawImageInRect(rect, *image);
}

void CDrawContext::DrawTiledBitmap(const CRect& rect, const CBitmapID& id, const CPoint& origin)
{
    if (rect.IsEmpty())
        return;
    // Tiles at the edges reach beyond rect, and this clip cuts them off.
    CScopedClip clip(*this, rect);
    const CIntSize size = GetBitmapSize(id);
    const float w = float(size.width), h = float(size.height);
    // Prevents a division by zero below and loops whose step would not advance.
    if (!(w > 0) || !(h > 0))
        return;
    // Goes back to the tile edge at or before rect.left: with origin 0 and width 10, a left of 25
    // gives floor(2.5) = 2 and a start at 20. Floor matters for negative offsets: a left of -5
    // starts at -10, where truncation would give 0 and leave a gap.
    const float startX = origin.x + std::floor((rect.left - origin.x) / w) * w;
    const float startY = origin.y + std::floor((rect.top - origin.y) / h) * h;
    for (float y = startY; y < rect.bottom; y += h)
        for (float x = startX; x < rect.right; x += w)
            DrawBitmap(x, y, id);
}

void CDrawContext::ClipToRect(const CRect& rect)
{
    if (rect.IsEmpty())
        return;
    const TRect r = ToLibraryRect(rect);
    ThrowIfBrokkaFailure(fCanvas->ClipToRect(&r));
}

CRect CDrawContext::GetClipBounds() const
{
    // Draw tools, when present, answer with their own region; the canvas is asked only without
    // them.
    if (fDrawTools) {
        gdi::HRGN native = nullptr;
        const uint32_t code = fDrawTools->GetClipRegion(&native);
        if (code != NSSkarv::kSkarvSuccess)
            NSSkarvGlue::ThrowSkarvResult(code);
        return CRect(CRegion(native).GetBounds());
    }
    TRect bounds{};
    ThrowIfBrokkaFailure(fCanvas->GetClipBounds(&bounds));
    return CRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

// ---- CScopedClip ----

CScopedClip::CScopedClip(CDrawContext& context, const CRect& rect) : fCanvasState(*context.GetCanvas())
{
    context.ClipToRect(rect);
    const CRect bounds = context.GetClipBounds();
    // Less than one unit in either direction counts as empty, so bounds of 0.5 by 20 do.
    fIsEmpty = bounds.GetWidth() < 1 || bounds.GetHeight() < 1;
}

// ---- CDrawContextHDC ----

CDrawContextHDC::CDrawContextHDC(CDrawContext&) : fDeviceContextObject(GetCurrentDeviceContext())
{
    // The device context is that of the stack's top entry; the constructor's argument is not
    // consulted. Its object is a member so that it outlives each use of the handle here.
    fDeviceContext = GetDeviceContextHandle(*fDeviceContextObject);
    const CRectBase everything = ClipToRegionLimit(kEverythingRect);
    // GetClipRgn fills an existing region and leaves it alone when there is no clip (result 0).
    // Starting from the largest rectangle makes that case restore a clip that covers everything.
    fSavedClip = gdi::CreateRectRgn(int32_t(everything.left), int32_t(everything.top), int32_t(everything.right),
                                    int32_t(everything.bottom));
    if (gdi::GetClipRgn(fDeviceContext, fSavedClip) == -1) {
        // Deleted by hand, since the destructor does not run when the constructor throws.
        gdi::DeleteRgn(fSavedClip);
        NSCorvel::ThrowWithObjectType(std::exception());
    }
}

CDrawContextHDC::~CDrawContextHDC()
{
    // SelectClipRgn works on a copy, so the region can be deleted straight after. This body runs
    // before the member fDeviceContextObject is destroyed.
    gdi::SelectClipRgn(fDeviceContext, fSavedClip);
    gdi::DeleteRgn(fSavedClip);
}

} // namespace NSTrasko
