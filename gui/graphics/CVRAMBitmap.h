// Images and in-memory bitmaps over the pixel library, and locks on their pixels.
//
// Pixel memory: row 0 is the top row, rows GetInfo().fBytesPerRow bytes apart. 8 bits: a
// palette index; 16 bits: 5-5-5 with bit 15 zero; 32 bits: 0xAARRGGBB (bytes B, G, R, A),
// alpha meaningful only when fHasAlpha.
#pragma once

#include "framework/CColor.h"
#include "framework/CIntSize.h"
#include "framework/CRect.h"

#include "platform/brokka/Brokka.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class CDrawContext;

struct CBitmapInfo
{
    uint32_t fWidth{0};
    uint32_t fHeight{0};
    uint64_t fBytesPerRow{0};
    uint32_t fBitsPerPixel{0};
    bool fHasAlpha{false};

    bool operator==(const CBitmapInfo&) const = default;
};

// A picture that knows its size and draws itself, or a part of itself, through a drawing context.
class CABCImage
{
public:
    virtual ~CABCImage() = default;
    virtual CIntSize GetSize() const = 0;
    virtual void DrawPart(CDrawContext& context, float x, float y, int32_t sourceLeft, int32_t sourceTop,
                          uint32_t width, uint32_t height) const = 0;
    virtual void DrawInRect(CDrawContext& context, const CRect& rect) const = 0;
};

class CVRAMBitmap : public CABCImage
{
public:
    // A palette gives its first 256 colours to the bitmap; missing ones are black.
    static std::unique_ptr<CVRAMBitmap> CreateIndexed(uint32_t width, uint32_t height,
                                                      const std::vector<TRGBTriple>& palette);
    static std::unique_ptr<CVRAMBitmap> Create16(uint32_t width, uint32_t height);
    static std::unique_ptr<CVRAMBitmap> Create32(uint32_t width, uint32_t height);
    static std::unique_ptr<CVRAMBitmap> CreateRGBA(uint32_t width, uint32_t height);

    CVRAMBitmap(NSBrokka::IBitmap* bitmap, bool owned);
    // A deep copy into a new bitmap of the same kind.
    CVRAMBitmap(const CVRAMBitmap& source);
    CVRAMBitmap& operator=(const CVRAMBitmap&) = delete;
    ~CVRAMBitmap() override;

    const CBitmapInfo& GetInfo() const { return fInfo; }
    NSBrokka::IBitmap* GetBrokkaBitmap() { return fBitmap; }
    const NSBrokka::IBitmap* GetBrokkaBitmap() const { return fBitmap; }

    CIntSize GetSize() const override { return CIntSize(fInfo.fWidth, fInfo.fHeight); }
    void DrawPart(CDrawContext& context, float x, float y, int32_t sourceLeft, int32_t sourceTop, uint32_t width,
                  uint32_t height) const override;
    void DrawInRect(CDrawContext& context, const CRect& rect) const override;

private:
    static CBitmapInfo ReadInfo(const NSBrokka::IBitmap& bitmap);

    NSBrokka::IBitmap* fBitmap{nullptr};
    bool fOwnsBitmap{false};
    CBitmapInfo fInfo;
};

// Writable access to a bitmap's pixels for the life of the object.
class CLockedVRAMPixels
{
public:
    explicit CLockedVRAMPixels(CVRAMBitmap& bitmap);
    CLockedVRAMPixels(const CLockedVRAMPixels&) = delete;
    CLockedVRAMPixels& operator=(const CLockedVRAMPixels&) = delete;
    ~CLockedVRAMPixels();

    const CBitmapInfo& GetInfo() const { return fInfo; }
    // No bounds check: y must lie below the height.
    uint8_t* GetRowAddress(uint32_t y) const { return fBase + y * fInfo.fBytesPerRow; }
    uint32_t* GetRow32(uint32_t y) const { return reinterpret_cast<uint32_t*>(GetRowAddress(y)); }
    uint16_t* GetRow16(uint32_t y) const { return reinterpret_cast<uint16_t*>(GetRowAddress(y)); }

private:
    NSBrokka::IPixelLock* fLock{nullptr};
    CBitmapInfo fInfo;
    uint8_t* fBase{nullptr};
};

// Read-only access to a bitmap's pixels for the life of the object.
class CConstLockedVRAMPixels
{
public:
    explicit CConstLockedVRAMPixels(const CVRAMBitmap& bitmap);
    CConstLockedVRAMPixels(const CConstLockedVRAMPixels&) = delete;
    CConstLockedVRAMPixels& operator=(const CConstLockedVRAMPixels&) = delete;
    ~CConstLockedVRAMPixels();

    const CBitmapInfo& GetInfo() const { return fInfo; }
    const uint8_t* GetRowAddress(uint32_t y) const { return fBase + y * fInfo.fBytesPerRow; }
    const uint32_t* GetRow32(uint32_t y) const { return reinterpret_cast<const uint32_t*>(GetRowAddress(y)); }
    const uint16_t* GetRow16(uint32_t y) const { return reinterpret_cast<const uint16_t*>(GetRowAddress(y)); }

private:
    NSBrokka::IPixelLock* fLock{nullptr};
    CBitmapInfo fInfo;
    const uint8_t* fBase{nullptr};
};

} // namespace NSTrasko
