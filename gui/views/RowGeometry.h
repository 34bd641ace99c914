// Scroll ranges, and the geometry of vertical lists of rows (one height for all rows, or groups
// with a header and rows of their own heights) with a scroll position; the layout interface of
// the program's views. Lengths are pixels; scroll positions are whole pixels.
#pragma once

#include "framework/CRect.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NSTrasko {

// How automatic layout moves and measures a view.
class ILayoutableView
{
public:
    virtual ~ILayoutableView() = default;
    virtual void SetFrame(const CRect& frame) = 0;
    // Fills out with the view's bounds and returns it.
    virtual CRect GetFrame(CRect& out) const = 0;
};

// Each reads the view's frame, changes it and sets it.
// The top-left corner goes to origin; the size stays.
void SetLayoutableOrigin(ILayoutableView& view, const CPoint& origin);
// The top-left corner stays; width and height become size's x and y.
void SetLayoutableSize(ILayoutableView& view, const CPoint& size);
// The frame moves by to - from.
void OffsetLayoutable(ILayoutableView& view, const CPoint& from, const CPoint& to);

// A rectangle with four values beside it.
class CRectWithValues
{
public:
    CRectWithValues() = default;
    CRectWithValues(const CRect& rect, float a, float b, float c, float d) : fRect(rect), fA(a), fB(b), fC(c), fD(d) {}
    // Exact: every float compared as it is (a NaN never equal).
    bool operator==(const CRectWithValues&) const = default;

    float GetA() const { return fA; }
    float GetB() const { return fB; }
    float GetC() const { return fC; }
    float GetD() const { return fD; }
    void GetRect(CRect& out) const { out = fRect; }

private:
    CRect fRect;
    float fA{0};
    float fB{0};
    float fC{0};
    float fD{0};
};

inline constexpr float GetRowConstantThree() { return 3.0f; }
inline constexpr float GetRowConstantFive() { return 5.0f; }

// Scroll-bar commands.
enum EScrollCommand : uint32_t {
    kScrollPageBack = 314,
    kScrollPageForward = 315,
    kScrollLineBack = 316,
    kScrollLineForward = 317,
    kScrollTo = 318,
};

// One scroll bar: the first visible pixel, the visible extent and the whole extent.
class CScrollRange
{
public:
    CScrollRange() = default;
    CScrollRange(int64_t position, int64_t page, int64_t total) : fPosition(position), fPage(page), fTotal(total) {}

    int64_t GetPosition() const { return fPosition; }
    int64_t GetPage() const { return fPage; }
    int64_t GetTotal() const { return fTotal; }
    bool operator==(const CScrollRange&) const = default;

    // Each keeps the position within [0, total - page].
    CScrollRange WithPosition(int64_t position) const;
    CScrollRange WithPage(int64_t page) const;
    CScrollRange WithTotal(int64_t total) const;
    CScrollRange WithScrollCommand(uint32_t code, int64_t count) const;
    // Brings [start, end) into view. Mode 1 moves only a view that misses the span, mode 2 puts
    // the start of a long span at the top, mode 0 moves as little as it can.
    CScrollRange WithSpanShown(int64_t start, int64_t end, uint32_t mode) const;

private:
    int64_t fPosition{0};
    int64_t fPage{0};
    int64_t fTotal{0};
};

inline constexpr float kNoLimit = std::numeric_limits<float>::max();
inline constexpr int32_t kNoAnchor = 0x7FFFFFFF;

// Rows of one height. A row height of 0 counts as 1.
class CUniformRows
{
public:
    CUniformRows() = default;
    bool operator==(const CUniformRows&) const = default;

    void Set(uint32_t count, uint32_t position, float rowHeight);
    void SetPosition(uint32_t position) { fPosition = position; }
    uint32_t GetCount() const { return fCount; }
    uint32_t GetPosition() const { return fPosition; }
    float GetRowHeight() const { return fRowHeight; }

    uint32_t GetTotalHeight() const;
    uint32_t GetFirstVisibleRow() const;
    float GetRowTop(float origin, uint32_t row) const { return float(row) * fRowHeight + origin; }
    uint32_t GetRowAt(float origin, float y) const;
    uint32_t GetRowAt(float y) const { return GetRowAt(0, y); }
    uint32_t GetRowAtRoundedUp(float origin, float y) const;
    uint32_t GetVisibleEnd(float visibleHeight) const;
    uint32_t ClampPosition(float visibleHeight, int64_t position) const;
    void Reclamp(float visibleHeight) { fPosition = ClampPosition(visibleHeight, fPosition); }
    uint32_t ScrollBy(float visibleHeight, int64_t distance) const;

