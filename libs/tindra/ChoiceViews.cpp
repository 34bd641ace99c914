// The radio button group over kit buttons, and the styled static text over the
// kit's read-only styled text.

#include "libs/tindra/ChoiceViews.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "libs/tindra/KindGlue.h"
#include "libs/tindra/Theme.h"

namespace NSViewPackage {

using namespace NSSkarv;
using namespace NSControls;
using namespace NSTindra;

namespace {

// ================================================================ radio button group

struct TRadioItem
{
    TIntRect frame{};
    std::u16string title;
    std::u16string toolTip;
};

// The group as the host last set it. selected is an index into items and may lie past the end,
// which stands for no checked button; the code that turns it into a button compares it with the
// number of buttons first.
struct TRadioState
{
    std::vector<TRadioItem> items;
    uint16_t selected{0};
    bool enabled{true};
};

// Turns the host's fixed-size record into a state of its own, so nothing points into the record
// after the call.
TRadioState ReadRadio(const SRadioButtonGroupState& r)
{
    // The count comes from the host and bounds the loop below. 64 still fits the items array,
    // while 65 would read past it and is refused before any item is touched.
    if (r.count > kMaxRadioItems)
        throw std::invalid_argument("");
    TRadioState s;
    for (uint16_t i = 0; i < r.count; ++i)
        s.items.push_back({RectOf(r.items[i].frame), ReadRecordText(r.items[i].title, 256),
                           ReadRecordText(r.items[i].toolTip, 1024)});
    s.selected = r.selected;
    // Exactly 1 enables the group; 2 or any other non-zero value reads as disabled.
    s.enabled = r.enabled == 1;
    return s;
}

// Fills the first count entries and leaves the later ones as the caller had them. The items fit
// the array because ReadRadio limits their number and SetState cuts the list to the buttons made
// at creation.
void WriteRadio(const TRadioState& s, SRadioButtonGroupState& r)
{
    r.count = uint16_t(s.items.size());
    for (size_t i = 0; i < s.items.size(); ++i) {
        r.items[i].frame = FrameOf(s.items[i].frame);
        WriteRecordText(r.items[i].title, 256, s.items[i].title);
        WriteRecordText(r.items[i].toolTip, 1024, s.items[i].toolTip);
    }
    r.selected = s.selected;
    r.enabled = s.enabled ? 1 : 0;
}

// The smallest rectangle around the item frames, used as the view's frame. {10,10,60,27} and
// {68,10,130,27} give {10,10,130,27}. It starts from the first frame, because starting from zeros
// would pull the origin into the result.
TIntRect UnionFrame(const std::vector<TRadioItem>& items)
{
    if (items.empty())
        return {};
    TIntRect u = items.front().frame;
    for (const TRadioItem& item : items) {
        u.left = std::min(u.left, item.frame.left);
        u.top = std::min(u.top, item.frame.top);
        u.right = std::max(u.right, item.frame.right);
        u.bottom = std::max(u.bottom, item.frame.bottom);
    }
    return u;
}

using TRadioButton = std::shared_ptr<CNativeControl>;

class CRadioButtonGroupViewGlue;

// Holds one button per item: fButtons[i] belongs to fState.items[i], and both lists keep the
// length they get at creation. A click or an arrow key does not move the dot here. It travels
// through the glue to the host as a request, and the dot moves when the host answers with
// SetState.
class CRadioButtonGroupViewImplementation final : public CABCViewBehaviour,
                                                  public IWinNativeControlCallback,
                                                  public ILayoutable
{
public:
    CRadioButtonGroupViewImplementation(IView* view, CRadioButtonGroupViewGlue* glue, TRadioState state,
                                        uint32_t sizeStyle)
        : CABCViewBehaviour(view)
    {
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus, true);
        HFONT font = GetDefaultFont(sizeStyle == kSizeScaled);
        for (const TRadioItem& item : state.items) {
            auto button = std::make_shared<CNativeControl>();
            // BS_RADIOBUTTON, unlike the automatic style, does not check itself on a click but
            // just sends BN_CLICKED, which leaves the decision to the host.
            button->Create(view, this, u"BUTTON", item.title,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_RADIOBUTTON, item.frame);
            SendMessage(button->Handle(), WM_SETFONT, reinterpret_cast<uintptr_t>(font), 0);
            fButtons.push_back(std::move(button));
        }
        // Set after the buttons exist. Messages they send while being made find a null glue, and
        // the message methods below then tell the host nothing.
        fGlue = glue;
        // Read after the flags were set above, so that writing the whole record back keeps them.
        TViewState record = GetViewState(view);
        record.fAttributeC = kDrawModeNative;
        record.fFrame = UnionFrame(state.items);
        SetViewState(view, record);
        if (state.selected < fButtons.size())
            SendMessage(fButtons[state.selected]->Handle(), BM_SETCHECK, BST_CHECKED, 0);
        // Moved from last, since the lines above still need the items and the selection.
        fState = std::move(state);
    }
    // Drops the buttons while fState still exists. Left to the members' own destruction they would
    // go after it, because members are destroyed in reverse order of declaration.
    ~CRadioButtonGroupViewImplementation() override { fButtons.clear(); }

