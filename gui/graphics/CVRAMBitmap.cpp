/*
 * Wraps the graphics library's bitmaps as C++ objects that own or borrow them, and gives access to
 * their pixels through scoped locks. The factories pass a new library bitmap to Adopt, which
 * checks the returned code and hands over ownership; the copy constructor builds a second bitmap
 * of the same format and copies it row by row under two locks. Failure codes become exceptions,
 * and temporary owners hold each raw pointer until the last step that can throw is over.
 */
#include "gui/graphics/CVRAMBitmap.h"

#include "gui/graphics/DrawContext.h"
#include "gui/graphics/PixelLibrary.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <algorithm>
#include <cstring>

namespace NSTrasko {

using namespace NSBrokka;

namespace {

// What a creation reports until the library answers.
constexpr uint32_t kCreateFailure = kBrokkaRuntimeError;
// What a lock or a query reports until the library answers.
constexpr uint32_t kCallFailure = kBrokkaLogicError;

TSize SizeOf(uint32_t width, uint32_t height) { return {float(width), float(height)}; }

// Takes a new library bitmap (held at once, so a failure code still frees it).
std::unique_ptr<CVRAMBitmap> Adopt(IBitmap* bitmap, uint32_t code)
{
    std::unique_ptr<IBitmap> held(bitmap);
    ThrowIfBrokkaFailure(code);
    if (!held)
        ThrowBrokkaFailure(kCreateFailure);
    auto result = std::make_unique<CVRAMBitmap>(held.get(), true);
    // Let go only after construction has succeeded: the constructor queries the library and may
    // throw, and the bitmap must then still be freed here.
    held.release();
    return result;
}

// 256 entries of red, green, blue, alpha 255.
void MakeLibraryPalette(const std::vector<TRGBTriple>& palette, uint8_t* bytes)
{
    std::memset(bytes, 0, 1024);
    // Entries past 256 are dropped and missing ones become opaque black. A palette of two colours
    // fills the first 8 bytes, and entries 2 to 255 are 0, 0, 0, 255.
    const size_t count = std::min<size_t>(palette.size(), 256);
    for (size_t i = 0; i < 256; ++i) {
        if (i < count) {
            bytes[4 * i] = palette[i].red;
            bytes[4 * i + 1] = palette[i].green;
            bytes[4 * i + 2] = palette[i].blue;
        }
        bytes[4 * i + 3] = 255;
    }
}

std::unique_ptr<IPixelLock> Lock(IBitmap& bitmap, bool writable)
{
    // Starts as a failure, so a call that leaves the code unset is not mistaken for a success.
    uint32_t code = kCreateFailure;
    std::unique_ptr<IPixelLock> lock(writable ? bitmap.LockForWriting(&code) : bitmap.LockForReading(&code));
    ThrowIfBrokkaFailure(code);
    if (!lock)
        ThrowBrokkaFailure(kCallFailure);
    return lock;
}

// Row 0 of a lock of the given depth; other depths fail with a plain exception.
uint8_t* WritablePixels(IPixelLock& lock, uint32_t depth)
{
    uint32_t code = kCallFailure;
    uint8_t* base = nullptr;
    // The depth must be the bitmap's own, since it selects the typed accessor; the result is a
    // byte pointer at every depth, so that callers can step by bytes per row.
    switch (depth) {
    case 8:
        code = lock.GetPixels8(&base);
        break;
    case 16: {
        uint16_t* p = nullptr;
        code = lock.GetPixels16(&p);
        base = reinterpret_cast<uint8_t*>(p);
        break;
    }
    case 32: {
        uint32_t* p = nullptr;
        code = lock.GetPixels32(&p);
        base = reinterpret_cast<uint8_t*>(p);
        break;
    }
    default:
        NSCorvel::ThrowWithObjectType(std::exception());
    }
    ThrowIfBrokkaFailure(code);
    return base;
}

const uint8_t* ReadablePixels(IPixelLock& lock, uint32_t depth)
{
    uint32_t code = kCallFailure;
    const uint8_t* base = nullptr;
    switch (depth) {
    case 8:
        code = lock.GetConstPixels8(&base);
        break;
    case 16: {
        const uint16_t* p = nullptr;
        code = lock.GetConstPixels16(&p);
        base = reinterpret_cast<const uint8_t*>(p);
        break;
    }
    case 32: {
        const uint32_t* p = nullptr;
        code = lock.GetConstPixels32(&p);
        base = reinterpret_cast<const uint8_t*>(p);
        break;
    }
    default:
        NSCorvel::ThrowWithObjectType(std::exception());
    }
    ThrowIfBrokkaFailure(code);
    return base;
}

} // namespace

std::unique_ptr<CVRAMBitmap> CVRAMBitmap::CreateIndexed(uint32_t width, uint32_t height,
                                                        const std::vector<TRGBTriple>& palette)
{
    uint8_t bytes[1024];
    MakeLibraryPalette(palette, bytes);
    const TSize size = SizeOf(width, height);
    uint32_t code = kCreateFailure;
    IBitmap* bitmap = GetBrokka().CreateIndexedBitmap(&size, bytes, &code);
    return Adopt(bitmap, code);
}

std::unique_ptr<CVRAMBitmap> CVRAMBitmap::Create16(uint32_t width, uint32_t height)
{
    const TSize size = SizeOf(width, height);
    uint32_t code = kCreateFailure;
    IBitmap* bitmap = GetBrokka().Create16BitBitmap(&size, &code);
    return Adopt(bitmap, code);
}

std::unique_ptr<CVRAMBitmap> CVRAMBitmap::Create32(uint32_t width, uint32_t height)
{
    const TSize size = SizeOf(width, height);
    uint32_t code = kCreateFailure;
    IBitmap* bitmap = GetBrokka().Create32BitBitmap(&size, &code);
    return Adopt(bitmap, code);
}

std::unique_ptr<CVRAMBitmap> CVRAMBitmap::CreateRGBA(uint32_t width, uint32_t height)
{
    const TSize size = SizeOf(width, height);
    uint32_t code = kCreateFailure;
    IBitmap* bitmap = GetBrokka().CreateRGBABitmap(&size, &code);
    return Adopt(bitmap, code);
}

CVRAMBitmap::CVRAMBitmap(IBitmap* bitmap, bool owned) : fBitmap(bitmap), fOwnsBitmap(owned)
{
    // If this query throws, the destructor does not run and the bitmap is not deleted, even when
    // ownership was being passed; the caller must hold it until construction is done.
    fInfo = ReadInfo(*bitmap);
}

CVRAMBitmap::CVRAMBitmap(const CVRAMBitmap& source) : CABCImage(), fInfo(source.fInfo)
{
    IBitmap& from = *const_cast<IBitmap*>(source.fBitmap); // read through a reading lock only
    const TSize size = SizeOf(fInfo.fWidth, fInfo.fHeight);
    std::unique_ptr<IBitmap> made;
    std::unique_ptr<IPixelLock> sourceLock;
    uint32_t code = kCreateFailure;
    switch (fInfo.fBitsPerPixel) {
    case 8: {
        // The source is locked before the new bitmap exists, because the palette needed to create
        // it is read through the lock.
        sourceLock = Lock(from, false);
        uint8_t palette[1024]{};
        ThrowIfBrokkaFailure(sourceLock->GetPalette(palette));
        made.reset(GetBrokka().CreateIndexedBitmap(&size, palette, &code));
        break;
    }
    case 16:
        made.reset(GetBrokka().Create16BitBitmap(&size, &code));
        break;
    case 32:
        // Both kinds have 32 bits a pixel, so the alpha flag decides which one to create.
        made.reset(fInfo.fHasAlpha ? GetBrokka().CreateRGBABitmap(&size, &code)
                                   : GetBrokka().Create32BitBitmap(&size, &code));
        break;
    default:
        NSCorvel::ThrowWithObjectType(NSCorvel::XUnsupportedFormat(""));
    }
    ThrowIfBrokkaFailure(code);
    if (!made)
        ThrowBrokkaFailure(kCreateFailure);
    // At 16 and 32 bits nothing was needed from the source before now.
    if (!sourceLock)
        sourceLock = Lock(from, false);
    {
        // The inner scope ends the writing lock before the finished bitmap is queried and taken
        // over.
        std::unique_ptr<IPixelLock> targetLock = Lock(*made, true);
        TBrokkaBitmapInfo targetInfo{};
        ThrowIfBrokkaFailure(targetLock->GetInfo(&targetInfo));
        const uint8_t* src = ReadablePixels(*sourceLock, fInfo.fBitsPerPixel);
        uint8_t* dst = WritablePixels(*targetLock, fInfo.fBitsPerPixel);
        // Row by row: the library chooses each bitmap's row length.
        const uint64_t rowBytes = std::min(fInfo.fBytesPerRow, targetInfo.bytesPerRow);
        const uint32_t rows = std::min(fInfo.fHeight, targetInfo.height);
        // Each side steps by its own row length: with 12 bytes a row in the source and 16 in the
        // target, row 2 is copied from byte 24 to byte 32, and 12 bytes of it are written.
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(dst + y * targetInfo.bytesPerRow, src + y * fInfo.fBytesPerRow, size_t(rowBytes));
    }
    sourceLock.reset();
    // Read from the new bitmap instead of kept from the source, as its row length may differ. This
    // is the last call that can throw, so the raw pointer is taken only afterwards.
    fInfo = ReadInfo(*made);
    fBitmap = made.release();
    fOwnsBitmap = true;
}

CVRAMBitmap::~CVRAMBitmap()
{
    // A borrowed bitmap is left to its owner.
    if (fOwnsBitmap)
        delete fBitmap;
    fBitmap = nullptr;
    fOwnsBitmap = false;
}

CBitmapInfo CVRAMBitmap::ReadInfo(const IBitmap& bitmap)
{
    TBrokkaBitmapInfo info{};
    ThrowIfBrokkaFailure(bitmap.GetInfo(&info));
    return {info.width, info.height, info.bytesPerRow, info.bitsPerPixel, info.hasAlpha != 0};
}

void CVRAMBitmap::DrawPart(CDrawContext& context, float x, float y, int32_t sourceLeft, int32_t sourceTop,
                           uint32_t width, uint32_t height) const
{
    const TPoint at{x, y};
    const TPoint source{float(sourceLeft), float(sourceTop)};
    const TSize size{float(width), float(height)};
    // The one size applies to the source part and the drawn area alike, so this call asks for no
    // scaling, unlike DrawInRect, which passes only a target rectangle.
    ThrowIfBrokkaFailure(GetBrokka().DrawBitmapPart(context.GetCanvas(), fBitmap, &at, &source, &size));
}

void CVRAMBitmap::DrawInRect(CDrawContext& context, const CRect& rect) const
{
    const TRect target{rect.left, rect.top, rect.right, rect.bottom};
    ThrowIfBrokkaFailure(GetBrokka().DrawBitmapInRect(context.GetCanvas(), fBitmap, &target));
}

// ---- Locks ----

CLockedVRAMPixels::CLockedVRAMPixels(CVRAMBitmap& bitmap) : fInfo(bitmap.GetInfo())
{
    // Held by a smart pointer until the pixel address is known: if fetching it throws, this
    // object's destructor does not run and could not delete the lock.
    std::unique_ptr<IPixelLock> lock = Lock(*bitmap.GetBrokkaBitmap(), true);
    fBase = WritablePixels(*lock, fInfo.fBitsPerPixel);
    fLock = lock.release();
}

// Addresses obtained through this object must not be used once the lock is gone.
CLockedVRAMPixels::~CLockedVRAMPixels() { delete fLock; }

CConstLockedVRAMPixels::CConstLockedVRAMPixels(const CVRAMBitmap& bitmap) : fInfo(bitmap.GetInfo())
{
    // The library's reading lock leaves the bitmap as it is.
    std::unique_ptr<IPixelLock> lock = Lock(*const_cast<IBitmap*>(bitmap.GetBrokkaBitmap()), false);
    fBase = ReadablePixels(*lock, fInfo.fBitsPerPixel);
    fLock = lock.release();
}

CConstLockedVRAMPixels::~CConstLockedVRAMPixels() { delete fLock; }

} // namespace NSTrasko
