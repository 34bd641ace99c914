/*
 * Fixes the arithmetic of points and rectangles with small worked cases. Edges are floats, yet
 * centring lands on whole units and the byte forms hold integers, so the rounding direction
 * matters and many cases use odd sizes or negative values to show it. Operations change the
 * rectangle in place, which is why the tests work on named copies. A table of moves shares one
 * loop, and the byte tests store a rectangle and load it back.
 */
#include "framework/CRect.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace NSTrasko;

namespace {

// Prints the actual edges on failure.
void ExpectEdges(const CRectBase& rect, float left, float top, float right, float bottom)
{
    EXPECT_EQ(rect, CRectBase(left, top, right, bottom))
        << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom;
}

} // namespace

TEST(Geometry, EmptinessAndContainment)
{
    EXPECT_TRUE(CRect(10, 10, 10, 20).IsEmpty());
    // A width of 0.00002 already counts as not empty; no tolerance of that size is applied.
    EXPECT_FALSE(CRect(0, 0, 0.00002f, 5).IsEmpty());
    EXPECT_TRUE(CRect(10, 10, 0, 20).IsEmpty()); // reversed
    const CRect rect(0, 0, 10, 10);
    // The left and top edges belong to the rectangle, the right and bottom ones do not: 0 is in,
    // 10 is out.
    EXPECT_TRUE(rect.Contains(0, 0));
    EXPECT_FALSE(rect.Contains(10, 0));
    EXPECT_FALSE(rect.Contains(CPoint(5, 10)));
    EXPECT_TRUE(CRect(2, 2, 8, 8).IsInside(rect));
    EXPECT_FALSE(CRect(2, 2, 11, 8).IsInside(rect));
    EXPECT_TRUE(CRect(0, 0, 5, 6).IsTallerThanWide());
}

TEST(Geometry, IntersectionAndUnion)
{
    CRect left(0, 0, 10, 10);
    const CRect right(10, 0, 20, 10);
    // These two share only the edge at x = 10, which is no overlap. The failed Intersect also sets
    // its rectangle to zeros, so the old edges are gone afterwards.
    EXPECT_FALSE(left.Intersects(right));
    EXPECT_FALSE(left.Intersect(right));
    ExpectEdges(left, 0, 0, 0, 0);

    CRect a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersects(CRect(5, 5, 20, 20)));
    // Takes the larger left and top and the smaller right and bottom: max(0, 5), max(0, -5),
    // min(10, 20), min(10, 8) give 5, 0, 10, 8.
    EXPECT_TRUE(a.Intersect(CRect(5, -5, 20, 8)));
    ExpectEdges(a, 5, 0, 10, 8);
    EXPECT_FALSE(CRect(0, 0, 10, 10).Intersects(CRect(5, 5, 5, 8))); // an empty one intersects nothing

    // An empty rectangle still counts in a union: its corner at 0, 0 pulls the result out from 5,
    // 5.
    CRect u(0, 0, 0, 0);
    u.Union(CRect(5, 5, 10, 10));
    ExpectEdges(u, 0, 0, 10, 10);
}

