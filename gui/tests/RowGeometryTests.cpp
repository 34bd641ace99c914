/*
 * Checks the arithmetic behind scrolled rows: a clamped scroll range, rows of one height, rows in
 * groups with gaps, and small helpers that change a view's frame or hold a rectangle with extra
 * values. Many tests are tables of cases whose numbers follow from the object set up first. Scroll
 * ranges and uniform rows share one rule: a position stays between 0 and the total less the page.
 */
#include "gui/views/RowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace NSTrasko;

TEST(ScrollRange, ClampsAndCommands)
{
    // The arguments are position, page and total, so the largest position is 1000 - 50 = 950. The
    // With methods return a new range, so the cases can share this one. A line moves by 20 and a
    // page by 30, less than the 50 shown, so part of the old view stays visible. An unknown
    // command changes nothing.
    const CScrollRange range(100, 50, 1000);
    struct Case
    {
        const char* what;
        CScrollRange result;
        int64_t position;
    };
    const Case cases[] = {
        {"position -5", range.WithPosition(-5), 0},
        {"position past the end", range.WithPosition(980), 950},
        {"page larger than the total", CScrollRange(30, 200, 100).WithPosition(60), 0},
        {"a larger page pulls back", CScrollRange(900, 50, 1000).WithPage(200), 800},
        {"a smaller total pulls back", range.WithTotal(120), 70},
        {"page back", range.WithScrollCommand(kScrollPageBack, 1), 70},
        {"page forward twice", range.WithScrollCommand(kScrollPageForward, 2), 160},
        {"line back", range.WithScrollCommand(kScrollLineBack, 1), 80},
        {"lines forward", range.WithScrollCommand(kScrollLineForward, 3), 160},
        {"go to 400", range.WithScrollCommand(kScrollTo, 400), 400},
        {"go to 2000", range.WithScrollCommand(kScrollTo, 2000), 950},
        {"no command", range.WithScrollCommand(300, 9), 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.GetPosition(), c.position) << c.what;
    EXPECT_EQ(range.WithPage(70), CScrollRange(100, 70, 1000));
}

TEST(ScrollRange, SpansShown)
{
    // The view shows [100, 150) of 1000.
    const CScrollRange range(100, 50, 1000);
    struct Case
    {
        const char* what;
        int64_t start, end;
        uint32_t mode;
        int64_t position;
    };
    // In mode 0 a short span reaching past the end aligns its end (170 - 50 = 120), while one
    // wholly below puts its start at the top. Mode 1 leaves the view alone when the span is partly
    // visible. A long span that ends inside the view fills it up to that end (130 - 50 = 80).
    // Results are clamped: -30 becomes 0 and 990 becomes 950.
    const Case cases[] = {
        {"short span inside", 110, 120, 0, 100},
        {"short span below", 300, 320, 0, 300},
        {"short span reaching past the end, mode 0", 130, 170, 0, 120},
        {"short span reaching past the end, mode 1", 130, 170, 1, 100},
        {"short span reaching above, mode 2", 90, 110, 2, 90},
        {"long span, mode 2", 120, 400, 2, 120},
        {"long span covering the view, mode 0", 50, 400, 0, 100},
        {"long span starting inside, mode 0", 120, 400, 0, 120},
        {"long span ending inside, mode 0", 20, 130, 0, 80},
        {"long span, mode 1", 120, 400, 1, 100},
        {"negative start", -30, 10, 0, 0},
        {"span past the total", 990, 2000, 2, 950},
    };
    for (const Case& c : cases)
        EXPECT_EQ(range.WithSpanShown(c.start, c.end, c.mode).GetPosition(), c.position) << c.what;
}

TEST(UniformRows, Geometry)
{
    CUniformRows rows;
    rows.Set(10, 30, 17);
    EXPECT_EQ(rows.GetTotalHeight(), 170u);
    EXPECT_EQ(rows.GetFirstVisibleRow(), 1u);
    EXPECT_EQ(rows.GetRowAtRoundedUp(0, 34), 2u);
    EXPECT_EQ(rows.GetRowAtRoundedUp(0, 35), 3u);
    // The first argument is the top of the content, and the stored position of 30 is not added:
    // (40 - 5) / 17 gives row 2.
    EXPECT_EQ(rows.GetRowAt(5, 40), 2u);
    EXPECT_FLOAT_EQ(rows.GetRowTop(5, 2), 39);
    EXPECT_EQ(rows.GetVisibleEnd(50.5f), 80u);
    EXPECT_EQ(rows.ClampPosition(50, 200), 120u);
    EXPECT_EQ(rows.ClampPosition(50, -3), 0u);
    // A negative distance scrolls forward: 30 + 200 is clamped to 170 - 50 = 120.
    EXPECT_EQ(rows.ScrollBy(50, -200), 120u);
    EXPECT_EQ(rows.GetScrollRange(50), CScrollRange(30, 50, 170));
    // A view taller than the rows raises the total to its own height, which leaves 0 as the one
    // valid position.
    EXPECT_EQ(rows.GetScrollRange(400), CScrollRange(0, 400, 400));
    EXPECT_EQ(rows.ApplyScrollCommand(50, kScrollPageForward, 1), 60u);
    EXPECT_EQ(rows.ApplyScrollCommand(50, kScrollLineBack, 5), 0u);
    EXPECT_EQ(rows.GetPosition(), 30u); // commands are not stored

    uint32_t first = 9, last = 9;
    const CRect content(0, -30, 100, 140);
    // The content starts at -30, so the area covers offsets 30 to 50: from row 30 / 17 = 1 to 50 /
    // 17 rounded up to 3, an exclusive end.
    EXPECT_TRUE(rows.GetRowsInRect(content, CRect(0, 0, 100, 20), first, last));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 3u);
    EXPECT_TRUE(rows.GetRowsInRect(content, CRect(0, -100, 100, 500), first, last));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 10u);
    EXPECT_FALSE(rows.GetRowsInRect(content, CRect(0, 200, 100, 300), first, last));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0u);

    // A row height of 0 divides by nothing.
    CUniformRows flat;
    flat.Set(3, 0, 0);
    EXPECT_EQ(flat.GetRowAt(0, 5), 5u);
}

