#pragma once
// The base of every view the program draws or handles itself, paired with one native view of
// the window library. Coordinates are those of the window's content; values handed to the
// library are truncated toward zero.
#include "framework/CRect.h"
#include "platform/skarv/Skarv.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSSkarvGlue {

class CABCWindow;
class CViewBehaviorProxy;

class CABCView : public std::enable_shared_from_this<CABCView>
{
public:
    // A new native view under the parent's, with the frame; the owner hands the finished
    // object to AdoptView.
    CABCView(CABCView* parent, const NSTrasko::CRect& frame, const std::string& name);
    // Wraps a native view the library made (a window's content view): never called back, and
    // its native view stays the library's.
    explicit CABCView(NSSkarv::IView* view);
    virtual ~CABCView();
    CABCView(const CABCView&) = delete;
    CABCView& operator=(const CABCView&) = delete;

    // From now on the library's call-backs reach the virtual operations below.
    void ConnectBehavior();
    // Ends a view and its native view; the only way a connected view ends.
    static void DeleteView(CABCView* view);

    NSSkarv::IView* GetIView() const { return fView; }
    CViewBehaviorProxy* GetProxy() const { return fProxy; }

    // ---- State and frame
    uint32_t GetStateFlags() const;
    void SetStateFlags(uint32_t flags);
    void SetVisible(bool visible);
    bool IsStateFlag2Set() const;
    NSTrasko::CRect GetBounds() const;
    // Writes the truncated frame (right at least left, bottom at least top) unless it is unchanged.
    void SetBounds(const NSTrasko::CRect& frame);
    enum EMoveResult : uint32_t { kUnchanged = 0, kMoved = 1, kResized = 2 };
    uint32_t MoveAndResize(const NSTrasko::CRect& frame);
    bool MoveTo(const NSTrasko::CPointBase& topLeft);
    void MoveBy(int32_t dx, int32_t dy);
    uint32_t GetStateAttributeA() const;
    uint32_t GetStateAttributeB() const;
    uint32_t GetStateAttributeC() const;
    void SetStateAttributeA(uint32_t value);
    void SetStateAttributeB(uint32_t value);
    void SetStateAttributeC(uint32_t value);

    // ---- Drawing requests
    void InvalidateRect(const NSTrasko::CRect& rect);
    void Invalidate();
    // The four bands of a frame of width w inside r: left, top, right, bottom.
    void InvalidateFrameBands(const NSTrasko::CRect& r, float w);

    // ---- Window, parent, focus and names
    CABCWindow* GetWindow() const;
    CABCView* GetParentView() const;
    bool IsEnabled() const;
    void MakeFocus();
    bool IsFocus(bool secondary, bool includeDescendants) const;
    std::string GetName() const;
    std::u16string GetToolTip() const;
    // More than 1023 characters are refused with 12002 before the library is asked.
    void SetToolTip(const std::u16string& text);

    // ---- Events and commands
    NSSkarv::TEventState GetEventState() const;
    void SendCommand(uint32_t command, const uint64_t* modifiers = nullptr);
    // Lets the library follow a press: 90 or 91 (drag), 92 (click) or 93 (nothing to follow).
    uint32_t TrackMouseDown(const NSSkarv::TMouseEvent* event);

    // ---- Popup menus (ViewBridge.cpp): true when the user chose an item, its index in chosenIndex.
    // At a window-local point, shown without key equivalents.
    bool PopupMenuAtPoint(const NSTrasko::CPointBase& point, bool leftButton,
                          const std::vector<NSSkarv::TMenuItem>& items, uint16_t& chosenIndex);
    // Anchored at the rectangle's bottom-left corner.
    bool PopupMenuInRect(const NSTrasko::CRect& rect, bool leftButton, const std::vector<NSSkarv::TMenuItem>& items,
                         uint16_t& chosenIndex);
    bool PopupMenuAtPointInRect(const NSTrasko::CPointBase& point, bool leftButton,
                                const std::vector<NSSkarv::TMenuItem>& items, uint16_t& chosenIndex);

