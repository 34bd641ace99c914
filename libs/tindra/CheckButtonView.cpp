/*
 * Implements check buttons, and groups of them in a row, either as native Windows controls or as
 * faces painted here. The host passes a fixed-layout record to a glue object, which turns it into
 * a state and hands it to a view implementation that compares it with the previous one and updates
 * the screen. Clicks travel the other way, from a button through IButtonEvents to the glue and the
 * host's handler. In a group they stop first at the group view, which updates its selection and
 * then reports an index. Click reports come last because the view may be gone afterwards.
 */
#include "libs/tindra/CheckButtonView.h"

#include "libs/tindra/ButtonKind.h"

namespace NSViewPackage {

using namespace NSSkarv;
using NSTindra::SButtonGroupState;
using NSTindra::SCheckButtonState;
using NSTindra::SLayoutInfo;

namespace {

// The state as a check button keeps it.
struct TCheckState
{
    TIntRect frame{};
    std::u16string title;
    TIconRef icon;
    TIconRef checkedIcon;
    bool enabled{false};
    bool checked{false};
    bool scaleIcon{false};
    std::u16string toolTip;
};

TCheckState ReadCheckState(const SCheckButtonState& r)
{
    // The values follow the field order of TCheckState. Moving a field there without changing this
    // list could swap two flags or two icons and still compile.
    return {RectOf(r.frame),   ReadRecordText(r.title, 256),
            CloneIcon(r.icon), CloneIcon(r.checkedIcon),
            r.enabled != 0,    r.checked != 0,
            r.scaleIcon != 0,  ReadRecordText(r.toolTip, 1024)};
}

void WriteCheckState(const TCheckState& s, SCheckButtonState& r)
{
    // Starting from an empty record keeps old caller data out of the padding field. The icons
    // written below are plain pointers still held by the state, so the caller receives no
    // reference of its own.
    r = SCheckButtonState{};
    r.frame = FrameOf(s.frame);
    WriteRecordText(r.title, 256, s.title);
    r.icon = s.icon.get();
    r.checkedIcon = s.checkedIcon.get();
    r.enabled = s.enabled ? 1 : 0;
    r.checked = s.checked ? 1 : 0;
    r.scaleIcon = s.scaleIcon ? 1 : 0;
    WriteRecordText(r.toolTip, 1024, s.toolTip);
}

// The icon's rectangle inside the frame, by kind.
TIntRect IconRect(const TIntRect& f, uint32_t kind)
{
    // The insets match the margins in GetCheckButtonSize. A large toolbar button for a 16x16 icon
    // measures 25x25 before scaling, and 25 - 5 - 4 leaves 16 again; a small one measures 22x22,
    // and 22 - 3 - 3 leaves 16.
    switch (kind) {
    case NSTindra::kCheckNative:
        return {f.left + 17, f.top, f.right, f.bottom};
    case NSTindra::kCheckPushLike:
    case NSTindra::kCheckToolbarSmall:
        return {f.left + 3, f.top + 3, f.right - 3, f.bottom - 3};
    case NSTindra::kCheckToolbarLarge:
        return {f.left + 5, f.top + 5, f.right - 4, f.bottom - 4};
    default:
        return f;
    }
}

// Decides between the two ways a button works: a native kind sends its checked state to a control,
// any other kind is painted in OnDraw.
bool IsNativeKind(uint32_t kind) { return kind == NSTindra::kCheckNative || kind == NSTindra::kCheckPushLike; }

class CCheckButtonViewImplementation final : public CButtonKind<TCheckState>,
                                             public CFrameLayoutable<CCheckButtonViewImplementation>
{
public:
    CCheckButtonViewImplementation(void* token, IView* view, IButtonEvents* handler, TCheckState state,
                                   uint32_t sizeStyle, uint32_t kind)
        : CButtonKind(token, view, IsNativeKind(kind), sizeStyle, kind, std::move(state))
    {
        // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not flip its own mark on a click, so the mark
        // changes through BM_SETCHECK. BS_PUSHLIKE gives the same control the look of a push
        // button.
        MakeControlOrFace(NSControls::BS_CHECKBOX | (kind == NSTindra::kCheckPushLike ? NSControls::BS_PUSHLIKE : 0u),
                          handler);
        // The initial mark has to be sent by hand, because SetState later sends BM_SETCHECK just
        // when the checked value differs from the stored one.
        if (fNative && fState.checked)
            NSControls::SendMessage(fControl.Handle(), NSControls::BM_SETCHECK, NSControls::BST_CHECKED, 0);
    }
    ~CCheckButtonViewImplementation() override { *fAlive = false; }

    // False once the window library has deleted the button (a group's view takes its buttons along).
    std::shared_ptr<bool> AliveToken() const { return fAlive; }
    uint32_t LayoutSpacing() const { return fNative ? 5 : 0; }

    // Compares next with the stored state and refreshes what changed. The comparisons must come
    // before fState is overwritten, and the updates after it, since they use the new values.
    void SetState(TCheckState next)
    {
        bool change = ApplyCommonState(next);
        // Native kinds do not show checkedIcon, so a new one is stored for them without causing a
        // refresh.
        if (!IconsEqual(fState.checkedIcon.get(), next.checkedIcon.get()) && !fNative)
            change = true;
        const bool checkChanged = fState.checked != next.checked;
        fState = std::move(next);
        if (fNative) {
            if (checkChanged)
                NSControls::SendMessage(fControl.Handle(), NSControls::BM_SETCHECK,
                                        fState.checked ? NSControls::BST_CHECKED : NSControls::BST_UNCHECKED, 0);
            if (change)
                ShowIconOrTitle(false);
        } else if (change || checkChanged) {
            InvalidateView(GetView(), GetViewFrame(GetView()));
        }
    }

protected:
    TIntRect ControlIconRect(const TIntRect& frame) const override { return IconRect(frame, fKind); }

    void OnDraw(IDrawTools* tools) override
    {
        if (fNative)
            return;
        const bool enabled = IsViewEnabled(GetView());
        const TIntRect f = GetViewFrame(GetView());
        DrawToolbarButtonFrame(tools, f, fInside, fState.checked, fHeld, enabled);
        // The checked picture replaces the normal one when there is one; otherwise a checked
        // button keeps its normal icon. The test below looks at the normal icon, so a state with
        // just checkedIcon draws its title.
        IIcon* icon = fState.checked && fState.checkedIcon ? fState.checkedIcon.get() : fState.icon.get();
        if (fState.icon) {
            int32_t size = 0, image = 0;
            GetIconSizeForRect(IconRect(f, fKind), fIconSizes, fState.scaleIcon, &size, &image);
            // Centres the icon, then shifts it by state. In a 25x25 large toolbar button at 0,0
            // with size 16, x is 12 - 8 = 4 and becomes 5 for that kind; y is 4. Checked draws at
            // 5,4, held at 6,5 and unchecked at 4,3, so the picture seems to sink when pressed.
            // Held wins over checked.
            int32_t x = f.left + (f.right - f.left) / 2 - size / 2;
            int32_t y = f.top + (f.bottom - f.top) / 2 - size / 2;
            if (fKind == NSTindra::kCheckToolbarLarge)
                ++x;
            if (fHeld)
                ++x, ++y;
            else if (!fState.checked)
                --x, --y;
            DrawIconInRect(tools, {x, y}, size, icon, enabled, false);
        } else {
            TIntRect r = f;
            if (fKind == NSTindra::kCheckToolbarLarge)
                r = OffsetRect(r, 1, 1);
            DrawButtonText(tools, r, fState.title, false, 0, fSizeStyle, enabled, fHeld && fInside);
        }
    }
    // A click is a release after a press with the pointer still over the button.
    void OnCaptureMouseUp(const TMouseEvent*) override
    {
        // The answer is taken before SetLook ends the press. The capture is released before the
        // handler runs, because no member may be touched once the handler has returned.
        const bool click = fHeld && fInside;
        SetLook(fInside, false);
        EndMouseCapture();
        if (click && fHandler)
            fHandler->Clicked(fToken); // the button may be gone after this
    }

private:
    // Shared with CCheckButtonView, so the flag can still be read after this object is deleted.
    // The destructor sets it to false.
    std::shared_ptr<bool> fAlive{std::make_shared<bool>(true)};
};

// One check button's view, owned by the glue or by a group; destroying it destroys the view.
class CCheckButtonView
{
public:
    CCheckButtonView(IView* parent, IButtonEvents* handler, TCheckState state, uint32_t sizeStyle, uint32_t kind,
                     const char* name)
    {
        // Passes this as the token that comes back in Clicked, which is how a group finds the
        // button that was pressed. The lambda moves state away, so it can build one implementation
        // and no more.
        auto make = [&](void* memory, IView* view) {
            return new (memory) CCheckButtonViewImplementation(this, view, handler, std::move(state), sizeStyle, kind);
        };
        fImpl = CreateKindView<CCheckButtonViewImplementation>(parent, name, "CCheckButtonView", make);
        fAlive = fImpl->AliveToken();
    }
    ~CCheckButtonView()
    {
        // If the window library has already deleted the implementation, fImpl dangles and must not
        // be used. Otherwise the handler is cleared first, so that nothing raised during Destroy
        // reaches an owner that may be half torn down.
        if (!*fAlive)
            return;
        fImpl->ClearHandler();
        fImpl->GetView()->Destroy();
    }
    // The object's address is its token and its destructor destroys the view, so a copy would
    // carry the wrong token and destroy the same view twice.
    CCheckButtonView(const CCheckButtonView&) = delete;
    CCheckButtonView& operator=(const CCheckButtonView&) = delete;
    CCheckButtonViewImplementation* Impl() const { return fImpl; }

private:
    CCheckButtonViewImplementation* fImpl{nullptr};
    std::shared_ptr<bool> fAlive;
};

// Joins the host's interface to a single button. Create must run before the state calls, because
// they go straight through fView.
class CCheckButtonViewGlue final : public NSTindra::ICheckButtonView, public IButtonEvents
{
public:
    explicit CCheckButtonViewGlue(NSTindra::ICheckButtonViewHandler* handler) : fHostHandler(handler) {}

