#pragma once

// The library object: the façade that implements the front door's
// interfaces over the parts that do the work (views, windows, the run loop,
// input routing, the clipboard, the menu bar, the small windows) and the
// backend. Internal to the library.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvCallLog.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CViewImpl;
class CViewTree;
class CWindowImpl;
class CWindowList;
class CInputRouter;
class CRunLoop;
class CClipboard;
class CSmallWindow;

// How a popup menu opens: the item highlighted at first (-1: none), and whether it is a menu of
// the menu bar, where Left and Right answer kPopupPreviousMenu and kPopupNextMenu.
struct CPopupOptions
{
    int32_t fCurrent{-1};
    bool fInMenuBar{false};
};

class CSkarvImpl final : public ISkarv, public INativeImageFactory
{
public:
    explicit CSkarvImpl(std::unique_ptr<CBackend> backend);
    ~CSkarvImpl();
    // The most recently made library object that still lives; "ISkarvHeadless" hands out its
    // test control.
    static CSkarvImpl* Latest() { return sLatest; }
    CSkarvImpl(const CSkarvImpl&) = delete;
    CSkarvImpl& operator=(const CSkarvImpl&) = delete;

    // ---- ISkarv ----
    uint32_t Run(ISkarvRunBehavior* behavior, const TRunRecord* record) override;
    uint32_t GetRunBehavior(ISkarvRunBehavior** behavior) override;
    uint32_t Quit() override;
    uint32_t CancelQuit() override;
    uint32_t CloseAllWindows(uint32_t* cancelled) override;
    uint32_t GetScreenInfo(TScreenInfo* info) override;
    uint32_t GetClipboardData(const char* format, uint32_t* available) override;
    uint32_t SetClipboardData(const char16_t* const* formatNames, uint32_t count,
                              IClipboardSupplier* supplier) override;
    uint32_t GetText(const char* key, ITextGetter* getter) override;
    uint32_t GetCurrentEventValue(uint64_t* value) override;
    IIcon* GetStandardIcon(uint32_t id, uint32_t* result) override;
    IIcon* CreateIconFromFile(const char* url, uint32_t* result) override;
    IIcon* CreateIconFromResource(const char* key, uint32_t* result) override;
    IIcon* CreateIconFromImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t* result) override;
    uint32_t GetEventState(TEventState* state, IWindow* window) override;
    uint32_t SetCursor(ICursor* cursor) override;
    uint32_t UpdateCursor() override;
    uint32_t BeginMouseCapture(IMouseCapture* capture, IWindow* window, IView* view) override;
    uint32_t EndMouseCapture() override;
    uint32_t IsMouseCaptured(uint32_t* captured) override;
    uint32_t TrackMouseDown(IWindow* window, const TMouseEvent* event, uint32_t* answer) override;
    uint32_t AddModifierKeyListener(IModifierKeyListener* listener) override;
    uint32_t RemoveModifierKeyListener(IModifierKeyListener* listener) override;
    uint32_t RegisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback) override;
    uint32_t UnregisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback) override;
    uint32_t LoadResourceObject(const char* key, void* buffer, uint64_t capacity, uint64_t* size) override;
    ICursor* CreateCursor(uint32_t id, uint32_t* result) override;
    uint32_t PumpEvents() override;
    uint32_t IdleScheduleChanged() override;
    uint32_t GetModifierMask(const uint32_t* modifierId, uint32_t* mask) override;
    uint32_t KeySpecsEqual(const TKeyRecord* a, const TKeyRecord* b, uint32_t* equal) override;
    uint32_t KeyEventMatches(const TKeyEvent* event, const TKeyRecord* key, const TKeySpec* spec,
                             uint32_t* matches) override;
    uint32_t UpdateMenus() override;
    uint32_t PopupMenuInRect(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint anchor, uint32_t mode,
                             uint16_t* chosenIndex, uint32_t* chosen, TIntRect rect) override;
    uint32_t PopupMenuAtPoint(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point, uint32_t mode,
                              uint16_t* chosenIndex, uint32_t* chosen) override;
    // PopupMenuAtPoint with options.
    uint32_t PopupMenuAt(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point, uint32_t mode,
                         uint16_t* chosenIndex, uint32_t* chosen, const CPopupOptions& options);
    // Shows a popup menu at a global point; answers the chosen index, -1 for none, or (in the menu
    // bar) kPopupPreviousMenu or kPopupNextMenu.
    int32_t ChoosePopup(const std::vector<TMenuItem>& items, TIntPoint globalAt, uint32_t& code,
                        const CPopupOptions& options = {});
    uint32_t EnumerateWindows(IWindowGetter* getter) override;
    uint32_t CreateDocumentWindow(IDocumentWindowCreator* creator, uint32_t style, uint32_t flag,
                                  uint32_t* result) override;
    uint32_t EnumerateDocumentWindows(IDocumentWindowGetter* getter) override;
    uint32_t CreateModelessDialog(IModelessDialogCreator* creator, uint32_t style, uint32_t flag,
                                  uint32_t* result) override;
    uint32_t EnumerateModelessDialogs(IModelessDialogGetter* getter) override;
    uint32_t RunModalDialog(IModalDialogCreator* creator, uint64_t parent, uint32_t flag, int32_t value,
                            uint32_t* result) override;
    uint32_t EnumerateModalDialogs(IModalDialogGetter* getter) override;
    uint32_t EnumerateFloatingWindows(IFloatingWindowGetter* getter) override;
    uint32_t ShowAlert(IWindow* window, uint32_t mode, const TAlertSpec* spec, IAlertListener* listener) override;
    IView* CreateView(IViewCreator* creator, IView* parent, const char* name, uint32_t* result) override;
    uint32_t InvalidateRect(IView* view, TIntRect rect) override;
    uint32_t ShowSaveAsDialog(ISaveAsDialogListener* listener, uint32_t dialogKey, uint64_t parent, uint32_t mode,
                              const char16_t* defaultName, const TFileTypeDescription* types, uint32_t typeCount,
                              const char16_t* title) override;
    uint32_t ShowOpenDialog(IOpenDialogListener* listener, uint32_t dialogKey, uint64_t parent, uint32_t mode,
                            uint32_t allowMultiple, const TFileTypeDescription* types, uint32_t typeCount,
                            const char16_t* title, uint64_t reserved) override;
    uint32_t ShowDirectoryChooser(IDirectoryChooserDialogListener* listener, uint32_t dialogKey, uint64_t parent,
                                  uint32_t mode, const char16_t* title) override;
    uint32_t ShowSaveChangesDialog(ISaveChangesDialogListener* listener, uint64_t parent, uint32_t mode,
                                   const char16_t* documentName, uint32_t flags) override;
    uint32_t DrawView(IView* view, IDrawTools* tools) override;
    uint32_t PostMessage(int32_t message, uint64_t value) override;
    uint32_t GetNativeImageFactory(INativeImageFactory** factory) override;
    uint32_t OpenModalDialog(IModalDialogCreator* creator, uint32_t* result) override;
    uint32_t CreateFloatingWindow(IFloatingWindowCreator* creator, uint32_t style, uint32_t* result) override;
    uint32_t StartTimer(ITimerListener* listener, uint32_t intervalMs, uint32_t repeat, uint32_t* timerId) override;
    uint32_t StopTimer(uint32_t timerId) override;
    uint32_t SetResourceProvider(IResourceProvider* provider) override;
    uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length) override;
    uint32_t GetClipboardBytes(const char16_t* formatName, void* buffer, uint64_t capacity, uint64_t* size) override;
    uint32_t Beep() override;
    uint32_t GetMilliseconds(uint64_t* now) override;
    void Delete(uint32_t flag) override;

    // ---- INativeImageFactory ----
    uint64_t GetNativeIcon(IIcon* icon, uint32_t size, uint32_t* result) override;
    IIcon* CreateIconFromNativeIcons(uint64_t smallIcon, uint64_t largeIcon, uint64_t reserved1, uint64_t reserved2,
                                     uint32_t* result) override;
    uint64_t GetThemeHandle(const char16_t* className, uint32_t* result) override;
    uint32_t GetIconImage(IIcon* icon, uint32_t size, PixelSurface* image) override;
    INativeControlAttachment* AttachNativeControl(uint64_t control, IWinNativeControlCallback* callback, IView* view,
                                                  uint32_t* result) override;

    // ---- The parts, for one another ----
    CBackend& Backend() { return *fBackend; }
    CCallLog& Log() { return fLog; }
    CViewTree& Views() { return *fViews; }
    CWindowList& Windows() { return *fWindows; }
    CInputRouter& Input() { return *fInput; }
    CRunLoop& Loop() { return *fLoop; }
    CClipboard& Clipboard() { return *fClipboard; }
    ISkarvRunBehavior* RunBehavior() const { return fRunBehavior; }
    // The test control's run behaviour, used without running the loop (not owned).
    void AttachRunBehavior(ISkarvRunBehavior* behavior) { fRunBehavior = behavior; }
    uint64_t Now() { return fBackend->Now(); }

    // Hands a failure from a call-back to the run behaviour (never one inside another).
    void Report(uint32_t code);
    // One input or window event, as it comes from the queue.
    void Dispatch(const CInputEvent& event);
    // A command goes to the focus view, its ancestors, the window and the application.
    bool DispatchCommand(CWindowImpl* window, uint32_t command, uint32_t modifiers);
    // Menus are asked again before the next round ends.
    void MenusChanged() { fMenusDirty = true; }
    bool MenusDirty() const { return fMenusDirty; }
    void RefreshMenus();
    void PaintDirty();
    // Work a round of the loop would do now: queued input, posted messages, due timers or idle, menus, redraws.
    bool HasPendingWork();
    // A quit request waits for the modal windows to end, or the application is quitting on one:
    // modal windows end at once with their cancelling answer.
    bool Ending() const { return fEnding; }
    // Hands a waiting quit request to the application once no modal window is left.
    void DeliverQuitRequest();
    // Shows one of the library's small windows and runs a nested loop until it
    // is done; answers its answer or -1 (code: why there was none).
    int32_t RunSmallWindow(const std::shared_ptr<CSmallWindow>& window, const TIntRect& content, bool decorated,
                           const std::u16string& title, uint32_t& code);
    // The usable area of the main monitor.
    TIntRect MainUsableArea();
    // A press on a document window's menu bar at x: the menu opens as a popup.
    void ChooseFromMenuBar(CWindowImpl* window, int32_t x);
    // Opens the menu at place `position` of the window's menu bar; Left and Right go on to its
    // neighbours; a chosen item's command is dispatched.
    void RunMenuBar(CWindowImpl* window, size_t position);
    // Logs the call; answers the failure the test control injected for it, else success.
    uint32_t Enter(const char* operation, const std::string& arguments = {})
    {
        return fLog.Enter(operation, arguments);
    }

private:
    static CSkarvImpl* sLatest;
    template <class Creator>
    uint32_t CreateWindowThrough(const char* operation, const std::string& arguments, int kind, Creator* creator,
                                 uint32_t* result);
    uint32_t Ask(const CModalRequest& request, CModalAnswer& answer);
    void TakeKeyboardForModal();
    uint32_t CheckParent(uint64_t parent, uint32_t mode);

    std::unique_ptr<CBackend> fBackend;
    CCallLog fLog;
    std::unique_ptr<CViewTree> fViews;
    std::unique_ptr<CWindowList> fWindows;
    std::unique_ptr<CInputRouter> fInput;
    std::unique_ptr<CRunLoop> fLoop;
    std::unique_ptr<CClipboard> fClipboard;
    ISkarvRunBehavior* fRunBehavior{nullptr};
    IResourceProvider* fResources{nullptr};
    bool fRunning{false};
    bool fQuit{false};
    bool fQuitCancelled{false};
    bool fQuitPending{false};
    bool fEnding{false};
    bool fMenusDirty{true};
    bool fReporting{false};
};

} // namespace NSSkarvImpl
