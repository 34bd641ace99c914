#pragma once
// The rotary controls of the toolbars: a film-strip frame chosen from the value, turned by a
// vertical or horizontal drag, finer with Shift, with a detent at the default and a Control-click
// reset. The knob never changes its own value: it reports what the drag asks for, and its owner
// sets the value it accepted.
#include "app/views/LayoutableViews.h"

#include "framework/CPoint.h"

#include <array>
#include <cstdint>
#include <string>

namespace NSTavorin {

class CTavorinKnobView;
class CTavorinKnobViewMouseCapture;

class ITavorinKnobViewHandler
{
public:
    virtual void KnobPressed(CTavorinKnobView& knob) = 0;
    virtual void KnobValueChanged(CTavorinKnobView& knob, int32_t value) = 0;
    virtual void KnobReleased(CTavorinKnobView& knob) = 0;

protected:
    ~ITavorinKnobViewHandler() = default;
};

class CTavorinKnobView : public CLayoutableView
{
public:
    static constexpr int16_t kStripPicture = 13400;
    static constexpr int16_t kDimmedStripPicture = 13401;
    static constexpr uint32_t kFrameCount = 64;
    static constexpr float kFramePitch = 25;
    static constexpr float kFrameHeight = 24;
    static constexpr float kStripWidth = 25;

    CTavorinKnobView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, ITavorinKnobViewHandler* handler,
                     int32_t minimum, int32_t maximum, float dragFactor, float fineDragFactor, bool hasDefault,
                     int32_t defaultValue, const std::u16string& toolTip, const std::string& name);
    ~CTavorinKnobView() override;

    void SetValue(int32_t value);
    int32_t GetValue() const { return fValue; }
    void SetDefaultValue(int32_t value) { fDefaultValue = value; }
    NSTrasko::CPoint GetFrameSize() const { return fFrameSize; }
    void SetFrame(const NSTrasko::CRect& frame) { SetBounds(frame); }
    using CLayoutableView::SetFrame;
    static NSTrasko::CRect GetKnobFrameRect(uint32_t frame);

    virtual int32_t StepValue(int32_t steps, float factor) const;
    virtual uint32_t ValueToFrame(int32_t value, uint32_t frameCount) const;

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override { return {GetBounds()}; }

    // From the capture.
    void Drag(const NSSkarv::TMouseMotionEvent& event);
    void EndDrag();
    void CaptureLost();

protected:
    static int32_t SnapToStepGrid(int32_t t, int32_t steps, float factor);

    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fValue;

private:
    ITavorinKnobViewHandler* fHandler;
    float fDragFactor;
    float fFineDragFactor;
    bool fHasDefault;
    int32_t fDefaultValue;
    NSTrasko::CPoint fLastPoint;
    bool fFine{false};
    NSTrasko::CPoint fFrameSize;
    CTavorinKnobViewMouseCapture* fCapture{nullptr};
};

// The same, moving evenly along a logarithmic scale of (value + offset).
class CTavorinLogKnobView final : public CTavorinKnobView
{
public:
    CTavorinLogKnobView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, ITavorinKnobViewHandler* handler,
                        int32_t minimum, int32_t maximum, float dragFactor, float fineDragFactor, bool hasDefault,
                        int32_t defaultValue, const std::u16string& toolTip, const std::string& name);

    int32_t StepValue(int32_t steps, float factor) const override;
    uint32_t ValueToFrame(int32_t value, uint32_t frameCount) const override;
    uint32_t GetOffset() const { return fOffset; }
    double GetRatio() const { return fRatio; }

private:
    uint32_t fOffset{0};
    double fRatio{1};
    double fLogRatio{0};
};

} // namespace NSTavorin
