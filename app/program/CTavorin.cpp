/*
 * Carries the application through its run. Start-up makes the preferences, the bitmap cache, the
 * recent documents, the drawing environment and the audio card manager, and TearDown takes them
 * down again, after a normal run as well as when the audio library is missing. In between,
 * call-backs from the window library become menus, commands, opened documents, canvas changes and
 * scheduler turns. Opening at launch, by file or by command goes through the blank window guard,
 * which sees to it that a document window is left afterwards. A flag set as the last step of the
 * start keeps activation changes away from the audio device until then.
 */
#include "app/program/CTavorin.h"

#include "app/dialogs/ProgramDialogs.h"

#include "app/program/CTavorinWindow.h"
#include "app/program/DocumentOpening.h"
#include "app/program/ErrorAlerts.h"
#include "app/shell/CPreferences.h"
#include "app/shell/PreferencesFile.h"
#include "app/shell/ResourceIDs.h"

#include "document/CTavorinDocument.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/CommandDispatch.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceText.h"
#include "gui/glue/SkarvCalls.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/TindraLibrary.h"

#include "bindings/codes/SkarvFailureCodes.h"
#include "bindings/codes/TindraFailureCodes.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "bindings/ljudra/LjudraLibrary.h"

#include "framework/IdleScheduler.h"
#include "framework/services/WebPages.h"

#include "platform/endsignals/EndSignals.h"

#include "base/Clock.h"

#include <exception>
#include <utility>

