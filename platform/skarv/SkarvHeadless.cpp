// The headless backend: a virtual clock, input injected by the test control,
// scripted answers to modal requests, surfaces kept in memory.

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "platform/skarv/SkarvClipboard.h"
#include "platform/skarv/SkarvCore.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvInput.h"
#include "platform/skarv/SkarvRunLoop.h"
#include "platform/skarv/SkarvWindow.h"

namespace NSSkarvImpl {

namespace {

// An idle handler that keeps answering true without giving the loop anything
// to do would spin for ever: after this many calls in a row it counts as done.
constexpr uint32_t kMaxIdleStreak = 1000;
// Measured on the virtual clock, which only AdvanceTime moves. The limit is inclusive: presses at
// 1000 and 1500 can pair, presses at 1000 and 1501 cannot.
constexpr uint64_t kDoubleClickMs = 500;

// One prepared answer to a modal request. What fNumber means depends on the kind: the alert's
// button, the menu index, the saved file's type index or the save-changes choice. Only the file
// and folder dialogs fill fUrls.
struct CScript
{
    CModalRequest::EKind fKind{CModalRequest::kAlert};
    int32_t fNumber{0};
    std::vector<std::string> fUrls;
};

// The same name goes to the modal watcher and, with ".Unscripted" added, to Enter when no script
// fits, so tests may depend on these exact strings.
const char* RequestName(CModalRequest::EKind kind)
{
    switch (kind) {
    case CModalRequest::kAlert:
        return "ShowAlert";
    case CModalRequest::kPopupMenu:
        return "PopupMenu";
    case CModalRequest::kOpen:
        return "ShowOpenDialog";
    case CModalRequest::kSave:
        return "ShowSaveAsDialog";
    case CModalRequest::kDirectory:
        return "ShowDirectoryChooser";
    case CModalRequest::kSaveChanges:
        return "ShowSaveChangesDialog";
    }
    return "Modal";
}

// One object plays both sides: the library draws, asks and waits through CBackend, while a test
// drives it through ISkarvHeadless. Injected input is only queued on the library's loop;
// RunPending and AdvanceTime are what make the loop handle it. Modal requests are answered at once
// from the queue of scripts.
class CHeadlessBackend final : public CBackend, public ISkarvHeadless
{
public:
    // ---- CBackend ----
    void Attach(CSkarvImpl& skarv) override { fSkarv = &skarv; }
    // The virtual clock, for the library and the test control alike.
    uint64_t Now() override { return fNow; }
    // Handles count up from 1 and are not reused, so a late DestroyWindow cannot hit the pixels
    // kept for a newer window.
    uint64_t CreateWindow(CWindowImpl*, const TIntRect&, bool) override { return ++fLastHandle; }
    void DestroyWindow(uint64_t handle) override { fShownMenuBars.erase(handle); }
    void MoveWindow(uint64_t, const TIntRect&) override {}
    void SetTitle(uint64_t, const std::u16string&) override {}
    void RaiseWindow(uint64_t) override {}
    // What a screen would show of the menu bar is kept; the content is read from the window itself.
    void Present(uint64_t handle, const PixelSurface& menuBar, const PixelSurface&) override
    {
        // The first Present of a window creates its entry here, and DestroyWindow removes it.
        CShownPixels& shown = fShownMenuBars[handle];
        shown.fWidth = menuBar.width;
        shown.fHeight = menuBar.height;
        // Negative sizes count as zero. Filling with 0 first means that a menu bar without pixels
        // still has a buffer of the stated size.
        shown.fPixels.assign(size_t(std::max(menuBar.width, 0)) * size_t(std::max(menuBar.height, 0)), 0);
        // Copied row by row because the source has its own stride, while the copy is packed
        // without gaps; GetShownMenuBar relies on that when it reports a stride of width * 4.
        for (int32_t y = 0; menuBar.pixels && y < menuBar.height; ++y)
            std::copy_n(PixelSurface_Row(menuBar, y), menuBar.width,
                        shown.fPixels.begin() + ptrdiff_t(y) * ptrdiff_t(menuBar.width));
    }
    void SetCursor(uint32_t) override {}
    bool GetClipboardText(std::u16string& text) override
    {
        text = fClipboard;
        return true;
    }
    void SetClipboardText(const std::u16string& text) override { fClipboard = text; }
    void GetScreens(TScreenInfo& info) override
    {
        // A layout given to SetScreens replaces the built-in one as a whole. The built-in one is a
        // single 1920 x 1080 monitor whose bottom 40 rows are not usable.
        if (fScreens) {
            info = *fScreens;
            return;
        }
        info.fMonitorCount = 1;
        info.fMonitors[0].fRect = {0, 0, 1920, 1080};
        info.fMonitors[0].fUsable = {0, 0, 1920, 1040};
        info.fMainMonitor = 0;
    }
    void Beep() override { ++fBeeps; }
    void ShowToolTip(const std::u16string& text, const PixelSurface& pixels, const TIntRect& at) override
    {
        fToolTipText = text;
        // GetShownToolTip derives the picture's width and height from this rectangle, so it has to
        // be of the same size as pixels.
        fToolTipAt = at;
        fToolTipPixels.assign(size_t(pixels.width) * size_t(pixels.height), 0);
        for (int32_t y = 0; y < pixels.height; ++y)
            std::copy_n(PixelSurface_Row(pixels, y), pixels.width,
                        fToolTipPixels.begin() + ptrdiff_t(y) * ptrdiff_t(pixels.width));
        fToolTipShown = true;
    }
    void HideToolTip() override
    {
        // The text and position stay behind, but GetShownToolTip looks at this flag first and
        // reports nothing. Clearing the pixels ends the use of any pointer it handed out earlier.
        fToolTipShown = false;
        fToolTipPixels.clear();
    }
    ISkarvHeadless* TestControl() override { return this; }

