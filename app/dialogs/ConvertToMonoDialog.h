#pragma once
// Asks which channel a stereo loop keeps when it becomes mono: left, right or both mixed. The
// choice is remembered in the preferences.
#include "app/dialogs/DialogScheme.h"
#include "gui/tindra/PageWidgets.h"

namespace NSTavorin {

struct CConvertToMonoDialogData
{
    IConvertToMonoDialogHandler* fHandler{nullptr};
};

class CConvertToMonoDialog : public CSchemeModalDialog, public NSTindra::IRadioButtonGroupViewHandler
{
public:
    static void Run(uint64_t parentValue, IConvertToMonoDialogHandler* handler);

    CConvertToMonoDialog(NSSkarv::IModalDialog* kind, const CConvertToMonoDialogData& data);

    uint32_t OnFocusGained(NSTindra::IRadioButtonGroupView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IRadioButtonGroupView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    // The buttons do not switch by themselves: the reported one is selected here.
    uint32_t OnSelectionChanged(NSTindra::IRadioButtonGroupView* view, uint16_t index) override;

    using CSchemeModalDialog::HandleMouseDown;
    using CSchemeModalDialog::OnFocusGained;

    NSTindra::IRadioButtonGroupView& GetMixTypeRadioButtonGroup() const { return *fMixTypeRadioButtonGroup; }

    // Stored choice (0 left, 1 right, 2 mix) to the button selected when the dialog opens.
    static uint16_t InitialSelection(uint32_t storedChoice);
    // Button index to the mode: 0 left, 1 right, anything else mix.
    static EConvertToMonoMode ModeOfSelection(uint16_t index);

protected:
    void PressOK() override;
    void PressCancel() override;

private:
    std::shared_ptr<NSTindra::IGroupBoxView> fGroupBox;
    std::shared_ptr<NSTindra::IRadioButtonGroupView> fMixTypeRadioButtonGroup;
    IConvertToMonoDialogHandler* fHandler;
};

} // namespace NSTavorin
