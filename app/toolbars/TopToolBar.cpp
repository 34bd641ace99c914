/*
 * Builds the top toolbar's widgets, shows the document's state in them and passes the user's
 * actions back to the document. UpdateControls carries state from the document to the widgets;
 * clicks, popup choices and typed bars go the other way, through the handlers into document
 * commands. The handlers answer result codes, and those for check buttons and popups also call
 * UpdateControls after a failure, so a refused choice does not stay on screen. The widgets are
 * filled before the toolbar starts listening to the audio card manager, the preferences and the
 * document, and the destructor stops the listening.
 */
#include "app/toolbars/TopToolBar.h"

#include "app/program/CTavorinWindow.h"
#include "app/shell/KnobTexts.h"
#include "app/shell/ToolbarHelpers.h"
#include "app/skin/CTavorinSkin.h"
#include "app/toolbars/ToolbarStrip.h"

#include "document/CTavorinDocument.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "base/TextFormatting.h"

#include <algorithm>
#include <stdexcept>

namespace NSTavorin {

using namespace NSTindraSupport;
using NSTextPackage::kNumberPunctuation_Locale;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kTextFieldStyleA = 88;
constexpr uint32_t kTextFieldStyleB = 87;
constexpr uint32_t kGroupStyles[] = {87, 425, 87, 423};
// Check buttons and popups pass their four numbers, in index order, both to the call that measures
// and to the call that creates, so the frame and the control always agree on the styles.
constexpr uint32_t kCheckStyles[] = {87, 102, 87, 98};
constexpr uint32_t kPopupStyles[] = {88, 323, 87, 319};
// Serves twice: as the upper limit for a typed length and as the sample text that sets the width
// of the bars field.
constexpr uint32_t kMaxBars = 999;
// FilterText takes the library's text buffer to hold this many UTF-16 units, terminator included.
constexpr size_t kFieldUnits = 1024;

std::u16string FormatBars(uint32_t bars) { return NSTextPackage::FormatInteger(bars, kNumberPunctuation_Locale); }

void CreatePopup(std::shared_ptr<NSTindra::IPopupButtonView>& view, NSSkarv::IView* parent,
                 NSTindra::IPopupButtonViewHandler* handler, int32_t itemsEntry, int32_t tipEntry,
                 const std::string& name)
{
    // The frame is measured from the same item list the popup receives, so a changed text resource
    // also changes the popup's size.
    const std::vector<std::u16string> items = LoadToolbarTextList(itemsEntry);
    const auto& s = kPopupStyles;
    const NSTrasko::CPoint size = GetPopupButtonSize(items, s[0], s[1], s[2], s[3]);
    CreatePopupButtonView(view, parent, handler, CRect(0, 0, size.x, size.y), items, LoadToolbarText(tipEntry), 0, s[0],
                          s[1], s[2], s[3], name);
}

void SetButtonGroupEnabled(NSTindra::IButtonGroupView& view, bool enabled)
{
    auto state = GetButtonGroupState(view);
    // The state is written back only when it differs, so repeated updates with the same value do
    // not touch the group.
    if ((state->enabled != 0) == enabled)
        return;
    state->enabled = enabled ? 1 : 0;
    SetButtonGroupState(view, *state);
}

} // namespace