    // Nothing arrives by itself: only what the idle handler injects.
    bool WaitEvents(uint64_t timeoutMs, uint32_t nestDepth, std::vector<CInputEvent>&) override
    {
        // The order of the tests matters: the streak grows only when the loop is willing to wait
        // and there is a handler to ask. The 1000th call in a row still reaches the handler; the
        // 1001st answers false, as do later ones until LoopProgressed resets the count.
        if (timeoutMs == 0 || !fIdleHandler || ++fIdleStreak > kMaxIdleStreak)
            return false;
        return fIdleHandler->NestedLoopIdle(nestDepth);
    }
    void LoopProgressed() override { fIdleStreak = 0; }

    void RunModal(const CModalRequest& request, CModalAnswer& answer) override
    {
        // The watcher is told before the scripts are looked at, so it can still add the answer to
        // this very request. It also runs before the alert or menu is recorded, so GetLastAlert
        // and GetLastPopupMenu give it the previous one.
        if (fModalWatcher)
            fModalWatcher->ModalAsked(RequestName(request.fKind));
        if (request.fKind == CModalRequest::kAlert) {
            fLastAlert = request.fAlert;
            fHasLastAlert = true;
        }
        if (request.fKind == CModalRequest::kPopupMenu)
            fLastPopup = request.fItems;
        // Only the front script is compared, so scripts must be added in the order the requests
        // will come. If a kOpen script is in front when an alert is asked, the alert gets the
        // error code and the kOpen script stays, holding up those behind it until an open dialog
        // is asked.
        if (fScripts.empty() || fScripts.front().fKind != request.fKind) {
            fSkarv->Enter((std::string(RequestName(request.fKind)) + ".Unscripted").c_str());
            answer.fCode = kSkarvIllegalCallSequence;
            return;
        }
        // Copied, because pop_front destroys the element that front refers to.
        const CScript script = fScripts.front();
        fScripts.pop_front();
        answer.fChoice = script.fNumber;
        answer.fUrls = script.fUrls;
    }

