/*
 * Declares a toolbar that is at once the listener of its document and the handler of its slider,
 * knobs and text field. Input arrives through the handler methods and goes to the document as
 * commands; the notifications that matter call UpdateControls, which refreshes all controls
 * together. The document is only referred to, while the views are held by shared pointers for as
 * long as the toolbar exists.
 */
#pragma once
// The second toolbar: the sensitivity fader and the slice count, the gate sensitivity, preview
// pitch, processing gain and preview tempo knobs with their values, the tempo field and the loop's
// original tempo. Fader and knob gestures and tempo entries are document commands; the controls
// show the document again when it reports a change.
#include "app/views/KnobViews.h"

#include "document/IDocumentListener.h"

#include "libs/tindra/RangeViews.h"
#include "libs/tindra/StaticViews.h"
#include "libs/tindra/TextFieldView.h"

#include <memory>
#include <string>

namespace NSTavorin {

// A declaration is enough, as this header uses the class only by reference.
class CTavorinDocument;

// The object passes its own address to the document and to its controls, so it has to stay in one
// place while they may call it.
class CSecondToolBar final : public IDocumentListener,
                             public NSTindra::ISliderViewHandler,
                             public ITavorinKnobViewHandler,
                             public NSTindra::ITextFieldViewHandler
{
public:
    // The top of the fader; UpdateControls also clamps to it.
    static constexpr uint32_t kMaxSensitivity = 99;
    // In thousandths of a BPM: the knob runs from 20 to 450 BPM, and its default is held within
    // the same limits.
    static constexpr int32_t kMinTempo = 20000;
    static constexpr int32_t kMaxTempo = 450000;

    // The document must outlive the toolbar, because the destructor still calls it to stop
    // listening.
    CSecondToolBar(NSSkarv::IView* container, CTavorinDocument& document);
    ~CSecondToolBar();
    // A copy would share the views, whose handler is the first toolbar, and its destructor would
    // unregister a listener that was never added.
    CSecondToolBar(const CSecondToolBar&) = delete;
    CSecondToolBar& operator=(const CSecondToolBar&) = delete;

    void GetLayout(NSTindra::SToolbarRowRecord& entry);
    // Reads the document and changes only the controls, so it can be called again at any time
    // after construction.
    void UpdateControls();

    // The controls, for tests.
    NSTindra::IToolbarView& GetToolbarView() const { return *fToolbarView; }
    // References from these getters are valid only while the toolbar, or another holder of the
    // view, keeps it alive.
    NSTindra::ISliderView& GetSensitivityFader() const { return *fSensitivityFader; }
    CTavorinKnobView& GetGateSensitivityKnob() const { return *fGateSensitivityKnob; }
    CTavorinKnobView& GetPitchKnob() const { return *fPitchKnob; }
    CTavorinKnobView& GetProcessingGainKnob() const { return *fProcessingGainKnob; }
    CTavorinKnobView& GetPreviewTempoKnob() const { return *fPreviewTempoKnob; }
    NSTindra::ITextFieldView& GetPreviewTempoTextEdit() const { return *fPreviewTempoTextEdit; }
    NSTindra::IStaticTextView& GetSensitivityShownText() const { return *fSensitivityShownText; }
    NSTindra::IStaticTextView& GetNumSlicesText() const { return *fNumSlicesText; }
    NSTindra::IStaticTextView& GetGateSensitivityShownText() const { return *fGateSensitivityShownText; }
    NSTindra::IStaticTextView& GetPitchShownText() const { return *fPitchShownText; }
    NSTindra::IStaticTextView& GetProcessingGainShownText() const { return *fProcessingGainShownText; }
    NSTindra::IStaticTextView& GetOriginalTempoText() const { return *fOriginalTempoText; }
    NSTindra::IStaticTextView& GetSensitivityText() const { return *fSensitivityText; }
    NSTindra::IStaticTextView& GetPitchText() const { return *fPitchText; }
    NSTindra::IStaticTextView& GetBPMText() const { return *fBPMText; }
    NSTindra::IStaticTextView& GetOriginalTempoTitle() const { return *fOriginalTempoTitle; }

    // ---- Document
    void ParametersChanged() override { UpdateControls(); }
    // Refreshes everything, since the slice count is worked out together with the other values.
    void SlicesChanged() override { UpdateControls(); }
    // Has no effect: of the document's notifications, only those for parameters, slices and view
    // attributes refresh the bar.
    void WaveSampleChanged() override {}
    void ViewAndEditAttributesChanged() override { UpdateControls(); }
    void UndoHistoryChanged() override {}
    void TitleChanged() override {}
    void PlayPositionChanged() override {}

    // ---- Fader
    uint32_t OnFocusGained(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    // Ignores where and with which modifiers the press came, and answers that the slider should
    // act on it itself.
    uint32_t HandleMouseDown(NSTindra::ISliderView* view, const NSSkarv::TIntPoint* point, uint64_t modifiers,
                             uint32_t* answer) override;
    // The start and end of tracking need no action, because OnValueChanged issues the command for
    // each change.
    uint32_t OnTrackingBegins(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnTrackingEnds(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnValueChanged(NSTindra::ISliderView* view, uint32_t kind, uint32_t value) override;

    // ---- Knobs (exceptions go back to the knob)
    void KnobPressed(CTavorinKnobView& knob) override;
    // The value is in the knob's own units, for example hundredths for pitch and thousandths of a
    // BPM for tempo.
    void KnobValueChanged(CTavorinKnobView& knob, int32_t value) override;
    void KnobReleased(CTavorinKnobView& knob) override;

    // ---- Tempo field
    uint32_t OnFocusGained(NSTindra::ITextFieldView* view) override;
    uint32_t OnReturnKey(NSTindra::ITextFieldView* view, uint32_t* handled) override;
    uint32_t HandleKey(NSTindra::ITextFieldView* view, const NSTindra::SKeyEvent* event, uint32_t* handled) override;
    // Leaves typed text as it is; whether it is a tempo is decided when CommitTempoText reads it.
    uint32_t FilterText(NSTindra::ITextFieldView*, char16_t*, uint32_t*, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnTextCommitted(NSTindra::ITextFieldView* view) override;
    // Commits like Return, but without forcing an unchanged tempo on the document.
    uint32_t OnEditingFinished(NSTindra::ITextFieldView* view) override;
    uint32_t UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu) override;
    uint32_t HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled) override;

private:
    void OnFaderValueChanged(uint32_t kind, uint32_t value);
    // With returnKey true, a tempo equal to the current one is still sent to the document.
    void CommitTempoText(bool returnKey);
    void ShowTempoText();
    // Also used when the constructor fails, so it must cope with a toolbar that was not yet
    // listening.
    void RemoveListener() noexcept;

    CTavorinDocument& fDocument;
    // Members are destroyed in reverse order, so the toolbar releases its hold on this view after
    // those on the controls below. By then the destructor's body has already ended the listening.
    std::shared_ptr<NSTindra::IToolbarView> fToolbarView;
    std::shared_ptr<NSTindra::IStaticTextView> fSensitivityText;
    std::shared_ptr<NSTindra::ISliderView> fSensitivityFader;
    std::shared_ptr<NSTindra::IStaticTextView> fSensitivityShownText;
    std::shared_ptr<NSTindra::IStaticTextView> fNumSlicesText;
    std::shared_ptr<NSTindra::ISeparatorLineView> fSensitivityToGateSeparator;
    std::shared_ptr<NSTindra::IStaticTextView> fGateSensitivityText;
    std::shared_ptr<CTavorinKnobView> fGateSensitivityKnob;
    std::shared_ptr<NSTindra::IStaticTextView> fGateSensitivityShownText;
    std::shared_ptr<NSTindra::ISeparatorLineView> fGateToPitchSeparator;
    std::shared_ptr<NSTindra::IStaticTextView> fPitchText;
    std::shared_ptr<CTavorinKnobView> fPitchKnob;
    std::shared_ptr<NSTindra::IStaticTextView> fPitchShownText;
    std::shared_ptr<NSTindra::ISeparatorLineView> fPitchToGainSeparator;
    std::shared_ptr<NSTindra::IStaticTextView> fProcessingGainText;
    std::shared_ptr<CTavorinKnobView> fProcessingGainKnob;
    std::shared_ptr<NSTindra::IStaticTextView> fProcessingGainShownText;
    std::shared_ptr<NSTindra::ISeparatorLineView> fGainToTempoSeparator;
    std::shared_ptr<NSTindra::IStaticTextView> fPreviewTempoText;
    std::shared_ptr<CTavorinKnobView> fPreviewTempoKnob;
    std::shared_ptr<NSTindra::ITextFieldView> fPreviewTempoTextEdit;
    std::shared_ptr<NSTindra::IStaticTextView> fBPMText;
    std::shared_ptr<NSTindra::IStaticTextView> fOriginalTempoTitle;
    std::shared_ptr<NSTindra::IStaticTextView> fOriginalTempoText;
};

} // namespace NSTavorin