CWinTopToolBar::CWinTopToolBar(NSSkarv::IView* container, CTavorinDocument& document) : fDocument(document)
{
    try {
        NSSkarv::IView* content = CreateToolbarContentView(fToolbarView, container, "CWinTopToolBar::fToolbarView");
        // Tested once here because the skin is dereferenced for every icon below; without it
        // construction ends with an exception.
        if (!NSTavorinSkin::GetSkin())
            throw std::logic_error("the toolbar icons need the skin");
        NSTavorinSkin::CTavorinSkin& skin = *NSTavorinSkin::GetSkin();

        const auto& g = kGroupStyles;
        // The order of the icons and tips is fixed by the code: button i stands for edit tool
        // kFirstTool + i, both in UpdateControls and in OnButtonPressedIn.
        CreateSingleChoiceButtonGroup(
            fToolsButtonGroup, content, this, CRect(),
            {skin.GetEditArrowButtonBitmap().get(), skin.GetEditHideButtonBitmap().get(),
             skin.GetEditLockButtonBitmap().get(), skin.GetEditPenButtonBitmap().get()},
            {u"", u"", u"", u""},
            {LoadToolbarText(6500), LoadToolbarText(6501), LoadToolbarText(6502), LoadToolbarText(6503)}, 0, g[0], g[1],
            g[2], g[3], "CWinTopToolBar::fToolsButtonGroup");

        const auto& c = kCheckStyles;
        // Both check buttons carry only an icon, so one size, measured with an empty text and a 16
        // by 16 icon, serves them both.
        const NSTrasko::CPoint checkSize = GetCheckButtonSize(u"", NSTrasko::CPoint(16, 16), c[0], c[1], c[2], c[3]);
        const CRect checkFrame(0, 0, checkSize.x, checkSize.y);
        CreateIconCheckButtonView(fPreviewPlayButton, content, this, checkFrame,
                                  skin.GetPlayPreviewButtonBitmap().get(), nullptr, LoadToolbarText(5508), c[0], c[1],
                                  c[2], c[3], "CWinTopToolBar::fPreviewPlayButton");
        MakeCheckButtonIconScaled(*fPreviewPlayButton);
        CreateIconCheckButtonView(fSilenceSelectedToolbarButton, content, this, checkFrame,
                                  skin.GetSilenceSelectedButtonBitmap().get(), nullptr, LoadToolbarText(6505), c[0],
                                  c[1], c[2], c[3], "CSecondToolBar::fSilenceSelectedToolbarButton");
        MakeCheckButtonIconScaled(*fSilenceSelectedToolbarButton);

        // The button order must match the switch in OnButtonPressedIn: 0 stops, 1 plays the loop,
        // 2, 3 and 4 play the previous, current and next slices.
        CreatePlainButtonGroup(fTransportButtonsButtonGroup, content, this, CRect(),
                               {skin.GetPlayStopButtonBitmap().get(), skin.GetPlayLoopButtonBitmap().get(),
                                skin.GetPlayPreviousButtonBitmap().get(), skin.GetPlayCurrentButtonBitmap().get(),
                                skin.GetPlayNextButtonBitmap().get()},
                               {u"", u"", u"", u"", u""},
                               {LoadToolbarText(5510), LoadToolbarText(5511), LoadToolbarText(5512),
                                LoadToolbarText(5513), LoadToolbarText(5514)},
                               g[0], g[1], g[2], g[3], "CWinTopToolBar::fTransportButtonsButtonGroup");

        CreateToolbarSeparator(fToolsToSettingsSeparator, content, "CWinTopToolBar::fToolsToSettingsSeparator");
        CreateToolbarSeparator(fSettingsToTransportSeparator, content, "CWinTopToolBar::fSettingsToTransportSeparator");
        CreateToolbarSeparator(fTransportToLoopLengthSeparator, content,
                               "CWinTopToolBar::fTransportToLoopLengthSeparator");

        CreateToolbarText(fBarsText, content, LoadToolbarText(5001), "CWinTopToolBar::fBarsText");
        CreateToolbarText(fBeatsText, content, LoadToolbarText(5002), "CWinTopToolBar::fBeatsText");
        CreateToolbarText(fTimeSignatureText, content, LoadToolbarText(5003), "CWinTopToolBar::fTimeSignatureText");

        // Wide enough for the longest value, "999", in the locale's format; the frame below adds 2
        // pixels to that width.
        const NSTrasko::CPoint fieldSize =
            GetTextFieldSize(FormatBars(kMaxBars), 100.0f, kTextFieldStyleA, kTextFieldStyleB);
        CreateTextFieldView(fBarsTextEdit, content, this, CRect(0, 0, fieldSize.x + 2, fieldSize.y), u"", false, true,
                            LoadToolbarText(5515), kTextFieldStyleA, kTextFieldStyleB, "CWinTopToolBar::fBarsTextEdit");

        // The item order in these text lists carries meaning: the units index is added to
        // kFirstRulerUnits, the beats index is the number of beats itself, and the signature index
        // is turned into numerator and denominator by lookup.
        CreatePopup(fRulerUnitsPopup, content, this, 5010, 5509, "CWinTopToolBar::fRulerUnitsPopup");
        CreatePopup(fBeatsPopup, content, this, 5008, 5516, "CWinTopToolBar::fBeatsPopup");
        CreatePopup(fTimeSignaturePopup, content, this, 5009, 5517, "CWinTopToolBar::fTimeSignaturePopup");

        // The widgets exist and show valid state before any listener is added, so a notification
        // never meets a missing control.
        UpdateControls();
        CAudioCardManager::GetInstance().AddListener(this);
        if (HasPreferences())
            GetPreferences()->AddListener(this);
        fDocument.AddListener(this);
    } catch (...) {
        // The destructor will not run after a throw, so the listeners are removed here; the
        // widgets are released by their own members.
        RemoveListeners();
        throw;
    }
}

