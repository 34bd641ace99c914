// Every picture the skin and the views load is compiled in and decodes (with libpng, not our own
// decoder) at the size its users rely on.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/resources/Resources.h"

namespace {

struct TPictureSize
{
    int32_t id;
    uint32_t width;
    uint32_t height;
};

const TPictureSize kPictures[] = {
    // Toolbar buttons.
    {14100, 16, 16},
    {14101, 16, 16},
    {14102, 16, 16},
    {14103, 16, 16},
    {14110, 16, 16},
    {14120, 16, 16},
    {14122, 16, 16},
    {14130, 16, 16},
    {14131, 16, 16},
    {14132, 16, 16},
    {14133, 16, 16},
    {14134, 16, 16},
    // Navigator: grip parts, strips, shadows.
    {16000, 19, 21},
    {16001, 19, 21},
    {16002, 60, 12},
    {16003, 60, 12},
    {16004, 19, 12},
    {16005, 19, 12},
    {16006, 19, 12},
    {16007, 19, 12},
    {16008, 1, 34},
    {16009, 1, 34},
    {16010, 8, 17},
    {16011, 8, 8},
    {16012, 26, 8},
    // Knob film strips: 64 frames of 24 rows and a separator.
    {13400, 25, 1599},
    {13401, 25, 1599},
    // Markers: play position, locators, slices (plain, selected, locked, muted).
    {17008, 15, 21},
    {17004, 15, 13},
    {17006, 15, 13},
    {17009, 5, 6},
    {17005, 6, 5},
    {17007, 6, 5},
    {13100, 13, 12},
    {13101, 13, 12},
    {13120, 13, 13},
    {13121, 13, 13},
    {13110, 13, 12},
    {13111, 13, 12},
    // Meters and driver lamps.
    {13410, 165, 20},
    {13411, 36, 199},
    {13412, 36, 199},
    {13300, 16, 16},
    {13301, 16, 16},
    // Effect logos: equalizer, transient shaper, envelope.
    {13420, 48, 24},
    {13421, 48, 24},
    {13422, 48, 24},
    // The about box.
    {11001, 485, 456},
    {11003, 200, 1368},
};

// Decodes to RGBA; false when libpng refuses the bytes.
bool Decode(const NSResources::TResource& resource, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, resource.data, resource.size))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    return true;
}

} // namespace

TEST(Pictures, EveryPictureDecodesAtItsSize)
{
    for (const TPictureSize& p : kPictures) {
        SCOPED_TRACE(p.id);
        const NSResources::TResource* resource = NSResources::FindResource("PNGF", p.id);
        ASSERT_NE(resource, nullptr);
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Decode(*resource, width, height, rgba));
        EXPECT_EQ(width, p.width);
        EXPECT_EQ(height, p.height);
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        for (size_t i = 3; i < rgba.size() && !drawn; i += 4)
            drawn = rgba[i] != 0;
        EXPECT_TRUE(drawn);
    }
}

TEST(Pictures, KnobStripKeepsItsSeparatorRowsEmptyAndTheProgramHasAnIcon)
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(Decode(*NSResources::FindResource("PNGF", 13400), width, height, rgba));
    for (uint32_t frame = 0; frame < 63; ++frame) {
        const uint32_t row = frame * 25 + 24;
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(rgba[(row * width + x) * 4 + 3], 0) << "frame " << frame;
    }
    const NSResources::TResource* icon = NSResources::FindResource("ICON", 1);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(Decode(*icon, width, height, rgba));
    EXPECT_EQ(width, height);
}

TEST(Pictures, DriverLampsAreGreenWhenWorkingAndRedWhenFailing)
{
    const struct
    {
        int32_t id;
        int channel; // the strongest colour at the centre
    } lamps[] = {{13300, 1}, {13301, 0}};
    for (const auto& lamp : lamps) {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(Decode(*NSResources::FindResource("PNGF", lamp.id), width, height, rgba));
        const uint8_t* centre = &rgba[((height / 2 + 2) * width + width / 2 + 2) * 4];
        for (int c = 0; c < 3; ++c) {
            if (c != lamp.channel) {
                EXPECT_GT(centre[lamp.channel], centre[c] + 60) << lamp.id;
            }
        }
    }
}

// The peak meter's pictures: an unlit left half and a lit right half of 18 columns, the clip lamp
// in rows 0 to 16 the same in both, the bar's segments between the rows where its top stops. The stereo picture splits each half into a 9-column left and
// a 9-column right channel with a gap between their bars; the mono bar runs through it.
TEST(Pictures, TheStereoPeakMeterSplitsEachHalfIntoTwoChannels)
{
    struct TDecoded
    {
        uint32_t width{0}, height{0};
        std::vector<uint8_t> rgba;
        uint8_t Alpha(uint32_t x, uint32_t y) const { return rgba[(y * width + x) * 4 + 3]; }
        // How vivid a pixel is: its strongest channel less its weakest.
        int Chroma(uint32_t x, uint32_t y) const
        {
            const uint8_t* p = &rgba[(y * width + x) * 4];
            return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        }
    } mono, stereo;
    ASSERT_TRUE(Decode(*NSResources::FindResource("PNGF", 13411), mono.width, mono.height, mono.rgba));
    ASSERT_TRUE(Decode(*NSResources::FindResource("PNGF", 13412), stereo.width, stereo.height, stereo.rgba));
    for (uint32_t y = 0; y < 17; ++y)
        for (uint32_t x = 0; x < 36 * 4; ++x)
            ASSERT_EQ(stereo.rgba[y * 36 * 4 + x], mono.rgba[y * 36 * 4 + x]) << "lamp row " << y;
    // Opaque columns of the bar rows (17 to 198), per half.
    const auto bars = [](const TDecoded& picture, uint32_t half) {
        std::string columns;
        for (uint32_t x = 18 * half; x < 18 * half + 18; ++x) {
            uint32_t opaque = 0;
            for (uint32_t y = 17; y < 199; ++y)
                opaque += picture.Alpha(x, y) == 255 ? 1 : 0;
            columns += opaque == 0 ? '.' : opaque > 100 ? '#' : '?';
        }
        return columns;
    };
    for (uint32_t half : {0u, 1u}) {
        SCOPED_TRACE(half);
        EXPECT_EQ(bars(mono, half), "..##############..");
        EXPECT_EQ(bars(stereo, half), "..######..######..");
    }
    // The bar's top lies at y = 197 - 5 m for m lit segments (197 empty, 17 full): that row and
    // the last one are gaps, so no row of a segment shows beyond the level, and the row below
    // the top belongs to the highest lit segment.
    for (const TDecoded* picture : {&mono, &stereo})
        for (uint32_t m = 0; m <= 36; ++m) {
            const uint32_t y = 197 - 5 * m;
            for (uint32_t x = 0; x < 36; ++x) {
                ASSERT_EQ(picture->Alpha(x, y), 0) << "row " << y << " column " << x;
                ASSERT_EQ(picture->Alpha(x, 198), 0) << "column " << x;
            }
            if (m > 0) {
                EXPECT_EQ(picture->Alpha(4, y + 1), 255) << "row " << y + 1;
            }
        }
    // Lit is more vivid than unlit in each channel, at the top segment and at the bottom one.
    for (uint32_t x : {4u, 13u})
        for (uint32_t y : {20u, 195u})
            EXPECT_GT(stereo.Chroma(18 + x, y), stereo.Chroma(x, y) + 60) << x << "," << y;
}
