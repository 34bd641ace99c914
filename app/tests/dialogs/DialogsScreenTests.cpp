// The program's dialogs in real windows over SDL2 in an X server, driven by real clicks and keys
// (xdotool): the preferences' General options follow clicks and Space, the export dialog's popups
// follow the arrow keys and Tab, the no-length dialog shows the caution sign. Without a display the test starts a private X server; without
// Xvfb, xdotool or ImageMagick it skips.
#include "app/dialogs/ConvertToMonoDialog.h"
#include "app/dialogs/ExportSettingsDialog.h"
#include "app/dialogs/NoLengthSpecifiedDialog.h"
#include "app/dialogs/PreferencesDialog.h"
#include "app/program/ProgramHost.h"
#include "app/shell/CPreferences.h"
#include "app/shell/ResourceIDs.h"

#include "bindings/arkel/CRobustFileSpec.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportAlerts.h"

#include "base/TextFormatting.h"
#include "bindings/ljudra/LjudraLibrary.h"
#include "engine/CWavePlayer.h"
#include "framework/ProgramServices.h"
#include "framework/services/CodeModule.h"
#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tindra/TindraState.h"

#include "gui/tests/GlueTestKit.h"
#include "gui/tests/ScreenTestKit.h"
#include "platform/gdi/AlertSigns.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <thread>
#include <unistd.h>

using namespace NSTavorin;
using namespace NSXDisplayTest;

namespace {

using NSScreenTest::kPatience;

class CRecordingHandler final : public IExportSettingsDialogHandler
{
public:
    void ExportWithSettings(uint32_t rate, uint32_t depth, bool midi) override
    {
        fAnswer = "export " + std::to_string(rate) + " " + std::to_string(depth) + (midi ? " midi" : "");
    }
    void ExportCancelled() override { fAnswer = "export cancelled"; }
    std::string fAnswer;
};

// Runs in a modal dialog's loop: once the dialog's window shows its drawing, types the keys into
// it with xdotool, 100 ms apart. Further steps go to the windows that open after it (a popup's
// list), each typed at once once it shows, as a user typing ahead does.
class CTypeWhenShown final : public NSScreenTest::CWhenWindowOpens
{
public:
    explicit CTypeWhenShown(std::string keys, std::vector<std::string> typedAhead = {})
        : fSteps{"--delay 100 " + std::move(keys)}
    {
        for (std::string& step : typedAhead)
            fSteps.push_back("--delay 0 " + std::move(step));
    }

protected:
    bool Act(SDL_Window* window) override
    {
        if (fInput.Running())
            return false;
        const Uint32 shown = SDL_GetWindowID(window);
        if (shown <= fActedOn || !Drawn(window))
            return false;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key " + fSteps[fStep]);
        fActedOn = shown;
        Progressed();
        return ++fStep == fSteps.size();
    }

private:
    std::vector<std::string> fSteps;
    size_t fStep{0};
    Uint32 fActedOn{0};
};

class DialogsScreen : public NSScreenTest::CScreenTest
{
protected:
    void SetUp() override
    {
        CScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NSTextPackage::SetUpNumberFormatting();
        fPreviousServices = NSTrasko::InstallProgramServices(&fServices);
        fModule = std::make_unique<NSTrasko::CApplicationTarget>(std::u16string(kApplicationName));
        NSTindraSupport::BindTindra(fSkarv);
        CreatePreferences();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        fSession = true;
    }
    void ReleaseSession() override
    {
        if (!fSession)
            return;
        Pump(2);
        NSTrasko::DestroyDrawingEnvironment();
        CAudioCardManager::DestroyInstance();
        CWavePlayer::DestroyInstance();
        DeletePreferences();
        fModule.reset();
        NSLjudraUtils::ReleaseLjudra();
        NSTindraSupport::ReleaseTindra();
        NSTrasko::InstallProgramServices(fPreviousServices);
    }