CWinTopToolBar::~CWinTopToolBar() { RemoveListeners(); }

void CWinTopToolBar::RemoveListeners() noexcept
{
    try {
        // GetExistingInstance can answer null, in which case there is no manager to leave. As in
        // the strip, separate try blocks let the later removals run after a failure.
        if (CAudioCardManager* manager = CAudioCardManager::GetExistingInstance())
            manager->RemoveListener(this);
    } catch (...) {}
    try {
        if (HasPreferences())
            GetPreferences()->RemoveListener(this);
    } catch (...) {}
    try {
        fDocument.RemoveListener(this);
    } catch (...) {}
}

void CWinTopToolBar::GetLayout(NSTindra::SToolbarRowRecord& entry)
{
    // The order of the add calls is the order of the items in the row. With 22 items the row stays
    // far below the 128 that AppendLayoutItem accepts; the entry is closed last, once its items
    // are complete.
    ClearLayoutEntry(entry);
    const auto add = [&](NSTindra::ILayoutable* item) { AppendLayoutItem(entry, *item); };
    add(GetButtonGroupLayoutable(*fToolsButtonGroup));
    add(&fGroupPad);
    add(GetSeparatorLineLayoutable(*fToolsToSettingsSeparator));
    add(&fGroupPad);
    add(GetCheckButtonLayoutable(*fPreviewPlayButton));
    add(&fButtonPad);
    add(GetCheckButtonLayoutable(*fSilenceSelectedToolbarButton));
    add(&fButtonPad);
    add(GetPopupButtonLayoutable(*fRulerUnitsPopup));
    add(&fGroupPad);
    add(GetSeparatorLineLayoutable(*fSettingsToTransportSeparator));
    add(&fGroupPad);
    add(GetButtonGroupLayoutable(*fTransportButtonsButtonGroup));
    add(&fGroupPad);
    add(GetSeparatorLineLayoutable(*fTransportToLoopLengthSeparator));
    add(&fGroupPad);
    add(GetStaticTextLayoutable(*fBarsText));
    add(GetTextFieldLayoutable(*fBarsTextEdit));
    add(GetStaticTextLayoutable(*fBeatsText));
    add(GetPopupButtonLayoutable(*fBeatsPopup));
    add(GetStaticTextLayoutable(*fTimeSignatureText));
    add(GetPopupButtonLayoutable(*fTimeSignaturePopup));
    FinishLayoutEntry(entry, *fToolbarView);
}

