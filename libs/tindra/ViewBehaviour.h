#pragma once

// The base of every widget's behaviour: the window library's call-backs
// become virtual On operations that never let an exception out, the mouse
// capture plumbing, the creator through which the library obtains a
// behaviour, the kit control a kind may wrap, and the frame rule.

#include <cstdint>
#include <string>

#include "libs/tindra/TindraSupport.h"
#include "platform/controls/Controls.h"

namespace NSViewPackage {

using NSSkarv::IDrawTools;
using NSSkarv::IRectsGetter;
using NSSkarv::TKeyEvent;
using NSSkarv::TMouseEvent;
using NSSkarv::TMouseMotionEvent;
using NSSkarv::TWheelEvent;

enum : uint32_t { kFlagEnabled = 1, kFlagTakesFocus = 2, kFlagTakesMouse = 4 };
enum : uint32_t { kDrawModeNative = 4700, kDrawModeSelf = 4701, kDrawModeDivider = 4703 };
enum : uint32_t { kCaptureKeyPassed = 869 };

class CABCViewBehaviour;

class CABCViewBehaviour_MouseCapture final : public NSSkarv::IMouseCapture
{
public:
    explicit CABCViewBehaviour_MouseCapture(CABCViewBehaviour* behaviour);
    ~CABCViewBehaviour_MouseCapture() override;

    uint32_t CaptureLost() override;
    uint32_t MouseEvent(const TMouseEvent* event) override;
    uint32_t ButtonEvent(const TMouseEvent* event) override;
    uint32_t MouseMoved(const TMouseMotionEvent* event) override;
    uint32_t ModifiersChanged(const TMouseMotionEvent* state, const NSSkarv::TModifierChange* change) override;
    uint32_t MouseWheel(const TWheelEvent* event, uint32_t* handled) override;
    uint32_t KeyEvent(const TKeyEvent* event, uint32_t* answer) override;
    NSSkarv::ICursor* GetCursor(const TMouseMotionEvent* event, uint32_t* result) override;

    void Detach() { fBehaviour = nullptr; }

private:
    CABCViewBehaviour* fBehaviour;
};

class CABCViewBehaviour : public NSSkarv::IViewBehavior
{
public:
    explicit CABCViewBehaviour(IView* view) : fView(view) {}
    ~CABCViewBehaviour() override;
    CABCViewBehaviour(const CABCViewBehaviour&) = delete;
    CABCViewBehaviour& operator=(const CABCViewBehaviour&) = delete;

    // ---- IViewBehavior: guards over the On operations ----
    uint32_t Draw(IDrawTools* tools) override;
    uint32_t DrawOverlay(IDrawTools* tools) override;
    uint32_t Moved(int32_t dx, int32_t dy) override;
    uint32_t EnabledChanged(uint32_t enabled) override;
    uint32_t FocusChanged(uint32_t focused) override;
    uint32_t MouseEvent(const TMouseEvent* event, uint32_t* handled) override;
    uint32_t GetMouseRects(IRectsGetter* getter) override;
    uint32_t MouseWheel(const TWheelEvent* event, uint32_t* handled) override;
    uint32_t MouseMoved(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled) override;
    uint32_t MouseOverChanged(uint32_t inside) override;
    NSSkarv::ICursor* GetCursor(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled,
                                uint32_t* result) override;
    uint32_t HandleKey(const TKeyEvent* event, uint32_t* handled) override;
    uint32_t OnNotice(uint64_t value) override;
    uint32_t HandleCommand(const NSSkarv::TCommandEvent* event, uint32_t* handled) override;
    uint32_t GetNativeControl(uint64_t* handle) override;
    uint32_t UpdateMenus(NSSkarv::IMenu* menu) override;

    IView* GetView() const { return fView; }
    bool IsCapturingMouse() const { return fCapture != nullptr; }
    void BeginMouseCapture();
    void EndMouseCapture();
    void SetDrawMode(uint32_t mode);
    void SetToolTip(const std::u16string& text);
    std::u16string GetToolTip();