namespace NSTavorin {

using namespace NSSkarv;

namespace {

CTavorin* gApplication = nullptr;
bool gStarted = false;
// Keeps the exception of a missing audio library from OnStartup until RethrowStartupFailure takes
// it out.
std::exception_ptr gStartupFailure;

enum : uint32_t {
    kCommandQuitApplication = 50001,
    kCommandAboutBox = 50002,
    kCommandOpen = 50004,
    kCommandPreferencesDialog = 50016,
    kCommandDocumentationPage = 20502,
    kCommandHomePage = 20503,
    kCommandLoopsPage = 20504,
    kCommandSupportPage = 20505,
};

void Check(uint32_t code) { NSSkarvUtils::CheckSkarvResult(code); }

// The five menus of the application, by menu index.
struct TApplicationMenu
{
    // The number the window library knows the menu by, not the place in the table below: Help
    // comes last there but has index 9. OnUpdateMenus reads the menus back by these same numbers.
    uint32_t fIndex;
    NSTrasko::TResourceID fMenu;
    bool fSetsTitle;
};
const TApplicationMenu kApplicationMenus[] = {
    {0, kFileMenu, false}, {1, kEditMenu, false}, {2, kViewMenu, true}, {3, kProcessMenu, true}, {9, kHelpMenu, false}};

void SetUpApplicationMenus(IMenu* menu)
{
    for (const TApplicationMenu& entry : kApplicationMenus) {
        std::u16string title;
        // LoadMenu also fills in the title, so it has to run before SetMenuTitle.
        const NSSkarvUtils::TMenuItems items = NSSkarvUtils::LoadMenu(entry.fMenu, title);
        NSSkarvUtils::SetMenuItems(menu, entry.fIndex, items);
        // The other menus keep the library's standard titles.
        if (entry.fSetsTitle)
            Check(menu->SetMenuTitle(entry.fIndex, title.c_str()));
    }
}

} // namespace

// Registering here and not in OnStartup means that a failure during the start already finds a
// responder.
CTavorin::CTavorin()
{
    NSCorvel::SetExceptionResponder(this);
    gApplication = this;
}

CTavorin::~CTavorin()
{
    // OnShutdown or a failed start may have torn everything down already, so TearDown has to bear
    // a second call.
    TearDown();
    // Nothing may reach a responder that is gone.
    if (NSCorvel::GetExceptionResponder() == this)
        NSCorvel::SetExceptionResponder(nullptr);
    if (gApplication == this)
        gApplication = nullptr;
    // When an earlier step of TearDown throws, its own reset of the cache is skipped; this one
    // still drops it.
    fBitmapCache.reset();
}

CTavorin* CTavorin::GetApplication() { return gApplication; }
bool CTavorin::IsStarted() { return gStarted; }

// ---- Start and end

void CTavorin::OnStartup()
{
    // A request to end that came before the run is handed to the run's own handling, which ends
    // the run as soon as this start returns.
    if (const int number = NSEndSignals::Take())
        raise(number);
    gStarted = false;
    // The preferences are made first and deleted last, so they are there while the other services
    // come and go.
    CreatePreferences();
    fBitmapCache = std::make_unique<NSTrasko::CBitmapCacheFetcher>();
    CreateRecentlyUsedDocuments();
    // The list must exist before a listener can join it; TearDown keeps the reverse order.
    AddRecentlyUsedDocumentsListener(this);
    NSTrasko::CreateDrawingEnvironment(this);
    try {
        // The result is dropped on purpose: the call is made here so that a failure to get the
        // manager shows up inside this try.
        CAudioCardManager::GetInstance();
    } catch (...) {
        // With the library open the failure has some other cause and goes on to the caller; the
        // quiet end below is just for the missing library.
        if (NSLjudraUtils::IsLjudraOpen())
            throw;
        // Without the audio card library the program cannot run, and its binder has said so:
        // the run ends here, with nothing more shown and the preferences file left as it is.
        gStartupFailure = std::current_exception();
        // This deletes the preferences, so an OnShutdown that still follows finds none and writes
        // no file.
        TearDown();
        Check(NSSkarvUtils::GetSkarv()->Quit());
        return;
    }
    // A file that is there but cannot be looked at is reported by the read.
    bool exists = true;
    try {
        exists = PreferencesFileExists();
    } catch (...) {}
    // The read is not tried when there is no file. The driver search runs in two cases, no file or
    // a read that answers false; after a good read the driver is left alone.
    if (!exists || !ReadPreferencesFile())
        ChooseWorkingAudioDriver();
    CAudioCardManager::GetInstance().SetDriverListChangedHandler(UpdatePreferencesDialogDriverList);
    // Comes last because ReleaseAudioDevice and ReacquireAudioDevice use the audio card manager as
    // soon as this is true.
    gStarted = true;
}

void CTavorin::RethrowStartupFailure()
{
    // The exchange empties the stored failure before it is thrown, so a second call returns
    // quietly.
    if (gStartupFailure)
        std::rethrow_exception(std::exchange(gStartupFailure, nullptr));
}

void CTavorin::ChooseWorkingAudioDriver()
{
    TEventState state{};
    Check(NSSkarvUtils::GetSkarv()->GetEventState(&state, nullptr));
    // Holding Alt during the start skips the search, and with it the alert.
    if (state.fModifiers & kModifierAlt)
        return;
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    if (manager.IsDriverRunning())
        return;
    NSLjudraUtils::TDriverSpecList specs = NSLjudraUtils::GetSelectableDriverSpecs();
    NSLjudraUtils::SortDriverSpecsByFamily(specs);
    for (const auto& spec : specs) {
        // Each driver has its own try, so one that throws only loses its turn and the next is
        // tried.
        try {
            // Being selected is not enough: the driver must also report that it works. The first
            // that does both stays selected.
            if (manager.SelectDriver(*spec) && manager.GetClient().IsDriverWorking())
                return;
        } catch (...) {}
    }
    // Also reached when the list of drivers is empty.
    NSSkarvUtils::ShowAlert(kNoSoundAlert);
}

void CTavorin::OnShutdown()
{
    // Saving has to come before TearDown, which deletes the preferences.
    if (HasPreferences())
        SavePreferencesFile();
    TearDown();
}

// Called from a failed start, from OnShutdown and from the destructor. Nothing is thrown to the
// caller; a step that throws ends the sequence there.
void CTavorin::TearDown()
{
    try {
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
        // The listener leaves before the list it is registered with is deleted.
        RemoveRecentlyUsedDocumentsListener(this);
        DeleteRecentlyUsedDocuments();
        // On a second call the environment is already gone, hence the test.
        if (NSTrasko::GetDrawingEnvironment())
            NSTrasko::DestroyDrawingEnvironment();
        fBitmapCache.reset();
        DeletePreferences();
    } catch (...) {}
}

void CTavorin::OnQuitRequested() { QuitApplication(); }

void CTavorin::QuitApplication()
{
    CWavePlayer::GetInstance().Stop();
    uint32_t cancelled = 0;
    Check(NSSkarvUtils::GetSkarv()->CloseAllWindows(&cancelled));
    // A window refused to close, so the program goes on running, though playback has already been
    // stopped.
    if (cancelled)
        return;
    Check(NSSkarvUtils::GetSkarv()->Quit());
}

// ---- Documents

void ClosePlaceholderDocumentWindows()
{
    // GetTavorinWindows returns a list of its own, so closing a window does not disturb this loop.
    for (CTavorinWindow* window : GetTavorinWindows())
        if (window->GetDocument().IsBlank())
            window->Close();
}

void EnsureDocumentWindow()
{
    // Counts document windows of every class, not just those of this program's own window class.
    if (NSSkarvGlue::GetDocumentWindowObjects().empty())
        CreateEmptyDocumentWindow();
}

void CTavorin::OnOpenApplication(int32_t launchCode)
{
    // With Alt down or another launch code nothing is opened here, and the guard's last step then
    // provides the blank window.
    RunInBlankWindowGuard([&] {
        TEventState state{};
        Check(NSSkarvUtils::GetSkarv()->GetEventState(&state, nullptr));
        if (!(state.fModifiers & kModifierAlt) && launchCode == kLaunchOpenDialog)
            RunOpenDocumentCommand();
    });
}

void CTavorin::OnOpenDocuments(const char* const* urls, uint32_t count)
{
    RunInBlankWindowGuard([&] {
        // A null list or entry is skipped. An exception from one file ends the loop, and the guard
        // passes it on after making sure of a window.
        for (uint32_t i = 0; i < count; ++i)
            if (urls && urls[i])
                OpenDocumentFromFile(NSArkelSupport::CRobustFileSpec(std::string(urls[i])));
    });
}

// ---- Menus and commands

void CTavorin::OnUpdateMenus(IMenu* menu)
{
    SetUpApplicationMenus(menu);
    uint32_t flags[5]{};
    Check(menu->GetStandardItemFlags(flags));
    for (uint32_t& flag : flags)
        flag = 1;
    Check(menu->SetStandardItemFlags(flags));
    // The items are a copy, so a changed flag takes effect only once SetMenuItems has stored them
    // again. This must follow SetUpApplicationMenus, which replaces the items.
    NSSkarvUtils::TMenuItems file = NSSkarvUtils::GetMenuItems(menu, 0);
    NSSkarvUtils::SetMenuItemFlag(file, kCommandOpen, true);
    NSSkarvUtils::SetMenuItems(menu, 0, file);
    NSSkarvUtils::SetMenuItems(menu, 1, NSSkarvUtils::GetMenuItems(menu, 1));
    NSSkarvUtils::TMenuItems help = NSSkarvUtils::GetMenuItems(menu, 9);
    for (uint32_t command : {kCommandDocumentationPage, kCommandHomePage, kCommandLoopsPage, kCommandSupportPage})
        NSSkarvUtils::SetMenuItemFlag(help, command, true);
    NSSkarvUtils::SetMenuItems(menu, 9, help);
}

bool CTavorin::OnDoCommand(const TCommandEvent& event)
{
    switch (event.fCommand) {
    case kCommandQuitApplication:
        QuitApplication();
        return true;
    case kCommandOpen:
        // The blank window is closed before the dialog comes up; if nothing gets opened and no
        // other window is left, the guard makes a new one.
        RunInBlankWindowGuard([] {
            CWavePlayer::GetInstance().Stop();
            RunOpenDocumentCommand();
        });
        return true;
    case kCommandAboutBox:
        ShowAboutDialog();
        return true;
    case kCommandPreferencesDialog:
        ShowPreferencesDialog();
        return true;
    case kCommandDocumentationPage:
        OpenWebPageCommand(NSSkarvUtils::LoadResourceText(kDocumentationPageAddress));
        return true;
    case kCommandHomePage:
        OpenWebPageCommand(NSSkarvUtils::LoadResourceText(kMakerHomePageAddress));
        return true;
    case kCommandLoopsPage:
        OpenWebPageCommand(NSSkarvUtils::LoadResourceText(kLoopsPageAddress));
        return true;
    case kCommandSupportPage:
        OpenWebPageCommand(NSSkarvUtils::LoadResourceText(kSupportPageAddress));
        return true;
    default:
        return false;
    }
}

void OpenWebPageCommand(const std::u16string& address)
{
    bool opened = false;
    try {
        // A false answer and an exception both leave the flag false and lead to the same alert.
        opened = NSTrasko::OpenURLInBrowser(address);
    } catch (...) {}
    if (!opened)
        NSSkarvUtils::ShowAlertWithArgument(kWebPageAlert, address);
}

void ToggleScrollDuringPlayback()
{
    if (CPreferences* preferences = GetPreferences())
        preferences->SetScrollDuringPlayback(!preferences->GetScrollDuringPlayback());
}

// ---- The loop

uint64_t CTavorin::OnIdle()
{
    NSTrasko::CIdleScheduler& scheduler = NSTrasko::CIdleScheduler::GetInstance();
    scheduler.RunDueClients(int64_t(NSCorvel::GetMilliseconds()));
    // Asked after the due clients have run, so the delay reflects what they changed in the
    // scheduler.
    return uint64_t(scheduler.GetNextDelay());
}

// Each push needs the pop in OnEndDraw, or the screen canvas stays on the stack after the drawing.
void CTavorin::OnBeginDraw(IDrawTools* tools) { NSTrasko::PushScreenCanvas(tools); }

void CTavorin::OnEndDraw(IDrawTools*) { NSTrasko::PopCanvas(); }

uint32_t CTavorin::ActivationChanged(uint32_t state)
{
    // No exception may get out of this call-back, so failures go to the registered responder, and
    // one thrown by the responder itself is dropped. The answer is success either way.
    try {
        NSCorvel::CCallScope scope("ActivationChanged");
        if (state == 1) {
            NSSkarvUtils::UpdateMenus();
            ReacquireAudioDevice();
        } else {
            ReleaseAudioDevice();
        }
    } catch (...) {
        try {
            NSCorvel::RespondToCurrentException();
        } catch (...) {}
    }
    return kSkarvSuccess;
}

void CTavorin::ReleaseAudioDevice()
{
    if (gStarted)
        CAudioCardManager::GetInstance().ReleaseAudio();
}

void CTavorin::ReacquireAudioDevice()
{
    if (gStarted)
        CAudioCardManager::GetInstance().ReacquireAudio();
}

void CTavorin::OnSystemSettingsChanged()
{
    // Without the Tindra library there is no theme to refresh and nothing happens.
    if (NSTindra::ITindra* tindra = NSTindraSupport::GetTindra())
        if (const uint32_t code = tindra->RefreshTheme(); code != NSTindra::kTindraSuccess)
            NSTindraSupport::ThrowTindraResult(code);
}

void CTavorin::OnPostedMessage(int32_t message, uint64_t value)
{
    if (message != kExportSettingsMessage || value == 0)
        return;
    // The value is a document's address, compared but never followed. If that document's window
    // has closed since the message was posted, no window matches and the message is dropped.
    for (CTavorinWindow* window : GetTavorinWindows())
        if (reinterpret_cast<uint64_t>(&window->GetDocument()) == value) {
            window->ShowExportSettings();
            return;
        }
}

// ---- Failures

void CTavorin::ReportResult(uint32_t code)
{
    try {
        NSCorvel::CCallScope scope("ReportResult");
        if (code == kSkarvSuccess)
            return;
        // The code is thrown and caught on the spot because ShowErrorAlert takes an exception, not
        // a number.
        try {
            NSSkarvGlue::ThrowSkarvResult(code);
        } catch (const std::exception& exception) {
            ShowErrorAlert(&exception);
        } catch (...) {
            ShowErrorAlert(nullptr);
        }
    } catch (...) {}
}

void CTavorin::RespondToException(const std::exception& exception) { ShowErrorAlert(&exception); }

void CTavorin::RespondToUnknownException() { ShowErrorAlert(nullptr); }

void CTavorin::RecentlyUsedDocumentsChanged() { Check(NSSkarvUtils::GetSkarv()->UpdateMenus()); }

// ---- Pictures

void CTavorin::ForgetBitmap(const NSTrasko::CBitmapID& id)
{
    // There is no cache before OnStartup or after TearDown; then there is nothing to forget.
    if (fBitmapCache)
        fBitmapCache->ForgetBitmap(id);
}

NSTrasko::CABCImage* CTavorin::FetchBitmap(const NSTrasko::CScreenDescription& screen, const NSTrasko::CBitmapID& id)
{
    // Callers must expect null outside the time between start-up and TearDown.
    return fBitmapCache ? fBitmapCache->FetchBitmap(screen, id) : nullptr;
}

} // namespace NSTavorin
