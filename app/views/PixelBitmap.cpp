#include "app/views/PixelBitmap.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using NSTrasko::CColor;
using NSTrasko::CRect;

CPixelBitmap::CPixelBitmap(uint32_t width, uint32_t height)
    : fBitmap(NSTrasko::CVRAMBitmap::CreateRGBA(width, height)), fWidth(width), fHeight(height)
{}

CPixelBitmap::~CPixelBitmap() { CloseAccess(); }

void CPixelBitmap::BeginDrawing()
{
    if (fDrawingCount == 0 && !fAccess) {
        fAccess = std::make_unique<NSTrasko::CLockedVRAMPixels>(*fBitmap);
        fPixels = fAccess->GetRowAddress(0);
        fStride = uint32_t(fAccess->GetInfo().fBytesPerRow);
    }
    ++fDrawingCount;
}

void CPixelBitmap::CloseAccess()
{
    fAccess.reset();
    fPixels = nullptr;
}

void CPixelBitmap::Fill(const CColor& colour)
{
    CPixelBitmapDrawing drawing(*this);
    drawing.FillBitmapRect(CRect(0, 0, float(fWidth), float(fHeight)), colour);
}

void CPixelBitmap::Clear()
{
    CPixelBitmapDrawing drawing(*this);
    for (uint32_t y = 0; y < fHeight; ++y)
        std::fill_n(drawing.GetRowAddress(y), size_t(fWidth) * 4, uint8_t(0));
}

void CPixelBitmap::DrawAt(NSTrasko::CDrawContext& context, float x, float y)
{
    CloseAccess();
    context.DrawImage(x, y, *fBitmap);
}

void CPixelBitmap::DrawPartAt(NSTrasko::CDrawContext& context, float x, float y, const CRect& source)
{
    CloseAccess();
    context.DrawImagePart(x, y, *fBitmap, source.left, source.top, source.GetWidth(), source.GetHeight());
}

void CPixelBitmap::DrawInRect(NSTrasko::CDrawContext& context, const CRect& rect)
{
    CloseAccess();
    context.DrawImageInRect(rect, *fBitmap);
}

CPixelBitmapDrawing::CPixelBitmapDrawing(CPixelBitmap& bitmap) : fBitmap(bitmap)
{
    fBitmap.BeginDrawing();
    fStride = fBitmap.fStride;
}

void CPixelBitmapDrawing::SetPixel(uint32_t x, uint32_t y, const CColor& colour)
{
    *reinterpret_cast<uint32_t*>(GetPixelAddress(x, y)) = PackPixel(colour);
}

uint32_t CPixelBitmapDrawing::GetPixel(uint32_t x, uint32_t y) const
{
    return *reinterpret_cast<const uint32_t*>(GetPixelAddress(x, y));
}

void CPixelBitmapDrawing::FillBitmapRect(const CRect& rect, const CColor& colour)
{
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

void DrawColumnSpan(uint32_t x, float y1, float y2, const CColor& colour, CPixelBitmapDrawing& drawing)
{
    if (y1 > y2)
        std::swap(y1, y2);
    const uint32_t height = drawing.GetHeight();
    int64_t top = int64_t(y1);
    float coverTop = 1.0f - (y1 - float(top));
    if (top >= int64_t(height)) {
        coverTop = 0;
        top -= 1;
    }
    int64_t bottom = int64_t(y2);
    float coverBottom = y2 - float(bottom);
    if (bottom >= int64_t(height)) {
        coverBottom = 1;
        bottom -= 1;
    }
    const float a = colour.alpha;
    const auto withAlpha = [&](float alpha) {
        return CColor(colour.red, colour.green, colour.blue, uint8_t(std::clamp(alpha, 0.0f, 255.0f)));
    };
    if (bottom != top) {
        drawing.SetPixel(x, uint32_t(top), withAlpha(a * coverTop));
        const uint32_t full = PackPixel(colour);
        for (int64_t y = top + 1; y < bottom; ++y)
            *reinterpret_cast<uint32_t*>(drawing.GetPixelAddress(x, uint32_t(y))) = full;
        drawing.SetPixel(x, uint32_t(bottom), withAlpha(a * coverBottom));
    } else {
        drawing.SetPixel(x, uint32_t(top), withAlpha((coverBottom + coverTop - 1) * a));
    }
}

// ---- Frames from nine pictures

namespace {

constexpr uint32_t kNoPiece = 9;

struct TPlacement
{
    uint32_t piece{kNoPiece};
    CRect rect;
};
using TLayout = std::array<TPlacement, 9>;

enum EEdge : uint32_t { kLeftEdge = 0, kTopEdge = 1, kRightEdge = 2, kBottomEdge = 3 };
constexpr uint32_t kEdgePieces[4][3] = {{0, 3, 8}, {0, 1, 2}, {2, 5, 6}, {8, 7, 6}};

bool IsVertical(uint32_t edge) { return edge == kLeftEdge || edge == kRightEdge; }

NSTrasko::CIntSize PieceSize(const TFrameBitmaps& set, uint32_t piece) { return NSTrasko::GetBitmapSize(set[piece]); }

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
    if (!set[middle].IsNone() && strip.GetWidth() > 0 && strip.GetHeight() > 0)
        layout[middle] = {middle, strip};
}

// Copies from the picture's top-left along the one side that matches its size; nothing otherwise.
void TileBitmap(NSTrasko::CDrawContext& context, const CRect& rect, const NSTrasko::CBitmapID& id)
{
    const NSTrasko::CIntSize size = NSTrasko::GetBitmapSize(id);
    const float bw = float(size.width);
    const float bh = float(size.height);
    if (bw <= 0 || bh <= 0)
        return;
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
    LayoutEdge(layout, r.right - GetEdgeThickness(kRightEdge, set), r.top, h, kRightEdge, set);
    LayoutEdge(layout, r.left, r.bottom - GetEdgeThickness(kBottomEdge, set), w, kBottomEdge, set);
    if (!set[4].IsNone()) {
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
