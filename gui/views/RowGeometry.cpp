/*
 * Works out where rows and groups lie in a vertical list, which of them a point or rectangle
 * touches, and which scroll position a command or a span to show leads to. Both row models pass
 * their total height and position to the same local helpers, which calculate in double and int64
 * and saturate at the end. Most results are handed back without being stored: the caller sets the
 * new position itself. The scroll range methods likewise return changed copies. The layout
 * functions at the end change a view's frame by a read and a single set.
 */
#include "gui/views/RowGeometry.h"

#include "gui/glue/SkarvLibrary.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace NSTrasko {

namespace {

// Truncation towards zero, saturating, and NaN as 0.
int64_t Truncate(double value)
{
    // Only NaN differs from itself. It has to go first, because clamp would pass it on and
    // converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The bounds lie just inside the int64 range, so the conversion is defined for infinities and
    // huge values too.
    return int64_t(std::clamp(value, -9.0e18, 9.0e18));
}

uint32_t ToPosition(int64_t value) { return uint32_t(std::clamp<int64_t>(value, 0, 0xFFFFFFFF)); }

// The greatest position is total minus visibleHeight, truncated: 1000 and 300.5 give 699. When the
// content is shorter than the view that limit is negative, and the outer max turns it into 0.
uint32_t ClampTo(uint32_t total, float visibleHeight, int64_t position)
{
    return ToPosition(std::max<int64_t>(0, std::min(position, Truncate(double(total) - double(visibleHeight)))));
}

// A scroll-bar command on a row model, in floats.
int64_t CommandTarget(uint32_t position, float visibleHeight, uint32_t code, int64_t count)
{
    const double line = NSSkarvUtils::GetScrollLineStep();
    const double n = double(count);
    switch (code) {
    case kScrollPageBack:
        return int64_t(position) - Truncate(n * (double(visibleHeight) - line));
    case kScrollPageForward:
        return int64_t(position) + Truncate(n * (double(visibleHeight) - line));
    case kScrollLineBack:
        return int64_t(position) - Truncate(n * line);
    case kScrollLineForward:
        return int64_t(position) + Truncate(n * line);
    case kScrollTo:
        return count;
    default:
        return position;
    }
}

// The total is raised to at least one page, so content shorter than the view gives a range with
// nothing to scroll and position 0.
CScrollRange RangeOf(uint32_t total, uint32_t position, float visibleHeight)
{
    const int64_t page = Truncate(visibleHeight);
    return CScrollRange(position, page, std::max<int64_t>(total, page)).WithPosition(position);
}

// The position that shows [top, bottom], and the limit when there is one.
uint32_t ShowSpan(uint32_t position, float visibleHeight, double top, double bottom, bool hasLimit, double limit)
{
    double cur = position;
    const double view = double(visibleHeight);
    const double end = double(Truncate(double(position) + view));
    // A span that fits moves the view only when it sticks out on one side. With a view of 50 at
    // 100, a span of 40 to 60 gives 40, one of 180 to 200 gives 200 - 50 = 150, and one of 110 to
    // 130 leaves 100.
    if (bottom - top <= view) {
        if (cur > top && end > bottom)
            cur = top;
        else if (end < bottom && cur < top)
            cur = bottom - view;
    } else if (!(cur >= top && end <= bottom)) {
        if (end > bottom)
            cur = bottom - view;
        else if (cur < top)
            cur = top;
    }
    // The limit is applied last and so wins over the span: it ends up between the view's top and
    // bottom edges.
    if (hasLimit) {
        if (cur > limit)
            cur = limit;
        else if (limit > cur + view)
            cur = limit - view;
    }
    return ToPosition(Truncate(cur));
}

} // namespace

// ---- Scroll ranges ----

CScrollRange CScrollRange::WithPosition(int64_t position) const
{
    return CScrollRange(std::max<int64_t>(0, std::min(position, fTotal - fPage)), fPage, fTotal);
}

// A larger page lowers the greatest position, so the old one is clamped again: at 80 of 100, a
// page of 40 moves it to 60.
CScrollRange CScrollRange::WithPage(int64_t page) const
{
    return CScrollRange(std::max<int64_t>(0, std::min(fPosition, fTotal - page)), page, fTotal);
}