    void Create(IView* parent, const SCheckButtonState& record, uint32_t sizeStyle, uint32_t kind, const char* name)
    {
        fView = std::make_unique<CCheckButtonView>(parent, this, ReadCheckState(record), sizeStyle, kind, name);
    }

    bool IsValid() override { return true; }
    uint32_t SetState(const SCheckButtonState* state) override
    {
        return TindraGuard([&] { fView->Impl()->SetState(ReadCheckState(*state)); });
    }
    uint32_t GetState(SCheckButtonState* state) override
    {
        return TindraGuard([&] { WriteCheckState(fView->Impl()->State(), *state); });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = fView->Impl()->IsTracking() ? 1 : 0; });
    }
    uint32_t GetLayoutable(NSTindra::ILayoutable** layoutable) override
    {
        return TindraGuard([&] { *layoutable = fView->Impl(); });
    }
    // A check button never takes the focus order or the focus.
    uint32_t AddToFocusOrder() override { return NSTindra::kTindraSuccess; }
    uint32_t TakeFocus() override { return NSTindra::kTindraSuccess; }

    uint32_t MouseDown(void*, const TIntPoint* point, uint64_t modifiers) override
    {
        // kHostWrites goes with the rule in ICheckButtonViewHandler that the host fills in the
        // answer; the group's MouseDown does not pass it.
        return AskMouseDown(fHostHandler, this, point, modifiers, EMouseDownAnswer::kHostWrites);
    }
    // Reports the click without touching the checked value. To show a new mark, the host calls
    // SetState with the checked value it wants.
    void Clicked(void*) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnValueChanged(this));
    }
    void FocusGained(void*) override { TellFocusGained(fHostHandler, this); }

