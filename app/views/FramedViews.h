#pragma once
// Small views of the editor: a frame with a focus ring around another view, a bare list-box frame,
// and a push button with an icon that repeats its action while held.
#include "app/views/MouseCapture.h"

#include "gui/glue/CABCView.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/views/RowGeometry.h"

#include "framework/IdleScheduler.h"

#include <cstdint>
#include <memory>

namespace NSTavorin {

using NSTrasko::ILayoutableView;

enum EFocusFrameStyle : uint32_t {
    kFocusFrameListBox = 6121, // the list-box frame
    kFocusFrameLine = 6122,    // a line in the button-shadow colour
    kFocusFrameNone = 6123,
};

class CInternalFocusFramedView;

// Wraps a layoutable view in a frame and a focus ring; the ring lies outside the layout rectangle.
class CFocusFramedView final : public ILayoutableView
{
public:
    CFocusFramedView(NSSkarvGlue::CABCView* parent, uint32_t frameStyle);
    ~CFocusFramedView() override;
    CFocusFramedView(const CFocusFramedView&) = delete;
    CFocusFramedView& operator=(const CFocusFramedView&) = delete;

    void SetContent(const std::shared_ptr<ILayoutableView>& content);
    void SetFrame(const NSTrasko::CRect& frame) override;
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override;
    NSSkarvGlue::CABCView* GetView() const;
    void SetShowFocus(bool show);
    // w, the frame's width, and d, the ring's margin outside the layout rectangle.
    float GetFrameWidth() const;
    float GetRingMargin() const;

private:
    void LayoutContent();

    std::shared_ptr<CInternalFocusFramedView> fView;
};

class CListBoxFrameView final : public NSSkarvGlue::CABCView, public ILayoutableView
{
public:
    CListBoxFrameView(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, const std::string& name);
    void SetFrame(const NSTrasko::CRect& frame) override { MoveAndResize(frame); }
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override { return out = GetBounds(); }
    void Draw(NSSkarv::IDrawTools* tools) override;
};

class COSLikePushButton;

enum EButtonPressAnswer : uint32_t { kButtonPressTrack = 77, kButtonPressRefuse = 78 };

class IOSPushButtonBehaviour
{
public:
    virtual uint32_t ButtonPressed(COSLikePushButton& button, const NSSkarv::TMouseEvent& event) = 0;
    virtual void ButtonReleased(COSLikePushButton& button) = 0;
    virtual void ButtonClicked(COSLikePushButton& button) = 0;
    virtual void ButtonAction(COSLikePushButton& button) = 0;
    virtual bool ButtonMouseUp(COSLikePushButton& button, uint64_t modifiers, const NSTrasko::CPoint& point) = 0;
    virtual void ButtonTrack(COSLikePushButton& button, const NSSkarv::TEventState& state) = 0;

protected:
    ~IOSPushButtonBehaviour() = default;
};

// Acts at the press, after three intervals and then every interval while held over it.
class COSLikePushButton final : public NSSkarvGlue::CABCView,
                                public ILayoutableView,
                                public NSMouseCaptureUtils::IMouseTracker
{
public:
    static constexpr int64_t kDefaultRepeatInterval = 130;

    COSLikePushButton(NSSkarvGlue::CABCView* parent, const NSTrasko::CRect& frame, IOSPushButtonBehaviour* behaviour,
                      const NSTrasko::CBitmapID& icon, const std::string& name);

    void SetFrame(const NSTrasko::CRect& frame) override { SetBounds(frame); }
    NSTrasko::CRect GetFrame(NSTrasko::CRect& out) const override { return out = GetBounds(); }
    bool IsPressed() const { return fHeld; }
    bool IsDrawnPressed() const { return fPressed; }
    void SetRepeatInterval(int64_t milliseconds) { fRepeatInterval = milliseconds; }

    void Draw(NSSkarv::IDrawTools* tools) override;
    void EnabledChanged(bool enabled) override;
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override;
    std::vector<NSTrasko::CRect> GetMouseRects() override { return {GetBounds()}; }
    void MouseOverChanged(bool inside) override;

    // The view's own overloads stay visible beside the tracker's.
    using NSSkarvGlue::CABCView::GetCursor;
    using NSSkarvGlue::CABCView::HandleKey;
    void TrackTo(const NSTrasko::CPoint& point) override;
    void ModifiersChanged(uint32_t) override {}
    bool GetCursor(const NSTrasko::CPoint&, const NSTrasko::CPoint&, NSSkarv::ICursor*&) override { return false; }
    bool WantsTrackOnEvent(const NSSkarv::TMouseEvent&) override { return false; }
    bool HandleKey(const NSSkarv::TKeyEvent&) override { return false; }
    void EndTracking(uint32_t reason) override;

private:
    void Tick();

    IOSPushButtonBehaviour* fBehaviour;
    NSTrasko::CBitmapID fIcon;
    bool fPressed{false};
    int64_t fLastActionTime{0};
    uint32_t fActionCount{0};
    int64_t fRepeatInterval{kDefaultRepeatInterval};
    bool fHeld{false};
    std::unique_ptr<NSTrasko::CIdleClient<COSLikePushButton>> fIdleClient;
    NSTrasko::CPoint fLastPoint;
};

} // namespace NSTavorin