CScrollRange CScrollRange::WithTotal(int64_t total) const
{
    return CScrollRange(std::max<int64_t>(0, std::min(fPosition, total - fPage)), fPage, total);
}

// The line step is cut to whole pixels before it is multiplied, while the row models keep its
// fraction until after. An unknown code still clamps the position.
CScrollRange CScrollRange::WithScrollCommand(uint32_t code, int64_t count) const
{
    const int64_t line = int64_t(NSSkarvUtils::GetScrollLineStep());
    switch (code) {
    case kScrollPageBack:
        return WithPosition(fPosition - count * (fPage - line));
    case kScrollPageForward:
        return WithPosition(fPosition + count * (fPage - line));
    case kScrollLineBack:
        return WithPosition(fPosition - count * line);
    case kScrollLineForward:
        return WithPosition(fPosition + count * line);
    case kScrollTo:
        return WithPosition(count);
    default:
        return WithPosition(fPosition);
    }
}

CScrollRange CScrollRange::WithSpanShown(int64_t start, int64_t end, uint32_t mode) const
{
    int64_t s = start, e = end;
    // A negative start shifts the whole span down and keeps its length: -10 to 20 becomes 0 to 30.
    // Otherwise the end is cut at the total.
    if (s < 0) {
        e -= s;
        s = 0;
    } else {
        e = std::min(e, fTotal);
    }
    if (e - s > fTotal)
        e = fTotal - s;
    // A span that starts exactly at the view's end counts as overlapping; one that ends exactly at
    // its start does not.
    const bool overlapping = s <= fPosition + fPage && fPosition < e;
    int64_t p = fPosition;
    // A span shorter than the page: if it is out of view its start goes to the top, otherwise
    // modes 0 and 2 move just far enough. With a page of 100 at 50, a span of 140 to 170 gives 170
    // - 100 = 70.
    if (e - s < fPage) {
        if (!overlapping)
            p = s;
        else if (mode == 0 || mode == 2)
            p = s < fPosition ? s : fPosition + fPage < e ? std::min(fTotal, e - fPage) : fPosition;
    } else if (mode == 2 || !overlapping) {
        p = s;
    } else if (mode != 1) {
        // Mode 0 with a long span: the view stays if it lies within the span, otherwise it is
        // pulled to the end it hangs over. With a page of 100 at 250, a span of 100 to 300 gives
        // 200.
        p = s > fPosition ? s : e >= fPosition + fPage ? fPosition : s == fPosition ? s : e - fPage;
    }
    return CScrollRange(std::min(p, fTotal - fPage), fPage, fTotal);
}

// ---- Uniform rows ----

void CUniformRows::Set(uint32_t count, uint32_t position, float rowHeight)
{
    fCount = count;
    fPosition = position;
    fRowHeight = rowHeight;
}

uint32_t CUniformRows::GetTotalHeight() const { return ToPosition(Truncate(double(float(fCount) * fRowHeight))); }

// Dividing by Height() and not by fRowHeight avoids a division by zero for rows of height 0.
uint32_t CUniformRows::GetFirstVisibleRow() const { return ToPosition(Truncate(double(float(fPosition) / Height()))); }

// Not limited to existing rows. Truncation towards zero makes a point less than one row above the
// origin row 0, not -1.
int64_t CUniformRows::RowAt(float origin, float y) const { return Truncate(double((y - origin) / Height())); }

uint32_t CUniformRows::GetRowAt(float origin, float y) const { return ToPosition(RowAt(origin, y)); }

// Gives an exclusive end: with rows of 20, y = 40 gives 2, but y = 41 reaches into row 2 and gives
// 3.
uint32_t CUniformRows::GetRowAtRoundedUp(float origin, float y) const
{
    const int64_t row = RowAt(origin, y);
    return ToPosition(y - origin > float(row) * Height() ? row + 1 : row);
}

uint32_t CUniformRows::GetVisibleEnd(float visibleHeight) const
{
    return ToPosition(Truncate(double(float(fPosition) + visibleHeight)));
}

uint32_t CUniformRows::ClampPosition(float visibleHeight, int64_t position) const
{
    return ClampTo(GetTotalHeight(), visibleHeight, position);
}

