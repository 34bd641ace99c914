#pragma once

// The library object, its windows and views. Internal to the library.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvHeadless.h"
#include "platform/skarv/SkarvRegion.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;
class CWindowImpl;

// Holds an object alive against deletion while one of its call-backs runs.
struct CBusy
{
    int32_t fCount{0};
};
class CBusyScope
{
public:
    explicit CBusyScope(CBusy& busy) : fBusy(busy) { ++fBusy.fCount; }
    ~CBusyScope() { --fBusy.fCount; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CBusy& fBusy;
};

class CViewImpl final : public IView
{
public:
    CViewImpl(CSkarvImpl& skarv, CWindowImpl* window, CViewImpl* parent, std::string name);

    uint32_t GetBehavior(IViewBehavior** behavior) override;
    uint32_t GetWindow(IWindow** window) override;
    uint32_t GetParent(IView** parent) override;
    uint32_t IsEnabled(uint32_t* enabled) override;
    uint32_t SetState(const TViewState* state) override;
    uint32_t GetState(TViewState* state) override;
    uint32_t GetName(char* buffer, uint32_t capacity) override;
    uint32_t GetToolTip(char16_t* buffer, uint32_t capacity) override;
    uint32_t SetToolTip(const char16_t* text) override;
    uint32_t MoveBy(int32_t dx, int32_t dy) override;
    uint32_t EnumerateSubviews(IViewGetter* getter) override;
    uint32_t SetViews(IView* const* views, uint32_t count) override;
    uint32_t BeginDestroy() override;
    uint32_t Destroy() override;

    bool Enabled() const;
    // The frame clipped by every ancestor's frame.
    TIntRect VisibleRect() const;
    std::vector<TIntRect> MouseRects();

    CSkarvImpl& fSkarv;
    CWindowImpl* fWindow{nullptr};
    CViewImpl* fParent{nullptr};
    std::vector<CViewImpl*> fChildren;
    IViewBehavior* fBehavior{nullptr};
    TViewState fState{};
    std::string fName;
    std::u16string fToolTip;
    std::vector<IView*> fViewList;
    bool fDead{false};
    bool fMouseInside{false};
    CBusy fBusy;
};

class CDrawTools final : public IDrawTools
{
public:
    uint32_t GetClipRegion(gdi::HRGN* region) override;
    uint32_t BeginDeviceContext(gdi::HDC* context) override;
    uint32_t EndDeviceContext() override;
    uint32_t BeginPixelAccess(TPixelAccess* access) override;
    uint32_t EndPixelAccess() override;

    void SetSurface(const PixelSurface& surface);
    void SetClip(const std::vector<TIntRect>& rects);

    PixelSurface fSurface{};
    gdi::TDeviceContext fContext{};
    gdi::TRegion fClip;
    uint32_t fDeviceContextDepth{0};
    uint32_t fPixelAccessDepth{0};
};

struct CMenu
{
    std::u16string fTitle;
    std::vector<TMenuItem> fItems;
};

class CMenuBar final : public IMenu
{
public:
    CMenuBar();
    uint32_t GetItemCount(uint32_t menuIndex, uint32_t* count) override;
    uint32_t GetItems(uint32_t menuIndex, TMenuItem* items, uint32_t byteSize) override;
    uint32_t SetItems(uint32_t menuIndex, const TMenuItem* items, uint32_t byteSize) override;
    uint32_t SetMenuTitle(uint32_t menuIndex, const char16_t* title) override;
    uint32_t GetStandardItemFlags(uint32_t flags[5]) override;
    uint32_t SetStandardItemFlags(const uint32_t flags[5]) override;

    static constexpr uint32_t kMenuCount = 10;
    // The items shown for menu i: the program's items plus the library's standard items.
    std::vector<TMenuItem> ShownItems(uint32_t menuIndex) const;
    std::vector<uint32_t> ShownMenus() const;

