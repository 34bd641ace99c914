/*
 * Keeps a picture of fixed virtual size in a 32-bit bitmap and paints it into a view of another
 * size by averaging the virtual pixels that fall on each view pixel. CScaledView gathers the parts
 * to redraw in fDirty and invalidates the matching view area. The next Draw lets the look repaint
 * those parts in the kept bitmap, empties fDirty and then reduces the clipped area onto the
 * canvas. Invalidating and painting share the same integer mapping, so they agree on which pixels
 * belong together. A new virtual size drops the bitmap, and Draw makes another.
 */
#include "app/views/ScaledView.h"

#include "app/views/ViewDrawing.h"
#include "gui/graphics/DrawContext.h"

#include "framework/FrameworkErrors.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace NSTavorin {

using NSTrasko::CRect;

namespace {

constexpr uint32_t kAttributeA = 1351;
constexpr uint32_t kAttributeC = 4701;
constexpr uint32_t kActive = 6901, kInactive = 6900;

int64_t Scale(int64_t value, int64_t to, int64_t from) { return from > 0 ? value * to / from : 0; }

// The smallest v whose mapping v * to / from is not below the value.
int64_t ScaleUp(int64_t value, int64_t to, int64_t from)
{
    if (to <= 0)
        return 0;
    // Starts from value * from / to rounded up, then steps to the exact first hit. With 1000
    // virtual columns on 300 view columns, view column 1 gives (1000 + 299) / 300 = 4: column 4
    // maps to 1200 / 1000 = 1, column 3 still to 0.
    int64_t v = (value * from + to - 1) / to;
    while (v > 0 && Scale(v - 1, to, from) >= value)
        --v;
    while (Scale(v, to, from) < value)
        ++v;
    return v;
}

} // namespace

class CInternalScaledView final : public NSSkarvGlue::CABCView
{
public:
    CInternalScaledView(NSSkarvGlue::CABCView* parent, IScaledViewLook* look)
        : CABCView(parent, CRect(-1, -1, 0, 0), "CInternalScaledView"), fLook(look)
    {
        SetStateAttributeC(kAttributeC);
        SetStateAttributeA(kAttributeA);
    }

    void Draw(NSSkarv::IDrawTools* tools) override;

    // Not owned; it is called whenever the picture is repainted, so the look has to outlive that
    // use.
    IScaledViewLook* fLook;
    uint32_t fVirtualWidth{1};
    uint32_t fVirtualHeight{1};
    // Virtual coordinates, gathered between two draws.
    NSTrasko::CRegion fDirty;
    std::shared_ptr<NSTrasko::CVRAMBitmap> fBitmap;
};

void CInternalScaledView::Draw(NSSkarv::IDrawTools* tools)
{
    const CRect whole(0, 0, float(fVirtualWidth), float(fVirtualHeight));
    // A first draw or a changed virtual size: the new bitmap holds nothing yet, so the whole
    // picture replaces whatever was marked before.
    if (!fBitmap) {
        fBitmap = NSTrasko::CVRAMBitmap::Create32(fVirtualWidth, fVirtualHeight);
        fDirty = NSTrasko::CRegion(whole);
    }
    NSTrasko::CRegion dirty = fDirty;
    dirty.Intersect(whole);
    if (!dirty.IsEmpty()) {
        // The offscreen ends with this block, before the bitmap's pixels are locked for reading.
        NSTrasko::COffscreen offscreen(*fBitmap, NSTrasko::CPoint(0, 0));
        NSTrasko::CDrawContext offscreenContext(offscreen, dirty);
        fLook->Draw(offscreenContext);
    }
    // Emptied after the look has drawn, so an exception there leaves the area marked for the next
    // draw.
    fDirty = NSTrasko::CRegion();

    CViewDrawingScope scope(tools);
    NSTrasko::CDrawContext context(tools);
    const CRect bounds = GetBounds();
    CRect clip = context.GetClipBounds();
    clip.left = std::max(clip.left, bounds.left);
    clip.top = std::max(clip.top, bounds.top);
    clip.right = std::min(clip.right, bounds.right);
    clip.bottom = std::min(clip.bottom, bounds.bottom);
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    const uint32_t W = uint32_t(bounds.GetWidth());
    const uint32_t H = uint32_t(bounds.GetHeight());
    const CRect local(clip.left - bounds.left, clip.top - bounds.top, clip.right - bounds.left,
                      clip.bottom - bounds.top);
    // Both edges round up, which yields exactly the virtual pixels that map into the clip. A pixel
    // at the clip's border is therefore averaged over its full set even in a partial repaint.
    const CRect source = CScaledView::ViewToVirtual(local, W, H, fVirtualWidth, fVirtualHeight);

    // Only 32-bit pictures on both sides: other depths would be read and written at the wrong size.
    NSTrasko::CConstLockedVRAMPixels sourcePixels(*fBitmap);
    if (sourcePixels.GetInfo().fBitsPerPixel != 32)
        NSTrasko::NSFrameworkErrors::ThrowUnsupportedFormat();
    uint32_t code = 0;
    std::unique_ptr<NSBrokka::IPixelLock> target(context.GetCanvas()->LockPixels(&code));
    NSBrokka::TBrokkaBitmapInfo info{};
    uint32_t* targetPixels = nullptr;
    if (!target || target->GetInfo(&info) != NSBrokka::kBrokkaOK || info.bitsPerPixel != 32 ||
        target->GetPixels32(&targetPixels) != NSBrokka::kBrokkaOK)
        NSTrasko::NSFrameworkErrors::ThrowUnsupportedFormat();
    NSBrokka::TPoint origin{};
    context.GetCanvas()->GetOrigin(&origin);

    const int64_t firstColumn = int64_t(local.left);
    const int64_t lastColumn = int64_t(local.right); // exclusive
    struct TSum
    {
        uint32_t red, green, blue, count;
    };
    std::vector<TSum> sums(size_t(std::max<int64_t>(lastColumn - firstColumn, 0)));
    // Lies outside the clip, so the first writeRow call returns without writing.
    int64_t row = -1;
    const auto writeRow = [&] {
        if (row < int64_t(local.top) || row >= int64_t(local.bottom))
            return;
        const int64_t y = int64_t(bounds.top) + row - int64_t(origin.y);
        if (y < 0 || y >= int64_t(info.height))
            return;
        uint8_t* line = reinterpret_cast<uint8_t*>(targetPixels) + size_t(y) * info.bytesPerRow;
        for (size_t i = 0; i < sums.size(); ++i) {
            const TSum& sum = sums[i];
            const int64_t x = int64_t(bounds.left) + firstColumn + int64_t(i) - int64_t(origin.x);
            // When the view is larger than the picture, some view pixels receive nothing: 100
            // columns on 300 reach only columns 0, 3, 6 and so on. Those keep the canvas content,
            // and the division below never sees a zero count.
            if (sum.count == 0 || x < 0 || x >= int64_t(info.width))
                continue;
            uint8_t* pixel = line + 4 * size_t(x);
            // The order in memory is blue, green, red; the fourth byte is left as it was.
            pixel[0] = uint8_t(sum.blue / sum.count);
            pixel[1] = uint8_t(sum.green / sum.count);
            pixel[2] = uint8_t(sum.red / sum.count);
        }
    };
    for (int64_t sy = int64_t(source.top); sy < int64_t(source.bottom); ++sy) {
        const int64_t viewRow = Scale(sy, H, fVirtualHeight);
        // Virtual rows of one view row follow each other, so a single line of sums is enough: it
        // is written out and cleared when the view row changes.
        if (viewRow != row) {
            writeRow();
            std::fill(sums.begin(), sums.end(), TSum{0, 0, 0, 0});
            row = viewRow;
        }
        const uint32_t* pixels = sourcePixels.GetRow32(uint32_t(sy));
        for (int64_t sx = int64_t(source.left); sx < int64_t(source.right); ++sx) {
            const int64_t column = Scale(sx, W, fVirtualWidth) - firstColumn;
            if (column < 0 || column >= int64_t(sums.size()))
                continue;
            const uint32_t p = pixels[sx];
            TSum& sum = sums[size_t(column)];
            sum.red += (p >> 16) & 0xFF;
            sum.green += (p >> 8) & 0xFF;
            sum.blue += p & 0xFF;
            ++sum.count;
        }
    }
    // The loop writes a row on reaching the next one, so the last row is still waiting here.
    writeRow();
}

