/*
 * Checks the set operations of CRegion: how its kind changes, what bounds and equality report, and
 * which pixels end up covered. The first tests each fix a rule with hand-worked rectangles. The
 * last one applies random operations to a region and a pixel mask side by side and compares them
 * after each step. Right and bottom edges are exclusive throughout.
 */
#include "gui/graphics/CRegion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace NSTrasko;

namespace {

// Whether pixel (x, y) lies in the region, asked of its native region.
bool Covers(CRegion& region, int x, int y) { return gdi::PtInRegion(region.GetNativeRegion(), x, y); }

} // namespace

TEST(Region, KindsFromRectangles)
{
    EXPECT_EQ(CRegion(CRectBase(0, 0, 0, 10)).GetKind(), kEmptyRegion);
    EXPECT_EQ(CRegion(kEverythingRect).GetKind(), kEverythingRegion);
    // Coordinates beyond the signed 16-bit range are clamped to it edge by edge, and the result
    // stays a rectangle. Even one that fills the limits exactly is not the everything kind.
    const CRegion clipped(CRectBase(-40000, -40000, 40000, 40000));
    EXPECT_EQ(clipped.GetKind(), kRectRegion);
    EXPECT_EQ(clipped.GetBounds(), CRectBase(-32768, -32768, 32767, 32767));
    EXPECT_EQ(CRegion(kRegionLimitRect).GetKind(), kRectRegion);
    // A NaN in a single edge empties the region.
    EXPECT_EQ(CRegion(CRectBase(0, 0, NAN, 5)).GetKind(), kEmptyRegion);
}

TEST(Region, IntersectingEverything)
{
    CRegion thin(kEverythingRect);
    // Left equals right, so the result must be empty; taking the argument over unchecked would
    // leave a rectangle of no width.
    thin.Intersect(CRectBase(5, 5, 5, 9));
    EXPECT_EQ(thin.GetKind(), kEmptyRegion);
    CRegion square(kEverythingRect);
    square.Intersect(CRectBase(0, 0, 10, 10));
    EXPECT_EQ(square.GetKind(), kRectRegion);
    EXPECT_EQ(square.GetBounds(), CRectBase(0, 0, 10, 10));
}

TEST(Region, UnionsAndBounds)
{
    CRegion region;
    region.Union(CRectBase(0, 0, 10, 10));
    EXPECT_EQ(region.GetKind(), kRectRegion);
    region.Union(CRectBase(2, 2, 5, 5)); // inside: unchanged
    EXPECT_EQ(region.GetKind(), kRectRegion);
    // The two rectangles together fill exactly 0..20 by 0..10, yet the kind becomes complex, so a
    // complex kind does not prove that the shape is not a rectangle.
    region.Union(CRectBase(5, 0, 20, 10));
    EXPECT_EQ(region.GetKind(), kComplexRegion);
    EXPECT_EQ(region.GetBounds(), CRectBase(0, 0, 20, 10));
    // This probe shares just pixel (19, 9) with the region; the next one starts at x = 20, the
    // exclusive right edge, and touches nothing.
    EXPECT_TRUE(region.Intersects(CRectBase(19, 9, 30, 30)));
    EXPECT_FALSE(region.Intersects(CRectBase(20, 0, 30, 30)));

    CRegion grown(CRectBase(2, 2, 5, 5));
    grown.Union(CRectBase(0, 0, 10, 10)); // covers it: takes the larger rectangle
    EXPECT_EQ(grown.GetKind(), kRectRegion);
    EXPECT_EQ(grown.GetBounds(), CRectBase(0, 0, 10, 10));
}

TEST(Region, SharedDataIsCopiedOnWrite)
{
    CRegion a(CRectBase(0, 0, 10, 10));
    a.Union(CRectBase(20, 0, 30, 10));
    CRegion b;
    // Assignment shares the data block, so its count is 2. The subtraction must give b a block of
    // its own, which drops the count to 1 and keeps pixel (5, 5) in a.
    b = a;
    ASSERT_EQ(b.GetKind(), kComplexRegion);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->GetRefCount(), 2);
    b.Subtract(CRectBase(0, 0, 10, 10));
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->GetRefCount(), 1);
    EXPECT_TRUE(Covers(a, 5, 5));
    EXPECT_FALSE(Covers(b, 5, 5));
    EXPECT_TRUE(Covers(b, 25, 5));
}

