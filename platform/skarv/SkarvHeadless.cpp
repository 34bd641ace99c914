// The headless backend (a virtual clock and in-memory everything) and the
// test control that drives it.

#include <algorithm>
#include <cstring>

#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

class CHeadlessBackend final : public CBackend
{
public:
    bool IsHeadless() const override { return true; }
    uint64_t Now() override { return fNow; }
    void SetNow(uint64_t now) override { fNow = std::max(fNow, now); }
    uint64_t CreateWindow(CWindowImpl*, const TIntRect&, bool) override { return ++fLastHandle; }
    void DestroyWindow(uint64_t) override {}
    void MoveWindow(uint64_t, const TIntRect&) override {}
    void SetTitle(uint64_t, const std::u16string&) override {}
    void RaiseWindow(uint64_t) override {}
    void Present(uint64_t, const PixelSurface&, const PixelSurface&) override {}
    bool WaitEvents(uint64_t, std::vector<CInputEvent>&) override { return false; }
    void SetCursor(uint32_t id) override { fCursor = id; }
    bool GetClipboardText(std::u16string& text) override
    {
        text = fClipboard;
        return true;
    }
    void SetClipboardText(const std::u16string& text) override { fClipboard = text; }
    void GetScreens(TScreenInfo& info) override
    {
        info.fMonitorCount = 1;
        info.fMonitors[0].fRect = {0, 0, 1920, 1080};
        info.fMonitors[0].fUsable = {0, 0, 1920, 1040};
        info.fMainMonitor = 0;
    }
    void Beep() override {}
    bool GetPointer(int32_t&, int32_t&) override { return false; }

    uint64_t fNow{1000};
    uint64_t fLastHandle{0};
    uint32_t fCursor{0};
    std::u16string fClipboard;
};

} // namespace

std::unique_ptr<CBackend> MakeHeadlessBackend() { return std::make_unique<CHeadlessBackend>(); }

// ---------------------------------------------------------------- test control

void CSkarvImpl::MouseDown(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers)
{
    CInputEvent e{CInputEvent::kMouseDown, FindWindow(window), x, y, button, modifiers};
    // Two presses close together in time and place make a double click.
    static constexpr uint64_t kDoubleClickMs = 500;
    if (fLastDownWindow == e.fWindow && Now() - fLastDownTime <= kDoubleClickMs && std::abs(fLastDownX - x) < 4 &&
        std::abs(fLastDownY - y) < 4 && fLastClicks == 1)
        e.fClicks = 2;
    fLastDownWindow = e.fWindow;
    fLastDownTime = Now();
    fLastDownX = x;
    fLastDownY = y;
    fLastClicks = e.fClicks;
    Queue(e);
}

void CSkarvImpl::MouseUp(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers)
{
    Queue({CInputEvent::kMouseUp, FindWindow(window), x, y, button, modifiers});
}

void CSkarvImpl::MouseMove(IWindow* window, int32_t x, int32_t y, uint32_t modifiers)
{
    Queue({CInputEvent::kMouseMove, FindWindow(window), x, y, 0, modifiers});
}

void CSkarvImpl::Wheel(IWindow* window, int32_t x, int32_t y, int32_t deltaY, uint32_t modifiers)
{
    CInputEvent e{CInputEvent::kWheel, FindWindow(window), x, y, 0, modifiers};
    e.fDelta = deltaY;
    Queue(e);
}

void CSkarvImpl::KeyDown(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad)
{
    Queue({CInputEvent::kKeyDown, FindWindow(window), 0, 0, 0, modifiers, code, keypad});
}

void CSkarvImpl::KeyUp(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad)
{
    Queue({CInputEvent::kKeyUp, FindWindow(window), 0, 0, 0, modifiers, code, keypad});
}

void CSkarvImpl::SetModifiers(uint32_t modifiers) { Queue({CInputEvent::kModifiers, nullptr, 0, 0, 0, modifiers}); }

void CSkarvImpl::ChooseMenuCommand(IWindow* window, uint32_t command)
{
    CWindowImpl* w = FindWindow(window);
    if (!w || !w->HasMenuBar())
        return;
    RefreshMenus();
    for (uint32_t index : w->fMenuBar.ShownMenus())
        for (const TMenuItem& item : w->fMenuBar.ShownItems(index))
            if (item.fCommandId == command && item.fText[0]) {
                if (item.fFlags & kMenuItemEnabled)
                    Queue({CInputEvent::kMenuCommand, w, 0, 0, 0, fModifiers, command});
                else
                    Enter("MenuItemDisabled", std::to_string(command));
                return;
            }
    Enter("MenuItemMissing", std::to_string(command));
}

void CSkarvImpl::RequestClose(IWindow* window) { Queue({CInputEvent::kCloseRequest, FindWindow(window)}); }

void CSkarvImpl::UserResize(IWindow* window, int32_t width, int32_t height)
{
    CInputEvent e{CInputEvent::kResize, FindWindow(window)};
    e.fWidth = width;
    e.fHeight = height;
    Queue(e);
}

void CSkarvImpl::UserMove(IWindow* window, int32_t left, int32_t top)
{
    Queue({CInputEvent::kMoved, FindWindow(window), left, top});
}

void CSkarvImpl::UserZoom(IWindow* window, bool zoomed)
{
    Queue({CInputEvent::kZoomed, FindWindow(window), 0, 0, 0, 0, zoomed ? 1u : 0u});
}

void CSkarvImpl::SetActive(bool active) { Queue({active ? CInputEvent::kActivate : CInputEvent::kDeactivate}); }