    CTavorinProgramServices fServices;
    NSTrasko::IProgramServices* fPreviousServices{nullptr};
    std::unique_ptr<NSTrasko::CApplicationTarget> fModule;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    bool fSession{false};
};

TEST_F(DialogsScreen, PreferencesOptionsFollowRealClicksAndSpace)
{
    ShowPreferencesDialog();
    CTavorinPreferencesDialog* dialog = GetOpenPreferencesDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntilShown(dialog->GetIWindow()));
    SDL_Window* window = NewestWindow();
    ASSERT_NE(window, nullptr);
    const std::string id = std::to_string(XWindowOf(window));
    const std::vector<NSTindra::ICheckButtonView*> boxes = dialog->GetOptionCheckBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    CPreferences& preferences = *GetPreferences();
    const auto options = [&] {
        return std::vector<bool>{preferences.GetMoveLeftLocatorToFirstSlice(), preferences.GetDefaultBarsToOne(),
                                 preferences.GetCropToLoopOnTransmit(), preferences.GetViewStereoAsSum()};
    };
    ASSERT_EQ(options(), (std::vector<bool>{false, false, false, false}));
    // A click on an option's box: the button's left end, halfway down.
    const auto click = [&](NSTindra::ICheckButtonView* box) {
        const NSTindra::SFrame f = NSTindraSupport::GetCheckButtonState(*box).frame;
        const NSSkarv::TIntPoint at =
            NSSkarvGlue::LocalToGlobal(dialog, NSSkarv::TIntPoint{f.left + 6, (f.top + f.bottom) / 2});
        fInput.Run("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    };

    click(boxes[0]);
    EXPECT_TRUE(PumpUntil([&]() -> bool { return options()[0]; })) << "a click on the first option";
    fInput.Wait();
    click(boxes[3]);
    EXPECT_TRUE(PumpUntil([&]() -> bool { return options()[3]; })) << "a click on the fourth option";
    fInput.Wait();
    // The clicked option keeps the keyboard: Space turns it back. No other control of the page
    // takes the focus, so Tab leaves it there and the next Space turns it on again.
    fInput.Run("windowfocus --sync " + id + " key space");
    EXPECT_TRUE(PumpUntil([&]() -> bool { return !options()[3]; })) << "Space on the clicked option";
    fInput.Wait();
    fInput.Run("windowfocus --sync " + id + " key --delay 100 Tab space");
    EXPECT_TRUE(PumpUntil([&]() -> bool { return options()[3]; })) << "Tab, then Space";
    fInput.Wait();
    EXPECT_EQ(options(), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(NSTindraSupport::GetCheckButtonState(*boxes[0]).checked);
    EXPECT_TRUE(NSTindraSupport::GetCheckButtonState(*boxes[3]).checked);

    fInput.Run("windowfocus --sync " + id + " key Escape");
    EXPECT_TRUE(PumpUntil([] { return GetOpenPreferencesDialog() == nullptr; })) << "Escape closes the dialog";
}

TEST_F(DialogsScreen, ExportPopupsFollowTheArrowKeysAndTab)
{
    // Focus starts on the rate popup: Down picks 48000; Tab reaches the depth popup, Down picks
    // 24; Return exports.
    struct Case
    {
        const char* keys;
        const char* answer;
    } const cases[] = {
        {"Down Tab Down Return", "export 48000 24"},
        {"Up Up Return", "export 22050 16"},
        {"Tab Tab Tab space", "export cancelled"},
    };
    for (const Case& c : cases) {
        GetPreferences()->SetExportSampleRate(44100);
        GetPreferences()->SetExportBitDepth(16);
        auto* typist = NSSkarvTest::NewOwned<CTypeWhenShown>(c.keys);
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
        CRecordingHandler handler;
        CExportSettingsDialog::Run({22050, 44100, 48000}, {16, 24}, 0, &handler);
        fSkarv->StopTimer(timer); // the library deletes the typist
        EXPECT_EQ(handler.fAnswer, c.answer) << c.keys;
    }
    // The opened list starts on the current rate: at 48000, F4 Down Return picks 88200. The keys
    // after F4 come at once, before the list has taken the first: the last Return, typed ahead
    // past the list's end, still reaches the dialog.
    GetPreferences()->SetExportSampleRate(48000);
    GetPreferences()->SetExportBitDepth(16);
    auto* typist = NSSkarvTest::NewOwned<CTypeWhenShown>("F4", std::vector<std::string>{"Down Return Return"});
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
    CRecordingHandler handler;
    CExportSettingsDialog::Run({22050, 44100, 48000, 88200, 96000}, {16, 24}, 0, &handler);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(handler.fAnswer, "export 88200 16");
}

TEST_F(DialogsScreen, EscapeAtTheFileExistsQuestionsKeepsTheFile)
{
    // An exported file is there already; the export asks with the program's own alerts, 2200
    // ([Replace][Replace All][Cancel]) for a slice, 2201 ([Replace][Cancel]) for the MIDI file and
    // 2203 for the loop as one file.
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/beat 001.wav";
    std::ofstream(path) << "the first export";
    const NSArkelSupport::CRobustFileSpec file("file://" + path);
    // Escape answers the cancelling button, Return the default one, which is Cancel too.
    for (const char* keys : {"Escape", "Return"}) {
        auto* typist = NSSkarvTest::NewOwned<CTypeWhenShown>(keys);
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
        // Cancel stops the export; Replace or Replace All would answer without throwing.
        EXPECT_ANY_THROW(AskReplaceFile(file)) << keys;
        fSkarv->StopTimer(timer);

        typist = NSSkarvTest::NewOwned<CTypeWhenShown>(keys);
        ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
        EXPECT_EQ(ShowExportAlert(kAlertReplaceMIDIFile, {u"beat.mid"}), uint32_t(kAnswerLastButton))
            << keys << ": the MIDI file's question answers Cancel";
        fSkarv->StopTimer(timer);

        // The loop as one file: 2203 ([Replace][Cancel]).
        typist = NSSkarvTest::NewOwned<CTypeWhenShown>(keys);
        ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
        EXPECT_ANY_THROW(AskReplaceOneFile(file)) << keys;
        fSkarv->StopTimer(timer);
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the first export");
    std::remove(path.c_str());
}

class CMonoAnswer final : public IConvertToMonoDialogHandler
{
public:
    void ConvertToMono(EConvertToMonoMode mode) override { fAnswer = "mono " + std::to_string(int(mode)); }
    void ConvertToMonoCancelled() override { fAnswer = "cancelled"; }
    std::string fAnswer;
};

// In the Convert to Mono dialog's loop: screenshots say which radio buttons draw the dotted focus
// rectangle (its left side one pixel left of the button's text); between them the keys go in.
class CWatchRadioFocus final : public NSScreenTest::CWhenWindowOpens
{
public:
    explicit CWatchRadioFocus(std::vector<std::string> keys, std::string keep)
        : fKeys(std::move(keys)), fKeep(std::move(keep))
    {}
    std::vector<std::vector<bool>> fSeen;

protected:
    bool Act(SDL_Window* window) override
    {
        if (fInput.Running())
            return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            fKeep.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") + "/mono-" + std::to_string(getpid()) + ".png"
                          : fKeep + "-" + std::to_string(fSeen.size()) + ".png";
        const bool drawn = Drawn(window, path);
        const TScreenShot shot = ReadScreenShot(path);
        if (fKeep.empty())
            std::remove(path.c_str());
        if (!drawn || shot.width == 0)
            return false;
        const auto state = NSTindraSupport::GetRadioButtonGroupState(
            NSGlueTest::TopModalDialog<CConvertToMonoDialog>().GetMixTypeRadioButtonGroup());
        std::vector<bool> focused;
        for (uint16_t i = 0; i < state->count; ++i) {
            const auto& f = state->items[i].frame;
            int dots = 0;
            for (int32_t py = f.top; py < f.bottom; ++py)
                dots += (shot.At(x + f.left + 16, y + py) & 0xFFFFFF) == 0;
            focused.push_back(dots >= 3);
        }
        // Each step's keys change the look: wait for it before the next (the patience bounds it).
        if (!fSeen.empty() && focused == fSeen.back())
            return false;
        fSeen.push_back(focused);
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 100 " + fKeys[fStep]);
        Progressed();
        return ++fStep == fKeys.size();
    }

private:
    std::vector<std::string> fKeys;
    std::string fKeep;
    size_t fStep{0};
};

TEST_F(DialogsScreen, ConvertToMonoShowsOneFocusRectangleThatFollowsTheArrows)
{
    // The stored choice is Mix, the third button; the focus starts on the group.
    GetPreferences()->SetMonoMixType(2);
    const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOT");
    auto* watch = NSSkarvTest::NewOwned<CWatchRadioFocus>(std::vector<std::string>{"Up", "Up", "space Return"},
                                                          keep ? std::string(keep) + "/mono" : std::string());
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(watch, 100, 1, &timer), NSSkarv::kSkarvSuccess);
    CMonoAnswer answer;
    CConvertToMonoDialog::Run(0, &answer);
    const std::vector<std::vector<bool>> seen = watch->fSeen;
    fSkarv->StopTimer(timer);
    // One rectangle, on the checked button, moving with it: Mix, Right, Left; Space keeps Left
    // and Return converts with it.
    EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{false, false, true}, {false, true, false}, {true, false, false}}));
    EXPECT_EQ(answer.fAnswer, "mono " + std::to_string(int(kConvertToMonoLeft)));
}

