/*
 * Declares the modal dialog and the data its Run function hands to the constructor. The dialog is
 * also the handler of its two popups, whose selections index the fixed lists of rates and depths.
 * The sample's own format is kept beside them for comparison.
 */
#pragma once
// Asks for the rate and depth the whole sample is converted to; OK only while they differ from
// the sample's own. The choice is remembered in the preferences.
#include "app/dialogs/DialogScheme.h"

namespace NSTavorin {

struct CConvertSampleFormatDialogData
{
    uint32_t fSampleRate{0};
    uint32_t fBitDepth{0};
    // May be null; the dialog then closes without reporting a result.
    IConvertSampleFormatDialogHandler* fHandler{nullptr};
};

class CConvertSampleRateDialog : public CSchemeModalDialog, public NSTindra::IPopupButtonViewHandler
{
public:
    static void Run(uint64_t parentValue, uint32_t sampleRate, uint32_t bitDepth,
                    IConvertSampleFormatDialogHandler* handler);

    CConvertSampleRateDialog(NSSkarv::IModalDialog* kind, const CConvertSampleFormatDialogData& data);

    // Focus and mouse notices need no work here, so they are answered with success.
    uint32_t OnFocusGained(NSTindra::IPopupButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPopupButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnItemSelected(NSTindra::IPopupButtonView* view, uint16_t index) override;

    using CSchemeModalDialog::HandleMouseDown;
    using CSchemeModalDialog::OnFocusGained;

    NSTindra::IPopupButtonView& GetSampleRatePopup() const { return *fSampleRatePopup; }
    NSTindra::IPopupButtonView& GetBitDepthPopup() const { return *fBitDepthPopup; }

    // The popup shows the rates in this order, so a popup index is also an index into this list.
    static const std::vector<uint32_t>& GetRates();
    static const std::vector<uint32_t>& GetDepths();

protected:
    void PressOK() override;
    void PressCancel() override;

private:
    void UpdateOKButton();
    uint32_t SelectedRate() const;
    uint32_t SelectedDepth() const;

    std::shared_ptr<NSTindra::IStaticTextView> fSampleRateText;
    std::shared_ptr<NSTindra::IStaticTextView> fBitDepthText;
    std::shared_ptr<NSTindra::IPopupButtonView> fSampleRatePopup;
    std::shared_ptr<NSTindra::IPopupButtonView> fBitDepthPopup;
    // The sample's present rate and depth, not the selection: UpdateOKButton compares the popups
    // with them.
    uint32_t fSampleRate;
    uint32_t fBitDepth;
    IConvertSampleFormatDialogHandler* fHandler;
};

} // namespace NSTavorin
