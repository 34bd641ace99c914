/*
 * Runs the modal choice of output pairs on a copy of the caller's flags and hands back either that
 * copy or the original. The constructor makes one check button per flag, and from then on the
 * flags are the state: a click flips a flag, and the buttons are redrawn from the flags. Scrolling
 * moves no container; the scroll bar's position decides which buttons get a place in the list and
 * which are parked out of sight. Clicks and scroll steps both end in LayOutRows, which also
 * refreshes the check marks and the OK button.
 */
#include "app/dialogs/SelectActiveChannelDialog.h"

#include "base/TextFormatting.h"
#include "gui/glue/CABCView.h"
#include "gui/tindra/TindraState.h"

#include <algorithm>

namespace NSTavorin {

using namespace NSTindraSupport;

namespace {

enum : uint32_t { kOKItem = 1, kCancelItem = 2, kListItem = 3, kScrollBarItem = 4 };
// The style values of the rows' check buttons and of their measuring.
enum : uint32_t { kRowStyleA = 87, kRowStyleB = 96, kRowStyleC = 88, kRowStyleD = 96 };
constexpr float kHiddenTop = 10000;
// The page step is fixed and doesn't follow fVisibleRows, which is computed from the list's
// height.
constexpr int64_t kRowsPerPage = 5;

// Numbers start at 1, so pair 0 gives "Channel checkbox 1". The number is formatted for the
// locale, and a character outside ASCII becomes '?' to fit the narrow string.
std::string RowName(size_t pair)
{
    const std::u16string number =
        NSTextPackage::FormatInteger(int64_t(pair) + 1, NSTextPackage::kNumberPunctuation_Locale);
    std::string name = "Channel checkbox ";
    for (char16_t c : number)
        name += c < 0x80 ? char(c) : '?';
    return name;
}

} // namespace

void HideCheckButton(NSTindra::ICheckButtonView& view) { SetCheckButtonTop(view, kHiddenTop); }

void SetCheckButtonTop(NSTindra::ICheckButtonView& view, float top)
{
    // The height is taken before the top changes, and the bottom is rebuilt from the truncated
    // top, so a fractional top can't alter it: a frame of 20 to 38 moved to 50.6 becomes 50 to 68.
    NSTindra::SCheckButtonState state = GetCheckButtonState(view);
    const int32_t height = state.frame.bottom - state.frame.top;
    state.frame.top = int32_t(top);
    state.frame.bottom = state.frame.top + height;
    SetCheckButtonState(view, state);
}

std::vector<bool> RunSelectActiveChannelDialog(const std::vector<bool>& enables,
                                               const std::vector<std::u16string>& channelNames)
{
    std::vector<bool> edited = enables;
    bool accepted = false;
    // The dialog gets pointers to these two locals and writes through them while it runs. As
    // accepted starts false, closing without OK returns the given set.
    CSelectActiveChannelDialogData data{&edited, channelNames, &accepted};
    RunModalDialog<CSelectActiveChannelDialog>(0, true, 0, data);
    return accepted ? edited : enables;
}

// Works in signed 64 bits so that a step above the top goes negative instead of wrapping. With a
// range of 8, a page down by 1 from 3 gives 8, cut to 7; a page up from 2 gives -3, raised to 0.
uint32_t CSelectActiveChannelDialog::ScrollPositionFor(uint32_t position, uint32_t range, uint32_t part,
                                                       uint32_t amount)
{
    int64_t q = 0;
    switch (part) {
    case NSTindra::kScrollPageUp:
        q = int64_t(position) - kRowsPerPage * int64_t(amount);
        break;
    case NSTindra::kScrollPageDown:
        q = int64_t(position) + kRowsPerPage * int64_t(amount);
        break;
    case NSTindra::kScrollLineUp:
        q = int64_t(position) - int64_t(amount);
        break;
    case NSTindra::kScrollLineDown:
        q = int64_t(position) + int64_t(amount);
        break;
    case NSTindra::kScrollToPosition:
        q = int64_t(amount);
        break;
    default:
        q = 0;
        break;
    }
    q = std::max<int64_t>(q, 0);
    q = std::min<int64_t>(q, int64_t(range) - 1);
    // An empty range makes the upper limit -1, so the result must be raised to 0 once more before
    // the unsigned cast.
    return uint32_t(std::max<int64_t>(q, 0));
}

std::u16string CSelectActiveChannelDialog::PairTitle(const std::u16string& pattern,
                                                     const std::vector<std::u16string>& names, size_t pair)
{
    // Pair 1 takes names 2 and 3; with only three names its second one is empty.
    const auto name = [&](size_t i) { return i < names.size() ? names[i] : std::u16string(); };
    return NSTextPackage::ReplaceParameters(pattern, {name(2 * pair), name(2 * pair + 1)});
}

CSelectActiveChannelDialog::CSelectActiveChannelDialog(NSSkarv::IModalDialog* kind,
                                                       const CSelectActiveChannelDialogData& data)
    : CSchemeModalDialog(kind, kChannelSelectDialogID), fEnables(data.fEnables), fResult(data.fResult),
      fChannelNames(data.fChannelNames)
{
    if (!fEnables || !fResult)
        throw std::invalid_argument("channel dialog without its set");
    MakeOK(kOKItem);
    MakeCancel(kCancelItem);

    const NSTrasko::CDialogItem list = Item(kListItem);
    const NSTrasko::CRect listRect = list.GetRect();
    NSTrasko::CRect frameRect = listRect;
    frameRect.Offset(Origin());
    fListBoxFrameView = NSSkarvGlue::AdoptView(new CListBoxFrameView(GetContentView(), frameRect, "fListBoxFrameView"));

    fRowHeight =
        GetCheckButtonSize(u"Random title!", NSTrasko::CPoint(0, 0), kRowStyleA, kRowStyleB, kRowStyleC, kRowStyleD).y;
    // Only whole rows count: a list 100 high with rows of 18 shows 5. The test also avoids
    // dividing by a zero height.
    fVisibleRows = fRowHeight > 0 ? uint32_t(listRect.GetHeight() / fRowHeight) : 0;
    NSTrasko::CRect row(listRect.left + 4, listRect.top, listRect.right, listRect.top + fRowHeight);
    fFirstRowTop = listRect.top;
    for (size_t k = 0; k < fEnables->size(); ++k) {
        std::shared_ptr<NSTindra::ICheckButtonView> box;
        CreateCheckButtonView(box, fListBoxFrameView->GetIView(), this, row,
                              PairTitle(list.GetText(), fChannelNames, k), u"", kRowStyleA, kRowStyleB, kRowStyleC,
                              kRowStyleD, RowName(k));
        fChannelCheckBoxes.push_back(std::move(box));
        row.Offset(NSTrasko::CPoint(0, fRowHeight));
    }

    const uint32_t pairs = uint32_t(fChannelCheckBoxes.size());
    NSTrasko::CRect barRect = Item(kScrollBarItem).GetRect();
    barRect.Offset(Origin());
    barRect.right = barRect.left + GetScrollBarThickness(kSizeRegular, kSizeRegular);
    CreateScrollBarView(fScrollBar, Content(), this, barRect, kSizeRegular, kSizeRegular, pairs,
                        std::min(pairs, fVisibleRows), 0, "fScrollBar");
    // When all pairs fit there is nothing to scroll, so the bar is disabled and stays at position
    // 0.
    if (fVisibleRows >= pairs) {
        NSTindra::SScrollBarState state = GetScrollBarState(*fScrollBar);
        state.enabled = 0;
        SetScrollBarState(*fScrollBar, state);
    }

    for (auto* button : {fOK.get(), fCancel.get()}) {
        const uint32_t code = button->AddToFocusOrder();
        if (code != NSTindra::kTindraSuccess)
            ThrowTindraResult(code);
    }
    // Must come after the buttons, scroll bar and row measures exist, since it uses them all; it
    // also sets the first check marks and the state of OK.
    LayOutRows();
}

void CSelectActiveChannelDialog::LayOutRows()
{
    const uint32_t p = GetScrollBarState(*fScrollBar).position;
    for (size_t k = 0; k < fChannelCheckBoxes.size(); ++k) {
        NSTindra::ICheckButtonView& box = *fChannelCheckBoxes[k];
        // At position 2 with 5 visible rows, buttons 2 to 6 are shown, and button 4 sits two row
        // heights below the first row's top. The 64-bit sum can't wrap.
        if (k >= p && k < uint64_t(p) + fVisibleRows)
            SetCheckButtonTop(box, float(k - p) * fRowHeight + fFirstRowTop);
        else
            HideCheckButton(box);
    }
    UpdateCheckBoxes();
}

void CSelectActiveChannelDialog::UpdateCheckBoxes()
{
    bool any = false;
    for (size_t k = 0; k < fChannelCheckBoxes.size(); ++k) {
        const bool on = k < fEnables->size() && (*fEnables)[k];
        SetCheckButtonChecked(*fChannelCheckBoxes[k], on);
        // Counts pairs scrolled out of sight too, so OK stays enabled while the only checked pair
        // is hidden.
        any = any || on;
    }
    SetPushButtonEnabled(*fOK, any);
}

// Flips the stored flag rather than reading the button's own state, then lays out again so that OK
// follows the change. Exceptions are turned into a result code and don't leave the handler.
uint32_t CSelectActiveChannelDialog::OnValueChanged(NSTindra::ICheckButtonView* view)
{
    try {
        const auto found = std::find_if(fChannelCheckBoxes.begin(), fChannelCheckBoxes.end(),
                                        [view](const auto& box) { return box.get() == view; });
        if (view && found != fChannelCheckBoxes.end()) {
            const size_t k = size_t(found - fChannelCheckBoxes.begin());
            (*fEnables)[k] = !(*fEnables)[k];
            SetCheckButtonChecked(*view, (*fEnables)[k]);
            LayOutRows();
        }
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

uint32_t CSelectActiveChannelDialog::OnPositionChanged(NSTindra::IScrollBarView* view, uint32_t part, uint32_t amount)
{
    try {
        if (view && view == fScrollBar.get()) {
            NSTindra::SScrollBarState state = GetScrollBarState(*view);
            // The bar's total is the number of pairs, so the last pair can be scrolled up to the
            // first row. The new position must be stored before LayOutRows, which reads it back
            // from the bar.
            state.position = ScrollPositionFor(state.position, state.total, part, amount);
            SetScrollBarState(*view, state);
            LayOutRows();
        }
    } catch (...) {
        return TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

void CSelectActiveChannelDialog::PressOK()
{
    *fResult = true;
    // Nothing is copied here, because each click has already written to the caller's set.
    Close();
}

void CSelectActiveChannelDialog::PressCancel()
{
    *fResult = false;
    Close();
}

} // namespace NSTavorin
