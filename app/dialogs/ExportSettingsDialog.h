/*
 * Declares a modal dialog that holds two popups and a check box and passes the outcome to a
 * handler supplied by the caller. CExportSettingsDialogData carries the lists and the handler to
 * the constructor, and the dialog has members of its own for the same values. The popup callbacks
 * answer success and do nothing else, so a selection stays in its view until it is read from
 * there.
 */
#pragma once
// Asks for the rate, depth and MIDI-file choice of a sound export; remembers them as the
// preferences' export defaults and reports them to the handler.
#include "app/dialogs/DialogScheme.h"

namespace NSTavorin {

struct CExportSettingsDialogData
{
    std::vector<uint32_t> fSampleRates;
    std::vector<uint32_t> fBitDepths;
    IExportSettingsDialogHandler* fHandler{nullptr};
};

class CExportSettingsDialog : public CSchemeModalDialog,
                              public NSTindra::IPopupButtonViewHandler,
                              public NSTindra::ICheckButtonViewHandler
{
public:
    // Returns once the dialog has closed and the handler has heard the outcome. Empty lists
    // throw std::invalid_argument before anything opens.
    static void Run(const std::vector<uint32_t>& sampleRates, const std::vector<uint32_t>& bitDepths,
                    uint64_t parentValue, IExportSettingsDialogHandler* handler);

    CExportSettingsDialog(NSSkarv::IModalDialog* kind, const CExportSettingsDialogData& data);

    // These overrides hide the base class's functions of the same names; the using declarations
    // below bring the base overloads back into view.
    uint32_t OnFocusGained(NSTindra::IPopupButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPopupButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnItemSelected(NSTindra::IPopupButtonView*, uint16_t) override { return NSTindra::kTindraSuccess; }

    uint32_t OnFocusGained(NSTindra::ICheckButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::ICheckButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnValueChanged(NSTindra::ICheckButtonView* view) override;

    using CSchemeModalDialog::HandleMouseDown;
    using CSchemeModalDialog::OnFocusGained;

    // The getters dereference their pointers, so a view must have been created before its getter
    // is called.
    NSTindra::IPopupButtonView& GetSampleRatePopup() const { return *fSampleRatePopup; }
    NSTindra::IPopupButtonView& GetBitDepthPopup() const { return *fBitDepthPopup; }
    NSTindra::ICheckButtonView& GetMIDIFileCheckBox() const { return *fExportMIDIFileWithSameNameCheckBox; }

protected:
    void PressOK() override;
    void PressCancel() override;

private:
    std::shared_ptr<NSTindra::IStaticTextView> fSampleRateText;
    std::shared_ptr<NSTindra::IStaticTextView> fBitDepthText;
    std::shared_ptr<NSTindra::IPopupButtonView> fSampleRatePopup;
    std::shared_ptr<NSTindra::IPopupButtonView> fBitDepthPopup;
    std::shared_ptr<NSTindra::ICheckButtonView> fExportMIDIFileWithSameNameCheckBox;
    // Held by value, so the lists do not depend on the constructor's argument staying alive.
    std::vector<uint32_t> fSampleRates;
    std::vector<uint32_t> fBitDepths;
    // A plain pointer without an initializer here, so the constructor has to set it.
    IExportSettingsDialogHandler* fHandler;
};

} // namespace NSTavorin