    CMenu fMenus[kMenuCount];
    uint32_t fStandardFlags[5]{1, 1, 1, 1, 1};
};

enum class EWindowKind { kDocument, kModeless, kModal, kFloating, kInternal };

// An internal window drawn and handled by the library itself (alerts, popup
// menus and file dialogs of the SDL backend).
class CInternalUI
{
public:
    virtual ~CInternalUI() = default;
    virtual void Paint(PixelSurface& surface) = 0;
    virtual void Mouse(const CInputEvent& event) = 0;
    virtual void Key(const CInputEvent& event) = 0;
    bool fDone{false};
    bool fDismissOutside{false}; // a press elsewhere closes it (popup menus)
    int32_t fAnswer{-1};
};

class CWindowImpl final : public IWindow,
                          public IDocumentWindow,
                          public IModelessDialog,
                          public IModalDialog,
                          public IFloatingWindow
{
public:
    CWindowImpl(CSkarvImpl& skarv, EWindowKind kind, const TIntRect& content);
    ~CWindowImpl();

    // IWindow
    uint32_t GetNativeWindow(uint64_t* handle) override;
    uint32_t GetFocusView(IView** view) override;
    uint32_t GetSecondaryView(IView** view) override;
    uint32_t SetFocusView(IView* view) override;
    uint32_t GetViews(IViewGetter* getter) override;
    uint32_t SetViews(IView* const* views, uint32_t count) override;
    uint32_t GetContentView(IView** view) override;
    uint32_t AcceptsCommands(uint32_t* accepts) override;
    uint32_t GetFrame(TIntRect* frame) override;
    uint32_t FrameToContent(const TIntRect* frame, TIntRect* content) override;
    uint32_t ContentToFrame(const TIntRect* content, TIntRect* frame) override;
    uint32_t IsActive(uint8_t* active) override;
    uint32_t Activate() override;
    uint32_t GetSurface(PixelSurface* surface) override;

    // Kind objects (one object serves whichever kind the window is).
    uint32_t GetKindCode(uint32_t* kind) override;
    uint32_t GetState(TDocumentWindowState* state) override;
    uint32_t SetState(const TDocumentWindowState* state) override;
    uint32_t GetState(TModalDialogState* state) override;
    uint32_t SetState(const TModalDialogState* state) override;
    uint32_t GetWindow(IWindow** window) override;
    uint32_t GetDialogParent(uint64_t* parent) override;
    uint32_t BringToFront() override;
    uint32_t GetBehavior(IDocumentWindowBehavior** behavior) override;
    uint32_t GetBehavior(IModelessDialogBehavior** behavior) override;
    uint32_t GetBehavior(IModalDialogBehavior** behavior) override;
    uint32_t GetBehavior(IFloatingWindowBehavior** behavior) override;
    uint32_t Close() override;

    TIntRect Insets() const;
    TIntRect ContentRect() const; // global
    void SetContentRect(const TIntRect& content);
    void ResizeSurface(int32_t width, int32_t height);
    PixelSurface Surface();
    PixelSurface MenuSurface();
    void Invalidate(const TIntRect& rect);
    bool HasMenuBar() const { return fKind == EWindowKind::kDocument; }
    uint64_t KindValue() const;

    CSkarvImpl& fSkarv;
    EWindowKind fKind;
    IWindowBehaviorBase* fBehavior{nullptr};
    TDocumentWindowState fState{};
    TIntRect fContent{}; // global content rectangle
    std::vector<uint32_t> fPixels;
    std::vector<uint32_t> fMenuPixels;
    CViewImpl* fContentView{nullptr};
    CViewImpl* fFocus{nullptr};
    CViewImpl* fSecondary{nullptr};
    std::vector<CViewImpl*> fFocusOrder;
    CRegion fDirty;
    std::vector<TIntRect> fLastPainted;
    CMenuBar fMenuBar;
    bool fMenuBarDirty{true};
    uint64_t fNative{0};
    uint64_t fParentValue{0};
    bool fClosed{false};
    bool fShown{false};
    bool fAppModal{false};
    std::unique_ptr<CInternalUI> fInternal;
    CBusy fBusy;
};

struct CScript
{
    enum EKind { kAlert, kPopup, kOpen, kSave, kDirectory, kSaveChanges };
    CScript(EKind kind, int32_t number = 0) : fKind(kind), fNumber(number) {}
    CScript() = default;
    EKind fKind{kAlert};
    int32_t fNumber{0};
    std::vector<std::string> fUrls;
    bool fCancel{false};
};

class CCursorImpl final : public ICursor
{
public:
    explicit CCursorImpl(uint32_t id) : fId(id) {}
    uint32_t GetId(uint32_t* id) override
    {
        *id = fId;
        return kSkarvSuccess;
    }
    uint32_t fId;
};

class CIconImpl final : public IIcon
{
public:
    IIcon* Clone(uint32_t* result) override;
    uint32_t IsEqual(IIcon* other, uint32_t* equal) override;
    uint32_t GetIconSizes(uint32_t* sizes, uint32_t capacity, uint32_t* count) override;
    uint32_t fWidth{0};
    uint32_t fHeight{0};
    std::vector<uint32_t> fPixels; // 0xAARRGGBB
    std::string fSource;
};

struct CTimer
{
    uint32_t fId;
    ITimerListener* fListener;
    uint64_t fInterval;
    uint64_t fDue;
    bool fRepeat;
    bool fDead{false};
    CBusy fBusy;
};

struct CKeyUpBinding
{
    TKeyRecord fKey;
    IKeyUpCallback* fCallback;
};

class CSkarvImpl final : public ISkarv, public ISkarvHeadless, public INativeImageFactory
{
public:
    explicit CSkarvImpl(std::unique_ptr<CBackend> backend);
    ~CSkarvImpl();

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
    uint64_t GetThemeHandle(const char16_t* className, uint32_t* result) override;
    uint32_t GetIconImage(IIcon* icon, uint32_t size, PixelSurface* image) override;
    void* AttachNativeControl(uint64_t control, void* callback, IView* view, uint32_t* result) override;

