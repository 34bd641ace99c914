#pragma once
// What the program's dialogs share: their resource identifiers, the result interfaces the
// document window implements, the run entry of modal dialogs and a modal base that reads its
// template, makes OK and Cancel and answers Return, Enter and Escape.
#include "gui/glue/DialogResources.h"
#include "gui/glue/WindowCreators.h"
#include "gui/glue/WindowKinds.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "gui/tindra/TindraLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTavorin {

// The group of every dialog template of the program.
inline constexpr char16_t kDialogGroupName[] = u"Tavorin dialogs";

// The templates' numbers.
enum EDialogNumber : int32_t {
    kOpenAudioFileDialog = 1001,
    kNoLengthSpecifiedDialog = 1107,
    kConvertToMonoDialog = 1112,
    kConvertSampleFormatDialog = 1115,
    kExportSettingsDialog = 1116,
    kLoopInformationDialog = 1120,
    kPreferencesDialog = 1200,
    kPreferencesGeneralPage = 1201,
    kPreferencesAudioPage = 1202,
    kChannelSelectDialog = 1300,
};

// The templates by group and dialog name; the open dialog's preview (1001) has no name.
extern const NSTrasko::TResourceID kNoLengthSpecifiedDialogID;
extern const NSTrasko::TResourceID kConvertToMonoDialogID;
extern const NSTrasko::TResourceID kConvertSampleFormatDialogID;
extern const NSTrasko::TResourceID kExportSettingsDialogID;
extern const NSTrasko::TResourceID kLoopInformationDialogID;
extern const NSTrasko::TResourceID kPreferencesDialogID;
extern const NSTrasko::TResourceID kPreferencesGeneralPageID;
extern const NSTrasko::TResourceID kPreferencesAudioPageID;
extern const NSTrasko::TResourceID kChannelSelectDialogID;

// Window value, flag and extra of the modal runs; style and flag of the modeless dialogs.
inline constexpr uint32_t kModelessDialogStyle = 0x800000;

// Widget answers the dialogs give.
inline constexpr uint32_t kDialogControlSize = NSTindraSupport::kSizeScaled;

// Runs a widget handler's work: an exception becomes the widget library's result code.
template <class TWork>
uint32_t GuardedWidgetCall(TWork&& work)
{
    try {
        work();
    } catch (...) {
        return NSTindraSupport::TindraResultFromCurrentException();
    }
    return NSTindra::kTindraSuccess;
}

enum EConvertToMonoMode : uint32_t {
    kConvertToMonoLeft = 754,
    kConvertToMonoRight = 755,
    kConvertToMonoMix = 756,
};

class IConvertToMonoDialogHandler
{
public:
    virtual void ConvertToMono(EConvertToMonoMode mode) = 0;
    virtual void ConvertToMonoCancelled() = 0;

protected:
    ~IConvertToMonoDialogHandler() = default;
};

class IExportSettingsDialogHandler
{
public:
    virtual void ExportWithSettings(uint32_t sampleRate, uint32_t bitDepth, bool exportMIDIFile) = 0;
    virtual void ExportCancelled() = 0;

protected:
    ~IExportSettingsDialogHandler() = default;
};

class IConvertSampleFormatDialogHandler
{
public:
    virtual void ConvertSampleFormat(uint32_t sampleRate, uint32_t bitDepth) = 0;
    virtual void ConvertSampleFormatCancelled() = 0;

protected:
    ~IConvertSampleFormatDialogHandler() = default;
};

// Runs the modal dialog TDialog(kind, data) to its end; a dialog that could not be made throws
// here. The menu states are rebuilt afterwards.
template <class TDialog, class TData>
void RunModalDialog(uint64_t parentValue, bool flag, int32_t extra, TData& data)
{
    NSSkarvGlue::DoModalDialog<TDialog>(parentValue, flag, extra, data);
}

