/*
 * Converts between BMP data and rows of pixels. Decoding reads and checks the header, settles
 * masks and palette, and makes sure the medium is long enough before the writer is prepared; the
 * rows then go to the writer as blue, green, red, with alpha when there is a mask for it. Rows are
 * delivered in file order but numbered from the top, so a bottom-up picture delivers its last row
 * first. Encoding goes the other way and writes uncompressed 24-bit rows from a locked bitmap.
 * Decoding takes file offsets relative to the medium's position on entry, so the picture need not
 * start at 0.
 */
#include "gui/graphics/CBMPLib.h"

#include "gui/graphics/ScanLineWriters.h"

#include "framework/FrameworkErrors.h"

#include "base/FailureCodes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <vector>

namespace NSTrasko {

namespace {

using NSFrameworkErrors::ThrowFormatViolation;
using NSFrameworkErrors::ThrowRead;
using NSFrameworkErrors::ThrowUnsupportedFormat;

constexpr uint32_t kFileHeaderBytes = 14;
// Info header sizes: the old core header (16-bit sizes), then the versions that only add fields.
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
// Longer headers are refused; from 56 bytes up to this limit, the fields after the alpha mask are
// ignored.
constexpr uint32_t kMaxInfoHeaderBytes = 4096;
// Headers of 40 to 51 bytes are too short to hold the masks, which are then read from just after
// the header.
constexpr uint32_t kMasksInHeaderFrom = 52;     // red, green, blue masks at 40
constexpr uint32_t kAlphaMaskInHeaderFrom = 56; // alpha mask at 52

enum ECompression : uint32_t {
    kCompressionNone = 0,
    kCompressionRLE8 = 1,
    kCompressionRLE4 = 2,
    kCompressionBitFields = 3,
    kCompressionJPEG = 4,
    kCompressionPNG = 5,
    kCompressionAlphaBitFields = 6,
};

constexpr uint32_t kWrittenPixelsPerMetre = 1000;

uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct TChannel
{
    uint32_t mask{0};
    uint32_t shift{0};
    uint32_t maximum{0};

    explicit TChannel(uint32_t m = 0) : mask(m)
    {
        if (mask) {
            // Mask 0x7C00 gives shift 10 and maximum 31.
            shift = uint32_t(std::countr_zero(mask));
            maximum = mask >> shift;
        }
    }
    uint8_t Extract(uint32_t pixel, uint8_t absent) const
    {
        // A zero mask has maximum 0, so returning here also avoids dividing by zero.
        if (!mask)
            return absent;
        // 64 bits, because a channel as wide as the pixel would overflow 32 bits when multiplied
        // by 255.
        const uint64_t v = (pixel & mask) >> shift;
        // Adding half the maximum rounds to nearest: 16 of 31 gives 4095 / 31 = 132. The value
        // cannot exceed the maximum, so the result stays within 255 even for a mask with holes.
        return uint8_t((v * 255 + maximum / 2) / maximum);
    }
};

struct THeader
{
    // Counted from the start of the file header, not from the start of the medium.
    uint32_t dataOffset{0};
    uint32_t infoBytes{0};
    // Wider than the file's fields, so that negating the lowest 32-bit height cannot overflow.
    int64_t width{0};
    int64_t height{0}; // negative: rows from the top
    uint32_t bitsPerPixel{0};
    uint32_t compression{kCompressionNone};
    uint32_t coloursUsed{0};
    uint32_t masks[4]{}; // red, green, blue, alpha
};

// Reads in two steps, as the info header's length is known only after its first field. Only that
// length is checked here; the other values must pass CheckHeader before they are used.
THeader ReadHeader(CMedia& media, int64_t start)
{
    // 14 + 40 + 16 = 70 bytes, exactly the file header plus the 56 info bytes read at most.
    uint8_t bytes[kFileHeaderBytes + kInfoHeaderBytes + 16]{};
    media.SeekAndRead(start, kFileHeaderBytes + 4, bytes);
    THeader h;
    h.dataOffset = LoadUInt32LE(bytes + 10);
    h.infoBytes = LoadUInt32LE(bytes + 14);
    uint8_t* info = bytes + kFileHeaderBytes;
    if (h.infoBytes == kCoreHeaderBytes) {
        media.SeekAndRead(start + kFileHeaderBytes, kCoreHeaderBytes, info);
        // These sizes are unsigned, so a picture with the core header cannot be top-down.
        h.width = LoadU16(info + 4);
        h.height = LoadU16(info + 6);
        h.bitsPerPixel = LoadU16(info + 10);
        return h;
    }
    if (h.infoBytes < kInfoHeaderBytes || h.infoBytes > kMaxInfoHeaderBytes)
        ThrowFormatViolation();
    const uint32_t known = std::min<uint32_t>(h.infoBytes, kAlphaMaskInHeaderFrom);
    media.SeekAndRead(start + kFileHeaderBytes, known, info);
    // The cast to a signed type comes before widening, so that 0xFFFFFF9C as a height becomes -100
    // and not a huge number.
    h.width = int32_t(LoadUInt32LE(info + 4));
    h.height = int32_t(LoadUInt32LE(info + 8));
    h.bitsPerPixel = LoadU16(info + 14);
    h.compression = LoadUInt32LE(info + 16);
    h.coloursUsed = LoadUInt32LE(info + 32);
    if (h.compression == kCompressionBitFields || h.compression == kCompressionAlphaBitFields) {
        const uint32_t count = h.compression == kCompressionAlphaBitFields ? 4 : 3;
        if (h.infoBytes >= kMasksInHeaderFrom) {
            // Stops at the bytes really read: a header of 52 bytes yields three masks and leaves
            // alpha at 0.
            for (uint32_t i = 0; i < count && kInfoHeaderBytes + 4 * i + 4 <= known; ++i)
                h.masks[i] = LoadUInt32LE(info + kInfoHeaderBytes + 4 * i);
        } else {
            // The masks follow a plain info header.
            uint8_t masks[16];
            media.SeekAndRead(start + kFileHeaderBytes + h.infoBytes, 4 * count, masks);
            for (uint32_t i = 0; i < count; ++i)
                h.masks[i] = LoadUInt32LE(masks + 4 * i);
        }
        // Plain bit fields load three masks above, but a header this long has a place for alpha as
        // well.
        if (h.compression == kCompressionBitFields && h.infoBytes >= kAlphaMaskInHeaderFrom)
            h.masks[3] = LoadUInt32LE(info + 52);
    }
    return h;
}

bool IsRunLength(const THeader& h) { return h.compression == kCompressionRLE8 || h.compression == kCompressionRLE4; }

// Once this returns, the depth is 1, 4, 8, 16, 24 or 32, the compression suits it, and both sides
// are positive and within the limits. The shifts, divisions and buffer sizes in Decode rely on
// that.
void CheckHeader(const THeader& h)
{
    if (h.compression == kCompressionJPEG || h.compression == kCompressionPNG)
        ThrowUnsupportedFormat();
    switch (h.bitsPerPixel) {
    case 1:
    case 24:
        if (h.compression != kCompressionNone)
            ThrowFormatViolation();
        break;
    case 4:
    case 8:
        // Each run-length scheme belongs to one depth: RLE8 to 8 bits, RLE4 to 4.
        if (h.compression != kCompressionNone &&
            h.compression != (h.bitsPerPixel == 8 ? kCompressionRLE8 : kCompressionRLE4))
            ThrowFormatViolation();
        break;
    case 16:
    case 32:
        if (h.compression != kCompressionNone && h.compression != kCompressionBitFields &&
            h.compression != kCompressionAlphaBitFields)
            ThrowFormatViolation();
        break;
    default:
        ThrowFormatViolation();
    }
    const int64_t rows = h.height < 0 ? -int64_t(h.height) : h.height;
    if (h.width < 1 || h.width > kMaxBMPSide || rows < 1 || rows > kMaxBMPSide ||
        uint64_t(h.width) * uint64_t(rows) > kMaxBMPPixels)
        ThrowFormatViolation();
    // Packed pictures are stored bottom-up only.
    if (IsRunLength(h) && h.height < 0)
        ThrowFormatViolation();
}

// Bytes of the medium from a position on, read a block at a time.
class CByteSource
{
public:
    CByteSource(CMedia& media, int64_t position) : fMedia(media), fPosition(position) {}

