/*
 * Reads and writes two run-length packed picture formats. A decoder checks the header, then the
 * size against what is left in the medium, and only then creates the bitmap and fills it from one
 * CRunLengthReader. An encoder writes the header and passes the pixels in the same order through
 * one CRunLengthWriter, which must be flushed at the end. Reader and writer keep their packet
 * state between calls, so a single object has to serve the whole picture.
 */
#include "gui/graphics/PackedImages.h"

#include "gui/graphics/Colours.h"

#include "framework/FrameworkErrors.h"

#include <algorithm>

namespace NSTrasko {

using NSFrameworkErrors::ThrowFormatViolation;

namespace {

// Palette indexes are stored less the ten static colours before them.
constexpr uint8_t kIndexOffset = 10;
constexpr uint8_t kRunFlag = 0x80;
constexpr uint8_t kLongestPacket = 127;

// Refuses sizes beyond the bounds, and pixel counts the rest of the medium cannot hold even
// packed (two bytes at most give 256 bytes).
void CheckSize(const CMedia& media, uint32_t width, uint32_t height, uint32_t planes)
{
    // Widened before multiplying, so that the product cannot overflow 32 bits.
    const uint64_t pixels = uint64_t(width) * height;
    if (width > kMaxPackedSide || height > kMaxPackedSide || pixels > kMaxPackedPixels)
        ThrowFormatViolation();
    // Rounds up to whole 256-byte runs of two bytes each. A 100 by 100 picture with 3 planes has
    // 30000 bytes, so 118 runs or 236 bytes must remain. An empty picture needs none.
    const uint64_t leastPacked = (pixels * planes + 255) / 256 * 2;
    const int64_t remaining = media.GetSize() - media.GetPosition();
    if (remaining < 0 || uint64_t(remaining) < leastPacked)
        ThrowFormatViolation();
}

} // namespace

// ---- Run-length packing ----

uint8_t CRunLengthReader::NextByte()
{
    // At most one of the two counts is nonzero, because a new control byte is read only after both
    // have run out.
    if (fRepeatCount != 0) {
        --fRepeatCount;
        return fLastByte;
    }
    if (fLiteralCount != 0) {
        fLastByte = fMedia.ReadUInt8();
        --fLiteralCount;
        return fLastByte;
    }
    const uint8_t control = fMedia.ReadUInt8();
    if (control & kRunFlag) {
        // The first byte of a run is returned at once, so the count holds what is still owed: 0x83
        // returns its byte now and twice more.
        fRepeatCount = control & 0x7F;
        fLastByte = fMedia.ReadUInt8();
        --fRepeatCount; // as a byte: 0 becomes 255, a run of 256
        return fLastByte;
    }
    fLiteralCount = control;
    fLastByte = fMedia.ReadUInt8();
    --fLiteralCount; // 0 becomes 255: 256 literals
    return fLastByte;
}

void CRunLengthWriter::Emit(const uint8_t* bytes, uint32_t count)
{
    // The flush methods add to fBytesWritten themselves, so the total is right without a medium
    // too.
    if (fMedia)
        fMedia->Write(count, bytes);
}

void CRunLengthWriter::Put(uint8_t byte)
{
    // Two states: with fRunCount at 0 the buffer holds pending literals; otherwise fBuffer[0] is
    // the repeated byte and fLiteralCount is 1, so the comparison below works for both. The input
    // A B B B C becomes 01 A, 83 B, 01 C.
    if (fLiteralCount == 0) {
        fBuffer[0] = byte;
        fLiteralCount = 1;
    } else if (byte != fBuffer[fLiteralCount - 1]) {
        // Does nothing while literals are pending; after a run it empties the buffer, so the new
        // byte starts at index 0.
        FlushRun();
        AddLiteral(byte);
    } else if (fRunCount == kLongestPacket) {
        // The run is as long as seven bits can say, so the same byte begins again as a single
        // literal.
        FlushRun();
        fBuffer[0] = byte;
        fLiteralCount = 1;
    } else if (fRunCount == 0) {
        // The literals before the repeated byte go out; the run starts with two of it.
        --fLiteralCount;
        // Writes nothing if the repeated byte was the only literal.
        FlushLiterals();
        fBuffer[0] = byte;
        fLiteralCount = 1;
        fRunCount = 2;
    } else {
        ++fRunCount;
    }
}

void CRunLengthWriter::AddLiteral(uint8_t byte)
{
    if (fLiteralCount == kLongestPacket)
        FlushLiterals();
    // The flush above resets the count, so the index stays within the 127 bytes of the buffer.
    fBuffer[fLiteralCount++] = byte;
}

void CRunLengthWriter::FlushLiterals()
{
    if (fLiteralCount == 0)
        return;
    const uint8_t control = fLiteralCount;
    Emit(&control, 1);
    Emit(fBuffer, fLiteralCount);
    fBytesWritten += uint64_t(fLiteralCount) + 1;
    fLiteralCount = 0;
}

void CRunLengthWriter::FlushRun()
{
    if (fRunCount == 0)
        return;
    const uint8_t packet[2] = {uint8_t(fRunCount | kRunFlag), fBuffer[0]};
    Emit(packet, 2);
    fBytesWritten += 2;
    fRunCount = 0;
    // The buffered byte was part of the run; leaving it counted would write it again as a literal.
    fLiteralCount = 0;
}

void CRunLengthWriter::Flush()
{
    // At most one of these writes: FlushRun also clears the literal count, and without a run it
    // leaves the literals to the second call.
    FlushRun();
    FlushLiterals();
}

// ---- Packed 8-bit image ----

std::unique_ptr<CVRAMBitmap> DecodePacked8BitImage(CMedia& media)
{
    if (media.ReadUInt32BE() != kPacked8BitSignature)
        ThrowFormatViolation();
    if (media.ReadUInt8() != 8)
        ThrowFormatViolation();
    const uint32_t width = media.ReadUInt16BE();
    const uint32_t height = media.ReadUInt16BE();
    const uint32_t count = media.ReadUInt16BE();
    if (count > kApplicationColourCount)
        ThrowFormatViolation();
    // Colours the picture does not supply stay black, so the palette is made from a full set.
    std::vector<TRGBTriple> colours(kApplicationColourCount, TRGBTriple{0, 0, 0});
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t rgb[3];
        media.Read(3, rgb);
        colours[i] = {rgb[0], rgb[1], rgb[2]};
    }
    // Done after the colours are read, so that only the bytes left for pixels are counted.
    CheckSize(media, width, height, 1);
    std::unique_ptr<CVRAMBitmap> bitmap = CVRAMBitmap::CreateIndexed(width, height, MakeFullPalette(colours));
    {
        // The inner scope ends the pixel lock before the bitmap is handed out.
        CLockedVRAMPixels pixels(*bitmap);
        CRunLengthReader reader(media);
        // Adding the offset wraps as a byte: a stored 0 is palette index 10, and a stored 249 is
        // index 3.
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = pixels.GetRowAddress(y);
            for (uint32_t x = 0; x < width; ++x)
                row[x] = uint8_t(reader.NextByte() + kIndexOffset);
        }
    }
    return bitmap;
}

