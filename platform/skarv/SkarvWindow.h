#pragma once

// Windows: one object serves whichever of the four kinds a window is, or one
// of the library's small windows; the list of windows front to back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skarv/Skarv.h"
#include "platform/skarv/SkarvMenuBar.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

class CSkarvImpl;
class CViewImpl;
class CDrawTools;
class CSmallWindow;
class CNativeAttachment;

enum class EWindowKind { kDocument, kModeless, kModal, kFloating, kSmall };

class CWindowImpl final : public IWindow,
                          public IDocumentWindow,
                          public IModelessDialog,
                          public IModalDialog,
                          public IFloatingWindow,
                          public std::enable_shared_from_this<CWindowImpl>
{
public:
    CWindowImpl(CSkarvImpl& skarv, EWindowKind kind, const TIntRect& content);
    ~CWindowImpl();
    CWindowImpl(const CWindowImpl&) = delete;
    CWindowImpl& operator=(const CWindowImpl&) = delete;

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

    // The kind objects.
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

    // Holds the window alive across a call-back that may close it (null while it goes).
    std::shared_ptr<CWindowImpl> Keep() { return weak_from_this().lock(); }
    // The program's window object goes, then what is left of the views.
    void Teardown();

    TIntRect Insets() const;
    void SetContentRect(const TIntRect& content);
    int32_t Width() const { return fContent.right - fContent.left; }
    int32_t Height() const { return fContent.bottom - fContent.top; }
    PixelSurface Surface();
    PixelSurface MenuSurface();
    void Invalidate(const TIntRect& rect);
    void InvalidateAll();
    bool HasMenuBar() const { return fKind == EWindowKind::kDocument; }
    bool IsSmall() const { return fKind == EWindowKind::kSmall; }
    bool NeedsPaint() const { return !fDirty.rects.empty() || fMenuBarDirty; }
    // Redraws what is dirty and shows the window.
    void Paint();
    uint64_t KindValue() const;
    // Moves the focus to view (null: none), telling both views; control, one of the view's kit
    // controls, takes it within the view (else the one the view names, else its first).
    void MoveFocus(CViewImpl* view, CNativeAttachment* control = nullptr);
    // The kit control of a view that gained or lost the keyboard focus with it.
    void TellControls(CViewImpl* view, bool gained, CNativeAttachment* control = nullptr);
    // The kit control that has the keyboard focus: one of the focused view's (a view may hold
    // several, the buttons of a radio group), or null.
    CNativeAttachment* FocusedControl() const;

    CSkarvImpl& fSkarv;
    const EWindowKind fKind;
    std::unique_ptr<IWindowBehaviorBase> fBehavior;
    std::shared_ptr<CSmallWindow> fSmall;
    TDocumentWindowState fState{};
    TIntRect fContent{}; // global content rectangle
    CViewImpl* fContentView{nullptr};
    CViewImpl* fFocus{nullptr};
    CNativeAttachment* fFocusControl{nullptr}; // within fFocus
    CViewImpl* fSecondary{nullptr};
    std::vector<CViewImpl*> fFocusOrder;
    NSSurface::TRegion fDirty;
    std::vector<TIntRect> fLastPainted;
    CMenuBar fMenuBar;
    bool fMenuBarDirty{true};
    uint64_t fNative{0};
    bool fClosed{false};
    bool fAppModal{false};
    // A modal dialog opened without a loop of its own (OpenModalDialog): the work that opened it
    // runs on and closes it; it hears of a quit request itself.
    bool fModalWithoutLoop{false};
    // Kit controls attached to views of this window, in attaching order (the last is on top).
    std::vector<CNativeAttachment*> fControls;
    CNativeAttachment* fControlCapture{nullptr};

private:
    void ResizeSurface(int32_t width, int32_t height);
    void PaintViewTree(CViewImpl* view, CDrawTools& tools, const NSSurface::TRegion& area);

    std::vector<uint32_t> fPixels;
    std::vector<uint32_t> fMenuPixels;
};

// The windows front to back; the list owns them.
class CWindowList
{
public:
    explicit CWindowList(CSkarvImpl& skarv) : fSkarv(skarv) {}

    CWindowImpl* Find(IWindow* window) const;
    // A window by its kind object's or its IWindow's value (dialog parents).
    CWindowImpl* FindByValue(uint64_t value) const;
    CWindowImpl* Active() const { return fWindows.empty() ? nullptr : fWindows.front().get(); }
    CWindowImpl* TopModal() const;
    // While a modal window is up only it (and what was opened above it) takes input.
    bool InputAllowed(const CWindowImpl* window) const;
    bool Empty() const { return fWindows.empty(); }
    size_t Count() const { return fWindows.size(); }
    // A copy to walk while call-backs open and close windows.
    std::vector<std::shared_ptr<CWindowImpl>> Snapshot() const { return fWindows; }

    // Makes a window of a kind the program creates; create makes its behaviour.
    uint32_t Create(EWindowKind kind, const std::function<IWindowBehaviorBase*(CWindowImpl*, uint32_t*)>& create,
                    std::shared_ptr<CWindowImpl>& made);
    std::shared_ptr<CWindowImpl> OpenSmall(std::shared_ptr<CSmallWindow> ui, const TIntRect& content, bool decorated);
    // Takes the window off the screen and out of the list; it goes once no call-back of it runs.
    void Close(CWindowImpl* window);
    void CloseAll();
    // A modal window stays above whatever is brought forward.
    void BringToFront(CWindowImpl* window);

    // The program's windows for the enumerations (kinds as asked, small windows never, nor a
    // window whose creator has not returned yet: it is no window of the program's so far).
    template <class TKind, class TGetter>
    uint32_t Enumerate(TGetter* getter, bool all, EWindowKind kind) const
    {
        if (!getter)
            return kSkarvInvalidArgument;
        std::vector<TKind*> list;
        for (const auto& w : fWindows)
            if (!w->fClosed && !w->IsSmall() && w->fBehavior && (all || w->fKind == kind))
                list.push_back(static_cast<TKind*>(w.get()));
        if (list.empty())
            return kSkarvSuccess;
        return getter->Collect(list.data(), uint32_t(list.size()));
    }

private:
    std::shared_ptr<CWindowImpl> Add(EWindowKind kind, const TIntRect& content);
    // Draws again what a closed window's frame covered of the windows below it, and shows them.
    void RedrawUnder(const std::vector<std::shared_ptr<CWindowImpl>>& below, const TIntRect& covered);

    CSkarvImpl& fSkarv;
    std::vector<std::shared_ptr<CWindowImpl>> fWindows;
    bool fClosingAll{false};
};

} // namespace NSSkarvImpl
