/*
 * Asks for the rate, depth and MIDI file option of an export and hands them to a handler. Unlike
 * fixed choice lists, the rates and depths come from the caller: Run checks them and passes them
 * on, and the constructor fills the popups from them and preselects the remembered settings.
 * OnValueChanged switches the check box. PressOK reads the controls, stores the settings, closes
 * the dialog and calls the handler.
 */
#include "app/dialogs/ExportSettingsDialog.h"

#include "app/shell/CPreferences.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <stdexcept>

namespace NSTavorin {

using namespace NSTindraSupport;

namespace {

enum : uint32_t { kOKItem = 1, kCancelItem = 2, kRateTextItem = 4, kDepthTextItem = 5 };
enum : uint32_t { kRatePopupItem = 6, kDepthPopupItem = 7, kMIDIFileItem = 8 };

} // namespace

void CExportSettingsDialog::Run(const std::vector<uint32_t>& sampleRates, const std::vector<uint32_t>& bitDepths,
                                uint64_t parentValue, IExportSettingsDialogHandler* handler)
{
    // Empty lists would leave nothing to select, and popup indices are uint16_t, so both cases are
    // refused before a dialog is made.
    if (sampleRates.empty() || bitDepths.empty() || sampleRates.size() > 0xFFFE || bitDepths.size() > 0xFFFE)
        throw std::invalid_argument("export settings need rates and depths");
    CExportSettingsDialogData data{sampleRates, bitDepths, handler};
    RunModalDialog<CExportSettingsDialog>(parentValue, false, 0, data);
}

CExportSettingsDialog::CExportSettingsDialog(NSSkarv::IModalDialog* kind, const CExportSettingsDialogData& data)
    : CSchemeModalDialog(kind, kExportSettingsDialogID), fSampleRates(data.fSampleRates), fBitDepths(data.fBitDepths),
      fHandler(data.fHandler)
{
    const CPreferences& preferences = *GetPreferences();
    MakeOK(kOKItem);
    MakeCancel(kCancelItem);
    CreateCheckButtonFromDialogItem(fExportMIDIFileWithSameNameCheckBox, Content(), Origin(), Item(kMIDIFileItem), this,
                                    u"", kDialogControlSize, "fExportMIDIFileWithSameNameCheckBox");
    MakeStaticText(fSampleRateText, kRateTextItem, "fSampleRateText");
    MakeStaticText(fBitDepthText, kDepthTextItem, "fBitDepthText");
    // The remembered rate may be absent from this caller's list, so the nearest one is taken:
    // 44100 with {22050, 48000} selects 48000, being 3900 away rather than 22050. The depth needs
    // an exact match, else the first entry is selected.
    MakePopup(fSampleRatePopup, kRatePopupItem, this, ChoiceTexts(fSampleRates, FormatRateChoice),
              NearestChoice(fSampleRates, preferences.GetExportSampleRate()), "fSampleRatePopup");
    MakePopup(fBitDepthPopup, kDepthPopupItem, this, ChoiceTexts(fBitDepths, FormatDepthChoice),
              ChoiceOr(fBitDepths, preferences.GetExportBitDepth(), 0), "fBitDepthPopup");
    SetCheckButtonChecked(*fExportMIDIFileWithSameNameCheckBox, preferences.GetExportMIDIFileWithSameName());
    SetFocusOrder(*fSampleRatePopup, *fBitDepthPopup, *fExportMIDIFileWithSameNameCheckBox, *fOK, *fCancel);
}

uint32_t CExportSettingsDialog::OnValueChanged(NSTindra::ICheckButtonView* view)
{
    try {
        if (view && view == fExportMIDIFileWithSameNameCheckBox.get()) {
            // The box does not switch by itself, so the click is applied here. Changing a copy of
            // the whole state leaves its other fields as they were.
            NSTindra::SCheckButtonState state = GetCheckButtonState(*view);
            state.checked = state.checked ? 0 : 1;
            SetCheckButtonState(*view, state);
        }
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CExportSettingsDialog::PressOK()
{
    // All controls are read before Close, and the preferences are stored before the handler runs,
    // so the handler finds them up to date.
    const uint16_t rateIndex = GetPopupButtonState(*fSampleRatePopup).selected;
    const uint16_t depthIndex = GetPopupButtonState(*fBitDepthPopup).selected;
    // An index outside the list falls back to entry 0, which exists because Run refuses empty
    // lists.
    const uint32_t rate = fSampleRates.at(rateIndex < fSampleRates.size() ? rateIndex : 0);
    const uint32_t depth = fBitDepths.at(depthIndex < fBitDepths.size() ? depthIndex : 0);
    const bool midi = GetCheckButtonState(*fExportMIDIFileWithSameNameCheckBox).checked != 0;
    CPreferences& preferences = *GetPreferences();
    preferences.SetExportSampleRate(rate);
    preferences.SetExportBitDepth(depth);
    preferences.SetExportMIDIFileWithSameName(midi);
    Close();
    if (fHandler)
        fHandler->ExportWithSettings(rate, depth, midi);
}

void CExportSettingsDialog::PressCancel()
{
    Close();
    // The settings are left unstored on this path, so the next dialog starts from the earlier
    // ones.
    if (fHandler)
        fHandler->ExportCancelled();
}

} // namespace NSTavorin
