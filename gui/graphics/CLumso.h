// The PNG codec: PNG data from a medium decoded by the PNG library into a scan-line writer, and
// the bitmap IDs of PNG resources.
#pragma once

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CImageLib.h"

#include "platform/lumso/Lumso.h"

#include <string>

namespace NSTrasko {

class CABCScanLineWriter;

class CLumso final : public CImageLib
{
public:
    // Decodes from the medium's position to its end; the library's failure is thrown as its
    // code says, and then no bitmap is handed over.
    void Decode(CMedia& media, CABCScanLineWriter& writer) const override;
};

// The process-wide PNG codec.
const CLumso& GetPNGLib();

// The library's pixel sink over a scan-line writer: rows of three or four bytes go to the
// writer's red-green-blue(-alpha) row operations.
class CPNGScanLineWriterPixelWriter final : public NSLumso::IPixelWriter
{
public:
    explicit CPNGScanLineWriterPixelWriter(CABCScanLineWriter& writer) : fWriter(writer) {}
    uint32_t BeginImage(uint32_t width, uint32_t height, uint32_t pixelFormat) override;
    uint32_t WriteScanLine(uint32_t row, const uint8_t* pixels) override;

private:
    CABCScanLineWriter& fWriter;
    uint32_t fPixelFormat{NSLumso::kPixelFormatRGB};
};

// The type of PNG pictures, "PNGF" (built on first use).
TResourceType GetPNGResourceType();
CBitmapID MakePNGBitmapID(int16_t id);
CBitmapID MakeNamedPNGBitmapID(const std::u16string& name, const std::u16string& extraText);

} // namespace NSTrasko