    // The rows [first, last) that the area shows of a list whose row 0 is at content's top.
    bool GetRowsInRect(const CRect& content, const CRect& area, uint32_t& first, uint32_t& last) const;
    CScrollRange GetScrollRange(float visibleHeight) const;
    // The position a scroll-bar command leads to; not stored.
    uint32_t ApplyScrollCommand(float visibleHeight, uint32_t code, int64_t count) const;
    // The position that shows rows first..last, and the anchor row when there is one; not stored.
    uint32_t GetPositionToShow(float visibleHeight, uint32_t first, uint32_t last, int32_t anchor = kNoAnchor) const;

private:
    int64_t RowAt(float origin, float y) const;
    float Height() const { return fRowHeight > 0 ? fRowHeight : 1; }

    uint32_t fCount{0};
    uint32_t fPosition{0};
    float fRowHeight{0};
};

class CRowGroup
{
public:
    explicit CRowGroup(float height = 0) : fHeight(height) {}
    // A group of these rows without a header.
    explicit CRowGroup(const std::vector<float>& rowHeights);
    CRowGroup(float height, float headerHeight, std::vector<float> rowHeights);

    void Swap(CRowGroup& other);
    bool operator==(const CRowGroup&) const = default;
    float GetHeight() const { return fHeight; }
    float GetHeaderHeight() const { return fHeaderHeight; }
    const std::vector<float>& GetRows() const { return fRowHeights; }
    uint32_t GetRowCount() const { return uint32_t(fRowHeights.size()); }

private:
    float fHeight{0};
    float fHeaderHeight{0};
    std::vector<float> fRowHeights;
};

// A group and a row in it; -1 for none, a row of -1 with a group is the group itself.
struct CRowPosition
{
    int32_t group{-1};
    int32_t row{-1};
    bool operator==(const CRowPosition&) const = default;
};

// Groups, each with spacing before it and a gap after it.
class CGroupedRows
{
public:
    CGroupedRows() = default;

    void Swap(CGroupedRows& other);
    void SetGroups(std::vector<CRowGroup> groups, uint32_t position);
    void Set(std::vector<CRowGroup> groups, uint32_t position, float spacing, float gap);
    uint32_t GetPosition() const { return fPosition; }
    void SetPosition(uint32_t position) { fPosition = position; }
    uint32_t GetGroupCount() const { return uint32_t(fGroups.size()); }

    uint32_t GetTotalHeight() const;
    uint32_t GetVisibleEnd(float visibleHeight) const;
    uint32_t ClampPosition(float visibleHeight, int64_t position) const;
    void Reclamp(float visibleHeight) { fPosition = ClampPosition(visibleHeight, fPosition); }
    uint32_t ScrollBy(float visibleHeight, int64_t distance) const;
    CScrollRange GetScrollRange(float visibleHeight) const;
    uint32_t ApplyScrollCommand(float visibleHeight, uint32_t code, int64_t count) const;

    float GetGroupTop(float origin, int32_t group) const;
    float GetRowTop(float origin, CRowPosition position) const;
    float GetItemHeight(CRowPosition position) const;
    CRowPosition GetFirstPosition() const;
    CRowPosition GetLastPosition() const;
    // Rows of group 0, with the height of its first row (0 when it has none).
    CUniformRows ToUniformRows() const;

    CRowPosition HitTest(float origin, float y) const;
    // Points between groups answer the group above (its last row) or below (its first row).
    CRowPosition HitTestNearest(float origin, float y, bool preferAbove) const;
    // The groups the area shows; the last is -1 when the area ends between or past groups.
    bool GetRowsInRect(const CRect& content, const CRect& area, int32_t& first, int32_t& last) const;
    uint32_t GetPositionToShow(float origin, float visibleHeight, int32_t first, int32_t last,
                               int32_t anchor = kNoAnchor) const;

private:
    CRowPosition RowIn(int32_t group, float top, float d) const;

    std::vector<CRowGroup> fGroups;
    uint32_t fPosition{0};
    float fSpacing{0};
    float fGap{0};
};

} // namespace NSTrasko
