#pragma once
// The document window: one loop document with its toolbar strip above its waveform display group
// (the blank document gets the program's icon and the drop hint instead). It follows the document and the preferences, keeps the title and
// the modified mark, stores its size in the document, and runs the document commands, keys,
// menu states and the export.
#include "app/dialogs/DialogScheme.h"
#include "app/shell/CPreferences.h"

#include "document/DocumentExport.h"
#include "document/IDocumentListener.h"
#include "gui/glue/WindowKinds.h"

#include "bindings/arkel/CRobustFileSpec.h"
#include "libs/tindra/StaticViews.h"

#include <memory>
#include <optional>
#include <vector>

namespace NSTavorin {

class CTavorinDocument;
class CToolbar;
class CWaveformDisplayGroupView;

struct CTavorinWindowData
{
    std::unique_ptr<CTavorinDocument>& fDocument;
};

class CTavorinWindow final : public NSSkarvGlue::CABCDocumentWindow,
                             public NSSkarv::ISaveAsDialogListener,
                             public IConvertSampleFormatDialogHandler,
                             public IConvertToMonoDialogHandler,
                             public IExportSettingsDialogHandler,
                             public IDocumentListener,
                             public IPreferencesListener
{
public:
    static constexpr NSSkarv::TIntPoint kMinimumWindowSize{740, 490};
    static constexpr NSSkarv::TIntPoint kDefaultWindowSize{1065, 550};
    static constexpr uint32_t kWindowStyle = 0xF00000;

    CTavorinWindow(NSSkarv::IDocumentWindow* kind, CTavorinWindowData& data);
    ~CTavorinWindow() override;

    CTavorinDocument& GetDocument() const { return *fDocument; }
    void Layout();
    void FocusMainView();
    bool IsMainViewFocused() const;
    // A text field with the keyboard serves the Edit menu itself; with any other view or control
    // it is the document's.
    bool IsTextFieldFocused() const;
    bool IsReadyForKeys() const;
    bool CanPlay() const;
    // The window's pending export: set between the save dialog and the export settings.
    bool HasPendingExport() const { return fPendingExport.has_value(); }
    CWaveformDisplayGroupView* GetMainView() const { return fWaveformDisplayGroupView.get(); }
    // The toolbar strip above the main view; null for the blank document.
    CToolbar* GetToolbar() const { return fToolbar.get(); }

    // ---- Window call-backs
    void OnResized(const void* first, const NSSkarv::TIntPoint& size) override;
    void OnPlacementChanged(const void* first, const void* placement) override;
    bool HandleKey(const NSSkarv::TKeyEvent* event) override;
    void UpdateMenus(NSSkarv::IMenu* menu) override;
    bool HandleCommand(const NSSkarv::TCommandEvent& event) override;
    void OnCloseRequest(uint32_t reason) override;

    // ---- Export (the save dialog's answer, the settings round trip)
    uint32_t FileChosen(const char* url, const NSSkarv::TFileTypeDescription* chosenType) override;
    uint32_t Cancelled() override;
    void ShowExportSettings();
    void ExportWithSettings(uint32_t sampleRate, uint32_t bitDepth, bool writeMIDIFile) override;
    void ExportCancelled() override;

    // ---- Convert Sample Format's answer
    void ConvertSampleFormat(uint32_t sampleRate, uint32_t bitDepth) override;
    void ConvertSampleFormatCancelled() override {}
    void ConvertToMono(EConvertToMonoMode mode) override;
    void ConvertToMonoCancelled() override {}

    // ---- Document and preferences
    void ParametersChanged() override {}
    void SlicesChanged() override;
    void WaveSampleChanged() override;
    void ViewAndEditAttributesChanged() override;
    void UndoHistoryChanged() override;
    void TitleChanged() override;
    void PlayPositionChanged() override {}
    void PreferencesDisplayChanged() override;
    void PreferencesOptionsChanged() override;

private:
    bool DoKey(const NSSkarv::TKeyEvent& event);
    void SetSensitivityByKey(int32_t sensitivity);
    void RemoveListeners();

    std::unique_ptr<CTavorinDocument> fDocument;
    std::unique_ptr<CToolbar> fToolbar;
    std::shared_ptr<CWaveformDisplayGroupView> fWaveformDisplayGroupView;
    std::shared_ptr<NSTindra::IStaticIconView> fEmptyDocumentAppIcon;
    std::shared_ptr<NSTindra::IStaticTextView> fEmptyDocumentInstructionMessage;
    std::optional<CChosenExportFile> fPendingExport;
    bool fListening{false};
};

// Creates the window for the document (which it takes over) and refreshes the menus.
CTavorinWindow* CreateTavorinWindow(std::unique_ptr<CTavorinDocument>& document);
// The window for a newly read or blank document: for sound files (keep settings off) the left
// locator question and the preview tempo, then the window, the first notification and the
// effects hint.
void OpenDocumentWindow(std::unique_ptr<CTavorinDocument>& document, bool keepSettings);
// The library's document windows that are Tavorin windows, in its order.
std::vector<CTavorinWindow*> GetTavorinWindows();
CTavorinWindow* FindDocumentWindow(const CTavorinDocument& document);
void FocusDocumentWindow(const CTavorinDocument& document);
// The first frame for a window of the size: at the main screen's work area + (2, 2), moved on
// by (30, 30) while another window's corner is near, back to the start past the right edge.
NSSkarv::TIntRect CascadeWindowFrame(const NSSkarv::TIntPoint& size);
bool IsFrameOriginTaken(const NSSkarv::TIntPoint& point);
NSSkarv::TIntRect GetMainScreenArea();
// The preview tempo a sound file opens with (1/1000 BPM): its own tempo within 20..450 BPM, or
// 130 BPM when it has none.
uint32_t GetOpeningPreviewTempo(uint32_t originalTempo);
// The loop's length in bars or its extra beats are set.
bool IsLoopLengthSet(const CTavorinDocument& document);

} // namespace NSTavorin
