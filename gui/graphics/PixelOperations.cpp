/*
 * Works directly on the pixels of CVRAMBitmap objects: fading, recolouring, copying, rotating and
 * keying out a background. Most operations need 32-bit pixels, with alpha in the top byte and red,
 * green and blue below it, and throw for other depths. Colours are compared without alpha. Simple
 * changes go through ForEachPixel, while block copies are clipped to both bitmaps and read from a
 * copy when source and target are the same.
 */
#include "gui/graphics/PixelOperations.h"

#include "gui/graphics/DrawContext.h"

#include "framework/FrameworkErrors.h"

#include "base/FailureCodes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace NSTrasko {

namespace {

// Masks alpha out, so pixels of one colour match whatever their opacity.
constexpr uint32_t kColourBits = 0x00FFFFFF;
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;

uint32_t ColourOf(const TRGBTriple& c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }

TRGBTriple TripleOf(uint32_t pixel) { return {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)}; }

void Require32(const CVRAMBitmap& bitmap)
{
    if (bitmap.GetInfo().fBitsPerPixel != 32)
        NSFrameworkErrors::ThrowUnsupportedFormat();
}

// Calls change(pixel) for every pixel of a 32-bit bitmap.
template <typename Change>
void ForEachPixel(CVRAMBitmap& bitmap, Change&& change)
{
    // Checked before locking, because the loop treats each row as 32-bit values.
    Require32(bitmap);
    CLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    for (uint32_t y = 0; y < info.fHeight; ++y) {
        uint32_t* row = pixels.GetRow32(y);
        for (uint32_t x = 0; x < info.fWidth; ++x)
            row[x] = change(row[x]);
    }
}

// The part of a width x height block at (x, y) that lies inside a w x h bitmap, as the offsets
// of its first row and column and its size. False when nothing is left.
struct TBlock
{
    // Held in 64 bits so that adding offsets and sizes given as 32-bit values cannot overflow.
    int64_t sx, sy, tx, ty, width, height;
};

bool ClipBlock(TBlock& b, const CBitmapInfo& source, const CBitmapInfo& target)
{
    auto clip = [](int64_t& s, int64_t& t, int64_t& n, int64_t sourceLimit, int64_t targetLimit) {
        // Skips what lies before either bitmap, moving both starts together to keep the pixels
        // paired. With s = -3, t = 2, n = 10 and limits 20 and 8, lead is 3, s becomes 0, t 5 and
        // n 7, which the target then cuts to 3.
        const int64_t lead = std::max<int64_t>({0, -s, -t});
        s += lead;
        t += lead;
        n -= lead;
        n = std::min({n, sourceLimit - s, targetLimit - t});
    };
    clip(b.sx, b.tx, b.width, source.fWidth, target.fWidth);
    clip(b.sy, b.ty, b.height, source.fHeight, target.fHeight);
    // A negative size given by the caller ends here too.
    return b.width > 0 && b.height > 0;
}

} // namespace

std::shared_ptr<CVRAMBitmap> CreateFadedBitmap(const CVRAMBitmap& source, uint8_t alpha)
{
    const CBitmapInfo& info = source.GetInfo();
    std::shared_ptr<CVRAMBitmap> faded = CVRAMBitmap::CreateRGBA(info.fWidth, info.fHeight);
    // These pixels have an alpha of their own, which is scaled: 128 faded by 128 gives 64. The
    // colour bits are kept as they are, not multiplied by alpha.
    if (info.fBitsPerPixel == 32) {
        CConstLockedVRAMPixels from(source);
        CLockedVRAMPixels to(*faded);
        for (uint32_t y = 0; y < info.fHeight; ++y) {
            const uint32_t* s = from.GetRow32(y);
            uint32_t* d = to.GetRow32(y);
            for (uint32_t x = 0; x < info.fWidth; ++x)
                d[x] = (((s[x] >> 24) * alpha / 255) << 24) | (s[x] & kColourBits);
        }
        return faded;
    }
    {
        // Other depths are converted by drawing. The scope ends the drawing objects before the
        // pixels are locked below.
        COffscreen offscreen(*faded, CPoint(0, 0));
        CDrawContext context(offscreen);
        source.DrawPart(context, 0, 0, 0, 0, info.fWidth, info.fHeight);
    }
    // Replaces the alpha of every pixel after the drawing, so the result is evenly faded.
    const uint32_t a = uint32_t(alpha) << 24;
    ForEachPixel(*faded, [a](uint32_t p) { return a | (p & kColourBits); });
    return faded;
}

