/*
 * Implements two drop-down widgets: a button with a menu of items, and a button showing one
 * selected text from a list, either drawn here or left to a COMBOBOX control. For each, a glue
 * object converts the host's records, and an implementation holds the state as the behaviour of a
 * view. A press on a drawn button goes from OnMouseEvent through an events interface to the glue,
 * which asks the host; if the control may act, ShowMenu runs the menu and the choice returns by
 * the same path. Handlers are set last in construction and cleared before the view is destroyed.
 */
#include "libs/tindra/MenuButtons.h"

#include "libs/tindra/InputMethod.h"
#include "libs/tindra/KindSupport.h"
#include "platform/controls/ControlDraw.h"
#include "libs/tindra/MenuItems.h"
#include "libs/tindra/Theme.h"

#include <functional>
#include <optional>

namespace NSViewPackage {

using namespace NSSkarv;
using NSTindra::SLayoutInfo;
using NSTindra::SMenuButtonState;
using NSTindra::SPopupButtonState;

namespace {

// The small downward triangle at the right end of a drop-down button.
void DrawDropDownArrow(IDrawTools* tools, const TIntRect& f, bool held, bool enabled)
{
    // Four rows of 7, 5, 3 and 1 pixels. For a frame {0,0,80,24} the top row starts at x 68, y 10;
    // a held button shifts the triangle by one pixel right and down, in step with its text or
    // icon.
    const int32_t h = f.bottom - f.top;
    const int32_t x0 = held ? f.right - 11 : f.right - 12;
    const int32_t y0 = held ? f.top + h / 2 - 1 : f.top + h / 2 - 2;
    CDeviceContextScope scope(tools);
    const int colour = enabled ? gdi::kColor3DDkShadow : gdi::kColorBtnShadow;
    for (int32_t row = 0; row < 4; ++row)
        NSControls::FillSysColor(scope.DC(), {x0 + row, y0 + row, x0 + 7 - row, y0 + row + 1}, colour);
}

// Shows the items as a popup menu below the frame; the index of the chosen record, if any.
std::optional<int32_t> ShowMenu(IView* view, const std::vector<TMenuItemNode>& items, const TIntRect& frame)
{
    // The menu call wants a flat array, so the tree is counted first to size it. The answer is a
    // position in that array, not in the top-level list.
    const uint32_t n = CountMenuItems(items);
    std::vector<TMenuItem> records(n, TMenuItem{});
    FlattenMenuItems(items, kTopLevel, records.data(), uint64_t(n) * sizeof(TMenuItem));
    uint16_t index = 0xFFFF;
    uint32_t chosen = 0;
    CheckSkarv(GetSkarv()->PopupMenuInRect(records.data(), n, GetViewWindow(view), {frame.left, frame.bottom}, 1,
                                           &index, &chosen, frame));
    // Whether something was picked is told by chosen and not by the index; a menu closed without a
    // choice ends here.
    if (chosen != 1)
        return std::nullopt;
    // Goes through a signed 16-bit value: 3 stays 3, while 0xFFFF becomes -1. Callers that use the
    // result as an index have to test for negatives.
    return int32_t(int16_t(index));
}

// Pressed look and menu open for the time of the menu and of the host's answer to it, undone on
// every way out unless the host ended the button meanwhile (alive turns false with it).
class CMenuLook
{
public:
    // Sets the look before marking the menu open. If setting the look throws, the flag is still
    // false and no destructor runs to undo anything.
    CMenuLook(bool& open, std::shared_ptr<bool> alive, std::function<void(bool, bool)> setLook)
        : fOpen(open), fAlive(std::move(alive)), fSetLook(std::move(setLook))
    {
        fSetLook(true, true);
        fOpen = true;
    }
    // The button's flag is tested first, since both fOpen and the function refer to the button
    // itself and are dangling once it is gone. The shared flag outlives it.
    ~CMenuLook()
    {
        if (!*fAlive)
            return;
        fOpen = false;
        // An exception leaving a destructor would end the program, so a failed redraw is dropped.
        try {
            fSetLook(false, false);
        } catch (...) {}
    }
    // A second copy would undo the look twice. OpenMenuLook can still return one by value, because
    // the object is built directly in the caller's variable.
    CMenuLook(const CMenuLook&) = delete;
    CMenuLook& operator=(const CMenuLook&) = delete;

private:
    bool& fOpen;
    std::shared_ptr<bool> fAlive;
    std::function<void(bool, bool)> fSetLook;
};

// What the drawn drop-down buttons share: hover and press look, mouse rectangle.
class CDropDownBehaviour : public CABCViewBehaviour
{
public:
    using CABCViewBehaviour::CABCViewBehaviour;
    // Reaches a CMenuLook that may still be on the stack below a host call, and keeps it from
    // touching this object.
    ~CDropDownBehaviour() override { *fAlive = false; }

protected:
    CMenuLook OpenMenuLook()
    {
        return CMenuLook(fMenuOpen, fAlive, [this](bool inside, bool held) { SetLook(inside, held); });
    }

