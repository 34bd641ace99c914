#pragma once

// The front door of the Skarv GUI library: the factory functions and the
// interfaces the program calls and implements. Every operation answers a
// result code (12000 = success) unless it says otherwise. Everything runs on
// the main thread.
//
// Objects that the library keeps and frees (view behaviours, captures, window
// behaviours, the run behaviour, clipboard suppliers) are allocated by the
// caller with Skarv_New and freed by the library through their deleting
// destructors, which return the memory with Skarv_Delete.

#include <cstdint>

#include "platform/controls/NativeControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/SkarvTypes.h"

extern "C" {
__attribute__((visibility("default"))) void* Skarv_Create(const char* interfaceName, uint32_t* result);
__attribute__((visibility("default"))) void* Skarv_New(uint64_t size);
__attribute__((visibility("default"))) void Skarv_Delete(void* memory);
}

namespace NSSkarv {

// Base of the objects the library deletes: their memory goes back through Skarv_Delete.
struct CLibraryOwned
{
    static void operator delete(void* memory) noexcept { Skarv_Delete(memory); }
};

class IView;
class IWindow;
class IDrawTools;
class IMenu;
class ICursor;
class IIcon;
class IDocumentWindow;
class IModelessDialog;
class IModalDialog;
class IFloatingWindow;

// ---- Call-back interfaces for one call (live on the caller's stack) ----

class IRectsGetter
{
public:
    virtual uint32_t AddRects(const TIntRect* rects, uint32_t count) = 0;
};

class IViewGetter
{
public:
    virtual uint32_t AddViews(IView* const* views, uint32_t count) = 0;
};

class IWindowGetter
{
public:
    virtual uint32_t Collect(IWindow* const* windows, uint32_t count) = 0;
};
class IDocumentWindowGetter
{
public:
    virtual uint32_t Collect(IDocumentWindow* const* windows, uint32_t count) = 0;
};
class IModelessDialogGetter
{
public:
    virtual uint32_t Collect(IModelessDialog* const* windows, uint32_t count) = 0;
};
class IModalDialogGetter
{
public:
    virtual uint32_t Collect(IModalDialog* const* windows, uint32_t count) = 0;
};
class IFloatingWindowGetter
{
public:
    virtual uint32_t Collect(IFloatingWindow* const* windows, uint32_t count) = 0;
};

class ITextGetter
{
public:
    virtual uint32_t SetText(const char16_t* text) = 0;
};

class IAlertListener
{
public:
    virtual uint32_t ButtonPressed(uint32_t report) = 0; // 564, 565 or 566
    virtual ~IAlertListener() = default;
};

class IOpenDialogListener
{
public:
    virtual uint32_t FilesChosen(const char* const* urls, uint32_t count) = 0;
    virtual uint32_t Cancelled() = 0;
};

class ISaveAsDialogListener
{
public:
    virtual uint32_t FileChosen(const char* url, const TFileTypeDescription* chosenType) = 0;
    virtual uint32_t Cancelled() = 0;
};

class IDirectoryChooserDialogListener
{
public:
    virtual uint32_t DirectoryChosen(const char* url) = 0;
    virtual uint32_t Cancelled() = 0;
};

class ISaveChangesDialogListener
{
public:
    virtual uint32_t SaveChosen() = 0;
    virtual uint32_t DontSaveChosen() = 0;
    virtual uint32_t CancelChosen() = 0;
};

// The program's resources, as the library's text lookup reads them.
class IResourceProvider
{
public:
    // Finds resource (type, id); the bytes stay the provider's. 12000 when found.
    virtual uint32_t FindResource(const char* type, int32_t id, const uint8_t** data, uint64_t* size) = 0;
};

// ---- Objects the library keeps ----

class ICursor : public CLibraryOwned
{
public:
    virtual uint32_t GetId(uint32_t* id) = 0;
    virtual ~ICursor() = default;
};

class IIcon : public CLibraryOwned
{
public:
    virtual IIcon* Clone(uint32_t* result) = 0;
    virtual uint32_t IsEqual(IIcon* other, uint32_t* equal) = 0;
    virtual uint32_t GetIconSizes(uint32_t* sizes, uint32_t capacity, uint32_t* count) = 0;
    virtual ~IIcon() = default;
};

class IData : public CLibraryOwned
{
public:
    virtual bool IsValid() = 0; // false: nothing to give (empty data)
    virtual uint32_t GetSize(uint64_t* size) = 0;
    virtual uint32_t Read(uint64_t position, uint64_t count, void* destination) = 0;
    virtual ~IData() = default;
};

// Supplies clipboard data on request; the library keeps it until the clipboard changes.
class IClipboardSupplier : public CLibraryOwned
{
public:
    virtual IData* GetData(const char16_t* formatName, uint32_t* result) = 0;
    virtual ~IClipboardSupplier() = default;
};

class ITimerListener : public CLibraryOwned
{
public:
    virtual uint32_t TimerFired(uint32_t timerId) = 0;
    virtual ~ITimerListener() = default;
};

class IModifierKeyListener
{
public:
    virtual uint32_t ModifiersChanged(uint32_t modifiers) = 0;
};

class IKeyUpCallback
{
public:
    virtual uint32_t OnKeyUp(const TKeyRecord* combination, uint32_t value) = 0;
};

class IViewBehavior : public CLibraryOwned
{
public:
    virtual uint32_t Draw(IDrawTools* tools) = 0;
    virtual uint32_t DrawOverlay(IDrawTools* tools) = 0;
    virtual uint32_t Moved(int32_t dx, int32_t dy) = 0;
    virtual uint32_t EnabledChanged(uint32_t enabled) = 0;
    virtual uint32_t FocusChanged(uint32_t focused) = 0;
    virtual uint32_t MouseEvent(const TMouseEvent* event, uint32_t* handled) = 0;
    virtual uint32_t GetMouseRects(IRectsGetter* getter) = 0;
    virtual uint32_t MouseWheel(const TWheelEvent* event, uint32_t* handled) = 0;
    virtual uint32_t MouseMoved(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled) = 0;
    virtual uint32_t MouseOverChanged(uint32_t inside) = 0;
    virtual ICursor* GetCursor(const TMouseMotionEvent* event, uint32_t code, uint32_t* handled, uint32_t* result) = 0;
    virtual uint32_t HandleKey(const TKeyEvent* event, uint32_t* handled) = 0;
    virtual uint32_t OnNotice(uint64_t value) = 0;
    virtual uint32_t HandleCommand(const TCommandEvent* event, uint32_t* handled) = 0;
    virtual uint32_t GetNativeControl(uint64_t* handle) = 0;
    virtual ~IViewBehavior() = default;
    // The focus view's turn at its window's menu bar, after the application's and before the
    // window's (a text field sets the Edit items it serves).
    virtual uint32_t UpdateMenus(IMenu*) { return kSkarvSuccess; }
};

class IViewCreator
{
public:
    virtual IViewBehavior* CreateBehavior(IView* newView, uint32_t* result) = 0;
};

// A mouse capture: from BeginMouseCapture on, every mouse event and key goes
// here instead of to the views, until the capture is ended (EndMouseCapture,
// another capture, its window closing) and the library deletes it. The
// library also ends a capture nobody ended once every button is up.
class IMouseCapture : public CLibraryOwned
{
public:
    // The capture is taken away before its owner ended it: the program stopped being the
    // active one, or another capture begins. The library ends the capture right after (unless
    // this call ended it already).
    virtual uint32_t CaptureLost() { return kSkarvSuccess; }
    // A press or double click (kinds 44, 45) during the capture.
    virtual uint32_t MouseEvent(const TMouseEvent* event) = 0;
    // A button went up: a button event of kind 44 with that button and click count 0.
    virtual uint32_t ButtonEvent(const TMouseEvent* event) = 0;
    virtual uint32_t MouseMoved(const TMouseMotionEvent* event) = 0;
    virtual uint32_t ModifiersChanged(const TMouseMotionEvent* state, const TModifierChange* change) = 0;
    virtual uint32_t MouseWheel(const TWheelEvent* event, uint32_t* handled) = 0;
    virtual uint32_t KeyEvent(const TKeyEvent* event, uint32_t* answer) = 0;
    virtual ICursor* GetCursor(const TMouseMotionEvent* event, uint32_t* result) = 0;
    virtual ~IMouseCapture() = default;
};

// The drawing access of one draw: a device context over the window's pixels
// (window-local coordinates are its pixel coordinates) clipped to what is
// being redrawn. Both objects stay the tools'.
class IDrawTools
{
public:
    virtual uint32_t GetClipRegion(gdi::HRGN* region) = 0;
    virtual uint32_t BeginDeviceContext(gdi::HDC* context) = 0;
    virtual uint32_t EndDeviceContext() = 0;
    virtual uint32_t BeginPixelAccess(TPixelAccess* access) = 0;
    virtual uint32_t EndPixelAccess() = 0;
};

class IView
{
public:
    virtual uint32_t GetBehavior(IViewBehavior** behavior) = 0;
    virtual uint32_t GetWindow(IWindow** window) = 0;
    virtual uint32_t GetParent(IView** parent) = 0;
    // Non-zero when the view and all its ancestors have state flag 1.
    virtual uint32_t IsEnabled(uint32_t* enabled) = 0;
    virtual uint32_t SetState(const TViewState* state) = 0;
    virtual uint32_t GetState(TViewState* state) = 0;
    virtual uint32_t GetName(char* buffer, uint32_t capacity) = 0;
    virtual uint32_t GetToolTip(char16_t* buffer, uint32_t capacity) = 0;
    virtual uint32_t SetToolTip(const char16_t* text) = 0;
    virtual uint32_t MoveBy(int32_t dx, int32_t dy) = 0;
    virtual uint32_t EnumerateSubviews(IViewGetter* getter) = 0;
    virtual uint32_t SetViews(IView* const* views, uint32_t count) = 0;
    virtual uint32_t BeginDestroy() = 0;
    virtual uint32_t Destroy() = 0;
};

class IWindow
{
public:
    virtual uint32_t GetNativeWindow(uint64_t* handle) = 0;
    virtual uint32_t GetFocusView(IView** view) = 0;
    virtual uint32_t GetSecondaryView(IView** view) = 0;
    virtual uint32_t SetFocusView(IView* view) = 0;
    // The window's keyboard-focus order.
    virtual uint32_t GetViews(IViewGetter* getter) = 0;
    virtual uint32_t SetViews(IView* const* views, uint32_t count) = 0;
    virtual uint32_t GetContentView(IView** view) = 0;
    virtual uint32_t AcceptsCommands(uint32_t* accepts) = 0;
    virtual uint32_t GetFrame(TIntRect* frame) = 0;
    virtual uint32_t FrameToContent(const TIntRect* frame, TIntRect* content) = 0;
    virtual uint32_t ContentToFrame(const TIntRect* content, TIntRect* frame) = 0;
    virtual uint32_t IsActive(uint8_t* active) = 0;
    virtual uint32_t Activate() = 0;
    // The window's pixels (content area); valid until the window goes or is resized.
    virtual uint32_t GetSurface(PixelSurface* surface) = 0;
};

class IMenu
{
public:
    virtual uint32_t GetItemCount(uint32_t menuIndex, uint32_t* count) = 0;
    virtual uint32_t GetItems(uint32_t menuIndex, TMenuItem* items, uint32_t byteSize) = 0;
    virtual uint32_t SetItems(uint32_t menuIndex, const TMenuItem* items, uint32_t byteSize) = 0;
    virtual uint32_t SetMenuTitle(uint32_t menuIndex, const char16_t* title) = 0;
    // Quit, about, preferences and two more standard items: 1 enabled, 0 disabled.
    virtual uint32_t GetStandardItemFlags(uint32_t flags[5]) = 0;
    virtual uint32_t SetStandardItemFlags(const uint32_t flags[5]) = 0;
};

// ---- Windows ----

class IWindowBehaviorBase : public CLibraryOwned
{
public:
    virtual uint32_t WindowResized(const void* first, const TIntPoint* contentSize) = 0;
    virtual uint32_t WindowPlacementChanged(const void* first, const void* placement) = 0;
    virtual uint32_t WindowNoticeA(uint32_t value) = 0;
    virtual uint32_t WindowKey(const TKeyEvent* event, uint32_t* handled) = 0;
    virtual uint32_t WindowNoticeB(uint32_t value) = 0;
    virtual uint32_t WindowUpdateMenus(IMenu* menu) = 0;
    virtual uint32_t WindowCommand(const TCommandEvent* event, uint32_t* handled) = 0;
    virtual uint32_t WindowQuery(uint32_t* answer) = 0;
    virtual uint32_t WindowCloseRequest(uint32_t reason) = 0;
    virtual ~IWindowBehaviorBase() = default;
};

class IDocumentWindowBehavior : public IWindowBehaviorBase
{};
class IModelessDialogBehavior : public IWindowBehaviorBase
{};
class IModalDialogBehavior : public IWindowBehaviorBase
{};
class IFloatingWindowBehavior : public IWindowBehaviorBase
{};

class IDocumentWindow
{
public:
    virtual uint32_t GetKindCode(uint32_t* kind) = 0;
    virtual uint32_t GetState(TDocumentWindowState* state) = 0;
    virtual uint32_t SetState(const TDocumentWindowState* state) = 0;
    virtual uint32_t GetWindow(IWindow** window) = 0;
    virtual uint32_t GetDialogParent(uint64_t* parent) = 0;
    virtual uint32_t BringToFront() = 0;
    virtual uint32_t GetBehavior(IDocumentWindowBehavior** behavior) = 0;
    virtual uint32_t Close() = 0;
};

class IModelessDialog
{
public:
    virtual uint32_t GetKindCode(uint32_t* kind) = 0;
    virtual uint32_t GetState(TModelessDialogState* state) = 0;
    virtual uint32_t SetState(const TModelessDialogState* state) = 0;
    virtual uint32_t GetWindow(IWindow** window) = 0;
    virtual uint32_t GetDialogParent(uint64_t* parent) = 0;
    virtual uint32_t BringToFront() = 0;
    virtual uint32_t GetBehavior(IModelessDialogBehavior** behavior) = 0;
    virtual uint32_t Close() = 0;
};

class IModalDialog
{
public:
    virtual uint32_t GetKindCode(uint32_t* kind) = 0;
    virtual uint32_t GetState(TModalDialogState* state) = 0;
    virtual uint32_t SetState(const TModalDialogState* state) = 0;
    virtual uint32_t GetWindow(IWindow** window) = 0;
    virtual uint32_t GetDialogParent(uint64_t* parent) = 0;
    virtual uint32_t BringToFront() = 0;
    virtual uint32_t GetBehavior(IModalDialogBehavior** behavior) = 0;
    virtual uint32_t Close() = 0;
};

class IFloatingWindow
{
public:
    virtual uint32_t GetKindCode(uint32_t* kind) = 0;
    virtual uint32_t GetState(TFloatingWindowState* state) = 0;
    virtual uint32_t SetState(const TFloatingWindowState* state) = 0;
    virtual uint32_t GetWindow(IWindow** window) = 0;
    virtual uint32_t BringToFront() = 0;
    virtual uint32_t GetBehavior(IFloatingWindowBehavior** behavior) = 0;
    virtual uint32_t Close() = 0;
};

class IDocumentWindowCreator
{
public:
    virtual IDocumentWindowBehavior* Create(IDocumentWindow* window, uint32_t* result) = 0;
};
class IModelessDialogCreator
{
public:
    virtual IModelessDialogBehavior* Create(IModelessDialog* window, uint32_t* result) = 0;
};
class IModalDialogCreator
{
public:
    virtual IModalDialogBehavior* Create(IModalDialog* window, uint32_t* result) = 0;
};
class IFloatingWindowCreator
{
public:
    virtual IFloatingWindowBehavior* Create(IFloatingWindow* window, uint32_t* result) = 0;
};

// ---- The application ----

class ISkarvRunBehavior : public CLibraryOwned
{
public:
    virtual uint32_t Startup() = 0;
    virtual uint32_t Shutdown() = 0;
    virtual uint32_t QuitRequested() = 0;
    virtual uint32_t OpenApplication(int32_t launchCode) = 0;
    virtual uint32_t OpenDocuments(const char* const* urls, uint32_t count) = 0;
    virtual uint32_t Reserved5() = 0;
    virtual uint32_t UpdateMenus(IMenu* menu) = 0;
    virtual uint32_t DoCommand(const TCommandEvent* event, uint32_t* handled) = 0;
    virtual uint32_t GetCommandStatus(uint32_t command, uint32_t* flag) = 0;
    virtual uint32_t Idle(uint64_t* delay) = 0;
    virtual uint32_t BeginDraw(IDrawTools* tools) = 0;
    virtual uint32_t EndDraw(IDrawTools* tools) = 0;
    virtual uint32_t ActivationChanged(uint32_t state) = 0; // 1 activated, 2 deactivated
    virtual uint32_t SystemSettingsChanged() = 0;
    virtual uint32_t Reserved14() = 0;
    virtual uint32_t Reserved15() = 0;
    virtual uint32_t PostedMessage(int32_t message, uint64_t value) = 0;
    virtual void ReportResult(uint32_t code) = 0;
    virtual ~ISkarvRunBehavior() = default;
};

// Launch codes of OpenApplication.
enum : int32_t { kLaunchPlain = 5000, kLaunchOpenDialog = 5003 };

// What a kit control (platform/controls) attached to a view reports: the
// notifications it sends its parent (WM_COMMAND, WM_NOTIFY, WM_HSCROLL,
// WM_VSCROLL), and every message sent to the control itself, which the
// callback passes on to previous unless it takes it.
class IWinNativeControlCallback
{
public:
    virtual uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM lParam,
                                  NSControls::LRESULT* result) = 0;
    virtual uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                                    NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                                    NSControls::LRESULT* result) = 0;
};