    // ---- ISkarvHeadless ----
    void MouseDown(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers) override
    {
        CInputEvent e{CInputEvent::kMouseDown, Find(window), x, y, button, modifiers};
        // Two presses of one button close together in time and place make a double click.
        if (fLastDownWindow == e.fWindow && fLastDownButton == button && fNow - fLastDownTime <= kDoubleClickMs &&
            std::abs(fLastDownX - x) < 4 && std::abs(fLastDownY - y) < 4 && fLastClicks == 1)
            e.fClicks = 2;
        fLastDownWindow = e.fWindow;
        fLastDownButton = button;
        fLastDownTime = fNow;
        fLastDownX = x;
        fLastDownY = y;
        // Keeps a press that completed a double click from being the first half of another one. It
        // starts at 0, so the very first press cannot pair either.
        fLastClicks = e.fClicks;
        Queue(e);
    }
    void MouseUp(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers) override
    {
        Queue({CInputEvent::kMouseUp, Find(window), x, y, button, modifiers});
    }
    void MouseMove(IWindow* window, int32_t x, int32_t y, uint32_t modifiers) override
    {
        Queue({CInputEvent::kMouseMove, Find(window), x, y, 0, modifiers});
    }
    void Wheel(IWindow* window, int32_t x, int32_t y, int32_t deltaY, uint32_t modifiers) override
    {
        CInputEvent e{CInputEvent::kWheel, Find(window), x, y, 0, modifiers};
        e.fDelta = deltaY;
        Queue(e);
    }
    void KeyDown(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad) override
    {
        Queue({CInputEvent::kKeyDown, Find(window), 0, 0, 0, modifiers, code, keypad});
    }
    void KeyUp(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad) override
    {
        Queue({CInputEvent::kKeyUp, Find(window), 0, 0, 0, modifiers, code, keypad});
    }
    // Modifiers belong to no window, hence the null.
    void SetModifiers(uint32_t modifiers) override { Queue({CInputEvent::kModifiers, nullptr, 0, 0, 0, modifiers}); }
    void ChooseMenuCommand(IWindow* window, uint32_t command) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !w->HasMenuBar())
            return;
        // Refreshed before the lookup, so that the enabled flag tested below is the one the
        // refresh leaves.
        fSkarv->RefreshMenus();
        TMenuItem item{};
        // As a user could not pick a missing or disabled item, nothing is queued for one; the
        // attempt is reported with the command number instead.
        if (!w->fMenuBar.FindCommand(command, item))
            fSkarv->Enter("MenuItemMissing", std::to_string(command));
        else if (!(item.fFlags & kMenuItemEnabled))
            fSkarv->Enter("MenuItemDisabled", std::to_string(command));
        else
            Queue({CInputEvent::kMenuCommand, w, 0, 0, 0, fSkarv->Input().Modifiers(), command});
    }
    void RequestClose(IWindow* window) override { Queue({CInputEvent::kCloseRequest, Find(window)}); }
    void UserResize(IWindow* window, int32_t width, int32_t height) override
    {
        CInputEvent e{CInputEvent::kResize, Find(window)};
        e.fWidth = width;
        e.fHeight = height;
        Queue(e);
    }
    void UserMove(IWindow* window, int32_t left, int32_t top) override
    {
        Queue({CInputEvent::kMoved, Find(window), left, top});
    }
    void UserZoom(IWindow* window, bool zoomed) override
    {
        // The new state travels in the field that carries the key code in key events: 1 for
        // zoomed, 0 for restored.
        Queue({CInputEvent::kZoomed, Find(window), 0, 0, 0, 0, zoomed ? 1u : 0u});
    }
    void DropFiles(IWindow* window, const char* const* paths, uint32_t count) override
    {
        CInputEvent event{CInputEvent::kDropFiles, Find(window)};
        // Null entries are skipped but still count towards kMaxDroppedFiles. With a null array the
        // event is queued without paths.
        for (uint32_t i = 0; paths && i < count && i < kMaxDroppedFiles; ++i)
            if (paths[i])
                event.fPaths.emplace_back(paths[i]);
        Queue(event);
    }
    void SetActive(bool active) override { Queue({active ? CInputEvent::kActivate : CInputEvent::kDeactivate}); }