    void SetLook(bool inside, bool held)
    {
        // No redraw when nothing changes; hover reports that repeat the same state cost nothing.
        if (inside == fInside && held == fHeld)
            return;
        fInside = inside;
        fHeld = held;
        InvalidateView(GetView(), GetViewFrame(GetView()));
    }
    void OnMouseOverChanged(bool inside) override
    {
        // While the menu is open the pressed look stays, whatever the pointer does. When the menu
        // look ends it clears hover as well, so no old hover is left over.
        if (fMenuOpen)
            return;
        try {
            SetLook(inside, fHeld);
        } catch (...) {}
    }
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        // Slightly smaller than the view: {10,10,90,34} gives {10,11,89,33}.
        const TIntRect r = MouseRectOf(GetViewFrame(GetView()));
        CheckSkarv(getter->AddRects(&r, 1));
    }
    static bool IsLeftDown(const TMouseEvent* event)
    {
        // The second press of a double click arrives as its own kind of event and counts as a
        // press too; otherwise quick clicking would lose every other one.
        return event->fButton == 1 && (event->fKind == kEventMouseDown || event->fKind == kEventMouseDoubleClick);
    }

    bool fInside{false};
    bool fHeld{false};
    bool fMenuOpen{false};
    std::shared_ptr<bool> fAlive{std::make_shared<bool>(true)};
};

// ---------------------------------------------------------------- menu button

struct TMenuButtonState
{
    TIntRect frame{};
    std::u16string title;
    TIconRef icon;
    bool enabled{false};
    bool scaleIcon{false};
    std::u16string toolTip;
};

// Copies the record into a state that owns its strings and a clone of the icon, so the host's
// record is not needed afterwards. The two flags are true for exactly 1.
TMenuButtonState ReadMenuButtonState(const SMenuButtonState& r)
{
    return {RectOf(r.frame),  ReadRecordText(r.title, 1024),  CloneIcon(r.icon), r.enabled == 1,
            r.scaleIcon == 1, ReadRecordText(r.toolTip, 1024)};
}

// Turns the flat records, which name their parents, into a tree. A null array or a count of 0 is
// an empty menu, not an error.
std::vector<TMenuItemNode> ReadItems(const TMenuItem* items, uint32_t count)
{
    std::vector<TMenuItemNode> nodes;
    if (!items || count == 0)
        return nodes;
    uint32_t consumed = 0;
    BuildMenuItemTree(items, uint64_t(count) * sizeof(TMenuItem), kTopLevel, &consumed, nodes);
    return nodes;
}

// What the implementation tells its glue. The protected destructor keeps anyone from deleting the
// glue through this interface.
class IMenuButtonEvents
{
public:
    virtual void FocusGained() = 0;
    virtual uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) = 0;
    virtual void ItemChosen(int32_t index) = 0;

protected:
    ~IMenuButtonEvents() = default;
};

// Shows either an icon or a title, settled at creation by whether an icon was given. Frame,
// enabled flag and tool tip live in the view; icon, title and menu tree live here.
class CMenuButtonViewImplementation final : public CDropDownBehaviour, public NSTindra::ILayoutable
{
public:
    CMenuButtonViewImplementation(IView* view, IMenuButtonEvents* handler, const TMenuButtonState& s,
                                  std::vector<TMenuItemNode> items, uint32_t sizeStyle, uint32_t kind)
        : CDropDownBehaviour(view), fAcceptsFocus(kind == NSTindra::kPopupNative), fIcon(s.icon), fTitle(s.title),
          fIconSizes(GetIconSizes(s.icon.get())), fItems(std::move(items)), fScaleIcon(s.scaleIcon),
          fSizeStyle(sizeStyle)
    {
        SetViewStateFlag(view, kFlagEnabled, s.enabled);
        SetViewStateFlag(view, kFlagTakesMouse, true);
        // The kind matters for the focus alone here; the button is drawn by OnDraw whichever kind
        // was asked for.
        if (fAcceptsFocus)
            SetViewStateFlag(view, kFlagTakesFocus, true);
        // Fetched after the flags above were set, so the write below keeps them.
        TViewState vs = GetViewState(view);
        vs.fAttributeC = kDrawModeSelf;
        vs.fFrame = s.frame;
        SetViewState(view, vs);
        SetToolTip(s.toolTip);
        // Last, so that nothing during construction can call into a glue whose own pointer to this
        // object is not set yet.
        fHandler = handler;
    }