// A positive distance moves towards the start of the list, since it is subtracted. The sum is
// int64 so that it can go below 0 before clamping.
uint32_t CUniformRows::ScrollBy(float visibleHeight, int64_t distance) const
{
    return ClampPosition(visibleHeight, int64_t(fPosition) - distance);
}

bool CUniformRows::GetRowsInRect(const CRect& content, const CRect& area, uint32_t& first, uint32_t& last) const
{
    const int64_t top = std::max(Truncate(area.top), Truncate(content.top));
    const int64_t bottom = std::min(Truncate(area.bottom), Truncate(content.bottom));
    first = last = 0;
    if (top >= bottom)
        return false;
    // With content at 0, rows of 20 and an area from 30 to 70, the first row is 1 and the last is
    // 3, raised to 4 because 70 lies beyond that row's top at 60. Rows 1 to 3 are shown.
    const int64_t firstRow = RowAt(content.top, float(top));
    int64_t lastRow = RowAt(content.top, float(bottom));
    if (float(bottom) - content.top > float(lastRow) * Height())
        ++lastRow;
    // Only last is capped by the row count, so an area below all rows gives first >= last, an
    // empty range.
    first = ToPosition(std::max<int64_t>(firstRow, 0));
    last = ToPosition(std::min<int64_t>(lastRow, fCount));
    return true;
}

CScrollRange CUniformRows::GetScrollRange(float visibleHeight) const
{
    return RangeOf(GetTotalHeight(), fPosition, visibleHeight);
}

uint32_t CUniformRows::ApplyScrollCommand(float visibleHeight, uint32_t code, int64_t count) const
{
    return ClampPosition(visibleHeight, CommandTarget(fPosition, visibleHeight, code, count));
}

uint32_t CUniformRows::GetPositionToShow(float visibleHeight, uint32_t first, uint32_t last, int32_t anchor) const
{
    const double total = GetTotalHeight(), height = fRowHeight;
    const double top = std::clamp(double(first) * height, 0.0, total);
    // last is inclusive, so its own height is added: rows 5 to 6 of height 20 span 100 to 140.
    const double bottom = std::clamp(double(last) * height, 0.0, total) + height;
    const bool hasLimit = anchor != kNoAnchor;
    // The inner max keeps the bounds in order when last lies before first, as clamp requires.
    const double limit = hasLimit ? std::clamp(double(anchor) * height, top, std::max(top, bottom)) : 0;
    return ShowSpan(fPosition, visibleHeight, top, bottom, hasLimit, limit);
}

// ---- Groups ----

CRowGroup::CRowGroup(const std::vector<float>& rowHeights) : fRowHeights(rowHeights)
{
    for (float height : rowHeights)
        fHeight += height;
}

// The height is taken as given and need not equal header plus rows; hit tests use it for the
// group's extent.
CRowGroup::CRowGroup(float height, float headerHeight, std::vector<float> rowHeights)
    : fHeight(height), fHeaderHeight(headerHeight), fRowHeights(std::move(rowHeights))
{}

void CRowGroup::Swap(CRowGroup& other)
{
    std::swap(fHeight, other.fHeight);
    std::swap(fHeaderHeight, other.fHeaderHeight);
    fRowHeights.swap(other.fRowHeights);
}

void CGroupedRows::Swap(CGroupedRows& other)
{
    fGroups.swap(other.fGroups);
    std::swap(fPosition, other.fPosition);
    std::swap(fSpacing, other.fSpacing);
    std::swap(fGap, other.fGap);
}

// Spacing and gap stay as they are, and the position is not clamped until Reclamp is called.
void CGroupedRows::SetGroups(std::vector<CRowGroup> groups, uint32_t position)
{
    fGroups = std::move(groups);
    fPosition = position;
}

void CGroupedRows::Set(std::vector<CRowGroup> groups, uint32_t position, float spacing, float gap)
{
    SetGroups(std::move(groups), position);
    fSpacing = spacing;
    fGap = gap;
}

// Fractions are dropped per group, not from the sum: two groups of 30.6 with gap and spacing of
// 5.5 together give 60 + 2 * 5 = 70.
uint32_t CGroupedRows::GetTotalHeight() const
{
    int64_t total = 0;
    for (const CRowGroup& group : fGroups)
        total += Truncate(group.GetHeight());
    return ToPosition(total + int64_t(fGroups.size()) * Truncate(fGap + fSpacing));
}