private:
    NSTindra::ICheckButtonViewHandler* fHostHandler;
    std::unique_ptr<CCheckButtonView> fView;
};

// ---------------------------------------------------------------- button group

struct TGroupEntry
{
    // ReadGroupState fills these by position, icon before title, which is not the order in
    // SButtonGroupItem. Title and tool tip have the same type, so swapping them would still
    // compile.
    TIconRef icon;
    std::u16string title;
    std::u16string toolTip;
    bool selected{false};
};

struct TGroupState
{
    int32_t left{0};
    int32_t top{0};
    bool enabled{true};
    std::vector<TGroupEntry> entries;
};

TGroupState ReadGroupState(const SButtonGroupState& r)
{
    // The record holds 12 entries; a larger count is refused before anything is read.
    if (r.count > NSTindra::kMaxGroupButtons)
        throw std::invalid_argument("too many buttons");
    TGroupState s{r.left, r.top, r.enabled != 0, {}};
    for (uint16_t i = 0; i < r.count; ++i) {
        const NSTindra::SButtonGroupItem& item = r.items[i];
        s.entries.push_back({CloneIcon(item.icon), ReadRecordText(item.title, 256), ReadRecordText(item.toolTip, 1024),
                             item.selected != 0});
    }
    return s;
}

void WriteGroupState(const TGroupState& s, SButtonGroupState& r)
{
    // Clears the whole record first, so items past the count come out empty and do not keep what
    // the caller had there.
    r = SButtonGroupState{};
    r.left = s.left;
    r.top = s.top;
    r.enabled = s.enabled ? 1 : 0;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        NSTindra::SButtonGroupItem& item = r.items[i];
        WriteRecordText(item.title, 256, s.entries[i].title);
        item.icon = s.entries[i].icon.get();
        WriteRecordText(item.toolTip, 1024, s.entries[i].toolTip);
        item.selected = s.entries[i].selected ? 1 : 0;
    }
    // The cast cannot lose anything: ReadGroupState refuses more than 12 entries, and that also
    // keeps the index into items in range.
    r.count = uint16_t(s.entries.size());
}

