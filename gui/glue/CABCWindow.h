#pragma once
// The base of every window the program shows. The library owns the native window; the program
// object keeps its IWindow, wraps its content view and is found from the IWindow in a
// process-wide map. The four kinds derive from it (WindowKinds.h).
#include "framework/CRect.h"
#include "platform/skarv/Skarv.h"

#include <memory>
#include <vector>

namespace NSSkarvGlue {

class CABCView;

class CABCWindow
{
public:
    virtual ~CABCWindow();
    CABCWindow(const CABCWindow&) = delete;
    CABCWindow& operator=(const CABCWindow&) = delete;

    // Asks the library to close the window; it deletes the window object when the native one goes.
    virtual void Close() = 0;

    NSSkarv::IWindow* GetIWindow() const { return fWindow; }
    // The program view of the window's content; the range error "Unknown IView instance" if none.
    CABCView* GetContentView() const;
    // Null when the library names no focus view or one the program does not know.
    CABCView* GetFocusView() const;
    CABCView* GetSecondaryView() const;
    void SetFocusView(CABCView* view);
    bool AcceptsCommands() const;
    // Global coordinates.
    NSSkarv::TIntRect GetFrame() const;
    NSSkarv::TIntRect FrameToContent(const NSSkarv::TIntRect& frame) const;
    NSSkarv::TIntRect ContentToFrame(const NSSkarv::TIntRect& content) const;
    // The library's view list (the keyboard-focus order).
    std::vector<NSSkarv::IView*> GetViewList() const;
    void SetViewList(std::vector<NSSkarv::IView*> views);
    // The native window's handle (the parent of its native controls), whether it is the active
    // window, and making it so.
    uint64_t GetNativeWindow() const;
    bool IsActive() const;
    void Activate();

protected:
    explicit CABCWindow(NSSkarv::IWindow* window);

private:
    NSSkarv::IWindow* fWindow;
    std::shared_ptr<CABCView> fContentView;
};

// Throws the range error "Unknown IWindow instance" for a window no program object registered.
CABCWindow* WindowFromIWindow(NSSkarv::IWindow* window);
// The same, but null for a null window.
CABCWindow* FindWindowFromIWindow(NSSkarv::IWindow* window);
std::vector<CABCWindow*> GetWindowObjects();

// A process-wide list of windows, apart from the library's: append, test, remove the first
// occurrence (order kept). Its document windows are collected in WindowKinds.h.
void AddToWindowList(CABCWindow* window);
bool IsInWindowList(const CABCWindow* window);
void RemoveFromWindowList(const CABCWindow* window);
const std::vector<CABCWindow*>& GetWindowList();

// Window-local (content) and global coordinates; float values are truncated first.
NSSkarv::TIntPoint LocalToGlobal(const CABCWindow* window, const NSSkarv::TIntPoint& point);
NSSkarv::TIntPoint GlobalToLocal(const CABCWindow* window, const NSSkarv::TIntPoint& point);
NSSkarv::TIntRect LocalToGlobal(const CABCWindow* window, const NSSkarv::TIntRect& rect);
NSSkarv::TIntRect GlobalToLocal(const CABCWindow* window, const NSSkarv::TIntRect& rect);
NSTrasko::CGlobalPoint LocalToGlobal(const CABCWindow* window, const NSTrasko::CPoint& point);
NSTrasko::CPoint GlobalToLocal(const CABCWindow* window, const NSTrasko::CGlobalPoint& point);
NSTrasko::CGlobalRect LocalToGlobal(const CABCWindow* window, const NSTrasko::CRect& rect);
NSTrasko::CRect GlobalToLocal(const CABCWindow* window, const NSTrasko::CGlobalRect& rect);

} // namespace NSSkarvGlue