    void ClearHandler() { fHandler = nullptr; }
    const std::vector<TMenuItemNode>& Items() const { return fItems; }

    // Puts a full state together from view and members. SetItems hands it straight back to
    // SetState, which then finds just the menu changed.
    TMenuButtonState State()
    {
        return {GetViewFrame(GetView()),
                fTitle,
                fIcon,
                TestViewStateFlag(GetView(), kFlagEnabled),
                fScaleIcon,
                GetToolTip()};
    }

    // Takes over the differences and collects what has to follow: write for the view's record,
    // redraw for the picture. A null items leaves the menu as it is, otherwise the caller's vector
    // may be moved from.
    void SetState(const TMenuButtonState& next, std::vector<TMenuItemNode>* items)
    {
        TViewState vs = GetViewState(GetView());
        bool redraw = false, write = false;
        if (fIcon) {
            // A button made with an icon keeps showing one; a null icon leaves the current one.
            if (next.icon && !IconsEqual(fIcon.get(), next.icon.get())) {
                fIcon = next.icon;
                // The sizes belong to the icon and OnDraw picks from them, so both have to change
                // together.
                fIconSizes = GetIconSizes(fIcon.get());
                redraw = true;
            }
        } else if (fTitle != next.title) {
            // A button made without an icon follows the title and does not look at next.icon, so
            // it cannot turn into an icon button later.
            fTitle = next.title;
            redraw = true;
        }
        const bool enabled = (vs.fFlags & kFlagEnabled) != 0;
        if (enabled != next.enabled) {
            vs.fFlags = next.enabled ? (vs.fFlags | kFlagEnabled) : (vs.fFlags & ~kFlagEnabled);
            write = true;
        }
        if (fScaleIcon != next.scaleIcon) {
            fScaleIcon = next.scaleIcon;
            redraw = true;
        }
        if (ApplyFrame(GetView(), vs.fFrame, next.frame))
            write = true;
        // The copy was read before the frame was applied. Without this line, writing it for a
        // changed enabled flag would bring the old frame back.
        vs.fFrame = next.frame;
        if (items && !NodeListsEqual(*items, fItems))
            fItems = std::move(*items);
        SetToolTip(next.toolTip);
        if (write)
            SetViewState(GetView(), vs);
        if (redraw)
            InvalidateView(GetView(), next.frame);
    }

    // ---- ILayoutable ----
    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            TViewState vs = GetViewState(GetView());
            const TIntRect next{left, top, right, bottom};
            // Once the frame is applied the record is read afresh, so that only the frame differs
            // from what the view holds at that moment.
            if (ApplyFrame(GetView(), vs.fFrame, next)) {
                vs = GetViewState(GetView());
                vs.fFrame = next;
                SetViewState(GetView(), vs);
            }
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        const TIntRect f = GetViewFrame(GetView());
        const bool enabled = IsViewEnabled(GetView());
        DrawDropDownButtonFrame(tools, f, fInside, fHeld, enabled);
        if (fIcon) {
            // Leaves 18 pixels at the right, where the arrow is drawn, and a small border on the
            // other sides. The rectangle decides the icon's size, not its place.
            const TIntRect iconRect{f.left + 5, f.top + 4, f.right - 18, f.bottom - 4};
            int32_t size = 0, image = 0;
            GetIconSizeForRect(iconRect, fIconSizes, fScaleIcon, &size, &image);
            // Centred in the width that remains after 15 pixels for the arrow. In {0,0,80,24} a 16
            // pixel icon lands at 24, 4, and at 25, 5 while the button is held.
            int32_t x = f.left + (f.right - f.left - 15) / 2 - size / 2;
            int32_t y = f.top + (f.bottom - f.top) / 2 - size / 2;
            if (fHeld)
                ++x, ++y;
            DrawIconInRect(tools, {x, y}, size, fIcon.get(), enabled, false);
        } else {
            DrawButtonText(tools, f, fTitle, true, 2, fSizeStyle, enabled, fHeld);
        }
        DrawDropDownArrow(tools, f, fHeld, enabled);
    }
    void OnMouseEvent(const TMouseEvent* event, uint32_t* handled) override
    {
        *handled = 0;
        if (!fHandler || !IsLeftDown(event))
            return;
        const TIntPoint at{event->fX, event->fY};
        // The host is asked before anything is shown. If it does not let the control act, the
        // event stays unhandled, whereas the popup button below marks it handled.
        if (fHandler->MouseDown(&at, event->fModifiers) != NSTindra::kLetControlAct)
            return;
        // Lives until the method returns, so the button still looks pressed while the host answers
        // the choice.
        CMenuLook look = OpenMenuLook();
        const std::optional<int32_t> chosen = ShowMenu(GetView(), fItems, GetViewFrame(GetView()));
        *handled = 1;
        if (chosen && fHandler)
            fHandler->ItemChosen(*chosen); // the button may be gone after this
    }
    void OnEnabledChanged(uint32_t) override
    {
        // Both flags are cleared on enabling as well as on disabling; hover returns with the next
        // change reported by the mouse.
        fInside = fHeld = false;
        InvalidateView(GetView(), GetViewFrame(GetView()));
    }
    void OnFocusChanged(bool gained) override
    {
        // The loss of focus is not passed on.
        if (gained && fHandler)
            fHandler->FocusGained();
    }

