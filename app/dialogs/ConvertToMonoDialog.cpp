/*
 * Asks for one of three ways to make a sample mono and passes the chosen mode to a handler. The
 * constructor selects the radio button remembered in the preferences, and OnSelectionChanged
 * applies later clicks. PressOK reads the button index, turns it into a mode, closes the dialog,
 * stores the index and calls the handler; PressCancel closes and reports the cancellation.
 */
#include "app/dialogs/ConvertToMonoDialog.h"

#include "app/shell/CPreferences.h"
#include "gui/tindra/DialogItemWidgets.h"

namespace NSTavorin {

using namespace NSTindraSupport;

namespace {

enum : uint32_t { kOKItem = 1, kCancelItem = 2, kLeftItem = 4, kRightItem = 5, kMixItem = 6, kGroupBoxItem = 7 };
constexpr uint32_t kGroupBoxKind = 832;

} // namespace

uint16_t CConvertToMonoDialog::InitialSelection(uint32_t storedChoice)
{
    // Values other than 0 and 1 select the mix button, so a stored 7 opens the dialog with button
    // 2 and not with an index that has no button.
    return storedChoice == 0 || storedChoice == 1 ? uint16_t(storedChoice) : 2;
}

EConvertToMonoMode CConvertToMonoDialog::ModeOfSelection(uint16_t index)
{
    switch (index) {
    case 0:
        return kConvertToMonoLeft;
    case 1:
        return kConvertToMonoRight;
    default:
        return kConvertToMonoMix;
    }
}

void CConvertToMonoDialog::Run(uint64_t parentValue, IConvertToMonoDialogHandler* handler)
{
    CConvertToMonoDialogData data{handler};
    RunModalDialog<CConvertToMonoDialog>(parentValue, false, 0, data);
}

CConvertToMonoDialog::CConvertToMonoDialog(NSSkarv::IModalDialog* kind, const CConvertToMonoDialogData& data)
    : CSchemeModalDialog(kind, kConvertToMonoDialogID), fHandler(data.fHandler)
{
    MakeOK(kOKItem);
    MakeCancel(kCancelItem);
    CreateGroupBoxFromDialogItem(fGroupBox, Content(), Origin(), Item(kGroupBoxItem), kGroupBoxKind, kDialogControlSize,
                                 "fGroupBox");
    const uint16_t selected = InitialSelection(GetPreferences()->GetMonoMixType());
    // The order of the items fixes the button indices 0, 1 and 2 that InitialSelection,
    // ModeOfSelection and the stored preference rely on.
    CreateRadioButtonGroupView(fMixTypeRadioButtonGroup, Content(), Origin(),
                               {Item(kLeftItem), Item(kRightItem), Item(kMixItem)}, this, selected, kDialogControlSize,
                               "fMixTypeRadioButtonGroup");
    SetFocusOrder(*fMixTypeRadioButtonGroup, *fOK, *fCancel);
}

uint32_t CConvertToMonoDialog::OnSelectionChanged(NSTindra::IRadioButtonGroupView* view, uint16_t index)
{
    try {
        // The null check comes first because the group pointer is itself null until the
        // constructor has filled it.
        if (view && view == fMixTypeRadioButtonGroup.get())
            SetRadioButtonGroupSelection(*view, index);
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CConvertToMonoDialog::PressOK()
{
    const uint16_t index = GetRadioButtonGroupSelection(*fMixTypeRadioButtonGroup);
    const EConvertToMonoMode mode = ModeOfSelection(index);
    Close();
    // The preference holds the button index, not the mode's value: button 1 stores 1, while the
    // handler gets kConvertToMonoRight, which is 755.
    GetPreferences()->SetMonoMixType(index <= 1 ? index : 2);
    if (fHandler)
        fHandler->ConvertToMono(mode);
}

void CConvertToMonoDialog::PressCancel()
{
    Close();
    if (fHandler)
        fHandler->ConvertToMonoCancelled();
}

} // namespace NSTavorin