CScaledView::CScaledView(NSSkarvGlue::CABCView* parent, IScaledViewLook* look)
    : fView(NSSkarvGlue::AdoptView(new CInternalScaledView(parent, look)))
{}

CScaledView::~CScaledView() = default;

NSSkarvGlue::CABCView* CScaledView::GetView() const { return fView.get(); }

void CScaledView::SetFrame(const CRect& frame) { fView->MoveAndResize(frame); }

CRect CScaledView::GetFrame(CRect& out) const { return out = fView->GetBounds(); }

void CScaledView::SetVirtualSize(uint32_t width, uint32_t height)
{
    if (fView->fBitmap && fView->fVirtualWidth == width && fView->fVirtualHeight == height)
        return;
    fView->fBitmap.reset();
    fView->fVirtualWidth = width;
    fView->fVirtualHeight = height;
    fView->Invalidate();
}

void CScaledView::InvalidateAll()
{
    fView->fDirty = NSTrasko::CRegion(CRect(0, 0, float(fView->fVirtualWidth), float(fView->fVirtualHeight)));
    fView->Invalidate();
}

void CScaledView::InvalidateVirtualRect(const CRect& rect)
{
    fView->fDirty.Union(rect);
    const CRect bounds = fView->GetBounds();
    CRect area = VirtualToView(rect, uint32_t(bounds.GetWidth()), uint32_t(bounds.GetHeight()), fView->fVirtualWidth,
                               fView->fVirtualHeight);
    area.Offset(bounds.left, bounds.top);
    fView->InvalidateRect(area);
}

void CScaledView::SetActive(bool active) { fView->SetStateAttributeB(active ? kActive : kInactive); }

CRect CScaledView::VirtualToView(const CRect& rect, uint32_t W, uint32_t H, uint32_t VW, uint32_t VH)
{
    const int64_t l = int64_t(rect.left), t = int64_t(rect.top), r = int64_t(rect.right), b = int64_t(rect.bottom);
    int64_t right = Scale(r, W, VW);
    // The right edge is exclusive, so the column of the last virtual pixel must lie below it. With
    // 1000 columns on 300, the rect 4 to 5 maps to 1 and 1, which would be empty; as column 4 also
    // lands on 1, right becomes 2. For 9 to 10 the edges are 2 and 3 and need no widening.
    if (Scale(r - 1, W, VW) == right)
        ++right;
    int64_t bottom = Scale(b, H, VH);
    if (Scale(b - 1, H, VH) == bottom)
        ++bottom;
    return CRect(float(Scale(l, W, VW)), float(Scale(t, H, VH)), float(right), float(bottom));
}

CRect CScaledView::ViewToVirtual(const CRect& rect, uint32_t W, uint32_t H, uint32_t VW, uint32_t VH)
{
    return CRect(float(ScaleUp(int64_t(rect.left), W, VW)), float(ScaleUp(int64_t(rect.top), H, VH)),
                 float(ScaleUp(int64_t(rect.right), W, VW)), float(ScaleUp(int64_t(rect.bottom), H, VH)));
}

} // namespace NSTavorin
