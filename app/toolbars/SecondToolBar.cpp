/*
 * Implements the second toolbar as a two-way link between its controls and one document. Fader,
 * knob and text field callbacks turn gestures into undoable commands on the document; the
 * document's change notifications lead to UpdateControls, which reads the values back and shows
 * them. The controls hold no settings of their own, so whatever the document makes of a command is
 * what appears. The constructor creates the controls, fills them and only then starts listening,
 * and the destructor stops listening.
 */
#include "app/toolbars/SecondToolBar.h"

#include "app/program/CTavorinWindow.h"
#include "app/shell/KnobTexts.h"
#include "app/toolbars/ToolbarStrip.h"

#include "document/CTavorinDocument.h"
#include "document/DisplayFormatting.h"
#include "document/commands/DocumentUndoableAK.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "base/TextFormatting.h"
#include "bindings/codes/SkarvFailureCodes.h"

#include <algorithm>
#include <cmath>

namespace NSTavorin {

using namespace NSTindraSupport;
using NSTextPackage::kNumberPunctuation_Locale;
using NSTrasko::CRect;

namespace {

constexpr uint32_t kSizeStyle = 87;
constexpr uint32_t kTextFieldStyleA = 88;
constexpr uint32_t kTextFieldStyleB = 87;
constexpr float kFaderLength = 126;
// For kinds 214 to 217 OnFaderValueChanged asks the fader for its value; for 218 it uses the value
// passed with the event.
constexpr uint32_t kFirstStepEvent = 214;
constexpr uint32_t kLastStepEvent = 217;
constexpr uint32_t kPositionEvent = 218;
// Tempos are counted in thousandths of a BPM, so this is 999.999.
constexpr int32_t kMaxShownTempo = 999999;

std::u16string Integer(int64_t value) { return NSTextPackage::FormatInteger(value, kNumberPunctuation_Locale); }
std::u16string Decimal(double value, uint32_t decimals)
{
    return NSTextPackage::FormatFloat(value, decimals, kNumberPunctuation_Locale);
}

// A code other than success goes to ThrowSkarvResult, so a failed registration isn't passed over
// in silence.
void AddToFocusOrder(uint32_t code)
{
    if (code != NSTindra::kTindraSuccess)
        NSSkarvGlue::ThrowSkarvResult(code);
}

// A knob inside the toolbar, held until the toolbar goes.
template <class TKnob>
std::shared_ptr<CTavorinKnobView> MakeKnob(NSSkarvGlue::CABCView* parent, ITavorinKnobViewHandler* handler,
                                           int32_t minimum, int32_t maximum, float dragFactor, float fineDragFactor,
                                           int32_t defaultValue, int32_t tipEntry, const std::string& name)
{
    // Returning the base type lets the linear and the logarithmic knob share the same members,
    // layout and update code.
    return NSSkarvGlue::AdoptView<CTavorinKnobView>(new TKnob(parent, CRect(), handler, minimum, maximum, dragFactor,
                                                              fineDragFactor, true, defaultValue,
                                                              LoadToolbarText(tipEntry), name));
}

} // namespace

CSecondToolBar::CSecondToolBar(NSSkarv::IView* container, CTavorinDocument& document) : fDocument(document)
{
    try {
        NSSkarv::IView* content = CreateToolbarContentView(fToolbarView, container, "CSecondToolBar::fToolbarView");
        // The knobs take a CABCView as parent, while the other controls take the native content
        // view, so the same view is wrapped for them.
        const std::shared_ptr<NSSkarvGlue::CABCView> knobParent = NSSkarvGlue::WrapNativeView(content);

        CreateToolbarSeparator(fSensitivityToGateSeparator, content, "CSecondToolBar::fSensitivityToGateSeparator");
        CreateToolbarSeparator(fGateToPitchSeparator, content, "CSecondToolBar::fGateToPitchSeparator");
        CreateToolbarSeparator(fPitchToGainSeparator, content, "CSecondToolBar::fPitchToGainSeparator");
        CreateToolbarSeparator(fGainToTempoSeparator, content, "CSecondToolBar::fGainToTempoSeparator");

        CreateToolbarText(fSensitivityText, content, LoadToolbarText(6000), "CSecondToolBar::fSensitivityText");
        // The value texts start with long sample strings, such as 99 here and 9999 for the slices.
        // UpdateControls replaces them before the constructor ends.
        CreateToolbarText(fSensitivityShownText, content, Integer(kMaxSensitivity),
                          "CSecondToolBar::fSensitivityShownText");
        CreateToolbarText(fNumSlicesText, content, u"Slices: " + Integer(9999), "CSecondToolBar::fNumSlicesText",
                          NSTindra::kAlignRight);
        CreateToolbarText(fGateSensitivityText, content, LoadToolbarText(6001), "CSecondToolBar::fGateSensitivityText");
        CreateToolbarText(fGateSensitivityShownText, content, Decimal(99.9, 1),
                          "CSecondToolBar::fGateSensitivityShownText");
        CreateToolbarText(fPitchText, content, LoadToolbarText(6002), "CSecondToolBar::fPitchText");
        CreateToolbarText(fPitchShownText, content, Decimal(-24.0, 2), "CSecondToolBar::fPitchShownText");
        CreateToolbarText(fProcessingGainText, content, LoadToolbarText(6003), "CSecondToolBar::fProcessingGainText");
        CreateToolbarText(fProcessingGainShownText, content, FormatKnobValueText(-60.0),
                          "CSecondToolBar::fProcessingGainShownText");
        CreateToolbarText(fPreviewTempoText, content, LoadToolbarText(6004), "CSecondToolBar::fPreviewTempoText");
        CreateToolbarText(fBPMText, content, LoadToolbarText(6005), "CSecondToolBar::fBPMText", NSTindra::kAlignLeft,
                          9);
        CreateToolbarText(fOriginalTempoTitle, content, LoadToolbarText(5004), "CSecondToolBar::fOriginalTempoTitle");
        CreateToolbarText(fOriginalTempoText, content, u">" + FormatThousandths(kMaxShownTempo) + u" BPM",
                          "CSecondToolBar::fOriginalTempoText");

        // Counts tenths: 999 at the top is shown as 99.9.
        fGateSensitivityKnob = MakeKnob<CTavorinKnobView>(knobParent.get(), this, 0, 999, 5.0f, 0.5f, 0, 6506,
                                                          "CSecondToolBar::fGateSensitivityKnob");
        // Counts hundredths, so the range of -2400 to 2400 is shown as -24.00 to 24.00.
        fPitchKnob = MakeKnob<CTavorinKnobView>(knobParent.get(), this, -2400, 2400, 25.0f, 0.5f, 0, 6507,
                                                "CSecondToolBar::fPitchKnob");
        // Counts thousandths of a gain factor. The default of 1000 is factor 1, shown as 0 dB; the
        // top, 7943, is 20 * log10(7.943), about 18 dB.
        fProcessingGainKnob = MakeKnob<CTavorinLogKnobView>(knobParent.get(), this, 0, 7943, 40.0f, 4.0f, 1000, 6508,
                                                            "CSecondToolBar::fProcessingGainKnob");
        // The default given here is provisional: UpdateControls sets it to the loop's original
        // tempo.
        fPreviewTempoKnob = MakeKnob<CTavorinKnobView>(knobParent.get(), this, kMinTempo, kMaxTempo, 1000.0f, 100.0f,
                                                       kMinTempo, 6509, "CSecondToolBar::fPreviewTempoKnob");

        const float thickness = GetSliderThickness(kSizeStyle, kSizeStyle);
        CreateSliderView(fSensitivityFader, content, CRect(0, 0, kFaderLength, thickness), this, LoadToolbarText(6504),
                         kMaxSensitivity, 0, kSizeStyle, kSizeStyle, "CSecondToolbar::fSensitivityFader");

        // The field is measured with a text of full length, three digits and three decimals, so
        // that other tempos of that length or less fit.
        const NSTrasko::CPoint fieldSize =
            GetTextFieldSize(Decimal(999.999, 3), 100.0f, kTextFieldStyleA, kTextFieldStyleB);
        CreateTextFieldView(fPreviewTempoTextEdit, content, this, CRect(0, 0, fieldSize.x + 2, fieldSize.y), u"", false,
                            true, LoadToolbarText(6510), kTextFieldStyleA, kTextFieldStyleB,
                            "CSecondToolBar::fPreviewTempoTextEdit");

        // The fader is added before the tempo field, and both must exist by now.
        AddToFocusOrder(fSensitivityFader->AddToFocusOrder());
        AddToFocusOrder(fPreviewTempoTextEdit->AddToFocusOrder());
        // Every control must exist here, because UpdateControls dereferences them all. Listening
        // starts last so that no notification can reach a half-built toolbar.
        UpdateControls();
        fDocument.AddListener(this);
    } catch (...) {
        // The destructor doesn't run for an object whose constructor throws, so the document must
        // be told here not to keep a pointer to it. This may happen before AddListener was
        // reached.
        RemoveListener();
        throw;
    }
}

CSecondToolBar::~CSecondToolBar() { RemoveListener(); }

void CSecondToolBar::RemoveListener() noexcept
{
    // An exception leaving this noexcept function would end the program, and it runs from the
    // destructor and from the constructor's error path, so it is swallowed.
    try {
        fDocument.RemoveListener(this);
    } catch (...) {}
}

void CSecondToolBar::GetLayout(NSTindra::SToolbarRowRecord& entry)
{
    // The entry is cleared first, so calling this again rebuilds the row instead of adding a
    // second set of items. The order of the calls below is the order in the row.
    ClearLayoutEntry(entry);
    const auto add = [&](NSTindra::ILayoutable* item) { AppendLayoutItem(entry, *item); };
    const auto text = [&](NSTindra::IStaticTextView& view) { add(GetStaticTextLayoutable(view)); };
    const auto separator = [&](NSTindra::ISeparatorLineView& view) {
        add(&GetFourPixelGap());
        add(GetSeparatorLineLayoutable(view));
        add(&GetFourPixelGap());
    };
    text(*fSensitivityText);
    add(GetSliderLayoutable(*fSensitivityFader));
    text(*fSensitivityShownText);
    text(*fNumSlicesText);
    separator(*fSensitivityToGateSeparator);
    // A title, its knob and the knob's value.
    const auto knob = [&](NSTindra::IStaticTextView& title, CTavorinKnobView& view, NSTindra::IStaticTextView& shown) {
        text(title);
        add(&view);
        add(&GetTwoPixelGap());
        text(shown);
    };
    knob(*fGateSensitivityText, *fGateSensitivityKnob, *fGateSensitivityShownText);
    separator(*fGateToPitchSeparator);
    knob(*fPitchText, *fPitchKnob, *fPitchShownText);
    separator(*fPitchToGainSeparator);
    knob(*fProcessingGainText, *fProcessingGainKnob, *fProcessingGainShownText);
    separator(*fGainToTempoSeparator);
    text(*fPreviewTempoText);
    add(fPreviewTempoKnob.get());
    add(GetTextFieldLayoutable(*fPreviewTempoTextEdit));
    text(*fBPMText);
    text(*fOriginalTempoTitle);
    text(*fOriginalTempoText);
    // Comes last, once all items are in the entry.
    FinishLayoutEntry(entry, *fToolbarView);
}

void CSecondToolBar::UpdateControls()
{
    // Two levels of availability: the sensitivity and original tempo need only a document that
    // isn't blank, while the knobs and the tempo field also need the preview to be on.
    const bool available = !fDocument.IsBlank();
    const bool previewActive = available && fDocument.IsPreviewActive();
    // Either bars or beats are enough to give the loop a length. Without one, the slice count and
    // the original tempo aren't read for display.
    const bool lengthSet = fDocument.GetLoopLengthBars() != 0 || fDocument.GetLoopLengthBeats() != 0;

    const int32_t sensitivity = fDocument.GetSensitivity();
    SetStaticTextEnabled(*fSensitivityText, available);
    // The state is read, changed and written back so that the fader's other fields keep their
    // values.
    NSTindra::SSliderState fader = GetSliderState(*fSensitivityFader);
    // Clamped before the cast, since a negative number would become a huge unsigned one and the
    // fader ends at 99.
    fader.value = uint32_t(std::clamp<int32_t>(sensitivity, 0, int32_t(kMaxSensitivity)));
    fader.enabled = available ? 1 : 0;
    SetSliderState(*fSensitivityFader, fader);
    SetStaticTextText(*fSensitivityShownText, Integer(sensitivity));
    SetStaticTextEnabled(*fSensitivityShownText, available);

    // A title, its knob at the value and the value's text, shown while the preview is on.
    const auto knob = [&](NSTindra::IStaticTextView& title, CTavorinKnobView& view, int32_t value,
                          NSTindra::IStaticTextView& shown, const std::u16string& shownText) {
        SetStaticTextEnabled(title, previewActive);
        view.SetValue(value);
        // The value is set even while the knob is hidden, so it is already right when the preview
        // comes on.
        view.SetVisible(previewActive);
        SetStaticTextText(shown, shownText);
        SetStaticTextEnabled(shown, previewActive);
    };
    const int32_t gate = fDocument.GetGateSensitivity();
    // At 0 or below a loaded text replaces the number; 125 shows 12.5.
    knob(*fGateSensitivityText, *fGateSensitivityKnob, gate, *fGateSensitivityShownText,
         gate <= 0 ? LoadToolbarText(9) : Decimal(gate / 10.0, 1));

    const uint32_t slices = available && lengthSet ? fDocument.GetExportItemCount() : 0;
    SetStaticTextText(*fNumSlicesText, u"Slices: " + Integer(slices));

    const int32_t pitch = fDocument.GetPitch();
    // A pitch of -150 shows -1.50.
    knob(*fPitchText, *fPitchKnob, pitch, *fPitchShownText, Decimal(pitch / 100.0, 2));

    const int32_t gain = fDocument.GetProcessingGain();
    // A gain of 500 gives 20 * log10(0.5), about -6.0. A gain of 0 gives minus infinity, which is
    // handed to FormatKnobValueText; raising negative gains to 0 keeps the logarithm from yielding
    // NaN.
    knob(*fProcessingGainText, *fProcessingGainKnob, gain, *fProcessingGainShownText,
         FormatKnobValueText(20.0 * std::log10(std::max(gain, 0) / 1000.0)));

    const int32_t tempo = int32_t(fDocument.GetPreviewTempo());
    const uint32_t original = fDocument.GetOriginalTempo();
    SetStaticTextEnabled(*fPreviewTempoText, previewActive);
    fPreviewTempoKnob->SetValue(tempo);
    // The knob's default follows the loop but must stay on its scale: an original tempo of 500000
    // gives a default of 450000, and 15000 gives 20000.
    fPreviewTempoKnob->SetDefaultValue(int32_t(std::clamp<uint32_t>(original, kMinTempo, kMaxTempo)));
    fPreviewTempoKnob->SetVisible(previewActive);
    ShowTempoText();
    SetTextFieldEnabled(*fPreviewTempoTextEdit, previewActive);
    SetStaticTextEnabled(*fBPMText, previewActive);

    SetStaticTextEnabled(*fOriginalTempoTitle, available);
    SetStaticTextEnabled(*fOriginalTempoText, available);
    // This text stays when the document is blank or the loop has no length.
    std::u16string originalText = LoadToolbarText(5006);
    if (available && lengthSet) {
        // From 999999 upwards the number gets a ">" in front. The limit to INT32_MAX below keeps
        // the signed cast from turning a very large tempo negative.
        originalText = original >= uint32_t(kMaxShownTempo) ? u">" : u"";
        originalText += FormatThousandths(int32_t(std::min<uint32_t>(original, INT32_MAX)));
        originalText += u" " + LoadToolbarText(5007);
    }
    SetStaticTextText(*fOriginalTempoText, originalText);
}

// Puts the document's tempo into the field in place of whatever is there, and selects it all so
// that typing replaces it.
void CSecondToolBar::ShowTempoText()
{
    NSTindra::STextFieldState state = GetTextFieldState(*fPreviewTempoTextEdit);
    const std::u16string text = FormatThousandths(int32_t(fDocument.GetPreviewTempo()));
    CopyLimitedText(state.text, text, kTextLimit);
    state.selectionStart = 0;
    state.selectionEnd = uint32_t(text.size());
    SetTextFieldState(*fPreviewTempoTextEdit, state, true);
}

// ---- Fader

uint32_t CSecondToolBar::HandleMouseDown(NSTindra::ISliderView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t* answer)
{
    if (answer)
        *answer = NSTindra::kLetControlAct;
    return NSTindra::kTindraSuccess;
}

uint32_t CSecondToolBar::OnValueChanged(NSTindra::ISliderView* view, uint32_t kind, uint32_t value)
{
    // Events from any other slider are ignored and reported as success.
    if (view != fSensitivityFader.get())
        return NSTindra::kTindraSuccess;
    // The work runs inside GuardToolbarCall, whose result is the code returned to the slider.
    return GuardToolbarCall([&] { OnFaderValueChanged(kind, value); });
}

void CSecondToolBar::OnFaderValueChanged(uint32_t kind, uint32_t value)
{
    // Successive moves merge into one step until another command ends the merging.
    if (kind >= kFirstStepEvent && kind <= kLastStepEvent)
        NSDocumentUndoableAK::SetSensitivity(fDocument, GetSliderState(*fSensitivityFader).value);
    else if (kind == kPositionEvent)
        NSDocumentUndoableAK::SetSensitivity(fDocument, value);
}

// ---- Knobs

void CSecondToolBar::KnobPressed(CTavorinKnobView&) { FocusDocumentWindow(fDocument); }

// The knob is recognised by its address, and the value is then fitted to the command's type: gate
// sensitivity and tempo are kept from going below 0 before the unsigned cast, and pitch is held to
// 16 bits. Gain is passed on unchanged.
void CSecondToolBar::KnobValueChanged(CTavorinKnobView& knob, int32_t value)
{
    // One drag merges into one step; the release ends it.
    if (&knob == fGateSensitivityKnob.get())
        NSDocumentUndoableAK::SetGateSensitivity(fDocument, uint32_t(std::max(value, 0)));
    else if (&knob == fPitchKnob.get())
        NSDocumentUndoableAK::SetPitch(fDocument, int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)));
    else if (&knob == fProcessingGainKnob.get())
        NSDocumentUndoableAK::SetProcessingGain(fDocument, value);
    else if (&knob == fPreviewTempoKnob.get())
        NSDocumentUndoableAK::SetPreviewTempo(fDocument, uint32_t(std::max(value, 0)));
}

