// Pictures for the drawing-layer tests: PNG data written by libpng, and picture resources
// registered with the resource store.
#pragma once

#include "gui/graphics/CBMPLib.h"
#include "gui/graphics/CVRAMBitmap.h"

#include "platform/resources/Resources.h"

#include "framework/COwnedMemoryMedia.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace NSGraphicsTests {

using Bytes = std::vector<uint8_t>;

// PNG data written by libpng from rows of red, green, blue (and alpha).
inline Bytes WritePNG(uint32_t width, uint32_t height, bool alpha, const Bytes& pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = width * (alpha ? 4 : 3);
    for (uint32_t row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(pixels.data() + row * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 3 x 2: red, green, blue over white, black, grey; the alpha channel when asked.
inline const Bytes kRGB = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};

inline Bytes WithAlpha(uint8_t lastAlpha)
{
    Bytes rgba;
    for (size_t i = 0; i < kRGB.size(); i += 3) {
        rgba.insert(rgba.end(), kRGB.begin() + long(i), kRGB.begin() + long(i) + 3);
        rgba.push_back(i + 3 == kRGB.size() ? lastAlpha : 255);
    }
    return rgba;
}

// Picture resources registered for one test; pointers into the test's own table, so a test may
// change what a resource holds.
class CTestPictures
{
public:
    CTestPictures()
    {
        fPNG = WritePNG(3, 2, false, kRGB);
        fTranslucentPNG = WritePNG(3, 2, true, WithAlpha(254));
        fOpaqueRGBAPNG = WritePNG(3, 2, true, WithAlpha(255));
        auto bmp = NSTrasko::CVRAMBitmap::Create32(2, 2);
        NSTrasko::COwnedMemoryMedia media;
        NSTrasko::GetBMPLib().Encode(*bmp, media);
        fBMP.assign(media.GetBuffer(), media.GetBuffer() + media.GetSize());
        fResources[0] = {"PNGF", 9101, nullptr, fPNG.data(), fPNG.size()};
        fResources[1] = {"PNGF", 9102, nullptr, fTranslucentPNG.data(), fTranslucentPNG.size()};
        fResources[2] = {"PNGF", 0, "Opaque", fOpaqueRGBAPNG.data(), fOpaqueRGBAPNG.size()};
        fResources[3] = {"BMPF", 9101, nullptr, fBMP.data(), fBMP.size()};
        fResources[4] = {"ICON", 9103, nullptr, fPNG.data(), fPNG.size()};
        fBundle = {fResources, 5};
        NSResources::RegisterBundle(&fBundle);
    }

    NSResources::TResource fResources[5];
    Bytes fPNG, fTranslucentPNG, fOpaqueRGBAPNG, fBMP;

private:
    NSResources::TResourceBundle fBundle{};
};

inline CTestPictures& Pictures()
{
    static CTestPictures pictures;
    return pictures;
}

} // namespace NSGraphicsTests
