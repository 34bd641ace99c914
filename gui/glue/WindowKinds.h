#pragma once
// The four window kinds: each is a CABCWindow and the behaviour the library calls for it.
// The library creates the window through a creator (WindowCreators.h), owns it through its
// behaviour and deletes it (memory through Skarv_Delete) when the native window goes.
#include "gui/glue/CABCWindow.h"

#include <cstdint>
#include <string>

namespace NSSkarvGlue {

// The handlers every kind offers, with their defaults; behaviour calls reach them behind barriers.
template <class TBehavior, class TKind, class TState>
class CKindWindow : public CABCWindow, public TBehavior
{
public:
    using TKindObject = TKind;
    using TStateRecord = TState;

    ~CKindWindow() override { fKind = nullptr; }

    void Close() override;

    virtual void OnResized(const void* first, const NSSkarv::TIntPoint& size);
    virtual void OnPlacementChanged(const void* first, const void* placement);
    virtual void OnNoticeA(bool value);
    virtual bool HandleKey(const NSSkarv::TKeyEvent* event);
    virtual void OnNoticeB(bool value);
    virtual void UpdateMenus(NSSkarv::IMenu* menu);
    virtual bool HandleCommand(const NSSkarv::TCommandEvent& event);
    virtual bool OnQuery();
    // The default closes the window; reason 1 is a close while the application quits.
    virtual void OnCloseRequest(uint32_t reason);

    TKind* GetKindObject() const { return fKind; }
    static bool HasKindObject(const CKindWindow* window) { return window && window->fKind; }
    // Zeroes the record, then reads it.
    void GetWindowState(TState& state) const;
    void SetWindowState(const TState& state);
    void BringToFront();
    // Reads the state, replaces the title (at most 1023 units) and writes it back.
    void SetTitle(const std::u16string& title);

    // ---- The behaviour the library calls
    uint32_t WindowResized(const void* first, const NSSkarv::TIntPoint* contentSize) override;
    uint32_t WindowPlacementChanged(const void* first, const void* placement) override;
    uint32_t WindowNoticeA(uint32_t value) override;
    uint32_t WindowKey(const NSSkarv::TKeyEvent* event, uint32_t* handled) override;
    uint32_t WindowNoticeB(uint32_t value) override;
    uint32_t WindowUpdateMenus(NSSkarv::IMenu* menu) override;
    uint32_t WindowCommand(const NSSkarv::TCommandEvent* event, uint32_t* handled) override;
    uint32_t WindowQuery(uint32_t* answer) override;
    uint32_t WindowCloseRequest(uint32_t reason) override;

protected:
    explicit CKindWindow(TKind* kind);

    // The document window answers a failed notice B with its code, the other kinds report it.
    virtual bool NoticeBUsesCodeBarrier() const { return false; }

private:
    static NSSkarv::IWindow* WindowOf(TKind* kind);

    TKind* fKind;
};

class CABCDocumentWindow
    : public CKindWindow<NSSkarv::IDocumentWindowBehavior, NSSkarv::IDocumentWindow, NSSkarv::TDocumentWindowState>
{
public:
    // Keeps the position the library chose and takes the content size and title.
    CABCDocumentWindow(NSSkarv::IDocumentWindow* kind, NSSkarv::TIntPoint contentSize, std::u16string title);
    uint64_t GetDialogParent() const;

protected:
    bool NoticeBUsesCodeBarrier() const override { return true; }
};

class CABCModelessDialog
    : public CKindWindow<NSSkarv::IModelessDialogBehavior, NSSkarv::IModelessDialog, NSSkarv::TModelessDialogState>
{
public:
    // A fixed content size, centred on the frontmost modal dialog, document window or main monitor.
    CABCModelessDialog(NSSkarv::IModelessDialog* kind, NSSkarv::TIntPoint contentSize, std::u16string title);
    uint64_t GetDialogParent() const;
};

class CABCModalDialog
    : public CKindWindow<NSSkarv::IModalDialogBehavior, NSSkarv::IModalDialog, NSSkarv::TModalDialogState>
{
public:
    CABCModalDialog(NSSkarv::IModalDialog* kind, NSSkarv::TIntPoint contentSize, std::u16string title);
    ~CABCModalDialog() override;
    uint64_t GetDialogParent() const;
};

class CABCFloatingWindow
    : public CKindWindow<NSSkarv::IFloatingWindowBehavior, NSSkarv::IFloatingWindow, NSSkarv::TFloatingWindowState>
{
public:
    // Placed like a dialog, then moved so that its top-left corner is at position.
    CABCFloatingWindow(NSSkarv::IFloatingWindow* kind, NSSkarv::TIntPoint contentSize, NSSkarv::TIntPoint position,
                       std::u16string title);
};

// Living modal-dialog objects.
int32_t GetOpenModalDialogCount();

// The program objects of the library's document windows, in its order.
std::vector<CABCDocumentWindow*> GetDocumentWindowObjects();
// The document windows of the window list (CABCWindow.h), in its order.
std::vector<CABCDocumentWindow*> GetWindowListDocumentWindows();

} // namespace NSSkarvGlue
