#pragma once
// Reading and changing existing widgets: whole state records read from the library, one field
// changed and written back; the text field's text, selection, character filter and Edit menu;
// popup items; frame adjusters. Every library answer other than 12000 is thrown.
#include "gui/tindra/TindraLibrary.h"

#include "bindings/codes/TindraFailureCodes.h"

#include <memory>
#include <string>
#include <vector>

namespace NSTindraSupport {

// Edit menu commands.
enum : uint32_t { kCommandCut = 50011, kCommandCopy = 50012, kCommandPaste = 50013, kCommandDelete = 50014 };
enum : uint32_t { kCommandSelectAll = 50015 };
// AdjustRect modes: move only the far edge, or the whole rectangle.
enum : uint32_t { kAdjustFarEdge = 4564, kAdjustMove = 4565 };

// The state record of a view (kinds whose GetState takes only the record).
template <class TView, class TRecord>
TRecord GetViewState(TView& view)
{
    TRecord record{};
    const uint32_t code = view.GetState(&record);
    if (code != NSTindra::kTindraSuccess)
        ThrowTindraResult(code);
    return record;
}
template <class TView, class TRecord>
void SetViewState(TView& view, const TRecord& record)
{
    const uint32_t code = view.SetState(&record);
    if (code != NSTindra::kTindraSuccess)
        ThrowTindraResult(code);
}
template <class TView>
NSTindra::ILayoutable* GetViewLayoutable(TView& view)
{
    NSTindra::ILayoutable* layoutable = nullptr;
    const uint32_t code = view.GetLayoutable(&layoutable);
    if (code != NSTindra::kTindraSuccess)
        ThrowTindraResult(code);
    return layoutable;
}

// ---- Whole records and layoutables, by kind ----
NSTindra::SPushButtonState GetPushButtonState(NSTindra::IPushButtonView& view);
void SetPushButtonState(NSTindra::IPushButtonView& view, const NSTindra::SPushButtonState& state);
NSTindra::ILayoutable* GetPushButtonLayoutable(NSTindra::IPushButtonView& view);
void SetPushButtonEnabled(NSTindra::IPushButtonView& view, bool enabled);

NSTindra::SCheckButtonState GetCheckButtonState(NSTindra::ICheckButtonView& view);
void SetCheckButtonState(NSTindra::ICheckButtonView& view, const NSTindra::SCheckButtonState& state);
NSTindra::ILayoutable* GetCheckButtonLayoutable(NSTindra::ICheckButtonView& view);
void SetCheckButtonChecked(NSTindra::ICheckButtonView& view, bool checked);
void SetCheckButtonEnabled(NSTindra::ICheckButtonView& view, bool enabled);

std::unique_ptr<NSTindra::SButtonGroupState> GetButtonGroupState(NSTindra::IButtonGroupView& view);
void SetButtonGroupState(NSTindra::IButtonGroupView& view, const NSTindra::SButtonGroupState& state);
NSTindra::ILayoutable* GetButtonGroupLayoutable(NSTindra::IButtonGroupView& view);

NSTindra::SPopupButtonState GetPopupButtonState(NSTindra::IPopupButtonView& view);
void SetPopupButtonState(NSTindra::IPopupButtonView& view, const NSTindra::SPopupButtonState& state);
NSTindra::ILayoutable* GetPopupButtonLayoutable(NSTindra::IPopupButtonView& view);
void SetPopupButtonEnabled(NSTindra::IPopupButtonView& view, bool enabled);
void SetPopupButtonSelection(NSTindra::IPopupButtonView& view, uint16_t index);
// Passes through "no selection" when the old selection does not fit the new list.
void SetPopupButtonItems(NSTindra::IPopupButtonView& view, const std::vector<std::u16string>& texts, uint16_t index);
std::vector<std::u16string> GetItemTexts(NSTindra::IPopupButtonView& view);

NSTindra::SMenuButtonState GetMenuButtonState(NSTindra::IMenuButtonView& view);
void SetMenuButtonState(NSTindra::IMenuButtonView& view, const NSTindra::SMenuButtonState& state);
NSTindra::ILayoutable* GetMenuButtonLayoutable(NSTindra::IMenuButtonView& view);
void SetMenuButtonEnabled(NSTindra::IMenuButtonView& view, bool enabled);
void SetMenuButtonTitle(NSTindra::IMenuButtonView& view, const std::u16string& title);

NSTindra::SStaticTextState GetStaticTextState(NSTindra::IStaticTextView& view);
void SetStaticTextState(NSTindra::IStaticTextView& view, const NSTindra::SStaticTextState& state);
NSTindra::ILayoutable* GetStaticTextLayoutable(NSTindra::IStaticTextView& view);
void SetStaticTextEnabled(NSTindra::IStaticTextView& view, bool enabled);
void SetStaticTextAttribute1(NSTindra::IStaticTextView& view, uint32_t alignment);
void SetStaticTextAttribute2(NSTindra::IStaticTextView& view, uint32_t textStyle);
void SetStaticTextText(NSTindra::IStaticTextView& view, const std::u16string& text);

NSTindra::STextFieldState GetTextFieldState(NSTindra::ITextFieldView& view);
// force: the field takes text and selection also in the middle of an edit.
void SetTextFieldState(NSTindra::ITextFieldView& view, const NSTindra::STextFieldState& state, bool force);
NSTindra::ILayoutable* GetTextFieldLayoutable(NSTindra::ITextFieldView& view);
void SetTextFieldEnabled(NSTindra::ITextFieldView& view, bool enabled);
void SetTextFieldText(NSTindra::ITextFieldView& view, const std::u16string& text, bool force);
std::u16string GetTextFieldText(NSTindra::ITextFieldView& view);

NSTindra::SStaticIconState GetStaticIconState(NSTindra::IStaticIconView& view);
void SetStaticIconState(NSTindra::IStaticIconView& view, const NSTindra::SStaticIconState& state);
NSTindra::SSeparatorLineState GetSeparatorLineState(NSTindra::ISeparatorLineView& view);
void SetSeparatorLineState(NSTindra::ISeparatorLineView& view, const NSTindra::SSeparatorLineState& state);
NSTindra::ILayoutable* GetSeparatorLineLayoutable(NSTindra::ISeparatorLineView& view);
NSTindra::SGroupBoxState GetGroupBoxState(NSTindra::IGroupBoxView& view);
void SetGroupBoxState(NSTindra::IGroupBoxView& view, const NSTindra::SGroupBoxState& state);

// ---- Text fields and the Edit menu ----
// Drops the characters not in allowed; the selection moves down for each dropped character
// before it. Answers the new length.
size_t FilterTextCharacters(const std::u16string& allowed, std::u16string& text, uint32_t& selectionStart,
                            uint32_t& selectionEnd);
// Cut, Copy, Paste and Select All of menu 1 follow the focused field.
void UpdateTextFieldEditMenu(NSTindra::ITextFieldView& view, NSSkarv::IMenu& menu);
// False for a command other than the five Edit commands.
bool HandleTextFieldEditCommand(NSTindra::ITextFieldView& view, uint32_t command, uint64_t a, uint64_t b);

// ---- Layout ----
void AdjustRect(CRect& rect, float dx, float dy, uint32_t horizontalMode, uint32_t verticalMode);
// The view's frame moved or stretched by AdjustRect (push, check and popup buttons, menu buttons,
// static texts and icons, text fields, separators, group boxes).
template <class TView, class TRecord>
void AdjustViewFrame(TView& view, float dx, float dy, uint32_t horizontalMode, uint32_t verticalMode)
{
    TRecord record = GetViewState<TView, TRecord>(view);
    CRect rect = FrameToRect(record.frame);
    AdjustRect(rect, dx, dy, horizontalMode, verticalMode);
    record.frame = TruncateFrame(rect);
    SetViewState(view, record);
}
// Puts a layoutable at the rectangle moved by the origin (truncated).
void PlaceLayoutable(const CPoint& origin, NSTindra::ILayoutable& layoutable, const CRect& rect);

} // namespace NSTindraSupport