// Measuring and building both go through this mapping, so a button gets the size worked out for
// the kind it really has.
uint32_t ButtonKindOf(uint32_t groupKind)
{
    switch (groupKind) {
    case NSTindra::kGroupPushLike:
        return NSTindra::kCheckPushLike;
    case NSTindra::kGroupToolbarLarge:
        return NSTindra::kCheckToolbarLarge;
    case NSTindra::kGroupToolbarSmall:
        return NSTindra::kCheckToolbarSmall;
    default:
        return NSTindra::kCheckNative;
    }
}

NSTindra::SSize EntrySize(const TGroupEntry& entry, uint32_t sizeStyle, uint32_t groupKind)
{
    // An icon counts as 16x16 whatever its own size. Before scaling that gives 22x22 for a small
    // toolbar button and 38x17 for a native check box.
    const NSTindra::SSize icon = entry.icon ? NSTindra::SSize{16, 16} : NSTindra::SSize{0, 0};
    return GetCheckButtonSize(entry.title.c_str(), &icon, sizeStyle, ButtonKindOf(groupKind));
}

// Adds the widths and takes the largest height. Buttons of 22x22 and 60x23 give a group of 82x23;
// an empty group is 0x0.
NSTindra::SSize GroupSize(const TGroupState& s, uint32_t sizeStyle, uint32_t groupKind)
{
    NSTindra::SSize size{0, 0};
    for (const TGroupEntry& entry : s.entries) {
        const NSTindra::SSize b = EntrySize(entry, sizeStyle, groupKind);
        size.width += b.width;
        size.height = std::max(size.height, b.height);
    }
    return size;
}

// Compares entries by position, so the same buttons in another order count as different. Without
// withSelection it tells whether the existing buttons can be kept.
bool SameEntries(const std::vector<TGroupEntry>& a, const std::vector<TGroupEntry>& b, bool withSelection)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((withSelection && a[i].selected != b[i].selected) || !IconsEqual(a[i].icon.get(), b[i].icon.get()) ||
            a[i].title != b[i].title || a[i].toolTip != b[i].toolTip)
            return false;
    }
    return true;
}

// The way from the group view back to its glue. The protected destructor stops the view from
// deleting its handler through this interface, as it does not own it.
class IButtonGroupEvents
{
public:
    virtual void FocusGained() = 0;
    virtual uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) = 0;
    virtual void ButtonPressed(uint16_t index) = 0;

protected:
    ~IButtonGroupEvents() = default;
};