private:
    IMenuButtonEvents* fHandler{nullptr};
    bool fAcceptsFocus;
    TIconRef fIcon;
    std::u16string fTitle;
    std::vector<uint32_t> fIconSizes;
    std::vector<TMenuItemNode> fItems;
    bool fScaleIcon;
    uint32_t fSizeStyle;
};

// Has two sides: the interface the host calls, and the events interface the implementation calls.
// The handler belongs to the host and may be null.
class CMenuButtonViewGlue final : public CFocusKindGlue<NSTindra::IMenuButtonView, CMenuButtonViewImplementation>,
                                  public IMenuButtonEvents
{
public:
    explicit CMenuButtonViewGlue(NSTindra::IMenuButtonViewHandler* handler) : fHostHandler(handler) {}
    void Create(IView* parent, const SMenuButtonState& record, const TMenuItem* items, uint32_t count,
                uint32_t sizeStyle, uint32_t kind, const char* name)
    {
        const TMenuButtonState state = ReadMenuButtonState(record);
        std::vector<TMenuItemNode> nodes = ReadItems(items, count);
        fImpl = CreateKindView<CMenuButtonViewImplementation>(
            parent, name, "CMenuButtonView", [&](void* memory, IView* view) {
                // The nodes are moved into the implementation, so the lambda can serve one call
                // only.
                return new (memory) CMenuButtonViewImplementation(view, this, state, std::move(nodes), sizeStyle, kind);
            });
    }

    uint32_t SetState(const SMenuButtonState* state) override
    {
        return TindraGuard([&] { fImpl->SetState(ReadMenuButtonState(*state), nullptr); });
    }
    uint32_t SetItems(const TMenuItem* items, uint32_t count) override
    {
        return TindraGuard([&] {
            std::vector<TMenuItemNode> nodes = ReadItems(items, count);
            // Sends the current state back unchanged together with the new tree, so one method
            // does the comparing for both kinds of change.
            fImpl->SetState(fImpl->State(), &nodes);
        });
    }
    uint32_t GetState(SMenuButtonState* r) override
    {
        return TindraGuard([&] {
            const TMenuButtonState s = fImpl->State();
            *r = SMenuButtonState{};
            r->frame = FrameOf(s.frame);
            WriteRecordText(r->title, 1024, s.title);
            // Hands out the bare pointer to the icon the button holds, not a clone. It should not
            // be kept past a later SetState, which may replace that icon.
            r->icon = s.icon.get();
            r->enabled = s.enabled ? 1 : 0;
            r->scaleIcon = s.scaleIcon ? 1 : 0;
            WriteRecordText(r->toolTip, 1024, s.toolTip);
        });
    }
    uint32_t GetItemCount(uint32_t* count) override
    {
        return TindraGuard([&] { *count = uint32_t(fImpl->Items().size()); });
    }
    uint32_t GetItems(TMenuItem* buffer, uint32_t byteSize) override
    {
        return TindraGuard([&] {
            // Calculated in 64 bits so that a large count cannot wrap round and pass. The buffer
            // has to be there even if the menu is empty.
            if (uint64_t(CountMenuItems(fImpl->Items())) * sizeof(TMenuItem) > byteSize || !buffer)
                throw std::invalid_argument("bad buffer size");
            FlattenMenuItems(fImpl->Items(), kTopLevel, buffer, byteSize);
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    void FocusGained() override { TellFocusGained(fHostHandler, this); }
    uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) override
    {
        // The answer starts at 0 and the host must write it. With a null handler, or one that
        // writes nothing, the menu stays shut.
        return AskMouseDown(fHostHandler, this, point, modifiers, EMouseDownAnswer::kHostWrites);
    }
    void ItemChosen(int32_t index) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnMenuItemChosen(this, index));
    }

private:
    NSTindra::IMenuButtonViewHandler* fHostHandler;
};

// ---------------------------------------------------------------- popup button

