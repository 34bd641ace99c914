#pragma once

// Inside the widget library: what the push and check buttons share. A native button is the kit's
// BUTTON control; any other is a face the library draws and tracks with the mouse itself. Whoever
// made the button hears of presses, clicks and focus through IButtonEvents, with the button's token.

#include <string>
#include <utility>
#include <vector>

#include "libs/tindra/KindSupport.h"
#include "libs/tindra/Theme.h"

namespace NSViewPackage {

class IButtonEvents
{
public:
    // A press on a drawn button; kLetControlAct lets the button track the mouse.
    virtual uint32_t MouseDown(void* token, const NSSkarv::TIntPoint* point, uint64_t modifiers) = 0;
    // A click; the button may be gone after this.
    virtual void Clicked(void* token) = 0;
    virtual void FocusGained(void* token) = 0;

protected:
    ~IButtonEvents() = default;
};

// TState holds the frame, title, icon, scaleIcon, enabled flag and tool tip of the button.
template <class TState>
class CButtonKind : public CABCViewBehaviour, public NSSkarv::IWinNativeControlCallback
{
public:
    void ClearHandler() { fHandler = nullptr; }
    const TState& State() const { return fState; }
    bool IsTracking() const { return !fNative && IsCapturingMouse(); }

    // ---- Kit control messages ----
    uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM,
                          NSControls::LRESULT* result) override
    {
        *result = 0;
        return SkarvGuard([&] {
            if (message == NSControls::WM_COMMAND && NSControls::HighWord(wParam) == NSControls::BN_CLICKED && fHandler)
                fHandler->Clicked(fToken);
        });
    }
    uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                            NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                            NSControls::LRESULT* result) override
    {
        return SkarvGuard([&] {
            if (message == NSControls::WM_SETFOCUS && fHandler)
                fHandler->FocusGained(fToken);
            if ((message == NSControls::WM_KEYDOWN || message == NSControls::WM_KEYUP) &&
                wParam != NSControls::VK_SPACE)
                NSControls::SendToParentWindow(control, message, wParam, lParam);
            *result = NSControls::CallWindowProc(previous, control, message, wParam, lParam);
        });
    }