// Holds the row and acts as the event handler of its buttons, so their clicks and presses come
// here and not to the host directly.
class CButtonGroupViewImplementation final : public CABCViewBehaviour,
                                             public IButtonEvents,
                                             public NSTindra::ILayoutable
{
public:
    CButtonGroupViewImplementation(IView* view, IButtonGroupEvents* handler, TGroupState state, uint32_t mode,
                                   uint32_t sizeStyle, uint32_t groupKind)
        : CABCViewBehaviour(view), fAcceptsFocus(groupKind == NSTindra::kGroupPushLike), fState(std::move(state)),
          fMode(mode), fSizeStyle(sizeStyle), fGroupKind(groupKind)
    {
        SetViewStateFlag(view, kFlagEnabled, fState.enabled);
        if (fAcceptsFocus)
            SetViewStateFlag(view, kFlagTakesFocus, true);
        const NSTindra::SSize size = GroupSize(fState, fSizeStyle, fGroupKind);
        // Read after the flags are set, so that writing the state back with the new frame keeps
        // them.
        TViewState vs = GetViewState(view);
        vs.fAttributeC = kDrawModeNative;
        vs.fFrame = {fState.left, fState.top, fState.left + size.width, fState.top + size.height};
        SetViewState(view, vs);
        fButtons = BuildButtons(fState);
        // Set last, so that events raised while the buttons are being built do not reach the glue.
        fHandler = handler;
    }

    // From here on clicks are dropped, and a press gets kLetControlAct as its answer without
    // asking the host.
    void ClearHandler() { fHandler = nullptr; }
    const TGroupState& State() const { return fState; }
    bool IsTracking() const
    {
        for (const auto& button : fButtons)
            if (button->Impl()->IsTracking())
                return true;
        return false;
    }

    void SetState(TGroupState next)
    {
        // The first comparison ignores the selection and decides between updating and rebuilding
        // the buttons; the second decides whether anything is left to do.
        const bool sameButtons = SameEntries(fState.entries, next.entries, false);
        const bool sameEntries = sameButtons && SameEntries(fState.entries, next.entries, true);
        const int32_t dx = next.left - fState.left, dy = next.top - fState.top;
        if (sameEntries && dx == 0 && dy == 0 && next.enabled == fState.enabled) {
            fState = std::move(next);
            return;
        }
        const NSTindra::SSize size = GroupSize(next, fSizeStyle, fGroupKind);
        TViewState vs = GetViewState(GetView());
        vs.fFrame = {next.left, next.top, next.left + size.width, next.top + size.height};
        // Enabling is done on the group's own view. The buttons are built as enabled and keep that
        // flag.
        vs.fFlags = next.enabled ? (vs.fFlags | kFlagEnabled) : (vs.fFlags & ~kFlagEnabled);
        SetViewState(GetView(), vs);
        if (sameButtons) {
            // Moves and selection changes update the buttons in place: a click that selects
            // never destroys the button it came from.
            for (size_t i = 0; i < fButtons.size(); ++i) {
                CCheckButtonViewImplementation* button = fButtons[i]->Impl();
                TCheckState s = button->State();
                // Button frames use the same coordinates as the group's frame, so a move must be
                // added to each of them. Going from left 10 to left 15 turns a button at 32 into
                // one at 37.
                s.frame = OffsetRect(s.frame, dx, dy);
                s.checked = next.entries[i].selected;
                button->SetState(std::move(s));
            }
        } else {
            // The new row is complete before the old one is let go, so a throw while building
            // leaves fButtons as it was. The old buttons are destroyed at the end of this block.
            std::vector<std::unique_ptr<CCheckButtonView>> buttons = BuildButtons(next);
            fButtons.swap(buttons);
        }
        fState = std::move(next);
    }

    // ---- ILayoutable ----
    uint32_t SetFrame(int32_t left, int32_t top, int32_t, int32_t) override
    {
        return TindraGuard([&] {
            TGroupState next = fState;
            next.left = left;
            next.top = top;
            SetState(std::move(next));
        });
    }
    uint32_t GetLayoutInfo(SLayoutInfo* info) override
    {
        return TindraGuard([&] { *info = FrameLayoutInfo(GetViewFrame(GetView()), 0); });
    }

    // ---- the buttons ----
    uint32_t MouseDown(void*, const TIntPoint* point, uint64_t modifiers) override
    {
        return fHandler ? fHandler->MouseDown(point, modifiers) : uint32_t(NSTindra::kLetControlAct);
    }
    void Clicked(void* token) override
    {
        // 0xFFFF means no match; with at most 12 entries it cannot be a real index.
        uint16_t index = 0xFFFF;
        for (size_t i = 0; i < fButtons.size(); ++i)
            if (fButtons[i].get() == token)
                index = uint16_t(i);
        if (!fHandler)
            return;
        if (fMode == NSTindra::kGroupPush) {
            fHandler->ButtonPressed(index);
        } else if (fMode == NSTindra::kGroupToggle) {
            // Works on a copy, because SetState needs the old fState to see what changed. The
            // selection is stored before the report, so a host that calls GetState from its
            // handler gets the new one.
            TGroupState next = fState;
            next.entries.at(index).selected = !next.entries.at(index).selected;
            SetState(std::move(next));
            fHandler->ButtonPressed(index);
        } else if (fMode == NSTindra::kGroupSingle) {
            // Read before SetState changes it. With entry 2 selected, a click on entry 0 selects
            // 0, clears 2 and reports 0; a second click on 0 leaves it selected and reports
            // nothing.
            const bool wasChecked = index < fButtons.size() && fButtons[index]->Impl()->State().checked;
            TGroupState next = fState;
            for (size_t i = 0; i < next.entries.size(); ++i)
                next.entries[i].selected = i == index;
            SetState(std::move(next));
            if (!wasChecked)
                fHandler->ButtonPressed(index);
        }
    }
    // Focus is reported for the group as a whole by OnFocusChanged, so news from single buttons is
    // dropped.
    void FocusGained(void*) override {}

protected:
    // Adds a move of the view to the stored position, so that GetState returns it and the next
    // SetState measures its shift from there.
    void OnMovedBy(int32_t dx, int32_t dy) override
    {
        fState.left += dx;
        fState.top += dy;
    }
    void OnFocusChanged(bool gained) override
    {
        if (gained && fHandler)
            fHandler->FocusGained();
    }

private:
    std::vector<std::unique_ptr<CCheckButtonView>> BuildButtons(const TGroupState& s)
    {
        std::vector<std::unique_ptr<CCheckButtonView>> buttons;
        // Places the buttons side by side without gaps, aligned at the top. With left 10 and
        // widths of 22 and 60, the first spans 10 to 32 and the second 32 to 92.
        int32_t x = s.left;
        for (const TGroupEntry& entry : s.entries) {
            const NSTindra::SSize size = EntrySize(entry, fSizeStyle, fGroupKind);
            TCheckState b;
            b.frame = {x, s.top, x + size.width, s.top + size.height};
            b.title = entry.title;
            b.icon = entry.icon;
            b.enabled = true;
            b.checked = entry.selected;
            b.toolTip = entry.toolTip;
            x += size.width;
            buttons.push_back(std::make_unique<CCheckButtonView>(GetView(), this, std::move(b), fSizeStyle,
                                                                 ButtonKindOf(fGroupKind), "Button Group Button"));
        }
        return buttons;
    }

    IButtonGroupEvents* fHandler{nullptr};
    bool fAcceptsFocus;
    TGroupState fState;
    // Entry i of fState belongs to button i here, which Clicked and SetState rely on. The pointers
    // keep each button at a fixed address, as its token requires.
    std::vector<std::unique_ptr<CCheckButtonView>> fButtons;
    uint32_t fMode, fSizeStyle, fGroupKind;
};

