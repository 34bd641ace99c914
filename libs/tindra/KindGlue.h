#pragma once

// Inside the widget library: what the kinds over one kit control share. The
// implementation is the view's behaviour, the kit control's call-back and its
// layout; the glue is the host's object, which forgets the implementation's
// handler and destroys the view when it goes.

#include <cstdint>
#include <string>

#include "libs/tindra/KindSupport.h"

namespace NSViewPackage {

// The behaviour of a kind over one kit control; TGlue hears of what the user does.
template <class TGlue>
class CControlKind : public CABCViewBehaviour, public NSSkarv::IWinNativeControlCallback, public NSTindra::ILayoutable
{
public:
    CControlKind(IView* view, TGlue* glue) : CABCViewBehaviour(view), fContext(glue) {}
    ~CControlKind() override { fControl.Release(); }

    void ClearHandler() { fGlue = nullptr; }
    NSControls::HWND Control() const { return fControl.Handle(); }

    uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM lParam,
                          NSControls::LRESULT* result) override
    {
        *result = 0;
        return SkarvGuard([&] { OnParentNotify(message, wParam, lParam); });
    }
    uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                            NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                            NSControls::LRESULT* result) override
    {
        return SkarvGuard([&] { *result = OnControlMessage(control, message, wParam, lParam, previous); });
    }

protected:
    virtual void OnParentNotify(uint32_t, NSControls::WPARAM, NSControls::LPARAM) {}
    virtual NSControls::LRESULT OnControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                                                 NSControls::LPARAM lParam, NSControls::WNDPROC previous)
    {
        return NSControls::CallWindowProc(previous, control, message, wParam, lParam);
    }
    uint64_t OnGetNativeControl() override { return reinterpret_cast<uint64_t>(fControl.Handle()); }
    void OnEnabledChanged(uint32_t enabled) override { NSControls::EnableControl(fControl.Handle(), enabled == 1); }

    // Keys other than the paging and arrow keys go to the parent window: Return reaches the
    // dialog's default button, Tab the focus order.
    static bool IsNavigationKey(NSControls::WPARAM key)
    {
        return key >= NSControls::VK_PRIOR && key <= NSControls::VK_DOWN;
    }
    static bool IsKey(uint32_t message) { return message == NSControls::WM_KEYDOWN || message == NSControls::WM_KEYUP; }

    // A new frame and enabled flag: the view moves, the control takes a new size, and the view's
    // record takes the frame and flag 1; answers whether the record had to be written.
    bool ApplyFrameAndEnabled(const TIntRect& oldFrame, const TIntRect& newFrame, bool oldEnabled, bool newEnabled)
    {
        TViewState record = GetViewState(GetView());
        bool changed = false;
        if (!SameRect(oldFrame, newFrame)) {
            if (ApplyFrame(GetView(), oldFrame, newFrame)) {
                fControl.MoveTo(newFrame);
                changed = true;
            }
            record = GetViewState(GetView());
            record.fFrame = newFrame;
        }
        if (oldEnabled != newEnabled) {
            record.fFlags = newEnabled ? (record.fFlags | kFlagEnabled) : (record.fFlags & ~kFlagEnabled);
            changed = true;
        }
        if (changed)
            SetViewState(GetView(), record);
        return changed;
    }

    // The view's draw mode and frame written in one go.
    void SetDrawModeAndFrame(const TIntRect& frame)
    {
        TViewState vs = GetViewState(GetView());
        vs.fAttributeC = kDrawModeNative;
        vs.fFrame = frame;
        SetViewState(GetView(), vs);
    }

    TGlue* fContext;
    TGlue* fGlue{nullptr};
    CNativeControl fControl;
};

} // namespace NSViewPackage
