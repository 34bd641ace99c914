// Skinned controls drawn from bitmaps and driven by drags: a fader whose thumb slides along a
// track (or whose look is a frame of a film strip), a knob showing one frame of an animation strip,
// and a knob that holds one value for a stretch of travel. A drag only reports values to the
// handler; the owner decides and calls SetValue.
#pragma once

#include "gui/views/RowGeometry.h"

#include "gui/glue/ViewBridge.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/BitmapSequences.h"

#include "framework/IdleScheduler.h"

#include <cstdint>
#include <memory>

namespace NSTrasko {

// The view state attribute of the framework's interactive views.
inline constexpr uint32_t kInteractiveViewAttribute = 4701;

// Multiplies the mouse distance a knob needs for its whole range; 1 at start.
void SetKnobDragScale(int32_t scale);
int32_t GetKnobDragScale();
// 0: modifier bit 4 drags finely, 1: bit 2, anything else: never. 0 at start.
void SetFineDragModifier(int32_t modifier);
int32_t GetFineDragModifier();

// 1, or 4 (16 when extra fine) while the fine-drag modifier is held.
uint32_t GetFineDragFactor(uint64_t modifiers, bool extraFine);
// startValue + d * range / pixelsForRange (truncated), d the upward (axis 1) or rightward (axis 2)
// movement; no clamping. Other axes, and no pixels for the range, give startValue.
int32_t ValueFromMouseDelta(int32_t startValue, const CPoint& start, const CPoint& point, int32_t pixelsForRange,
                            int32_t range, uint32_t axis);

class CBitmapFaderView;
class CBitmapKnobView;

class IBitmapFaderViewHandler
{
public:
    virtual void FaderValueChanged(CBitmapFaderView* view, uint16_t value) = 0;
    // Offered every left press first; true takes it and no drag starts.
    virtual bool FaderMouseDown(CBitmapFaderView* view, const NSSkarv::TMouseEvent* event) = 0;
    // Every 50 ms while the mouse is over the fader.
    virtual void FaderHover(CBitmapFaderView* view, const NSSkarv::TEventState& state) = 0;
    // A release while no drag is in progress; the answer is the view's.
    virtual bool FaderMouseUp(CBitmapFaderView* view, const NSSkarv::TMouseEvent* event) = 0;

protected:
    ~IBitmapFaderViewHandler() = default;
};

class IBitmapKnobViewHandler
{
public:
    virtual void KnobValueChanged(CBitmapKnobView* view, uint16_t value) = 0;
    virtual bool KnobMouseUp(CBitmapKnobView* view, const NSSkarv::TMouseEvent* event) = 0;
    virtual void KnobHover(CBitmapKnobView* view, const NSSkarv::TEventState& state) = 0;
    virtual bool KnobMouseDown(CBitmapKnobView* view, const NSSkarv::TMouseEvent* event) = 0;
    virtual void KnobTrackingBegins(CBitmapKnobView* view) = 0;
    virtual void KnobTrackingEnds(CBitmapKnobView* view) = 0;

protected:
    ~IBitmapKnobViewHandler() = default;
};

class CBitmapFaderView : public NSSkarvGlue::CViewBridge, public ILayoutableView
{
public:
    static constexpr uint16_t kMaximum = 1000;
    // Orientation 2 is vertical, anything else horizontal. Values grow to the right or upwards
    // unless inverted. Every form throws a range error when the track is no longer than the thumb
    // and margins.
    // The track is the background picture.
    CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler, const CBitmapID& thumb,
                     const CBitmapID& background, uint32_t orientation, bool inverted);
    // The track is the view itself, first five thumbs long.
    CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler, const CBitmapID& thumb,
                     uint32_t orientation, bool inverted);
    // The track is the view itself, of the given length.
    CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler, const CBitmapID& thumb,
                     float length, uint32_t orientation, bool inverted);
    // The whole look is a frame of the strip; the thumb moves between the margins.
    CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler, const CABCBitmapSequence* strip,
                     float thumbLength, float startMargin, float endMargin, uint32_t orientation, bool inverted);
    ~CBitmapFaderView() override;

    uint16_t GetValue() const { return fValue; }
    // Redraws the old and the new thumb places when the thumb moves.
    void SetValue(uint16_t value);
    // Pixels of travel of the thumb (0 when the track got too short).
    uint32_t GetTravel() const;
    CRect GetThumbRect(uint16_t value) const;
    bool IsTracking() const { return fTracking; }
    uint32_t GetFineFactor() const { return fFineFactor; }

    void Draw(NSSkarv::IDrawTools* tools) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    void MouseOverChanged(bool inside) override;
    void CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    void CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                 const NSSkarv::TModifierChange* change) override;
    void CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason) override;

    void SetFrame(const CRect& frame) override;
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