    uint32_t RunPending() override
    {
        // Work is checked for before each cycle, so with nothing pending no cycle runs. Handling
        // one event may queue more, hence the repeated rounds and their limit.
        for (int round = 0; round < 1000; ++round) {
            if (!fSkarv->HasPendingWork())
                return kSkarvSuccess;
            fSkarv->Loop().Cycle(0, true);
        }
        return kSkarvRuntimeError; // something keeps itself busy forever
    }
    uint32_t AdvanceTime(uint64_t milliseconds) override
    {
        // Fixed at the start, so that work done on the way does not stretch the step.
        const uint64_t target = fNow + milliseconds;
        // Step from one due time to the next so that every timer and idle call runs in order.
        for (int round = 0; round < 100000; ++round) {
            const uint64_t next = fSkarv->Loop().NextDue(target);
            // The clock never runs backwards, even when something is overdue. Advancing by 100
            // from 1000 with timers due at 1030 and 1060 stops at 1030, 1060 and 1100, and pending
            // work runs at each stop.
            fNow = std::max(fNow, next);
            RunPending();
            if (next >= target)
                return kSkarvSuccess;
        }
        // Reached only when the rounds run out before the target; the clock then jumps the rest of
        // the way.
        fNow = std::max(fNow, target);
        return RunPending();
    }

    void ScriptAlert(uint32_t button) override { Script(CModalRequest::kAlert, int32_t(button)); }
    void ScriptPopupMenu(int32_t index) override { Script(CModalRequest::kPopupMenu, index); }
    void ScriptOpenDialog(const char* const* urls, uint32_t count) override
    {
        // The reference points into fScripts and is filled at once, before any modal request can
        // take the script out.
        CScript& s = Script(CModalRequest::kOpen, 0);
        for (uint32_t i = 0; i < count; ++i)
            s.fUrls.push_back(urls[i]);
    }
    void ScriptSaveDialog(const char* url, uint32_t typeIndex) override
    {
        CScript& s = Script(CModalRequest::kSave, int32_t(typeIndex));
        // With a null url the answer carries the type index but no path.
        if (url)
            s.fUrls.push_back(url);
    }
    void ScriptDirectoryChooser(const char* url) override
    {
        CScript& s = Script(CModalRequest::kDirectory, 0);
        if (url)
            s.fUrls.push_back(url);
    }
    void ScriptSaveChanges(uint32_t choice) override { Script(CModalRequest::kSaveChanges, int32_t(choice)); }
    // Zero at the end of a test means that every scripted answer was used.
    uint32_t GetUnusedScriptCount() override { return uint32_t(fScripts.size()); }
    // The handler is not owned and must outlive its use here. Null removes it, and WaitEvents then
    // answers false straight away.
    void SetIdleHandler(IHeadlessIdleHandler* handler) override { fIdleHandler = handler; }
    void SetModalWatcher(IHeadlessModalWatcher* watcher) override { fModalWatcher = watcher; }

    uint32_t GetLastPopupMenu(TMenuItem* items, uint32_t capacity, uint32_t* count) override
    {
        // A capacity of 0 with null items is allowed and just asks for the count.
        if (!count || (capacity && !items))
            return kSkarvInvalidArgument;
        *count = uint32_t(fLastPopup.size());
        // The count is the menu's full size even when fewer items fit: with 5 items and a capacity
        // of 3, three are copied and the count is 5.
        std::copy(fLastPopup.begin(), fLastPopup.begin() + std::min<size_t>(capacity, fLastPopup.size()), items);
        return kSkarvSuccess;
    }
    bool GetLastAlert(TAlertSpec* spec) override
    {
        // Without the flag, the empty spec held before the first alert would look like a real one.
        if (!fHasLastAlert || !spec)
            return false;
        *spec = fLastAlert;
        return true;
    }

