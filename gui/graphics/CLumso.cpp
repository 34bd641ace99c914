/*
 * Joins the PNG library to the scan-line writers: Decode wraps the caller's writer in a pixel sink
 * and lets the library drive it. BeginImage has to come before the rows, since it sizes the writer
 * and records the pixel format by which WriteScanLine picks its row call.
 */
#include "gui/graphics/CLumso.h"

#include "gui/graphics/ScanLineWriters.h"

#include "bindings/lumso/LumsoBinding.h"

#include <stdexcept>

namespace NSTrasko {

void CLumso::Decode(CMedia& media, CABCScanLineWriter& writer) const
{
    CPNGScanLineWriterPixelWriter sink(writer);
    NSLumsoUtils::DecodePNG(media, sink);
}

const CLumso& GetPNGLib()
{
    static const CLumso lumso;
    return lumso;
}

uint32_t CPNGScanLineWriterPixelWriter::BeginImage(uint32_t width, uint32_t height, uint32_t pixelFormat)
{
    return NSLumsoUtils::AnswerLumsoCode([&] {
        fPixelFormat = pixelFormat;
        fWriter.Prepare(width, height);
    });
}

uint32_t CPNGScanLineWriterPixelWriter::WriteScanLine(uint32_t row, const uint8_t* pixels)
{
    return NSLumsoUtils::AnswerLumsoCode([&] {
        // Rows arrive as bare bytes, so the format kept by BeginImage decides between three and
        // four bytes a pixel; another format is a failure.
        if (fPixelFormat == NSLumso::kPixelFormatRGB)
            fWriter.WriteRGBRow(row, fWriter.GetWidth(), pixels);
        else if (fPixelFormat == NSLumso::kPixelFormatRGBA)
            fWriter.WriteRGBARow(row, fWriter.GetWidth(), pixels);
        else
            throw std::exception();
    });
}

TResourceType GetPNGResourceType()
{
    static const TResourceType type(u"PNGF", 0x504E4720, u".png"); // 'PNG '
    return type;
}

// The signed number is stored by its 16 bits, so -1 becomes 65535.
CBitmapID MakePNGBitmapID(int16_t id) { return CBitmapID(TResourceID(GetPNGResourceType(), uint16_t(id))); }

CBitmapID MakeNamedPNGBitmapID(const std::u16string& name, const std::u16string& extraText)
{
    return CBitmapID(TResourceID(GetPNGResourceType(), name, extraText));
}

} // namespace NSTrasko
