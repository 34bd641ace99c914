/*
 * Reads and changes widgets of the Tindra library through their state records, and ties text
 * fields to the Edit menu and widgets to their frames. A setter for a single attribute fetches the
 * view's whole record, alters one part and writes the record back, so the rest of the state
 * survives. Popup items and text field contents need more care, because a stored selection must
 * keep matching the items or characters it points into. Slots called directly here have their
 * result code tested, and a failure leaves as an exception. Nothing is cached between calls; the
 * view holds the state.
 */
#include "gui/tindra/TindraState.h"

#include "gui/glue/SkarvCalls.h"

#include "bindings/codes/TindraFailureCodes.h"

#include <algorithm>

namespace NSTindraSupport {

using namespace NSTindra;

namespace {

// Turns a library result into control flow: 12000 returns quietly, while another code, such as
// 12004, is thrown as its exception. Code after a Check can therefore rely on the call having
// succeeded.
void Check(uint32_t code)
{
    if (code != kTindraSuccess)
        ThrowTindraResult(code);
}

// Reads the record, lets change alter it, writes it back.
template <class TRecord, class TView, class TChange>
void ChangeState(TView& view, TChange&& change)
{
    // The read has to come first because the write replaces the whole record; starting from a
    // blank one would reset the fields that change does not touch. Callers name only TRecord, and
    // the other two types are deduced.
    TRecord record = GetViewState<TView, TRecord>(view);
    change(record);
    SetViewState(view, record);
}

// Takes the text up to the first NUL, or all capacity characters when there is none, so a
// completely filled field is not read past its end. capacity counts char16_t units, not bytes.
std::u16string RecordText(const char16_t* text, size_t capacity)
{
    return std::u16string(text, std::find(text, text + capacity, u'\0'));
}

} // namespace

// ---------------------------------------------------------------- whole records

SPushButtonState GetPushButtonState(IPushButtonView& view)
{
    return GetViewState<IPushButtonView, SPushButtonState>(view);
}
void SetPushButtonState(IPushButtonView& view, const SPushButtonState& state) { SetViewState(view, state); }
ILayoutable* GetPushButtonLayoutable(IPushButtonView& view) { return GetViewLayoutable(view); }
void SetPushButtonEnabled(IPushButtonView& view, bool enabled)
{
    ChangeState<SPushButtonState>(view, [&](SPushButtonState& s) { s.enabled = enabled ? 1 : 0; });
}

SCheckButtonState GetCheckButtonState(ICheckButtonView& view)
{
    return GetViewState<ICheckButtonView, SCheckButtonState>(view);
}
void SetCheckButtonState(ICheckButtonView& view, const SCheckButtonState& state) { SetViewState(view, state); }
ILayoutable* GetCheckButtonLayoutable(ICheckButtonView& view) { return GetViewLayoutable(view); }
void SetCheckButtonChecked(ICheckButtonView& view, bool checked)
{
    ChangeState<SCheckButtonState>(view, [&](SCheckButtonState& s) { s.checked = checked ? 1 : 0; });
}
void SetCheckButtonEnabled(ICheckButtonView& view, bool enabled)
{
    ChangeState<SCheckButtonState>(view, [&](SCheckButtonState& s) { s.enabled = enabled ? 1 : 0; });
}

std::unique_ptr<SButtonGroupState> GetButtonGroupState(IButtonGroupView& view)
{
    // 30 KB: kept off the stack.
    auto state = std::make_unique<SButtonGroupState>();
    *state = SButtonGroupState{};
    // If the call fails, the exception leaves from here and the unique pointer frees the record.
    Check(view.GetState(state.get()));
    return state;
}
void SetButtonGroupState(IButtonGroupView& view, const SButtonGroupState& state) { SetViewState(view, state); }
ILayoutable* GetButtonGroupLayoutable(IButtonGroupView& view) { return GetViewLayoutable(view); }

SPopupButtonState GetPopupButtonState(IPopupButtonView& view)
{
    return GetViewState<IPopupButtonView, SPopupButtonState>(view);
}
void SetPopupButtonState(IPopupButtonView& view, const SPopupButtonState& state) { SetViewState(view, state); }
ILayoutable* GetPopupButtonLayoutable(IPopupButtonView& view) { return GetViewLayoutable(view); }
void SetPopupButtonEnabled(IPopupButtonView& view, bool enabled)
{
    ChangeState<SPopupButtonState>(view, [&](SPopupButtonState& s) { s.enabled = enabled ? 1 : 0; });
}
void SetPopupButtonSelection(IPopupButtonView& view, uint16_t index)
{
    // The index is not compared with the item count here, so the caller must pass one that fits
    // the current items, or kNoSelection.
    ChangeState<SPopupButtonState>(view, [&](SPopupButtonState& s) { s.selected = index; });
}

void SetPopupButtonItems(IPopupButtonView& view, const std::vector<std::u16string>& texts, uint16_t index)
{
    // The count is handed over as 16 bits. A list of 65535 texts is refused here, before the view
    // has been touched.
    if (texts.size() > 0xFFFE)
        throw std::out_of_range("too many items");
    // These pointers borrow the strings in texts, which must stay unchanged until SetItems has
    // returned.
    std::vector<const char16_t*> pointers;
    for (const std::u16string& text : texts)
        pointers.push_back(text.c_str());
    SPopupButtonState state = GetPopupButtonState(view);
    // A selection past the end of the new list is cleared before the items are replaced, so the
    // view does not hold an index without an item. With item 5 selected and 3 new texts,
    // kNoSelection is written first; with item 1 selected, this write is skipped.
    if (int16_t(texts.size()) <= int16_t(state.selected)) {
        state.selected = kNoSelection;
        SetPopupButtonState(view, state);
    }
    // An empty list is passed as count 0 with a null pointer.
    Check(view.SetItems(uint16_t(texts.size()), pointers.empty() ? nullptr : pointers.data()));
    // The new index refers to the new items, so it is written only after they are in place. The
    // record read earlier is reused, which keeps its other fields.
    state.selected = index;
    SetPopupButtonState(view, state);
}

std::vector<std::u16string> GetItemTexts(IPopupButtonView& view)
{
    uint16_t count = 0;
    Check(view.GetItemCount(&count));
    if (count == 0)
        return {};
    // One block holds a 256-character slot per item, so 3 items take 768 characters and slot 2
    // starts at 512. It is zeroed, so a slot the library leaves untouched reads back as an empty
    // string.
    std::vector<char16_t> storage(size_t(count) * 256, u'\0');
    std::vector<char16_t*> buffers(count);
    for (uint16_t i = 0; i < count; ++i)
        buffers[i] = storage.data() + size_t(i) * 256;
    // The size passed is that of the pointer array in bytes, not that of the text storage.
    Check(view.GetItems(buffers.data(), uint32_t(count * sizeof(char16_t*))));
    std::vector<std::u16string> texts;
    for (char16_t* buffer : buffers)
        texts.push_back(RecordText(buffer, 256));
    return texts;
}

SMenuButtonState GetMenuButtonState(IMenuButtonView& view)
{
    return GetViewState<IMenuButtonView, SMenuButtonState>(view);
}
void SetMenuButtonState(IMenuButtonView& view, const SMenuButtonState& state) { SetViewState(view, state); }
ILayoutable* GetMenuButtonLayoutable(IMenuButtonView& view) { return GetViewLayoutable(view); }
void SetMenuButtonEnabled(IMenuButtonView& view, bool enabled)
{
    ChangeState<SMenuButtonState>(view, [&](SMenuButtonState& s) { s.enabled = enabled ? 1 : 0; });
}
void SetMenuButtonTitle(IMenuButtonView& view, const std::u16string& title)
{
    // A title longer than 1023 characters is cut to its first 1023, followed by a NUL.
    ChangeState<SMenuButtonState>(view, [&](SMenuButtonState& s) { CopyLimitedText(s.title, title, kTextLimit); });
}

SStaticTextState GetStaticTextState(IStaticTextView& view)
{
    return GetViewState<IStaticTextView, SStaticTextState>(view);
}
void SetStaticTextState(IStaticTextView& view, const SStaticTextState& state) { SetViewState(view, state); }
ILayoutable* GetStaticTextLayoutable(IStaticTextView& view) { return GetViewLayoutable(view); }
void SetStaticTextEnabled(IStaticTextView& view, bool enabled)
{
    ChangeState<SStaticTextState>(view, [&](SStaticTextState& s) { s.enabled = enabled ? 1 : 0; });
}
void SetStaticTextAttribute1(IStaticTextView& view, uint32_t alignment)
{
    ChangeState<SStaticTextState>(view, [&](SStaticTextState& s) { s.alignment = alignment; });
}
void SetStaticTextAttribute2(IStaticTextView& view, uint32_t textStyle)
{
    ChangeState<SStaticTextState>(view, [&](SStaticTextState& s) { s.fontStyle = textStyle; });
}
void SetStaticTextText(IStaticTextView& view, const std::u16string& text)
{
    ChangeState<SStaticTextState>(view, [&](SStaticTextState& s) { CopyLimitedText(s.text, text, kTextLimit); });
}

STextFieldState GetTextFieldState(ITextFieldView& view) { return GetViewState<ITextFieldView, STextFieldState>(view); }
void SetTextFieldState(ITextFieldView& view, const STextFieldState& state, bool force)
{
    // This SetState takes a second argument, the force flag as 1 or 0, so text fields do not go
    // through SetViewState like the other widgets.
    Check(view.SetState(&state, force ? 1 : 0));
}
ILayoutable* GetTextFieldLayoutable(ITextFieldView& view) { return GetViewLayoutable(view); }
void SetTextFieldEnabled(ITextFieldView& view, bool enabled)
{
    // Read, change and write are spelled out here because ChangeState has no way to pass the force
    // flag.
    STextFieldState state = GetTextFieldState(view);
    state.enabled = enabled ? 1 : 0;
    SetTextFieldState(view, state, false);
}

void SetTextFieldText(ITextFieldView& view, const std::u16string& text, bool force)
{
    STextFieldState state = GetTextFieldState(view);
    // With no text left, the only valid selection is a caret at 0.
    if (text.empty()) {
        state.text[0] = 0;
        state.selectionStart = state.selectionEnd = 0;
    } else {
        CopyLimitedText(state.text, text, kTextLimit);
        // The length after cutting, since the selection must fit the text actually stored: 2000
        // characters given count as 1023.
        const uint32_t length = uint32_t(std::min<size_t>(text.size(), kTextLimit));
        if (state.selectionStart >= length) {
            // Must be taken before selectionEnd is overwritten. With a new length of 3, a caret at
            // 5 moves to 3, while a selection from 5 to 8 becomes 0 to 3, the whole text.
            const bool wasEmpty = state.selectionStart == state.selectionEnd;
            state.selectionEnd = length;
            state.selectionStart = wasEmpty ? length : 0;
        } else if (state.selectionEnd > length) {
            // Only the end lies outside: with length 3, a selection from 1 to 8 becomes 1 to 3.
            state.selectionEnd = length;
        }
    }
    SetTextFieldState(view, state, force);
}

std::u16string GetTextFieldText(ITextFieldView& view)
{
    const STextFieldState state = GetTextFieldState(view);
    return RecordText(state.text, 1024);
}

SStaticIconState GetStaticIconState(IStaticIconView& view)
{
    return GetViewState<IStaticIconView, SStaticIconState>(view);
}
void SetStaticIconState(IStaticIconView& view, const SStaticIconState& state) { SetViewState(view, state); }
SSeparatorLineState GetSeparatorLineState(ISeparatorLineView& view)
{
    return GetViewState<ISeparatorLineView, SSeparatorLineState>(view);
}
void SetSeparatorLineState(ISeparatorLineView& view, const SSeparatorLineState& state) { SetViewState(view, state); }
ILayoutable* GetSeparatorLineLayoutable(ISeparatorLineView& view) { return GetViewLayoutable(view); }
SGroupBoxState GetGroupBoxState(IGroupBoxView& view) { return GetViewState<IGroupBoxView, SGroupBoxState>(view); }
void SetGroupBoxState(IGroupBoxView& view, const SGroupBoxState& state) { SetViewState(view, state); }

// ---------------------------------------------------------------- text fields and the Edit menu

size_t FilterTextCharacters(const std::u16string& allowed, std::u16string& text, uint32_t& selectionStart,
                            uint32_t& selectionEnd)
{
    // Each dropped character is compared with the selection as it was on entry, so a caret
    // behind several dropped characters moves down by all of them.
    const uint32_t start = selectionStart, end = selectionEnd;
    // Kept characters move down within the same string. kept never passes i, so no character is
    // overwritten before it has been read.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (allowed.find(text[i]) != std::u16string::npos) {
            text[kept++] = text[i];
            continue;
        }
        // Only characters dropped before a selection edge shift it. Allowing digits only, "a1b2"
        // with selection 3 to 4 becomes "12" with selection 1 to 2, still around the "2". An edge
        // drops at most once per character in front of it, so it cannot go below 0.
        if (i < start)
            --selectionStart;
        if (i < end)
            --selectionEnd;
    }
    text.resize(kept);
    return kept;
}