struct TPopupState
{
    // The selection is an index into items and may point past them; the drawn button then shows no
    // text.
    TIntRect frame{-100, -100, 0, -80};
    std::vector<std::u16string> items;
    uint16_t selected{NSTindra::kNoSelection};
    bool enabled{true};
    std::u16string toolTip;
};

// Copies the host's strings. A null entry becomes an empty text instead of being skipped, so that
// the indexes stay those of the host. A null array is accepted when the count is 0.
std::vector<std::u16string> ReadTexts(uint16_t count, const char16_t* const* texts)
{
    std::vector<std::u16string> items;
    if (count && !texts)
        throw std::invalid_argument("no texts");
    for (uint16_t i = 0; i < count; ++i)
        items.push_back(texts[i] ? std::u16string(texts[i]) : std::u16string());
    return items;
}

class IPopupButtonEvents
{
public:
    virtual void FocusGained() = 0;
    virtual uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) = 0;
    virtual void ItemSelected(uint16_t index) = 0;

protected:
    ~IPopupButtonEvents() = default;
};

// One state, two ways to show it, fixed by fNative at creation. The native kind fills a combo box
// and hears of choices in ParentNotify; the drawn kind paints itself and opens a menu in
// OnMouseEvent. Both store the new selection before they tell the host.
class CPopupButtonViewImplementation final : public CDropDownBehaviour,
                                             public IWinNativeControlCallback,
                                             public CFrameLayoutable<CPopupButtonViewImplementation>
{
public:
    CPopupButtonViewImplementation(IView* view, IPopupButtonEvents* handler, const TPopupState& s, uint32_t sizeStyle,
                                   uint32_t kind)
        : CDropDownBehaviour(view), fSizeStyle(sizeStyle), fNative(kind == NSTindra::kPopupNative)
    {
        SetViewFrame(view, s.frame);
        SetViewStateFlag(view, kFlagEnabled, s.enabled);
        // The kinds are opposites here: the combo box takes the focus and gets its mouse input as
        // a window of its own, while the drawn button wants the mouse and takes no focus.
        SetViewStateFlag(view, kFlagTakesFocus, fNative);
        SetViewStateFlag(view, kFlagTakesMouse, !fNative);
        SetDrawMode(fNative ? kDrawModeNative : kDrawModeSelf);
        if (fNative) {
            const uint32_t style = NSControls::WS_CHILD | NSControls::WS_VISIBLE | NSControls::WS_CLIPSIBLINGS |
                                   NSControls::WS_VSCROLL | NSControls::WS_TABSTOP | NSControls::CBS_DROPDOWNLIST;
            fControl.Create(view, this, u"COMBOBOX", u"", style, s.frame);
            NSControls::SendMessage(fControl.Handle(), NSControls::WM_SETFONT,
                                    reinterpret_cast<uintptr_t>(GetDefaultFont(sizeStyle == NSTindra::kSizeScaled)), 0);
            FillList(s);
        }
        // When a constructor throws, the destructor of the same class does not run, so the control
        // is released here before the exception goes on.
        try {
            SetToolTip(s.toolTip);
        } catch (...) {
            fControl.Release();
            throw;
        }
        // The state is stored first and the handler set last; events that come earlier find no
        // handler.
        fState = s;
        fHandler = handler;
    }
    ~CPopupButtonViewImplementation() override
    {
        // Needs the control's handle and therefore stands before the release.
        CloseIMEIfOpen(fControl.Handle());
        fControl.Release();
    }

    void ClearHandler() { fHandler = nullptr; }
    const TPopupState& State() const { return fState; }
    uint32_t LayoutSpacing() const { return 5; }
    bool IsTracking() const { return fMenuOpen; }

    // Compares with the stored state and updates what differs. The host is not told, since it is
    // the one who asked.
    void SetState(const TPopupState& next)
    {
        // A reference, so fState has to keep its values until the last line. That final assignment
        // also settles the frame, whatever a move has done to it in between.
        const TPopupState& old = fState;
        if (!SameRect(old.frame, next.frame)) {
            fControl.MoveTo(next.frame);
            SetViewFrame(GetView(), next.frame);
        }
        if (old.enabled != next.enabled)
            SetViewStateFlag(GetView(), kFlagEnabled, next.enabled);
        if (old.toolTip != next.toolTip)
            SetToolTip(next.toolTip);
        // New items include the selection, because FillList selects as well; the selection needs a
        // step of its own only when the items are the same.
        if (old.items != next.items) {
            if (fNative)
                FillList(next);
            else
                InvalidateView(GetView(), GetViewFrame(GetView()));
        } else if (old.selected != next.selected) {
            if (fNative)
                SelectInList(next.selected);
            else
                InvalidateView(GetView(), GetViewFrame(GetView()));
        }
        fState = next;
    }

    // ---- Kit control messages ----
    uint32_t ParentNotify(uint32_t message, NSControls::WPARAM wParam, NSControls::LPARAM,
                          NSControls::LRESULT* result) override
    {
        *result = 0;
        return SkarvGuard([&] {
            // The notification code sits in the high word of wParam. Other messages to the parent
            // leave the result at 0.
            if (message != NSControls::WM_COMMAND || NSControls::HighWord(wParam) != NSControls::CBN_SELCHANGE)
                return;
            // Asks the combo box for its current index. Its answer of -1 for no selection is cut
            // to 0xFFFF, which is past any list the host can give.
            const auto chosen =
                uint16_t(NSControls::SendMessage(fControl.Handle(), NSControls::CB_GETCURSEL, 0, 0) & 0xFFFF);
            // The combo box has already switched to the new item, so the state follows at once; a
            // host that calls GetState from its handler sees the new index.
            fState.selected = chosen;
            if (fHandler)
                fHandler->ItemSelected(chosen);
        });
    }
    uint32_t ControlMessage(NSControls::HWND control, uint32_t message, NSControls::WPARAM wParam,
                            NSControls::LPARAM lParam, NSControls::WNDPROC previous,
                            NSControls::LRESULT* result) override
    {
        return SkarvGuard([&] {
            // Focus messages are noted and then still go to the combo box. Tab, Return, Escape and
            // F1 go to the parent window instead and stop there, while other keys, such as the
            // arrows, stay with the list.
            if (message == NSControls::WM_SETFOCUS) {
                if (fHandler)
                    fHandler->FocusGained();
                RestoreIME(control);
            } else if (message == NSControls::WM_KILLFOCUS) {
                SaveAndCloseIME(control);
            } else if ((message == NSControls::WM_KEYDOWN || message == NSControls::WM_KEYUP) &&
                       (wParam == NSControls::VK_TAB || wParam == NSControls::VK_RETURN ||
                        wParam == NSControls::VK_ESCAPE || wParam == NSControls::VK_F1)) {
                *result = NSControls::SendToParentWindow(control, message, wParam, lParam);
                return;
            }
            *result = NSControls::CallWindowProc(previous, control, message, wParam, lParam);
        });
    }

protected:
    void OnDraw(IDrawTools* tools) override
    {
        if (fNative)
            return;
        const TIntRect v = GetViewFrame(GetView());
        // The same inset as the mouse rectangle of the base class, so the drawn face and the area
        // that reacts coincide.
        const TIntRect f{v.left, v.top + 1, v.right - 1, v.bottom - 1};
        const bool enabled = IsViewEnabled(GetView());
        DrawDropDownButtonFrame(tools, f, fInside, fHeld, enabled);
        // A selection past the items shows no text.
        if (fState.selected < fState.items.size())
            DrawButtonText(tools, f, fState.items[fState.selected], true, 2, fSizeStyle, enabled, fHeld);
        DrawDropDownArrow(tools, f, fHeld, enabled);
    }
    void OnMouseEvent(const TMouseEvent* event, uint32_t* handled) override
    {
        *handled = 0;
        // Presses on the native kind are the combo box's own business.
        if (fNative || !fHandler || !IsLeftDown(event))
            return;
        const TIntPoint at{event->fX, event->fY};
        if (fHandler->MouseDown(&at, event->fModifiers) != NSTindra::kLetControlAct) {
            *handled = 1;
            return;
        }
        // Built anew for each press, flat and in list order, so the index of the chosen record is
        // also the index of the item. The current selection gets the check mark; with a selection
        // past the items, none does.
        std::vector<TMenuItemNode> nodes;
        for (size_t i = 0; i < fState.items.size(); ++i) {
            TMenuItem record{};
            record.fParentIndex = kTopLevel;
            WriteRecordText(record.fText, 256, fState.items[i]);
            record.fFlags = i == fState.selected ? (kMenuItemChecked | kMenuItemEnabled) : kMenuItemEnabled;
            record.fCommandId = 0xFFFFFFFFu;
            nodes.push_back(NodeFromRecord(record, uint32_t(i)));
        }
        // Made after the host's permission and the list, and kept until the method ends, so that
        // IsTracking also reports 1 while the host answers the choice.
        CMenuLook look = OpenMenuLook();
        const std::optional<int32_t> chosen = ShowMenu(GetView(), nodes, GetViewFrame(GetView()));
        *handled = 1;
        // ShowMenu can give -1, and the value is used as an index by OnDraw, so both ends are
        // tested.
        if (chosen && *chosen >= 0 && size_t(*chosen) < fState.items.size()) {
            // No redraw is asked for here. The new text appears when the menu look ends, since
            // giving up the pressed look invalidates the view.
            fState.selected = uint16_t(*chosen);
            if (fHandler)
                fHandler->ItemSelected(fState.selected); // the button may be gone after this
        }
    }
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fControl.MoveBy(dx, dy);
        // The stored frame is what SetState compares with and GetState reports, so it has to
        // follow a move of the view.
        fState.frame = {fState.frame.left + dx, fState.frame.top + dy, fState.frame.right + dx,
                        fState.frame.bottom + dy};
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        if (fNative) {
            NSControls::EnableControl(fControl.Handle(), enabled == 1);
        } else {
            fInside = fHeld = false;
            InvalidateView(GetView(), GetViewFrame(GetView()));
        }
    }
    void OnMouseOverChanged(bool inside) override
    {
        // The native kind has no drawn look to update, so hover is ignored and, likewise, no mouse
        // rectangle is given below.
        if (!fNative)
            CDropDownBehaviour::OnMouseOverChanged(inside);
    }
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        if (!fNative)
            CDropDownBehaviour::OnGetMouseRects(getter);
    }
    uint64_t OnGetNativeControl() override { return reinterpret_cast<uint64_t>(fControl.Handle()); }