void BlendPixelsExcept(CVRAMBitmap& bitmap, const TRGBTriple& key, const TRGBTriple& colour)
{
    const uint32_t keyBits = ColourOf(key);
    ForEachPixel(bitmap, [&](uint32_t p) {
        // Key pixels stay untouched; the others get the mean of each channel, rounded down, so 200
        // and 101 give 150.
        if ((p & kColourBits) == keyBits)
            return p;
        const TRGBTriple c = TripleOf(p);
        const TRGBTriple mixed{uint8_t((c.red + colour.red) / 2), uint8_t((c.green + colour.green) / 2),
                               uint8_t((c.blue + colour.blue) / 2)};
        return (p & 0xFF000000u) | ColourOf(mixed);
    });
}

void ReplaceColour(CVRAMBitmap& bitmap, const TRGBTriple& newColour, const TRGBTriple& oldColour)
{
    const uint32_t from = ColourOf(oldColour), to = ColourOf(newColour);
    // The old alpha is carried over, so a transparent pixel changes colour but stays transparent.
    ForEachPixel(bitmap, [&](uint32_t p) { return (p & kColourBits) == from ? (p & 0xFF000000u) | to : p; });
}

TRGBTriple GetBottomLeftColour(const CVRAMBitmap& bitmap)
{
    // Comes before the empty test, so a wrong depth throws even for a bitmap without pixels.
    Require32(bitmap);
    const CBitmapInfo& info = bitmap.GetInfo();
    if (info.fWidth == 0 || info.fHeight == 0)
        return {0, 0, 0};
    CConstLockedVRAMPixels pixels(bitmap);
    // Rows count from the top, so the last one is the bottom; an empty bitmap has returned black
    // by now.
    return TripleOf(pixels.GetRow32(info.fHeight - 1)[0]);
}

void ReplaceBackgroundColour(CVRAMBitmap& bitmap, const TRGBTriple& newColour)
{
    // The colour is read before anything changes, and it is replaced wherever it occurs, not only
    // where it touches the border.
    ReplaceColour(bitmap, newColour, GetBottomLeftColour(bitmap));
}

void ClearPixels(CVRAMBitmap& bitmap)
{
    // Works for any depth since it clears whole rows of bytes: 32-bit pixels become transparent
    // black, 8-bit pixels index 0.
    CLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    for (uint32_t y = 0; y < info.fHeight; ++y)
        std::memset(pixels.GetRowAddress(y), 0, size_t(info.fBytesPerRow));
}

void FillColour(CVRAMBitmap& bitmap, const TRGBTriple& colour)
{
    const uint32_t bits = ColourOf(colour);
    // Alpha is kept, so filling a cleared bitmap sets its colour but leaves it transparent.
    ForEachPixel(bitmap, [bits](uint32_t p) { return (p & 0xFF000000u) | bits; });
}

void CopyPixels(const CVRAMBitmap& source, int32_t sourceX, int32_t sourceY, CVRAMBitmap& target, int32_t targetX,
                int32_t targetY, int32_t width, int32_t height)
{
    Require32(source);
    Require32(target);
    TBlock b{sourceX, sourceY, targetX, targetY, width, height};
    // Clipping first avoids copying a whole bitmap when no pixel would move.
    if (!ClipBlock(b, source.GetInfo(), target.GetInfo()))
        return;
    if (&source == &target) {
        // Through a copy, so overlapping blocks read what was there before.
        const CVRAMBitmap copy(source);
        // The source is now a different object, so this call goes no deeper. It takes the
        // unclipped arguments and clips them again to the same block.
        CopyPixels(copy, sourceX, sourceY, target, targetX, targetY, width, height);
        return;
    }
    CConstLockedVRAMPixels from(source);
    CLockedVRAMPixels to(target);
    for (int64_t r = 0; r < b.height; ++r)
        std::memcpy(to.GetRow32(uint32_t(b.ty + r)) + b.tx, from.GetRow32(uint32_t(b.sy + r)) + b.sx,
                    size_t(b.width) * 4);
}

std::unique_ptr<CVRAMBitmap> CopyRectToNewBitmap(const CVRAMBitmap& source, const CRect& rect)
{
    const int32_t width = std::max(0, TruncateToInt32(rect.GetWidth()));
    const int32_t height = std::max(0, TruncateToInt32(rect.GetHeight()));
    // Negative sizes were raised to 0 above, as the conversion to unsigned would make them huge.
    // Areas outside the source keep what Create32 put there.
    std::unique_ptr<CVRAMBitmap> copy = CVRAMBitmap::Create32(uint32_t(width), uint32_t(height));
    CopyPixels(source, TruncateToInt32(rect.left), TruncateToInt32(rect.top), *copy, 0, 0, width, height);
    return copy;
}

