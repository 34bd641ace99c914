#pragma once

// Kit controls inside windows: the attachment that hosts one control for its
// view's window (drawing, mouse, keys, focus, timers, clipboard, popup list)
// and routes its messages and notifications to the program's callback.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;
class CViewImpl;
class CWindowImpl;
struct CInputEvent;

class CNativeAttachment final : public INativeControlAttachment, public NSControls::IControlHost
{
public:
    CNativeAttachment(CSkarvImpl& skarv, NSControls::HWND control, IWinNativeControlCallback* callback,
                      CViewImpl* view);
    ~CNativeAttachment() override;
    CNativeAttachment(const CNativeAttachment&) = delete;
    CNativeAttachment& operator=(const CNativeAttachment&) = delete;

    NSControls::HWND Control() const { return fControl; }
    CViewImpl* View() const { return fView; }
    // The window is going: nothing more reaches it.
    void WindowGone();
    // Shown and taking input: attached, visible, its view alive and enabled.
    bool Live() const;
    bool Contains(int32_t x, int32_t y) const;
    void Paint(const PixelSurface& surface, const NSSurface::TRegion& area);
    void Focus(bool gained);

    // ---- IControlHost ----
    void Invalidate(NSControls::HWND control, const gdi::TRect& rect) override;
    void InvalidateParent(NSControls::HWND control, const gdi::TRect& rect) override;
    void SetCapture(NSControls::HWND control) override;
    void ReleaseCapture(NSControls::HWND control) override;
    bool HasCapture(NSControls::HWND control) override;
    void SetFocus(NSControls::HWND control) override;
    bool HasFocus(NSControls::HWND control) override;
    bool SetTimer(NSControls::HWND control, uint32_t id, uint32_t intervalMs) override;
    void KillTimer(NSControls::HWND control, uint32_t id) override;
    bool PostMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                     NSControls::LPARAM lParam) override;
    NSControls::LRESULT NotifyParent(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                                     NSControls::LPARAM lParam) override;
    NSControls::LRESULT SendToParentWindow(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                                           NSControls::LPARAM lParam) override;
    uint32_t Modifiers() override;
    uint64_t Milliseconds() override;
    uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity) override;
    void SetClipboardText(const char16_t* text, uint32_t length) override;
    bool GetIconImage(uint64_t icon, uint32_t size, PixelSurface* image) override;
    int32_t ChooseFromList(NSControls::HWND control, const char16_t* const* items, uint32_t count, int32_t current,
                           const gdi::TRect& rect) override;
    void ControlDestroyed(NSControls::HWND control) override;

    // A timer or posted message of this attachment fired.
    void Deliver(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM lParam);
    void PostedDone(uint32_t skarvTimer);

private:
    static NSControls::LRESULT Subclass(void* context, NSControls::HWND control, uint32_t message,
                                        NSControls::WPARAM wParam, NSControls::LPARAM lParam);
    void Detach();

    CSkarvImpl& fSkarv;
    NSControls::HWND fControl;
    IWinNativeControlCallback* fCallback;
    CViewImpl* fView;
    CWindowImpl* fWindow;
    std::map<uint32_t, uint32_t> fTimers; // control's id -> library timer
    std::vector<uint32_t> fPostedTimers;  // one-shot timers carrying posted messages
};

// Input for the kit controls of a window; each answers true when a control took the event.
bool RouteMouseToControls(CWindowImpl* window, const CInputEvent& event);
bool RouteKeyToControl(CWindowImpl* window, const CInputEvent& event);
// A live kit control of the window's focus view takes the keyboard focus.
bool HasFocusControl(CWindowImpl* window);
// The dialog's default button takes an unhandled Return.
bool ClickDefaultButton(CWindowImpl* window);
// The tooltip of the part of view's kit control at window-local (x, y); empty for none.
std::u16string ControlToolTipAt(CWindowImpl* window, CViewImpl* view, int32_t x, int32_t y);

} // namespace NSSkarvImpl