void EncodePacked8BitImage(CMedia& media, const CVRAMBitmap& bitmap, const std::vector<TRGBTriple>& colours)
{
    const CConstLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    media.WriteUInt32BE(kPacked8BitSignature);
    media.WriteUInt8(uint8_t(info.fBitsPerPixel));
    media.WriteUInt16BE(uint16_t(info.fWidth));
    media.WriteUInt16BE(uint16_t(info.fHeight));
    media.WriteUInt16BE(uint16_t(colours.size() & 0xFF));
    for (const TRGBTriple& c : colours) {
        const uint8_t rgb[3] = {c.red, c.green, c.blue};
        media.Write(3, rgb);
    }
    CRunLengthWriter writer(&media);
    // The subtraction wraps as well, so static colours survive the round trip: index 3 is stored
    // as 249.
    for (uint32_t y = 0; y < info.fHeight; ++y) {
        const uint8_t* row = pixels.GetRowAddress(y);
        for (uint32_t x = 0; x < info.fWidth; ++x)
            writer.Put(uint8_t(row[x] - kIndexOffset));
    }
    writer.Flush();
}

// ---- Packed planar image ----

std::unique_ptr<CVRAMBitmap> DecodePackedPlanarImage(CMedia& media)
{
    const uint32_t signature = media.ReadUInt32BE();
    if (signature != kPackedPlanarSignature && signature != kPackedPlanarAlphaSignature)
        ThrowFormatViolation();
    if (media.ReadUInt8() != 32)
        ThrowFormatViolation();
    const uint32_t width = media.ReadUInt16BE();
    const uint32_t height = media.ReadUInt16BE();
    if (media.ReadUInt16BE() != 0)
        ThrowFormatViolation();
    // The signature alone decides on alpha; the depth byte is 32 either way.
    const bool withAlpha = signature == kPackedPlanarAlphaSignature;
    const uint32_t planes = withAlpha ? 4 : 3;
    CheckSize(media, width, height, planes);
    std::unique_ptr<CVRAMBitmap> bitmap =
        withAlpha ? CVRAMBitmap::CreateRGBA(width, height) : CVRAMBitmap::Create32(width, height);
    {
        CLockedVRAMPixels pixels(*bitmap);
        CRunLengthReader reader(media);
        // Bytes of a 32-bit pixel: red 2, green 1, blue 0, alpha 3.
        constexpr uint32_t kPlaneBytes[4] = {2, 1, 0, 3};
        // One colour channel of the whole picture comes before the next, which lets even areas of
        // a channel pack into long runs.
        for (uint32_t plane = 0; plane < planes; ++plane)
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* row = pixels.GetRowAddress(y);
                for (uint32_t x = 0; x < width; ++x)
                    row[4 * x + kPlaneBytes[plane]] = reader.NextByte();
            }
    }
    return bitmap;
}

void EncodePackedPlanarImage(CMedia& media, const CVRAMBitmap& bitmap, bool withAlpha)
{
    const CConstLockedVRAMPixels pixels(bitmap);
    const CBitmapInfo& info = pixels.GetInfo();
    media.WriteUInt32BE(withAlpha ? kPackedPlanarAlphaSignature : kPackedPlanarSignature);
    media.WriteUInt8(uint8_t(info.fBitsPerPixel));
    media.WriteUInt16BE(uint16_t(info.fWidth));
    media.WriteUInt16BE(uint16_t(info.fHeight));
    media.WriteUInt16BE(0);
    CRunLengthWriter writer(&media);
    constexpr uint32_t kPlaneBytes[4] = {2, 1, 0, 3};
    // Must follow the decoder's order of planes and bytes, since the stream carries no plane
    // markers.
    for (uint32_t plane = 0; plane < (withAlpha ? 4u : 3u); ++plane)
        for (uint32_t y = 0; y < info.fHeight; ++y) {
            const uint8_t* row = pixels.GetRowAddress(y);
            for (uint32_t x = 0; x < info.fWidth; ++x)
                writer.Put(row[4 * x + kPlaneBytes[plane]]);
        }
    writer.Flush();
}

} // namespace NSTrasko
