#pragma once
// The one preferences dialog: a modeless window with a tab view of two pages, General (four
// options of the preferences) and Audio (the driver and its settings). Every change takes effect
// at once; the dialog redraws from the preferences and the audio card whenever either reports a
// change, and writes the preferences file when it closes.
#include "app/dialogs/DialogScheme.h"
#include "app/shell/CPreferences.h"
#include "engine/CAudioCardManager.h"
#include "gui/tindra/PageWidgets.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/views/StaticViews.h"

#include <optional>

namespace NSTavorin {

// What the Audio page reads of the open driver.
struct TAudioPageInput
{
    bool fNoDriver{true};
    bool fWorking{false};
    // The driver's family lets the user choose its output pairs.
    bool fChannelsSelectable{false};
    NSLjudraUtils::CDriverSettings fSettings;
    std::vector<uint32_t> fSampleRates;
    std::vector<uint32_t> fBufferSizes;
    std::vector<std::u16string> fClockSourceNames;
    uint64_t fOutputLatencyMicroseconds{0};
    bool fHasControlPanel{false};
};

// What the Audio page then shows.
struct TAudioPageLook
{
    uint32_t fLamp{0}; // picture number, 0 for none
    bool fSettingsEnabled{false};
    uint32_t fFaderRange{1};
    uint32_t fFaderValue{0}; // 0xFFFFFFFF when the size is not offered
    bool fFaderEnabled{false};
    bool fUpDownEnabled{false};
    std::u16string fBufferSizeText;
    std::vector<std::u16string> fSampleRateTexts;
    uint16_t fSampleRateSelected{0xFFFF};
    bool fSampleRateEnabled{false};
    std::u16string fLatencyText;
    std::u16string fActiveChannelsText;
    bool fActiveChannelsEnabled{false};
    std::vector<std::u16string> fClockSourceTexts;
    uint16_t fClockSourceSelected{0};
    bool fClockSourceEnabled{false};
    bool fControlPanelEnabled{false};
};

TAudioPageLook ComputeAudioPageLook(const TAudioPageInput& input, const std::u16string& activeChannelsTemplate);
// "25 ms", or "< 1 ms" below a millisecond.
std::u16string FormatLatencyText(uint64_t microseconds);
// The entry at the index kept inside the list; none for an empty list.
std::optional<uint32_t> ListValueAt(const std::vector<uint32_t>& values, int64_t index);

struct CTavorinPreferencesDialogData
{};

class CTavorinPreferencesDialog : public NSSkarvGlue::CABCModelessDialog,
                                  public IAudioCardManagerListener,
                                  public IPreferencesListener,
                                  public NSTindra::ITabViewHandler,
                                  public NSTindra::IPushButtonViewHandler,
                                  public NSTindra::IPopupButtonViewHandler,
                                  public NSTindra::IUpDownButtonViewHandler,
                                  public NSTindra::ICheckButtonViewHandler,
                                  public NSTindra::ISliderViewHandler
{
public:
    CTavorinPreferencesDialog(NSSkarv::IModelessDialog* kind, const CTavorinPreferencesDialogData& data);
    ~CTavorinPreferencesDialog() override;

    // ---- Window
    bool HandleKey(const NSSkarv::TKeyEvent* event) override;
    void UpdateMenus(NSSkarv::IMenu* menu) override;
    bool HandleCommand(const NSSkarv::TCommandEvent& event) override;

    void UpdateControls();
    void SelectPage(uint32_t index);
    void RebuildDriverList();

    // ---- Listeners
    void AudioCardChanged() override { UpdateControls(); }
    void PreferencesDisplayChanged() override { UpdateControls(); }
    void PreferencesOptionsChanged() override { UpdateControls(); }

    // ---- Widgets
    uint32_t HandleMouseDown(NSTindra::ITabView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnTabSelected(NSTindra::ITabView* view, uint16_t index) override;
    uint32_t OnFocusGained(NSTindra::IPushButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnPressed(NSTindra::IPushButtonView* view) override;
    uint32_t OnFocusGained(NSTindra::IPopupButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPopupButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnItemSelected(NSTindra::IPopupButtonView* view, uint16_t index) override;
    uint32_t OnFocusGained(NSTindra::IUpDownButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IUpDownButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnTrackingBegins(NSTindra::IUpDownButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnTrackingEnds(NSTindra::IUpDownButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnStep(NSTindra::IUpDownButtonView* view, int32_t step) override;
    uint32_t OnFocusGained(NSTindra::ICheckButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::ICheckButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnValueChanged(NSTindra::ICheckButtonView* view) override;
    uint32_t OnFocusGained(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::ISliderView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override;
    uint32_t OnTrackingBegins(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnTrackingEnds(NSTindra::ISliderView*) override { return NSTindra::kTindraSuccess; }
    uint32_t OnValueChanged(NSTindra::ISliderView* view, uint32_t kind, uint32_t value) override;

    // ---- For tests and the program
    uint32_t GetCurrentPage() const { return fCurrentPage; }
    NSTindra::ITabView& GetTabView() const { return *fWinPageTabView; }
    NSTindra::IPagedView& GetPageHolder() const { return *fPageHolder; }
    // The General page's check buttons in template order.
    std::vector<NSTindra::ICheckButtonView*> GetOptionCheckBoxes() const;
    NSTindra::IPopupButtonView& GetDriverPopup() const { return *fAudioCardDriverPopup; }
    NSTindra::IPopupButtonView& GetSampleRatePopup() const { return *fSampleRatePopup; }
    NSTindra::ISliderView& GetBufferSizeFader() const { return *fBufferSizeFader; }
    NSTindra::IStaticTextView& GetBufferSizeText() const { return *fBufferSizeText; }
    NSTindra::IStaticTextView& GetLatencyText() const { return *fLatencyText; }
    NSTindra::IStaticTextView& GetActiveChannelsText() const { return *fActiveChannelsText; }
    NSTindra::IPushButtonView& GetActiveChannelsButton() const { return *fActiveChannelsButton; }
    NSTindra::IPushButtonView& GetControlPanelButton() const { return *fControlPanelButton; }
    const NSLjudraUtils::TDriverSpecList& GetDriverSpecs() const { return fDriverSpecs; }
    const NSTrasko::CBitmapID& GetLampBitmap() const { return fLamp; }

private:
    NSTrasko::CPoint ShownPageOrigin() const;
    void BuildAudioPage(const NSTrasko::CDialogResource& page);
    void BuildGeneralPage(const NSTrasko::CDialogResource& page);
    void UpdateGeneralPage();
    void UpdateAudioPage();
    void AddFocusOrder();
    void Unregister();
    // Applies the value at `index` of one of the driver's lists through the settings' setter.
    void ApplyListValueAt(int64_t index, void (NSLjudraUtils::CClient::*list)(std::vector<uint32_t>&),
                          void (NSLjudraUtils::CDriverSettings::*set)(uint32_t));
    void ApplyBufferSizeAt(int64_t index);

    std::shared_ptr<NSTindra::ITabView> fWinPageTabView;
    std::shared_ptr<NSTindra::IPagedView> fPageHolder;
    // Audio page
    std::shared_ptr<NSTindra::IStaticTextView> fAudioCardDriverTitle;
    std::shared_ptr<NSTindra::IPopupButtonView> fAudioCardDriverPopup;
    std::shared_ptr<NSTrasko::CStaticBitmapView> fDriverIsWorkingBitmap;
    std::shared_ptr<NSTindra::IGroupBoxView> fAudioCardGroupBox;
    std::shared_ptr<NSTindra::IStaticTextView> fSampleRateTitle;
    std::shared_ptr<NSTindra::IPopupButtonView> fSampleRatePopup;
    std::shared_ptr<NSTindra::IStaticTextView> fBufferSizeTitle;
    std::shared_ptr<NSTindra::ISliderView> fBufferSizeFader;
    std::shared_ptr<NSTindra::IStaticTextView> fBufferSizeText;
    std::shared_ptr<NSTindra::IUpDownButtonView> fBufferSizeUpDown;
    std::shared_ptr<NSTindra::IStaticTextView> fLatencyTitle;
    std::shared_ptr<NSTindra::IStaticTextView> fLatencyText;
    std::shared_ptr<NSTindra::IStaticTextView> fActiveChannelsTitle;
    std::shared_ptr<NSTindra::IStaticTextView> fActiveChannelsText;
    std::shared_ptr<NSTindra::IPushButtonView> fActiveChannelsButton;
    std::shared_ptr<NSTindra::IStaticTextView> fClockSourceTitle;
    std::shared_ptr<NSTindra::IPopupButtonView> fClockSourcePopup;
    std::shared_ptr<NSTindra::IPushButtonView> fControlPanelButton;
    // General page
    std::shared_ptr<NSTindra::ICheckButtonView> fAlwaysMoveLeftLocatorToFirstSliceCheckBox;
    std::shared_ptr<NSTindra::ICheckButtonView> fDefaultBarsToOneCheckBox;
    std::shared_ptr<NSTindra::ICheckButtonView> fCropToLoopWhenTransmitAsOneSample;
    std::shared_ptr<NSTindra::ICheckButtonView> fViewStereoFilesAsSumOfLRCheckBox;

    CPreferences* fPreferences;
    uint32_t fCurrentPage{0};
    std::u16string fActiveChannelsTemplate;
    NSLjudraUtils::TDriverSpecList fDriverSpecs;
    // The program view around the Audio page's native view, parent of the lamp.
    std::shared_ptr<NSSkarvGlue::CABCView> fAudioPageView;
    NSTrasko::CBitmapID fLamp;
    bool fRegistered{false};
};

// Brings the open dialog forward, or opens one; not enough memory is told in an alert.
void ShowPreferencesDialog();
// The open dialog refreshes its driver list (the audio card manager calls it).
void UpdatePreferencesDialogDriverList();
CTavorinPreferencesDialog* GetOpenPreferencesDialog();

} // namespace NSTavorin