    // The glue's destructor calls this before it destroys the view; from then on neither clicks,
    // keys nor focus changes reach the host.
    void ClearHandler() { fGlue = nullptr; }
    const TRadioState& State() const { return fState; }

    // Brings view, buttons and dot from the old state to the new one, touching what differs. Too
    // few items throw before anything has changed.
    void SetState(TRadioState next)
    {
        // The buttons made at creation stay; items beyond them are not kept.
        if (next.items.size() < fButtons.size())
            throw std::invalid_argument("");
        // Can only shorten the list after the test above: with 3 buttons, 5 items become 3.
        // selected is not adjusted, so an index of 4 then checks no button.
        next.items.resize(fButtons.size());
        // A reference to fState, not a copy, which is why fState must not be assigned before the
        // comparisons below are done.
        const TRadioState& old = fState;
        TViewState record = GetViewState(GetView());
        bool changed = false;
        const TIntRect frame = UnionFrame(next.items);
        if (!SameRect(record.fFrame, frame)) {
            // A pure shift moves the view: from {10,10,130,27} to {20,10,140,27} is MoveBy(10, 0).
            // With a new size the frame is just written to the record, and the loop below places
            // the buttons.
            if (IsSameSize(record.fFrame, frame))
                CheckSkarv(GetView()->MoveBy(frame.left - record.fFrame.left, frame.top - record.fFrame.top));
            // Read again after the move, so that the write at the end does not put back values
            // from before it.
            record = GetViewState(GetView());
            record.fFrame = frame;
            changed = true;
        }
        for (size_t i = 0; i < fButtons.size(); ++i) {
            HWND button = fButtons[i]->Handle();
            // Compares with the button's real place and text instead of the old state, so a button
            // that is already right is left alone. The buffer of 512 is ample for titles that come
            // from a field of 256 characters.
            const TIntRect now = GetControlRect(button);
            char16_t text[512];
            const size_t length =
                size_t(SendMessage(button, WM_GETTEXT, 512, LPARAM(reinterpret_cast<intptr_t>(text))));
            if (!SameRect(now, next.items[i].frame) || std::u16string(text, length) != next.items[i].title) {
                if (!MoveControl(button, next.items[i].frame, true) ||
                    !SetControlText(button, next.items[i].title.c_str()))
                    throw std::runtime_error("");
            }
        }
        if (old.selected != next.selected) {
            HWND from = old.selected < fButtons.size() ? fButtons[old.selected]->Handle() : nullptr;
            HWND to = next.selected < fButtons.size() ? fButtons[next.selected]->Handle() : nullptr;
            // The focus goes with the dot: each button asks its own attachment.
            IControlHost* fromHost = from ? from->GetHost() : nullptr;
            IControlHost* toHost = to ? to->GetHost() : nullptr;
            // Focus follows only if the old button had it; a change of state by the host therefore
            // does not pull the focus into the group from elsewhere.
            if (fromHost && toHost && fromHost->HasFocus(from))
                toHost->SetFocus(to);
            SendMessage(from, BM_SETCHECK, BST_UNCHECKED, 0);
            SendMessage(to, BM_SETCHECK, BST_CHECKED, 0);
        }
        if (old.enabled != next.enabled) {
            record.fFlags = next.enabled ? (record.fFlags | kFlagEnabled) : (record.fFlags & ~kFlagEnabled);
            changed = true;
        }
        // Frame and enabled flag go into the view in one write, and none happens when neither
        // changed.
        if (changed)
            SetViewState(GetView(), record);
        fState = std::move(next);
    }

