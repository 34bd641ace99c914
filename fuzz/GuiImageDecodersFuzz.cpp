// The drawing layer's picture readers over arbitrary bytes: the BMP codec into each scan-line
// writer, and both packed formats. A picture read whole is encoded again and read back the same.
#include "gui/graphics/CBMPLib.h"
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/PackedImages.h"
#include "gui/graphics/ScanLineWriters.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "base/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

using namespace NSTrasko;

namespace {

// Compares size and depth first, then only the bytes that hold pixels in each row, so padding
// between rows plays no part: a row of 3 pixels at 32 bits is compared over 12 bytes.
bool SamePixels(const CVRAMBitmap& a, const CVRAMBitmap& b)
{
    const CConstLockedVRAMPixels pa(a), pb(b);
    const CBitmapInfo &ia = pa.GetInfo(), &ib = pb.GetInfo();
    if (ia.fWidth != ib.fWidth || ia.fHeight != ib.fHeight || ia.fBitsPerPixel != ib.fBitsPerPixel)
        return false;
    for (uint32_t y = 0; y < ia.fHeight; ++y)
        for (uint32_t x = 0; x < ia.fWidth * ia.fBitsPerPixel / 8; ++x)
            if (pa.GetRowAddress(y)[x] != pb.GetRowAddress(y)[x])
                return false;
    return true;
}

// kind counts modulo 5, so every value gives a writer: 7 gives C16ErrorDiffusionScanLineWriter, as
// 7 % 5 is 2.
std::unique_ptr<CABCScanLineWriter> MakeWriter(uint8_t kind, const CScreenDescription& screen)
{
    switch (kind % 5) {
    case 0:
        return std::make_unique<C8NoDitherScanLineWriter>(screen);
    case 1:
        return std::make_unique<C16ScanLineWriter>();
    case 2:
        return std::make_unique<C16ErrorDiffusionScanLineWriter>();
    case 3:
        return std::make_unique<C32ScanLineWriter>();
    default:
        return std::make_unique<CRGBAScanLineWriter>();
    }
}

void DecodeBMP(uint8_t kind, const uint8_t* data, size_t size)
{
    // Static, so that it outlives any writer made with a reference to it.
    static const CScreenDescription screen(8u);
    std::unique_ptr<CABCScanLineWriter> writer = MakeWriter(kind, screen);
    CMemoryMedia media(int64_t(size), data);
    try {
        GetBMPLib().Decode(media, *writer);
    } catch (const std::exception&) {
        return;
    }
    // Takes the bitmap over from the writer. With no bitmap or an 8-bit one there is no round
    // trip.
    std::unique_ptr<CVRAMBitmap> bitmap = writer->TakeTarget();
    if (!bitmap || bitmap->GetInfo().fBitsPerPixel == 8)
        return;
    // What the codec writes, it reads back to the same 24 bits.
    COwnedMemoryMedia encoded;
    // From here on nothing is caught: the bitmap came from an accepted file, so an exception while
    // encoding it or decoding it again ends the process as a finding.
    GetBMPLib().Encode(*bitmap, encoded);
    encoded.SetPosition(0);
    C32ScanLineWriter again;
    GetBMPLib().Decode(encoded, again);
    if (again.TakeTarget()->GetSize() != bitmap->GetSize())
        std::abort();
}

void DecodePacked(bool planar, const uint8_t* data, size_t size)
{
    CMemoryMedia media(int64_t(size), data);
    std::unique_ptr<CVRAMBitmap> bitmap;
    try {
        bitmap = planar ? DecodePackedPlanarImage(media) : DecodePacked8BitImage(media);
    } catch (const std::exception&) {
        return;
    }
    if (!planar)
        return; // the stored colour list is not kept with the bitmap
    COwnedMemoryMedia encoded;
    EncodePackedPlanarImage(encoded, *bitmap, bitmap->GetInfo().fHasAlpha);
    // Decoding must start at the first encoded byte, not where writing stopped.
    encoded.SetPosition(0);
    if (!SamePixels(*DecodePackedPlanarImage(encoded), *bitmap))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the path and is not part of the picture. 0x00 to 0xEF go to the BMP
    // codec, 48 values for each of the five writers; from 0xF0 odd values decode the planar format
    // and even ones the 8-bit format.
    const uint8_t selector = data[0];
    ++data;
    --size;
    if (selector < 0xF0)
        DecodeBMP(selector, data, size);
    else
        DecodePacked(selector & 1, data, size);
    return 0;
}
