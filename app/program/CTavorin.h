#pragma once
// The application object: the run behaviour the window library calls for the whole run. It makes
// and ends the application-wide services, picks a working audio driver, installs the menus, runs
// the application commands and the idle scheduler, follows activation with the audio device and
// turns failures that reach it into alerts.
#include "app/shell/RecentlyUsedDocuments.h"

#include "gui/glue/RunBehaviour.h"
#include "gui/graphics/BitmapCache.h"

#include "base/CallScopes.h"

#include <memory>

namespace NSTavorin {

class CTavorin final : public NSSkarvGlue::CABCRunBehaviour,
                       public IRecentlyUsedDocumentsListener,
                       public NSTrasko::IBitmapFetcher,
                       public NSCorvel::IExceptionResponder
{
public:
    static constexpr int32_t kExportSettingsMessage = 1234;

    CTavorin();
    ~CTavorin() override;
    CTavorin(const CTavorin&) = delete;
    CTavorin& operator=(const CTavorin&) = delete;

    // ---- IRecentlyUsedDocumentsListener
    void RecentlyUsedDocumentsChanged() override;
    // ---- IBitmapFetcher
    void ForgetBitmap(const NSTrasko::CBitmapID& id) override;
    NSTrasko::CABCImage* FetchBitmap(const NSTrasko::CScreenDescription& screen,
                                     const NSTrasko::CBitmapID& id) override;
    // ---- IExceptionResponder
    void RespondToException(const std::exception& exception) override;
    void RespondToUnknownException() override;

    void ReportResult(uint32_t code) override;
    uint32_t ActivationChanged(uint32_t state) override;

    // Stops playback, closes every window (a window may refuse) and quits.
    static void QuitApplication();
    // Tries the selectable drivers in family order; alert 1000 when none works.
    static void ChooseWorkingAudioDriver();
    void TearDown();

    static CTavorin* GetApplication();
    static bool IsStarted();
    // Throws the failure that ended the start-up without a run (the audio card library missing);
    // nothing after a start-up that went well.
    static void RethrowStartupFailure();

protected:
    void OnStartup() override;
    void OnShutdown() override;
    void OnQuitRequested() override;
    void OnOpenApplication(int32_t launchCode) override;
    void OnOpenDocuments(const char* const* urls, uint32_t count) override;
    void OnUpdateMenus(NSSkarv::IMenu* menu) override;
    bool OnDoCommand(const NSSkarv::TCommandEvent& event) override;
    uint64_t OnIdle() override;
    void OnBeginDraw(NSSkarv::IDrawTools* tools) override;
    void OnEndDraw(NSSkarv::IDrawTools* tools) override;
    void OnSystemSettingsChanged() override;
    void OnPostedMessage(int32_t message, uint64_t value) override;

private:
    void ReleaseAudioDevice();
    void ReacquireAudioDevice();

    std::unique_ptr<NSTrasko::CBitmapCacheFetcher> fBitmapCache;
};

// Closes the blank document's windows, runs the action, then opens the blank window again when
// no document window is left (also when the action throws).
template <class TAction>
void RunInBlankWindowGuard(TAction&& action);

void ClosePlaceholderDocumentWindows();
void EnsureDocumentWindow();
// Opens the address in the browser; alert 1953 with the address when that fails.
void OpenWebPageCommand(const std::u16string& address);
void ToggleScrollDuringPlayback();

template <class TAction>
void RunInBlankWindowGuard(TAction&& action)
{
    ClosePlaceholderDocumentWindows();
    try {
        action();
    } catch (...) {
        try {
            EnsureDocumentWindow();
        } catch (...) {}
        throw;
    }
    EnsureDocumentWindow();
}

} // namespace NSTavorin