void CSecondToolBar::KnobReleased(CTavorinKnobView&) { fDocument.StopUndoMerging(); }

// ---- Tempo field

uint32_t CSecondToolBar::OnFocusGained(NSTindra::ITextFieldView*)
{
    // UpdateEditMenu and HandleEditCommand serve this field, so the menus are refreshed when it
    // gains the focus.
    return GuardToolbarCall([] { NSSkarvUtils::UpdateMenus(); });
}

uint32_t CSecondToolBar::OnReturnKey(NSTindra::ITextFieldView*, uint32_t* handled)
{
    return GuardToolbarCall([&] {
        // Commits before the focus moves. If leaving the field then also triggers
        // OnEditingFinished, that second commit finds the text already matching the document and
        // does nothing.
        CommitTempoText(true);
        if (handled)
            *handled = 1;
        FocusDocumentWindow(fDocument);
    });
}

// Escape gives up what was typed: the field shows the tempo in force again and the keyboard goes
// back to the document.
uint32_t CSecondToolBar::HandleKey(NSTindra::ITextFieldView*, const NSTindra::SKeyEvent* event, uint32_t* handled)
{
    // Reported as not handled from the start, so keys other than Escape are left to the field.
    if (handled)
        *handled = 0;
    if (!IsEscapeKey(event))
        return NSTindra::kTindraSuccess;
    return GuardToolbarCall([&] {
        // The typed text must go before the focus does, or a commit caused by leaving the field
        // could still take it over.
        ShowTempoText();
        if (handled)
            *handled = 1;
        FocusDocumentWindow(fDocument);
    });
}