private:
    void FillList(const TPopupState& s)
    {
        NSControls::HWND control = fControl.Handle();
        // Emptying the list also drops its selection, which is why the selection is set again at
        // the end. The combo box was made without a sorting style, so added texts keep the order
        // of the items and the indexes agree.
        NSControls::SendMessage(control, NSControls::CB_RESETCONTENT, 0, 0);
        for (const std::u16string& text : s.items)
            NSControls::SendMessage(control, NSControls::CB_ADDSTRING, 0, NSControls::LPARAM(text.c_str()));
        SelectInList(s.selected);
    }
    void SelectInList(uint16_t index)
    {
        // Widened with its sign, so 0xFFFF arrives as -1, the value that clears the selection, and
        // not as 65535. An index of 2 stays 2.
        NSControls::SendMessage(fControl.Handle(), NSControls::CB_SETCURSEL,
                                NSControls::WPARAM(int64_t(int16_t(index))), 0);
    }

    TPopupState fState;
    uint32_t fSizeStyle;
    bool fNative;
    CNativeControl fControl;
    IPopupButtonEvents* fHandler{nullptr};
};

// The host's side of the popup button. Texts travel apart from the record, so each setter fills in
// the half it was not given from the current state.
class CPopupButtonViewGlue final : public CFocusKindGlue<NSTindra::IPopupButtonView, CPopupButtonViewImplementation>,
                                   public IPopupButtonEvents
{
public:
    explicit CPopupButtonViewGlue(NSTindra::IPopupButtonViewHandler* handler) : fHostHandler(handler) {}
    void Create(IView* parent, const SPopupButtonState& record, uint16_t count, const char16_t* const* texts,
                uint32_t sizeStyle, uint32_t kind, const char* name)
    {
        TPopupState state = Read(record);
        state.items = ReadTexts(count, texts);
        fImpl = CreateKindView<CPopupButtonViewImplementation>(
            parent, name, "CPopupButtonView", [&](void* memory, IView* view) {
                return new (memory) CPopupButtonViewImplementation(view, this, state, sizeStyle, kind);
            });
    }

    uint32_t SetState(const SPopupButtonState* state) override
    {
        return TindraGuard([&] {
            TPopupState next = Read(*state);
            // Read leaves the items empty; without this line a change of frame or tool tip would
            // empty the list.
            next.items = fImpl->State().items;
            fImpl->SetState(next);
        });
    }
    uint32_t SetItems(uint16_t count, const char16_t* const* texts) override
    {
        return TindraGuard([&] {
            // A copy with the old selection. If the new list is shorter, the index may lie past
            // its end, and the drawn button then shows no text until the host sets another.
            TPopupState next = fImpl->State();
            next.items = ReadTexts(count, texts);
            fImpl->SetState(next);
        });
    }
    uint32_t GetState(SPopupButtonState* r) override
    {
        return TindraGuard([&] {
            const TPopupState& s = fImpl->State();
            *r = SPopupButtonState{};
            r->frame = FrameOf(s.frame);
            r->enabled = s.enabled ? 1 : 0;
            r->selected = s.selected;
            WriteRecordText(r->toolTip, 1024, s.toolTip);
        });
    }
    uint32_t GetItemCount(uint16_t* count) override
    {
        return TindraGuard([&] { *count = uint16_t(fImpl->State().items.size()); });
    }
    uint32_t GetItems(char16_t* const* buffers, uint32_t byteSize) override
    {
        return TindraGuard([&] {
            const std::vector<std::u16string>& items = fImpl->State().items;
            // byteSize measures the array of pointers, not the texts; each buffer must have room
            // for 256 characters. With no items a null array is fine.
            if (uint64_t(items.size()) * sizeof(char16_t*) > byteSize || (!items.empty() && !buffers))
                throw std::invalid_argument("bad buffer size");
            for (size_t i = 0; i < items.size(); ++i)
                WriteRecordText(buffers[i], 256, items[i]);
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        // 1 from the moment the pressed look is set up until the host has answered the choice. The
        // native kind does not set the flag and reports 0.
        return TindraGuard([&] { *tracking = fImpl->IsTracking() ? 1 : 0; });
    }

    void FocusGained() override { TellFocusGained(fHostHandler, this); }
    uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) override
    {
        // The answer is preset to let the control act, so the menu opens even without a handler or
        // with one that writes nothing, unlike the menu button.
        return AskMouseDown(fHostHandler, this, point, modifiers);
    }
    void ItemSelected(uint16_t index) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnItemSelected(this, index));
    }

