// Pictures for the knob, fader, splitter and magnify tests: a thumb and two tracks registered as
// picture resources, and in-memory strips whose frames are told apart by colour.
#pragma once

#include "gui/tests/TestPictures.h"

#include "gui/graphics/CVRAMBitmap.h"

#include <memory>

namespace NSGraphicsTests {

inline constexpr uint32_t kThumbColour = 0xFFFF0000u;
inline constexpr uint32_t kTrackColour = 0xFF808080u;
enum : int32_t { kThumbPicture = 9301, kWideTrack = 9302, kTallTrack = 9303 };

// A solid picture of PNG data written by libpng.
inline Bytes SolidPNG(uint32_t width, uint32_t height, uint32_t colour)
{
    Bytes rgb;
    for (uint32_t i = 0; i < width * height; ++i)
        rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
    return WritePNG(width, height, false, rgb);
}

// A 4 x 4 thumb, a 204 x 4 and a 4 x 204 track, registered once.
inline void RegisterControlPictures()
{
    struct CPictures
    {
        CPictures()
        {
            fBytes[0] = SolidPNG(4, 4, kThumbColour);
            fBytes[1] = SolidPNG(204, 4, kTrackColour);
            fBytes[2] = SolidPNG(4, 204, kTrackColour);
            const int32_t ids[] = {kThumbPicture, kWideTrack, kTallTrack};
            for (int i = 0; i < 3; ++i)
                fResources[i] = {"PNGF", ids[i], nullptr, fBytes[i].data(), fBytes[i].size()};
            NSResources::RegisterBundle(&fBundle);
        }
        Bytes fBytes[3];
        NSResources::TResource fResources[3];
        NSResources::TResourceBundle fBundle{fResources, 3};
    };
    static CPictures pictures;
}

// Frames side by side with one-pixel yellow separators; frame i is 0xFF0000(i + 1).
inline std::shared_ptr<NSTrasko::CABCImage> MakeStrip(uint32_t frames, uint32_t frameWidth, uint32_t height)
{
    const uint32_t width = frames * (frameWidth + 1) - 1;
    std::shared_ptr<NSTrasko::CVRAMBitmap> strip = NSTrasko::CVRAMBitmap::Create32(width, height);
    NSTrasko::CLockedVRAMPixels pixels(*strip);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.GetRow32(y)[x] =
                0xFF000000u | (x % (frameWidth + 1) == frameWidth ? 0xFFFF00u : x / (frameWidth + 1) + 1);
    return strip;
}
inline uint32_t FrameColour(uint32_t i) { return 0xFF000000u | (i + 1); }

} // namespace NSGraphicsTests