uint32_t CGroupedRows::GetVisibleEnd(float visibleHeight) const
{
    return ToPosition(Truncate(double(float(fPosition) + visibleHeight)));
}

uint32_t CGroupedRows::ClampPosition(float visibleHeight, int64_t position) const
{
    return ClampTo(GetTotalHeight(), visibleHeight, position);
}

uint32_t CGroupedRows::ScrollBy(float visibleHeight, int64_t distance) const
{
    return ClampPosition(visibleHeight, int64_t(fPosition) - distance);
}

CScrollRange CGroupedRows::GetScrollRange(float visibleHeight) const
{
    return RangeOf(GetTotalHeight(), fPosition, visibleHeight);
}

uint32_t CGroupedRows::ApplyScrollCommand(float visibleHeight, uint32_t code, int64_t count) const
{
    return ClampPosition(visibleHeight, CommandTarget(fPosition, visibleHeight, code, count));
}

// With spacing 4, gap 2 and groups of 30, group 1 starts at origin + 4 + 30 + 2 + 4 = origin + 40.
// An index past the end gives the place where a next group would start.
float CGroupedRows::GetGroupTop(float origin, int32_t group) const
{
    float top = origin + fSpacing;
    for (int32_t i = 0; i < group && size_t(i) < fGroups.size(); ++i)
        top += fGroups[size_t(i)].GetHeight() + fGap + fSpacing;
    return top;
}

// A row of -1 or a group that does not exist gives the group top. A row past the last gives the
// bottom edge of the rows.
float CGroupedRows::GetRowTop(float origin, CRowPosition position) const
{
    float top = GetGroupTop(origin, position.group);
    if (position.row < 0 || position.group < 0 || size_t(position.group) >= fGroups.size())
        return top;
    const CRowGroup& group = fGroups[size_t(position.group)];
    top += group.GetHeaderHeight();
    for (int32_t r = 0; r < position.row && size_t(r) < group.GetRows().size(); ++r)
        top += group.GetRows()[size_t(r)];
    return top;
}

float CGroupedRows::GetItemHeight(CRowPosition position) const
{
    if (position.group < 0 || size_t(position.group) >= fGroups.size())
        return 0;
    const CRowGroup& group = fGroups[size_t(position.group)];
    if (position.row < 0)
        return group.GetHeight();
    return size_t(position.row) < group.GetRows().size() ? group.GetRows()[size_t(position.row)] : 0;
}

CRowPosition CGroupedRows::GetFirstPosition() const
{
    if (fGroups.empty())
        return {};
    return {0, fGroups[0].GetRowCount() ? 0 : -1};
}

CRowPosition CGroupedRows::GetLastPosition() const
{
    if (fGroups.empty())
        return {};
    // A group without rows gives row -1, which stands for the group itself.
    return {int32_t(fGroups.size() - 1), int32_t(fGroups.back().GetRowCount()) - 1};
}

CUniformRows CGroupedRows::ToUniformRows() const
{
    CUniformRows rows;
    if (fGroups.empty())
        rows.Set(0, fPosition, 0);
    else
        rows.Set(fGroups[0].GetRowCount(), fPosition, fGroups[0].GetRowCount() ? fGroups[0].GetRows()[0] : 0);
    return rows;
}

// Finds the first row whose bottom edge lies below d. A point in the header therefore answers row
// 0, and a point below the last row, or in a group without rows, answers the group itself. The
// caller must pass an existing group.
CRowPosition CGroupedRows::RowIn(int32_t g, float top, float d) const
{
    const CRowGroup& group = fGroups[size_t(g)];
    float t = top + group.GetHeaderHeight();
    for (uint32_t r = 0; r < group.GetRowCount(); ++r) {
        t += group.GetRows()[r];
        if (t > d)
            return {g, int32_t(r)};
    }
    return {g, -1};
}

