// Stand-in pictures for the editor views' tests: PNGs of the marker, button, meter and navigator
// sizes registered as the program's picture resources; the pixels a headless window shows.
#pragma once

#include "app/views/Markers.h"

#include "platform/resources/Resources.h"
#include "platform/skarv/SkarvHeadless.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace NSViewsTest {

// Opaque pixels from a colour function of (x, y) as 0xRRGGBB.
template <class TColour>
std::vector<uint8_t> PaintedPNG(uint32_t width, uint32_t height, TColour colour, uint8_t alpha = 255)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            row[4 * x] = uint8_t(rgb >> 16);
            row[4 * x + 1] = uint8_t(rgb >> 8);
            row[4 * x + 2] = uint8_t(rgb);
            row[4 * x + 3] = alpha;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<uint8_t> BlackPNG(uint32_t width, uint32_t height)
{
    return PaintedPNG(width, height, [](uint32_t, uint32_t) { return 0u; });
}

constexpr uint32_t kUnlit = 0x404040, kLit = 0x00C000;
// The stereo peak meter's columns between its left and right channel.
constexpr uint32_t kChannelGap = 0x8080FF;

// The colour (0xRRGGBB) a headless window shows at a point once what is pending has run.
inline uint32_t WindowPixel(NSSkarv::ISkarvHeadless* control, NSSkarv::IWindow* window, int32_t x, int32_t y)
{
    control->RunPending();
    PixelSurface surface{};
    control->GetSurface(window, &surface);
    return surface.pixels[size_t(y) * size_t(surface.stride / 4) + size_t(x)] & 0xFFFFFFu;
}

// Once per process: every marker picture, 8 x 8 button icons 14150..14153 in black, the meters
// (the peak meters' left halves unlit and right halves lit, the stereo one with the middle two
// columns of each half in the channel gap's colour, the gain meter's top rows unlit and
// bottom rows lit) and the navigator's pictures.
inline void RegisterViewPictures()
{
    struct TPicture
    {
        int16_t id;
        uint32_t width, height;
    };
    static std::vector<std::vector<uint8_t>> data;
    static std::vector<NSResources::TResource> resources;
    static NSResources::TResourceBundle bundle{};
    if (!resources.empty())
        return;
    std::vector<TPicture> pictures;
    for (int32_t kind = 0; kind <= 8; ++kind)
        for (int32_t variant : {0, 1}) {
            const NSTavorin::TMarkerPicture p = NSTavorin::GetMarkerPicture(kind, variant);
            if (variant == 0 && kind > 2)
                continue;
            pictures.push_back({p.resource, uint32_t(p.width), uint32_t(p.height)});
        }
    for (int16_t id = 14150; id <= 14153; ++id)
        pictures.push_back({id, 8, 8});
    data.reserve(pictures.size() + 16);
    for (const TPicture& p : pictures)
        data.push_back(BlackPNG(p.width, p.height));
    pictures.push_back({13411, 36, 199});
    data.push_back(PaintedPNG(36, 199, [](uint32_t x, uint32_t) { return x < 18 ? kUnlit : kLit; }));
    pictures.push_back({13412, 36, 199});
    data.push_back(PaintedPNG(36, 199, [](uint32_t x, uint32_t) {
        return x % 18 == 8 || x % 18 == 9 ? kChannelGap : x < 18 ? kUnlit : kLit;
    }));
    pictures.push_back({13410, 165, 20});
    data.push_back(PaintedPNG(165, 20, [](uint32_t, uint32_t y) { return y < 10 ? kUnlit : kLit; }));
    // The navigator's grip, handle strips and shadow: grey at a quarter opacity.
    for (const TPicture& p :
         {TPicture{16000, 19, 21}, TPicture{16001, 19, 21}, TPicture{16002, 60, 12}, TPicture{16003, 60, 12},
          TPicture{16004, 19, 12}, TPicture{16005, 19, 12}, TPicture{16006, 19, 12}, TPicture{16007, 19, 12},
          TPicture{16008, 1, 34}, TPicture{16009, 1, 34}, TPicture{16010, 8, 17}, TPicture{16011, 8, 8},
          TPicture{16012, 26, 8}}) {
        pictures.push_back(p);
        data.push_back(PaintedPNG(
            p.width, p.height, [](uint32_t, uint32_t) { return 0x808080u; }, 64));
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        resources.push_back({"PNGF", pictures[i].id, nullptr, data[i].data(), data[i].size()});
    bundle = {resources.data(), resources.size()};
    NSResources::RegisterBundle(&bundle);
}

} // namespace NSViewsTest