protected:
    CButtonKind(void* token, IView* view, bool native, uint32_t sizeStyle, uint32_t kind, TState state)
        : CABCViewBehaviour(view), fToken(token), fNative(native), fSizeStyle(sizeStyle), fKind(kind),
          fState(std::move(state))
    {
        fIconSizes = GetIconSizes(fState.icon.get());
        SetViewStateFlag(view, kFlagEnabled, fState.enabled);
    }
    ~CButtonKind() override { fControl.Release(); }

    // The rectangle of the kit control the icon is sized for.
    virtual TIntRect ControlIconRect(const TIntRect& frame) const = 0;

    // The kit control with the kind's style, or a face that takes the mouse; then the view's draw
    // mode, frame and tool tip. The handler is heard from only once all this is done.
    void MakeControlOrFace(uint32_t style, IButtonEvents* handler)
    {
        IView* view = GetView();
        if (fNative) {
            style |=
                NSControls::WS_CHILD | NSControls::WS_VISIBLE | NSControls::WS_CLIPSIBLINGS | NSControls::WS_TABSTOP;
            if (fState.icon)
                style |= NSControls::BS_ICON;
            fControl.Create(view, this, u"BUTTON", fState.title, style, fState.frame);
            ShowIconOrTitle(true);
        } else {
            SetViewStateFlag(view, kFlagTakesMouse, true);
        }
        TViewState vs = GetViewState(view);
        vs.fAttributeC = fNative ? kDrawModeNative : kDrawModeSelf;
        vs.fFrame = fState.frame;
        SetViewState(view, vs);
        SetToolTip(fState.toolTip);
        fHandler = handler;
    }

    // Takes a new state's frame, enabled flag and tool tip, before fState is replaced; answers
    // whether what the button shows changed (icon, its scaling, title).
    bool ApplyCommonState(const TState& next)
    {
        const TState& old = fState;
        if (!SameRect(old.frame, next.frame) && ApplyFrame(GetView(), old.frame, next.frame)) {
            if (fNative)
                fControl.MoveTo(next.frame);
            else
                SetViewFrame(GetView(), next.frame); // a drawn button's frame follows its size too
        }
        if (old.enabled != next.enabled)
            SetViewStateFlag(GetView(), kFlagEnabled, next.enabled);
        bool change = false;
        if (!IconsEqual(old.icon.get(), next.icon.get())) {
            fIconSizes = GetIconSizes(next.icon.get());
            change = true;
        }
        if (next.icon && old.scaleIcon != next.scaleIcon)
            change = true;
        if (old.title != next.title)
            change = true;
        SetToolTip(next.toolTip);
        return change;
    }

    // The kit control's icon or, without one, its font (when made) or title.
    void ShowIconOrTitle(bool creating)
    {
        NSControls::HWND control = fControl.Handle();
        if (fState.icon) {
            int32_t size = 0, image = 16;
            GetIconSizeForRect(ControlIconRect(fState.frame), fIconSizes, false, &size, &image);
            NSControls::SendMessage(control, NSControls::BM_SETIMAGE, NSControls::IMAGE_ICON,
                                    NSControls::LPARAM(WinGetNativeIcon(fState.icon.get(), image)));
        } else if (creating) {
            NSControls::SendMessage(control, NSControls::WM_SETFONT,
                                    reinterpret_cast<uintptr_t>(GetDefaultFont(fSizeStyle == NSTindra::kSizeScaled)),
                                    0);
        } else if (!NSControls::SetControlText(control, fState.title.c_str())) {
            throw std::runtime_error("");
        }
    }

    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        if (fNative)
            fControl.MoveBy(dx, dy);
        fState.frame = OffsetRect(fState.frame, dx, dy);
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        if (fNative)
            NSControls::EnableControl(fControl.Handle(), enabled == 1);
        else
            SetLook(false, false, true);
    }
    void OnMouseEvent(const TMouseEvent* event, uint32_t* handled) override
    {
        *handled = 0;
        if (fNative || !fHandler || event->fButton != 1 ||
            (event->fKind != NSSkarv::kEventMouseDown && event->fKind != NSSkarv::kEventMouseDoubleClick))
            return;
        *handled = 1;
        const NSSkarv::TIntPoint at{event->fX, event->fY};
        if (fHandler->MouseDown(fToken, &at, event->fModifiers) == NSTindra::kLetControlAct) {
            BeginMouseCapture();
            SetLook(true, true);
        }
    }
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        if (fNative)
            return;
        const TIntRect r = MouseRectOf(GetViewFrame(GetView()));
        CheckSkarv(getter->AddRects(&r, 1));
    }
    void OnMouseOverChanged(bool inside) override
    {
        if (fNative)
            return;
        try {
            SetLook(inside, fHeld);
        } catch (...) {}
    }
    void OnCaptureMouseMoved(const TMouseMotionEvent* event) override
    {
        SetLook(Inside(GetViewFrame(GetView()), event->fState.fX, event->fState.fY), fHeld);
    }
    void OnCaptureLost() override
    {
        SetLook(false, false);
        EndMouseCapture();
    }
    void OnCaptureDestroyed() override { SetLook(false, false); }
    uint64_t OnGetNativeControl() override { return reinterpret_cast<uint64_t>(fControl.Handle()); }

    // The drawn face's look: the pointer inside, the button held down.
    void SetLook(bool inside, bool held, bool always = false)
    {
        if (!always && inside == fInside && held == fHeld)
            return;
        fInside = inside;
        fHeld = held;
        InvalidateView(GetView(), GetViewFrame(GetView()));
    }

    void* fToken;
    IButtonEvents* fHandler{nullptr};
    bool fNative;
    uint32_t fSizeStyle;
    uint32_t fKind;
    TState fState;
    std::vector<uint32_t> fIconSizes;
    CNativeControl fControl;
    bool fInside{false};
    bool fHeld{false};
};

} // namespace NSViewPackage