void UpdateTextFieldEditMenu(ITextFieldView& view, NSSkarv::IMenu& menu)
{
    const STextFieldState state = GetTextFieldState(view);
    uint32_t canPaste = 0;
    Check(view.CanPaste(&canPaste));
    const uint32_t length = uint32_t(RecordText(state.text, 1024).size());
    const bool hasSelection = state.selectionStart != state.selectionEnd;
    // Off when there is nothing to select or everything already is: for 5 characters, selection 0
    // to 5 disables the command and 0 to 3 enables it.
    const bool canSelectAll = length > 0 && !(state.selectionStart == 0 && state.selectionEnd == length);

    uint32_t count = 0;
    NSSkarvUtils::CheckSkarvResult(menu.GetItemCount(1, &count));
    // Without items there is nothing to fetch or write back.
    if (count == 0)
        return;
    std::vector<NSSkarv::TMenuItem> items(count);
    const uint32_t bytes = uint32_t(count * sizeof(NSSkarv::TMenuItem));
    NSSkarvUtils::CheckSkarvResult(menu.GetItems(1, items.data(), bytes));
    for (NSSkarv::TMenuItem& item : items) {
        bool enable = false;
        switch (item.fCommandId) {
        case kCommandCut:
        case kCommandCopy:
            enable = hasSelection;
            break;
        case kCommandPaste:
            enable = canPaste != 0;
            break;
        case kCommandSelectAll:
            enable = canSelectAll;
            break;
        default:
            // Continues the for loop, skipping the flag update, so items with other commands go
            // back exactly as they were read.
            continue;
        }
        // Only the enabled flag changes; a key equivalent or a check mark stays.
        item.fFlags = enable ? (item.fFlags | NSSkarv::kMenuItemEnabled) : (item.fFlags & ~NSSkarv::kMenuItemEnabled);
    }
    // The full array is written back in one call, with the same count and byte size it was read
    // with.
    NSSkarvUtils::CheckSkarvResult(menu.SetItems(1, items.data(), bytes));
}