// A control's place in its view's window; released (deleted) before the control is destroyed.
class INativeControlAttachment : public CLibraryOwned
{
public:
    virtual ~INativeControlAttachment() = default;
};

class INativeImageFactory
{
public:
    virtual uint64_t GetNativeIcon(IIcon* icon, uint32_t size, uint32_t* result) = 0;
    // An icon made from two native icon handles (small, large; one may be 0). The handles here are
    // those GetNativeIcon gives, which stay their icons' own: the new icon copies the picture.
    virtual IIcon* CreateIconFromNativeIcons(uint64_t smallIcon, uint64_t largeIcon, uint64_t reserved1,
                                             uint64_t reserved2, uint32_t* result) = 0;
    virtual uint64_t GetThemeHandle(const char16_t* className, uint32_t* result) = 0;
    virtual uint32_t GetIconImage(IIcon* icon, uint32_t size, PixelSurface* image) = 0;
    // Registers a kit control (its HWND as the handle) with the view's window: the window draws
    // it over the view, gives it the mouse, the keys while its view has the focus, timers and
    // the clipboard, and routes its messages through the callback.
    virtual INativeControlAttachment* AttachNativeControl(uint64_t control, IWinNativeControlCallback* callback,
                                                          IView* view, uint32_t* result) = 0;
};