TEST(Region, EmptiedComplexRegion)
{
    CRegion region(CRectBase(0, 0, 10, 10));
    region.Union(CRectBase(20, 0, 30, 10));
    region.Subtract(CRectBase(0, 0, 30, 10));
    // Subtracting a rectangle leaves the kind complex even when no pixel remains, so emptiness has
    // to be asked of IsEmpty and not of the kind. The bounds are then inverted, yet the region
    // equals a default one.
    EXPECT_EQ(region.GetKind(), kComplexRegion);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.GetBounds(), CRectBase(0, 0, -1, -1));
    EXPECT_TRUE(region == CRegion());

    // A subtraction of a region that leaves nothing gives an empty region.
    CRegion whole(CRectBase(0, 0, 10, 10));
    whole.Union(CRectBase(20, 0, 30, 10));
    CRegion cover(kEverythingRect);
    whole.Subtract(cover);
    EXPECT_EQ(whole.GetKind(), kEmptyRegion);
}

TEST(Region, Equality)
{
    CRegion complex(CRectBase(0, 0, 10, 10));
    complex.Union(CRectBase(10, 0, 20, 10)); // joins into one rectangle natively
    EXPECT_TRUE(complex == CRegion(CRectBase(0, 0, 20, 10)));
    EXPECT_FALSE(complex == CRegion(CRectBase(0, 0, 20, 11)));
    CRegion everything(CRectBase(0, 0, 1, 1));
    everything.Union(CRegion(kEverythingRect));
    EXPECT_TRUE(everything == CRegion(kEverythingRect));
    CRegion released(CRectBase(0, 0, 5, 5));
    released.Release();
    EXPECT_FALSE(released == CRegion(CRectBase(0, 0, 5, 5)));
    EXPECT_TRUE(released == released);
    EXPECT_FALSE(CRegion() == CRegion(kEverythingRect));
}

TEST(Region, NativeCacheFollowsTheKind)
{
    CRegion region(CRectBase(0, 0, 10, 10));
    gdi::TRect box;
    gdi::GetRgnBox(region.GetNativeRegion(), &box);
    EXPECT_EQ(box, (gdi::TRect{0, 0, 10, 10}));
    // The native region was already fetched above, so a cached one must not survive this change:
    // 0..10 cut with 5..20 leaves 5..10 on both axes.
    region.Intersect(CRectBase(5, 5, 20, 20));
    gdi::GetRgnBox(region.GetNativeRegion(), &box);
    EXPECT_EQ(box, (gdi::TRect{5, 5, 10, 10}));
    region.Intersect(CRectBase(50, 50, 60, 60));
    EXPECT_EQ(gdi::GetRegionType(region.GetNativeRegion()), gdi::kNullRegion);
}

// Every operation against a pixel mask of the same rectangles.
TEST(Region, OperationsMatchAPixelMask)
{
    constexpr int kSize = 40; // every rectangle lies inside
    std::mt19937 random(7);
    auto rect = [&] {
        // Left and top reach at most 27 and a side at most 10, so the edges end at 37 and stay
        // within the 40-pixel mask.
        const int l = int(random() % 28), t = int(random() % 28);
        return CRectBase(float(l), float(t), float(l + 1 + random() % 10), float(t + 1 + random() % 10));
    };
    auto inside = [](const CRectBase& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    for (int round = 0; round < 300; ++round) {
        CRegion region;
        std::vector<char> mask(kSize * kSize, 0);
        for (int step = 0; step < 6; ++step) {
            const CRectBase r = rect();
            const int op = int(random() % 4);
            CRegion other(r);
            if (op == 3)
                other.Union(rect()); // a complex argument now and then
            gdi::HRGN otherNative = other.GetNativeRegion();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    char& m = mask[size_t(y * kSize + x)];
                    const bool o = gdi::PtInRegion(otherNative, x, y);
                    // Ops 0 to 2 update the mask by plain arithmetic, independent of CRegion. Op 3
                    // reads its argument's pixels from the native region, since that argument is a
                    // union of two rectangles.
                    m = op == 0   ? (m || inside(r, x, y))
                        : op == 1 ? (m && !inside(r, x, y))
                        : op == 2 ? (m && inside(r, x, y))
                                  : (m || o);
                }
            switch (op) {
            case 0:
                region.Union(r);
                break;
            case 1:
                region.Subtract(r);
                break;
            case 2:
                region.Intersect(r);
                break;
            default:
                region.Union(other);
                break;
            }
            bool any = false;
            gdi::HRGN native = region.GetNativeRegion();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    const bool expected = mask[size_t(y * kSize + x)] != 0;
                    any = any || expected;
                    ASSERT_EQ(gdi::PtInRegion(native, x, y), expected) << "round " << round << " step " << step;
                }
            ASSERT_EQ(region.IsEmpty(), !any);
            const CRectBase probe = rect();
            bool touches = false;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    touches = touches || (mask[size_t(y * kSize + x)] && inside(probe, x, y));
            ASSERT_EQ(region.Intersects(probe), touches);
        }
    }
}