bool HandleTextFieldEditCommand(ITextFieldView& view, uint32_t command, uint64_t a, uint64_t b)
{
    // True means the command was handled here and the library accepted it, as a failure throws
    // instead. An unknown command changes nothing and answers false, leaving it to the caller.
    switch (command) {
    case kCommandCut:
        Check(view.Cut(command, a, b));
        return true;
    case kCommandCopy:
        Check(view.Copy(command, a, b));
        return true;
    case kCommandPaste:
        Check(view.Paste(command, a, b));
        return true;
    case kCommandDelete:
        Check(view.Clear(command, a, b));
        return true;
    case kCommandSelectAll: {
        STextFieldState state = GetTextFieldState(view);
        state.selectionStart = 0;
        // The end is measured from the record just read, so the selection spans exactly the text
        // present; for an empty field it is a caret at 0.
        state.selectionEnd = uint32_t(RecordText(state.text, 1024).size());
        SetTextFieldState(view, state, true);
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- layout

void AdjustRect(CRect& rect, float dx, float dy, uint32_t horizontalMode, uint32_t verticalMode)
{
    // Each axis is treated on its own, and a mode other than these two leaves it alone. For left
    // 10, right 50 and dx 5, kAdjustFarEdge gives 10 to 55 and kAdjustMove gives 15 to 55.
    if (horizontalMode == kAdjustFarEdge) {
        rect.right += dx;
    } else if (horizontalMode == kAdjustMove) {
        rect.left += dx;
        rect.right += dx;
    }
    if (verticalMode == kAdjustFarEdge) {
        rect.bottom += dy;
    } else if (verticalMode == kAdjustMove) {
        rect.top += dy;
        rect.bottom += dy;
    }
}

void PlaceLayoutable(const CPoint& origin, ILayoutable& layoutable, const CRect& rect)
{
    // Works on a copy, so the caller's rectangle stays relative to origin and can be placed again.
    CRect placed = rect;
    placed.Offset(origin);
    // Truncation comes after the offset, so fractions of both are added first: origin 10.6 and
    // left 0.6 give 11.2 and so 11, where truncating each beforehand would give 10.
    const SFrame f = TruncateFrame(placed);
    Check(layoutable.SetFrame(f.left, f.top, f.right, f.bottom));
}

} // namespace NSTindraSupport
