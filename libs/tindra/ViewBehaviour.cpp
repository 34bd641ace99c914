#include "libs/tindra/ViewBehaviour.h"

namespace NSViewPackage {

using namespace NSSkarv;

// ---------------------------------------------------------------- the capture

CABCViewBehaviour_MouseCapture::CABCViewBehaviour_MouseCapture(CABCViewBehaviour* behaviour) : fBehaviour(behaviour)
{
    behaviour->fCapture = this;
}

CABCViewBehaviour_MouseCapture::~CABCViewBehaviour_MouseCapture()
{
    if (fBehaviour && fBehaviour->fCapture) {
        CABCViewBehaviour* behaviour = fBehaviour;
        behaviour->fCapture = nullptr;
        // The one place a kind learns that its capture is over.
        SkarvGuard([&] { behaviour->OnCaptureDestroyed(); });
    }
}

uint32_t CABCViewBehaviour_MouseCapture::CaptureLost()
{
    if (!fBehaviour)
        return kSkarvSuccess;
    return SkarvGuard([&] { fBehaviour->OnCaptureLost(); });
}

uint32_t CABCViewBehaviour_MouseCapture::MouseEvent(const TMouseEvent* event)
{
    if (!fBehaviour)
        return kSkarvSuccess;
    return SkarvGuard([&] { fBehaviour->OnCaptureMouseDown(event); });
}

uint32_t CABCViewBehaviour_MouseCapture::ButtonEvent(const TMouseEvent* event)
{
    if (!fBehaviour)
        return kSkarvSuccess;
    return SkarvGuard([&] { fBehaviour->OnCaptureMouseUp(event); });
}

uint32_t CABCViewBehaviour_MouseCapture::MouseMoved(const TMouseMotionEvent* event)
{
    if (!fBehaviour)
        return kSkarvSuccess;
    return SkarvGuard([&] { fBehaviour->OnCaptureMouseMoved(event); });
}

uint32_t CABCViewBehaviour_MouseCapture::ModifiersChanged(const TMouseMotionEvent* state, const TModifierChange*)
{
    if (!fBehaviour)
        return kSkarvSuccess;
    return SkarvGuard([&] { fBehaviour->OnCaptureModifiersChanged(state); });
}

uint32_t CABCViewBehaviour_MouseCapture::MouseWheel(const TWheelEvent* event, uint32_t* handled)
{
    *handled = 0;
    if (!fBehaviour)
        return kSkarvSuccess;
    bool answer = false;
    const uint32_t code = SkarvGuard([&] { answer = fBehaviour->OnCaptureWheel(event); });
    if (code == kSkarvSuccess)
        *handled = answer ? 1 : 0;
    return code;
}

uint32_t CABCViewBehaviour_MouseCapture::KeyEvent(const TKeyEvent* event, uint32_t* answer)
{
    if (!fBehaviour)
        return kSkarvSuccess;
    uint32_t value = kCaptureKeyPassed;
    const uint32_t code = SkarvGuard([&] { value = fBehaviour->OnCaptureKey(event); });
    if (code == kSkarvSuccess)
        *answer = value;
    return code;
}

ICursor* CABCViewBehaviour_MouseCapture::GetCursor(const TMouseMotionEvent*, uint32_t* result)
{
    *result = kSkarvSuccess;
    return nullptr;
}

// ---------------------------------------------------------------- the behaviour

CABCViewBehaviour::~CABCViewBehaviour()
{
    // The capture object stays with the library, detached.
    if (fCapture) {
        fCapture->Detach();
        fCapture = nullptr;
    }
}

uint32_t CABCViewBehaviour::Draw(IDrawTools* tools)
{
    return SkarvGuard([&] { OnDraw(tools); });
}

uint32_t CABCViewBehaviour::DrawOverlay(IDrawTools* tools)
{
    return SkarvGuard([&] { OnDrawOverlay(tools); });
}

uint32_t CABCViewBehaviour::Moved(int32_t dx, int32_t dy)
{
    return SkarvGuard([&] { OnMovedBy(dx, dy); });
}

uint32_t CABCViewBehaviour::EnabledChanged(uint32_t enabled)
{
    return SkarvGuard([&] { OnEnabledChanged(enabled); });
}

uint32_t CABCViewBehaviour::FocusChanged(uint32_t focused)
{
    return SkarvGuard([&] { OnFocusChanged(focused != 0); });
}

uint32_t CABCViewBehaviour::MouseEvent(const TMouseEvent* event, uint32_t* handled)
{
    uint32_t answer = 0;
    const uint32_t code = SkarvGuard([&] { OnMouseEvent(event, &answer); });
    if (code == kSkarvSuccess)
        *handled = answer;
    return code;
}

uint32_t CABCViewBehaviour::GetMouseRects(IRectsGetter* getter)
{
    return SkarvGuard([&] { OnGetMouseRects(getter); });
}

uint32_t CABCViewBehaviour::MouseWheel(const TWheelEvent* event, uint32_t* handled)
{
    uint32_t answer = 0;
    const uint32_t code = SkarvGuard([&] { OnMouseWheel(event, &answer); });
    if (code == kSkarvSuccess)
        *handled = answer;
    return code;
}

uint32_t CABCViewBehaviour::MouseMoved(const TMouseMotionEvent*, uint32_t, uint32_t* handled)
{
    // The kinds follow the pointer through the hover changes and their captures.
    *handled = 0;
    return kSkarvSuccess;
}

uint32_t CABCViewBehaviour::MouseOverChanged(uint32_t inside)
{
    // Unguarded by design: the kinds' hover changes never throw.
    OnMouseOverChanged(inside != 0);
    return kSkarvSuccess;
}

ICursor* CABCViewBehaviour::GetCursor(const TMouseMotionEvent* event, uint32_t area, uint32_t* handled,
                                      uint32_t* result)
{
    ICursor* cursor = nullptr;
    uint32_t answer = 0;
    const uint32_t code = SkarvGuard([&] { cursor = OnGetCursor(event, area, &answer); });
    *result = code;
    if (code != kSkarvSuccess) {
        *handled = 0;
        return nullptr;
    }
    *handled = answer;
    return cursor;
}

uint32_t CABCViewBehaviour::HandleKey(const TKeyEvent* event, uint32_t* handled)
{
    bool answer = false;
    const uint32_t code = SkarvGuard([&] { answer = OnKeyEvent(event); });
    if (code == kSkarvSuccess)
        *handled = answer ? 1 : 0;
    return code;
}

uint32_t CABCViewBehaviour::OnNotice(uint64_t) { return kSkarvSuccess; }

uint32_t CABCViewBehaviour::HandleCommand(const TCommandEvent* event, uint32_t* handled)
{
    bool answer = false;
    const uint32_t code = SkarvGuard([&] { answer = event && OnCommand(event); });
    *handled = code == kSkarvSuccess && answer ? 1 : 0;
    return code;
}

uint32_t CABCViewBehaviour::UpdateMenus(IMenu* menu)
{
    return SkarvGuard([&] {
        if (menu)
            OnUpdateMenus(menu);
    });
}

uint32_t CABCViewBehaviour::GetNativeControl(uint64_t* handle)
{
    uint64_t answer = 0;
    const uint32_t code = SkarvGuard([&] { answer = OnGetNativeControl(); });
    if (code == kSkarvSuccess)
        *handle = answer;
    return code;
}

void CABCViewBehaviour::BeginMouseCapture()
{
    IWindow* window = GetViewWindow(fView);
    void* memory = Skarv_New(sizeof(CABCViewBehaviour_MouseCapture));
    if (!memory)
        throw std::bad_alloc();
    auto* capture = new (memory) CABCViewBehaviour_MouseCapture(this);
    const uint32_t code = GetSkarv()->BeginMouseCapture(capture, window, fView);
    if (code != kSkarvSuccess) {
        delete capture; // clears the capture field and tells the kind
        CheckSkarv(code);
    }
}

void CABCViewBehaviour::EndMouseCapture()
{
    // The capture object's destructor clears the field.
    if (fCapture)
        CheckSkarv(GetSkarv()->EndMouseCapture());
}

void CABCViewBehaviour::SetDrawMode(uint32_t mode)
{
    TViewState state = GetViewState(fView);
    state.fAttributeC = mode;
    SetViewState(fView, state);
}

void CABCViewBehaviour::SetToolTip(const std::u16string& text) { CheckSkarv(fView->SetToolTip(text.c_str())); }

std::u16string CABCViewBehaviour::GetToolTip()
{
    char16_t buffer[1024] = {};
    CheckSkarv(fView->GetToolTip(buffer, 1024));
    return ReadRecordText(buffer, 1024);
}

ICursor* CKindCursor::Get()
{
    if (!fCursor) {
        uint32_t made = kSkarvSuccess;
        ICursor* cursor = GetSkarv()->CreateCursor(fId, &made);
        if (made != kSkarvSuccess) {
            delete cursor;
            CheckSkarv(made);
        }
        fCursor = cursor;
    }
    return fCursor;
}

bool IsSameSize(const TIntRect& a, const TIntRect& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

bool ApplyFrame(IView* view, const TIntRect& oldFrame, const TIntRect& newFrame)
{
    if (oldFrame.left == newFrame.left && oldFrame.top == newFrame.top)
        return oldFrame.right != newFrame.right || oldFrame.bottom != newFrame.bottom;
    CheckSkarv(view->MoveBy(newFrame.left - oldFrame.left, newFrame.top - oldFrame.top));
    return !IsSameSize(oldFrame, newFrame);
}

// ---------------------------------------------------------------- kit controls

void CNativeControl::Create(IView* view, IWinNativeControlCallback* callback, const char16_t* className,
                            const std::u16string& text, uint32_t style, const TIntRect& frame, uint32_t exStyle)
{
    uint64_t parent = 0;
    CheckSkarv(GetViewWindow(view)->GetNativeWindow(&parent));
    fControl = NSControls::CreateControl(className, text.c_str(), style, exStyle, frame, parent);
    if (!fControl)
        throw std::bad_alloc();
    try {
        INativeImageFactory* factory = nullptr;
        CheckSkarv(GetSkarv()->GetNativeImageFactory(&factory));
        uint32_t result = kSkarvSuccess;
        fAttachment = factory->AttachNativeControl(reinterpret_cast<uint64_t>(fControl), callback, view, &result);
        CheckSkarv(result);
        if (!IsViewEnabled(view))
            NSControls::EnableControl(fControl, false);
    } catch (...) {
        Release();
        throw;
    }
}

void CNativeControl::Release()
{
    delete fAttachment;
    fAttachment = nullptr;
    NSControls::DestroyControl(fControl);
    fControl = nullptr;
}

void CNativeControl::MoveBy(int32_t dx, int32_t dy)
{
    if (!fControl)
        return;
    const TIntRect r = NSControls::GetControlRect(fControl);
    NSControls::MoveControl(fControl, {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, true);
}

void CNativeControl::MoveTo(const TIntRect& frame)
{
    if (fControl)
        NSControls::MoveControl(fControl, frame, true);
}

} // namespace NSViewPackage