private:
    static TPopupState Read(const SPopupButtonState& r)
    {
        TPopupState s;
        s.frame = RectOf(r.frame);
        s.enabled = r.enabled == 1;
        s.selected = r.selected;
        s.toolTip = ReadRecordText(r.toolTip, 1024);
        return s;
    }

    NSTindra::IPopupButtonViewHandler* fHostHandler;
};

} // namespace

NSTindra::IMenuButtonView* CreateMenuButtonGlue(IView* parent, NSTindra::IMenuButtonViewHandler* handler,
                                                const SMenuButtonState* state, const TMenuItem* items, uint32_t count,
                                                uint32_t sizeStyle, uint32_t kind, const char* name)
{
    // A null items array is accepted only with a count of 0. The handler may be null.
    if (!parent || !state || (count && !items))
        throw std::invalid_argument("");
    return MakeHandledGlue<CMenuButtonViewGlue>(handler, parent, *state, items, count, sizeStyle, kind, name);
}

NSTindra::SSize GetMenuButtonSize(const NSTindra::SSize* iconSize, const char16_t* title, uint32_t sizeStyle)
{
    const std::u16string text = title ? std::u16string(title) : std::u16string();
    auto s = [&](int32_t v) { return ScaleForStyle(sizeStyle, v); };
    // A title takes precedence over the icon size. Its width is already measured in the style, so
    // just the added 23 is scaled, while an icon's size is scaled as a whole. Where scaling
    // changes nothing, a text 40 wide gives 63 by 24 and a 16 by 16 icon 39 by 24.
    if (!text.empty())
        return {GetStyleTextWidth(text, sizeStyle) + s(23), s(24)};
    const NSTindra::SSize icon = iconSize ? *iconSize : NSTindra::SSize{0, 0};
    return {s(icon.width + 23), s(icon.height + 8)};
}

