// A bar between two panes that reports where a drag would put it, and a horizontal zoom control
// with a ramp of ticks and a thumb. Both only report to their handlers; the owner moves the bar or
// sets the value.
#pragma once

#include "gui/views/RowGeometry.h"

#include "gui/glue/ViewBridge.h"
#include "gui/graphics/BitmapSequences.h"

#include <cstdint>

namespace NSTrasko {

class CSplitterView;
class CMagnifyView;

class ISplitterViewHandler
{
public:
    virtual void SplitterDragBegins(CSplitterView* view) = 0;
    // The bar's frame as the drag proposes it; the handler moves the bar and the panes.
    virtual void SplitterDragTo(CSplitterView* view, const CRect& frame) = 0;
    virtual void SplitterDragEnds(CSplitterView* view) = 0;

protected:
    ~ISplitterViewHandler() = default;
};

class CSplitterView : public NSSkarvGlue::CViewBridge, public ILayoutableView
{
public:
    // 1: the bar moves up and down (a row of 4 dots); 2: left and right (a column of 4 dots).
    enum : uint32_t { kMovesVertically = 1, kMovesHorizontally = 2 };
    enum : uint32_t { kVerticalMoveCursor = 1504, kHorizontalMoveCursor = 1505 };

    CSplitterView(NSSkarvGlue::CABCView* parent, ISplitterViewHandler* handler, uint32_t orientation,
                  bool fillBackground);
    // A passive bar: no handler, no cursor, no fill.
    CSplitterView(NSSkarvGlue::CABCView* parent, uint32_t orientation);
    ~CSplitterView() override;

    uint32_t GetOrientation() const { return fOrientation; }

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool) override {}
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<CRect> GetMouseRects() override { return {GetBounds()}; }
    // Throws the library's code when the cursor cannot be made, 12004 for another orientation.
    bool GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor) override;
    void CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    void CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason) override;
    virtual void MovedTo(const CRect& frame);

    void SetFrame(const CRect& frame) override { MoveAndResize(frame); }
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

private:
    CPoint fDragStartPoint;
    CRect fDragStartFrame;
    uint32_t fOrientation;
    bool fFillBackground;
    ISplitterViewHandler* fHandler;
    NSSkarv::ICursor* fCursor{nullptr};
    bool fDragging{false};
};

class IMagnifyViewHandler
{
public:
    virtual void MagnifyTrackingBegins(CMagnifyView* view) = 0;
    virtual void MagnifyValueChanged(CMagnifyView* view, uint16_t value) = 0;
    virtual void MagnifyTrackingEnds(CMagnifyView* view) = 0;

protected:
    ~IMagnifyViewHandler() = default;
};

class CMagnifyView : public NSSkarvGlue::CViewBridge, public ILayoutableView
{
public:
    static constexpr uint16_t kMaximum = 999;

    // Thumb frames: 0 normal, 1 pressed.
    CMagnifyView(NSSkarvGlue::CABCView* parent, const CABCBitmapSequence* thumb, IMagnifyViewHandler* handler);

    uint16_t GetValue() const { return fValue; }
    // Redraws the old and the new thumb places when the thumb moves.
    void SetValue(uint16_t value);
    bool IsPressed() const { return fPressed; }

    // The thumb centre's range.
    float GetMinX() const;
    float GetMaxX() const;
    float GetThumbCentre(uint16_t value) const;
    CRect GetThumbRect(uint16_t value) const;
    // 0 for a view too narrow for its thumb to move.
    uint16_t ValueForX(float x) const;

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool) override { Invalidate(); }
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    void CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    void CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason) override;

    void SetFrame(const CRect& frame) override { MoveAndResize(frame); }
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

private:
    IMagnifyViewHandler* fHandler;
    bool fPressed{false};
    uint16_t fValue{0};
    const CABCBitmapSequence* fStrip;
};

} // namespace NSTrasko