    // ---- ISkarvHeadless ----
    void MouseDown(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers) override;
    void MouseUp(IWindow* window, int32_t x, int32_t y, uint32_t button, uint32_t modifiers) override;
    void MouseMove(IWindow* window, int32_t x, int32_t y, uint32_t modifiers) override;
    void Wheel(IWindow* window, int32_t x, int32_t y, int32_t deltaY, uint32_t modifiers) override;
    void KeyDown(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad) override;
    void KeyUp(IWindow* window, uint32_t code, uint32_t modifiers, uint32_t keypad) override;
    void SetModifiers(uint32_t modifiers) override;
    void ChooseMenuCommand(IWindow* window, uint32_t command) override;
    void RequestClose(IWindow* window) override;
    void UserResize(IWindow* window, int32_t width, int32_t height) override;
    void UserMove(IWindow* window, int32_t left, int32_t top) override;
    void UserZoom(IWindow* window, bool zoomed) override;
    void SetActive(bool active) override;
    uint32_t RunPending() override;
    uint32_t AdvanceTime(uint64_t milliseconds) override;
    uint64_t Now() override;
    void ScriptAlert(uint32_t button) override;
    void ScriptPopupMenu(int32_t index) override;
    void ScriptOpenDialog(const char* const* urls, uint32_t count) override;
    void ScriptSaveDialog(const char* url, uint32_t typeIndex) override;
    void ScriptDirectoryChooser(const char* url) override;
    void ScriptSaveChanges(uint32_t choice) override;
    uint32_t GetUnusedScriptCount() override;
    void SetIdleHandler(IHeadlessIdleHandler* handler) override;
    bool GetLastAlert(TAlertSpec* spec) override;
    uint32_t GetCallLog(char* buffer, uint64_t capacity, uint64_t* size) override;
    void ClearCallLog() override;
    void FailNext(const char* operation, uint32_t code) override;
    uint32_t GetSurface(IWindow* window, PixelSurface* surface) override;
    uint32_t SavePNG(IWindow* window, const char* path) override;
    uint32_t GetDirtyRects(IWindow* window, IRectsGetter* getter) override;
    uint32_t GetLastPaintedRects(IWindow* window, IRectsGetter* getter) override;
    uint32_t GetCursorId(uint32_t* id) override;
    void SetScreens(const TScreenInfo* info) override;
    void AttachRunBehavior(ISkarvRunBehavior* behavior) override;
    void SetClipboardText(const char16_t* text) override;

    // ---- Inside the library ----
    // Logs the call and answers a failure code when one was injected for it.
    uint32_t Enter(const char* operation, const std::string& arguments = {});
    CWindowImpl* FindWindow(IWindow* window) const;
    CWindowImpl* FindWindowByKind(uint64_t value) const;
    CViewImpl* FindView(IView* view) const;
    CViewImpl* NewView(CWindowImpl* window, CViewImpl* parent, const std::string& name);
    void DestroyView(CViewImpl* view);
    void CloseWindow(CWindowImpl* window);
    void Collect();
    void Queue(const CInputEvent& event);
    // Runs input, timers, idle and redraws once; waits at most timeoutMs for input.
    void Cycle(uint64_t timeoutMs, bool allowIdle);
    bool NestedIdle();
    void Dispatch(const CInputEvent& event);
    void PaintDirty();
    void PaintWindow(CWindowImpl* window);
    void PaintViewTree(CViewImpl* view, CDrawTools& tools, const CRegion& area);
    void PaintMenuBar(CWindowImpl* window);
    void RefreshMenus();
    bool DispatchCommand(CWindowImpl* window, uint32_t command, uint32_t modifiers);
    CViewImpl* HitTest(CWindowImpl* window, int32_t x, int32_t y);
    void MouseEventToView(const CInputEvent& event);
    void Hover(CWindowImpl* window, int32_t x, int32_t y, uint32_t modifiers);
    void KeyEventToWindow(const CInputEvent& event);
    void ModifiersChanged(uint32_t modifiers);
    void EndCapture();
    bool InputAllowed(CWindowImpl* window) const;
    CWindowImpl* TopModal() const;
    CWindowImpl* ActiveWindow() const;
    void Report(uint32_t code);
    TMouseEvent MakeMouseEvent(uint32_t kind, const CInputEvent& event, CWindowImpl* window) const;
    TMouseMotionEvent MakeMotion(uint32_t code, CWindowImpl* window) const;
    template <class Creator>
    uint32_t CreateWindowThrough(const char* operation, const std::string& arguments, EWindowKind kind,
                                 Creator* creator, uint32_t* result);
    uint32_t CreateWindowOf(EWindowKind kind,
                            const std::function<IWindowBehaviorBase*(CWindowImpl*, uint32_t*)>& create,
                            CWindowImpl** made);
    // Runs a nested loop until done() holds; false when headless input ran out.
    bool NestedLoop(const std::function<bool()>& done);
    bool TakeScript(CScript::EKind kind, CScript& script);
    uint32_t RunInternal(CWindowImpl* window, int32_t& answer);
    CWindowImpl* OpenInternal(std::unique_ptr<CInternalUI> ui, const TIntRect& content, bool decorated);
    void RecordClipboard(const std::u16string& text);
    void ChooseFromMenuBar(CWindowImpl* window, int32_t x);
    // Shows a popup menu; answers the chosen index or -1. code receives a failure.
    int32_t ChoosePopup(CWindowImpl* owner, const std::vector<TMenuItem>& items, TIntPoint globalAt, uint32_t& code);
    uint32_t CheckParent(uint64_t parent, uint32_t mode);