// "^0 Hz" with the rate in the program's number punctuation.
std::u16string FormatRateChoice(uint32_t rate);
std::u16string FormatDepthChoice(uint32_t depth);
std::vector<std::u16string> ChoiceTexts(const std::vector<uint32_t>& values, std::u16string (*format)(uint32_t));
// The index of value in the list, else of the nearest entry (the earlier on a tie); 0 for none.
uint16_t NearestChoice(const std::vector<uint32_t>& choices, uint32_t value);
// The index of value in the list, else fallback.
uint16_t ChoiceOr(const std::vector<uint32_t>& choices, uint32_t value, uint16_t fallback);

// A modal dialog laid out from its template, with OK and (where it has one) Cancel.
class CSchemeModalDialog : public NSSkarvGlue::CABCModalDialog, public NSTindra::IPushButtonViewHandler
{
public:
    CSchemeModalDialog(NSSkarv::IModalDialog* kind, const NSTrasko::TResourceID& dialog);
    CSchemeModalDialog(NSSkarv::IModalDialog* kind, NSTrasko::CDialogResource resource);

    // Return and Enter press OK while it is enabled (and are taken when it is not), Escape
    // under any modifiers presses Cancel.
    bool HandleKey(const NSSkarv::TKeyEvent* event) override;

    uint32_t OnFocusGained(NSTindra::IPushButtonView*) override { return NSTindra::kTindraSuccess; }
    uint32_t HandleMouseDown(NSTindra::IPushButtonView*, const NSSkarv::TIntPoint*, uint64_t, uint32_t*) override
    {
        return NSTindra::kTindraSuccess;
    }
    // OK and Cancel go to PressOK and PressCancel; the code of an exception is answered.
    uint32_t OnPressed(NSTindra::IPushButtonView* view) override;

    const NSTrasko::CDialogResource& GetResource() const { return fResource; }
    bool IsOKEnabled() const;
    NSTindra::IPushButtonView* GetOK() const { return fOK.get(); }
    NSTindra::IPushButtonView* GetCancel() const { return fCancel.get(); }

protected:
    virtual void PressOK() = 0;
    virtual void PressCancel() {}
    virtual void OnOtherPressed(NSTindra::IPushButtonView*) {}

    NSSkarv::IView* Content() const;
    const NSTrasko::CPoint& Origin() const { return fOrigin; }
    NSTrasko::CDialogItem Item(uint32_t id) const { return fResource.GetItem(id); }

    void MakeOK(uint32_t id, const std::string& name = "fOK");
    void MakeCancel(uint32_t id);
    void MakePushButton(std::shared_ptr<NSTindra::IPushButtonView>& view, uint32_t id, uint32_t kind,
                        const std::string& name);
    void MakeStaticText(std::shared_ptr<NSTindra::IStaticTextView>& view, uint32_t id, const std::string& name);
    void MakePopup(std::shared_ptr<NSTindra::IPopupButtonView>& view, uint32_t id,
                   NSTindra::IPopupButtonViewHandler* handler, const std::vector<std::u16string>& texts,
                   uint16_t selected, const std::string& name);

    std::shared_ptr<NSTindra::IPushButtonView> fOK;
    std::shared_ptr<NSTindra::IPushButtonView> fCancel;

private:
    NSTrasko::CDialogResource fResource;
    NSTrasko::CPoint fOrigin;
};

// Appends the views to the window's focus order (the Tab order) and focuses the first.
template <class... TViews>
void SetFocusOrder(TViews&... views)
{
    auto add = [](auto& view) {
        const uint32_t code = view.AddToFocusOrder();
        if (code != NSTindra::kTindraSuccess)
            NSTindraSupport::ThrowTindraResult(code);
    };
    (add(views), ...);
    auto first = [](auto& view, auto&...) {
        const uint32_t code = view.TakeFocus();
        if (code != NSTindra::kTindraSuccess)
            NSTindraSupport::ThrowTindraResult(code);
    };
    first(views...);
}

} // namespace NSTavorin