    // ---- The view tree (ViewQueries.cpp)
    // Program views from this one down whose mouse rectangles hold the point, a view before its
    // descendants; nothing when the point lies outside this view's frame.
    std::vector<CABCView*> GetViewsAt(const NSTrasko::CPoint& point) const;
    // The program view of each child in the library's order; null for a child no program view holds.
    std::vector<CABCView*> GetSubviews() const;
    // From the parent up, the first view with state flag 2; null when none has it.
    CABCView* FindAncestorWithStateFlag2() const;
    // Cuts the rectangle to the bounds of each ancestor; false as soon as nothing is left.
    bool ClipToAncestors(NSTrasko::CRect& rect) const;
    NSTrasko::CGlobalPoint LocalToGlobal(const NSTrasko::CPoint& point) const;
    NSTrasko::CGlobalRect LocalToGlobal(const NSTrasko::CRect& rect) const;
    NSTrasko::CPoint GlobalToLocal(const NSTrasko::CGlobalPoint& point) const;
    NSTrasko::CRect GlobalToLocal(const NSTrasko::CGlobalRect& rect) const;
    // Into the other view's window coordinates (unchanged within one window).
    NSTrasko::CPoint ConvertToView(const NSTrasko::CPoint& point, const CABCView* to) const;
    NSTrasko::CRect ConvertToView(const NSTrasko::CRect& rect, const CABCView* to) const;
    void SetViewList(const std::vector<CABCView*>& views);
    // Appends this view to its window's view list (the keyboard-focus order) unless it is in it.
    void AddToWindowViewList();
    bool IsProxyAlive() const;
    // A native view with a parent, and a proxy (if any) that points back here.
    bool IsIntact() const;

    // ---- Call-backs (through the behaviour proxy); the defaults do nothing and handle nothing.
    virtual void Draw(NSSkarv::IDrawTools* tools);
    virtual void DrawOverlay(NSSkarv::IDrawTools* tools);
    virtual void Moved(int32_t dx, int32_t dy);
    virtual void EnabledChanged(bool enabled);
    virtual void FocusChanged(bool focused);
    virtual bool MouseEvent(const NSSkarv::TMouseEvent* event);
    virtual std::vector<NSTrasko::CRect> GetMouseRects();
    virtual bool MouseWheel(const NSSkarv::TWheelEvent* event);
    virtual bool MouseMoved(const NSSkarv::TMouseMotionEvent* event, uint32_t code);
    virtual void MouseOverChanged(bool inside);
    virtual bool GetCursor(const NSSkarv::TMouseMotionEvent* event, uint32_t code, NSSkarv::ICursor*& cursor);
    virtual bool HandleKey(const NSSkarv::TKeyEvent* event);
    virtual void OnNotice(uint64_t value);
    virtual bool HandleCommand(const NSSkarv::TCommandEvent& event);
    virtual void GetNativeControl(uint64_t& handle);

private:
    NSSkarv::TViewState ReadState() const;
    void WriteState(const NSSkarv::TViewState& state);

    CViewBehaviorProxy* fProxy{nullptr};
    NSSkarv::IView* fView{nullptr};
    bool fConnected{false};
};

// Ends views held by shared pointers.
struct CABCView_Releaser
{
    void operator()(CABCView* view) const;
};

// ---- The view map: native view to program view
void RegisterView(CABCView* view, NSSkarv::IView* native);
void UnregisterView(NSSkarv::IView* native);
// Null for a null or unknown native view.
CABCView* FindView(NSSkarv::IView* native);
// Throws the range error "Unknown IView instance" for a null or unknown native view.
CABCView* ViewFromIView(NSSkarv::IView* native);

std::shared_ptr<CABCView> WrapNativeView(NSSkarv::IView* view);

// Takes a new view into service: connects it and puts it into a shared pointer; a failure on
// the way ends the view before the exception goes on.
template <class TView>
std::shared_ptr<TView> AdoptView(TView* view)
{
    try {
        view->ConnectBehavior();
        return std::shared_ptr<TView>(view, CABCView_Releaser());
    } catch (...) {
        CABCView::DeleteView(view);
        throw;
    }
}

} // namespace NSSkarvGlue