uint32_t CSecondToolBar::OnTextCommitted(NSTindra::ITextFieldView*)
{
    return GuardToolbarCall([] { NSSkarvUtils::UpdateMenus(); });
}

// Passes false, so leaving the field with the text unchanged does not touch the document.
uint32_t CSecondToolBar::OnEditingFinished(NSTindra::ITextFieldView*)
{
    return GuardToolbarCall([&] { CommitTempoText(false); });
}

uint32_t CSecondToolBar::UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu)
{
    return UpdateToolbarFieldEditMenu(view, menu);
}

uint32_t CSecondToolBar::HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled)
{
    return HandleToolbarFieldEditCommand(view, command, handled);
}

// Only a change commits: Tab or a lost focus with the text the field shows leaves the tempo, and
// whether the user chose it, as they are. Return hands the document the tempo it shows as well,
// which ends a choice when that is the loop's own tempo and otherwise changes nothing.
void CSecondToolBar::CommitTempoText(bool returnKey)
{
    const std::u16string text = GetTextFieldText(*fPreviewTempoTextEdit);
    uint32_t tempo = 0;
    // Compares texts, not numbers, using the same formatting as ShowTempoText, so a field nobody
    // edited counts as unchanged.
    const bool changed = text != FormatThousandths(int32_t(fDocument.GetPreviewTempo()));
    // The order matters: PreviewTempoFromText fills in tempo before the last test reads it, and
    // text it rejects stops here. With 120000 in force, text that reads as 125000 is committed,
    // while a different spelling of 120000 is committed only on Return.
    if ((changed || returnKey) && NSDocumentUndoableAK::PreviewTempoFromText(text, tempo) &&
        (returnKey || tempo != fDocument.GetPreviewTempo())) {
        NSDocumentUndoableAK::SetPreviewTempo(fDocument, tempo);
        // Ends the merging so that this entry stays an undo step apart from a later tempo change.
        fDocument.StopUndoMerging();
    }
    // Runs in every case: rejected text gives way to the tempo in force, and accepted text is
    // rewritten in the standard form.
    ShowTempoText();
}

} // namespace NSTavorin
