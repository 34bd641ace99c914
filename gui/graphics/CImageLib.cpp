/*
 * Drives a concrete codec's Decode into a scan-line writer and hands back the bitmap that writer
 * built. DecodeToBitmap goes straight into an 8-bit writer, while DecodeForScreen decodes to RGBA
 * first and converts to the screen's depth in a second pass only when the picture is opaque. The
 * resource variants load a medium from the resource file and then run the same paths, so a codec
 * has to supply only Decode.
 */
#include "gui/graphics/CImageLib.h"

#include "gui/graphics/DrawingEnvironment.h"
#include "gui/graphics/ScanLineWriters.h"

#include "gui/glue/ResourceAccess.h"

namespace NSTrasko {

std::unique_ptr<CVRAMBitmap> CImageLib::DecodeToBitmap(const CScreenDescription& screen, CMedia& media) const
{
    C8NoDitherScanLineWriter writer(screen);
    Decode(media, writer);
    return writer.TakeTarget();
}

// A codec that does not override this writes nothing and reports no failure.
void CImageLib::Encode(const CVRAMBitmap&, CMedia&) const {}

std::unique_ptr<CVRAMBitmap> CImageLib::DecodeForScreen(const CScreenDescription& screen, CMedia& media) const
{
    // Whether a picture has transparency is known only once all its rows are decoded, so the depth
    // of the result cannot be chosen before this pass.
    CRGBAScanLineWriter decoded;
    Decode(media, decoded);
    if (decoded.HasTransparency())
        return decoded.TakeTarget();
    const std::unique_ptr<CVRAMBitmap> rgba = decoded.TakeTarget();
    if (!rgba)
        return nullptr;
    std::unique_ptr<CABCScanLineWriter> writer;
    switch (screen.GetBitsPerPixel()) {
    case 8:
        writer = std::make_unique<C8NoDitherScanLineWriter>(screen);
        break;
    case 16:
        writer = std::make_unique<C16ErrorDiffusionScanLineWriter>();
        break;
    case 24:
    case 32:
        writer = std::make_unique<C32ScanLineWriter>();
        break;
    default:
        return nullptr;
    }
    const CIntSize size = rgba->GetSize();
    // Declared after the bitmap, so the lock goes before the bitmap it reads.
    CConstLockedVRAMPixels pixels(*rgba);
    writer->Prepare(size.width, size.height);
    for (uint32_t y = 0; y < size.height; ++y)
        writer->WriteBGRARow(y, size.width, pixels.GetRowAddress(y));
    return writer->TakeTarget();
}

void CImageLib::DecodeResource(CABCScanLineWriter& writer, const TResourceID& resource) const
{
    const std::unique_ptr<CMedia> media = LoadResourceMedia(COpenResourceFile(true), resource);
    Decode(*media, writer);
}

std::unique_ptr<CVRAMBitmap> CImageLib::DecodeResourceToBitmap(const CScreenDescription& screen,
                                                               const TResourceID& resource) const
{
    const std::unique_ptr<CMedia> media = LoadResourceMedia(COpenResourceFile(true), resource);
    return DecodeToBitmap(screen, *media);
}

std::unique_ptr<CVRAMBitmap> CImageLib::DecodeResourceForScreen(const CScreenDescription& screen,
                                                                const TResourceID& resource) const
{
    const std::unique_ptr<CMedia> media = LoadResourceMedia(COpenResourceFile(true), resource);
    return DecodeForScreen(screen, *media);
}

} // namespace NSTrasko