    uint8_t Next()
    {
        // Both indexes start at 0, so the first call fills the buffer too.
        if (fNext == fEnd)
            Fill();
        return fBuffer[fNext++];
    }

private:
    void Fill()
    {
        // The last block may be short; reading fails only when a byte past the end of the medium
        // is really asked for.
        const int64_t remaining = fMedia.GetSize() - fPosition;
        if (remaining <= 0)
            ThrowRead();
        fEnd = size_t(std::min<int64_t>(remaining, int64_t(sizeof(fBuffer))));
        // Seeks for every block, so the source does not depend on where the medium was left.
        fMedia.SeekAndRead(fPosition, int64_t(fEnd), fBuffer);
        fPosition += int64_t(fEnd);
        fNext = 0;
    }

    CMedia& fMedia;
    int64_t fPosition;
    uint8_t fBuffer[4096];
    size_t fNext{0};
    size_t fEnd{0};
};

// Run-length packed palette indexes (8 or 4 bits), row by row from the bottom; every row is
// handed over, pixels the data skips or never reaches as index 0.
template <typename EmitRow>
void DecodeRunLength(CByteSource& source, const THeader& h, uint32_t width, uint32_t rows, EmitRow&& emit)
{
    enum : uint8_t { kEndOfLine = 0, kEndOfBitmap = 1, kDelta = 2 };
    const bool nibbles = h.compression == kCompressionRLE4;
    // One byte for each pixel, for 4-bit pictures as well.
    std::vector<uint8_t> row(width, 0);
    uint32_t x = 0, y = 0;
    auto put = [&](uint8_t index) {
        // Pixels past the right edge are dropped but still counted, so an overlong run cannot
        // write outside the row.
        if (x < width)
            row[x] = index;
        ++x;
    };
    auto nextRow = [&] {
        // The row is handed over before it is cleared, so the receiver must use or copy it during
        // the call.
        emit(y, row.data());
        std::fill(row.begin(), row.end(), 0);
        ++y;
        x = 0;
    };
    while (y < rows) {
        const uint8_t count = source.Next();
        const uint8_t value = source.Next();
        if (count > 0) {
            // A 4-bit run alternates the two halves of its byte, high half first: count 5 with
            // 0x12 gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < count; ++i)
                put(nibbles ? uint8_t(i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == kEndOfLine) {
            // A full row does not move on by itself; it takes a marker to start the next one.
            nextRow();
        } else if (value == kEndOfBitmap) {
            break;
        } else if (value == kDelta) {
            const uint32_t dx = source.Next(), dy = source.Next();
            for (uint32_t i = 0; i < dy && y < rows; ++i)
                nextRow();
            x = std::min(x + dx, width);
        } else {
            // value literal pixels, their bytes padded to a whole number of 16-bit words.
            const uint32_t bytes = nibbles ? (value + 1u) / 2 : value;
            uint8_t byte = 0;
            for (uint32_t i = 0; i < value; ++i) {
                if (!nibbles || i % 2 == 0)
                    byte = source.Next();
                put(nibbles ? uint8_t(i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            // The padding byte must be consumed, or the next packet would be read one byte out of
            // step.
            if (bytes % 2)
                source.Next();
        }
    }
    // After an early end of the bitmap this hands over the row in progress, then blank ones, so
    // that the writer gets each row once.
    while (y < rows)
        nextRow();
}

// The colours of a palette picture as blue, green, red; indexes past it are black.
std::vector<uint8_t> ReadPalette(CMedia& media, int64_t start, const THeader& h)
{
    // Room for 256 colours whatever the picture declares, so no index byte can reach past the end.
    std::vector<uint8_t> bgr(256 * 3, 0);
    const uint32_t possible = 1u << h.bitsPerPixel;
    // Zero means a full palette, and a larger count than the depth allows is cut: 300 colours at 4
    // bits become 16.
    const uint32_t count = h.coloursUsed == 0 ? possible : std::min(h.coloursUsed, possible);
    // Core headers go with three-byte entries, the others with four, whose last byte is not
    // copied.
    const uint32_t entryBytes = h.infoBytes == kCoreHeaderBytes ? 3 : 4;
    std::vector<uint8_t> entries(size_t(count) * entryBytes);
    media.SeekAndRead(start + kFileHeaderBytes + h.infoBytes, int64_t(entries.size()), entries.data());
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(&bgr[3 * i], &entries[size_t(i) * entryBytes], 3);
    return bgr;
}

// Default masks of uncompressed 16- and 32-bit pictures.
void DefaultMasks(THeader& h)
{
    // With bit fields the masks come from the file and must not be overwritten.
    if (h.compression != kCompressionNone)
        return;
    // Five bits for each colour; the top bit belongs to no mask and is ignored.
    if (h.bitsPerPixel == 16) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else if (h.bitsPerPixel == 32) {
        // No alpha mask is set, so the fourth byte is ignored and the rows go out without alpha.
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
    }
}

} // namespace

void CBMPLib::Decode(CMedia& media, CABCScanLineWriter& writer) const
{
    // Must be taken before the header is read, since all later offsets count from here.
    const int64_t start = media.GetPosition();
    THeader h = ReadHeader(media, start);
    CheckHeader(h);
    // Follows the check because it relies on the depth and compression being a valid pair.
    DefaultMasks(h);
    const uint32_t width = uint32_t(h.width);
    const uint32_t rows = uint32_t(h.height < 0 ? -int64_t(h.height) : h.height);
    const bool topDown = h.height < 0;
    // File rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which takes 4
    // words or 16 bytes.
    const uint64_t rowBytes = (uint64_t(width) * h.bitsPerPixel + 31) / 32 * 4;
    const int64_t dataStart = start + int64_t(h.dataOffset);
    // Everything is known to be in the medium before a bitmap is made.
    const uint64_t leastData = IsRunLength(h) ? 2 : rowBytes * rows;
    if (uint64_t(dataStart) + leastData > uint64_t(media.GetSize()))
        ThrowRead();
    // Packed data can end the picture early, so a few bytes could ask for the largest bitmap:
    // no more than 256 pixels a byte of it (a run packet gives 255 for two).
    if (IsRunLength(h) && uint64_t(width) * rows > (uint64_t(media.GetSize()) - uint64_t(dataStart)) * 256)
        ThrowFormatViolation();
    std::vector<uint8_t> palette;
    if (h.bitsPerPixel <= 8)
        palette = ReadPalette(media, start, h);
    // Sized for four bytes a pixel and shared by the palette, 16-bit and 32-bit paths, also where
    // only three are written.
    std::vector<uint8_t> converted(static_cast<size_t>(width) * 4);
    // Palette indexes of a row into blue, green, red.
    auto writeIndexes = [&](uint32_t y, const uint8_t* indexes) {
        uint8_t* out = converted.data();
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(out + 3 * x, &palette[3 * size_t(indexes[x])], 3);
        writer.WriteBGRRow(y, width, out);
    };

    // Comes after the header checks and the palette read, so that a failure there leaves the
    // writer untouched, and before the first row.
    writer.Prepare(width, rows);
    if (IsRunLength(h)) {
        CByteSource source(media, dataStart);
        // File row 0 is the bottom one: in a picture of 10 rows it is written as row 9.
        DecodeRunLength(source, h, width, rows,
                        [&](uint32_t fileRow, const uint8_t* indexes) { writeIndexes(rows - 1 - fileRow, indexes); });
        return;
    }
    const TChannel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    const bool withAlpha = h.masks[3] != 0;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Needed only for 1- and 4-bit pictures; 8-bit rows already hold one index a byte.
    std::vector<uint8_t> indexes(h.bitsPerPixel < 8 ? width : 0);
    // Reading the header and palette has moved the medium, and the pixel data may start anywhere
    // after them.
    media.SetPosition(dataStart);
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = topDown ? i : rows - 1 - i;
        media.Read(int64_t(rowBytes), row.data());
        if (h.bitsPerPixel == 24) {
            // The file's byte order is already the writer's, so the row goes over unconverted; the
            // width keeps the padding out.
            writer.WriteBGRRow(y, width, row.data());
        } else if (h.bitsPerPixel == 8) {
            writeIndexes(y, row.data());
        } else if (h.bitsPerPixel < 8) {
            const uint32_t bits = h.bitsPerPixel;
            const uint32_t perByte = 8 / bits;
            const uint32_t mask = (1u << bits) - 1;
            // The leftmost pixel is in the highest bits. At 1 bit, x = 10 is in byte 1 and shifts
            // by 8 - 3 = 5; at 4 bits, x = 1 is in byte 0 and shifts by 0.
            for (uint32_t x = 0; x < width; ++x)
                indexes[x] = uint8_t((row[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask);
            writeIndexes(y, indexes.data());
        } else {
            uint8_t* out = converted.data();
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t pixel = h.bitsPerPixel == 16 ? LoadU16(&row[2 * x]) : LoadUInt32LE(&row[4 * x]);
                // The spacing must match the row call below: four bytes with alpha, three without.
                const uint32_t at = withAlpha ? 4 * x : 3 * x;
                out[at] = blue.Extract(pixel, 0);
                out[at + 1] = green.Extract(pixel, 0);
                out[at + 2] = red.Extract(pixel, 0);
                if (withAlpha)
                    out[at + 3] = alpha.Extract(pixel, 255);
            }
            if (withAlpha)
                writer.WriteBGRARow(y, width, out);
            else
                writer.WriteBGRRow(y, width, out);
        }
    }
}

void CBMPLib::Encode(const CVRAMBitmap& bitmap, CMedia& media) const
{
    // Keeps the pixels locked until the method returns, as the row addresses below are used
    // throughout.
    const CConstLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes of pixels and a row of 16.
    const uint32_t rowBytes = (info.fWidth * 3 + 3) & ~uint32_t(3);
    // Fields not stored below stay 0, among them the compression, which marks the rows as
    // uncompressed.
    uint8_t header[kBMPHeaderBytes]{};
    header[0] = 'B';
    header[1] = 'M';
    StoreUInt32LE(kBMPHeaderBytes + rowBytes * info.fHeight, header + 2);
    StoreUInt32LE(kBMPHeaderBytes, header + 10);
    StoreUInt32LE(kInfoHeaderBytes, header + 14);
    StoreUInt32LE(info.fWidth, header + 18);
    // A positive height declares the rows bottom-up, which the loop below has to follow.
    StoreUInt32LE(info.fHeight, header + 22);
    StoreU16(header + 26, 1);
    StoreU16(header + 28, 24);
    StoreUInt32LE(kWrittenPixelsPerMetre, header + 38);
    StoreUInt32LE(kWrittenPixelsPerMetre, header + 42);
    media.Write(kBMPHeaderBytes, header);
    if (info.fBitsPerPixel == 8)
        NSCorvel::ThrowWithObjectType(std::exception());

    // Zeroed once, so that the padding the 16- and 32-bit cases never touch is written as zeros.
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t i = 0; i < info.fHeight; ++i) {
        const uint32_t y = info.fHeight - 1 - i;
        switch (info.fBitsPerPixel) {
        case 16: {
            const uint16_t* source = pixels.GetRow16(y);
            for (uint32_t x = 0; x < info.fWidth; ++x) {
                const uint16_t p = source[x];
                // Blue is in the low five bits. Each value moves to the top of its byte, so the
                // full value 31 becomes 248.
                row[3 * x] = uint8_t((p & 0x1F) << 3);
                row[3 * x + 1] = uint8_t(((p >> 5) & 0x1F) << 3);
                row[3 * x + 2] = uint8_t(((p >> 10) & 0x1F) << 3);
            }
            break;
        }
        case 24:
            // The smaller of the two row lengths keeps the copy inside both the bitmap's row and
            // the buffer.
            std::memcpy(row.data(), pixels.GetRowAddress(y), size_t(std::min<uint64_t>(info.fBytesPerRow, rowBytes)));
            break;
        case 32: {
            const uint8_t* source = pixels.GetRowAddress(y);
            // Copies the first three bytes of each pixel and leaves the fourth out.
            for (uint32_t x = 0; x < info.fWidth; ++x)
                std::memcpy(&row[3 * x], source + 4 * x, 3);
            break;
        }
        default:
            return;
        }
        media.Write(rowBytes, row.data());
    }
}

const CBMPLib& GetBMPLib()
{
    // Built on the first call and shared by all callers.
    static const CBMPLib codec;
    return codec;
}

TResourceType GetBMPResourceType()
{
    static const TResourceType type(u"BMPF", 0x424D5046, u".bmp"); // 'BMPF'
    return type;
}

// The number is passed on as unsigned, so -1 names resource 65535.
CBitmapID MakeBMPBitmapID(int16_t id) { return CBitmapID(TResourceID(GetBMPResourceType(), uint16_t(id))); }

CBitmapID MakeBMPBitmapID(const std::u16string& name, const std::u16string& extraText)
{
    // Constructing the ID also interns it, so this adds to the resource table when the name is
    // new.
    return CBitmapID(TResourceID(GetBMPResourceType(), name, extraText));
}

} // namespace NSTrasko
