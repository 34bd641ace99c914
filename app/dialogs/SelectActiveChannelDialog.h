#pragma once
// Chooses which stereo output pairs of the open audio driver are active: one check button per
// pair in a framed list that scrolls itself, OK only while at least one pair is checked.
#include "app/dialogs/DialogScheme.h"
#include "app/views/FramedViews.h"
#include "gui/tindra/RangeWidgets.h"

namespace NSTavorin {

struct CSelectActiveChannelDialogData
{
    std::vector<bool>* fEnables{nullptr};
    std::vector<std::u16string> fChannelNames;
    bool* fResult{nullptr};
};

// The edited set after OK, the given one after Cancel.
std::vector<bool> RunSelectActiveChannelDialog(const std::vector<bool>& enables,
                                               const std::vector<std::u16string>& channelNames);

class CSelectActiveChannelDialog : public CSchemeModalDialog,
                                   public NSTindra::ICheckButtonViewHandler,
                                   public NSTindra::IScrollBarViewHandler
{
public:
    CSelectActiveChannelDialog(NSSkarv::IModalDialog* kind, const CSelectActiveChannelDialogData& data);

    uint32_t OnFocusGained(NSTindra::ICheckButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::ICheckButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnValueChanged(NSTindra::ICheckButtonView* view) override;

    uint32_t HandleMouseDown(NSTindra::IScrollBarView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    uint32_t OnTrackingBegins(NSTindra::IScrollBarView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnTrackingEnds(NSTindra::IScrollBarView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnPositionChanged(NSTindra::IScrollBarView* view, uint32_t part, uint32_t amount) override;

    using CSchemeModalDialog::HandleMouseDown;
    using CSchemeModalDialog::OnFocusGained;

    const std::vector<std::shared_ptr<NSTindra::ICheckButtonView>>& GetChannelCheckBoxes() const
    {
        return fChannelCheckBoxes;
    }
    NSTindra::IScrollBarView& GetScrollBar() const { return *fScrollBar; }
    CListBoxFrameView& GetListBoxFrameView() const { return *fListBoxFrameView; }
    uint32_t GetVisibleRows() const { return fVisibleRows; }
    float GetRowHeight() const { return fRowHeight; }

    // The scroll position a part asks for: 314/315 five rows a step, 316/317 one, 318 the
    // amount itself, any other 0; kept within 0 .. range - 1.
    static uint32_t ScrollPositionFor(uint32_t position, uint32_t range, uint32_t part, uint32_t amount);
    // "^0 / ^1" with the pair's two names; a name the list lacks is empty.
    static std::u16string PairTitle(const std::u16string& pattern, const std::vector<std::u16string>& names,
                                    size_t pair);

protected:
    void PressOK() override;
    void PressCancel() override;

private:
    void LayOutRows();
    void UpdateCheckBoxes();

    std::shared_ptr<NSTindra::IScrollBarView> fScrollBar;
    std::shared_ptr<CListBoxFrameView> fListBoxFrameView;
    std::vector<std::shared_ptr<NSTindra::ICheckButtonView>> fChannelCheckBoxes;
    std::vector<bool>* fEnables;
    bool* fResult;
    std::vector<std::u16string> fChannelNames;
    float fRowHeight{0};
    uint32_t fVisibleRows{0};
    float fFirstRowTop{0};
};

// A check button moved out of sight (top 10000), and one moved to a top; both keep the height.
void HideCheckButton(NSTindra::ICheckButtonView& view);
void SetCheckButtonTop(NSTindra::ICheckButtonView& view, float top);

} // namespace NSTavorin
