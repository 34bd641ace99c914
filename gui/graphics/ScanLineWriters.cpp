/*
 * Converts decoded pixel rows, one at a time, into a new bitmap of 8, 16 or 32 bits. Prepare makes
 * and locks the target through the virtual CreateTarget, row calls then fill it in place, and
 * TakeTarget unlocks it and hands it over. The colour-row overrides pick a source layout at
 * compile time and go through Write to ConvertRow, which decodes each pixel to a TPixel and
 * applies the writer's own conversion. Clipping sits in BeginRow and LimitCount. The
 * error-diffusing writer also keeps remainders between calls, so its rows must come from the top
 * down.
 */
#include "gui/graphics/ScanLineWriters.h"

#include "gui/graphics/Colours.h"
#include "gui/graphics/DrawingEnvironment.h"

#include <algorithm>
#include <cstdlib>

namespace NSTrasko {

namespace {

// Source layouts of the colour-row operations.
enum ELayout : int { kRGB, kBGR, kRGBA, kARGB, kBGRA };

// The common form between every source layout and every target depth, so a new layout needs only a
// ReadPixel branch and a kPixelBytes value.
struct TPixel
{
    uint8_t r, g, b, a;
};

template <int Layout>
constexpr uint32_t kPixelBytes = (Layout == kRGB || Layout == kBGR) ? 3 : 4;

// Three-byte layouts get alpha 255, so their pixels come out opaque when ToARGB stores them in a
// 32-bit target.
template <int Layout>
inline TPixel ReadPixel(const uint8_t* p)
{
    if constexpr (Layout == kRGB)
        return {p[0], p[1], p[2], 255};
    else if constexpr (Layout == kBGR)
        return {p[2], p[1], p[0], 255};
    else if constexpr (Layout == kRGBA)
        return {p[0], p[1], p[2], p[3]};
    else if constexpr (Layout == kARGB)
        return {p[1], p[2], p[3], p[0]};
    else
        return {p[2], p[1], p[0], p[3]};
}

// Keeps the top five bits of each channel and leaves bit 15 zero: (255, 128, 8) gives 31, 16 and
// 1, packed as 0x7E01.
inline uint16_t To555(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The casts come before the shifts because a uint8_t promotes to a signed int, which an alpha of
// 128 or more shifted by 24 would overflow.
inline uint32_t ToARGB(const TPixel& p)
{
    return (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
}

} // namespace

// ---- Base ----

CABCScanLineWriter::~CABCScanLineWriter()
{
    // The lock was built on the bitmap, so it has to go first; TakeTarget keeps the same order.
    fLock.reset();
    fTarget.reset();
}

// A row kind that a writer does not override is silently dropped; that is what happens to indexed
// rows in the 16- and 32-bit writers.
void CABCScanLineWriter::WriteRGBRow(uint32_t, uint32_t, const uint8_t*) {}
void CABCScanLineWriter::WriteBGRRow(uint32_t, uint32_t, const uint8_t*) {}
void CABCScanLineWriter::WriteRGBARow(uint32_t, uint32_t, const uint8_t*) {}
void CABCScanLineWriter::WriteARGBRow(uint32_t, uint32_t, const uint8_t*) {}
void CABCScanLineWriter::WriteBGRARow(uint32_t, uint32_t, const uint8_t*) {}
void CABCScanLineWriter::WriteIndexedRow(uint32_t, uint32_t, const uint8_t*) {}

// Separate from construction because CreateTarget is virtual and cannot reach the derived class
// from the base constructor. Rows written before this call are ignored, since BeginRow finds no
// lock.
void CABCScanLineWriter::Prepare(uint32_t width, uint32_t height)
{
    fTarget = CreateTarget(width, height);
    fLock = std::make_unique<CLockedVRAMPixels>(*fTarget);
}

uint32_t CABCScanLineWriter::GetWidth() const { return fTarget ? fTarget->GetInfo().fWidth : 0; }

uint32_t CABCScanLineWriter::GetHeight() const { return fTarget ? fTarget->GetInfo().fHeight : 0; }

std::unique_ptr<CVRAMBitmap> CABCScanLineWriter::TakeTarget()
{
    fLock.reset();
    // The address pointed into the pixels just unlocked. With fLock empty, later rows are refused
    // by BeginRow, and the size getters return 0 once the target has moved out.
    fRow = nullptr;
    return std::move(fTarget);
}

// Clears fRow before the checks, so a refused row leaves it null; WriteWithAlpha relies on that to
// tell whether anything was written. A target of height 10 accepts rows 0 to 9.
bool CABCScanLineWriter::BeginRow(uint32_t y)
{
    fRowOffset = 0;
    fRow = nullptr;
    if (!fLock || y >= fLock->GetInfo().fHeight)
        return false;
    fRow = fLock->GetRowAddress(y);
    return true;
}

uint32_t CABCScanLineWriter::LimitCount(uint32_t count) const { return std::min(count, GetWidth()); }

// TUnit must match the depth that CreateTarget chose, because the row is addressed in whole units.
// With a width of 100 and a count of 120 in kRGB, 100 pixels are converted from the first 300
// source bytes, and a uint16_t target leaves fRowOffset at 200.
template <int Layout, class TUnit, class TConvert>
void CABCScanLineWriter::ConvertRow(uint32_t y, uint32_t count, const uint8_t* pixels, TConvert convert)
{
    if (!BeginRow(y))
        return;
    count = LimitCount(count);
    TUnit* row = reinterpret_cast<TUnit*>(fRow);
    for (uint32_t i = 0; i < count; ++i)
        row[i] = convert(ReadPixel<Layout>(pixels + i * kPixelBytes<Layout>));
    fRowOffset = count * sizeof(TUnit);
}

// ---- 8 bits ----

C8NoDitherScanLineWriter::C8NoDitherScanLineWriter(const CScreenDescription& screen)
    : fPalette(screen.GetPalette().size() >= 256 ? screen.GetPalette() : MakeStaticPalette())
{
    // FindNearestIndex reads entries 0 to 255 without a check, so the palette must have exactly
    // 256; a longer screen palette is cut.
    fPalette.resize(256);
}

std::unique_ptr<CVRAMBitmap> C8NoDitherScanLineWriter::CreateTarget(uint32_t width, uint32_t height)
{
    return CVRAMBitmap::CreateIndexed(width, height, fPalette);
}

// Scans the palette for each pixel. The largest possible distance is 765, so entry 0 always
// replaces the starting value. For (10, 10, 10), an entry (0, 0, 0) is 30 away and (12, 12, 12) is
// 6 away, so the latter wins.
uint8_t C8NoDitherScanLineWriter::FindNearestIndex(uint8_t red, uint8_t green, uint8_t blue) const
{
    uint32_t best = 0xFFFFFFFF;
    uint8_t index = 0;
    for (size_t i = 0; i < 256; ++i) {
        const TRGBTriple& e = fPalette[i];
        const uint32_t distance = uint32_t(std::abs(int(red) - int(e.red)) + std::abs(int(green) - int(e.green)) +
                                           std::abs(int(blue) - int(e.blue)));
        // Strictly less, so that a later entry at the same distance does not displace an earlier
        // one.
        if (distance < best) {
            best = distance;
            index = uint8_t(i);
        }
    }
    return index;
}

template <int Layout>
void C8NoDitherScanLineWriter::Write(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    ConvertRow<Layout, uint8_t>(y, count, pixels, [this](const TPixel& p) { return FindNearestIndex(p.r, p.g, p.b); });
}

void C8NoDitherScanLineWriter::WriteRGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGB>(y, n, p); }
void C8NoDitherScanLineWriter::WriteBGRRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGR>(y, n, p); }
void C8NoDitherScanLineWriter::WriteRGBARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGBA>(y, n, p); }
void C8NoDitherScanLineWriter::WriteARGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kARGB>(y, n, p); }
void C8NoDitherScanLineWriter::WriteBGRARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGRA>(y, n, p); }