    uint32_t GetCallLog(char* buffer, uint64_t capacity, uint64_t* size) override
    {
        if (!size)
            return kSkarvInvalidArgument;
        const std::string& log = fSkarv->Log().Text();
        *size = log.size();
        if (buffer && capacity) {
            // One byte is kept for the terminating zero, which the reported size leaves out. A log
            // of 10 bytes with a capacity of 8 gives 7 bytes and the zero; the whole log needs a
            // capacity of 11.
            const size_t n = size_t(std::min<uint64_t>(log.size(), capacity - 1));
            std::memcpy(buffer, log.data(), n);
            buffer[n] = 0;
        }
        return kSkarvSuccess;
    }
    void ClearCallLog() override { fSkarv->Log().Clear(); }
    void FailNext(const char* operation, uint32_t code) override { fSkarv->Log().FailNext(operation, code); }

    uint32_t GetSurface(IWindow* window, PixelSurface* surface) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !surface)
            return kSkarvInvalidArgument;
        *surface = w->Surface();
        return kSkarvSuccess;
    }
    uint32_t GetShownMenuBar(IWindow* window, PixelSurface* surface) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !surface)
            return kSkarvInvalidArgument;
        const auto shown = fShownMenuBars.find(w->fNative);
        // No entry means that the window was never presented; empty pixels mean that its menu bar
        // had no area. On success the surface points into the kept copy, so it holds only until
        // the window's next Present or its destruction.
        if (shown == fShownMenuBars.end() || shown->second.fPixels.empty())
            return kSkarvIllegalCallSequence;
        *surface = {shown->second.fPixels.data(), shown->second.fWidth, shown->second.fHeight,
                    shown->second.fWidth * 4};
        return kSkarvSuccess;
    }
    uint32_t SavePNG(IWindow* window, const char* path) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !path)
            return kSkarvInvalidArgument;
        return WritePng(w->Surface(), path) ? kSkarvSuccess : kSkarvRuntimeError;
    }
    uint32_t GetDirtyRects(IWindow* window, IRectsGetter* getter) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !getter)
            return kSkarvInvalidArgument;
        const auto& rects = w->fDirty.rects;
        // With nothing dirty the getter is not called at all, and the call still succeeds.
        return rects.empty() ? kSkarvSuccess : getter->AddRects(rects.data(), uint32_t(rects.size()));
    }
    uint32_t GetLastPaintedRects(IWindow* window, IRectsGetter* getter) override
    {
        CWindowImpl* w = Find(window);
        if (!w || !getter)
            return kSkarvInvalidArgument;
        const auto& rects = w->fLastPainted;
        return rects.empty() ? kSkarvSuccess : getter->AddRects(rects.data(), uint32_t(rects.size()));
    }
    uint32_t GetCursorId(uint32_t* id) override
    {
        if (!id)
            return kSkarvInvalidArgument;
        *id = fSkarv->Input().ShownCursor();
        return kSkarvSuccess;
    }
    void SetScreens(const TScreenInfo* info) override
    {
        // Null brings the built-in monitor back.
        fScreens.reset();
        if (info)
            fScreens = *info;
        // Screens may be set before Attach, when there is no loop yet to take the event.
        if (fSkarv)
            Queue({CInputEvent::kSettingsChanged});
    }
    void SetLaunchArguments(const char* const* arguments, uint32_t count) override
    {
        fLaunchArguments.clear();
        // A null argument becomes an empty string rather than being dropped, so that the ones
        // after it keep their positions.
        for (uint32_t i = 0; arguments && i < count; ++i)
            fLaunchArguments.emplace_back(arguments[i] ? arguments[i] : "");
    }
    std::vector<std::string> LaunchArguments() override { return fLaunchArguments; }
    void AttachRunBehavior(ISkarvRunBehavior* behavior) override { fSkarv->AttachRunBehavior(behavior); }
    uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length) override
    {
        // Asks the library, as a program would, unlike the overload above, which is the library
        // reading the system clipboard kept in fClipboard.
        return fSkarv->GetClipboardText(buffer, capacity, length);
    }
    void SetClipboardText(const char16_t* text) override
    {
        // Goes through the library's clipboard as text from outside, not straight into fClipboard.
        // Null counts as empty text.
        fSkarv->Clipboard().TakeOutsideText(text ? FromBuffer(text, 1u << 24) : std::u16string());
    }
    bool GetShownToolTip(char16_t* text, uint32_t capacity, TIntRect* at, PixelSurface* pixels) override
    {
        if (!fToolTipShown)
            return false;
        // Text, position and pixels are each optional; a caller passes null for what it does not
        // need.
        if (text && capacity)
            CopyToBuffer(text, capacity, fToolTipText);
        if (at)
            *at = fToolTipAt;
        if (pixels) {
            // Points into the kept copy, so it holds only until the next ShowToolTip or
            // HideToolTip.
            pixels->pixels = fToolTipPixels.data();
            pixels->width = fToolTipAt.right - fToolTipAt.left;
            pixels->height = fToolTipAt.bottom - fToolTipAt.top;
            pixels->stride = pixels->width * 4;
        }
        return true;
    }
    uint32_t GetBeepCount() override { return fBeeps; }

