// Saves a surface as an RGBA PNG through libpng.

#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/skarv/SkarvDraw.h"

namespace NSSkarvImpl {

// Writes the rows top to bottom and answers true only when libpng finished and the file closed
// without error.
bool WritePng(const PixelSurface& surface, const char* path)
{
    if (!surface.pixels || surface.width <= 0 || surface.height <= 0 || !path)
        return false;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(surface.width) * 4);
    bool ok = false;
    // libpng reports an error by jumping back to this setjmp, which then answers nonzero: the
    // block is left, ok stays false and the cleanup below still runs. The row buffer is built
    // before this point so that a jump passes over no destructor.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(surface.width), png_uint_32(surface.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < surface.height; ++y) {
            const uint32_t* src = PixelSurface_Row(surface, y);
            for (int32_t x = 0; x < surface.width; ++x) {
                const uint32_t p = src[x];
                // A pixel holds alpha in its top byte, then red, green and blue, while PNG wants
                // R, G, B, A: 0x80FF4020 becomes FF 40 20 80.
                row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
                row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 4 + 2] = uint8_t(p);
                row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Closing flushes what is still buffered, so a full disk may show only here. It comes first in
    // the test so that the file is closed whatever ok says.
    return std::fclose(file) == 0 && ok;
}

} // namespace NSSkarvImpl
