/*
 * Drives controls without any real window: a control from Make reports to a CRecordingHost, which
 * holds focus and capture itself, logs notices in order and gives preset answers. A test sets
 * fields such as fModifiers or fListAnswer, sends input through the helpers, then reads the logs
 * or the control's own state. CCanvas hands the control a device context over plain memory, so
 * painted pixels can be compared. The control calls back into the host even while it is destroyed,
 * so the host must be declared first and outlive it.
 */
#pragma once

// The kit's tests: a host that records what controls tell it, and helpers to
// make, drive and paint controls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

namespace NSControls::NSTest {

struct TNotice
{
    uint32_t message;
    uint32_t code;     // high word of wParam (WM_COMMAND codes, scroll positions)
    uint32_t low{0};   // low word of wParam (scroll codes)
    int32_t notify{0}; // the NMHDR code of WM_NOTIFY
    int32_t delta{0};  // iDelta of UDN_DELTAPOS
};

class CRecordingHost final : public IControlHost
{
public:
    void Invalidate(HWND, const gdi::TRect&) override { ++fInvalidations; }
    void InvalidateParent(HWND, const gdi::TRect&) override {}
    void SetCapture(HWND control) override { fCapture = control; }
    void ReleaseCapture(HWND control) override
    {
        if (fCapture == control) {
            // Cleared before the message goes out, so a control that asks HasCapture or releases
            // again while handling WM_CAPTURECHANGED finds the capture already gone and the call
            // does not recurse.
            fCapture = nullptr;
            control->Send(WM_CAPTURECHANGED, 0, 0);
        }
    }
    bool HasCapture(HWND control) override { return fCapture == control; }
    void SetFocus(HWND control) override
    {
        if (fFocus == control)
            return;
        // The old control hears of its loss before the new one gains focus; in between, HasFocus
        // is false for both.
        if (HWND old = fFocus) {
            fFocus = nullptr;
            old->Send(WM_KILLFOCUS, 0, 0);
        }
        fFocus = control;
        control->Send(WM_SETFOCUS, 0, 0);
    }
    bool HasFocus(HWND control) override { return fFocus == control; }
    // Timers only leave their id here and never fire; KillTimer removes nothing, so a restarted
    // timer appears twice.
    bool SetTimer(HWND, uint32_t id, uint32_t) override
    {
        fTimers.push_back(id);
        return true;
    }
    void KillTimer(HWND, uint32_t) override {}
    bool PostMessage(HWND, uint32_t, WPARAM, LPARAM) override { return false; }
    LRESULT NotifyParent(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        TNotice n{message, HighWord(wParam), LowWord(wParam)};
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            n.notify = header->code;
            if (header->code == int32_t(UDN_DELTAPOS))
                n.delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        }
        // Logged before the callback runs, because the callback may destroy the control; nothing
        // below touches the control. The answer is read last, so the callback can still set it.
        fNotices.push_back(n);
        if (fOnNotify)
            fOnNotify(control, message, wParam, lParam);
        return fNotifyAnswer;
    }
    LRESULT SendToParentWindow(HWND, uint32_t message, WPARAM wParam, LPARAM) override
    {
        fParentKeys.push_back({message, uint32_t(wParam)});
        return 0;
    }
    uint32_t Modifiers() override { return fModifiers; }
    uint64_t Milliseconds() override { return 0; }
    // Copies at most capacity characters, adds no terminator and returns the full length: with 10
    // characters held and a capacity of 4, 4 are copied and 10 is returned.
    uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity) override
    {
        for (uint32_t i = 0; i < capacity && i < fClipboard.size(); ++i)
            buffer[i] = fClipboard[i];
        return uint32_t(fClipboard.size());
    }
    void SetClipboardText(const char16_t* text, uint32_t length) override { fClipboard.assign(text, length); }
    bool GetIconImage(uint64_t, uint32_t, PixelSurface*) override { return false; }
    int32_t ChooseFromList(HWND, const char16_t* const* items, uint32_t count, int32_t current,
                           const gdi::TRect&) override
    {
        fListShown.assign(items, items + count);
        fListCurrent = current;
        return fListAnswer;
    }
    void ControlDestroyed(HWND control) override
    {
        // Forgetting the pointers keeps a later SetFocus from sending WM_KILLFOCUS to a destroyed
        // control.
        if (fFocus == control)
            fFocus = nullptr;
        if (fCapture == control)
            fCapture = nullptr;
        ++fDestroyed;
    }

    std::vector<uint32_t> Codes(uint32_t message) const
    {
        std::vector<uint32_t> codes;
        for (const TNotice& n : fNotices)
            if (n.message == message)
                codes.push_back(n.code);
        return codes;
    }

    std::vector<TNotice> fNotices;
    // Here code holds the low 32 bits of the whole wParam, not its high word as in fNotices.
    std::vector<TNotice> fParentKeys;
    std::function<void(HWND, uint32_t, WPARAM, LPARAM)> fOnNotify;
    LRESULT fNotifyAnswer{0};
    HWND fCapture{nullptr};
    HWND fFocus{nullptr};
    uint32_t fModifiers{0};
    std::u16string fClipboard;
    std::vector<std::u16string> fListShown;
    // Starts at -2 so that a list never shown differs from one shown with no selection, -1.
    int32_t fListCurrent{-2};
    int32_t fListAnswer{-1};
    int fInvalidations{0};
    int fDestroyed{0};
    std::vector<uint32_t> fTimers;
};

