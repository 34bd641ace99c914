#pragma once
// Automatic layout over the widget library's layout interface: a view that flows its items into
// lines, and a layoutable that stacks rows of items and aligns each row.
#include "gui/glue/CABCView.h"
#include "libs/tindra/Tindra.h"

#include <cstdint>
#include <vector>

namespace NSTindraSupport {

// Row alignments.
enum : uint32_t { kRowLeft = 456, kRowCentred = 457, kRowRight = 458 };
// Where a spacer that begins a line goes.
constexpr int32_t kOutOfSight = -10000;

// Flows the items into the rectangle left to right, wrapping into further lines; answers the
// number of lines. With ignoreMargins every item's margins count as 0.
int32_t FlowLayoutItems(const NSTrasko::CRect& rect, const std::vector<NSTindra::ILayoutable*>& items,
                        bool ignoreMargins);

class ILayoutableView
{
public:
    virtual ~ILayoutableView() = default;
    virtual void SetBounds(const NSTrasko::CRect& bounds) = 0;
    virtual NSTrasko::CRect GetBounds() = 0;
};

// A plain view whose items flow inside its bounds, with their margins.
class CAutoLayoutView : public NSSkarvGlue::CABCView, public ILayoutableView
{
public:
    CAutoLayoutView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name);

    void SetItems(const std::vector<NSTindra::ILayoutable*>& items);
    void SetBounds(const NSTrasko::CRect& bounds) override;
    NSTrasko::CRect GetBounds() override { return CABCView::GetBounds(); }

private:
    std::vector<NSTindra::ILayoutable*> fItems;
};

// Rows of items stacked from the top; each row aligned left, centred or right.
class CRowLayoutable final : public NSTindra::ILayoutable
{
public:
    CRowLayoutable(size_t rowCount, bool ignoreMargins, int32_t centerOffsetAdjust);
    virtual ~CRowLayoutable() = default;

    // std::out_of_range "invalid vector<T> subscript" for a row past the last.
    void SetRow(size_t row, const std::vector<NSTindra::ILayoutable*>& items);
    void SetAlignment(uint32_t alignment) { fAlignment = alignment; }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override;

private:
    std::vector<std::vector<NSTindra::ILayoutable*>> fRows;
    bool fIgnoreMargins;
    int32_t fCenterOffsetAdjust;
    uint32_t fAlignment{kRowLeft};
};

} // namespace NSTindraSupport