    // ---- ILayoutable: one row, the buttons keep their sizes, 8 pixels apart ----
    uint32_t SetFrame(int32_t left, int32_t top, int32_t, int32_t) override
    {
        // Places the buttons from left to right and ignores the right and bottom it is given. From
        // left 10, widths of 50 and 62 yield 10 to 60 and 68 to 130. The result goes through
        // SetState, so buttons and view frame follow as for a change by the host.
        return TindraGuard([&] {
            TRadioState next = fState;
            int32_t x = left;
            for (TRadioItem& item : next.items) {
                const int32_t w = item.frame.right - item.frame.left, h = item.frame.bottom - item.frame.top;
                item.frame = {x, top, x + w, top + h};
                x += w + 8;
            }
            SetState(std::move(next));
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        // Adds 10 pixels to each button's width, so widths of 50 and 62 report 132. The height is
        // that of the first button, and the reference line lies at half of it: 17 gives 8. An
        // empty group reports zero for these.
        return TindraGuard([&] {
            uint32_t width = 0;
            for (const TRadioItem& item : fState.items)
                width += uint32_t(item.frame.right - item.frame.left + 10);
            const uint32_t height =
                fState.items.empty() ? 0u : uint32_t(fState.items[0].frame.bottom - fState.items[0].frame.top);
            *info = {width, height, 5, 5, 5, 5, height / 2, 0};
        });
    }

    uint32_t ParentNotify(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    uint32_t ControlMessage(HWND control, uint32_t message, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                            LRESULT* result) override;

protected:
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        // The buttons are windows of their own and have to be moved along. The stored frames shift
        // too, as GetState and SetFrame work from them.
        for (const TRadioButton& button : fButtons)
            button->MoveBy(dx, dy);
        for (TRadioItem& item : fState.items)
            item.frame = OffsetRect(item.frame, dx, dy);
    }
    void OnEnabledChanged(uint32_t enabled) override
    {
        for (const TRadioButton& button : fButtons)
            EnableControl(button->Handle(), enabled == 1);
    }
    uint64_t OnGetNativeControl() override
    {
        // The checked button stands for the whole group; without a valid selection there is none
        // to name and the answer is 0.
        if (fState.selected >= fButtons.size())
            return 0;
        return reinterpret_cast<uint64_t>(fButtons[fState.selected]->Handle());
    }

private:
    std::vector<TRadioButton> fButtons;
    TRadioState fState;
    CRadioButtonGroupViewGlue* fGlue{nullptr};
};

// The host's object for the group. It converts records on the way in and out and passes the
// implementation's events to the handler, which may be null.
class CRadioButtonGroupViewGlue final
    : public CFocusKindGlue<IRadioButtonGroupView, CRadioButtonGroupViewImplementation>
{
public:
    void Create(IView* parent, IRadioButtonGroupViewHandler* handler, const SRadioButtonGroupState& record,
                uint32_t sizeStyle, const char* name)
    {
        fHost = handler;
        TRadioState state = ReadRadio(record);
        // Moves the state into the implementation, so this lambda is good for a single call.
        auto make = [&](void* memory, IView* view) {
            return new (memory) CRadioButtonGroupViewImplementation(view, this, std::move(state), sizeStyle);
        };
        this->fImpl = CreateKindView<CRadioButtonGroupViewImplementation>(parent, name, "CRadioButtonGroupView", make);
    }
    uint32_t SetState(const SRadioButtonGroupState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState(ReadRadio(*state)); });
    }
    uint32_t GetState(SRadioButtonGroupState* state) override
    {
        return TindraGuard([&] { WriteRadio(this->fImpl->State(), *state); });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }

    void FocusGained()
    {
        if (fHost)
            CheckHost(fHost->OnFocusGained(this));
    }
    // Passes on a wish of the user. The stored selection is still the old one when the host is
    // called, and stays so unless the host sets a new state.
    void SelectionChanged(uint16_t index)
    {
        if (fHost)
            CheckHost(fHost->OnSelectionChanged(this, index));
    }

private:
    IRadioButtonGroupViewHandler* fHost{nullptr};
};

uint32_t CRadioButtonGroupViewImplementation::ParentNotify(uint32_t message, WPARAM wParam, LPARAM lParam,
                                                           LRESULT* result)
{
    *result = 0;
    return SkarvGuard([&] {
        // A click arrives as WM_COMMAND with the notification code in the high word of wParam and
        // the button's handle in lParam. The handle is what finds the index, so the buttons need
        // no distinct control ids.
        if (message != WM_COMMAND || HighWord(wParam) != BN_CLICKED || !fGlue)
            return;
        uint16_t index = 0;
        for (size_t i = 0; i < fButtons.size(); ++i)
            if (reinterpret_cast<LPARAM>(fButtons[i]->Handle()) == lParam)
                index = uint16_t(i);
        fGlue->SelectionChanged(index);
    });
}

// Sees a button's messages before the button's own window procedure, which is previous. A focus
// gain is reported and then still handed on, while handled keys return early.
uint32_t CRadioButtonGroupViewImplementation::ControlMessage(HWND control, uint32_t message, WPARAM wParam,
                                                             LPARAM lParam, WNDPROC previous, LRESULT* result)
{
    return SkarvGuard([&] {
        // wParam is a key code in key messages alone; both flags are read below just together with
        // a test for such a message.
        const bool back = wParam == VK_LEFT || wParam == VK_UP;
        const bool on = wParam == VK_RIGHT || wParam == VK_DOWN;
        if (message == WM_SETFOCUS && fGlue)
            fGlue->FocusGained();
        if (message == WM_KEYDOWN && (back || on)) {
            *result = 0;
            const size_t count = fState.items.size();
            if (!fGlue || count == 0)
                return;
            // The arrows ask for the neighbour, round at both ends; the host decides.
            const size_t selected = fState.selected;
            // With three items, back from 0 asks for 2 and on from 2 asks for 0. The key press
            // ends here, but the release of an arrow key goes on to the button's own procedure.
            if (back)
                fGlue->SelectionChanged(uint16_t(selected == 0 ? count - 1 : selected - 1));
            else
                fGlue->SelectionChanged(uint16_t(selected + 1 < count ? selected + 1 : 0));
            return;
        }
        // Space belongs to the focused button, which clicks on its release and so asks for itself;
        // the window takes the other keys (Tab, Return, Escape, the menu keys).
        if ((message == WM_KEYDOWN || message == WM_KEYUP) && !back && !on && wParam != VK_SPACE) {
            *result = SendToParentWindow(control, message, wParam, lParam);
            return;
        }
        *result = CallWindowProc(previous, control, message, wParam, lParam);
    });
}

// ================================================================ styled static text

struct TStyledState
{
    TIntRect frame{-100, -100, -50, -50};
    bool enabled{true};
};

// Shows the text in a read-only rich edit control. It keeps no state of its own: frame and enabled
// flag are read from the view when needed. There is no glue type to report to, hence void and the
// null pointer.
class CStyledStaticTextViewImplementation final : public CControlKind<void>
{
public:
    CStyledStaticTextViewImplementation(IView* view, const TStyledState& state, const char* text)
        : CControlKind(view, nullptr)
    {
        fControl.Create(view, this, u"RichEdit20W", u"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | ES_READONLY | ES_MULTILINE, state.frame,
                        WS_EX_CLIENTEDGE);
        SETTEXTEX how{0, 0};
        // A result other than 1 counts as a failure, except for an empty text, where there was
        // nothing to put in. On the throw the base class destructor still runs and releases the
        // control.
        if (SendMessage(Control(), EM_SETTEXTEX, WPARAM(reinterpret_cast<uintptr_t>(&how)),
                        LPARAM(reinterpret_cast<intptr_t>(text))) != 1 &&
            text[0] != 0)
            throw std::runtime_error("");
        SetViewStateFlag(view, kFlagEnabled, state.enabled);
        SetViewStateFlag(view, kFlagTakesFocus | kFlagTakesMouse, true);
        // Comes after the flags, because it reads the record, changes draw mode and frame, and
        // writes everything back.
        SetDrawModeAndFrame(state.frame);
    }

    TStyledState State() const { return {GetViewFrame(GetView()), TestViewStateFlag(GetView(), kFlagEnabled)}; }

