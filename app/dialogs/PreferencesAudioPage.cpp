// The Audio page of the preferences dialog: the driver popup and lamp, the driver's rate,
// buffer size, latency, output pairs and clock source, and its control panel.
#include "app/dialogs/PreferencesDialog.h"
#include "app/dialogs/SelectActiveChannelDialog.h"

#include "base/TextFormatting.h"
#include "gui/glue/CABCView.h"
#include "gui/tindra/DialogItemWidgets.h"
#include "gui/tindra/TindraState.h"
#include "gui/graphics/CLumso.h"

#include <algorithm>

namespace NSTavorin {

using namespace NSTindraSupport;
using NSTextPackage::FormatInteger;
using NSTextPackage::kNumberPunctuation_Locale;

namespace {

// Item numbers within the page's dialog resource. BuildAudioPage looks up each control's place by
// them, so they must match the resource.
enum : uint32_t {
    kDriverTitleItem = 1,
    kDriverPopupItem = 2,
    kLampItem = 3,
    kGroupBoxItem = 4,
    kRateTitleItem = 5,
    kRatePopupItem = 6,
    kBufferTitleItem = 7,
    kBufferFaderItem = 8,
    kBufferTextItem = 9,
    kBufferUpDownItem = 10,
    kLatencyTitleItem = 11,
    kLatencyTextItem = 12,
    kChannelsTitleItem = 13,
    kChannelsTextItem = 14,
    kChannelsButtonItem = 15,
    kControlPanelItem = 16,
    kClockTitleItem = 17,
    kClockPopupItem = 18,
};
enum : uint32_t { kAudioPage = 1 };
enum : uint32_t { kGroupBoxKind = 832, kPlainPushButton = 97 };
// Picture numbers for the lamp; a lamp value of 0 stands for no picture at all.
constexpr uint32_t kWorkingLamp = 13300, kFailingLamp = 13301;
// Only a starting value: UpdateAudioPage replaces the maximum with one that fits the driver's list
// of buffer sizes.
constexpr uint32_t kFaderStartRange = 100;
// The popup index that means nothing is selected, which leaves 65534 as the highest usable index.
constexpr uint16_t kNoChoice = 0xFFFF;

NSTrasko::CBitmapID Picture(uint32_t id) { return NSTrasko::MakePNGBitmapID(int16_t(id)); }

std::u16string Number(int64_t value) { return FormatInteger(value, kNumberPunctuation_Locale); }

// The last index whose value equals the wanted one.
int64_t LastIndexOf(const std::vector<uint32_t>& values, uint32_t wanted)
{
    // The test sees i before the decrement, so the body runs from size - 1 down to 0 and an empty
    // list skips it. In {44100, 48000, 44100} the value 44100 is found at index 2.
    for (size_t i = values.size(); i-- > 0;)
        if (values[i] == wanted)
            return int64_t(i);
    return -1;
}

// The range is tested before the cast. Without that, an index of 70000 would wrap to 4464 and
// select a wrong entry.
uint16_t Choice(int64_t index) { return index < 0 || index >= kNoChoice ? kNoChoice : uint16_t(index); }

NSLjudraUtils::CClient& Client() { return CAudioCardManager::GetInstance().GetClient(); }

// The open driver may be absent from the selectable ones; it is added so that the popup can show
// it as the current choice. The default spec is left out because the page treats it as having no
// driver.
NSLjudraUtils::TDriverSpecList BuildDriverSpecList(NSLjudraUtils::CClient& client)
{
    NSLjudraUtils::TDriverSpecList specs = NSLjudraUtils::GetSelectableDriverSpecs();
    const NSLjudraUtils::TDriverSpecPtr open = client.GetDriverSpec();
    if (open && !NSLjudraUtils::IsDefaultDriverSpec(open.get()))
        NSLjudraUtils::AddDriverSpecIfMissing(specs, *open);
    return specs;
}

} // namespace

// Whole milliseconds, rounded down: 5804 microseconds give 5 ms. Anything under 1000, including 0,
// takes the less-than-one form instead of reading as 0 ms.
std::u16string FormatLatencyText(uint64_t microseconds)
{
    const uint64_t ms = microseconds / 1000;
    // The value is limited before the cast, so a huge latency cannot turn negative.
    if (ms > 0)
        return Number(int64_t(std::min<uint64_t>(ms, INT64_MAX))) + u" ms";
    return u"< " + Number(1) + u" ms";
}

// Callers may pass an index outside the list: with {64, 128, 256}, -1 gives 64 and 5 gives 256.
std::optional<uint32_t> ListValueAt(const std::vector<uint32_t>& values, int64_t index)
{
    // An empty list has to leave first, since the upper bound below would be -1 and lie under the
    // lower bound, which std::clamp does not allow.
    if (values.empty())
        return std::nullopt;
    return values[size_t(std::clamp<int64_t>(index, 0, int64_t(values.size()) - 1))];
}

// Works out the whole look of the page from the input alone, without touching a view or the
// driver. UpdateAudioPage gathers the input and copies the result into the controls, so a rule
// about what is enabled or selected belongs here.
TAudioPageLook ComputeAudioPageLook(const TAudioPageInput& input, const std::u16string& activeChannelsTemplate)
{
    TAudioPageLook look;
    // The absence of a driver is tested first, so the failing lamp appears only when a driver is
    // chosen but does not work.
    look.fLamp = input.fNoDriver ? 0 : input.fWorking ? kWorkingLamp : kFailingLamp;
    const bool working = !input.fNoDriver && input.fWorking;
    look.fSettingsEnabled = working;

    const std::vector<uint32_t>& sizes = input.fBufferSizes;
    const uint32_t current = input.fSettings.GetBufferSize();
    // With one size or none there is nothing to choose, so the fader rests at 0 in a range of 1
    // and both controls are disabled.
    if (sizes.size() <= 1) {
        look.fFaderRange = 1;
        look.fFaderValue = 0;
        look.fFaderEnabled = false;
        look.fUpDownEnabled = false;
    } else {
        // The fader moves over list indices, not sizes in frames: four sizes give a range of 0 to
        // 3.
        look.fFaderRange = uint32_t(std::min<size_t>(sizes.size() - 1, UINT32_MAX));
        look.fFaderValue = uint32_t(LastIndexOf(sizes, current));
        look.fFaderEnabled = working;
        look.fUpDownEnabled = working;
    }
    // Taken from the settings and not from the list, so the text shows the current size even when
    // the driver offers no list.
    look.fBufferSizeText = Number(current);

    for (uint32_t rate : input.fSampleRates)
        look.fSampleRateTexts.push_back(Number(rate));
    // A rate that is not in the list becomes kNoChoice, so the popup shows no selection rather
    // than a wrong rate.
    look.fSampleRateSelected = Choice(LastIndexOf(input.fSampleRates, input.fSettings.GetSampleRate()));
    look.fSampleRateEnabled = working && !input.fSampleRates.empty();

    look.fLatencyText = FormatLatencyText(input.fOutputLatencyMicroseconds);

    // Each flag stands for a pair of outputs, while the text counts single channels. The flags
    // {true, false, true} give 4 active channels out of 6.
    const std::vector<bool> pairs = input.fSettings.GetOutputEnables();
    const int64_t active = std::count(pairs.begin(), pairs.end(), true);
    // With a single pair there is no choice to make, so the button needs at least two.
    look.fActiveChannelsEnabled = working && input.fChannelsSelectable && pairs.size() >= 2;
    look.fActiveChannelsText = NSTextPackage::ReplaceParameters(
        activeChannelsTemplate, {Number(2 * active), Number(2 * int64_t(pairs.size()))});

    look.fClockSourceTexts = input.fClockSourceNames;
    // The signed cast lets an out-of-range source show up as negative. Such a value, or one past
    // the names, selects entry 0, unlike the sample rate, which falls back to no selection.
    const int16_t clock = int16_t(input.fSettings.GetClockSource());
    look.fClockSourceSelected = clock < 0 || size_t(clock) >= input.fClockSourceNames.size() ? 0 : uint16_t(clock);
    look.fClockSourceEnabled = working && !input.fClockSourceNames.empty();
    look.fControlPanelEnabled = working && input.fHasControlPanel;
    return look;
}

// Makes the page's controls with placeholder contents. UpdateAudioPage has to run afterwards to
// give them the driver's real values, and the page holder must exist beforehand.
void CTavorinPreferencesDialog::BuildAudioPage(const NSTrasko::CDialogResource& page)
{
    NSSkarv::IView* parent = GetPagedViewPage(*fPageHolder, kAudioPage);
    const NSTrasko::CPoint origin = ShownPageOrigin();
    // These helpers capture parent, origin and page by reference and are used only inside this
    // method.
    const auto text = [&](std::shared_ptr<NSTindra::IStaticTextView>& view, uint32_t id, const char* name) {
        CreateStaticTextFromDialogItem(view, parent, origin, page.GetItem(id), u"", kDialogControlSize, name);
    };
    const auto popup = [&](std::shared_ptr<NSTindra::IPopupButtonView>& view, uint32_t id,
                           const std::vector<std::u16string>& items, const char* name) {
        CreatePopupButtonFromDialogItem(view, parent, origin, page.GetItem(id), this, items, 0, kDialogControlSize,
                                        name);
    };
    const auto button = [&](std::shared_ptr<NSTindra::IPushButtonView>& view, uint32_t id, const char* name) {
        CreatePushButtonFromDialogItem(view, parent, origin, page.GetItem(id), this, u"", kPlainPushButton,
                                       kDialogControlSize, name);
    };

    text(fAudioCardDriverTitle, kDriverTitleItem, "fAudioCardDriverTitle");
    // The popup's entries and fDriverSpecs must stay in the same order, because OnItemSelected
    // uses the popup's index to look up the spec.
    fDriverSpecs = BuildDriverSpecList(Client());
    popup(fAudioCardDriverPopup, kDriverPopupItem, NSLjudraUtils::GetDriverSpecDisplayNames(fDriverSpecs),
          "fAudioCardDriverPopup");
    SetPopupButtonEnabled(*fAudioCardDriverPopup, !fDriverSpecs.empty());
    // The bitmap view needs a parent of the wrapped kind, so the native page gets a wrapper. The
    // member keeps it, and the destructor releases it after the bitmap view.
    fAudioPageView = NSSkarvGlue::WrapNativeView(parent);
    fLamp = Picture(kWorkingLamp);
    fDriverIsWorkingBitmap = NSSkarvGlue::AdoptView(new NSTrasko::CStaticBitmapView(
        fAudioPageView.get(), DialogItemFrame(origin, page.GetItem(kLampItem)), fLamp, "fDriverIsWorkingBitmap"));
    CreateGroupBoxFromDialogItem(fAudioCardGroupBox, parent, origin, page.GetItem(kGroupBoxItem), kGroupBoxKind,
                                 kDialogControlSize, "fAudioCardGroupBox");
    text(fSampleRateTitle, kRateTitleItem, "fSampleRateTitle");
    popup(fSampleRatePopup, kRatePopupItem, {u"dummy"}, "fSampleRatePopup");
    text(fBufferSizeTitle, kBufferTitleItem, "fBufferSizeTitle");
    CreateSliderFromDialogItem(fBufferSizeFader, parent, origin, page.GetItem(kBufferFaderItem), this, u"",
                               kFaderStartRange, 0, kDialogControlSize, "fBufferSizeFader");
    text(fBufferSizeText, kBufferTextItem, "fBufferSizeText");
    CreateUpDownButtonFromDialogItem(fBufferSizeUpDown, parent, origin, page.GetItem(kBufferUpDownItem), this,
                                     kDialogControlSize, "fBufferSizeUpDown");
    text(fLatencyTitle, kLatencyTitleItem, "fLatencyTitle");
    text(fLatencyText, kLatencyTextItem, "fLatencyText");
    text(fActiveChannelsTitle, kChannelsTitleItem, "fActiveChannelsTitle");
    text(fActiveChannelsText, kChannelsTextItem, "fActiveChannelsText");
    button(fActiveChannelsButton, kChannelsButtonItem, "fActiveChannelsButton");
    text(fClockSourceTitle, kClockTitleItem, "fClockSourceTitle");
    popup(fClockSourcePopup, kClockPopupItem, {u"dummy"}, "fClockSourcePopup");
    button(fControlPanelButton, kControlPanelItem, "fControlPanelButton");
    // The template is saved before the first update overwrites the view with finished counts.
    // Reading it later would give a text whose placeholders are already gone.
    fActiveChannelsTemplate = GetStaticTextState(*fActiveChannelsText).text;
}

// Renews the list and the popup together, so that their indices keep matching, and then refreshes
// both pages. Used after a driver change and whenever UpdatePreferencesDialogDriverList is called.
void CTavorinPreferencesDialog::RebuildDriverList()
{
    NSLjudraUtils::CClient& client = Client();
    fDriverSpecs = BuildDriverSpecList(client);
    const NSLjudraUtils::TDriverSpecPtr open = client.GetDriverSpec();
    // Without an open driver, or with one missing from the list, the result is -1, which Choice
    // turns into no selection.
    const int32_t found = open ? NSLjudraUtils::FindDriverSpec(*open, fDriverSpecs) : -1;
    SetPopupButtonItems(*fAudioCardDriverPopup, NSLjudraUtils::GetDriverSpecDisplayNames(fDriverSpecs), Choice(found));
    SetPopupButtonEnabled(*fAudioCardDriverPopup, !fDriverSpecs.empty());
    UpdateControls();
}

// Reads the client's present state afresh and lets ComputeAudioPageLook decide how to show it. It
// changes the controls but not the driver, and uses fDriverSpecs as it stands, so a changed list
// needs RebuildDriverList.
void CTavorinPreferencesDialog::UpdateAudioPage()
{
    NSLjudraUtils::CClient& client = Client();
    TAudioPageInput input;
    client.GetSettings(input.fSettings);
    const NSLjudraUtils::TDriverSpecPtr spec = client.GetDriverSpec();
    const int32_t found = spec ? NSLjudraUtils::FindDriverSpec(*spec, fDriverSpecs) : -1;
    SetPopupButtonSelection(*fAudioCardDriverPopup, Choice(found));

    // A missing spec and the default spec are treated alike: the lamp goes out and the driver's
    // controls are disabled.
    input.fNoDriver = !spec || NSLjudraUtils::IsDefaultDriverSpec(spec.get());
    input.fWorking = client.IsDriverWorking();
    input.fChannelsSelectable = spec && NSLjudraUtils::SpecHasFlag2(*spec);
    client.GetSampleRates(input.fSampleRates);
    client.GetBufferSizes(input.fBufferSizes);
    client.GetClockSourceNames(input.fClockSourceNames);
    input.fOutputLatencyMicroseconds = client.GetOutputLatency();
    input.fHasControlPanel = client.HasControlPanel();
    const TAudioPageLook look = ComputeAudioPageLook(input, fActiveChannelsTemplate);

    // Without a lamp picture an empty bitmap ID is set, which clears the picture left by an
    // earlier driver.
    fLamp = look.fLamp ? Picture(look.fLamp) : NSTrasko::CBitmapID();
    fDriverIsWorkingBitmap->SetBitmap(fLamp);

    // The titles and value texts share one switch; the controls below have conditions of their own
    // on top of it.
    const bool on = look.fSettingsEnabled;
    for (auto* view :
         {fSampleRateTitle.get(), fBufferSizeTitle.get(), fBufferSizeText.get(), fLatencyTitle.get(),
          fLatencyText.get(), fActiveChannelsTitle.get(), fActiveChannelsText.get(), fClockSourceTitle.get()})
        SetStaticTextEnabled(*view, on);

    // The state is read, changed and written back, so the fields not named here keep their values.
    // Range and value go in together.
    NSTindra::SSliderState fader = GetSliderState(*fBufferSizeFader);
    fader.maximum = look.fFaderRange;
    fader.value = look.fFaderValue;
    fader.enabled = look.fFaderEnabled ? 1 : 0;
    SetSliderState(*fBufferSizeFader, fader);
    SetUpDownButtonEnabled(*fBufferSizeUpDown, look.fUpDownEnabled);
    SetStaticTextText(*fBufferSizeText, look.fBufferSizeText);

    SetPopupButtonItems(*fSampleRatePopup, look.fSampleRateTexts, look.fSampleRateSelected);
    SetPopupButtonEnabled(*fSampleRatePopup, look.fSampleRateEnabled);
    SetStaticTextText(*fLatencyText, look.fLatencyText);
    SetPushButtonEnabled(*fActiveChannelsButton, look.fActiveChannelsEnabled);
    SetStaticTextText(*fActiveChannelsText, look.fActiveChannelsText);
    SetPopupButtonItems(*fClockSourcePopup, look.fClockSourceTexts, look.fClockSourceSelected);
    SetPopupButtonEnabled(*fClockSourcePopup, look.fClockSourceEnabled);
    SetPushButtonEnabled(*fControlPanelButton, look.fControlPanelEnabled);
}

// Shared by the sample rate and buffer size controls; list and set are member pointers that pick
// the driver list to read and the setting to change. The settings are fetched first, so the ones
// not being changed are applied again as they were.
void CTavorinPreferencesDialog::ApplyListValueAt(int64_t index,
                                                 void (NSLjudraUtils::CClient::*list)(std::vector<uint32_t>&),
                                                 void (NSLjudraUtils::CDriverSettings::*set)(uint32_t))
{
    NSLjudraUtils::CClient& client = Client();
    NSLjudraUtils::CDriverSettings settings;
    client.GetSettings(settings);
    std::vector<uint32_t> values;
    (client.*list)(values);
    // An empty list yields no value, and then nothing is applied to the driver.
    if (const std::optional<uint32_t> value = ListValueAt(values, index)) {
        (settings.*set)(*value);
        CAudioCardManager::GetInstance().ApplyDriverSettings(settings);
    }
}

void CTavorinPreferencesDialog::ApplyBufferSizeAt(int64_t index)
{
    ApplyListValueAt(index, &NSLjudraUtils::CClient::GetBufferSizes, &NSLjudraUtils::CDriverSettings::SetBufferSize);
}

uint32_t CTavorinPreferencesDialog::OnItemSelected(NSTindra::IPopupButtonView* view, uint16_t index)
{
    // A return inside the lambda leaves only the lambda; the handler's own result comes from
    // GuardedWidgetCall.
    return GuardedWidgetCall([&] {
        if (!view)
            return;
        NSLjudraUtils::CClient& client = Client();
        if (view == fAudioCardDriverPopup.get()) {
            // The index refers to the list the popup was filled from, so the spec must be looked
            // up before RebuildDriverList replaces that list.
            const NSLjudraUtils::TDriverSpecPtr spec = NSLjudraUtils::GetDriverSpecAt(index, fDriverSpecs);
            CAudioCardManager::GetInstance().SelectDriver(*spec);
            // Selecting a driver can change which one is open, so the list, the selection and the
            // other controls are renewed.
            RebuildDriverList();
        } else if (view == fSampleRatePopup.get()) {
            ApplyListValueAt(index, &NSLjudraUtils::CClient::GetSampleRates,
                             &NSLjudraUtils::CDriverSettings::SetSampleRate);
        } else if (view == fClockSourcePopup.get()) {
            NSLjudraUtils::CDriverSettings settings;
            client.GetSettings(settings);
            std::vector<std::u16string> names;
            client.GetClockSourceNames(names);
            if (!names.empty()) {
                // An index past the end picks the last source. The empty list is ruled out above,
                // as size() - 1 would wrap for it.
                settings.SetClockSource(std::min<uint32_t>(index, uint32_t(names.size() - 1)));
                CAudioCardManager::GetInstance().ApplyDriverSettings(settings);
            }
        }
    });
}

uint32_t CTavorinPreferencesDialog::OnValueChanged(NSTindra::ISliderView* view, uint32_t, uint32_t)
{
    return GuardedWidgetCall([&] {
        // The fader's value is an index into the buffer sizes; ApplyBufferSizeAt turns it into a
        // size.
        if (view && view == fBufferSizeFader.get())
            ApplyBufferSizeAt(int32_t(GetSliderState(*view).value));
    });
}

uint32_t CTavorinPreferencesDialog::OnStep(NSTindra::IUpDownButtonView* view, int32_t step)
{
    return GuardedWidgetCall([&] {
        // The step counts list entries from the fader's position, not frames. At position 0 a step
        // of -1 asks for index -1, which ListValueAt brings back to 0.
        if (view && view == fBufferSizeUpDown.get())
            ApplyBufferSizeAt(int64_t(int32_t(GetSliderState(*fBufferSizeFader).value)) + step);
    });
}

uint32_t CTavorinPreferencesDialog::OnPressed(NSTindra::IPushButtonView* view)
{
    return GuardedWidgetCall([&] {
        if (!view)
            return;
        if (view == fActiveChannelsButton.get()) {
            NSLjudraUtils::CClient& client = Client();
            std::vector<std::u16string> names;
            client.GetOutputChannelNames(names);
            NSLjudraUtils::CDriverSettings settings;
            client.GetSettings(settings);
            // The dialog starts from the current flags, and whatever it returns is stored and
            // applied, with the other settings unchanged.
            settings.SetOutputEnables(RunSelectActiveChannelDialog(settings.GetOutputEnables(), names));
            CAudioCardManager::GetInstance().ApplyDriverSettings(settings);
        } else if (view == fControlPanelButton.get()) {
            CAudioCardManager::GetInstance().ShowControlPanel();
        }
    });
}

} // namespace NSTavorin