// Indexes are stored as they come, without remapping, so they must already refer to fPalette, the
// palette the target was created with.
void C8NoDitherScanLineWriter::WriteIndexedRow(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    if (!BeginRow(y))
        return;
    count = LimitCount(count);
    std::copy_n(pixels, count, fRow);
    fRowOffset = count;
}

// ---- 16 bits ----

std::unique_ptr<CVRAMBitmap> C16ScanLineWriter::CreateTarget(uint32_t width, uint32_t height)
{
    return CVRAMBitmap::Create16(width, height);
}

template <int Layout>
void C16ScanLineWriter::Write(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    ConvertRow<Layout, uint16_t>(y, count, pixels, [](const TPixel& p) { return To555(p.r, p.g, p.b); });
}

void C16ScanLineWriter::WriteRGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGB>(y, n, p); }
void C16ScanLineWriter::WriteBGRRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGR>(y, n, p); }
void C16ScanLineWriter::WriteRGBARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGBA>(y, n, p); }
void C16ScanLineWriter::WriteARGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kARGB>(y, n, p); }
void C16ScanLineWriter::WriteBGRARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGRA>(y, n, p); }

// ---- 16 bits with error diffusion ----

std::unique_ptr<CVRAMBitmap> C16ErrorDiffusionScanLineWriter::CreateTarget(uint32_t width, uint32_t height)
{
    // One remainder per channel and column, all zero so that the first row receives nothing from
    // above. The cast keeps the product from wrapping in 32 bits.
    fErrorRow.assign(size_t(width) * 3, 0);
    fCarryRed = fCarryGreen = fCarryBlue = 0;
    return CVRAMBitmap::Create16(width, height);
}

