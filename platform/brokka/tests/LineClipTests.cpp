#include "platform/brokka/BrokkaImpl.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace NSBrokka;

namespace {

struct TTarget
{
    explicit TTarget(int w, int h) : pixels(size_t(w * h), 0xFFFFFFFFu)
    {
        target.bits = reinterpret_cast<uint8_t*>(pixels.data());
        target.width = w;
        target.height = h;
        target.stride = w * 4;
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y * target.width + x)]; }
    std::vector<uint32_t> pixels;
    gdi::TPixelTarget target;
};

} // namespace

// A line shows the same pixels whatever part of it a clip or an offset target shows, so a
// partial redraw or an offscreen buffer never changes it.
TEST(Lines, PixelsDoNotDependOnTheClip)
{
    std::mt19937 random(11);
    auto coordinate = [&](int range) { return float(int(random() % uint32_t(2 * range)) - range / 2) + 0.25f; };
    for (int round = 0; round < 400; ++round) {
        const TPoint ends[2] = {{coordinate(120), coordinate(120)}, {coordinate(120), coordinate(120)}};
        const float pen = float(1 + random() % 4);
        const gdi::TRGBA colour{0, 0, 0, uint8_t(round % 2 ? 255 : 128)};
        TTarget whole(64, 64);
        DrawSegments(whole.target, gdi::RegionFromRect({0, 0, 64, 64}), ends, 1, 0, 0, colour, pen);
        // A window of the same picture: a target 20 x 16 at (23, 31), clipped again inside.
        TTarget part(20, 16);
        gdi::TRegion clip =
            gdi::CombineRegions(gdi::RegionFromRect({0, 0, 9, 16}), gdi::RegionFromRect({9, 4, 20, 12}), gdi::kRgnOr);
        DrawSegments(part.target, clip, ends, 1, 23, 31, colour, pen);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool shown = gdi::PtInRegion(&clip, x, y);
                ASSERT_EQ(part.At(x, y), shown ? whole.At(x + 23, y + 31) : 0xFFFFFFFFu)
                    << "round " << round << " at " << x << ", " << y;
            }
    }
}

// Far-away ends still draw the visible part, and quickly.
TEST(Lines, HugeCoordinatesAreCut)
{
    TTarget t(32, 32);
    const TPoint ends[2] = {{-1e12f, 16.5f}, {1e12f, 16.5f}};
    DrawSegments(t.target, gdi::RegionFromRect({0, 0, 32, 32}), ends, 1, 0, 0, {0, 0, 0, 255}, 1);
    EXPECT_EQ(t.At(0, 16), 0xFF000000u);
    EXPECT_EQ(t.At(31, 16), 0xFF000000u);
    const TPoint diagonal[2] = {{-3e9f, -3e9f}, {3e9f, 3e9f}};
    DrawSegments(t.target, gdi::RegionFromRect({0, 0, 32, 32}), diagonal, 1, 0, 0, {0, 0, 255, 255}, 1);
    EXPECT_EQ(t.At(5, 5), 0xFF0000FFu);
    EXPECT_EQ(t.At(6, 5), 0xFFFFFFFFu);
}