    // ---- What the kinds override ----
    virtual void OnDraw(IDrawTools*) {}
    virtual void OnDrawOverlay(IDrawTools*) {}
    virtual void OnMovedBy(int32_t, int32_t) {}
    virtual void OnEnabledChanged(uint32_t) {}
    virtual void OnFocusChanged(bool) {}
    virtual void OnMouseEvent(const TMouseEvent*, uint32_t* handled) { *handled = 0; }
    virtual void OnGetMouseRects(IRectsGetter*) {}
    virtual void OnMouseWheel(const TWheelEvent*, uint32_t* handled) { *handled = 0; }
    virtual void OnMouseOverChanged(bool) {}
    // area: where the pointer is, 8000 over the view.
    virtual NSSkarv::ICursor* OnGetCursor(const TMouseMotionEvent*, uint32_t /*area*/, uint32_t* handled)
    {
        *handled = 0;
        return nullptr;
    }
    virtual bool OnKeyEvent(const TKeyEvent*) { return false; }
    virtual uint64_t OnGetNativeControl() { return 0; }
    virtual void OnCaptureLost() {}
    virtual void OnCaptureMouseDown(const TMouseEvent*) {}
    virtual void OnCaptureMouseUp(const TMouseEvent*) {}
    virtual void OnCaptureMouseMoved(const TMouseMotionEvent*) {}
    virtual void OnCaptureModifiersChanged(const TMouseMotionEvent*) {}
    virtual bool OnCaptureWheel(const TWheelEvent*) { return false; }
    virtual uint32_t OnCaptureKey(const TKeyEvent*) { return kCaptureKeyPassed; }
    virtual void OnCaptureDestroyed() {}
    // While the view has the focus: its part of the menu bar, and a menu command before its window.
    virtual void OnUpdateMenus(NSSkarv::IMenu*) {}
    virtual bool OnCommand(const NSSkarv::TCommandEvent*) { return false; }

private:
    friend class CABCViewBehaviour_MouseCapture;
    CABCViewBehaviour_MouseCapture* fCapture{nullptr};
    IView* fView;
};

// A cursor of the window library that a kind shows, made on first use and kept until the kind goes.
class CKindCursor
{
public:
    explicit CKindCursor(uint32_t id) : fId(id) {}
    ~CKindCursor() { delete fCursor; }
    CKindCursor(const CKindCursor&) = delete;
    CKindCursor& operator=(const CKindCursor&) = delete;

    NSSkarv::ICursor* Get();

private:
    uint32_t fId;
    NSSkarv::ICursor* fCursor{nullptr};
};

// Both rectangles have the same width and height.
bool IsSameSize(const TIntRect& a, const TIntRect& b);
// Moves the view when the origin changed; answers whether a size change is still to be applied.
bool ApplyFrame(IView* view, const TIntRect& oldFrame, const TIntRect& newFrame);

// The creator pattern: the library calls CreateBehavior once inside CreateView.
template <class TImpl, class TMake>
TImpl* CreateKindView(IView* parent, const char* name, const char* defaultName, TMake&& make)
{
    struct CCreator final : NSSkarv::IViewCreator
    {
        explicit CCreator(TMake& m) : fMake(m) {}
        NSSkarv::IViewBehavior* CreateBehavior(IView* view, uint32_t* result) override
        {
            void* memory = Skarv_New(sizeof(TImpl));
            if (!memory) {
                *result = NSSkarv::kSkarvOutOfMemory;
                return nullptr;
            }
            try {
                fMade = fMake(memory, view);
                *result = NSSkarv::kSkarvSuccess;
                return fMade;
            } catch (...) {
                Skarv_Delete(memory);
                *result = NSSkarvGlue::SkarvResultFromCurrentException();
                return nullptr;
            }
        }
        TMake& fMake;
        TImpl* fMade{nullptr};
    } creator(make);
    uint32_t result = NSSkarv::kSkarvSuccess;
    IView* view = GetSkarv()->CreateView(&creator, parent, (name && name[0]) ? name : defaultName, &result);
    CheckSkarv(result);
    if (!view || !creator.fMade)
        throw std::logic_error("");
    return creator.fMade;
}

// A kit control inside a view's window, attached to the window library.
class CNativeControl
{
public:
    CNativeControl() = default;
    ~CNativeControl() { Release(); }
    CNativeControl(const CNativeControl&) = delete;
    CNativeControl& operator=(const CNativeControl&) = delete;

    // Creates the control at the frame (window coordinates) as a child of the view's window and attaches it.
    void Create(IView* view, NSSkarv::IWinNativeControlCallback* callback, const char16_t* className,
                const std::u16string& text, uint32_t style, const TIntRect& frame, uint32_t exStyle = 0);
    // Releases the attachment, then destroys the control.
    void Release();
    NSControls::HWND Handle() const { return fControl; }
    void MoveBy(int32_t dx, int32_t dy);
    void MoveTo(const TIntRect& frame);

private:
    NSControls::HWND fControl{nullptr};
    NSSkarv::INativeControlAttachment* fAttachment{nullptr};
};

} // namespace NSViewPackage