private:
    CBitmapFaderView(NSSkarvGlue::CABCView* parent, IBitmapFaderViewHandler* handler, const CBitmapID& thumb,
                     const CBitmapID& background, bool hasBackground, const CABCBitmapSequence* strip,
                     float thumbLength, float startMargin, float endMargin, uint32_t orientation, bool inverted,
                     const CRect& frame);
    bool IsVertical() const { return fOrientation == 2; }
    int64_t GetTrackLength() const;
    uint32_t GetThumbLength() const;
    void Hover();

    IBitmapFaderViewHandler* fHandler;
    CBitmapID fBackground;
    bool fHasBackground;
    CBitmapID fThumb;
    const CABCBitmapSequence* fStrip;
    uint32_t fThumbLength;
    uint32_t fStartMargin;
    uint32_t fEndMargin;
    uint16_t fValue{0};
    uint32_t fOrientation;
    bool fInverted;
    bool fTracking{false};
    uint32_t fFineFactor{1};
    std::unique_ptr<CIdleClient<CBitmapFaderView>> fHoverClient;
    uint16_t fDragStartValue{0};
    CPoint fDragStartPoint;
    uint16_t fLastReported{0};
};

class CBitmapKnobView : public NSSkarvGlue::CViewBridge, public ILayoutableView
{
public:
    // Sensitivity: mouse pixels for the whole range at fine factor 1 and drag scale 1.
    CBitmapKnobView(NSSkarvGlue::CABCView* parent, IBitmapKnobViewHandler* handler, const CABCBitmapSequence* strip,
                    uint16_t sensitivity);
    ~CBitmapKnobView() override;

    // Redraws only when the frame shown changes.
    void SetValue(uint16_t value);
    uint16_t GetValue() const { return fValue; }
    uint16_t GetMaximum() const { return fMaximum; }
    uint32_t GetFrameIndex(uint16_t value) const;
    // The mouse-sensitive part, relative to the view's top-left corner.
    void SetHotRect(const CRect& rect) { fHotRect = rect; }
    // Fine drags divide by 16 instead of 4 from now on.
    void SetExtraFine() { fExtraFine = true; }
    // Drawn under the frame; redraws the view.
    void SetBackgroundBitmap(const CBitmapID& background);
    uint16_t GetSensitivity() const { return fSensitivity; }
    uint32_t GetFineFactor() const { return fFineFactor; }
    const CPoint& GetDragStartPoint() const { return fDragStartPoint; }
    bool IsTracking() const { return fTracking; }

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool) override {}
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<CRect> GetMouseRects() override;
    void MouseOverChanged(bool inside) override;
    void CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    void CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                 const NSSkarv::TModifierChange* change) override;
    void CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason) override;
    // The value a drag from the start point to p asks for: upwards raises it.
    virtual uint16_t ValueFromPoint(const CPoint& p);

    void SetFrame(const CRect& frame) override { MoveAndResize(frame); }
    CRect GetFrame(CRect& out) const override { return out = GetBounds(); }

protected:
    // Mouse pixels for the whole range with the drag scale and fine factor in force (at least 0).
    int32_t GetPixelsForRange() const;
    int32_t fDragStartValue{0};
    CPoint fDragStartPoint;

private:
    void Hover();

    IBitmapKnobViewHandler* fHandler;
    const CABCBitmapSequence* fStrip;
    uint16_t fSensitivity;
    uint16_t fValue{0};
    uint16_t fMaximum{999};
    bool fTracking{false};
    uint32_t fFineFactor{1};
    CRect fHotRect;
    bool fExtraFine{false};
    CBitmapID fBackground;
    std::unique_ptr<CIdleClient<CBitmapKnobView>> fHoverClient;
};

// A knob that shows its zero value for snapWidth extra units of travel when a drag crosses it.
class CZeroSnapBitmapKnobView : public CBitmapKnobView
{
public:
    CZeroSnapBitmapKnobView(NSSkarvGlue::CABCView* parent, IBitmapKnobViewHandler* handler,
                            const CABCBitmapSequence* strip, uint16_t sensitivity, uint16_t zeroValue,
                            uint16_t snapWidth);

    void SetZeroValue(uint16_t value) { fZeroValue = value; }
    void SetSnapWidth(uint16_t width) { fSnapWidth = width; }
    uint16_t GetZeroValue() const { return fZeroValue; }
    uint16_t GetSnapWidth() const { return fSnapWidth; }

    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    void CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                 const NSSkarv::TModifierChange* change) override;
    uint16_t ValueFromPoint(const CPoint& p) override;

private:
    void ResetSnap();

    uint16_t fZeroValue;
    uint16_t fSnapWidth;
    bool fSnapReady{false};
    int32_t fSnapBase{0};
};

} // namespace NSTrasko