TEST(UniformRows, PositionToShow)
{
    CUniformRows rows;
    rows.Set(100, 170, 17); // rows 10..12 in a 51-pixel view
    struct Case
    {
        const char* what;
        uint32_t first, last;
        int32_t anchor;
        uint32_t position;
    };
    // The last row is inclusive: row 21 ends at 22 * 17 = 374, and 374 - 51 = 323. When the span
    // does not fit, the anchor decides: 4 gives its top, 68, and 20 gives 20 * 17 - 51 = 289.
    const Case cases[] = {
        {"inside the view", 10, 11, kNoAnchor, 170},
        {"above", 2, 3, kNoAnchor, 34},
        {"below", 20, 21, kNoAnchor, 323},
        {"anchor beyond the view's end", 10, 30, 20, 289},
        {"anchor above", 2, 11, 4, 68},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows.GetPositionToShow(51, c.first, c.last, c.anchor), c.position) << c.what;
}

TEST(GroupedRows, GeometryAndHitTests)
{
    CGroupedRows rows;
    // Each group has a gap of 4 above and 2 below, so the tops are 4 and 20 and the total is 2 *
    // (4 + 10 + 2) = 32.
    rows.Set({CRowGroup(std::vector<float>{10}), CRowGroup(std::vector<float>{10})}, 0, 4, 2);
    EXPECT_FLOAT_EQ(rows.GetGroupTop(0, 1), 20);
    EXPECT_EQ(rows.GetTotalHeight(), 32u);
    struct Case
    {
        float y;
        CRowPosition hit, above, below;
    };
    // An index of -1 means no position. At y = 15, in the gap 14..20, the plain test misses, while
    // the nearest test gives group 0 upwards and group 1 downwards.
    const Case cases[] = {
        {2, {-1, -1}, {-1, -1}, {0, 0}}, {5, {0, 0}, {0, 0}, {0, 0}},      {15, {-1, -1}, {0, 0}, {1, 0}},
        {25, {1, 0}, {1, 0}, {1, 0}},    {40, {-1, -1}, {1, 0}, {-1, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows.HitTest(0, c.y), c.hit) << c.y;
        EXPECT_EQ(rows.HitTestNearest(0, c.y, true), c.above) << c.y;
        EXPECT_EQ(rows.HitTestNearest(0, c.y, false), c.below) << c.y;
    }

    CGroupedRows headed;
    // Group 0 is 30 high: a header of 5, rows at 5..15 and 15..23, then a rest that belongs to no
    // row and answers row -1. Group 1 has no rows, so row -1 addresses it as a whole.
    headed.Set({CRowGroup(30, 5, {10, 8}), CRowGroup(12)}, 0, 0, 0);
    EXPECT_EQ(headed.HitTest(0, 2), (CRowPosition{0, 0})); // the header counts to the first row
    EXPECT_EQ(headed.HitTest(0, 16), (CRowPosition{0, 1}));
    EXPECT_EQ(headed.HitTest(0, 25), (CRowPosition{0, -1}));
    EXPECT_EQ(headed.HitTest(0, 31), (CRowPosition{1, -1}));
    EXPECT_FLOAT_EQ(headed.GetRowTop(0, {0, 1}), 15);
    EXPECT_FLOAT_EQ(headed.GetItemHeight({0, 1}), 8);
    EXPECT_FLOAT_EQ(headed.GetItemHeight({1, -1}), 12);
    EXPECT_EQ(headed.GetFirstPosition(), (CRowPosition{0, 0}));
    EXPECT_EQ(headed.GetLastPosition(), (CRowPosition{1, -1}));
    EXPECT_EQ(CGroupedRows().GetFirstPosition(), (CRowPosition{-1, -1}));
    const CUniformRows uniform = headed.ToUniformRows();
    EXPECT_EQ(uniform.GetCount(), 2u);
    EXPECT_FLOAT_EQ(uniform.GetRowHeight(), 10);

    int32_t first = 0, last = 0;
    // Here last is the inclusive index of a group, unlike the exclusive end that uniform rows
    // give.
    EXPECT_TRUE(headed.GetRowsInRect(CRect(0, 0, 10, 42), CRect(0, 10, 10, 35), first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(rows.GetRowsInRect(CRect(0, 0, 10, 100), CRect(0, 0, 10, 40), first, last));
    EXPECT_EQ(last, -1); // the area ends past the groups

    // Group 1 (top 20, 10 high) into a 12-pixel view from 0.
    EXPECT_EQ(rows.GetPositionToShow(0, 12, 1, 1), 18u);
    EXPECT_EQ(rows.GetPositionToShow(0, 12, 0, 0), 2u);
    // Groups 0..2 (tops 4, 20, 36) anchored at group 1, in the lower half of the span: the view
    // ends one pixel above group 2's top.
    CGroupedRows three;
    three.Set({CRowGroup(std::vector<float>{10}), CRowGroup(std::vector<float>{10}), CRowGroup(std::vector<float>{10})},
              0, 4, 2);
    EXPECT_EQ(three.GetPositionToShow(0, 12, 0, 2, 1), 23u);
}

namespace {

// A view that keeps its frame and counts the frames it was given.
class CFrameOnly final : public ILayoutableView
{
public:
    void SetFrame(const CRect& frame) override
    {
        fFrame = frame;
        ++fSets;
    }
    CRect GetFrame(CRect& out) const override { return out = fFrame; }
    // The expected frames below derive from this start, 30 wide and 40 high.
    CRect fFrame{10, 20, 40, 60};
    int fSets{0};
};

} // namespace

TEST(Layoutables, OriginSizeAndOffsetEachChangeOnePartOfTheFrame)
{
    struct TCase
    {
        const char* name;
        void (*change)(ILayoutableView&);
        CRect frame;
    } const cases[] = {
        {"origin", [](ILayoutableView& v) { SetLayoutableOrigin(v, CPoint(-5, 7.5f)); }, CRect(-5, 7.5f, 25, 47.5f)},
        {"size", [](ILayoutableView& v) { SetLayoutableSize(v, CPoint(100, 0)); }, CRect(10, 20, 110, 20)},
        {"offset", [](ILayoutableView& v) { OffsetLayoutable(v, CPoint(3, 4), CPoint(1, 10)); }, CRect(8, 26, 38, 66)},
        {"offset by nothing", [](ILayoutableView& v) { OffsetLayoutable(v, CPoint(3, 4), CPoint(3, 4)); },
         CRect(10, 20, 40, 60)},
    };
    for (const TCase& c : cases) {
        CFrameOnly view;
        c.change(view);
        EXPECT_EQ(view.fFrame, c.frame) << c.name;
        // An offset of nothing still sets the frame once, so a view is told even when its frame
        // stays the same.
        EXPECT_EQ(view.fSets, 1) << c.name;
    }
}

TEST(RectWithValues, CopiesComparesExactlyAndAnswersItsParts)
{
    const CRectWithValues a(CRect(1, 2, 3, 4), 0.5f, -1, 7, 1e30f);
    const CRectWithValues copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.GetA(), 0.5f);
    EXPECT_EQ(copy.GetB(), -1.0f);
    EXPECT_EQ(copy.GetC(), 7.0f);
    EXPECT_EQ(copy.GetD(), 1e30f);
    CRect rect;
    copy.GetRect(rect);
    EXPECT_EQ(rect, CRect(1, 2, 3, 4));
    // Any part that differs, however little, makes them differ.
    EXPECT_FALSE(a == CRectWithValues(CRect(1, 2, 3, 4.0001f), 0.5f, -1, 7, 1e30f));
    // The neighbouring float is the smallest possible change, so a comparison with any tolerance
    // would fail here.
    EXPECT_FALSE(a == CRectWithValues(CRect(1, 2, 3, 4), 0.5f, -1, 7, std::nextafter(1e30f, 0.0f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CRectWithValues withNaN(CRect(1, 2, 3, 4), nan, -1, 7, 1e30f);
    // NaN is unequal to itself, so a shortcut for comparing an object with itself would break
    // this.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_EQ(CRectWithValues(), CRectWithValues(CRect(), 0, 0, 0, 0));
    static_assert(GetRowConstantThree() == 3.0f && GetRowConstantFive() == 5.0f);
}