private:
    CWindowImpl* Find(IWindow* window) const { return fSkarv->Windows().Find(window); }
    void Queue(const CInputEvent& event) { fSkarv->Loop().Queue(event); }
    // Adds to the back, while RunModal takes from the front. The returned reference lets the
    // caller add URLs to the new script.
    CScript& Script(CModalRequest::EKind kind, int32_t number)
    {
        fScripts.push_back({kind, number, {}});
        return fScripts.back();
    }

    struct CShownPixels
    {
        int32_t fWidth{0};
        int32_t fHeight{0};
        std::vector<uint32_t> fPixels;
    };

    // Null until Attach. Apart from SetScreens, the calls that reach the library through it do not
    // check, so Attach has to come first.
    CSkarvImpl* fSkarv{nullptr};
    std::map<uint64_t, CShownPixels> fShownMenuBars;
    // In milliseconds.
    uint64_t fNow{1000};
    uint64_t fLastHandle{0};
    std::u16string fClipboard;
    std::optional<TScreenInfo> fScreens;
    std::vector<std::string> fLaunchArguments;
    std::vector<TMenuItem> fLastPopup;
    std::deque<CScript> fScripts;
    IHeadlessIdleHandler* fIdleHandler{nullptr};
    IHeadlessModalWatcher* fModalWatcher{nullptr};
    uint32_t fIdleStreak{0};
    TAlertSpec fLastAlert{};
    bool fHasLastAlert{false};
    // Only compared with the window of the next press, never followed.
    CWindowImpl* fLastDownWindow{nullptr};
    uint32_t fLastDownButton{0};
    uint64_t fLastDownTime{0};
    int32_t fLastDownX{0};
    int32_t fLastDownY{0};
    uint32_t fLastClicks{0};
    uint32_t fBeeps{0};
    bool fToolTipShown{false};
    std::u16string fToolTipText;
    TIntRect fToolTipAt{};
    std::vector<uint32_t> fToolTipPixels;
};

} // namespace

// The test control is this same object, so it lives exactly as long as the backend returned here.
std::unique_ptr<CBackend> MakeHeadlessBackend() { return std::make_unique<CHeadlessBackend>(); }

} // namespace NSSkarvImpl
