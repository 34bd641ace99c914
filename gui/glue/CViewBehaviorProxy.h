#pragma once
// What the window library calls for a program view: the creator that makes the behaviour during
// CreateView, and the behaviour proxy that forwards every call to the view behind a barrier.
#include "platform/skarv/Skarv.h"

namespace NSSkarvGlue {

class CABCView;

// Owned by the library once handed over; it frees it through Skarv_Delete.
class CViewBehaviorProxy : public NSSkarv::IViewBehavior
{
public:
    explicit CViewBehaviorProxy(CABCView* view) : fView(view) {}
    ~CViewBehaviorProxy() override { fView = nullptr; }

    void SetConnected() { fConnected = true; }
    // The view goes before its native view (and so before this proxy).
    void ForgetView() { fView = nullptr; }
    // The view the proxy stands for, connected or not; null once forgotten.
    CABCView* GetTarget() const { return fView; }

    uint32_t Draw(NSSkarv::IDrawTools* tools) override;
    uint32_t DrawOverlay(NSSkarv::IDrawTools* tools) override;
    uint32_t Moved(int32_t dx, int32_t dy) override;
    uint32_t EnabledChanged(uint32_t enabled) override;
    uint32_t FocusChanged(uint32_t focused) override;
    uint32_t MouseEvent(const NSSkarv::TMouseEvent* event, uint32_t* handled) override;
    uint32_t GetMouseRects(NSSkarv::IRectsGetter* getter) override;
    uint32_t MouseWheel(const NSSkarv::TWheelEvent* event, uint32_t* handled) override;
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent* event, uint32_t code, uint32_t* handled) override;
    uint32_t MouseOverChanged(uint32_t inside) override;
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, uint32_t* handled,
                                uint32_t* result) override;
    uint32_t HandleKey(const NSSkarv::TKeyEvent* event, uint32_t* handled) override;
    uint32_t OnNotice(uint64_t value) override;
    uint32_t HandleCommand(const NSSkarv::TCommandEvent* event, uint32_t* handled) override;
    uint32_t GetNativeControl(uint64_t* handle) override;

protected:
    CABCView* View() const { return fConnected ? fView : nullptr; }

private:
    CABCView* fView;
    bool fConnected{false};
};

// Lives on the stack of the view constructor for the length of ISkarv::CreateView.
class CABCViewCreator : public NSSkarv::IViewCreator
{
public:
    explicit CABCViewCreator(CABCView* view) : fView(view) {}
    NSSkarv::IViewBehavior* CreateBehavior(NSSkarv::IView* newView, uint32_t* result) override;
    CViewBehaviorProxy* GetProxy() const { return fProxy; }

private:
    CABCView* fView;
    CViewBehaviorProxy* fProxy{nullptr};
};

} // namespace NSSkarvGlue