NSTindra::IPopupButtonView* CreatePopupButtonGlue(IView* parent, NSTindra::IPopupButtonViewHandler* handler,
                                                  const SPopupButtonState* state, uint16_t count,
                                                  const char16_t* const* texts, uint32_t sizeStyle, uint32_t kind,
                                                  const char* name)
{
    if (!parent || !state)
        throw std::invalid_argument("");
    // The texts are checked later, in ReadTexts; if that throws, MakeHandledGlue deletes the glue
    // and passes the exception on.
    return MakeHandledGlue<CPopupButtonViewGlue>(handler, parent, *state, count, texts, sizeStyle, kind, name);
}

// Large enough for any of the texts, so the button need not change size with the selection. No
// texts give 0 by 0.
NSTindra::SSize GetPopupButtonSize(uint16_t count, const char16_t* const* texts, uint32_t sizeStyle, uint32_t kind)
{
    NSTindra::SSize size{0, 0};
    auto s = [&](int32_t v) { return ScaleForStyle(sizeStyle, v); };
    for (const std::u16string& text : ReadTexts(count, texts)) {
        NSTindra::SSize one{};
        // Without scaling, texts 40 and 55 wide need 89 by 21 as a combo box and 78 by 24 as a
        // drawn button.
        if (kind == NSTindra::kPopupNative) {
            one = {GetStyleTextWidth(text, sizeStyle) + s(34), s(21)};
        } else {
            const NSTindra::SSize none{0, 0};
            // An empty text falls to the icon rule with a size of 0 by 0 there, and so asks for
            // less height than a text would.
            one = GetMenuButtonSize(&none, text.c_str(), sizeStyle);
        }
        // Width and height grow separately and may come from different texts.
        size.width = std::max(size.width, one.width);
        size.height = std::max(size.height, one.height);
    }
    return size;
}

} // namespace NSViewPackage