void CopyPixelsRotated(const CVRAMBitmap& source, int32_t sourceX, int32_t sourceY, CVRAMBitmap& target,
                       int32_t targetX, int32_t targetY, int32_t width, int32_t height)
{
    Require32(source);
    Require32(target);
    const CBitmapInfo& s = source.GetInfo();
    const CBitmapInfo& t = target.GetInfo();
    // A turned block in the same bitmap would overwrite pixels still to be read.
    const std::unique_ptr<CVRAMBitmap> copy = &source == &target ? std::make_unique<CVRAMBitmap>(source) : nullptr;
    CConstLockedVRAMPixels from(copy ? *copy : source);
    CLockedVRAMPixels to(target);
    for (int64_t i = 0; i < height; ++i)
        for (int64_t j = 0; j < width; ++j) {
            const int64_t sx = sourceX + j, sy = sourceY + i;
            // A quarter turn counterclockwise: source rows become target columns and the last
            // source column the top row. In a block 3 wide and 2 high, the pixel at column 2, row
            // 0 lands at 0, 0, and the one at column 0, row 1 at column 1, row 2.
            const int64_t tx = targetX + i, ty = targetY + width - 1 - j;
            // Tested pixel by pixel because the axes are swapped, which ClipBlock does not handle.
            if (sx < 0 || sy < 0 || sx >= s.fWidth || sy >= s.fHeight || tx < 0 || ty < 0 || tx >= t.fWidth ||
                ty >= t.fHeight)
                continue;
            to.GetRow32(uint32_t(ty))[tx] = from.GetRow32(uint32_t(sy))[sx];
        }
}

std::unique_ptr<CVRAMBitmap> RotateBitmap(const CVRAMBitmap& source)
{
    const CBitmapInfo& info = source.GetInfo();
    // Width and height change places so that the turned picture fits exactly.
    std::unique_ptr<CVRAMBitmap> rotated = CVRAMBitmap::CreateRGBA(info.fHeight, info.fWidth);
    CopyPixelsRotated(source, 0, 0, *rotated, 0, 0, int32_t(info.fWidth), int32_t(info.fHeight));
    return rotated;
}

std::unique_ptr<CVRAMBitmap> MakeBackgroundTransparent(const CVRAMBitmap& source)
{
    // Also rejects sources that are not 32-bit, before the rows are read as such.
    const uint32_t key = ColourOf(GetBottomLeftColour(source));
    const CBitmapInfo& info = source.GetInfo();
    std::unique_ptr<CVRAMBitmap> result = CVRAMBitmap::CreateRGBA(info.fWidth, info.fHeight);
    CConstLockedVRAMPixels from(source);
    CLockedVRAMPixels to(*result);
    for (uint32_t y = 0; y < info.fHeight; ++y) {
        const uint32_t* s = from.GetRow32(y);
        uint32_t* d = to.GetRow32(y);
        // The background colour becomes transparent wherever it occurs; everything else turns
        // fully opaque, whatever alpha it had.
        for (uint32_t x = 0; x < info.fWidth; ++x)
            d[x] = (s[x] & kColourBits) == key ? kTransparentWhite : 0xFF000000u | (s[x] & kColourBits);
    }
    return result;
}

void OffsetPaletteIndexes(CVRAMBitmap& bitmap)
{
    if (bitmap.GetInfo().fBitsPerPixel != 8)
        NSFrameworkErrors::ThrowUnsupportedFormat();
    CLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    // Wraps as a byte, so 250 becomes 4. Each call shifts again, so it must run once per bitmap.
    for (uint32_t y = 0; y < info.fHeight; ++y) {
        uint8_t* row = pixels.GetRowAddress(y);
        for (uint32_t x = 0; x < info.fWidth; ++x)
            row[x] = uint8_t(row[x] + 10);
    }
}

std::shared_ptr<CVRAMBitmap> CreateRGBAFromBytes(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height)
{
    // Computed in 64 bits and checked before the bitmap is made; surplus bytes are ignored.
    if (uint64_t(bytes.size()) < uint64_t(width) * height * 4)
        NSCorvel::ThrowWithObjectType(std::out_of_range("vector"));
    std::shared_ptr<CVRAMBitmap> bitmap = CVRAMBitmap::CreateRGBA(width, height);
    CLockedVRAMPixels pixels(*bitmap);
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = pixels.GetRow32(y);
        for (uint32_t x = 0; x < width; ++x) {
            // Bytes come as red, green, blue, alpha without row padding: 10 20 30 FF in hex
            // becomes 0xFF102030.
            const uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
            row[x] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    return bitmap;
}

std::unique_ptr<CVRAMBitmap> RenderTo32BitBitmap(const CABCImage& image)
{
    const CIntSize size = image.GetSize();
    std::unique_ptr<CVRAMBitmap> bitmap = CVRAMBitmap::Create32(size.width, size.height);
    // The context draws on the offscreen, so it is declared after it and destroyed before it.
    COffscreen offscreen(*bitmap, CPoint(0, 0));
    CDrawContext context(offscreen);
    context.DrawImage(0, 0, image);
    return bitmap;
}

} // namespace NSTrasko