// Advances fErrorIndex by one column per call, so it must run once per pixel from left to right,
// with Write restarting it for each row. The channel order blue, green, red is the layout of
// fErrorRow.
uint16_t C16ErrorDiffusionScanLineWriter::WritePixel(uint8_t red, uint8_t green, uint8_t blue)
{
    auto channel = [this](size_t i, uint8_t& carry, uint8_t value) {
        const uint32_t sum = uint32_t(fErrorRow[i]) + carry + value;
        // Remainders can lift the sum to 261; without the limit, 256 >> 3 would be 32 and spill
        // into the neighbouring channel's bits.
        const uint32_t c = std::min<uint32_t>(sum, 255);
        // Half of the three bits that the shift by 3 drops, so 0 to 3. A value of 15 with no
        // remainders gives level 1 and remainder 3; a 15 to its right becomes 18, which gives
        // level 2 and remainder 1.
        const uint8_t e = uint8_t((c >> 1) & 3);
        carry = e;
        // Overwrites the remainder from the row above, already used in the sum, with the one for
        // the row below.
        fErrorRow[i] = e;
        return uint16_t(c >> 3);
    };
    const size_t i = size_t(fErrorIndex);
    const uint16_t b = channel(i, fCarryBlue, blue);
    const uint16_t g = channel(i + 1, fCarryGreen, green);
    const uint16_t r = channel(i + 2, fCarryRed, red);
    fErrorIndex += 3;
    return uint16_t((r << 10) | (g << 5) | b);
}

template <int Layout>
void C16ErrorDiffusionScanLineWriter::Write(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    // Returns to the first column only; the three carries are not reset here.
    fErrorIndex = 0;
    ConvertRow<Layout, uint16_t>(y, count, pixels, [this](const TPixel& p) { return WritePixel(p.r, p.g, p.b); });
}

void C16ErrorDiffusionScanLineWriter::WriteRGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGB>(y, n, p); }
void C16ErrorDiffusionScanLineWriter::WriteBGRRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGR>(y, n, p); }
void C16ErrorDiffusionScanLineWriter::WriteRGBARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGBA>(y, n, p); }
void C16ErrorDiffusionScanLineWriter::WriteARGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kARGB>(y, n, p); }
void C16ErrorDiffusionScanLineWriter::WriteBGRARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGRA>(y, n, p); }

// ---- 32 bits ----

std::unique_ptr<CVRAMBitmap> C32ScanLineWriter::CreateTarget(uint32_t width, uint32_t height)
{
    return CVRAMBitmap::Create32(width, height);
}

template <int Layout>
void C32ScanLineWriter::Write(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    ConvertRow<Layout, uint32_t>(y, count, pixels, ToARGB);
}

void C32ScanLineWriter::WriteRGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGB>(y, n, p); }
void C32ScanLineWriter::WriteBGRRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGR>(y, n, p); }
void C32ScanLineWriter::WriteRGBARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kRGBA>(y, n, p); }
void C32ScanLineWriter::WriteARGBRow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kARGB>(y, n, p); }
void C32ScanLineWriter::WriteBGRARow(uint32_t y, uint32_t n, const uint8_t* p) { Write<kBGRA>(y, n, p); }

// ---- 32 bits with alpha ----

std::unique_ptr<CVRAMBitmap> CRGBAScanLineWriter::CreateTarget(uint32_t width, uint32_t height)
{
    return CVRAMBitmap::CreateRGBA(width, height);
}

// For four-byte layouts only, as the step of 4 below assumes. Three-byte rows use the inherited
// methods and skip the scan, being opaque by construction.
template <int Layout>
void CRGBAScanLineWriter::WriteWithAlpha(uint32_t y, uint32_t count, const uint8_t* pixels)
{
    Write<Layout>(y, count, pixels);
    // Once a translucent pixel has been found the answer cannot change, so later rows are spared
    // the second pass.
    if (fHasTransparency || !fRow)
        return;
    count = LimitCount(count);
    // A sum below count * 255 means a pixel that is not opaque.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += ReadPixel<Layout>(pixels + i * 4).a;
    // Alphas 255, 128 and 255 add up to 638 instead of 765, which sets the flag. A count of 0
    // compares 0 with 0 and leaves it alone.
    if (sum != count * 255)
        fHasTransparency = true;
}

void CRGBAScanLineWriter::WriteRGBARow(uint32_t y, uint32_t n, const uint8_t* p) { WriteWithAlpha<kRGBA>(y, n, p); }
void CRGBAScanLineWriter::WriteARGBRow(uint32_t y, uint32_t n, const uint8_t* p) { WriteWithAlpha<kARGB>(y, n, p); }
void CRGBAScanLineWriter::WriteBGRARow(uint32_t y, uint32_t n, const uint8_t* p) { WriteWithAlpha<kBGRA>(y, n, p); }

} // namespace NSTrasko
