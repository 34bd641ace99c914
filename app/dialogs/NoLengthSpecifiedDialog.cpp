/*
 * Runs a small modal dialog around one number field and hands the result back through pointers to
 * two of the caller's variables. The constructor resets both, FilterText updates the bar count and
 * the OK button as the text changes, and PressOK or PressCancel sets the accepted flag before
 * closing. Run reads both variables after the modal call, so they must outlive the dialog.
 */
#include "app/dialogs/NoLengthSpecifiedDialog.h"

#include "base/TextFormatting.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"

#include <algorithm>
#include <memory>

namespace NSTavorin {

using namespace NSTindraSupport;
using namespace NSTextPackage;

namespace {

enum : uint32_t { kOKItem = 1, kCancelItem = 2, kIconItem = 3, kMessageItem = 4, kBarsLabelItem = 5 };
enum : uint32_t { kBarsFieldItem = 6 };
constexpr uint32_t kCautionIcon = 3015;
// Seven digits make at most 9999999, far inside the range of the int64_t that BarsOfText parses
// into.
constexpr size_t kMaxDigits = 7;
constexpr int32_t kMaxBars = 999;
constexpr size_t kFieldUnits = 1024;

// Lets a unique_ptr own the icon and free it with plain delete.
struct CIconDeleter
{
    void operator()(NSSkarv::IIcon* icon) const { delete icon; }
};

} // namespace

// A cancelled dialog can still leave a typed count in bars, so callers must go by the return value
// and not by the variable.
bool CNoLengthSpecifiedDialog::Run(int32_t* bars)
{
    bool accepted = false;
    CNoLengthSpecifiedDialogData data{&accepted, bars};
    RunModalDialog<CNoLengthSpecifiedDialog>(0, true, 0, data);
    return accepted && *bars >= 1;
}

int32_t CNoLengthSpecifiedDialog::BarsOfText(const std::u16string& text)
{
    if (text.empty())
        return -1;
    int64_t value = 0;
    if (!TextToInteger(text, &value))
        return -1;
    // For example, 12 stays 12 and 1234 becomes 999, while 0 stays 0 and so fails the test for at
    // least one bar.
    return int32_t(std::clamp<int64_t>(value, -1, kMaxBars));
}

CNoLengthSpecifiedDialog::CNoLengthSpecifiedDialog(NSSkarv::IModalDialog* kind,
                                                   const CNoLengthSpecifiedDialogData& data)
    : CSchemeModalDialog(kind, kNoLengthSpecifiedDialogID), fAccepted(data.fAccepted), fBars(data.fBars)
{
    MakeOK(kOKItem);
    MakeCancel(kCancelItem);
    MakeStaticText(fMessageText, kMessageItem, "fMessageText");
    MakeStaticText(fBarsText, kBarsLabelItem, "fBarsText");
    CreateTextFieldFromDialogItem(fBarsTextEdit, Content(), Origin(), Item(kBarsFieldItem), this, u"", "fBarsTextEdit");
    uint32_t result = NSSkarv::kSkarvSuccess;
    // The unique_ptr takes the icon before the result is checked, so the icon is freed even if the
    // check throws.
    std::unique_ptr<NSSkarv::IIcon, CIconDeleter> icon(
        NSSkarvUtils::GetSkarv()->GetStandardIcon(kCautionIcon, &result));
    NSSkarvUtils::CheckSkarvResult(result);
    CreateStaticIconFromDialogItem(fIconView, Content(), Origin(), Item(kIconItem), icon.get(), u"", kDialogControlSize,
                                   "fIconView");
    icon.reset();
    *fAccepted = false;
    *fBars = -1;
    // The field starts empty and the count at -1, so OK has to start disabled; FilterText enables
    // it later.
    SetPushButtonEnabled(*fOK, false);
    SetFocusOrder(*fBarsTextEdit, *fOK, *fCancel);
}

uint32_t CNoLengthSpecifiedDialog::FilterText(NSTindra::ITextFieldView*, char16_t* text, uint32_t* selectionStart,
                                              uint32_t* selectionEnd)
{
    // Exceptions are turned into a result code here, so they do not pass through the widget that
    // makes the call.
    try {
        if (!text || !selectionStart || !selectionEnd)
            return NSTindra::kTindraSuccess;
        // At most 1023 units are read from the buffer, which is taken to hold 1024.
        std::u16string value(text, std::find(text, text + kFieldUnits - 1, u'\0'));
        FilterTextCharacters(u"0123456789", value, *selectionStart, *selectionEnd);
        // The text is cut before the selection is limited, so neither end of the selection can
        // point past the shortened text.
        if (value.size() > kMaxDigits)
            value.resize(kMaxDigits);
        *selectionStart = std::min<uint32_t>(*selectionStart, uint32_t(value.size()));
        *selectionEnd = std::min<uint32_t>(*selectionEnd, uint32_t(value.size()));
        std::copy(value.begin(), value.end(), text);
        text[value.size()] = u'\0';
        *fBars = BarsOfText(value);
        // A typed 0 gives a count of 0 and keeps OK disabled, just as an empty field does with -1.
        SetPushButtonEnabled(*fOK, *fBars >= 1);
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

uint32_t CNoLengthSpecifiedDialog::OnReturnKey(NSTindra::ITextFieldView*, uint32_t* handled)
{
    // Return is reported as handled even when the count is not valid; the key then has no effect.
    if (handled)
        *handled = 1;
    // Takes the route of a press on the OK button, after the same test that enables the button.
    if (*fBars >= 1)
        return OnPressed(fOK.get());
    return NSTindra::kTindraSuccess;
}

uint32_t CNoLengthSpecifiedDialog::HandleKey(NSTindra::ITextFieldView*, const NSTindra::SKeyEvent*, uint32_t* handled)
{
    // Reports the key as not handled, so the dialog claims none for itself here.
    if (handled)
        *handled = 0;
    return NSTindra::kTindraSuccess;
}

uint32_t CNoLengthSpecifiedDialog::UpdateEditMenu(NSTindra::ITextFieldView* view, uint64_t menu)
{
    try {
        if (view && menu)
            UpdateTextFieldEditMenu(*view, *reinterpret_cast<NSSkarv::IMenu*>(menu));
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

uint32_t CNoLengthSpecifiedDialog::HandleEditCommand(NSTindra::ITextFieldView* view, uint32_t command,
                                                     uint32_t* handled)
{
    try {
        // A null view short-circuits to false, so the command is reported as not handled.
        const bool done = view && HandleTextFieldEditCommand(*view, command, 0, 0);
        if (handled)
            *handled = done ? 1 : 0;
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CNoLengthSpecifiedDialog::PressOK()
{
    *fAccepted = true;
    Close();
}

void CNoLengthSpecifiedDialog::PressCancel()
{
    *fAccepted = false;
    Close();
}

} // namespace NSTavorin