    std::unique_ptr<CBackend> fBackend;
    ISkarvRunBehavior* fRunBehavior{nullptr};
    bool fOwnsRunBehavior{false};
    bool fRunning{false};
    bool fQuit{false};
    bool fQuitCancelled{false};
    std::vector<CWindowImpl*> fWindows; // front to back
    std::vector<CWindowImpl*> fGraveWindows;
    std::vector<CViewImpl*> fGraveViews;
    std::map<IView*, CViewImpl*> fViews;
    std::deque<CInputEvent> fQueue;
    std::deque<std::pair<int32_t, uint64_t>> fPosted;
    std::vector<std::unique_ptr<CTimer>> fTimers;
    uint32_t fNextTimerId{1};
    uint64_t fNextIdle{0};
    bool fIdlePending{true};
    uint32_t fModifiers{0};
    uint32_t fButtons{0};
    int32_t fPointerX{0}; // global
    int32_t fPointerY{0};
    uint64_t fEventTime{0};
    uint32_t fClickCount{0};
    CWindowImpl* fPointerWindow{nullptr};
    CViewImpl* fHover{nullptr};
    CViewImpl* fPressTarget{nullptr};
    IMouseCapture* fCapture{nullptr};
    CWindowImpl* fCaptureWindow{nullptr};
    CBusy fCaptureBusy;
    std::vector<IMouseCapture*> fDeadCaptures;
    std::vector<IModifierKeyListener*> fModifierListeners;
    std::vector<CKeyUpBinding> fKeyUps;
    uint32_t fOverrideCursor{0};
    uint32_t fShownCursor{0};
    bool fMenusDirty{true};
    uint32_t fNestDepth{0};
    bool fActive{true};
    IResourceProvider* fResources{nullptr};
    IClipboardSupplier* fClipboardSupplier{nullptr};
    std::vector<std::u16string> fClipboardFormats;
    std::deque<CScript> fScripts;
    IHeadlessIdleHandler* fIdleHandler{nullptr};
    TAlertSpec fLastAlert{};
    bool fHasLastAlert{false};
    std::string fLog;
    std::map<std::string, uint32_t> fFailures;
    TScreenInfo fScreens{};
    bool fScreensSet{false};
    uint32_t fCallDepth{0};
    bool fReporting{false};
    uint32_t fIdleStreak{0};
    CWindowImpl* fLastDownWindow{nullptr};
    uint64_t fLastDownTime{0};
    int32_t fLastDownX{0};
    int32_t fLastDownY{0};
    uint32_t fLastClicks{0};
};

// Text helpers shared by the library's parts.
std::u16string ToU16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);
std::u16string FromBuffer(const char16_t* text, size_t capacity);
void CopyToBuffer(char16_t* buffer, size_t capacity, const std::u16string& text);
// Looks an entry up in a text resource list ("N[-Win|-Mac] {text}"), preferring the "-Win" form.
bool FindListEntry(const uint8_t* data, uint64_t size, int64_t entry, std::u16string& text);
bool WritePng(const PixelSurface& surface, const char* path);
// File URLs: made from an absolute path; checked (bounded, absolute, no control characters) and decoded.
// A URL carries a path of at most kMaxFilePathBytes, each byte possibly escaped as %XX.
constexpr size_t kMaxFilePathBytes = 4096;
constexpr size_t kMaxFileUrlBytes = 7 + 3 * kMaxFilePathBytes;
std::string MakeFileUrl(const std::string& path);
bool CheckFileUrl(const std::string& url, std::string* path);

} // namespace NSSkarvImpl