// Reads each control's state, changes only the fields named here and writes it back, so the rest
// of the state is kept. It is called at construction and after a refused choice, and must
// therefore not depend on what the user last clicked.
void CWinTopToolBar::UpdateControls()
{
    const bool available = !fDocument.IsBlank();

    auto tools = GetButtonGroupState(*fToolsButtonGroup);
    tools->enabled = available ? 1 : 0;
    // At most one tool is selected: with the edit tool at kFirstTool + 2, only index 2, the lock
    // button, gets 1.
    for (uint16_t i = 0; i < tools->count; ++i)
        tools->items[i].selected = fDocument.GetEditTool() == kFirstTool + i ? 1 : 0;
    SetButtonGroupState(*fToolsButtonGroup, *tools);

    NSTindra::SCheckButtonState preview = GetCheckButtonState(*fPreviewPlayButton);
    preview.enabled = available ? 1 : 0;
    preview.checked = fDocument.IsPreviewOn() ? 1 : 0;
    SetCheckButtonState(*fPreviewPlayButton, preview);

    NSTindra::SPopupButtonState units = GetPopupButtonState(*fRulerUnitsPopup);
    units.enabled = available ? 1 : 0;
    // The popup counts from 0 while the document's units start at kFirstRulerUnits;
    // OnItemSelectedIn adds the same offset back.
    units.selected = uint16_t(fDocument.GetRulerUnits() - kFirstRulerUnits);
    SetPopupButtonState(*fRulerUnitsPopup, units);

    NSTindra::SCheckButtonState silence = GetCheckButtonState(*fSilenceSelectedToolbarButton);
    // The conditions bind before the question mark, so the button is enabled only when the
    // document is not blank and preview is active. The check mark is set independently, so a
    // disabled button can still be checked.
    silence.enabled = available && fDocument.IsPreviewActive() ? 1 : 0;
    silence.checked = fDocument.IsSilenceSelected() ? 1 : 0;
    SetCheckButtonState(*fSilenceSelectedToolbarButton, silence);

    // Transport needs three things at once: a document that is not blank, slice points to play,
    // and usable audio.
    SetButtonGroupEnabled(*fTransportButtonsButtonGroup, available && fDocument.HasSlicePoints() &&
                                                             !CAudioCardManager::GetInstance().IsAudioUnavailable());

    SetStaticTextEnabled(*fBarsText, available);
    SetStaticTextEnabled(*fBeatsText, available);
    SetStaticTextEnabled(*fTimeSignatureText, available);
    SetTextFieldEnabled(*fBarsTextEdit, available);
    SetPopupButtonEnabled(*fBeatsPopup, available);
    SetPopupButtonEnabled(*fTimeSignaturePopup, available);

    // These values stand for a blank document: 0 bars, 0 beats and 4/4, or 1 bar if the
    // preferences ask for it. Otherwise the document replaces all four.
    uint32_t bars = 0;
    uint32_t beats = 0;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
    if (available) {
        bars = fDocument.GetLoopLengthBars();
        beats = fDocument.GetLoopLengthBeats();
        fDocument.GetTimeSignature(&numerator, &denominator);
    } else if (HasPreferences() && GetPreferences()->GetDefaultBarsToOne()) {
        bars = 1;
    }
    SetTextFieldText(*fBarsTextEdit, FormatBars(bars), false);
    // The number of beats is used directly as the popup index, so 3 beats select the item at index
    // 3.
    SetPopupButtonSelection(*fBeatsPopup, uint16_t(beats));
    const int32_t signature = FindTimeSignatureIndex(numerator, denominator);
    // A signature that is not in the list gives a negative index, which is shown as no selection
    // rather than as a wrong item.
    SetPopupButtonSelection(*fTimeSignaturePopup, signature < 0 ? NSTindra::kNoSelection : uint16_t(signature));
}

// ---- Handlers

uint32_t CWinTopToolBar::ReturnFocus(uint32_t* answer) noexcept
{
    // Moving the focus to the document window takes it from the bars field, which commits the
    // typed text before the pressed control acts. The answer then lets the control carry on with
    // the click.
    return GuardToolbarCall([&] {
        FocusDocumentWindow(fDocument);
        if (answer)
            *answer = NSTindra::kLetControlAct;
    });
}

uint32_t CWinTopToolBar::HandleMouseDown(NSTindra::ICheckButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                         uint32_t* answer)
{
    return ReturnFocus(answer);
}

uint32_t CWinTopToolBar::HandleMouseDown(NSTindra::IButtonGroupView*, const NSSkarv::TIntPoint*, uint64_t,
                                         uint32_t* answer)
{
    return ReturnFocus(answer);
}

uint32_t CWinTopToolBar::HandleMouseDown(NSTindra::IPopupButtonView*, const NSSkarv::TIntPoint*, uint64_t,
                                         uint32_t* answer)
{
    return ReturnFocus(answer);
}

uint32_t CWinTopToolBar::OnValueChanged(NSTindra::ICheckButtonView* view)
{
    try {
        OnCheckButtonChanged(view);
    } catch (...) {
        // The button shows the document's state again (preview refused without a loop length).
        const uint32_t code = CurrentToolbarCallResult();
        // The code is taken first, while the original exception is the current one. A failure of
        // this refresh is swallowed, so the caller still learns why the change itself was refused.
        GuardToolbarCall([&] { UpdateControls(); });
        return code;
    }
    return NSTindra::kTindraSuccess;
}

