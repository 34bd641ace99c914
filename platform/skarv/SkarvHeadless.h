#pragma once

// Test control of the headless backend: a virtual clock, injected input,
// scripted answers for every modal request, a call log and readable surfaces.
// Obtained with Skarv_Create("ISkarvHeadless", &result) after the library
// object was made with Skarv_Create("ISkarv/headless", ...) (or "ISkarv" while
// SKARV_BACKEND=headless); it belongs to that library object.
//
// A modal request (alert, file dialog, save-changes question, popup menu)
// with no scripted answer fails with 12003 instead of waiting. Nested loops
// (modal dialogs, TrackMouseDown, OpenModalDialog pumps) that run out of
// queued input ask the idle handler; with none, or when it does nothing, a
// modal dialog loop ends with 12003 and closes the dialog.

#include <cstdint>

#include "platform/skarv/Skarv.h"

namespace NSSkarv {

class IHeadlessIdleHandler
{
public:
    // Called when a nested loop has nothing queued. Answer true after injecting
    // input or closing something; false ends the nested loop with a failure.
    virtual bool NestedLoopIdle(uint32_t depth) = 0;
};

class IHeadlessModalWatcher
{
public:
    // Called as a modal request is asked, before its scripted answer is taken; kind is the
    // operation's name in the call log ("ShowAlert", "PopupMenu", "ShowOpenDialog", ...).
    virtual void ModalAsked(const char* kind) = 0;
};

class ISkarvHeadless
{
public:
    // Input, queued in order; positions are window-local (content) coordinates. A key's code is the
    // character it typed or a named key; a character typed with AltGr carries kModifierAltGr.
    virtual void MouseDown(IWindow* window, int32_t x, int32_t y, uint32_t button = 1, uint32_t modifiers = 0) = 0;
    virtual void MouseUp(IWindow* window, int32_t x, int32_t y, uint32_t button = 1, uint32_t modifiers = 0) = 0;
    virtual void MouseMove(IWindow* window, int32_t x, int32_t y, uint32_t modifiers = 0) = 0;
    virtual void Wheel(IWindow* window, int32_t x, int32_t y, int32_t deltaY, uint32_t modifiers = 0) = 0;
    virtual void KeyDown(IWindow* window, uint32_t code, uint32_t modifiers = 0, uint32_t keypad = 0) = 0;
    virtual void KeyUp(IWindow* window, uint32_t code, uint32_t modifiers = 0, uint32_t keypad = 0) = 0;
    virtual void SetModifiers(uint32_t modifiers) = 0;
    // Chooses a menu bar item of a document window by command id (as a click would).
    virtual void ChooseMenuCommand(IWindow* window, uint32_t command) = 0;
    virtual void RequestClose(IWindow* window) = 0;
    // What a user does to a window's frame: new content size, new content origin (global), zoom.
    virtual void UserResize(IWindow* window, int32_t width, int32_t height) = 0;
    virtual void UserMove(IWindow* window, int32_t left, int32_t top) = 0;
    virtual void UserZoom(IWindow* window, bool zoomed) = 0;
    virtual void SetActive(bool active) = 0;
    // Files dropped on the window (absolute paths), as a desktop drop hands them over.
    virtual void DropFiles(IWindow* window, const char* const* paths, uint32_t count) = 0;

    // Runs the queued input, due timers and idle calls, then redraws what is dirty.
    virtual uint32_t RunPending() = 0;
    // Moves the virtual clock forward, running what falls due on the way.
    virtual uint32_t AdvanceTime(uint64_t milliseconds) = 0;
    virtual uint64_t Now() = 0;

    // Scripted answers, used in order. Buttons are 1..3 (1 = the alert's button 1).
    virtual void ScriptAlert(uint32_t button) = 0;
    virtual void ScriptPopupMenu(int32_t index) = 0;                            // -1 dismisses
    virtual void ScriptOpenDialog(const char* const* urls, uint32_t count) = 0; // count 0 cancels
    virtual void ScriptSaveDialog(const char* url, uint32_t typeIndex) = 0;     // null url cancels
    virtual void ScriptDirectoryChooser(const char* url) = 0;                   // null cancels
    virtual void ScriptSaveChanges(uint32_t choice) = 0;                        // 0 save, 1 don't, 2 cancel
    virtual uint32_t GetUnusedScriptCount() = 0;
    virtual void SetIdleHandler(IHeadlessIdleHandler* handler) = 0;
    // Not owned; null stops the watching.
    virtual void SetModalWatcher(IHeadlessModalWatcher* watcher) = 0;

    // The last alert shown, as the library received it.
    virtual bool GetLastAlert(TAlertSpec* spec) = 0;
    // The items of the last popup menu shown (a menu of the menu bar among them).
    virtual uint32_t GetLastPopupMenu(TMenuItem* items, uint32_t capacity, uint32_t* count) = 0;

    // Call log: one line per library operation, "Name arg arg ...".
    virtual uint32_t GetCallLog(char* buffer, uint64_t capacity, uint64_t* size) = 0;
    virtual void ClearCallLog() = 0;
    // Fails the next call of the named operation with the code.
    virtual void FailNext(const char* operation, uint32_t code) = 0;

    // Surfaces and redraws.
    virtual uint32_t GetSurface(IWindow* window, PixelSurface* surface) = 0;
    // A document window's menu bar as last shown on the screen (valid until the next call of the
    // test control); 12003 before it was ever shown.
    virtual uint32_t GetShownMenuBar(IWindow* window, PixelSurface* surface) = 0;
    virtual uint32_t SavePNG(IWindow* window, const char* path) = 0;
    virtual uint32_t GetDirtyRects(IWindow* window, IRectsGetter* getter) = 0;
    // Rectangles repainted by the most recent redraw of the window.
    virtual uint32_t GetLastPaintedRects(IWindow* window, IRectsGetter* getter) = 0;
    virtual uint32_t GetCursorId(uint32_t* id) = 0;

    // The screens; a change reaches the application as a settings change.
    virtual void SetScreens(const TScreenInfo* info) = 0;
    // The arguments the program counts as started with (after its name); none by default.
    virtual void SetLaunchArguments(const char* const* arguments, uint32_t count) = 0;
    // Use a run behaviour without running the loop (not owned).
    virtual void AttachRunBehavior(ISkarvRunBehavior* behavior) = 0;
    virtual uint32_t GetClipboardText(char16_t* buffer, uint32_t capacity, uint32_t* length) = 0;
    virtual void SetClipboardText(const char16_t* text) = 0;

    // The tooltip shown now: its text, where it lies (global) and its pixels (valid until the next
    // call of the test control). False when none is shown; any pointer may be null.
    virtual bool GetShownToolTip(char16_t* text, uint32_t capacity, TIntRect* at, PixelSurface* pixels) = 0;
    // How often the bell rang.
    virtual uint32_t GetBeepCount() = 0;
};

} // namespace NSSkarv
