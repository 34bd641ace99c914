#include "libs/tindra/PushButtonView.h"

#include "libs/tindra/KindSupport.h"
#include "libs/tindra/Theme.h"
#include "libs/tindra/ViewBehaviour.h"

namespace NSViewPackage {

using namespace NSSkarv;
using NSTindra::SPushButtonState;

namespace {

// The state as the button keeps it.
struct TPushState
{
    TIntRect frame{};
    std::u16string title;
    TIconRef icon;
    bool enabled{false};
    bool scaleIcon{false};
    std::u16string toolTip;
};

TPushState ReadState(const SPushButtonState& r)
{
    TPushState s;
    s.frame = RectOf(r.frame);
    s.title = ReadRecordText(r.title, 256);
    s.icon = CloneIcon(r.icon);
    s.enabled = r.enabled != 0;
    s.scaleIcon = r.scaleIcon != 0;
    s.toolTip = ReadRecordText(r.toolTip, 1024);
    return s;
}

void WriteState(const TPushState& s, SPushButtonState& r)
{
    r = SPushButtonState{};
    r.frame = FrameOf(s.frame);
    WriteRecordText(r.title, 256, s.title);
    r.icon = s.icon.get();
    r.enabled = s.enabled ? 1 : 0;
    r.scaleIcon = s.scaleIcon ? 1 : 0;
    WriteRecordText(r.toolTip, 1024, s.toolTip);
}

TIntRect Inset(const TIntRect& r, int32_t by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// What the button tells its glue.
class IPushButtonViewHandler
{
public:
    virtual void OnFocusGained(void* token) = 0;
    virtual uint32_t HandleMouseDown(void* token, const TIntPoint* point, uint64_t modifiers) = 0;
    virtual void OnPressed(void* token) = 0;

protected:
    ~IPushButtonViewHandler() = default;
};

class CPushButtonViewImplementation final : public CABCViewBehaviour,
                                            public IWinNativeControlCallback,
                                            public NSTindra::ILayoutable
{
public:
    CPushButtonViewImplementation(void* token, IView* view, IPushButtonViewHandler* handler, TPushState state,
                                  uint32_t role, uint32_t sizeStyle, uint32_t kind)
        : CABCViewBehaviour(view), fToken(token), fNative(kind == NSTindra::kPushNative), fSizeStyle(sizeStyle),
          fKind(kind), fState(std::move(state))
    {
        fIconSizes = GetIconSizes(fState.icon.get());
        SetViewStateFlag(view, kFlagEnabled, fState.enabled);
        if (fNative) {
            SetViewStateFlag(view, kFlagTakesFocus, true);
            uint32_t style =
                NSControls::WS_CHILD | NSControls::WS_VISIBLE | NSControls::WS_CLIPSIBLINGS | NSControls::WS_TABSTOP;
            if (fState.icon)
                style |= NSControls::BS_ICON;
            if (role == NSTindra::kPushRoleDefault)
                style |= NSControls::BS_DEFPUSHBUTTON;
            fControl.Create(view, this, u"BUTTON", fState.title, style, fState.frame);
            UpdateControlImageOrFont(true);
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

    ~CPushButtonViewImplementation() override { fControl.Release(); }

    void ClearHandler() { fHandler = nullptr; }
    const TPushState& State() const { return fState; }
    bool IsTracking() const { return !fNative && IsCapturingMouse(); }

    void SetState(TPushState next)
    {
        const TPushState old = fState;
        GetViewState(GetView());
        if (!SameRect(old.frame, next.frame)) {
            const bool resized = ApplyFrame(GetView(), old.frame, next.frame);
            if (resized) {
                if (fNative) {
                    fControl.MoveTo(next.frame);
                } else {
                    // The drawn button's frame in the window library follows its size too.
                    SetViewFrame(GetView(), next.frame);
                }
            }
        }
        if (old.enabled != next.enabled)
            SetViewStateFlag(GetView(), kFlagEnabled, next.enabled);
        bool update = false;
        if (!IconsEqual(old.icon.get(), next.icon.get())) {
            fIconSizes = GetIconSizes(next.icon.get());
            update = true;
        }
        if (next.icon && old.scaleIcon != next.scaleIcon)
            update = true;
        if (old.title != next.title)
            update = true;
        SetToolTip(next.toolTip);
        fState = std::move(next);
        if (update) {
            if (fNative)
                UpdateControlImageOrFont(false);
            else
                InvalidateView(GetView(), fState.frame);
        }
    }

    // ---- ILayoutable ----
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TPushState next = fState;
            next.frame = {left, top, right, bottom};
            SetState(std::move(next));
        });
    }
    uint32_t GetLayoutInfo(NSTindra::SLayoutInfo* info) override
    {
        return TindraGuard([&] {
            const int32_t w = fState.frame.right - fState.frame.left;
            const int32_t h = fState.frame.bottom - fState.frame.top;
            const uint32_t space = fNative ? 5 : 0;
            *info = {uint32_t(w), uint32_t(h), space, space, space, space, uint32_t(h / 2), 0};
        });
    }

    // ---- Kit control messages ----
    uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM,
                          NSControls::LRESULT* result) override
    {
        *result = 0;
        return SkarvGuard([&] {
            if (message == NSControls::WM_COMMAND && NSControls::HighWord(wParam) == NSControls::BN_CLICKED && fHandler)
                fHandler->OnPressed(fToken);
        });
    }
    uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                            NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                            NSControls::LRESULT* result) override
    {
        return SkarvGuard([&] {
            if (message == NSControls::WM_SETFOCUS && fHandler)
                fHandler->OnFocusGained(fToken);
            if ((message == NSControls::WM_KEYDOWN || message == NSControls::WM_KEYUP) &&
                wParam != NSControls::VK_SPACE)
                NSControls::SendToParentWindow(control, message, wParam, lParam);
            *result = NSControls::CallWindowProc(previous, control, message, wParam, lParam);
        });
    }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        if (fNative)
            return;
        const bool enabled = IsViewEnabled(GetView());
        const TIntRect frame = GetViewFrame(GetView());
        const TIntRect r{frame.left, frame.top + 1, frame.right - 1, frame.bottom - 1};
        DrawToolbarButtonFrame(tools, r, fHot, false, fPressed, enabled);
        if (fState.icon) {
            int32_t size = 0, image = 0;
            GetIconSizeForRect(Inset(frame, 4), fIconSizes, fState.scaleIcon, &size, &image);
            int32_t x = r.left + (r.right - r.left) / 2 - size / 2;
            int32_t y = r.top + (r.bottom - r.top) / 2 - size / 2;
            if (fPressed)
                ++x, ++y;
            DrawIconInRect(tools, {x, y}, size, fState.icon.get(), enabled, false);
        } else {
            DrawButtonText(tools, r, fState.title, true, 0, fSizeStyle, enabled, fPressed && fHot);
        }
    }
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        if (fNative)
            fControl.MoveBy(dx, dy);
        fState.frame = {fState.frame.left + dx, fState.frame.top + dy, fState.frame.right + dx,
                        fState.frame.bottom + dy};
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        if (fNative) {
            NSControls::EnableControl(fControl.Handle(), enabled == 1);
        } else {
            fHot = fPressed = false;
            InvalidateView(GetView(), GetViewFrame(GetView()));
        }
    }
    void OnFocusChanged(bool gained) override
    {
        // The kit control reports its own focus to the handler.
        if (gained && fHandler && !fNative)
            fHandler->OnFocusGained(fToken);
    }
    void OnMouseEvent(const TMouseEvent* event, uint32_t* handled) override
    {
        *handled = 0;
        if (fNative || !fHandler)
            return;
        if ((event->fKind == kEventMouseDown || event->fKind == kEventMouseDoubleClick) && event->fButton == 1) {
            *handled = 1;
            const TIntPoint at{event->fX, event->fY};
            if (fHandler->HandleMouseDown(fToken, &at, event->fModifiers) == NSTindra::kLetControlAct) {
                BeginMouseCapture();
                SetLook(true, true);
            }
        }
    }
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        if (fNative)
            return;
        const TIntRect frame = GetViewFrame(GetView());
        const TIntRect r{frame.left, frame.top + 1, frame.right - 1, frame.bottom - 1};
        CheckSkarv(getter->AddRects(&r, 1));
    }
    void OnMouseOverChanged(bool inside) override
    {
        if (!fNative)
            SetLookQuietly(inside, fPressed);
    }
    void OnCaptureMouseMoved(const TMouseMotionEvent* event) override
    {
        const TIntRect f = GetViewFrame(GetView());
        const int32_t x = event->fState.fX, y = event->fState.fY;
        SetLook(x >= f.left && x < f.right && y >= f.top && y < f.bottom, fPressed);
    }
    void OnCaptureMouseUp(const TMouseEvent* event) override
    {
        if (event->fButton != 1)
            return;
        const TIntRect f = GetViewFrame(GetView());
        const bool hot = event->fX >= f.left && event->fX < f.right && event->fY >= f.top && event->fY < f.bottom;
        const bool clicked = fPressed && hot;
        SetLook(hot, false);
        EndMouseCapture();
        if (clicked && fHandler)
            fHandler->OnPressed(fToken); // the button may be gone after this
    }
    void OnCaptureLost() override
    {
        SetLook(false, false);
        EndMouseCapture();
    }
    void OnCaptureDestroyed() override { SetLook(false, false); }
    uint64_t OnGetNativeControl() override { return reinterpret_cast<uint64_t>(fControl.Handle()); }