struct TControlDeleter
{
    void operator()(INativeControl* c) const { DestroyControl(c); }
};
using TControl = std::unique_ptr<INativeControl, TControlDeleter>;

// The host is attached after creation, so notices sent while creating are not logged. The default
// frame is 80 by 23, while mouse helpers take points relative to the control. A refused class or
// frame gives an empty pointer.
inline TControl Make(CRecordingHost& host, const char16_t* className, uint32_t style, const char16_t* text = u"",
                     gdi::TRect frame = {10, 10, 90, 33})
{
    TControl c(CreateControl(className, text, style | WS_CHILD | WS_VISIBLE, 0, frame, 7));
    if (c)
        c->SetHost(&host);
    return c;
}

inline LPARAM At(int32_t x, int32_t y) { return MakeLParam(x, y); }
inline void Press(HWND c, int32_t x, int32_t y) { SendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
inline void Release(HWND c, int32_t x, int32_t y) { SendMessage(c, WM_LBUTTONUP, 0, At(x, y)); }
inline void Type(HWND c, std::u16string_view text)
{
    for (char16_t ch : text)
        SendMessage(c, WM_CHAR, ch, 1);
}
inline std::u16string TextOf(HWND c)
{
    // One extra character leaves room for the terminator, which the resize drops: "hello" needs a
    // buffer of 6 and ends at size 5.
    std::u16string s(size_t(SendMessage(c, WM_GETTEXTLENGTH, 0, 0)) + 1, u'\0');
    s.resize(size_t(SendMessage(c, WM_GETTEXT, s.size(), LPARAM(reinterpret_cast<intptr_t>(s.data())))));
    return s;
}
inline std::pair<uint32_t, uint32_t> Selection(HWND c)
{
    uint32_t start = 0, end = 0;
    SendMessage(c, EM_GETSEL, WPARAM(reinterpret_cast<uintptr_t>(&start)), LPARAM(reinterpret_cast<intptr_t>(&end)));
    return {start, end};
}

// A surface with a device context whose origin is the control's top-left.
struct CCanvas
{
    CCanvas(int32_t width, int32_t height) : fPixels(size_t(width * height), 0xFF00FF00u)
    {
        // The surface points into fPixels with a row length in bytes, so the vector must not be
        // resized afterwards. The opaque green fill makes unpainted pixels stand out.
        fSurface = {fPixels.data(), width, height, width * 4};
        fDC = gdi::CreateDCOnSurface(fSurface);
    }
    ~CCanvas() { gdi::DeleteDC(fDC); }
    void Paint(HWND c) { SendMessage(c, WM_PAINT, WPARAM(reinterpret_cast<uintptr_t>(fDC)), 0); }
    uint32_t At(int32_t x, int32_t y) const { return fPixels[size_t(y * fSurface.width + x)] & 0xFFFFFF; }
    std::vector<uint32_t> fPixels;
    PixelSurface fSurface{};
    gdi::HDC fDC{nullptr};
};

// Swaps red and blue, since a colour reference keeps red in the lowest byte and the pixels keep
// blue there: 0x112233 becomes 0x332211.
inline uint32_t Rgb(gdi::TColorRef c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace NSControls::NSTest
