/*
 * Lets the user pick a new sample rate and bit depth from two fixed lists and reports the choice
 * to a handler. Run packs the sample's present format and the handler into a data structure and
 * starts the modal dialog; the constructor builds the controls and preselects the remembered
 * choice. A popup change leads to UpdateOKButton, which compares the selection with the sample's
 * format. PressOK stores the choice, closes the dialog and then calls the handler, while
 * PressCancel closes and reports the cancellation.
 */
#include "app/dialogs/ConvertSampleFormatDialog.h"

#include "app/shell/CPreferences.h"
#include "gui/tindra/TindraState.h"

namespace NSTavorin {

using namespace NSTindraSupport;

namespace {

enum : uint32_t { kOKItem = 1, kCancelItem = 2, kRateTextItem = 4, kDepthTextItem = 5 };
enum : uint32_t { kRatePopupItem = 6, kDepthPopupItem = 7 };

// An index past the end falls back to the first entry, so the list must not be empty: index 9 in
// the rates gives 11025.
uint32_t At(const std::vector<uint32_t>& values, uint16_t index) { return values[index < values.size() ? index : 0]; }

} // namespace

const std::vector<uint32_t>& CConvertSampleRateDialog::GetRates()
{
    static const std::vector<uint32_t> rates{11025, 22050, 32000, 44100, 48000, 88200, 96000};
    return rates;
}

const std::vector<uint32_t>& CConvertSampleRateDialog::GetDepths()
{
    static const std::vector<uint32_t> depths{16, 24};
    return depths;
}

void CConvertSampleRateDialog::Run(uint64_t parentValue, uint32_t sampleRate, uint32_t bitDepth,
                                   IConvertSampleFormatDialogHandler* handler)
{
    CConvertSampleFormatDialogData data{sampleRate, bitDepth, handler};
    RunModalDialog<CConvertSampleRateDialog>(parentValue, false, 0, data);
}

CConvertSampleRateDialog::CConvertSampleRateDialog(NSSkarv::IModalDialog* kind,
                                                   const CConvertSampleFormatDialogData& data)
    : CSchemeModalDialog(kind, kConvertSampleFormatDialogID), fSampleRate(data.fSampleRate), fBitDepth(data.fBitDepth),
      fHandler(data.fHandler)
{
    const CPreferences& preferences = *GetPreferences();
    MakeOK(kOKItem);
    MakeCancel(kCancelItem);
    MakeStaticText(fSampleRateText, kRateTextItem, "fSampleRateText");
    MakeStaticText(fBitDepthText, kDepthTextItem, "fBitDepthText");
    // A stored rate that is not in the list falls back to the index of 44100, which is 3.
    MakePopup(fSampleRatePopup, kRatePopupItem, this, ChoiceTexts(GetRates(), FormatRateChoice),
              ChoiceOr(GetRates(), preferences.GetConvertSampleRate(), ChoiceOr(GetRates(), 44100, 0)),
              "fSampleRatePopup");
    MakePopup(fBitDepthPopup, kDepthPopupItem, this, ChoiceTexts(GetDepths(), FormatDepthChoice),
              ChoiceOr(GetDepths(), preferences.GetConvertBitDepth(), 0), "fBitDepthPopup");
    SetFocusOrder(*fSampleRatePopup, *fBitDepthPopup, *fOK, *fCancel);
    // Must come after the OK button and both popups exist, since it reads all three. If the
    // preselected choice equals the sample's format, OK starts disabled.
    UpdateOKButton();
}

uint32_t CConvertSampleRateDialog::SelectedRate() const
{
    return At(GetRates(), GetPopupButtonState(*fSampleRatePopup).selected);
}

uint32_t CConvertSampleRateDialog::SelectedDepth() const
{
    return At(GetDepths(), GetPopupButtonState(*fBitDepthPopup).selected);
}

void CConvertSampleRateDialog::UpdateOKButton()
{
    SetPushButtonEnabled(*fOK, SelectedRate() != fSampleRate || SelectedDepth() != fBitDepth);
}

// The arguments are ignored: both selections are read back from the popups, so this relies on the
// popup's state already holding the new item.
uint32_t CConvertSampleRateDialog::OnItemSelected(NSTindra::IPopupButtonView*, uint16_t)
{
    try {
        UpdateOKButton();
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CConvertSampleRateDialog::PressOK()
{
    // Read before Close, while the popups are still in use. The handler runs last, with the dialog
    // closed and the preferences updated; fHandler is read after Close, so the object has to
    // outlive that call.
    const uint32_t rate = SelectedRate(), depth = SelectedDepth();
    CPreferences& preferences = *GetPreferences();
    preferences.SetConvertSampleRate(rate);
    preferences.SetConvertBitDepth(depth);
    Close();
    if (fHandler)
        fHandler->ConvertSampleFormat(rate, depth);
}

void CConvertSampleRateDialog::PressCancel()
{
    Close();
    if (fHandler)
        fHandler->ConvertSampleFormatCancelled();
}

} // namespace NSTavorin
