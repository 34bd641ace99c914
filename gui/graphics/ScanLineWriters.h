// Sinks for decoded pixel rows: each owns a new bitmap of one depth, converts rows into it and
// hands the finished bitmap over.
#pragma once

#include "gui/graphics/CVRAMBitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class CScreenDescription;

// Row operations take the row, a pixel count and count source pixels. Rows outside the target
// are ignored and a count is limited to the target's width.
class CABCScanLineWriter
{
public:
    CABCScanLineWriter() = default;
    CABCScanLineWriter(const CABCScanLineWriter&) = delete;
    CABCScanLineWriter& operator=(const CABCScanLineWriter&) = delete;
    // Frees the target and its lock when they were not taken.
    virtual ~CABCScanLineWriter();

    // Three bytes a pixel: red, green, blue.
    virtual void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels);
    virtual void WriteBGRRow(uint32_t y, uint32_t count, const uint8_t* pixels);
    // Four bytes a pixel.
    virtual void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels);
    virtual void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels);
    virtual void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels);
    // One palette index a pixel (the 8-bit writer only).
    virtual void WriteIndexedRow(uint32_t y, uint32_t count, const uint8_t* pixels);

    // Makes the target and locks it; once per writer.
    void Prepare(uint32_t width, uint32_t height);
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    // The finished bitmap; the writer forgets it.
    std::unique_ptr<CVRAMBitmap> TakeTarget();

protected:
    virtual std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) = 0;
    // Points fRow at row y; false (and nothing to write) for a row outside the target.
    bool BeginRow(uint32_t y);
    uint32_t LimitCount(uint32_t count) const;
    // Row y from count source pixels of the layout, each turned by convert into one TUnit of the
    // target row; defined where the writers are.
    template <int Layout, class TUnit, class TConvert>
    void ConvertRow(uint32_t y, uint32_t count, const uint8_t* pixels, TConvert convert);

    std::unique_ptr<CVRAMBitmap> fTarget;
    std::unique_ptr<CLockedVRAMPixels> fLock;
    uint8_t* fRow{nullptr};
    uint32_t fRowOffset{0};
};

// 8 bits, the nearest colour of the screen's palette (the static palette on screens without
// one); no dithering.
class C8NoDitherScanLineWriter : public CABCScanLineWriter
{
public:
    explicit C8NoDitherScanLineWriter(const CScreenDescription& screen);

    void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteIndexedRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;

    // The lowest index among the entries nearest to the colour (sum of channel distances).
    uint8_t FindNearestIndex(uint8_t red, uint8_t green, uint8_t blue) const;

protected:
    std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) override;

private:
    template <int Layout>
    void Write(uint32_t y, uint32_t count, const uint8_t* pixels);

    std::vector<TRGBTriple> fPalette;
};

// 16 bits 5-5-5 by truncation.
class C16ScanLineWriter : public CABCScanLineWriter
{
public:
    void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;

protected:
    std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) override;

private:
    template <int Layout>
    void Write(uint32_t y, uint32_t count, const uint8_t* pixels);
};

// 16 bits 5-5-5; half of each channel's remainder goes to the pixel on the right and to the
// pixel below.
class C16ErrorDiffusionScanLineWriter : public CABCScanLineWriter
{
public:
    void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;

    // The remainders carried to the next pixel: red, green, blue.
    TRGBTriple GetCarries() const { return {fCarryRed, fCarryGreen, fCarryBlue}; }

protected:
    std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) override;

private:
    template <int Layout>
    void Write(uint32_t y, uint32_t count, const uint8_t* pixels);
    uint16_t WritePixel(uint8_t red, uint8_t green, uint8_t blue);

    std::vector<uint8_t> fErrorRow; // blue, green, red per column
    uint8_t fCarryRed{0};
    uint8_t fCarryGreen{0};
    uint8_t fCarryBlue{0};
    uint64_t fErrorIndex{0};
};

// 32 bits without alpha (four-byte rows still store their alpha byte).
class C32ScanLineWriter : public CABCScanLineWriter
{
public:
    void WriteRGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;

protected:
    std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) override;

    template <int Layout>
    void Write(uint32_t y, uint32_t count, const uint8_t* pixels);
};

// 32 bits with alpha; notices whether any four-byte row has a pixel that is not opaque.
class CRGBAScanLineWriter : public C32ScanLineWriter
{
public:
    void WriteRGBARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteARGBRow(uint32_t y, uint32_t count, const uint8_t* pixels) override;
    void WriteBGRARow(uint32_t y, uint32_t count, const uint8_t* pixels) override;

    bool HasTransparency() const { return fHasTransparency; }

protected:
    std::unique_ptr<CVRAMBitmap> CreateTarget(uint32_t width, uint32_t height) override;

private:
    template <int Layout>
    void WriteWithAlpha(uint32_t y, uint32_t count, const uint8_t* pixels);

    bool fHasTransparency{false};
};

} // namespace NSTrasko