uint32_t CSkarvImpl::RunPending()
{
    for (int round = 0; round < 1000; ++round) {
        bool due = fIdlePending && fRunBehavior;
        for (auto& t : fTimers)
            due = due || (!t->fDead && t->fDue <= Now());
        for (CWindowImpl* w : fWindows)
            due = due || !w->fDirty.IsEmpty() || w->fMenuBarDirty;
        if (fQueue.empty() && fPosted.empty() && !due && !fMenusDirty)
            return kSkarvSuccess;
        Cycle(0, true);
    }
    return kSkarvRuntimeError; // something keeps itself busy forever
}

uint32_t CSkarvImpl::AdvanceTime(uint64_t milliseconds)
{
    const uint64_t target = Now() + milliseconds;
    // Step from one due time to the next so that every timer and idle call runs in order.
    for (int round = 0; round < 100000; ++round) {
        uint64_t next = target;
        for (auto& t : fTimers)
            if (!t->fDead)
                next = std::min(next, t->fDue);
        if (fRunBehavior)
            next = std::min(next, fNextIdle);
        if (next > Now())
            fBackend->SetNow(next);
        RunPending();
        if (next >= target)
            return kSkarvSuccess;
    }
    fBackend->SetNow(target);
    return RunPending();
}

void CSkarvImpl::ScriptAlert(uint32_t button) { fScripts.push_back({CScript::kAlert, int32_t(button)}); }

void CSkarvImpl::ScriptPopupMenu(int32_t index) { fScripts.push_back({CScript::kPopup, index}); }

void CSkarvImpl::ScriptOpenDialog(const char* const* urls, uint32_t count)
{
    CScript s{CScript::kOpen};
    for (uint32_t i = 0; i < count; ++i)
        s.fUrls.push_back(urls[i]);
    s.fCancel = count == 0;
    fScripts.push_back(s);
}

void CSkarvImpl::ScriptSaveDialog(const char* url, uint32_t typeIndex)
{
    CScript s{CScript::kSave, int32_t(typeIndex)};
    s.fCancel = url == nullptr;
    if (url)
        s.fUrls.push_back(url);
    fScripts.push_back(s);
}

void CSkarvImpl::ScriptDirectoryChooser(const char* url)
{
    CScript s{CScript::kDirectory};
    s.fCancel = url == nullptr;
    if (url)
        s.fUrls.push_back(url);
    fScripts.push_back(s);
}

void CSkarvImpl::ScriptSaveChanges(uint32_t choice) { fScripts.push_back({CScript::kSaveChanges, int32_t(choice)}); }

uint32_t CSkarvImpl::GetUnusedScriptCount() { return uint32_t(fScripts.size()); }

void CSkarvImpl::SetIdleHandler(IHeadlessIdleHandler* handler) { fIdleHandler = handler; }

bool CSkarvImpl::GetLastAlert(TAlertSpec* spec)
{
    if (!fHasLastAlert || !spec)
        return false;
    *spec = fLastAlert;
    return true;
}

uint32_t CSkarvImpl::GetCallLog(char* buffer, uint64_t capacity, uint64_t* size)
{
    if (!size)
        return kSkarvInvalidArgument;
    *size = fLog.size();
    if (buffer && capacity) {
        const size_t n = size_t(std::min<uint64_t>(fLog.size(), capacity - 1));
        std::memcpy(buffer, fLog.data(), n);
        buffer[n] = 0;
    }
    return kSkarvSuccess;
}

void CSkarvImpl::ClearCallLog() { fLog.clear(); }

void CSkarvImpl::FailNext(const char* operation, uint32_t code)
{
    if (operation)
        fFailures[operation] = code;
}

uint32_t CSkarvImpl::GetSurface(IWindow* window, PixelSurface* surface)
{
    CWindowImpl* w = FindWindow(window);
    if (!w || !surface)
        return kSkarvInvalidArgument;
    *surface = w->Surface();
    return kSkarvSuccess;
}

uint32_t CSkarvImpl::SavePNG(IWindow* window, const char* path)
{
    CWindowImpl* w = FindWindow(window);
    if (!w || !path)
        return kSkarvInvalidArgument;
    return WritePng(w->Surface(), path) ? kSkarvSuccess : kSkarvRuntimeError;
}

uint32_t CSkarvImpl::GetDirtyRects(IWindow* window, IRectsGetter* getter)
{
    CWindowImpl* w = FindWindow(window);
    if (!w || !getter)
        return kSkarvInvalidArgument;
    const auto& rects = w->fDirty.Rects();
    return rects.empty() ? kSkarvSuccess : getter->AddRects(rects.data(), uint32_t(rects.size()));
}

uint32_t CSkarvImpl::GetLastPaintedRects(IWindow* window, IRectsGetter* getter)
{
    CWindowImpl* w = FindWindow(window);
    if (!w || !getter)
        return kSkarvInvalidArgument;
    const auto& rects = w->fLastPainted;
    return rects.empty() ? kSkarvSuccess : getter->AddRects(rects.data(), uint32_t(rects.size()));
}

uint32_t CSkarvImpl::GetCursorId(uint32_t* id)
{
    if (!id)
        return kSkarvInvalidArgument;
    *id = fShownCursor;
    return kSkarvSuccess;
}

void CSkarvImpl::SetScreens(const TScreenInfo* info)
{
    fScreensSet = info != nullptr;
    if (info)
        fScreens = *info;
}

void CSkarvImpl::AttachRunBehavior(ISkarvRunBehavior* behavior)
{
    fRunBehavior = behavior;
    fOwnsRunBehavior = false;
}

void CSkarvImpl::SetClipboardText(const char16_t* text)
{
    delete fClipboardSupplier;
    fClipboardSupplier = nullptr;
    fClipboardFormats.clear();
    fBackend->SetClipboardText(text ? FromBuffer(text, 1u << 24) : std::u16string());
}

} // namespace NSSkarvImpl