    void SetState(const TStyledState& next)
    {
        // Taken by value before the change, so old and new can still be compared while the view is
        // being altered.
        const TStyledState current = State();
        ApplyFrameAndEnabled(current.frame, next.frame, current.enabled, next.enabled);
    }

    uint32_t SetFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        return TindraGuard([&] {
            // Starts from the current state to keep the enabled flag, then takes the same way as a
            // change by the host.
            TStyledState next = State();
            next.frame = {left, top, right, bottom};
            SetState(next);
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 5); });
    }

protected:
    void OnMovedBy(int32_t dx, int32_t dy) override { fControl.MoveBy(dx, dy); }
    void OnEnabledChanged(uint32_t enabled) override { EnableControl(Control(), enabled != 0); }
    void OnGetMouseRects(IRectsGetter* getter) override
    {
        const TIntRect frame = GetViewFrame(GetView());
        CheckSkarv(getter->AddRects(&frame, 1));
    }
    // The text cursor while the pointer is over the text.
    ICursor* OnGetCursor(const TMouseMotionEvent*, uint32_t area, uint32_t* handled) override
    {
        *handled = 0;
        // For other areas the answer stays unhandled with a null cursor. The cursor is fetched
        // before handled becomes 1, so a throw there leaves it at 0.
        if (area != kMouseMovedHover)
            return nullptr;
        ICursor* cursor = fTextCursor.Get();
        *handled = 1;
        return cursor;
    }

private:
    CKindCursor fTextCursor{kCursorText};
};

class CStyledStaticTextViewGlue final
    : public CFocusKindGlue<IStyledStaticTextView, CStyledStaticTextViewImplementation>
{
public:
    void Create(IView* parent, const SStyledStaticTextState& record, const char* text, const char* name)
    {
        // The record is converted here, but text is passed on as a bare pointer; it has to stay
        // valid until Create returns.
        const TStyledState state{RectOf(record.frame), record.enabled == 1};
        auto make = [&](void* memory, IView* view) {
            return new (memory) CStyledStaticTextViewImplementation(view, state, text);
        };
        this->fImpl = CreateKindView<CStyledStaticTextViewImplementation>(parent, name, "CStyledStaticTextView", make);
    }
    uint32_t SetState(const SStyledStaticTextState* state) override
    {
        return TindraGuard([&] { this->fImpl->SetState({RectOf(state->frame), state->enabled == 1}); });
    }
    uint32_t GetState(SStyledStaticTextState* state) override
    {
        return TindraGuard([&] {
            const TStyledState s = this->fImpl->State();
            *state = {FrameOf(s.frame), s.enabled ? 1u : 0u};
        });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = 0; });
    }
};

} // namespace

IRadioButtonGroupView* CreateRadioGroupGlue(IView* parent, IRadioButtonGroupViewHandler* handler,
                                            const SRadioButtonGroupState* state, uint32_t sizeStyle, const char* name)
{
    // Parent and state must be there. The handler may be null, since the glue tests it before each
    // call; the group then works without reporting.
    CheckMakeArguments(parent, state);
    return MakeGlue<CRadioButtonGroupViewGlue>(parent, handler, *state, sizeStyle, name);
}

SSize GetRadioButtonSize(const char16_t* title, uint32_t sizeStyle)
{
    const bool scaled = sizeStyle == kSizeScaled;
    // Text width plus 22 for the dot and its gap, by a height of 17. Where ScaleForDpi leaves the
    // numbers unchanged, a text 40 wide gives 62 by 17, and a null title is measured as an empty
    // one.
    const int32_t width = GetTextExtent(GetDefaultFont(scaled), title ? std::u16string(title) : std::u16string()).x;
    return {std::max(width + ScaleForDpi(scaled, 22), ScaleForDpi(scaled, 17)), ScaleForDpi(scaled, 17)};
}

IStyledStaticTextView* CreateStyledTextGlue(IView* parent, const SStyledStaticTextState* state, const char* text,
                                            const char* name)
{
    CheckMakeArguments(parent, state);
    // A null text becomes an empty one, because the implementation looks at the first character.
    return MakeGlue<CStyledStaticTextViewGlue>(parent, *state, text ? text : "", name);
}

} // namespace NSViewPackage