void CWinTopToolBar::OnCheckButtonChanged(NSTindra::ICheckButtonView* view)
{
    // One handler serves both buttons, told apart by address; another view changes nothing. A
    // command that throws skips StopUndoMerging and leaves through OnValueChanged.
    if (view == fPreviewPlayButton.get()) {
        NSDocumentUndoableAK::TogglePreviewPlay(fDocument);
        fDocument.StopUndoMerging();
    } else if (view == fSilenceSelectedToolbarButton.get()) {
        NSDocumentUndoableAK::ToggleSilenceSelected(fDocument);
        fDocument.StopUndoMerging();
    }
}

uint32_t CWinTopToolBar::OnButtonPressed(NSTindra::IButtonGroupView* view, uint16_t index)
{
    return GuardToolbarCall([&] { OnButtonPressedIn(view, index); });
}

void CWinTopToolBar::OnButtonPressedIn(NSTindra::IButtonGroupView* view, uint16_t index)
{
    if (view == fToolsButtonGroup.get()) {
        // Reverses the mapping in UpdateControls: pressing index 1 sets tool kFirstTool + 1.
        NSDocumentAK::SetEditTool(fDocument, kFirstTool + index);
    } else if (view == fTransportButtonsButtonGroup.get()) {
        switch (index) {
        case 0:
            fDocument.StopPlaying();
            break;
        case 1:
            fDocument.PlayLoop();
            break;
        case 2:
            fDocument.PlayPreviousSlice();
            break;
        case 3:
            fDocument.PlayCurrentSlice();
            break;
        case 4:
            fDocument.PlayCurrentSliceAndMoveToNext();
            break;
        default:
            break;
        }
    }
}

uint32_t CWinTopToolBar::OnItemSelected(NSTindra::IPopupButtonView* view, uint16_t index)
{
    try {
        OnItemSelectedIn(view, index);
    } catch (...) {
        // The popup shows the document's state again (beats refused without a loop length).
        const uint32_t code = CurrentToolbarCallResult();
        // Same order as in OnValueChanged: keep the first error's code, then refresh, and answer
        // that code whatever the refresh does.
        GuardToolbarCall([&] { UpdateControls(); });
        return code;
    }
    return NSTindra::kTindraSuccess;
}

void CWinTopToolBar::OnItemSelectedIn(NSTindra::IPopupButtonView* view, uint16_t index)
{
    if (view == fRulerUnitsPopup.get()) {
        NSDocumentAK::SetRulerUnits(fDocument, kFirstRulerUnits + index);
    } else if (view == fBeatsPopup.get()) {
        // Only the beats change, so the bars in force are sent along. Choosing 0 beats at 2 bars
        // gives 2 bars; choosing 0 beats at 0 bars gives 1 bar.
        uint32_t bars = fDocument.GetLoopLengthBars();
        // A loop of 0 bars and 0 beats is never set.
        if (index == 0 && bars == 0)
            bars = 1;
        NSDocumentUndoableAK::SetLoopLength(fDocument, bars, index);
    } else if (view == fTimeSignaturePopup.get()) {
        NSDocumentUndoableAK::SetTimeSignature(fDocument, GetTimeSignatureNumerator(index),
                                               GetTimeSignatureDenominator(index));
    } else {
        // Leaves before StopUndoMerging, since an unknown view has changed nothing.
        return;
    }
    fDocument.StopUndoMerging();
}

uint32_t CWinTopToolBar::OnReturnKey(NSTindra::ITextFieldView*, uint32_t* handled)
{
    if (handled)
        *handled = 1;
    // The field loses the focus, which commits it.
    return ReturnFocus(nullptr);
}

// Escape gives up what was typed: the field shows the length in force again and the keyboard goes
// back to the document.
uint32_t CWinTopToolBar::HandleKey(NSTindra::ITextFieldView*, const NSTindra::SKeyEvent* event, uint32_t* handled)
{
    // Set to 0 first, so that other keys are reported as not handled and the field can treat them
    // as typing.
    if (handled)
        *handled = 0;
    if (!IsEscapeKey(event))
        return NSTindra::kTindraSuccess;
    return GuardToolbarCall([&] {
        // The text must be restored before the focus moves. The lost focus then commits a text
        // equal to the length in force, which CommitBarsText ignores; the other way round, the
        // typed text would be committed.
        ShowBarsText();
        if (handled)
            *handled = 1;
        FocusDocumentWindow(fDocument);
    });
}

