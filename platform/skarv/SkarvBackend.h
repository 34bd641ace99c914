#pragma once

// What a backend gives the library: native windows that show a surface,
// input, a clock, cursors, the text clipboard, the screens and the answers to
// the questions only a user can answer. The library does all drawing itself;
// a backend presents pixels, reports events and answers modal requests.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/skarv/SkarvLaunch.h"
#include "platform/skarv/SkarvTypes.h"

namespace NSSkarv {
class ISkarvHeadless;
}

namespace NSSkarvImpl {

class CSkarvImpl;
class CWindowImpl;

struct CInputEvent
{
    enum EType {
        kMouseDown,
        kMouseUp,
        kMouseMove,
        kWheel,
        kKeyDown,
        kKeyUp,
        kModifiers,
        kCloseRequest,
        kQuitRequest,
        kActivate,
        kDeactivate,
        kResize,
        kMenuCommand,
        kExpose,
        kMoved,
        kZoomed,
        kSettingsChanged, // the desktop's screens or regional settings changed
        kDropFiles        // files dropped on a window: fPaths
    };
    EType fType{kMouseMove};
    CWindowImpl* fWindow{nullptr}; // null for application-wide events
    int32_t fX{0};                 // window-local (content) coordinates
    int32_t fY{0};
    uint32_t fButton{0};
    uint32_t fModifiers{0};
    uint32_t fCode{0}; // key code, menu command
    uint32_t fKeypad{0};
    int32_t fDelta{0};
    uint32_t fClicks{1};
    int32_t fWidth{0}; // kResize: new content size
    int32_t fHeight{0};
    std::vector<std::string> fPaths{}; // kDropFiles: the files' paths, at most kMaxDroppedFiles
};

constexpr size_t kMaxDroppedFiles = 1000;

// A question for the user: an alert, a popup menu, a file dialog or the
// save-changes question. The library checks the request before and the
// answer after; a backend only asks.
struct CModalRequest
{
    enum EKind { kAlert, kPopupMenu, kOpen, kSave, kDirectory, kSaveChanges };
    EKind fKind{kAlert};
    NSSkarv::TAlertSpec fAlert{};                      // kAlert
    uint32_t fButtons{0};                              // kAlert: 1..3
    std::vector<NSSkarv::TMenuItem> fItems;            // kPopupMenu
    NSSkarv::TIntPoint fAt{};                          // kPopupMenu: global top-left
    int32_t fCurrent{-1};                              // kPopupMenu: the item highlighted at first
    bool fInMenuBar{false};                            // kPopupMenu: a menu of the menu bar
    std::u16string fTitle;                             // file dialogs
    uint32_t fKey{0};                                  // file dialogs: the caller's key for this dialog
    std::u16string fName;                              // kSave: default name; kSaveChanges: the document
    std::vector<NSSkarv::TFileTypeDescription> fTypes; // kOpen, kSave
    bool fMultiple{false};                             // kOpen
};

struct CModalAnswer
{
    uint32_t fCode{NSSkarv::kSkarvSuccess}; // otherwise no answer could be had
    // kAlert: button 1..3; kPopupMenu: item or -1 (in the menu bar also kPopupPreviousMenu or
    // kPopupNextMenu); kSave: type index;
    // kSaveChanges: 0 save, 1 don't save, 2 cancel.
    int32_t fChoice{-1};
    std::vector<std::string> fUrls; // file dialogs; none: cancelled
};

// A menu of the menu bar closed for its neighbour (Left, Right).
constexpr int32_t kPopupPreviousMenu = -2;
constexpr int32_t kPopupNextMenu = -3;

class CBackend
{
public:
    virtual ~CBackend() = default;
    // Called once the library object exists; the backend may keep it.
    virtual void Attach(CSkarvImpl& skarv) { (void)skarv; }
    virtual uint64_t Now() = 0;

    // A native window for the library window; its content area is width x height.
    virtual uint64_t CreateWindow(CWindowImpl* window, const NSSkarv::TIntRect& content, bool decorated) = 0;
    virtual void DestroyWindow(uint64_t handle) = 0;
    virtual void MoveWindow(uint64_t handle, const NSSkarv::TIntRect& content) = 0;
    virtual void SetTitle(uint64_t handle, const std::u16string& title) = 0;
    virtual void RaiseWindow(uint64_t handle) = 0;
    // Content size limits of a resizable window; 0 = none.
    virtual void SetSizeLimits(uint64_t handle, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                               int32_t maxHeight)
    {
        (void)handle, (void)minWidth, (void)minHeight, (void)maxWidth, (void)maxHeight;
    }
    // Shows the window's pixels: the menu bar strip (may be empty) above the content.
    virtual void Present(uint64_t handle, const PixelSurface& menuBar, const PixelSurface& content) = 0;

    // Waits at most timeoutMs for input and appends it to events; a timeout of
    // 0 never waits. nestDepth counts the nested loops running. Answers false
    // when nothing can ever arrive.
    virtual bool WaitEvents(uint64_t timeoutMs, uint32_t nestDepth, std::vector<CInputEvent>& events) = 0;
    // The loop ran input or a timer.
    virtual void LoopProgressed() {}

    // Asks the user; blocks until answered (nested loops run meanwhile).
    virtual void RunModal(const CModalRequest& request, CModalAnswer& answer) = 0;

    virtual void SetCursor(uint32_t id) = 0;
    virtual bool GetClipboardText(std::u16string& text) = 0;
    virtual void SetClipboardText(const std::u16string& text) = 0;
    // Offers formats other than text (name, bytes) on the desktop clipboard, with the text
    // when given; answers false when the backend keeps them in this process only.
    virtual bool OfferClipboardBytes(const std::vector<std::pair<std::u16string, std::string>>& formats,
                                     const std::u16string* text)
    {
        (void)formats, (void)text;
        return false;
    }
    virtual void GetScreens(NSSkarv::TScreenInfo& info) = 0;
    // The arguments the program was started with, after its name.
    virtual std::vector<std::string> LaunchArguments() { return ReadOwnArguments(); }
    // Rings the desktop's bell, where it has one.
    virtual void Beep() = 0;
    // Shows a tooltip's pixels at a global rectangle, in place of one shown; text is what it says.
    // The window takes no input and no keyboard focus.
    virtual void ShowToolTip(const std::u16string& text, const PixelSurface& pixels, const NSSkarv::TIntRect& at) = 0;
    virtual void HideToolTip() = 0;

    // The test control of a backend that offers one.
    virtual NSSkarv::ISkarvHeadless* TestControl() { return nullptr; }
};

std::unique_ptr<CBackend> MakeHeadlessBackend();
std::unique_ptr<CBackend> MakeSdlBackend(uint32_t& result);

} // namespace NSSkarvImpl