class ISkarv
{
public:
    virtual uint32_t Run(ISkarvRunBehavior* behavior, const TRunRecord* record) = 0;
    virtual uint32_t GetRunBehavior(ISkarvRunBehavior** behavior) = 0;
    virtual uint32_t Quit() = 0;
    virtual uint32_t CancelQuit() = 0;
    virtual uint32_t CloseAllWindows(uint32_t* cancelled) = 0;
    virtual uint32_t GetScreenInfo(TScreenInfo* info) = 0;
    // Whether the clipboard holds data of the format ("utxt" for text); the data
    // itself comes from GetClipboardText and GetClipboardBytes.
    virtual uint32_t GetClipboardData(const char* format, uint32_t* available) = 0;
    // The library owns the supplier from the call on, also when it refuses the call.
    virtual uint32_t SetClipboardData(const char16_t* const* formatNames, uint32_t count,
                                      IClipboardSupplier* supplier) = 0;
    virtual uint32_t GetText(const char* key, ITextGetter* getter) = 0;
    virtual uint32_t GetCurrentEventValue(uint64_t* value) = 0;
    virtual IIcon* GetStandardIcon(uint32_t id, uint32_t* result) = 0;
    virtual IIcon* CreateIconFromFile(const char* url, uint32_t* result) = 0;
    virtual IIcon* CreateIconFromResource(const char* key, uint32_t* result) = 0;
    // RGBA rows, 4 bytes a pixel.
    virtual IIcon* CreateIconFromImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t* result) = 0;
    // Pointer position relative to the window's content (global with a null window).
    virtual uint32_t GetEventState(TEventState* state, IWindow* window) = 0;
    virtual uint32_t SetCursor(ICursor* cursor) = 0;
    virtual uint32_t UpdateCursor() = 0;
    virtual uint32_t BeginMouseCapture(IMouseCapture* capture, IWindow* window, IView* view) = 0;
    virtual uint32_t EndMouseCapture() = 0;
    virtual uint32_t IsMouseCaptured(uint32_t* captured) = 0;
    virtual uint32_t TrackMouseDown(IWindow* window, const TMouseEvent* event, uint32_t* answer) = 0;
    virtual uint32_t AddModifierKeyListener(IModifierKeyListener* listener) = 0;
    virtual uint32_t RemoveModifierKeyListener(IModifierKeyListener* listener) = 0;
    virtual uint32_t RegisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback) = 0;
    virtual uint32_t UnregisterKeyUpCallback(const TKeyRecord* combination, IKeyUpCallback* callback) = 0;
    // Copies a resource of the program's resources (key "TYPE/id").
    virtual uint32_t LoadResourceObject(const char* key, void* buffer, uint64_t capacity, uint64_t* size) = 0;
    virtual ICursor* CreateCursor(uint32_t id, uint32_t* result) = 0;
    virtual uint32_t PumpEvents() = 0;
    virtual uint32_t IdleScheduleChanged() = 0;
    virtual uint32_t GetModifierMask(const uint32_t* modifierId, uint32_t* mask) = 0;
    virtual uint32_t KeySpecsEqual(const TKeyRecord* a, const TKeyRecord* b, uint32_t* equal) = 0;
    virtual uint32_t KeyEventMatches(const TKeyEvent* event, const TKeyRecord* key, const TKeySpec* spec,
                                     uint32_t* matches) = 0;
    virtual uint32_t UpdateMenus() = 0;
    virtual uint32_t PopupMenuInRect(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint anchor,
                                     uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen, TIntRect rect) = 0;
    virtual uint32_t PopupMenuAtPoint(const TMenuItem* items, uint32_t count, IWindow* window, TIntPoint point,
                                      uint32_t mode, uint16_t* chosenIndex, uint32_t* chosen) = 0;
    virtual uint32_t EnumerateWindows(IWindowGetter* getter) = 0;
    virtual uint32_t CreateDocumentWindow(IDocumentWindowCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result) = 0;
    virtual uint32_t EnumerateDocumentWindows(IDocumentWindowGetter* getter) = 0;
    virtual uint32_t CreateModelessDialog(IModelessDialogCreator* creator, uint32_t style, uint32_t flag,
                                          uint32_t* result) = 0;
    virtual uint32_t EnumerateModelessDialogs(IModelessDialogGetter* getter) = 0;
    // Creates the dialog and runs a nested loop until it has closed.
    virtual uint32_t RunModalDialog(IModalDialogCreator* creator, uint64_t parent, uint32_t flag, int32_t value,
                                    uint32_t* result) = 0;
    virtual uint32_t EnumerateModalDialogs(IModalDialogGetter* getter) = 0;
    virtual uint32_t EnumerateFloatingWindows(IFloatingWindowGetter* getter) = 0;
    virtual uint32_t ShowAlert(IWindow* window, uint32_t mode, const TAlertSpec* spec, IAlertListener* listener) = 0;
    virtual IView* CreateView(IViewCreator* creator, IView* parent, const char* name, uint32_t* result) = 0;
    virtual uint32_t InvalidateRect(IView* view, TIntRect rect) = 0;
    virtual uint32_t ShowSaveAsDialog(ISaveAsDialogListener* listener, uint32_t dialogKey, uint64_t parent,
                                      uint32_t mode, const char16_t* defaultName, const TFileTypeDescription* types,
                                      uint32_t typeCount, const char16_t* title) = 0;
    virtual uint32_t ShowOpenDialog(IOpenDialogListener* listener, uint32_t dialogKey, uint64_t parent, uint32_t mode,
                                    uint32_t allowMultiple, const TFileTypeDescription* types, uint32_t typeCount,
                                    const char16_t* title, uint64_t reserved) = 0;
    virtual uint32_t ShowDirectoryChooser(IDirectoryChooserDialogListener* listener, uint32_t dialogKey,
                                          uint64_t parent, uint32_t mode, const char16_t* title) = 0;
    virtual uint32_t ShowSaveChangesDialog(ISaveChangesDialogListener* listener, uint64_t parent, uint32_t mode,
                                           const char16_t* documentName, uint32_t flags) = 0;
    virtual uint32_t DrawView(IView* view, IDrawTools* tools) = 0;
    virtual uint32_t PostMessage(int32_t message, uint64_t value) = 0;
    virtual uint32_t GetNativeImageFactory(INativeImageFactory** factory) = 0;

    // Opens a modal dialog application-modal and returns at once; the caller
    // services it with PumpEvents until it closes (progress windows).
    virtual uint32_t OpenModalDialog(IModalDialogCreator* creator, uint32_t* result) = 0;
    virtual uint32_t CreateFloatingWindow(IFloatingWindowCreator* creator, uint32_t style, uint32_t* result) = 0;
    // Calls the listener every interval ms (once when repeat is 0) from the loop.
    virtual uint32_t StartTimer(ITimerListener* listener, uint32_t intervalMs, uint32_t repeat, uint32_t* timerId) = 0;
    virtual uint32_t StopTimer(uint32_t timerId) = 0;
    virtual uint32_t SetResourceProvider(IResourceProvider* provider) = 0;
    // Text clipboard read: UTF-16 text, bounded; truncated flag set when cut.
    virtual uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length) = 0;
    // A private in-process format: copies at most capacity bytes.
    virtual uint32_t GetClipboardBytes(const char16_t* formatName, void* buffer, uint64_t capacity, uint64_t* size) = 0;
    virtual uint32_t Beep() = 0;
    virtual uint32_t GetMilliseconds(uint64_t* now) = 0;

    virtual void Delete(uint32_t flag) = 0;
};

} // namespace NSSkarv