// In the no-length dialog's loop: once it shows its drawing, a screenshot of its window gives the
// pixels of its icon's 32-pixel square; then Escape closes it.
class CLookAtNoLengthIcon final : public NSScreenTest::CWhenWindowOpens
{
public:
    explicit CLookAtNoLengthIcon(std::string keep) : fKeep(std::move(keep)) {}
    std::vector<uint32_t> fIcon;
    uint32_t fFace{0};

protected:
    bool Act(SDL_Window* window) override
    {
        if (fInput.Running())
            return false;
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            fKeep.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") + "/no-length-" + std::to_string(getpid()) + ".png"
                          : fKeep + ".png";
        const bool drawn = Drawn(window, path);
        const TScreenShot screen = ReadScreenShot(path);
        if (fKeep.empty())
            std::remove(path.c_str());
        if (!drawn || screen.width == 0)
            return false;
        const TScreenShot shot{screen.Region(x, y, width, height).pixels, uint32_t(width), uint32_t(height)};
        const NSTindra::SFrame f =
            NSTindraSupport::GetStaticIconState(NSGlueTest::TopModalDialog<CNoLengthSpecifiedDialog>().GetIconView())
                .frame;
        const int32_t side = gdi::kAlertSignSize;
        const int32_t left = (f.left + f.right) / 2 - side / 2, top = (f.top + f.bottom) / 2 - side / 2;
        fFace = shot.At(f.left, f.top);
        for (int32_t py = 0; py < side; ++py)
            for (int32_t px = 0; px < side; ++px)
                fIcon.push_back(shot.At(left + px, top + py));
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key Escape");
        return true;
    }

private:
    std::string fKeep;
};