private:
    void SetLook(bool hot, bool pressed)
    {
        if (hot == fHot && pressed == fPressed)
            return;
        fHot = hot;
        fPressed = pressed;
        InvalidateView(GetView(), GetViewFrame(GetView()));
    }
    void SetLookQuietly(bool hot, bool pressed)
    {
        try {
            SetLook(hot, pressed);
        } catch (...) {}
    }
    void UpdateControlImageOrFont(bool creating)
    {
        NSControls::HWND control = fControl.Handle();
        if (fState.icon) {
            int32_t size = 0, image = 16;
            GetIconSizeForRect(Inset(fState.frame, 3), fIconSizes, false, &size, &image);
            const uint64_t native = WinGetNativeIcon(fState.icon.get(), image);
            NSControls::SendMessage(control, NSControls::BM_SETIMAGE, NSControls::IMAGE_ICON,
                                    NSControls::LPARAM(native));
        } else if (creating) {
            NSControls::SendMessage(control, NSControls::WM_SETFONT,
                                    reinterpret_cast<uintptr_t>(GetDefaultFont(fSizeStyle == NSTindra::kSizeScaled)),
                                    0);
        } else if (!NSControls::SetControlText(control, fState.title.c_str())) {
            throw std::runtime_error("");
        }
    }

    void* fToken;
    IPushButtonViewHandler* fHandler{nullptr};
    bool fNative;
    uint32_t fSizeStyle;
    uint32_t fKind;
    TPushState fState;
    std::vector<uint32_t> fIconSizes;
    CNativeControl fControl;
    bool fHot{false};
    bool fPressed{false};
};

