#pragma once
// Asks for the loop's length in bars when the loop has none. The count follows every edit
// (-1 for an empty field, 0 typed but invalid, else 1 to 999); OK only for a valid count.
#include "app/dialogs/DialogScheme.h"

namespace NSTavorin {

struct CNoLengthSpecifiedDialogData
{
    bool* fAccepted{nullptr};
    int32_t* fBars{nullptr};
};

class CNoLengthSpecifiedDialog : public CSchemeModalDialog, public NSTindra::ITextFieldViewHandler
{
public:
    // True when the user gave a count; bars then holds 1 to 999.
    static bool Run(int32_t* bars);

    CNoLengthSpecifiedDialog(NSSkarv::IModalDialog* kind, const CNoLengthSpecifiedDialogData& data);

    uint32_t OnFocusGained(NSTindra::ITextFieldView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnReturnKey(NSTindra::ITextFieldView* view, uint32_t* handled) override;
    uint32_t HandleKey(NSTindra::ITextFieldView*, const NSTindra::SKeyEvent*, uint32_t* handled) override;
    uint32_t FilterText(NSTindra::ITextFieldView* view, char16_t* text, uint32_t* selectionStart,
                        uint32_t* selectionEnd) override;
    uint32_t OnTextCommitted(NSTindra::ITextFieldView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnEditingFinished(NSTindra::ITextFieldView*) override { return NSTindra::kTindraSuccess; }
    uint32_t UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu) override;
    uint32_t HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command, uint32_t* handled) override;

    using CSchemeModalDialog::HandleKey;
    using CSchemeModalDialog::OnFocusGained;

    NSTindra::ITextFieldView& GetBarsField() const { return *fBarsTextEdit; }
    NSTindra::IStaticIconView& GetIconView() const { return *fIconView; }

    // The count a field text stands for: -1 when empty, else its value clamped to 999.
    static int32_t BarsOfText(const std::u16string& text);

protected:
    void PressOK() override;
    void PressCancel() override;

private:
    std::shared_ptr<NSTindra::IStaticTextView> fMessageText;
    std::shared_ptr<NSTindra::IStaticTextView> fBarsText;
    std::shared_ptr<NSTindra::ITextFieldView> fBarsTextEdit;
    std::shared_ptr<NSTindra::IStaticIconView> fIconView;
    bool* fAccepted;
    int32_t* fBars;
};

} // namespace NSTavorin
