// What every piece of drawing code receives: a drawing context over the canvas of a window
// being drawn or of an offscreen bitmap, with clips and access to the native device context.
#pragma once

#include "gui/graphics/CRegion.h"

#include "bindings/codes/BrokkaFailureCodes.h"

#include "framework/CColor.h"
#include "framework/CPoint.h"
#include "framework/CRect.h"

#include "platform/brokka/Brokka.h"
#include "platform/skarv/Skarv.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class CABCImage;
class CBitmapID;
class CBrokkaCanvas;
class CFontSpec;
class CVRAMBitmap;

// Text alignments of the pixel library.
enum ETextAlignment : uint32_t {
    kTextAlignLeft = NSBrokka::kAlignLeft,
    kTextAlignCentre = NSBrokka::kAlignCentre,
    kTextAlignRight = NSBrokka::kAlignRight,
};

// A canvas over an in-memory bitmap; the origin is the canvas coordinate of its top-left pixel.
class COffscreen
{
public:
    COffscreen(CVRAMBitmap& bitmap, const CPoint& origin);
    COffscreen(const COffscreen&) = delete;
    COffscreen& operator=(const COffscreen&) = delete;
    virtual ~COffscreen();

    CVRAMBitmap& GetBitmap() const { return fBitmap; }
    NSBrokka::ICanvas* GetCanvas() const { return fCanvas.get(); }
    CPoint GetOrigin() const;

private:
    CVRAMBitmap& fBitmap;
    std::shared_ptr<NSBrokka::ICanvas> fCanvas;
};

// The program's own draw tools over an offscreen, as the window library's are over a window.
// The offscreen's canvas is clipped to the bounds of the clip region while they live.
class COffscreenDrawTools final : public NSSkarv::IDrawTools
{
public:
    COffscreenDrawTools(COffscreen& offscreen, const CRegion& clip);
    COffscreenDrawTools(const COffscreenDrawTools&) = delete;
    COffscreenDrawTools& operator=(const COffscreenDrawTools&) = delete;
    ~COffscreenDrawTools();

    uint32_t GetClipRegion(gdi::HRGN* region) override;
    uint32_t BeginDeviceContext(gdi::HDC* context) override;
    uint32_t EndDeviceContext() override;
    uint32_t BeginPixelAccess(NSSkarv::TPixelAccess* access) override;
    uint32_t EndPixelAccess() override;

private:
    COffscreen& fOffscreen;
    CRegion fClip;
    std::unique_ptr<NSBrokka::IPixelLock> fPixelLock;
    std::unique_ptr<NSBrokka::IDeviceContext> fDeviceContext;
    CScopedCanvasState fCanvasState;
};

class CDrawContext
{
public:
    // A window's context inside a draw call-back: draws on the current canvas of the stack.
    explicit CDrawContext(NSSkarv::IDrawTools* drawTools);
    // An offscreen's context, current on the canvas stack for its life.
    CDrawContext(COffscreen& offscreen, const CRegion& clip);
    // The same, clipped to the whole bitmap.
    explicit CDrawContext(COffscreen& offscreen);
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;
    ~CDrawContext();

    NSSkarv::IDrawTools* GetDrawTools() const { return fDrawTools; }
    NSBrokka::ICanvas* GetCanvas() const { return fCanvas; }
    CPoint GetOrigin() const;

    void FillRect(const CRect& rect, const CColor& colour);
    void FillRects(const std::vector<CRect>& rects, const CColor& colour);
    void FillNonEmptyRects(const std::vector<CRect>& rects, const CColor& colour);
    void DrawLine(float x1, float y1, float x2, float y2, const CColor& colour, float penWidth);
    // Points taken in pairs; an odd last point is left out.
    void DrawLines(const std::vector<CPoint>& points, const CColor& colour, float penWidth);
    // Segments of (x1, y1, x2, y2).
    void DrawSegments(const std::vector<std::array<float, 4>>& segments, const CColor& colour, float penWidth);

    void DrawImagePart(float x, float y, const CABCImage& image, float sourceLeft, float sourceTop, float width,
                       float height);
    void DrawImage(float x, float y, const CABCImage& image);
    void DrawImageInRect(const CRect& rect, const CABCImage& image);
    // By bitmap ID: an ID that names no picture draws nothing.
    void DrawBitmap(float x, float y, const CBitmapID& id);
    void DrawBitmapPart(float x, float y, const CBitmapID& id, float sourceLeft, float sourceTop, float width,
                        float height);
    void DrawBitmapInRect(const CRect& rect, const CBitmapID& id);
    // Tiles the rectangle with the bitmap, the tiles aligned on the origin.
    void DrawTiledBitmap(const CRect& rect, const CBitmapID& id, const CPoint& origin);

    void ClipToRect(const CRect& rect);
    // The bounds of the draw tools' clip area (clips set with ClipToRect play no part).
    CRect GetClipBounds() const;

    // Text; (x, y) is the start of the baseline.
    void DrawTextAt(float x, float y, const std::u16string& text, const CFontSpec& font, const CColor& colour);
    // Laid out by the library, wrapped at the rectangle's width.
    void DrawTextInRect(const CRect& rect, const std::u16string& text, const CFontSpec& font, uint32_t alignment,
                        const CColor& colour);
    // One line centred vertically by the font's metrics; mode 0 draws it whole, 1 shortens it at
    // the end when too wide, 2 in the middle.
    void DrawText(const CRect& rect, const std::u16string& text, uint32_t alignment, uint32_t mode,
                  const CFontSpec& font, const CColor& colour);

private:
    std::shared_ptr<CBrokkaCanvas> fCurrentCanvasHolder;
    COffscreen* fOffscreen{nullptr};
    std::unique_ptr<COffscreenDrawTools> fOwnDrawTools;
    NSSkarv::IDrawTools* fDrawTools{nullptr};
    NSBrokka::ICanvas* fCanvas{nullptr};
};

// Clips a context to a rectangle for the life of the object.
class CScopedClip
{
public:
    CScopedClip(CDrawContext& context, const CRect& rect);
    CScopedClip(const CScopedClip&) = delete;
    CScopedClip& operator=(const CScopedClip&) = delete;

    // Whether the context's clip bounds are less than a pixel wide or high.
    bool IsEmpty() const { return fIsEmpty; }

private:
    CScopedCanvasState fCanvasState;
    bool fIsEmpty{false};
};

// The native device context of the current canvas, its clip put back afterwards.
class CDrawContextHDC
{
public:
    explicit CDrawContextHDC(CDrawContext& context);
    CDrawContextHDC(const CDrawContextHDC&) = delete;
    CDrawContextHDC& operator=(const CDrawContextHDC&) = delete;
    ~CDrawContextHDC();

    gdi::HDC GetHandle() const { return fDeviceContext; }

private:
    std::unique_ptr<NSBrokka::IDeviceContext> fDeviceContextObject;
    gdi::HDC fDeviceContext{nullptr};
    gdi::HRGN fSavedClip{nullptr};
};

// Colour as the pixel library takes it.
inline NSBrokka::TColor ToLibraryColour(const CColor& colour)
{
    return {colour.red, colour.green, colour.blue, colour.alpha};
}
inline NSBrokka::TRect ToLibraryRect(const CRectBase& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// A float truncated toward zero, saturated to 32 bits (NaN gives 0).
int32_t TruncateToInt32(float value);

} // namespace NSTrasko