CRowPosition CGroupedRows::HitTest(float origin, float y) const
{
    const float d = y - origin;
    float t = fSpacing;
    for (size_t g = 0; g < fGroups.size(); ++g) {
        // Earlier groups have been ruled out, so a point above this top lies in the space before
        // the group. A group's top edge belongs to it, its bottom edge does not.
        if (t > d)
            return {};
        if (t + fGroups[g].GetHeight() > d)
            return RowIn(int32_t(g), t, d);
        t += fGroups[g].GetHeight() + fGap + fSpacing;
    }
    return {};
}

CRowPosition CGroupedRows::HitTestNearest(float origin, float y, bool preferAbove) const
{
    const float d = y - origin;
    float t = fSpacing;
    // Picks the row next to the space: the last row of the group above or the first of the group
    // below. Above the first group or below the last there may be no such neighbour, which gives
    // no position.
    auto between = [&](int32_t g) -> CRowPosition {
        if (g < 0 || size_t(g) >= fGroups.size())
            return {};
        const uint32_t rows = fGroups[size_t(g)].GetRowCount();
        if (rows == 0)
            return {g, -1};
        return {g, preferAbove ? int32_t(rows) - 1 : 0};
    };
    for (size_t g = 0; g < fGroups.size(); ++g) {
        if (t > d)
            return between(preferAbove ? int32_t(g) - 1 : int32_t(g));
        if (t + fGroups[g].GetHeight() > d)
            return RowIn(int32_t(g), t, d);
        t += fGroups[g].GetHeight() + fGap + fSpacing;
    }
    return preferAbove ? between(int32_t(fGroups.size()) - 1) : CRowPosition{};
}

bool CGroupedRows::GetRowsInRect(const CRect& content, const CRect& area, int32_t& first, int32_t& last) const
{
    const int64_t top = std::max(Truncate(area.top), Truncate(content.top));
    const int64_t bottom = std::min(Truncate(area.bottom), Truncate(content.bottom));
    first = last = 0;
    if (top >= bottom)
        return false;
    // Here last is inclusive, unlike in the uniform rows. A top edge that hits no group gives 0,
    // so first may lie above the area.
    first = std::max(HitTest(content.top, float(top)).group, 0);
    last = std::min(HitTest(content.top, float(bottom)).group, int32_t(fGroups.size()));
    return true;
}

uint32_t CGroupedRows::GetPositionToShow(float origin, float visibleHeight, int32_t first, int32_t last,
                                         int32_t anchor) const
{
    const double total = GetTotalHeight();
    const bool lastValid = last >= 0 && size_t(last) < fGroups.size();
    const double top = std::clamp(double(GetGroupTop(origin, first)), 0.0, total);
    const double bottom =
        std::clamp(double(GetGroupTop(origin, last)) + (lastValid ? fGroups[size_t(last)].GetHeight() : 0), 0.0, total);
    const bool hasLimit = anchor != kNoAnchor;
    double limit = 0;
    if (hasLimit) {
        // An anchor in the second half of the groups is shown up to its end, one pixel before the
        // next group; one in the first half by its top. For groups 2 to 6 the middle is 4, so
        // anchor 4 uses the top of group 5 minus 1 and anchor 3 its own top.
        limit = anchor >= first + (last - first) / 2 ? double(GetGroupTop(origin, anchor + 1)) - 1
                                                     : double(GetGroupTop(origin, anchor));
        limit = std::clamp(limit, top, std::max(top, bottom));
    }
    return ShowSpan(fPosition, visibleHeight, top, bottom, hasLimit, limit);
}

void SetLayoutableOrigin(ILayoutableView& view, const CPoint& origin)
{
    CRect frame;
    view.GetFrame(frame);
    frame.MoveTo(origin);
    view.SetFrame(frame);
}

void SetLayoutableSize(ILayoutableView& view, const CPoint& size)
{
    CRect frame;
    view.GetFrame(frame);
    frame.SetSize(size);
    view.SetFrame(frame);
}

// Only the difference counts: from (10, 10) to (15, 30) moves the frame by 5 and 20, wherever it
// is.
void OffsetLayoutable(ILayoutableView& view, const CPoint& from, const CPoint& to)
{
    CRect frame;
    view.GetFrame(frame);
    frame.Offset(to.x - from.x, to.y - from.y);
    view.SetFrame(frame);
}

} // namespace NSTrasko
