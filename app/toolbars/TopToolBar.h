/*
 * Connects a row of widgets with the document, the audio card and the preferences. Changes come in
 * through the listener overrides, and those that refresh share one path, UpdateControls, instead
 * of each making its own partial update. Gestures come in through handler overrides that are
 * overloaded on the widget's type; the private methods repeat that split by type but return no
 * status. The widgets are held by shared pointer and the document by reference, so the document
 * has to outlive the toolbar.
 */
#pragma once
// The first toolbar: the edit tools, preview and silence-selected, the ruler units, the transport,
// the loop length in bars and beats, and the time signature. Each gesture is one document
// command; the controls show the document again when it, the preferences or the audio card report
// a change.
#include "app/shell/CPreferences.h"

#include "document/IDocumentListener.h"
#include "engine/CAudioCardManager.h"

#include "gui/glue/StaticLayoutables.h"
#include "libs/tindra/CheckButtonView.h"
#include "libs/tindra/MenuButtons.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"

#include <memory>
#include <string>

namespace NSTavorin {

class CTavorinDocument;

class CWinTopToolBar final : public IDocumentListener,
                             public IAudioCardManagerListener,
                             public IPreferencesListener,
                             public NSTindra::ICheckButtonViewHandler,
                             public NSTindra::IButtonGroupViewHandler,
                             public NSTindra::IPopupButtonViewHandler,
                             public NSTindra::ITextFieldViewHandler
{
public:
    // Edit tools and ruler units as the document numbers them.
    static constexpr uint32_t kFirstTool = 685;
    static constexpr uint32_t kFirstRulerUnits = 286;
    // With three digits the longest loop that can be typed is 999 bars.
    static constexpr uint32_t kMaxBarDigits = 3;

    CWinTopToolBar(NSSkarv::IView* container, CTavorinDocument& document);
    ~CWinTopToolBar();
    // Copying is barred because the widget members are shared pointers: a copy would drive the
    // same widgets as the original.
    CWinTopToolBar(const CWinTopToolBar&) = delete;
    CWinTopToolBar& operator=(const CWinTopToolBar&) = delete;

    void GetLayout(NSTindra::SToolbarRowRecord& entry);
    // Takes no argument, so it is not told which change caused the call.
    void UpdateControls();

    // The controls, for the strip's owner and tests.
    NSTindra::IToolbarView& GetToolbarView() const { return *fToolbarView; }
    // These getters dereference the shared pointer without a check, so the control must exist
    // already. The reference does not prolong the control's life and must not be kept past the
    // toolbar's.
    NSTindra::IButtonGroupView& GetToolsButtonGroup() const { return *fToolsButtonGroup; }
    NSTindra::ICheckButtonView& GetPreviewPlayButton() const { return *fPreviewPlayButton; }
    NSTindra::ICheckButtonView& GetSilenceSelectedButton() const { return *fSilenceSelectedToolbarButton; }
    NSTindra::IPopupButtonView& GetRulerUnitsPopup() const { return *fRulerUnitsPopup; }
    NSTindra::IButtonGroupView& GetTransportButtonGroup() const { return *fTransportButtonsButtonGroup; }
    NSTindra::ITextFieldView& GetBarsTextEdit() const { return *fBarsTextEdit; }
    NSTindra::IPopupButtonView& GetBeatsPopup() const { return *fBeatsPopup; }
    NSTindra::IPopupButtonView& GetTimeSignaturePopup() const { return *fTimeSignaturePopup; }
    NSTindra::IStaticTextView& GetBarsText() const { return *fBarsText; }

    // ---- Document, audio card and preferences
    void ParametersChanged() override { UpdateControls(); }
    // The slices decide whether anything is left to play (the transport's enabled state).
    void SlicesChanged() override { UpdateControls(); }
    // Leaves the controls as they are, so a change of the sample data alone costs no refresh here.
    // UndoHistoryChanged and PreferencesDisplayChanged are empty in the same way.
    void WaveSampleChanged() override {}
    void ViewAndEditAttributesChanged() override { UpdateControls(); }
    void UndoHistoryChanged() override {}
    void TitleChanged() override { UpdateControls(); }
    // Runs the whole refresh at each position report, so any work added to UpdateControls is also
    // paid for while the position moves.
    void PlayPositionChanged() override { UpdateControls(); }
    void AudioCardChanged() override { UpdateControls(); }
    void PreferencesDisplayChanged() override {}
    void PreferencesOptionsChanged() override { UpdateControls(); }

    // ---- Widget handlers (a press hands the keyboard back to the document window)
    uint32_t OnFocusGained(NSTindra::ICheckButtonView*) override { return NSTindra::kTindraSuccess; }
    // Check buttons, button groups and popups each have this override. The text field has none
    // here, as it must keep the keyboard for typing.
    uint32_t HandleMouseDown(NSTindra::ICheckButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    // Both check buttons, preview and silence-selected, report here, so only the view pointer
    // tells them apart.
    uint32_t OnValueChanged(NSTindra::ICheckButtonView* view) override;
    uint32_t OnFocusGained(NSTindra::IButtonGroupView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IButtonGroupView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    // The tools and the transport share this handler, so an index means nothing until the view has
    // been compared with the two groups.
    uint32_t OnButtonPressed(NSTindra::IButtonGroupView* view, uint16_t index) override;
    uint32_t OnFocusGained(NSTindra::IPopupButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPopupButtonView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    // Three popups report here: ruler units, beats and time signature. As with the button groups,
    // the view has to be checked before the index is used.
    uint32_t OnItemSelected(NSTindra::IPopupButtonView* view, uint16_t index) override;
    uint32_t OnFocusGained(NSTindra::ITextFieldView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnReturnKey(NSTindra::ITextFieldView* view, uint32_t* handled) override;
    uint32_t HandleKey(NSTindra::ITextFieldView* view, const NSTindra::SKeyEvent* event, uint32_t* handled) override;
    // The text arrives as a raw UTF-16 buffer with pointers to both selection ends, while
    // FilterBarsText works on a std::u16string, so its result has to be carried back. Dropping
    // characters never needs more room than the text already had.
    uint32_t FilterText(NSTindra::ITextFieldView* view, char16_t* text, uint32_t* selectionStart,
                        uint32_t* selectionEnd) override;
    uint32_t OnTextCommitted(NSTindra::ITextFieldView* view) override;
    // The end of editing has no action of its own; taking the text over is a separate callback,
    // OnTextCommitted.
    uint32_t OnEditingFinished(NSTindra::ITextFieldView*) override { return NSTindra::kTindraSuccess; }
    uint32_t UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu) override;
    uint32_t HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled) override;

    // Keeps the decimal digits, at most three; the selection moves with the characters dropped.
    static void FilterBarsText(std::u16string& text, uint32_t& selectionStart, uint32_t& selectionEnd);

private:
    void OnCheckButtonChanged(NSTindra::ICheckButtonView* view);
    void OnButtonPressedIn(NSTindra::IButtonGroupView* view, uint16_t index);
    void OnItemSelectedIn(NSTindra::IPopupButtonView* view, uint16_t index);
    void CommitBarsText();
    void ShowBarsText();
    // An exception that left a noexcept method would end the program, so a failure can only be
    // told through the returned status.
    uint32_t ReturnFocus(uint32_t* answer) noexcept;
    void RemoveListeners() noexcept;

    // A reference cannot be pointed elsewhere, so a toolbar serves one document for its whole
    // life.
    CTavorinDocument& fDocument;
    // Declared ahead of the controls and so released after them, since members are destroyed in
    // reverse order.
    std::shared_ptr<NSTindra::IToolbarView> fToolbarView;
    // Both pads are held by value, so a raw pointer to one must not outlast the toolbar.
    NSTindraUtils::CPadLayoutable fButtonPad{8, 0};
    NSTindraUtils::CPadLayoutable fGroupPad{8, 0};
    std::shared_ptr<NSTindra::IButtonGroupView> fToolsButtonGroup;
    std::shared_ptr<NSTindra::ISeparatorLineView> fToolsToSettingsSeparator;
    std::shared_ptr<NSTindra::ICheckButtonView> fPreviewPlayButton;
    std::shared_ptr<NSTindra::ICheckButtonView> fSilenceSelectedToolbarButton;
    std::shared_ptr<NSTindra::IPopupButtonView> fRulerUnitsPopup;
    std::shared_ptr<NSTindra::ISeparatorLineView> fSettingsToTransportSeparator;
    std::shared_ptr<NSTindra::IButtonGroupView> fTransportButtonsButtonGroup;
    std::shared_ptr<NSTindra::ISeparatorLineView> fTransportToLoopLengthSeparator;
    std::shared_ptr<NSTindra::IStaticTextView> fBarsText;
    std::shared_ptr<NSTindra::ITextFieldView> fBarsTextEdit;
    std::shared_ptr<NSTindra::IStaticTextView> fBeatsText;
    std::shared_ptr<NSTindra::IPopupButtonView> fBeatsPopup;
    std::shared_ptr<NSTindra::IStaticTextView> fTimeSignatureText;
    std::shared_ptr<NSTindra::IPopupButtonView> fTimeSignaturePopup;
};

} // namespace NSTavorin