void CWinTopToolBar::FilterBarsText(std::u16string& text, uint32_t& selectionStart, uint32_t& selectionEnd)
{
    // The two numbers together contain each of the ten digits once, written as the formatter
    // writes them and without grouping signs, so whatever else is typed or pasted is filtered out.
    const std::u16string allowed = NSTextPackage::FormatInteger(98765, NSTextPackage::kNumberPunctuation_NoGrouping) +
                                   NSTextPackage::FormatInteger(43210, NSTextPackage::kNumberPunctuation_NoGrouping);
    FilterTextCharacters(allowed, text, selectionStart, selectionEnd);
    if (text.size() > kMaxBarDigits)
        text.resize(kMaxBarDigits);
    // Cutting the text can leave the selection past its end, so both ends are pulled back to the
    // new length.
    selectionStart = std::min<uint32_t>(selectionStart, uint32_t(text.size()));
    selectionEnd = std::min<uint32_t>(selectionEnd, uint32_t(text.size()));
}

uint32_t CWinTopToolBar::FilterText(NSTindra::ITextFieldView*, char16_t* text, uint32_t* selectionStart,
                                    uint32_t* selectionEnd)
{
    return GuardToolbarCall([&] {
        if (!text || !selectionStart || !selectionEnd)
            return;
        // The search stops one unit before the end of the buffer, so at most 1023 units are read
        // even if no terminator is found.
        std::u16string value(text, std::find(text, text + kFieldUnits - 1, u'\0'));
        FilterBarsText(value, *selectionStart, *selectionEnd);
        std::copy(value.begin(), value.end(), text);
        // The copy above writes no terminator, so it is set here; older characters behind it may
        // remain in the buffer but no longer count as text.
        text[value.size()] = u'\0';
    });
}

uint32_t CWinTopToolBar::OnTextCommitted(NSTindra::ITextFieldView*)
{
    return GuardToolbarCall([&] { CommitBarsText(); });
}

// Only a change commits: a lost focus on the text the field shows leaves the length as it is (a
// loop without one would otherwise get one beat).
void CWinTopToolBar::CommitBarsText()
{
    const std::u16string typed = GetTextFieldText(*fBarsTextEdit);
    int64_t value = 0;
    // The comparison comes first, so an unchanged text is not even parsed. Text that does not
    // parse as an integer changes nothing either.
    if (typed != FormatBars(fDocument.GetLoopLengthBars()) && NSTextPackage::ParseInteger(typed, &value)) {
        // Out-of-range input is limited, not refused: 1500 becomes 999.
        const uint32_t bars = uint32_t(std::clamp<int32_t>(int32_t(uint32_t(value)), 0, int32_t(kMaxBars)));
        uint32_t beats = fDocument.GetLoopLengthBeats();
        // Typing 0 when there are no beats would make an empty loop, so it becomes 0 bars and 1
        // beat; with 2 beats in force, 0 bars is accepted as it is.
        if (beats == 0 && bars == 0)
            beats = 1;
        NSDocumentUndoableAK::SetLoopLength(fDocument, bars, beats);
        fDocument.StopUndoMerging();
    }
    // Also runs when nothing was committed, so the field ends up showing the document's length: a
    // typed 1500 reads 999, and unreadable text is replaced.
    ShowBarsText();
}

void CWinTopToolBar::ShowBarsText()
{
    NSTindra::STextFieldState state = GetTextFieldState(*fBarsTextEdit);
    const std::u16string text = FormatBars(fDocument.GetLoopLengthBars());
    CopyLimitedText(state.text, text, kTextLimit);
    // Selects the whole text, so the next typing replaces it; for "12" the selection runs from 0
    // to 2.
    state.selectionStart = 0;
    state.selectionEnd = uint32_t(text.size());
    SetTextFieldState(*fBarsTextEdit, state, true);
}

// Edit menu calls for the bars field go to the strip's shared helpers, which accept a null view
// and catch exceptions, so no guard is needed here.
uint32_t CWinTopToolBar::UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu)
{
    return UpdateToolbarFieldEditMenu(view, menu);
}

uint32_t CWinTopToolBar::HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled)
{
    return HandleToolbarFieldEditCommand(view, command, handled);
}

} // namespace NSTavorin
