/*
 * Flows items into wrapped lines, and stacks rows of items as one layoutable. AskInfo reads an
 * item's size, margins and reference line, Place gives it a frame, and both hand a failing code to
 * ThrowTindraResult. FlowLayoutItems does the placing for the view, which reflows its stored items
 * on new items or new bounds, and for CRowLayoutable, which first measures a row and then flows it
 * in a rectangle cut to that measure. The items are held as raw pointers and are not deleted here,
 * so they must live as long as a layout can reach them.
 */
#include "gui/tindra/AutoLayout.h"

#include "bindings/codes/TindraFailureCodes.h"

#include <algorithm>
#include <stdexcept>

namespace NSTindraSupport {

using NSTindra::ILayoutable;
using NSTindra::kTindraSuccess;
using NSTrasko::CRect;

namespace {

// One item's layout answer, signed, with its margins dropped when asked.
struct TItemInfo
{
    // Signed because the layout subtracts centre and the margins, and positions left of or above
    // the origin are negative; centre is measured down from the item's top.
    int32_t width, height, left, top, right, bottom, centre;
    bool spacer;
};

TItemInfo AskInfo(ILayoutable* item, bool ignoreMargins)
{
    NSTindra::SLayoutInfo raw{};
    const uint32_t code = item->GetLayoutInfo(&raw);
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
    TItemInfo info{int32_t(raw.width),      int32_t(raw.height),      int32_t(raw.spaceLeft),     int32_t(raw.spaceTop),
                   int32_t(raw.spaceRight), int32_t(raw.spaceBottom), int32_t(raw.referenceLine), raw.flags != 0};
    // Only the four margins go; size, reference line and spacer flag still count.
    if (ignoreMargins)
        info.left = info.top = info.right = info.bottom = 0;
    return info;
}

void Place(ILayoutable* item, int32_t left, int32_t top, int32_t width, int32_t height)
{
    const uint32_t code = item->SetFrame(left, top, left + width, top + height);
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

// A row measured about a shared reference line: height without margins, the margins that stick out
// above and below it, and the full width.
struct TRowMeasure
{
    int32_t height, top, bottom, width;
};

TRowMeasure MeasureRowVertically(const std::vector<ILayoutable*>& row, bool ignoreMargins)
{
    // The reference line is 0 and up is negative. Items of height 20 and 30 with centres 10 and 12
    // reach from -12 to 18, so the height is 30; with top margins 4 and 2 both reach -14, which
    // leaves a top margin of 2.
    int32_t topmost = 0, topWithMargin = 0, bottommost = 0, bottomWithMargin = 0, width = 0;
    for (ILayoutable* item : row) {
        const TItemInfo i = AskInfo(item, ignoreMargins);
        topmost = std::min(topmost, -i.centre);
        topWithMargin = std::min(topWithMargin, -i.centre - i.top);
        bottommost = std::max(bottommost, i.height - i.centre);
        bottomWithMargin = std::max(bottomWithMargin, i.height - i.centre + i.bottom);
        // Both margins of an item are added in full, while the flow uses only the larger of two
        // neighbouring ones. With margins of 0 or more the sum is therefore enough to keep the row
        // on one line.
        width += i.width;
        if (!ignoreMargins)
            width += i.left + i.right;
    }
    return {bottommost - topmost, topmost - topWithMargin, bottomWithMargin - bottommost, width};
}

struct TRowWidth
{
    int32_t width, left, right;
    bool spacersOnly;
};

// Measures the width with neighbouring margins merged and the outer ones kept apart. Widths 40 and
// 30 with facing margins 8 and 12 give 40 + 12 + 30 = 82. An empty row has width 0 and counts as
// spacers only.
TRowWidth MeasureRowHorizontally(const std::vector<ILayoutable*>& row, bool ignoreMargins)
{
    TRowWidth r{0, 0, 0, true};
    int32_t x = 0, previousRight = 0;
    for (size_t n = 0; n < row.size(); ++n) {
        const TItemInfo i = AskInfo(row[n], ignoreMargins);
        if (n == 0)
            r.left = i.left;
        r.right = i.right;
        const int32_t gap = n == 0 ? 0 : std::max(previousRight, i.left);
        previousRight = i.right;
        // A spacer before anything with width takes no room, matching the flow, which puts it out
        // of sight. Its right margin has already been noted for the next gap.
        if (i.spacer && x == 0)
            continue;
        x += gap + i.width;
        r.spacersOnly = false;
    }
    r.width = x;
    return r;
}

} // namespace

int32_t FlowLayoutItems(const CRect& rect, const std::vector<ILayoutable*>& items, bool ignoreMargins)
{
    const int32_t left = int32_t(rect.left), top = int32_t(rect.top);
    const int32_t width = int32_t(rect.right - rect.left), height = int32_t(rect.bottom - rect.top);
    // y and h move together: h is the height left from y down to the bottom of the rectangle.
    int32_t x = left, y = top, h = height, lineHeight = 0, lines = 1;
    const int32_t limit = left + width;
    int32_t previousRight = 0;
    bool first = true;
    auto newLine = [&] {
        x = left;
        y += lineHeight;
        h -= lineHeight;
        lineHeight = 0;
        ++lines;
    };
    for (ILayoutable* item : items) {
        const TItemInfo i = AskInfo(item, ignoreMargins);
        int32_t gap = i.left;
        if (!first) {
            // Neighbouring margins overlap, so the larger one is the gap. In a line from 0 to 100,
            // an item ending at 48, a gap of 8 and a width of 40 reach 96 and stay; one more such
            // item would reach 144 and wraps.
            gap = std::max(previousRight, i.left);
            if (x + gap + i.width > limit) {
                newLine();
                // A wrapped item starts flush at the left edge, without its left margin.
                gap = 0;
            }
        }
        first = false;
        previousRight = i.right;
        if (i.spacer && float(x) == rect.left) {
            // x stays as it is, so the next item still begins the line; the spacer's height still
            // counts for the line below.
            Place(item, kOutOfSight + gap, kOutOfSight + h / 2 - i.centre, i.width, i.height);
        } else {
            const int32_t itemLeft = x + gap;
            // The item's reference line, not its middle, goes to half the remaining height, so
            // items of different heights line up.
            Place(item, itemLeft, y + h / 2 - i.centre, i.width, i.height);
            x = itemLeft + i.width;
        }
        lineHeight = std::max({lineHeight, i.height, 0});
        // The first item and a wrapped one are placed even when wider than the line; what follows
        // then starts below.
        if (x > limit)
            newLine();
    }
    return lines;
}

// ---------------------------------------------------------------- CAutoLayoutView

CAutoLayoutView::CAutoLayoutView(NSSkarvGlue::CABCView* parent, const CRect& frame, const std::string& name)
    : CABCView(parent, frame, name)
{}

void CAutoLayoutView::SetItems(const std::vector<ILayoutable*>& items)
{
    // Kept for later reflows, so the pointers must stay valid until the next SetItems or the end
    // of the view.
    fItems = items;
    FlowLayoutItems(CABCView::GetBounds(), fItems, false);
}

void CAutoLayoutView::SetBounds(const CRect& bounds)
{
    // The base must take the new bounds first, since the flow reads them back from it.
    CABCView::SetBounds(bounds);
    FlowLayoutItems(CABCView::GetBounds(), fItems, false);
}

// ---------------------------------------------------------------- CRowLayoutable

CRowLayoutable::CRowLayoutable(size_t rowCount, bool ignoreMargins, int32_t centerOffsetAdjust)
    : fRows(rowCount), fIgnoreMargins(ignoreMargins), fCenterOffsetAdjust(centerOffsetAdjust)
{}

// Replaces the row's items without laying them out; they move at the next SetFrame. A bad index
// throws to the caller and changes nothing.
void CRowLayoutable::SetRow(size_t row, const std::vector<ILayoutable*>& items)
{
    if (row >= fRows.size())
        throw std::out_of_range("invalid vector<T> subscript");
    fRows[row] = items;
}

// The bottom edge is ignored: rows take their own heights downwards from top. Exceptions become
// result codes, so none leaves through the interface; rows placed before a failure stay moved.
uint32_t CRowLayoutable::SetFrame(int32_t left, int32_t top, int32_t right, int32_t)
{
    try {
        int32_t y = top;
        for (size_t n = 0; n < fRows.size(); ++n) {
            const TRowMeasure m = MeasureRowVertically(fRows[n], fIgnoreMargins);
            // Lets the row's top margin overlap the row above. If the first row measures 4 + 20 +
            // 6 from 0, it ends at 30, and a second with top margin 4 starts at 26.
            if (n > 0)
                y -= m.top;
            const int32_t bottom = y + m.top + m.height + m.bottom;
            int32_t rowLeft = 0, rowRight = 0;
            if (fAlignment == kRowLeft) {
                rowLeft = left;
                rowRight = left + m.width;
            } else if (fAlignment == kRowCentred) {
                // Between 10 and 110 a row 40 wide starts at 50 - 20 + 10 = 40 and ends at 80.
                rowLeft = (right - left) / 2 - m.width / 2 + left;
                rowRight = rowLeft + m.width;
            } else if (fAlignment == kRowRight) {
                rowLeft = right - m.width;
                rowRight = right;
            }
            FlowLayoutItems(CRect(float(rowLeft), float(y), float(rowRight), float(bottom)), fRows[n], fIgnoreMargins);
            y = bottom;
        }
        return kTindraSuccess;
    } catch (...) {
        return TindraResultFromCurrentException();
    }
}

// Reports the rows as one item. The answer is written only after the last row is measured, so a
// failure leaves info untouched.
uint32_t CRowLayoutable::GetLayoutInfo(NSTindra::SLayoutInfo* info)
{
    try {
        int32_t width = 0, height = 0, leftMargin = 0, topMargin = 0, widest = 0, bottomMargin = 0;
        bool spacer = true;
        for (size_t n = 0; n < fRows.size(); ++n) {
            const TRowMeasure v = MeasureRowVertically(fRows[n], fIgnoreMargins);
            height += v.height;
            if (n == 0)
                topMargin = v.top;
            else
                height += std::max(v.top, bottomMargin);
            bottomMargin = v.bottom;
            const TRowWidth w = MeasureRowHorizontally(fRows[n], fIgnoreMargins);
            if (!w.spacersOnly)
                spacer = false;
            leftMargin = std::max(leftMargin, w.left);
            width = std::max(width, w.width);
            widest = std::max(widest, w.width + w.right);
        }
        // The margin is what sticks out past the widest row: widths 100 and 90 with right margins
        // 4 and 20 reach 104 and 110, so it is 10.
        const int32_t rightMargin = widest - width;
        const int32_t centre = (topMargin + height + bottomMargin) / 2 + fCenterOffsetAdjust;
        *info = {uint32_t(width),       uint32_t(height),       uint32_t(leftMargin), uint32_t(topMargin),
                 uint32_t(rightMargin), uint32_t(bottomMargin), uint32_t(centre),     spacer ? 1u : 0u};
        return kTindraSuccess;
    } catch (...) {
        return TindraResultFromCurrentException();
    }
}

} // namespace NSTindraSupport