class CButtonGroupViewGlue final : public CFocusKindGlue<NSTindra::IButtonGroupView, CButtonGroupViewImplementation>,
                                   public IButtonGroupEvents
{
public:
    explicit CButtonGroupViewGlue(NSTindra::IButtonGroupViewHandler* handler) : fHostHandler(handler) {}

    void Create(IView* parent, const SButtonGroupState& record, uint32_t mode, uint32_t sizeStyle, uint32_t groupKind,
                const char* name)
    {
        // Converted before the view is created, so a record with too many buttons throws while
        // there is nothing to undo.
        TGroupState state = ReadGroupState(record);
        auto make = [&](void* memory, IView* view) {
            return new (memory)
                CButtonGroupViewImplementation(view, this, std::move(state), mode, sizeStyle, groupKind);
        };
        fImpl = CreateKindView<CButtonGroupViewImplementation>(parent, name, "CButtonGroupView", make);
    }

    uint32_t SetState(const SButtonGroupState* state) override
    {
        // The conversion runs inside the guarded call, so its throw for too many buttons passes
        // through TindraGuard and leaves the group unchanged.
        return TindraGuard([&] { fImpl->SetState(ReadGroupState(*state)); });
    }
    uint32_t GetState(SButtonGroupState* state) override
    {
        return TindraGuard([&] { WriteGroupState(fImpl->State(), *state); });
    }
    uint32_t IsTracking(uint32_t* tracking) override
    {
        return TindraGuard([&] { *tracking = fImpl->IsTracking() ? 1 : 0; });
    }
    void FocusGained() override { TellFocusGained(fHostHandler, this); }
    uint32_t MouseDown(const TIntPoint* point, uint64_t modifiers) override
    {
        return AskMouseDown(fHostHandler, this, point, modifiers);
    }
    void ButtonPressed(uint16_t index) override
    {
        if (fHostHandler)
            CheckHost(fHostHandler->OnButtonPressed(this, index));
    }

private:
    NSTindra::IButtonGroupViewHandler* fHostHandler;
};

} // namespace