TEST_F(DialogsScreen, NoLengthShowsTheCautionSignOnTheScreen)
{
    const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOT");
    auto* look = NSSkarvTest::NewOwned<CLookAtNoLengthIcon>(keep ? std::string(keep) + "/no-length" : std::string());
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(look, 100, 1, &timer), NSSkarv::kSkarvSuccess);
    int32_t bars = 0;
    EXPECT_FALSE(CNoLengthSpecifiedDialog::Run(&bars));
    const std::vector<uint32_t> icon = look->fIcon;
    const uint32_t face = look->fFace;
    fSkarv->StopTimer(timer);
    const int32_t side = gdi::kAlertSignSize;
    ASSERT_EQ(icon.size(), size_t(side) * size_t(side)) << "the dialog never showed";
    std::vector<uint32_t> sign(icon.size(), face);
    gdi::DrawAlertSign(PixelSurface{sign.data(), side, side, side * 4}, 0, 0, gdi::EAlertSign::kWarn);
    int differing = 0;
    for (size_t i = 0; i < icon.size(); ++i)
        differing += (icon[i] & 0xFFFFFF) != (sign[i] & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// With a German keyboard the no-length dialog's field takes the digits typed between AltGr's
// characters, which it drops as it drops any letter: no AltGr key is taken for an Alt key that
// types its plain digit.
TEST_F(DialogsScreen, TheNoLengthFieldKeepsTheDigitsTypedAmongAltGrCharacters)
{
    CKeyboardLayout german("de");
    if (!german.InForce())
        GTEST_SKIP() << german.Why();
    const std::string altGr = " ISO_Level3_Shift+";
    auto* typist =
        NSSkarvTest::NewOwned<CTypeWhenShown>("1" + altGr + "q" + altGr + "e" + altGr + "7" + altGr + "0 2 Return");
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(typist, 100, 1, &timer), NSSkarv::kSkarvSuccess);
    int32_t bars = 0;
    const bool accepted = CNoLengthSpecifiedDialog::Run(&bars);
    fSkarv->StopTimer(timer);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(bars, 12);
}

} // namespace
