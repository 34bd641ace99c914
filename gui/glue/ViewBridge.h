#pragma once
// Views that drag: they follow the mouse after a press through a capture of the library, and may
// learn when a held key combination is released. Popup menus are on every CABCView.
#include "gui/glue/CABCView.h"

#include <vector>

namespace NSSkarvGlue {

class CViewBridgeMouseCapture;

class CViewBridge : public CABCView, public NSSkarv::IKeyUpCallback
{
public:
    CViewBridge(CABCView* parent, const NSTrasko::CRect& frame, const std::string& name);
    ~CViewBridge() override;

    // False when this view has the current capture already, or when the library refused (the
    // view is then told CaptureEnded(zero record, 56)). Never throws.
    bool BeginMouseCapture();
    // Ends the current capture when this view owns it; nothing else.
    void EndMouseCapture();

    // False, with nothing registered, on any failure.
    bool AddKeyUpBinding(const NSSkarv::TKeyRecord& combination);
    void RemoveKeyUpBinding(const NSSkarv::TKeyRecord& combination);

    std::vector<NSTrasko::CRect> GetMouseRects() override;

    // ---- Capture call-backs; the defaults do nothing.
    virtual void CaptureMouseMoved(const NSSkarv::TMouseMotionEvent* event);
    virtual void CaptureModifiersChanged(const NSSkarv::TMouseMotionEvent* state,
                                         const NSSkarv::TModifierChange* change);
    enum : uint32_t { kCaptureButtonEvent = 55, kCaptureGone = 56 };
    virtual void CaptureEnded(const NSSkarv::TMouseEvent* event, uint32_t reason);
    virtual void KeyUp(const NSSkarv::TKeyRecord* combination, uint32_t value);

    uint32_t OnKeyUp(const NSSkarv::TKeyRecord* combination, uint32_t value) override;

private:
    std::vector<NSSkarv::TKeyRecord> fKeyUpBindings;
};

// The capture object the library calls while a bridge follows the mouse.
class CViewBridgeMouseCapture final : public NSSkarv::IMouseCapture
{
public:
    explicit CViewBridgeMouseCapture(CViewBridge* bridge) : fBridge(bridge) {}
    ~CViewBridgeMouseCapture() override;

    CViewBridge* GetBridge() const { return fBridge; }
    void Unbind() { fBridge = nullptr; }

    uint32_t MouseEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t ButtonEvent(const NSSkarv::TMouseEvent* event) override;
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event) override;
    uint32_t ModifiersChanged(const NSSkarv::TMouseMotionEvent* state, const NSSkarv::TModifierChange* change) override;
    uint32_t MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled) override;
    uint32_t KeyEvent(const NSSkarv::TKeyEvent* event, uint32_t* answer) override;
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t* result) override;

private:
    CViewBridge* fBridge;
};

// The capture most recently begun by a view; null when none.
CViewBridgeMouseCapture* GetCurrentMouseCapture();
// A popup menu is being shown.
bool IsPopupMenuShowing();

} // namespace NSSkarvGlue