// The host's side: records in and out, handler calls forwarded, codes at the boundary.
class CPushButtonViewGlue final : public NSTindra::IPushButtonView, public IPushButtonViewHandler
{
public:
    explicit CPushButtonViewGlue(NSTindra::IPushButtonViewHandler* handler) : fHostHandler(handler) {}
    ~CPushButtonViewGlue() override
    {
        if (fImpl) {
            fImpl->ClearHandler();
            IView* view = fImpl->GetView();
            fImpl = nullptr;
            view->Destroy();
        }
    }

    void Create(IView* parent, const SPushButtonState& record, uint32_t role, uint32_t sizeStyle, uint32_t kind,
                const char* name)
    {
        TPushState state = ReadState(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory)
                CPushButtonViewImplementation(this, view, this, std::move(state), role, sizeStyle, kind);
        };
        fImpl = CreateKindView<CPushButtonViewImplementation>(parent, name, "CPushButtonView", make);
    }

    bool IsValid() override { return true; }
    uint32_t SetState(const SPushButtonState* state) override
    {
        return TindraGuard([&] { fImpl->SetState(ReadState(*state)); });
    }
    uint32_t GetState(SPushButtonState* state) override
    {
        return TindraGuard([&] { WriteState(fImpl->State(), *state); });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = fImpl->IsTracking() ? 1 : 0; });
    }
    uint32_t GetLayoutable(NSTindra::ILayoutable** layoutable) override
    {
        return TindraGuard([&] { *layoutable = fImpl; });
    }
    uint32_t AddToFocusOrder() override
    {
        return TindraGuard([&] { NSViewPackage::AddToFocusOrder(fImpl->GetView()); });
    }
    uint32_t TakeFocus() override
    {
        return TindraGuard([&] { FocusView(fImpl->GetView()); });
    }

    // ---- from the button ----
    void OnFocusGained(void*) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnFocusGained(this));
    }
    uint32_t HandleMouseDown(void*, const TIntPoint* point, uint64_t modifiers) override
    {
        uint32_t answer = NSTindra::kLetControlAct; // a host that writes nothing lets the button act
        if (fHostHandler)
            CheckHost(fHostHandler->HandleMouseDown(this, point, modifiers, &answer));
        return answer;
    }
    void OnPressed(void*) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnPressed(this));
    }

