/*
 * Implements the bitmap, the pixel lock and the device-context wrapper behind the library's
 * interfaces. Create validates a request and builds a zeroed pixel buffer, and Target describes
 * that buffer as a plain view of raw pointers. Both lock calls pass such a view to a CPixelLock,
 * which checks depth and write permission before giving out a typed pointer. The view does not own
 * the pixels, so a bitmap has to outlive its locks.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <cmath>
#include <cstring>
#include <new>

namespace NSBrokka {

CBitmap* CBitmap::Create(const TSize* size, uint32_t bitsPerPixel, bool hasAlpha, const uint8_t* palette1024,
                         uint32_t* code)
{
    auto fail = [code](uint32_t c) -> CBitmap* {
        if (code)
            *code = c;
        return nullptr;
    };
    // The range test comes before the conversion to integers because converting a NaN or an
    // out-of-range float is undefined. Zero is accepted and gives an empty bitmap.
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height) || size->width < 0 || size->height < 0 ||
        size->width > float(kMaxBitmapSide) || size->height > float(kMaxBitmapSide))
        return fail(kBrokkaInvalidArgument);
    if (bitsPerPixel == 8 && !palette1024)
        return fail(kBrokkaInvalidArgument);
    // Fractions are dropped, so a width of 10.7 makes 10 pixels.
    const uint32_t width = uint32_t(size->width), height = uint32_t(size->height);
    // Rows are padded to four bytes.
    const uint64_t bytesPerRow = (uint64_t(width) * bitsPerPixel / 8 + 3) & ~uint64_t(3);
    // The product is formed in 64 bits, so it cannot wrap before the limit is tested. Three 16-bit
    // pixels need 6 bytes, which pad to 8 per row.
    const uint64_t bytes = bytesPerRow * height;
    if (bytes > kMaxBitmapBytes)
        return fail(kBrokkaBadAlloc);
    std::unique_ptr<CBitmap> bitmap(new (std::nothrow) CBitmap);
    if (!bitmap)
        return fail(kBrokkaBadAlloc);
    // An empty bitmap gets no buffer, so its locks report success with a null pixel pointer.
    if (bytes > 0) {
        bitmap->fBits.reset(new (std::nothrow) uint8_t[bytes]);
        if (!bitmap->fBits)
            return fail(kBrokkaBadAlloc);
        std::memset(bitmap->fBits.get(), 0, bytes);
    }
    bitmap->fWidth = width;
    bitmap->fHeight = height;
    bitmap->fBytesPerRow = bytesPerRow;
    bitmap->fBitsPerPixel = bitsPerPixel;
    bitmap->fHasAlpha = hasAlpha;
    if (palette1024) {
        std::memcpy(bitmap->fPalette, palette1024, 1024);
        // The fourth byte of each entry is overwritten, so the caller's alpha values have no
        // effect.
        for (int i = 0; i < 256; ++i)
            bitmap->fPalette[i * 4 + 3] = 255;
    }
    if (code)
        *code = kBrokkaOK;
    return bitmap.release();
}

uint32_t CBitmap::GetInfo(TBrokkaBitmapInfo* info) const
{
    if (!info)
        return kBrokkaInvalidArgument;
    *info = {fWidth, fHeight, fBytesPerRow, fBitsPerPixel, fHasAlpha ? 1u : 0u};
    return kBrokkaOK;
}

IPixelLock* CBitmap::LockForReading(uint32_t* code)
{
    if (code)
        *code = kBrokkaOK;
    return new CPixelLock(Target(), false);
}

IPixelLock* CBitmap::LockForWriting(uint32_t* code)
{
    if (code)
        *code = kBrokkaOK;
    return new CPixelLock(Target(), true);
}

// The pointers stay writable although the method is const; the lock's own flag is what refuses
// writers.
gdi::TPixelTarget CBitmap::Target() const
{
    gdi::TPixelTarget t;
    t.bits = fBits.get();
    t.width = int32_t(fWidth);
    t.height = int32_t(fHeight);
    t.stride = int64_t(fBytesPerRow);
    t.bitsPerPixel = fBitsPerPixel;
    t.hasAlpha = fHasAlpha;
    t.palette = fBitsPerPixel == 8 ? fPalette : nullptr;
    return t;
}

// ---- Locks ----

CPixelLock::CPixelLock(const gdi::TPixelTarget& target, bool writable) : fTarget(target), fWritable(writable) {}

uint32_t CPixelLock::GetInfo(TBrokkaBitmapInfo* info)
{
    if (!info)
        return kBrokkaInvalidArgument;
    *info = {uint32_t(fTarget.width), uint32_t(fTarget.height), uint64_t(fTarget.stride), fTarget.bitsPerPixel,
             fTarget.hasAlpha ? 1u : 0u};
    return kBrokkaOK;
}

template <typename T>
uint32_t CPixelLock::Pixels(T** pixels, uint32_t depth, bool forWriting)
{
    if (!pixels)
        return kBrokkaInvalidArgument;
    *pixels = nullptr;
    // Depth is tested before permission, so asking a read-only 16-bit lock for writable 32-bit
    // pixels answers kBrokkaUnsupportedFormat. The output is already null by then, so either
    // refusal leaves no stale pointer.
    if (fTarget.bitsPerPixel != depth)
        return kBrokkaUnsupportedFormat;
    if (forWriting && !fWritable)
        return kBrokkaIllegalCallSequence;
    *pixels = reinterpret_cast<T*>(fTarget.bits);
    return kBrokkaOK;
}

uint32_t CPixelLock::GetPixels8(uint8_t** p) { return Pixels(p, 8, true); }
uint32_t CPixelLock::GetConstPixels8(const uint8_t** p) { return Pixels(p, 8, false); }
uint32_t CPixelLock::GetPixels16(uint16_t** p) { return Pixels(p, 16, true); }
uint32_t CPixelLock::GetConstPixels16(const uint16_t** p) { return Pixels(p, 16, false); }
uint32_t CPixelLock::GetPixels32(uint32_t** p) { return Pixels(p, 32, true); }
uint32_t CPixelLock::GetConstPixels32(const uint32_t** p) { return Pixels(p, 32, false); }

uint32_t CPixelLock::GetPalette(uint8_t* palette1024)
{
    if (!palette1024)
        return kBrokkaInvalidArgument;
    // Target sets a palette at 8 bits only, so other depths are refused here.
    if (fTarget.bitsPerPixel != 8 || !fTarget.palette)
        return kBrokkaUnsupportedFormat;
    std::memcpy(palette1024, fTarget.palette, 1024);
    return kBrokkaOK;
}

uint32_t CDeviceContext::GetHandle(gdi::HDC* handle)
{
    if (!handle)
        return kBrokkaInvalidArgument;
    *handle = fHandle;
    return kBrokkaOK;
}

} // namespace NSBrokka