TEST(Geometry, MovesAndCentring)
{
    struct Case
    {
        const char* name;
        CRect start;
        std::function<void(CRect&)> apply;
        CRect expected;
    };
    // MoveInside lets the right and bottom edges win when the rectangle is too large: -20..120
    // becomes -40..100, while the top-left variant gives 0..140. BringToOverlap moves just far
    // enough for one unit of overlap, so -30..-10 becomes -19..1. The lambdas hold box by
    // reference, so it must outlive the table.
    const CRect box(0, 0, 100, 100);
    // Centring rounds down, not towards zero: a width of 3 in 10 leaves 3.5 and starts at 3, a
    // width of 13 leaves -1.5 and starts at -2. Sizes are kept by the moves; ConstrainSize changes
    // them from the top-left corner, here 5 by 50 to 10 by 20.
    const Case cases[] = {
        {"centre 3 wide", CRect(0, 0, 3, 3), [](CRect& r) { r.CentreIn(CRect(0, 0, 10, 10)); }, CRect(3, 3, 6, 6)},
        {"centre wider", CRect(0, 0, 13, 2), [](CRect& r) { r.CentreIn(CRect(0, 0, 10, 10)); }, CRect(-2, 4, 11, 6)},
        {"centre horizontally", CRect(0, 7, 3, 9), [](CRect& r) { r.CentreHorizontallyIn(CRect(10, 0, 20, 50)); },
         CRect(13, 7, 16, 9)},
        {"centre vertically", CRect(4, 0, 6, 3), [](CRect& r) { r.CentreVerticallyIn(CRect(0, 10, 50, 20)); },
         CRect(4, 13, 6, 16)},
        {"centre on", CRect(0, 0, 5, 5), [](CRect& r) { r.CentreOn(CPoint(10, 10)); }, CRect(7, 7, 12, 12)},
        {"move inside", CRect(-20, 0, 120, 10), [&](CRect& r) { r.MoveInside(box); }, CRect(-40, 0, 100, 10)},
        {"move inside keeping top-left", CRect(-20, 0, 120, 10), [&](CRect& r) { r.MoveInsideKeepingTopLeft(box); },
         CRect(0, 0, 140, 10)},
        {"move inside smaller", CRect(90, 95, 110, 105), [&](CRect& r) { r.MoveInside(box); }, CRect(80, 90, 100, 100)},
        {"overlap from the left", CRect(-30, 10, -10, 20), [&](CRect& r) { r.BringToOverlap(box); },
         CRect(-19, 10, 1, 20)},
        {"overlap from below", CRect(10, 150, 20, 160), [&](CRect& r) { r.BringToOverlap(box); },
         CRect(10, 99, 20, 109)},
        {"overlapping stays", CRect(90, 90, 120, 120), [&](CRect& r) { r.BringToOverlap(box); },
         CRect(90, 90, 120, 120)},
        {"normalize", CRect(10, 20, 0, 5), [](CRect& r) { r.Normalize(); }, CRect(0, 5, 10, 20)},
        {"outset", CRect(10, 10, 20, 20), [](CRect& r) { r.Outset(2); }, CRect(8, 8, 22, 22)},
        {"inset vertically", CRect(10, 10, 20, 20), [](CRect& r) { r.InsetVertically(2); }, CRect(10, 12, 20, 18)},
        {"move by width", CRect(10, 10, 15, 20), [](CRect& r) { r.MoveRightByWidth(); }, CRect(15, 10, 20, 20)},
        {"move up by height", CRect(10, 10, 15, 20), [](CRect& r) { r.MoveUpByHeight(); }, CRect(10, 0, 15, 10)},
        {"move to", CRect(10, 10, 15, 20), [](CRect& r) { r.MoveTo(CPoint(1, 2)); }, CRect(1, 2, 6, 12)},
        {"constrain", CRect(0, 0, 5, 50), [](CRect& r) { r.ConstrainSize(10, 10, 20, 20); }, CRect(0, 0, 10, 20)},
        {"ensure minimum keeps larger", CRect(0, 0, 30, 5), [](CRect& r) { r.EnsureMinimumSize(CPoint(10, 10)); },
         CRect(0, 0, 30, 10)},
    };
    for (const Case& c : cases) {
        CRect rect = c.start;
        c.apply(rect);
        EXPECT_EQ(rect, c.expected) << c.name << ": " << rect.left << ", " << rect.top << ", " << rect.right << ", "
                                    << rect.bottom;
    }
}

TEST(Geometry, CornersAndCentreKeepTheirSpace)
{
    // The same rounding down on both sides of the origin: 2.5 gives 2 and -2.5 gives -3.
    EXPECT_EQ(CRect(0, 0, 5, 5).GetCentre(), CPoint(2, 2));
    EXPECT_EQ(CRect(-5, -5, 0, 0).GetCentre(), CPoint(-3, -3));
    const CGlobalRect global(1, 2, 4, 8);
    const CGlobalPoint corner = global.GetBottomRight();
    EXPECT_EQ(corner, CGlobalPoint(4, 8));
    EXPECT_EQ(global.GetSize(), CGlobalPoint(3, 6));
    const CRect local(global); // copies the values, no conversion
    EXPECT_EQ(local.GetTopLeft(), CPoint(1, 2));
    CPoint point(1, 2);
    point.Offset(2, -3);
    EXPECT_EQ(point, CPoint(3, -1));
    point.Clear();
    EXPECT_EQ(point, CPoint());
}

TEST(Geometry, ByteForms)
{
    std::array<uint8_t, 8> bytes{};
    // Edges are written left, top, right, bottom, high byte first. Fractions are cut towards zero,
    // so -1.7 becomes -1, and 70000 keeps its low 16 bits: 70000 - 65536 = 4464, or 0x1170.
    CRectBase(-1.7f, 70000.0f, 3.9f, -32768.0f).Store16(bytes.data());
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0xFF, 0xFF, 0x11, 0x70, 0x00, 0x03, 0x80, 0x00}));
    CRectBase loaded;
    // Loading restores the sign, so 0xFFFF is -1 again, but the 4464 shows that what 16 bits
    // dropped does not return.
    loaded.Load16(bytes.data());
    ExpectEdges(loaded, -1, 4464, 3, -32768);

    std::array<uint8_t, 16> wide{};
    // With 32 bits 70000 fits as 0x00011170 and comes back whole; only the fractions are lost.
    CRectBase(-1.7f, 70000.0f, 2.5f, -100000.9f).Store32(wide.data());
    EXPECT_EQ(wide, (std::array<uint8_t, 16>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x11, 0x70, 0x00, 0x00, 0x00, 0x02,
                                             0xFF, 0xFE, 0x79, 0x60}));
    loaded.Load32(wide.data());
    ExpectEdges(loaded, -1, 70000, 2, -100000);

    // This form runs top, left, bottom, right, so the values 1, 2, 3, 4 load as left 2, top 1,
    // right 4, bottom 3.
    const uint8_t topLeftFirst[8] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};
    loaded.LoadTopLeftFirst16(topLeftFirst);
    ExpectEdges(loaded, 2, 1, 4, 3);
}