private:
    NSTindra::IPushButtonViewHandler* fHostHandler;
    CPushButtonViewImplementation* fImpl{nullptr};
};

} // namespace

NSTindra::IPushButtonView* CreatePushButtonGlue(IView* parent, NSTindra::IPushButtonViewHandler* handler,
                                                const SPushButtonState* state, uint32_t role, uint32_t sizeStyle,
                                                uint32_t kind, const char* name)
{
    if (!parent || !state)
        throw std::invalid_argument("");
    CPushButtonViewGlue* glue = NewTindraObject<CPushButtonViewGlue>(handler);
    try {
        glue->Create(parent, *state, role, sizeStyle, kind, name);
    } catch (...) {
        delete glue;
        throw;
    }
    return glue;
}

NSTindra::SSize GetPushButtonSize(const char16_t* title, const NSTindra::SSize* iconSize, uint32_t sizeStyle,
                                  uint32_t kind)
{
    const std::u16string text = title ? std::u16string(title) : std::u16string();
    auto textWidth = [&] { return GetTextExtent(GetDefaultFont(sizeStyle == NSTindra::kSizeScaled), text).x; };
    const bool noIcon = !iconSize || (iconSize->width < 1 && iconSize->height < 1);
    if (kind == NSTindra::kPushNative) {
        if (noIcon)
            return {textWidth() + ScaleForStyle(sizeStyle, 10), ScaleForStyle(sizeStyle, 23)};
        return {iconSize->width + 6, iconSize->height + 6};
    }
    if (kind == NSTindra::kPushDrawn) {
        if (noIcon)
            return {textWidth() + ScaleForStyle(sizeStyle, 8), ScaleForStyle(sizeStyle, 24)};
        return {ScaleForStyle(sizeStyle, iconSize->width + 8), ScaleForStyle(sizeStyle, iconSize->height + 8)};
    }
    return {0, 0};
}

} // namespace NSViewPackage