NSTindra::ICheckButtonView* CreateCheckButtonGlue(IView* parent, NSTindra::ICheckButtonViewHandler* handler,
                                                  const SCheckButtonState* state, uint32_t sizeStyle, uint32_t kind,
                                                  const char* name)
{
    // A missing parent or state ends in an exception, not in a null result. The handler is not
    // checked here.
    if (!parent || !state)
        throw std::invalid_argument("");
    return MakeHandledGlue<CCheckButtonViewGlue>(handler, parent, *state, sizeStyle, kind, name);
}

// An icon with either side above zero decides the size and the title is ignored; otherwise the
// title does. The text width is not scaled again, as it is measured in the font picked for the
// style. The minimum matters for short titles: an unscaled push-like button with 8 pixels of text
// needs 18 but gets 23.
NSTindra::SSize GetCheckButtonSize(const char16_t* title, const NSTindra::SSize* iconSize, uint32_t sizeStyle,
                                   uint32_t kind)
{
    const std::u16string text = title ? std::u16string(title) : std::u16string();
    auto s = [&](int32_t v) { return ScaleForStyle(sizeStyle, v); };
    auto textWidth = [&] { return GetTextExtent(GetDefaultFont(sizeStyle == NSTindra::kSizeScaled), text).x; };
    const bool icon = iconSize && (iconSize->width > 0 || iconSize->height > 0);
    const int32_t w = icon ? iconSize->width : 0, h = icon ? iconSize->height : 0;
    switch (kind) {
    case NSTindra::kCheckNative:
        return icon ? NSTindra::SSize{s(w + 22), s(std::max(h, 17))}
                    : NSTindra::SSize{std::max(textWidth() + s(22), s(17)), s(17)};
    case NSTindra::kCheckPushLike:
        return icon ? NSTindra::SSize{w + 6, h + 6} : NSTindra::SSize{std::max(textWidth() + s(10), s(23)), s(23)};
    case NSTindra::kCheckToolbarLarge:
        return icon ? NSTindra::SSize{s(w + 9), s(h + 9)} : NSTindra::SSize{textWidth() + s(8), s(25)};
    case NSTindra::kCheckToolbarSmall:
        return icon ? NSTindra::SSize{s(w + 6), s(h + 6)} : NSTindra::SSize{textWidth() + s(12), s(19)};
    default:
        return {0, 0};
    }
}

NSTindra::IButtonGroupView* CreateButtonGroupGlue(IView* parent, NSTindra::IButtonGroupViewHandler* handler,
                                                  const SButtonGroupState* state, uint32_t mode, uint32_t sizeStyle,
                                                  uint32_t groupKind, const char* name)
{
    if (!parent || !state)
        throw std::invalid_argument("");
    return MakeHandledGlue<CButtonGroupViewGlue>(handler, parent, *state, mode, sizeStyle, groupKind, name);
}

// Lets the host measure a group before creating it. It uses the same GroupSize as the view, so the
// result matches the frame the view will take, and a count above 12 throws here too.
NSTindra::SSize GetButtonGroupSize(const SButtonGroupState* state, uint32_t sizeStyle, uint32_t groupKind)
{
    if (!state)
        throw std::invalid_argument("");
    return GroupSize(ReadGroupState(*state), sizeStyle, groupKind);
}

} // namespace NSViewPackage
