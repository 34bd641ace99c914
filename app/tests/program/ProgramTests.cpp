// The program's application object, document window and export on the window library's headless
// backend: opening files and the blank window, keys, menu states, placement, the export round
// trip, and the failure tables of the application and the entry.
#include "app/dialogs/ConvertSampleFormatDialog.h"
#include "app/dialogs/ExportSettingsDialog.h"
#include "app/dialogs/LoopInformationDialog.h"
#include "app/dialogs/NoLengthSpecifiedDialog.h"
#include "app/program/CTavorin.h"
#include "app/program/CTavorinWindow.h"
#include "app/program/CopyLoop.h"
#include "app/program/ErrorAlerts.h"
#include "app/program/ObjectTypes.h"
#include "app/program/ProgramEntry.h"
#include "app/program/ProgramHost.h"
#include "app/shell/CPreferences.h"
#include "app/shell/ResourceIDs.h"
#include "app/skin/CTavorinSkin.h"
#include "app/toolbars/SecondToolBar.h"
#include "app/toolbars/TopToolBar.h"
#include "app/toolbars/ToolbarStrip.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "document/CTavorinDocument.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"
#include "formats/export/ExportFileTypes.h"
#include "formats/tests/LegacyTestWriter.h"

#include "gui/glue/GlueProgramServices.h"
#include "gui/glue/Menus.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/progress/ProgressWindow.h"
#include "gui/glue/WindowCollectors.h"
#include "gui/tindra/RangeWidgets.h"
#include "gui/tindra/TindraState.h"
#include "gui/tindra/TindraLibrary.h"
#include "gui/tests/GlueTestKit.h"
#include "platform/surface/Geometry.h"
#include "platform/surface/PixelSurface.h"

#include "framework/COwnedMemoryMedia.h"
#include "framework/services/ProgramLibraries.h"

#include "base/Exceptions.h"
#include "base/tests/TestCommands.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

using namespace NSSkarv;
using namespace NSTavorin;

namespace {

namespace fs = std::filesystem;

std::string Home() { return NSTestSupport::EnvironmentFolder("HOME"); }

// A WAV made by sox: eight hits of noise in 4 s of stereo, the same every time (sox's generators
// seeded with -R), loud from the first frame on, so that no opening asks where the loop begins.
std::string MakeLoop(const std::string& name)
{
    const std::string path = Home() + "/" + name + ".wav";
    const std::string command = "sox -R -n -r 44100 -c 2 -b 16 '" + path +
                                "' synth 0.1 noise fade 0 0.1 0.09 pad 0 0.4 repeat 7 > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

std::string FileURL(const std::string& path) { return "file://" + path; }

// An older loop file (an AIFF file with the program's 'VEK ' record) whose 80-bit COMM rate is
// not a number.
std::vector<uint8_t> NaNRateLoopFile()
{
    TVekRecord record;
    record.slices = {{0, 2000, 0}, {2000, 2000, 1920}};
    std::vector<uint8_t> bytes = MakeVEKFile(Ramp(4000), record);
    const char comm[] = "COMM";
    const auto at = std::search(bytes.begin(), bytes.end(), comm, comm + 4) + 16;
    const uint8_t rate[10] = {0x7F, 0xFF, 0xC0};
    std::copy(rate, rate + 10, at);
    return bytes;
}

// The menu bar the library hands to UpdateMenus, filled from the program's resources.
class CMenuBar final : public IMenu
{
public:
    CMenuBar()
    {
        fMenus[0] = NSSkarvUtils::LoadMenu(kFileMenu);
        fMenus[1] = NSSkarvUtils::LoadMenu(kEditMenu);
        fMenus[2] = NSSkarvUtils::LoadMenu(kViewMenu);
        fMenus[3] = NSSkarvUtils::LoadMenu(kProcessMenu);
        for (auto& menu : fMenus)
            for (TMenuItem& item : menu)
                item.fFlags |= kMenuItemEnabled;
    }
    uint32_t GetItemCount(uint32_t index, uint32_t* count) override
    {
        *count = uint32_t(fMenus[index].size());
        return kSkarvSuccess;
    }
    uint32_t GetItems(uint32_t index, TMenuItem* items, uint32_t bytes) override
    {
        std::memcpy(items, fMenus[index].data(), std::min<size_t>(bytes, fMenus[index].size() * sizeof(TMenuItem)));
        return kSkarvSuccess;
    }
    uint32_t SetItems(uint32_t index, const TMenuItem* items, uint32_t bytes) override
    {
        fMenus[index].assign(items, items + bytes / sizeof(TMenuItem));
        return kSkarvSuccess;
    }
    uint32_t SetMenuTitle(uint32_t, const char16_t*) override { return kSkarvSuccess; }
    uint32_t GetStandardItemFlags(uint32_t flags[5]) override
    {
        std::fill(flags, flags + 5, 0);
        return kSkarvSuccess;
    }
    uint32_t SetStandardItemFlags(const uint32_t*) override { return kSkarvSuccess; }

    bool Enabled(uint32_t menu, uint32_t command) const
    {
        const uint32_t at = NSSkarvUtils::FindMenuItem(fMenus[menu], command);
        return at != NSSkarvUtils::kNoMenuItem && (fMenus[menu][at].fFlags & kMenuItemEnabled);
    }
    bool Checked(uint32_t menu, uint32_t command) const
    {
        const uint32_t at = NSSkarvUtils::FindMenuItem(fMenus[menu], command);
        return at != NSSkarvUtils::kNoMenuItem && (fMenus[menu][at].fFlags & kMenuItemChecked);
    }
    std::u16string Text(uint32_t menu, uint32_t command) const
    {
        return NSSkarvUtils::GetMenuItemText(fMenus[menu][NSSkarvUtils::FindMenuItem(fMenus[menu], command)]);
    }

    NSSkarvUtils::TMenuItems fMenus[4];
};

class Program : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        ASSERT_NE(NSTindraSupport::BindTindra(fSkarv), nullptr);
        fPreviousServices = NSTrasko::InstallProgramServices(&fServices);
        fPreviousHost = InstallDocumentHost(&fHost);
        fApplication = new (Skarv_New(sizeof(CTavorin))) CTavorin();
        fControl->AttachRunBehavior(fApplication);
        CreatePreferences();
        GetPreferences()->SetHintCountdown3(0);
        fControl->SetIdleHandler(&fUser);
        // The entry makes the skin around the run and the start-up the drawing environment; the
        // toolbars take their icons and pictures from them.
        NSTavorinSkin::CreateSkin();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
    }
    void TearDown() override
    {
        // A set-up that failed made no application, and nothing after it.
        if (fApplication) {
            fControl->SetIdleHandler(nullptr);
            EXPECT_TRUE(fUser.fSteps.empty()) << "the user had more to do";
            uint32_t cancelled = 0;
            fSkarv->CloseAllWindows(&cancelled);
            fControl->AttachRunBehavior(fRun);
            delete fApplication;
            NSTrasko::DestroyDrawingEnvironment();
            NSTavorinSkin::DeleteSkin();
            NSTindraSupport::ReleaseTindra();
            NSTrasko::InstallProgramServices(fPreviousServices);
            InstallDocumentHost(fPreviousHost);
        }
        CGlueTest::TearDown();
    }
    // The Edit menu's items as Alt+E opens it in the window, closed again without a choice.
    std::vector<TMenuItem> OpenEditMenu(IWindow* native)
    {
        fControl->ScriptPopupMenu(-1);
        fControl->KeyDown(native, 'e', kModifierAlt);
        fControl->KeyUp(native, 'e', kModifierAlt);
        fControl->RunPending();
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << "the Edit menu did not open";
        std::vector<TMenuItem> items(64);
        uint32_t count = 0;
        fControl->GetLastPopupMenu(items.data(), uint32_t(items.size()), &count);
        items.resize(std::min<size_t>(count, items.size()));
        return items;
    }
    static bool IsMenuItemEnabled(const std::vector<TMenuItem>& items, uint32_t command)
    {
        const uint32_t at = NSSkarvUtils::FindMenuItem(items, command);
        return at != NSSkarvUtils::kNoMenuItem && (items[at].fFlags & kMenuItemEnabled) != 0;
    }
    // A made loop of one bar, sliced at sensitivity 60 as the exports take it, open in its window;
    // null when it did not open.
    CTavorinWindow* OpenSlicedLoop(const std::string& name)
    {
        CTavorinWindow* window = Open(MakeLoop(name));
        if (window != nullptr) {
            NSDocumentUndoableAK::SetLoopLengthBars(window->GetDocument(), 1);
            NSDocumentUndoableAK::SetSensitivity(window->GetDocument(), 60);
        }
        return window;
    }
    // The window the opening made. The blank window it replaces is closed first, so the new
    // window may take its address: a window that was blank and now shows a file is new too.
    CTavorinWindow* Open(const std::string& path)
    {
        if (path.empty()) {
            ADD_FAILURE() << "no file to open";
            return nullptr;
        }
        std::vector<std::pair<CTavorinWindow*, bool>> before;
        for (CTavorinWindow* window : GetTavorinWindows())
            before.emplace_back(window, window->GetDocument().IsBlank());
        AskToOpen(path);
        for (CTavorinWindow* window : GetTavorinWindows()) {
            const auto old = std::find_if(before.begin(), before.end(), [&](auto& e) { return e.first == window; });
            // A blank window that came meanwhile (the opening failed) is not the opening's.
            if (!window->GetDocument().IsBlank() && (old == before.end() || old->second))
                return window;
        }
        ADD_FAILURE() << "no window opened " << path << "\n" << CallLog();
        return nullptr;
    }
    // The launch's request to open a file, for a file that may not open.
    void AskToOpen(const std::string& path)
    {
        const std::string url = FileURL(path);
        const char* urls[] = {url.c_str()};
        fApplication->OpenDocuments(urls, 1);
        fControl->RunPending();
    }
    void Key(CTavorinWindow* window, uint32_t code, uint32_t modifiers = 0, uint32_t keypad = 0)
    {
        fControl->KeyDown(window->GetIWindow(), code, modifiers, keypad);
        fControl->KeyUp(window->GetIWindow(), code, modifiers, keypad);
        fControl->RunPending();
    }

    // The user's steps while a modal dialog runs: keys and clicks go to the topmost dialog.
    static IWindow* TopDialog() { return NSGlueTest::TopModalDialogWindow(); }
    template <class TDialog>
    static TDialog& Top()
    {
        return NSGlueTest::TopModalDialog<TDialog>();
    }
    void Then(std::function<void()> step) { fUser.fSteps.push_back(std::move(step)); }
    void DialogKey(uint32_t code)
    {
        Then([this, code] { fControl->KeyDown(TopDialog(), code, 0); });
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            DialogKey(uint32_t(c));
    }
    // A click on a popup's field whose menu answers index: the field is the top of the frame, the
    // rest is the dropped list's height.
    void Choose(std::function<NSTindra::SFrame()> frame, int32_t index)
    {
        Then([this, index] { fControl->ScriptPopupMenu(index); });
        Then([this, frame] {
            const NSTindra::SFrame f = frame();
            const int32_t x = (f.left + f.right) / 2, y = f.top + 5;
            fControl->MouseDown(TopDialog(), x, y);
            fControl->MouseUp(TopDialog(), x, y);
        });
    }
    bool Command(CTavorinWindow* window, uint32_t command)
    {
        const bool handled = window->HandleCommand(TCommandEvent{kEventCommand, command, 0, 0});
        fControl->RunPending();
        return handled;
    }

    NSGlueTest::CScriptedUser fUser;
    CTavorinProgramServices fServices;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CTavorinDocumentHost fHost;
    NSTrasko::IProgramServices* fPreviousServices{nullptr};
    IDocumentHost* fPreviousHost{nullptr};
    CTavorin* fApplication{nullptr};
};

TEST_F(Program, AFileNamedAtLaunchReplacesTheBlankWindowAndKeysEditIt)
{
    const std::string loop = MakeLoop("beat");
    ASSERT_FALSE(loop.empty());
    fApplication->OpenApplication(kLaunchPlain);
    ASSERT_EQ(GetTavorinWindows().size(), 1u);
    EXPECT_TRUE(GetTavorinWindows()[0]->GetDocument().IsBlank());

    CTavorinWindow* window = Open(loop);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(GetTavorinWindows().size(), 1u) << "the blank window closes";
    CTavorinDocument& document = window->GetDocument();
    EXPECT_FALSE(document.IsBlank());
    TDocumentWindowState state;
    window->GetWindowState(state);
    EXPECT_EQ(std::u16string(state.fTitle), u"beat");
    const TIntRect content = window->FrameToContent(window->GetFrame());
    EXPECT_EQ(content.right - content.left, 1065);
    EXPECT_EQ(content.bottom - content.top, 550);

    Key(window, '5');
    EXPECT_EQ(document.GetSensitivity(), 55);
    EXPECT_TRUE(document.CanUndo());
    NSDocumentUndoableAK::SetSensitivity(document, 99);
    Key(window, '+');
    EXPECT_EQ(document.GetSensitivity(), 99);
    Key(window, '-');
    EXPECT_EQ(document.GetSensitivity(), 98);
    Key(window, 'w');
    EXPECT_EQ(document.GetEditTool(), 686u);
    Key(window, '3', kModifierControl);
    EXPECT_EQ(document.GetEditTool(), 687u);

    // The application's guard adds no blank window while a document window is open.
    fApplication->OpenApplication(kLaunchPlain);
    EXPECT_EQ(GetTavorinWindows().size(), 1u);
}

// Whenever the last document window goes, by its close box or File > Close, the blank window
// comes back, as at start-up; closing the windows to quit leaves none.
TEST_F(Program, TheBlankWindowComesBackWhenTheLastDocumentWindowCloses)
{
    const std::string loop = MakeLoop("closed");
    ASSERT_FALSE(loop.empty());
    fApplication->OpenApplication(kLaunchPlain);
    const auto onlyBlank = [] {
        const std::vector<CTavorinWindow*> windows = GetTavorinWindows();
        return windows.size() == 1 && windows[0]->GetDocument().IsBlank();
    };
    const std::function<void(CTavorinWindow*)> closes[] = {
        [this](CTavorinWindow* window) { fControl->RequestClose(window->GetIWindow()); },
        [this](CTavorinWindow* window) { fControl->ChooseMenuCommand(window->GetIWindow(), 50005); },
    };
    for (const auto& close : closes) {
        CTavorinWindow* first = Open(loop);
        ASSERT_NE(first, nullptr);
        CTavorinWindow* second = Open(loop);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(GetTavorinWindows().size(), 2u);
        close(second);
        fControl->RunPending();
        ASSERT_EQ(GetTavorinWindows().size(), 1u) << "another document window is still open";
        EXPECT_FALSE(GetTavorinWindows()[0]->GetDocument().IsBlank());
        close(GetTavorinWindows()[0]);
        fControl->RunPending();
        ASSERT_TRUE(onlyBlank());
    }
    // Closing the blank window itself brings it back as well.
    fControl->RequestClose(GetTavorinWindows()[0]->GetIWindow());
    fControl->RunPending();
    ASSERT_TRUE(onlyBlank());

    ASSERT_NE(Open(loop), nullptr);
    uint32_t cancelled = 0;
    ASSERT_EQ(fSkarv->CloseAllWindows(&cancelled), kSkarvSuccess);
    fControl->RunPending();
    EXPECT_EQ(cancelled, 0u);
    EXPECT_TRUE(GetTavorinWindows().empty()) << "closing to quit brings no window back";
}

// A file that cannot be opened, named at launch or chosen with File > Open, shows the alert for
// what happened with the file's name, and leaves no window of its own: only the blank one.
TEST_F(Program, AFileThatCannotBeOpenedShowsWhatHappenedAndNamesTheFile)
{
    const std::string folder = Home() + "/unopenable";
    fs::remove_all(folder);
    fs::create_directories(folder + "/folder.wav");
    std::ofstream(folder + "/empty.wav").close();
    std::ofstream(folder + "/text.wav") << "not a sound file at all, just some text";
    std::ofstream(folder + "/caf\xE9 text.wav") << "a Latin-1 name on a file that is no sound";
    const std::string loop = MakeLoop("whole");
    ASSERT_FALSE(loop.empty());
    ASSERT_EQ(std::system(("head -c 30 '" + loop + "' > '" + folder + "/cut.wav'").c_str()), 0);
    fs::create_symlink(folder + "/loop2.wav", folder + "/loop1.wav");
    fs::create_symlink(folder + "/loop1.wav", folder + "/loop2.wav");
    ASSERT_EQ(::mkfifo((folder + "/pipe.wav").c_str(), 0644), 0);
    struct TCase
    {
        const char* name;
        std::u16string title;
        std::u16string shown{}; // the name as the alert shows it, when it is not the name's text
    };
    const TCase cases[] = {
        {"missing.wav", u"File system object not found"},
        {"caf\xE9 text.wav", u"Unsupported Format", u"caf\uFFFD text.wav"}, // the byte seen, the file read
        {"gone\ttab.wav", u"File system object not found", u"gone\\ttab.wav"},
        {"folder.wav", u"Not a File"},
        {"pipe.wav", u"Not a File"},
        {"empty.wav", u"Unsupported Format"},
        {"text.wav", u"Unsupported Format"},
        {"cut.wav", u"Bad Format"},
        {"loop1.wav", u"Unable to resolve Alias"},
    };
    fApplication->OpenApplication(kLaunchPlain);
    for (const bool fromMenu : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromMenu ? " from File > Open" : " named at launch"));
            const std::string path = folder + "/" + c.name;
            // The scripted answers are taken in order: the open dialog's, then the alert's OK.
            if (fromMenu) {
                const std::string url = FileURL(path);
                const char* urls[] = {url.c_str()};
                fControl->ScriptOpenDialog(urls, 1);
                fControl->ScriptAlert(1);
                ASSERT_EQ(GetTavorinWindows().size(), 1u);
                fControl->ChooseMenuCommand(GetTavorinWindows()[0]->GetIWindow(), 50004);
                fControl->RunPending();
            } else {
                fControl->ScriptAlert(1);
                AskToOpen(path);
            }
            EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << "the alert was shown";
            TAlertSpec alert{};
            ASSERT_TRUE(fControl->GetLastAlert(&alert));
            EXPECT_EQ(std::u16string(alert.fTitle), c.title);
            const std::u16string message(alert.fMessage);
            std::u16string quoted = u"\u201C";
            quoted += c.shown.empty() ? NSTextPackage::UTF8ToUnicode(c.name) : c.shown;
            quoted += u"\u201D";
            EXPECT_EQ(message.find(quoted), 0u) << NSTextPackage::UnicodeToUTF8(message, false);
            EXPECT_NE(message.find(u"The operation could not be completed"), std::u16string::npos);
            ASSERT_EQ(GetTavorinWindows().size(), 1u) << "only the blank window";
            EXPECT_TRUE(GetTavorinWindows()[0]->GetDocument().IsBlank());
        }
    }
    ASSERT_NE(Open(loop), nullptr);
    EXPECT_FALSE(GetTavorinWindows()[0]->GetDocument().IsBlank());
}

// A sound file whose first hit lies just after its start asks whether the loop begins there (or,
// with the preference on, begins there unasked); its first slice counts whether active or not. The
// one bar of the one-bar start is a guess, not a length: the loop is offered the hit as well, and
// its bar then lasts from the hit (60 BPM for the four seconds of hits).
TEST_F(Program, ASoundFileWhoseFirstHitComesLateAsksWhetherTheLoopBeginsThere)
{
    // Eight hits half a second apart, the first `lead` frames in.
    const auto makeLoop = [](const std::string& name, long lead) {
        const std::string path = Home() + "/" + name + ".wav";
        const std::string command = "sox -R -n -r 44100 -c 2 -b 16 '" + path +
                                    "' synth 0.05 sine 200 fade 0 0.05 0.04 pad 0 0.45 repeat 7 pad " +
                                    std::to_string(lead) + "s 0 > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : std::string();
    };
    const std::string late = makeLoop("late", 346);
    const std::string later = makeLoop("later", 5000);
    struct TCase
    {
        const char* fWhat;
        std::string fFile;
        bool fPreference;
        uint32_t fAnswer; // 0: no question; else the alert's button (1 Yes, 2 No)
        bool fMoved;
        bool fOneBar = false;
    };
    const TCase cases[] = {
        {"asked, Yes", late, false, 1, true},
        {"asked, No", late, false, 2, false},
        {"the preference answers", late, true, 0, true},
        {"a hit too far in", later, false, 0, false},
        {"one bar, asked, Yes", late, false, 1, true, true},
        {"one bar, asked, No", late, false, 2, false, true},
        {"one bar, the preference answers", late, true, 0, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        GetPreferences()->SetMoveLeftLocatorToFirstSlice(c.fPreference);
        GetPreferences()->SetDefaultBarsToOne(c.fOneBar);
        if (c.fAnswer != 0)
            fControl->ScriptAlert(c.fAnswer);
        fControl->ClearCallLog();
        CTavorinWindow* window = Open(c.fFile);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
        TAlertSpec alert{};
        const bool asked = CallLog().find("ShowAlert") != std::string::npos;
        EXPECT_EQ(asked, c.fAnswer != 0) << CallLog();
        if (asked && fControl->GetLastAlert(&alert)) {
            EXPECT_EQ(std::u16string(alert.fMessage),
                      u"Do you want to move the left locator to the first slice point?");
        }
        CTavorinDocument& document = window->GetDocument();
        const CSliceSequence& slices = *document.GetSliceSequence();
        ASSERT_GT(slices.GetSliceCount(), 0);
        const uint32_t first = uint32_t(slices.Begin()->GetPosition());
        EXPECT_EQ(document.GetLeftLocator(), c.fMoved ? first : 0u);
        if (c.fMoved) {
            EXPECT_GT(first, 0u);
            EXPECT_LE(first, 346u);
            EXPECT_FALSE(document.CanUndo()) << "the opening's setting is no undo step";
        }
        if (c.fOneBar) {
            EXPECT_EQ(document.GetLoopLengthBars(), 1u);
            // 4 beats in the 176,400 frames from the hit, or in those and the lead-in.
            const double bpm = 4 * 60.0 * 44100 / (document.GetRightLocator() - document.GetLeftLocator());
            EXPECT_NEAR(bpm, c.fMoved ? 60.0 : 59.883, 0.05);
            EXPECT_NEAR(document.GetOriginalTempo(), bpm * 1000, 1.0);
            EXPECT_EQ(document.GetPreviewTempo(), document.GetOriginalTempo());
        }
        uint32_t cancelled = 0;
        fSkarv->CloseAllWindows(&cancelled);
    }
}

// Sound files the program does not read are refused with the reason, not as an internal error.
TEST_F(Program, SoundFilesOfAFormatItDoesNotReadAreRefusedWithTheReason)
{
    struct TCase
    {
        const char* name;
        const char* format; // sox's output options
        std::u16string says;
    };
    const std::vector<TCase> cases = {
        {"six.wav", "-r 44100 -c 6 -b 16", u"Tavorin only supports Mono and Stereo sound files."},
        {"low.wav", "-r 8000 -c 2 -b 24", u"Tavorin does not support sample rates lower than 11.025 kHz"},
        // An older loop file whose 80-bit rate is not a number.
        {"nan.vek", nullptr, u"Tavorin does not support sample rates lower than 11.025 kHz"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Home() + "/" + c.name;
        if (c.format) {
            ASSERT_EQ(
                std::system(("sox -R -n " + std::string(c.format) + " '" + path + "' synth 0.5 noise > /dev/null 2>&1")
                                .c_str()),
                0);
        } else {
            const std::vector<uint8_t> bytes = NaNRateLoopFile();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        fControl->ScriptAlert(1); // OK, the alert's one button
        AskToOpen(path);
        TAlertSpec alert{};
        ASSERT_TRUE(fControl->GetLastAlert(&alert));
        const std::u16string shown = std::u16string(alert.fTitle) + u" " + std::u16string(alert.fMessage);
        EXPECT_NE(shown.find(c.says), std::u16string::npos) << NSTextPackage::UnicodeToUTF8(shown, false);
        EXPECT_NE(shown.find(NSTextPackage::UTF8ToUnicode(c.name)), std::u16string::npos);
        ASSERT_EQ(GetTavorinWindows().size(), 1u) << "only the blank window";
        EXPECT_TRUE(GetTavorinWindows()[0]->GetDocument().IsBlank());
    }
}

// A support library that could not be opened is named in the alert, by the binder's words and
// what went wrong with its file, not as an internal error.
TEST_F(Program, ALibraryThatCouldNotBeOpenedIsNamedInTheAlert)
{
    try {
        NSProgramLibraries::OpenLibraryFunction("libnothere.so", "Nothere_Create",
                                                "Failed to open Test support library");
        FAIL() << "opened";
    } catch (const std::exception& failure) {
        fControl->ScriptAlert(1);
        ShowErrorAlert(&failure);
    }
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << "the alert was shown";
    TAlertSpec alert{};
    ASSERT_TRUE(fControl->GetLastAlert(&alert));
    EXPECT_EQ(std::u16string(alert.fTitle), u"Failed to open Test support library");
    EXPECT_EQ(std::u16string(alert.fMessage).rfind(u"libnothere.so: not found in ", 0), 0u)
        << NSTextPackage::UnicodeToUTF8(alert.fMessage, false);
}

TEST_F(Program, FilesDroppedOnTheBlankWindowReplaceIt)
{
    const std::string first = MakeLoop("dropped");
    const std::string second = MakeLoop("second");
    ASSERT_FALSE(first.empty() || second.empty());
    fApplication->OpenApplication(kLaunchPlain);
    ASSERT_EQ(GetTavorinWindows().size(), 1u);
    CTavorinWindow* blank = GetTavorinWindows()[0];
    ASSERT_TRUE(blank->GetDocument().IsBlank());
    const char* paths[] = {first.c_str(), second.c_str()};
    fControl->DropFiles(blank->GetIWindow(), paths, 2);
    fControl->RunPending();
    std::vector<std::u16string> titles;
    for (CTavorinWindow* window : GetTavorinWindows()) {
        EXPECT_FALSE(window->GetDocument().IsBlank());
        TDocumentWindowState state;
        window->GetWindowState(state);
        titles.push_back(state.fTitle);
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"dropped", u"second"}));
}

// A sound file with a stored loop is a sound file, not one of the program's loop files: it opens
// with its loop between the locators and the play position at the left locator.
TEST_F(Program, ASoundFileWithAStoredLoopOpensAtItsLeftLocator)
{
    // One second of 16-bit mono noise, looped from frame 11025 to 33074 (inclusive) in "smpl".
    std::string chunks;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            chunks += char(v >> (8 * i));
    };
    const auto chunk = [&](const char* id, uint32_t size) {
        chunks += id;
        put32(size);
    };
    chunk("fmt ", 16);
    put32(0x00010001); // PCM, one channel
    put32(44100);
    put32(88200);
    put32(0x00100002); // two bytes a frame, 16 bits
    chunk("smpl", 60);
    for (uint32_t v : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 11025u, 33074u, 0u, 0u})
        put32(v);
    chunk("data", 88200);
    uint32_t noise = 1;
    for (int i = 0; i < 44100; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const uint16_t v = uint16_t((noise >> 16) / 4);
        chunks += char(v), chunks += char(v >> 8);
    }
    const std::string path = Home() + "/looped.wav";
    {
        std::ofstream out(path, std::ios::binary);
        out << "RIFF";
        const uint32_t size = uint32_t(4 + chunks.size());
        for (int i = 0; i < 4; ++i)
            out << char(size >> (8 * i));
        out << "WAVE" << chunks;
    }
    fApplication->OpenApplication(kLaunchPlain);
    CTavorinWindow* window = Open(path);
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    EXPECT_FALSE(document.IsLoopFile());
    EXPECT_EQ(document.GetLeftLocator(), 11025u);
    EXPECT_EQ(document.GetRightLocator(), 33075u);
    EXPECT_EQ(document.GetPlayPosition(), 11025u);
}

TEST_F(Program, MenuStatesFollowTheDocument)
{
    fApplication->OpenApplication(kLaunchPlain);
    ASSERT_EQ(GetTavorinWindows().size(), 1u);
    CMenuBar blank;
    GetTavorinWindows()[0]->UpdateMenus(&blank);
    EXPECT_TRUE(blank.Enabled(0, 50005));
    for (uint32_t command : {20108u, 20106u, 50006u, 50007u})
        EXPECT_FALSE(blank.Enabled(0, command)) << command;
    EXPECT_FALSE(blank.Enabled(3, 20409)) << "Add Slices needs a loop length";
    EXPECT_FALSE(blank.Enabled(1, 50015));

    CTavorinWindow* window = Open(MakeLoop("menus"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    CMenuBar menus;
    window->UpdateMenus(&menus);
    EXPECT_TRUE(menus.Enabled(0, 20106));
    EXPECT_TRUE(menus.Enabled(1, 50015));
    EXPECT_FALSE(menus.Enabled(3, 20406)) << "the locators cover the whole sample";
    EXPECT_EQ(menus.Text(1, 50009), u"_Undo") << "nothing to undo: left as it was";
    NSDocumentUndoableAK::SetLoop(document, 1000, 100000);
    document.StopUndoMerging();
    CMenuBar after;
    window->UpdateMenus(&after);
    EXPECT_TRUE(after.Enabled(3, 20406));
    EXPECT_EQ(after.Text(1, 50009).rfind(u"Undo ", 0), 0u);
    EXPECT_FALSE(window->HandleCommand(TCommandEvent{kEventCommand, 50006, 0, 0})) << "Save is not the window's";

    // Export as One Sample is checked exactly when the export is one item, before and after it
    // is chosen.
    NSDocumentUndoableAK::SetSensitivity(document, 99);
    NSDocumentUndoableAK::SetLoopLengthBars(document, 2);
    document.StopUndoMerging();
    CMenuBar sliced;
    window->UpdateMenus(&sliced);
    EXPECT_FALSE(sliced.Checked(3, 20401));
    EXPECT_GT(document.GetExportItemCount(), 1u);
    EXPECT_TRUE(Command(window, 20401));
    CMenuBar oneSample;
    window->UpdateMenus(&oneSample);
    EXPECT_TRUE(oneSample.Checked(3, 20401));
    EXPECT_EQ(document.GetExportItemCount(), 1u);
}

// Lock, Unlock, Mute and Unmute set the selected slices' state, each as its own undo step.
TEST_F(Program, TheSliceCommandsSetTheSelectedSlicesState)
{
    CTavorinDocument::TSampleHolder sample(CABCWaveSample::Create(44100, 44100, false, 16));
    auto owned = std::make_unique<CTavorinDocument>(sample, u"slices.wav", false);
    CTavorinDocument& document = *owned;
    auto sequence = std::make_unique<CSliceSequence>(document.GetWaveSample());
    for (int32_t at = 0; at < 44100; at += 11025)
        sequence->InsertSlice(CSlice(at, 20000));
    sequence->SetSensitivity(50);
    document.SwapSliceSequence(sequence);
    CTavorinWindow* window = CreateTavorinWindow(owned);
    ASSERT_NE(window, nullptr);
    NSDocumentUndoableAK::SelectAllSlices(document);
    // The states of the selected slices (an edit may put in a new slice sequence).
    const auto selectedStates = [&document] {
        std::vector<CSlice::EState> states;
        const CSliceSequence& slices = *document.GetSliceSequence();
        for (auto it = slices.Begin(); it != slices.End(); ++it)
            if (it->IsSelected())
                states.push_back(it->GetState());
        return states;
    };
    ASSERT_EQ(selectedStates().size(), 4u);

    const struct
    {
        uint32_t command;
        CSlice::EState state;
        std::u16string step;
    } cases[] = {{20250, CSlice::kLocked, u"Lock Slices"},
                 {20251, CSlice::kNormal, u"Unlock Slices"},
                 {20252, CSlice::kMuted, u"Mute Slices"},
                 {20253, CSlice::kNormal, u"Unmute Slices"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Command(window, c.command));
        EXPECT_EQ(selectedStates(), std::vector<CSlice::EState>(4, c.state)) << c.command;
        EXPECT_EQ(document.GetUndoStepName(), c.step) << c.command;
    }
}

// Remove DC and Crop Loop each do their own edit, as an undo step named for it.
TEST_F(Program, RemoveDCAndCropLoopEachDoTheirOwnEdit)
{
    CTavorinDocument::TSampleHolder sample(CABCWaveSample::Create(44100, 44100, false, 16));
    for (int32_t frame = 0; frame < 44100; ++frame)
        sample->SetInt16(frame, 8192, 1); // a constant 0.25
    auto owned = std::make_unique<CTavorinDocument>(sample, u"offset.wav", false);
    CTavorinDocument& document = *owned;
    auto sequence = std::make_unique<CSliceSequence>(document.GetWaveSample());
    sequence->InsertSlice(CSlice(0, 20000));
    document.SwapSliceSequence(sequence);
    CTavorinWindow* window = CreateTavorinWindow(owned);
    ASSERT_NE(window, nullptr);
    NSDocumentUndoableAK::SetLoop(document, 1000, 30000);
    document.StopUndoMerging();
    const struct
    {
        uint32_t command;
        std::u16string step;
        int32_t frames;
        float firstFrame;
    } cases[] = {{20407, u"Remove DC", 44100, 0.0f}, {20406, u"Crop Loop", 29000, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Command(window, c.command));
        EXPECT_EQ(document.GetUndoStepName(), c.step) << c.command;
        EXPECT_EQ(document.GetWaveSample()->GetFrameCount(), c.frames) << c.command;
        EXPECT_NEAR(document.GetWaveSample()->GetFloat(0, 1), c.firstFrame, 0.01f) << c.command;
        document.Undo();
        EXPECT_NEAR(document.GetWaveSample()->GetFloat(0, 1), 0.25f, 1e-4f) << c.command;
    }
}

TEST_F(Program, WindowsCascadeAndTakeTheStoredSize)
{
    const std::string loop = MakeLoop("cascade");
    std::vector<TIntRect> frames;
    for (int i = 0; i < 3; ++i) {
        CTavorinWindow* window = Open(loop);
        ASSERT_NE(window, nullptr);
        frames.push_back(window->GetFrame());
    }
    EXPECT_EQ(frames[1].left - frames[0].left, 30);
    EXPECT_EQ(frames[2].left - frames[0].left, 60);
    EXPECT_EQ(frames[2].top - frames[0].top, 60);

    // Stored sizes: a zero keeps the default of that side.
    for (const auto& [stored, expected] :
         {std::pair{TIntPoint{0, 700}, TIntPoint{1065, 700}}, std::pair{TIntPoint{900, 0}, TIntPoint{900, 550}}}) {
        CTavorinDocument::TSampleHolder sample(CABCWaveSample::Create(44100, 44100, false, 16));
        auto document = std::make_unique<CTavorinDocument>(sample, u"sized.wav", false);
        document->SetWindowSize(uint32_t(stored.x), uint32_t(stored.y));
        CTavorinWindow* window = CreateTavorinWindow(document);
        const TIntRect content = window->FrameToContent(window->GetFrame());
        EXPECT_EQ(content.right - content.left, expected.x);
        EXPECT_EQ(content.bottom - content.top, expected.y);
    }
    EXPECT_EQ(GetOpeningPreviewTempo(600000), 450000u);
    EXPECT_EQ(GetOpeningPreviewTempo(10000), 20000u);
    EXPECT_EQ(GetOpeningPreviewTempo(0), 130000u);
}

TEST_F(Program, ExportTakesTheSaveAnswerThroughTheSettingsToTheFile)
{
    CTavorinWindow* window = OpenSlicedLoop("export");
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();

    fs::remove_all(Home() + "/out");
    fs::create_directories(Home() + "/out");
    ASSERT_GT(document.GetExportItemCount(), 0u);
    const auto describe = [](const NSArkel::TFileType& type) {
        TFileTypeDescription description{};
        std::copy_n(type.fExtensions, 1024, description.fExtensions);
        description.fTypeCode = type.fTypeCode;
        return description;
    };
    // The MIDI type writes at once and posts nothing.
    const std::string midi = Home() + "/out/loop.mid";
    const TFileTypeDescription midiType = describe(kMIDIFileType);
    EXPECT_EQ(window->FileChosen(FileURL(midi).c_str(), &midiType), kSkarvSuccess);
    EXPECT_TRUE(fs::exists(midi));
    EXPECT_FALSE(window->HasPendingExport());
    EXPECT_EQ(GetPreferences()->GetLastExportExtension(), u".mid");

    // A WAV export waits for the settings. The posted message opens the settings dialog, which
    // offers every rate and both depths; 24 bits and Return write the file.
    const std::string wav = Home() + "/out/loop.wav";
    const TFileTypeDescription wavType = describe(kWAVFileType);
    EXPECT_EQ(window->FileChosen(FileURL(wav).c_str(), &wavType), kSkarvSuccess);
    EXPECT_TRUE(window->HasPendingExport());
    const auto written = [] {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Home() + "/out"))
            if (entry.path().extension() == ".wav")
                files.push_back(entry.path().string());
        return files;
    };
    EXPECT_TRUE(written().empty());
    Then([&] {
        auto& dialog = Top<CExportSettingsDialog>();
        EXPECT_EQ(NSTindraSupport::GetItemTexts(dialog.GetSampleRatePopup()).size(), 7u);
        EXPECT_EQ(NSTindraSupport::GetItemTexts(dialog.GetBitDepthPopup()).size(), 2u);
        EXPECT_TRUE(written().empty()) << "nothing is written before OK";
    });
    Choose([&] { return NSTindraSupport::GetPopupButtonState(Top<CExportSettingsDialog>().GetBitDepthPopup()).frame; },
           1);
    DialogKey(kKeyReturn);
    fControl->RunPending();
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
    EXPECT_FALSE(window->HasPendingExport());
    ASSERT_FALSE(written().empty());
    std::string bits(16, '\0');
    if (FILE* pipe = popen(("soxi -b '" + written().front() + "'").c_str(), "r")) {
        bits.resize(fread(bits.data(), 1, bits.size(), pipe));
        pclose(pipe);
    }
    EXPECT_EQ(bits, "24\n");
    EXPECT_EQ(GetPreferences()->GetExportBitDepth(), 24u);

    // Escape in the settings leaves nothing pending and writes nothing.
    const std::string aiff = Home() + "/out/loop.aif";
    const TFileTypeDescription aiffType = describe(kAIFFFileType);
    EXPECT_EQ(window->FileChosen(FileURL(aiff).c_str(), &aiffType), kSkarvSuccess);
    DialogKey(kKeyEscape);
    fControl->RunPending();
    EXPECT_FALSE(window->HasPendingExport());
    EXPECT_FALSE(fs::exists(aiff));
}

namespace {

// The program's services, but a lengthy operation's clock moves 101 ms at every reading: its window
// opens with its first record, and every record shows and pumps the events, however fast the
// machine.
class CSteppedClockServices final : public NSSkarvGlue::CGlueProgramServices
{
public:
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override
    {
        auto operation = std::make_unique<CTavorinLengthyOperation>(title, stopEnabled, [this] { return fNow += 101; });
        operation->SetWindowDelay(0);
        return operation;
    }

private:
    int64_t fNow{0};
};

// The program's progress window, stopped by the user once it shows half of the work done: a click
// on its stop button or Escape, queued as the window library queues them, before its events are
// pumped.
class CUserStopsHalfway final : public NSTrasko::ILengthyOperationUI
{
public:
    CUserStopsHalfway(ISkarvHeadless& control, bool escape)
        : fUI(NSTindraSupport::GetTindra()), fControl(control), fEscape(escape)
    {}
    void BeginBusyCursor() override { fUI.BeginBusyCursor(); }
    void EndBusyCursor() override { fUI.EndBusyCursor(); }
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title,
                                                             const NSTrasko::CABCProgressInfo& first) override
    {
        NSTrasko::CABCLengthyOperationWindow* window = fUI.OpenProgressWindow(title, first);
        fWindow = fPressed ? nullptr : dynamic_cast<NSTrasko::CSimpleLengthyOperationWindow*>(window);
        return window;
    }
    void PumpEvents() override
    {
        if (fWindow && fWindow->GetLastProgress().fProgress >= 500) {
            IWindow* native = fWindow->GetIWindow();
            if (fEscape) {
                fControl.KeyDown(native, kKeyEscape);
                fControl.KeyUp(native, kKeyEscape);
            } else {
                NSTindra::SPushButtonState stop{};
                fWindow->GetStopButton()->GetState(&stop);
                const int32_t x = (stop.frame.left + stop.frame.right) / 2,
                              y = (stop.frame.top + stop.frame.bottom) / 2;
                fControl.MouseDown(native, x, y);
                fControl.MouseUp(native, x, y);
            }
            fPressed = true;
            fWindow = nullptr;
        }
        fUI.PumpEvents();
    }
    void Beep() override { fUI.Beep(); }
    bool Pressed() const { return fPressed; }

private:
    NSTrasko::CLengthyOperationUI fUI;
    ISkarvHeadless& fControl;
    bool fEscape;
    NSTrasko::CSimpleLengthyOperationWindow* fWindow{nullptr};
    bool fPressed{false};
};

} // namespace

// A per-slice export over an older, larger set, run from the settings dialog's OK (the dialog
// closed, its loop not yet returned): the progress window's stop button or Escape ends it where
// it is. The slices written so far are in place, the older files from there on are left.
TEST_F(Program, StopInTheProgressWindowEndsAnExportRunFromTheSettingsDialog)
{
    CTavorinWindow* window = OpenSlicedLoop("stopped");
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    const uint32_t items = uint32_t(document.GetExportItemCount());
    ASSERT_GE(items, 4u);
    const std::string folder = Home() + "/stopped";
    const auto slice = [&](uint32_t n) {
        char number[16];
        std::snprintf(number, sizeof number, "%03u", n);
        return folder + "/loop " + number + ".wav";
    };
    TFileTypeDescription wavType{};
    std::copy_n(kWAVFileType.fExtensions, 1024, wavType.fExtensions);
    wavType.fTypeCode = kWAVFileType.fTypeCode;
    CSteppedClockServices services;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the stop button");
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (uint32_t n = 1; n <= items + 2; ++n)
            std::ofstream(slice(n)) << "older " << n;
        CUserStopsHalfway user(*fControl, escape);
        NSTrasko::ILengthyOperationUI* previousUI = NSTrasko::InstallLengthyOperationUI(&user);
        NSTrasko::IProgramServices* previousServices = NSTrasko::InstallProgramServices(&services);
        EXPECT_EQ(window->FileChosen(FileURL(folder + "/loop.wav").c_str(), &wavType), kSkarvSuccess);
        fControl->ScriptAlert(2); // Replace All over "loop 001.wav"
        DialogKey(kKeyReturn);
        fControl->RunPending();
        NSTrasko::InstallProgramServices(previousServices);
        NSTrasko::InstallLengthyOperationUI(previousUI);
        EXPECT_TRUE(user.Pressed());
        EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
        // New slices that sox reads up to where the stop came, the older files from there on.
        const auto isWAV = [](const std::string& path) {
            return NSTestSupport::RunCommand("soxi -t '" + path + "' 2>/dev/null") == "wav\n";
        };
        const auto contents = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        uint32_t written = 0;
        while (written < items && isWAV(slice(written + 1)))
            ++written;
        // The window showed half of the work as the slice under way was written, before it took
        // its name: that slice went with the stop.
        EXPECT_EQ(written, items / 2 - 1) << "the export ran on after the stop";
        for (uint32_t n = written + 1; n <= items + 2; ++n)
            EXPECT_EQ(contents(slice(n)), "older " + std::to_string(n)) << n;
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, items + 2) << "a temporary was left";
    }
}

namespace {

// The program's lengthy operation with its window from the first record (its clock moves 101 ms at
// every reading, as CSteppedClockServices makes it), looked at just before the work passes its point
// of no return, just after (before the commit goes on), and as the work completes, before the window
// closes.
class CWatchedCommit final : public NSTrasko::IProgressReporter
{
public:
    struct THooks
    {
        std::function<void()> fBeforeThePoint = [] {};
        std::function<void()> fAtThePoint = [] {};
        std::function<void()> fAtTheEnd = [] {};
    };

    CWatchedCommit(const std::u16string& title, bool stopEnabled, const THooks& hooks)
        : fOperation(title, stopEnabled, [this] { return fNow += 101; }), fHooks(hooks)
    {
        fOperation.SetWindowDelay(0);
    }
    void SetProgressText(const std::u16string& text) override { fOperation.SetProgressText(text); }
    void SetProgress(uint32_t thousandths) override { fOperation.SetProgress(thousandths); }
    void SetProgressComplete() override
    {
        fHooks.fAtTheEnd();
        fOperation.SetProgressComplete();
    }
    bool IsStopped() override { return fOperation.IsStopped(); }
    void Stop() override { fOperation.Stop(); }
    bool BeginCommit() override
    {
        fHooks.fBeforeThePoint();
        const bool goesOn = fOperation.BeginCommit();
        if (goesOn)
            fHooks.fAtThePoint();
        return goesOn;
    }

private:
    int64_t fNow{0};
    CTavorinLengthyOperation fOperation;
    THooks fHooks;
};

class CWatchedCommitServices final : public NSSkarvGlue::CGlueProgramServices
{
public:
    std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string& title,
                                                                       bool stopEnabled) override
    {
        return std::make_unique<CWatchedCommit>(title, stopEnabled, fHooks);
    }

    CWatchedCommit::THooks fHooks;
};

// The progress window on top, if any.
NSTrasko::CSimpleLengthyOperationWindow* TopProgressWindow()
{
    NSSkarv::IWindow* window = NSGlueTest::TopModalDialogWindow();
    return window ? dynamic_cast<NSTrasko::CSimpleLengthyOperationWindow*>(NSSkarvGlue::FindWindowFromIWindow(window))
                  : nullptr;
}

// The stop button's pixels as the top progress window's surface holds them (what was drawn last);
// empty without a progress window.
std::vector<uint32_t> DrawnStop(ISkarvHeadless& control)
{
    NSTrasko::CSimpleLengthyOperationWindow* progress = TopProgressWindow();
    if (!progress)
        return {};
    NSTindra::SPushButtonState stop{};
    progress->GetStopButton()->GetState(&stop);
    PixelSurface surface{};
    EXPECT_EQ(control.GetSurface(progress->GetIWindow(), &surface), kSkarvSuccess);
    std::vector<uint32_t> pixels;
    for (int32_t y = stop.frame.top; y < stop.frame.bottom; ++y)
        pixels.insert(pixels.end(), PixelSurface_Row(surface, y) + stop.frame.left,
                      PixelSurface_Row(surface, y) + stop.frame.right);
    return pixels;
}

// How the top progress window shows its stop: "active" or "disabled" as the windows whose record
// enables or disables it draw it, else "neither", or "no window".
class CStopLooks
{
public:
    CStopLooks(ISkarvHeadless& control, NSTrasko::CLengthyOperationUI& ui) : fControl(control)
    {
        for (const bool enabled : {true, false}) {
            NSTrasko::CSimpleProgressInfo info;
            info.fStopText = u"Cancel";
            info.fStopEnabled = enabled;
            NSTrasko::CABCLengthyOperationWindow* progress = ui.OpenProgressWindow(u"Remove DC", info);
            control.RunPending();
            (enabled ? fActive : fDisabled) = DrawnStop(control);
            if (progress)
                progress->Close();
            control.RunPending();
        }
    }
    bool Differ() const { return !fActive.empty() && fActive != fDisabled; }
    std::string operator()() const
    {
        const std::vector<uint32_t> drawn = DrawnStop(fControl);
        return drawn.empty() ? "no window" : drawn == fActive ? "active" : drawn == fDisabled ? "disabled" : "neither";
    }

private:
    ISkarvHeadless& fControl;
    std::vector<uint32_t> fActive, fDisabled;
};

// A click on the top progress window's stop button, queued: the next dispatch delivers it.
void QueueStopClick(ISkarvHeadless& control)
{
    NSTrasko::CSimpleLengthyOperationWindow* progress = TopProgressWindow();
    ASSERT_NE(progress, nullptr);
    NSTindra::SPushButtonState stop{};
    progress->GetStopButton()->GetState(&stop);
    const int32_t x = (stop.frame.left + stop.frame.right) / 2, y = (stop.frame.top + stop.frame.bottom) / 2;
    control.MouseDown(progress->GetIWindow(), x, y);
    control.MouseUp(progress->GetIWindow(), x, y);
}

} // namespace

// A process (Remove DC) and an export commit under a stop drawn disabled: once past the point of
// no return the progress window is drawn with its stop disabled before the commit goes on (the
// document still has its sample; no file of the export is in place yet), and stays so until it
// closes. What the window's surface holds of the stop button is compared with the drawings of a
// window whose record enables or disables it.
TEST_F(Program, PastThePointOfNoReturnAProcessAndAnExportCommitUnderAStopDrawnDisabled)
{
    CTavorinWindow* window = OpenSlicedLoop("committed");
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    NSTrasko::CLengthyOperationUI ui(NSTindraSupport::GetTindra());
    const CStopLooks looks(*fControl, ui);
    ASSERT_TRUE(looks.Differ());

    CWatchedCommitServices services;
    NSTrasko::ILengthyOperationUI* previousUI = NSTrasko::InstallLengthyOperationUI(&ui);
    NSTrasko::IProgramServices* previousServices = NSTrasko::InstallProgramServices(&services);
    std::vector<std::string> atThePoint, atTheEnd;
    services.fHooks.fAtTheEnd = [&] { atTheEnd.push_back(looks()); };

    // Remove DC.
    const CABCWaveSample* sample = document.GetWaveSample();
    bool sampleKept = false;
    services.fHooks.fAtThePoint = [&] {
        atThePoint.push_back(looks());
        sampleKept = document.GetWaveSample() == sample;
    };
    EXPECT_TRUE(Command(window, 20407));
    EXPECT_EQ(document.GetUndoStepName(), u"Remove DC");
    EXPECT_NE(document.GetWaveSample(), sample);
    EXPECT_TRUE(sampleKept) << "the point came after the sample was exchanged";
    EXPECT_EQ(atThePoint, std::vector<std::string>{"disabled"});
    EXPECT_EQ(atTheEnd, std::vector<std::string>{"disabled"});

    // A per-slice export from the settings dialog's OK: the last slice's commit ends it, and puts
    // every slice in place.
    const std::string folder = Home() + "/committed";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string first = folder + "/loop 001.wav";
    TFileTypeDescription wavType{};
    std::copy_n(kWAVFileType.fExtensions, 1024, wavType.fExtensions);
    wavType.fTypeCode = kWAVFileType.fTypeCode;
    atThePoint.clear();
    atTheEnd.clear();
    bool nothingInPlace = false;
    services.fHooks.fAtThePoint = [&] {
        atThePoint.push_back(looks());
        nothingInPlace = !fs::exists(first);
    };
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/loop.wav").c_str(), &wavType), kSkarvSuccess);
    DialogKey(kKeyReturn);
    fControl->RunPending();
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(nothingInPlace) << "the point came after the slices were in place";
    EXPECT_EQ(atThePoint, std::vector<std::string>{"disabled"});
    EXPECT_EQ(atTheEnd, std::vector<std::string>{"disabled"});

    NSTrasko::InstallProgramServices(previousServices);
    NSTrasko::InstallLengthyOperationUI(previousUI);
}

namespace {

// The program's lengthy-operation interface, noting what the document window shows as the first
// work begins: look() runs once, before the work's busy cursor.
class CWorkBeginsWatch final : public NSTrasko::ILengthyOperationUI
{
public:
    explicit CWorkBeginsWatch(std::function<void()> look) : fUI(NSTindraSupport::GetTindra()), fLook(std::move(look)) {}
    void BeginBusyCursor() override
    {
        if (fLook)
            std::exchange(fLook, nullptr)();
        fUI.BeginBusyCursor();
    }
    void EndBusyCursor() override { fUI.EndBusyCursor(); }
    NSTrasko::CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title,
                                                             const NSTrasko::CABCProgressInfo& first) override
    {
        return fUI.OpenProgressWindow(title, first);
    }
    void PumpEvents() override { fUI.PumpEvents(); }
    void Beep() override { fUI.Beep(); }

private:
    NSTrasko::CLengthyOperationUI fUI;
    std::function<void()> fLook;
};

} // namespace

// The settings dialog's OK closes it and starts the export, which holds the loop until its progress
// window shows: the document window is drawn again where the dialog covered it before the export's
// work begins, so that the screen does not go on showing the dialog. What the dialog covered is
// marked in the window's pixels while it is up, as the screen shows the dialog there.
TEST_F(Program, TheSettingsDialogIsDrawnOverBeforeTheExportItsOKStarts)
{
    CTavorinWindow* window = OpenSlicedLoop("drawn-over");
    ASSERT_NE(window, nullptr);
    fControl->RunPending();
    const std::string folder = Home() + "/drawn-over";
    fs::remove_all(folder);
    fs::create_directories(folder);
    TFileTypeDescription wavType{};
    std::copy_n(kWAVFileType.fExtensions, 1024, wavType.fExtensions);
    wavType.fTypeCode = kWAVFileType.fTypeCode;

    constexpr uint32_t kMark = 0xFFFF00FF;
    const TIntRect content = window->FrameToContent(window->GetFrame());
    TIntRect covered{}; // in the document window's content
    const auto marked = [&] {
        PixelSurface surface{};
        EXPECT_EQ(fControl->GetSurface(window->GetIWindow(), &surface), kSkarvSuccess);
        size_t count = 0;
        for (int32_t y = covered.top; y < covered.bottom; ++y)
            for (int32_t x = covered.left; x < covered.right; ++x)
                count += PixelSurface_Row(surface, y)[x] == kMark ? 1 : 0;
        return count;
    };
    Then([&] {
        TIntRect dialog{};
        ASSERT_EQ(TopDialog()->GetFrame(&dialog), kSkarvSuccess);
        const TIntRect overlap = NSSurface::IntersectRects(dialog, content);
        ASSERT_FALSE(overlap.IsEmpty()) << "the dialog covers nothing of the window";
        covered = {overlap.left - content.left, overlap.top - content.top, overlap.right - content.left,
                   overlap.bottom - content.top};
        PixelSurface surface{};
        ASSERT_EQ(fControl->GetSurface(window->GetIWindow(), &surface), kSkarvSuccess);
        for (int32_t y = covered.top; y < covered.bottom; ++y)
            std::fill_n(PixelSurface_Row(surface, y) + covered.left, covered.right - covered.left, kMark);
        ASSERT_GT(marked(), 0u);
    });
    DialogKey(kKeyReturn);
    bool closed = false;
    size_t left = 0;
    CWorkBeginsWatch watch([&] {
        closed = NSSkarvUtils::GetModalDialogs().empty();
        left = marked();
    });
    NSTrasko::ILengthyOperationUI* previous = NSTrasko::InstallLengthyOperationUI(&watch);
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/loop.wav").c_str(), &wavType), kSkarvSuccess);
    fControl->RunPending();
    NSTrasko::InstallLengthyOperationUI(previous);
    EXPECT_TRUE(closed) << "the work began before the dialog closed";
    EXPECT_EQ(left, 0u) << "pixels of the dialog were left on the window as the work began";
    EXPECT_TRUE(fs::exists(folder + "/loop 001.wav"));
}

TEST_F(Program, ExportOfALoopWithoutALengthAsksForItInTheNoLengthDialog)
{
    CTavorinWindow* window = Open(MakeLoop("nolength"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    ASSERT_FALSE(IsLoopLengthSet(document));
    NSDocumentUndoableAK::SetSensitivity(document, 60);
    document.StopUndoMerging();
    CMenuBar before;
    window->UpdateMenus(&before);
    EXPECT_FALSE(before.Enabled(0, 20108)) << "Get Info needs a loop length";

    // Escape: the export ends quietly, the loop keeps no length, no save dialog opened.
    DialogKey(kKeyEscape);
    fControl->ClearCallLog();
    EXPECT_ANY_THROW(window->HandleCommand(TCommandEvent{kEventCommand, 20106, 0, 0}));
    EXPECT_FALSE(IsLoopLengthSet(document));
    EXPECT_EQ(CallLog().find("ShowSaveAsDialog"), std::string::npos);

    // Two bars typed and Return: the loop is two bars long as one undo step, and the save dialog
    // is asked for.
    Type("2");
    DialogKey(kKeyReturn);
    fControl->ScriptSaveDialog(nullptr, 0);
    EXPECT_TRUE(Command(window, 20106));
    EXPECT_EQ(document.GetLoopLengthBars(), 2u);
    // The proposed name carries the document's folder, where the dialog starts.
    EXPECT_NE(CallLog().find("ShowSaveAsDialog"), std::string::npos);
    EXPECT_NE(CallLog().find(" " + Home() + "/nolength"), std::string::npos) << CallLog();
    EXPECT_TRUE(document.CanUndo());

    // With a length, Get Info shows the loop's information until OK.
    CMenuBar after;
    window->UpdateMenus(&after);
    EXPECT_TRUE(after.Enabled(0, 20108));
    Then([&] {
        const std::u16string text(
            NSTindraSupport::GetStaticTextState(Top<CLoopInformationDialog>().GetHeadingText()).text);
        EXPECT_NE(text.find(u"nolength"), std::u16string::npos) << "the loop's name";
    });
    DialogKey(kKeyReturn);
    EXPECT_TRUE(Command(window, 20108));
    EXPECT_TRUE(NSSkarvUtils::GetModalDialogs().empty());
}

// The export proposes the document's own name made valid as every name an export makes: a control
// character as "_" (the title's "\x01" would put a backslash in it, which no new file may hold),
// a byte that is no UTF-8 as its Latin-1 character.
TEST_F(Program, TheExportProposesTheDocumentsNameMadeValid)
{
    const std::string extension = NSTextPackage::UnicodeToUTF8(GetPreferences()->GetLastExportExtension(), false);
    for (const auto& [name, proposed] : {std::pair{"one\x01", "one_"}, std::pair{"caf\xE9", "caf\xC3\xA9"}}) {
        SCOPED_TRACE(proposed);
        CTavorinWindow* window = Open(MakeLoop(name));
        ASSERT_NE(window, nullptr);
        NSDocumentUndoableAK::SetLoopLengthBars(window->GetDocument(), 1);
        NSDocumentUndoableAK::SetSensitivity(window->GetDocument(), 60);
        fControl->ClearCallLog();
        fControl->ScriptSaveDialog(nullptr, 0);
        EXPECT_TRUE(Command(window, 20106));
        std::string expected = " ";
        expected.append(Home()).append("/").append(proposed).append(extension).append("\n");
        EXPECT_NE(CallLog().find(expected), std::string::npos) << CallLog();
    }
}

TEST_F(Program, ConvertSampleFormatStartsFromTheSampleAndConvertsAsOneUndoStep)
{
    CTavorinWindow* window = Open(MakeLoop("convert"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    CMenuBar menus;
    window->UpdateMenus(&menus);
    EXPECT_TRUE(menus.Enabled(3, 20405));
    const size_t frames = size_t(document.GetWaveSample()->GetFrameCount());

    // 22050 Hz and 24 bits chosen, then OK.
    const auto ratePopup = [&] {
        return NSTindraSupport::GetPopupButtonState(Top<CConvertSampleRateDialog>().GetSampleRatePopup()).frame;
    };
    const auto depthPopup = [&] {
        return NSTindraSupport::GetPopupButtonState(Top<CConvertSampleRateDialog>().GetBitDepthPopup()).frame;
    };
    Choose(ratePopup, 1);
    Choose(depthPopup, 1);
    DialogKey(kKeyReturn);
    EXPECT_TRUE(Command(window, 20405));
    EXPECT_EQ(document.GetWaveSample()->GetSampleRate(), 22050u);
    EXPECT_EQ(document.GetWaveSample()->GetBitDepth(), 24u);
    EXPECT_NEAR(double(document.GetWaveSample()->GetFrameCount()), double(frames) / 2, 2.0);
    document.Undo();
    EXPECT_EQ(document.GetWaveSample()->GetSampleRate(), 44100u);
    EXPECT_EQ(document.GetWaveSample()->GetBitDepth(), 16u);

    // Escape changes nothing.
    DialogKey(kKeyEscape);
    EXPECT_TRUE(Command(window, 20405));
    EXPECT_EQ(document.GetWaveSample()->GetSampleRate(), 44100u);
}

// The file the save dialog's answer names, for a type that writes it (MIDI, SoundFont, Akai
// program): one this user may not replace is refused with the export's words before anything is
// asked (no replace question, no settings dialog, nothing written); one that is there is asked
// about by the program, naming where it is written: its folder, or the file a link of the chosen
// name leads to. Cancel there writes nothing; Replace goes on to the settings.
TEST_F(Program, TheChosenFileIsRefusedOrAskedAboutBeforeAnythingElse)
{
    CTavorinWindow* window = OpenSlicedLoop("chosen");
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    ASSERT_GT(document.GetExportItemCount(), 0u);
    const std::string folder = Home() + "/chosen", elsewhere = Home() + "/elsewhere";
    for (const std::string& path : {folder, elsewhere}) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    const auto describe = [](const NSArkel::TFileType& type) {
        TFileTypeDescription description{};
        std::copy_n(type.fExtensions, 1024, description.fExtensions);
        description.fTypeCode = type.fTypeCode;
        return description;
    };
    const TFileTypeDescription akp = describe(kAKPFileType), midi = describe(kMIDIFileType);
    std::ofstream(folder + "/old.akp") << "old";
    std::ofstream(folder + "/locked.akp") << "locked";
    fs::permissions(folder + "/locked.akp", fs::perms(0444));
    std::ofstream(elsewhere + "/real.mid") << "real";
    fs::create_symlink(elsewhere + "/real.mid", folder + "/linked.mid");
    const auto alerts = [&] {
        size_t count = 0;
        const std::string log = CallLog();
        for (size_t at = log.find("ShowAlert "); at != std::string::npos; at = log.find("ShowAlert ", at + 1))
            ++count;
        return count;
    };
    const auto lastAlert = [&] {
        TAlertSpec alert{};
        EXPECT_TRUE(fControl->GetLastAlert(&alert));
        return std::pair{std::u16string(alert.fTitle), std::u16string(alert.fMessage)};
    };
    const auto u16 = [](const std::string& text) { return NSTextPackage::UTF8ToUnicode(text); };
    const auto ReadFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // A file no one may write: the refusal is the one alert, its OK the answer given.
    fControl->ClearCallLog();
    fControl->ScriptAlert(1);
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/locked.akp").c_str(), &akp), kSkarvSuccess);
    EXPECT_EQ(alerts(), 1u) << CallLog();
    EXPECT_EQ(lastAlert().first, u"Couldn\u2019t export file \u201Clocked.akp\u201D!");
    EXPECT_EQ(lastAlert().second, u"You don\u2019t have permission to write to this folder or file.");
    EXPECT_FALSE(window->HasPendingExport());

    // A file there, Cancel (the alert's button 1): nothing pending, nothing written.
    fControl->ClearCallLog();
    fControl->ScriptAlert(1);
    EXPECT_NE(window->FileChosen(FileURL(folder + "/old.akp").c_str(), &akp), kSkarvSuccess);
    EXPECT_EQ(alerts(), 1u) << CallLog();
    EXPECT_EQ(lastAlert().first, u"\u201Cold.akp\u201D already exists.");
    EXPECT_EQ(lastAlert().second, u"A file of this name is already in \u201C" + u16(folder) +
                                      u"\u201D. Replacing it overwrites what it holds. Do you want to replace it?");
    EXPECT_FALSE(window->HasPendingExport());

    // A link to a file elsewhere names that file.
    fControl->ScriptAlert(1);
    EXPECT_NE(window->FileChosen(FileURL(folder + "/linked.mid").c_str(), &midi), kSkarvSuccess);
    EXPECT_EQ(lastAlert().first, u"\u201Clinked.mid\u201D already exists.");
    EXPECT_EQ(lastAlert().second, u"It is a link to \u201C" + u16(elsewhere) +
                                      u"/real.mid\u201D, where the export is written. Replacing it overwrites what "
                                      u"that file holds; the link stays as it is. Do you want to replace it?");
    EXPECT_EQ(ReadFile(elsewhere + "/real.mid"), "real");

    // A link on the way to the chosen name: the file is in the folder it leads to, which is named.
    fs::create_symlink(elsewhere, folder + "/via");
    fControl->ScriptAlert(1);
    EXPECT_NE(window->FileChosen(FileURL(folder + "/via/real.mid").c_str(), &midi), kSkarvSuccess);
    EXPECT_EQ(lastAlert().second, u"A file of this name is already in \u201C" + u16(fs::canonical(elsewhere).string()) +
                                      u"\u201D. Replacing it overwrites what it holds. Do you want to replace it?");

    // Replace: the MIDI file is written there at once, asked about once, the program waits for its
    // settings.
    fControl->ClearCallLog();
    fControl->ScriptAlert(2);
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/linked.mid").c_str(), &midi), kSkarvSuccess);
    EXPECT_EQ(alerts(), 1u) << CallLog();
    EXPECT_EQ(ReadFile(elsewhere + "/real.mid").substr(0, 4), "MThd");
    EXPECT_TRUE(fs::is_symlink(folder + "/linked.mid"));
    fControl->ScriptAlert(2);
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/old.akp").c_str(), &akp), kSkarvSuccess);
    EXPECT_TRUE(window->HasPendingExport());
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
    DialogKey(kKeyEscape);
    fControl->RunPending();
    EXPECT_FALSE(window->HasPendingExport());
    EXPECT_EQ(ReadFile(folder + "/old.akp"), "old");
    EXPECT_EQ(ReadFile(folder + "/locked.akp"), "locked");

    // Replace, then OK in the settings: the program is written with no second question.
    fControl->ClearCallLog();
    fControl->ScriptAlert(2);
    EXPECT_EQ(window->FileChosen(FileURL(folder + "/old.akp").c_str(), &akp), kSkarvSuccess);
    DialogKey(kKeyReturn);
    fControl->RunPending();
    EXPECT_FALSE(window->HasPendingExport());
    EXPECT_EQ(alerts(), 1u) << CallLog();
    EXPECT_EQ(ReadFile(folder + "/old.akp").substr(8, 4), "APRG");
}

TEST_F(Program, ASoundFontOfMoreSlicesThanKeysAsksAndCancelWritesNothing)
{
    CTavorinWindow* window = Open(MakeLoop("bank"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    NSDocumentUndoableAK::SetLoopLengthBars(document, 7);
    NSDocumentUndoableAK::AddSlicesAtSixteenths(document);
    ASSERT_EQ(document.GetExportItemCount(), 112u);
    TFileTypeDescription type{};
    std::copy_n(kSoundFontFileType.fExtensions, 1024, type.fExtensions);
    type.fTypeCode = kSoundFontFileType.fTypeCode;
    const std::string bank = Home() + "/bank.sf2";
    fControl->ScriptAlert(2); // Cancel, the second of the alert's buttons
    EXPECT_NE(window->FileChosen(FileURL(bank).c_str(), &type), kSkarvSuccess) << "the abort goes back to the dialog";
    TAlertSpec alert{};
    ASSERT_TRUE(fControl->GetLastAlert(&alert));
    const std::u16string message(alert.fMessage);
    EXPECT_NE(message.find(u"112 slices"), std::u16string::npos);
    EXPECT_NE(message.find(u"only use 92"), std::u16string::npos);
    EXPECT_FALSE(window->HasPendingExport());
    EXPECT_FALSE(fs::exists(bank));
}

TEST_F(Program, ResizingStoresTheSizeUnlessZoomedAndLaysOutAtLeastTheMinimum)
{
    CTavorinWindow* window = Open(MakeLoop("resize"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    fControl->UserResize(window->GetIWindow(), 900, 600);
    fControl->RunPending();
    EXPECT_EQ(document.GetWindowWidth(), 900u);
    EXPECT_EQ(document.GetWindowHeight(), 600u);
    fControl->UserResize(window->GetIWindow(), 500, 300);
    fControl->RunPending();
    const NSTrasko::CRect main = window->GetMainView()->GetBounds();
    EXPECT_GE(main.GetWidth(), 740.0f);
    // The toolbar strip takes the top of the minimum content, the display group the rest.
    ASSERT_NE(window->GetToolbar(), nullptr);
    EXPECT_GT(window->GetToolbar()->GetHeight(), 0.0f);
    EXPECT_EQ(main.top, window->GetToolbar()->GetHeight());
    EXPECT_GE(main.bottom, 490.0f);
    fControl->UserZoom(window->GetIWindow(), true);
    fControl->RunPending();
    EXPECT_TRUE(document.IsWindowZoomed());
    const uint32_t stored = document.GetWindowWidth();
    fControl->UserResize(window->GetIWindow(), 1200, 700);
    fControl->RunPending();
    EXPECT_EQ(document.GetWindowWidth(), stored);
}

using NSTestSupport::RunCommand;

std::string ClipboardBytes(ISkarv* skarv, const char16_t* format)
{
    uint64_t size = 0;
    if (skarv->GetClipboardBytes(format, nullptr, 0, &size) != kSkarvSuccess)
        return "(refused)";
    std::string bytes(size, '\0');
    EXPECT_EQ(skarv->GetClipboardBytes(format, bytes.data(), size, &size), kSkarvSuccess);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

TEST_F(Program, CopyLoopOffersTheLoopBetweenTheLocatorsAsMIDIAndWAVE)
{
    fApplication->OpenApplication(kLaunchPlain);
    ASSERT_EQ(GetTavorinWindows().size(), 1u);
    CMenuBar blank;
    GetTavorinWindows()[0]->UpdateMenus(&blank);
    EXPECT_FALSE(blank.Enabled(1, 50012)) << "nothing to copy in the blank window";

    const std::string loop = MakeLoop("copied");
    CTavorinWindow* window = Open(loop);
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    NSDocumentUndoableAK::SetLoopLengthBars(document, 1);
    NSDocumentUndoableAK::SetSensitivity(document, 60);
    NSDocumentUndoableAK::SetLoop(document, 1000, 100000);
    document.StopUndoMerging();
    const uint32_t items = document.GetExportItemCount();
    ASSERT_GT(items, 1u);
    CMenuBar menus;
    window->UpdateMenus(&menus);
    EXPECT_TRUE(menus.Enabled(1, 50012));
    EXPECT_EQ(menus.Text(1, 50012), u"_Copy Loop");

    const std::u16string undoStep = document.GetUndoStepName();
    EXPECT_TRUE(window->HandleCommand(TCommandEvent{kEventCommand, 50012, 0, 0}));
    EXPECT_EQ(document.GetUndoStepName(), undoStep) << "no undo step";
    uint32_t available = 0;
    ASSERT_EQ(fSkarv->GetClipboardData("MIDI", &available), kSkarvSuccess);
    EXPECT_EQ(available, 1u);
    ASSERT_EQ(fSkarv->GetClipboardData("VEK2", &available), kSkarvSuccess);
    EXPECT_EQ(available, 0u) << "only MIDI and WAVE are offered";

    // The WAVE data: the frames between the locators exactly, looped over all of them.
    const std::string wave = Home() + "/copied-clip.wav";
    const std::string waveBytes = ClipboardBytes(fSkarv, u"WAVE");
    WriteFile(wave, waveBytes);
    EXPECT_EQ(RunCommand("soxi -s '" + wave + "' 2>&1"), "99000\n");
    EXPECT_EQ(RunCommand("soxi -c '" + wave + "' 2>&1"), "2\n");
    EXPECT_EQ(RunCommand("soxi -r '" + wave + "' 2>&1"), "44100\n");
    EXPECT_EQ(RunCommand("soxi -b '" + wave + "' 2>&1"), "16\n");
    EXPECT_EQ(RunCommand("sox '" + wave + "' -t raw - | md5sum"),
              RunCommand("sox '" + loop + "' -t raw - trim 1000s 99000s | md5sum"));
    const std::string info = RunCommand("sndfile-info '" + wave + "' 2>&1");
    EXPECT_NE(info.find("Loop Count   : 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Start :     0  End : 98999"), std::string::npos) << info; // last frame of the loop
    // The tempo chunk holds the tempo of the loop between the locators, which the loop plays at (a
    // one-entry "TEMPOMAP" form: its tempo follows the form's head and the entry's position).
    const uint32_t own = document.GetOriginalTempo();
    EXPECT_NEAR(own, 106909u, 2u); // 4 beats in 99000 frames
    const size_t form = waveBytes.find("TEMPOMAP");
    ASSERT_NE(form, std::string::npos);
    ASSERT_GE(waveBytes.size(), form + 28);
    const auto byte = [&](size_t at) { return uint32_t(uint8_t(waveBytes[form + at])); };
    EXPECT_EQ(byte(24) << 24 | byte(25) << 16 | byte(26) << 8 | byte(27), own);

    // The MIDI data: one note a slice from key 36, named after the document.
    const std::string midi = Home() + "/copied-clip.mid";
    WriteFile(midi, ClipboardBytes(fSkarv, u"MIDI"));
    const std::string csv = RunCommand("midicsv '" + midi + "' 2>&1");
    EXPECT_NE(csv.find("Header, 1, 2, 960"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Title_t, \"copied\""), std::string::npos) << csv;
    EXPECT_NEAR(60e6 / NSTestSupport::NumberAfter(csv, "Tempo,"), own / 1000.0, 0.01) << csv;
    size_t notes = 0;
    for (size_t at = csv.find("Note_on_c"); at != std::string::npos; at = csv.find("Note_on_c", at + 1))
        ++notes;
    EXPECT_EQ(notes, 2 * size_t(items)) << "a note on and a note off (velocity 0) for each slice";
    for (uint32_t key = 36; key < 36 + items; ++key)
        EXPECT_NE(csv.find("Note_on_c, 0, " + std::to_string(key) + ", "), std::string::npos) << key;

    // Nothing sounds between the locators: the MIDI entry is there but empty, the WAVE data whole.
    NSDocumentUndoableAK::SelectAllSlices(document);
    NSDocumentUndoableAK::ToggleSilenceSelected(document);
    document.StopUndoMerging();
    ASSERT_EQ(document.GetExportItemCount(), 0u);
    EXPECT_TRUE(window->HandleCommand(TCommandEvent{kEventCommand, 50012, 0, 0}));
    ASSERT_EQ(fSkarv->GetClipboardData("MIDI", &available), kSkarvSuccess);
    EXPECT_EQ(available, 1u);
    EXPECT_EQ(ClipboardBytes(fSkarv, u"MIDI"), "");
    EXPECT_EQ(ClipboardBytes(fSkarv, u"WAVE"), waveBytes);
}

// Copy Loop's point of no return is where the clipboard takes the loop: a Cancel given just before it
// (queued, delivered by the point's own look at the stop) copies nothing and leaves the clipboard
// as it was; past it the stop is drawn disabled and a click on it changes nothing: the copy is whole.
TEST_F(Program, CopyLoopTakesTheStopUntilTheClipboardTakesTheLoop)
{
    CTavorinWindow* window = OpenSlicedLoop("copied-whole");
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    const std::string loop = Home() + "/copied-whole.wav";
    NSTrasko::CLengthyOperationUI ui(NSTindraSupport::GetTindra());
    const CStopLooks looks(*fControl, ui);
    ASSERT_TRUE(looks.Differ());
    CWatchedCommitServices services;
    NSTrasko::ILengthyOperationUI* previousUI = NSTrasko::InstallLengthyOperationUI(&ui);
    NSTrasko::IProgramServices* previousServices = NSTrasko::InstallProgramServices(&services);
    const std::string wave = Home() + "/copied-whole-clip.wav";
    const auto copy = [&](uint32_t left, uint32_t right) {
        NSDocumentUndoableAK::SetLoop(document, left, right);
        document.StopUndoMerging();
        EXPECT_TRUE(Command(window, 50012));
        WriteFile(wave, ClipboardBytes(fSkarv, u"WAVE"));
    };
    // The frames the copy holds, as sox reads them, and the loop's between the locators.
    const auto copied = [&] { return RunCommand("sox '" + wave + "' -t raw - 2>/dev/null | md5sum"); };
    const auto between = [&](uint32_t left, uint32_t right) {
        return RunCommand("sox '" + loop + "' -t raw - trim " + std::to_string(left) + "s " +
                          std::to_string(right - left) + "s 2>/dev/null | md5sum");
    };

    copy(1000, 100000);
    EXPECT_EQ(copied(), between(1000, 100000));
    const std::string waveBefore = ClipboardBytes(fSkarv, u"WAVE"), midiBefore = ClipboardBytes(fSkarv, u"MIDI");

    bool clicked = false;
    services.fHooks.fBeforeThePoint = [&] {
        QueueStopClick(*fControl);
        clicked = true;
    };
    copy(2000, 50000);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ClipboardBytes(fSkarv, u"WAVE") == waveBefore) << "the stopped copy changed the clipboard";
    EXPECT_TRUE(ClipboardBytes(fSkarv, u"MIDI") == midiBefore) << "the stopped copy changed the clipboard";
    EXPECT_EQ(TopProgressWindow(), nullptr);

    std::string atThePoint;
    bool stopTaken = true;
    services.fHooks.fBeforeThePoint = [] {};
    services.fHooks.fAtThePoint = [&] {
        atThePoint = looks();
        QueueStopClick(*fControl);
        fSkarv->PumpEvents();
        stopTaken = TopProgressWindow() && TopProgressWindow()->IsStopRequested();
    };
    copy(2000, 50000);
    EXPECT_EQ(atThePoint, "disabled");
    EXPECT_FALSE(stopTaken) << "the click past the point was taken";
    EXPECT_EQ(RunCommand("soxi -s '" + wave + "' 2>&1"), "48000\n");
    EXPECT_EQ(copied(), between(2000, 50000));
    EXPECT_NE(ClipboardBytes(fSkarv, u"MIDI"), "(refused)");
    EXPECT_EQ(TopProgressWindow(), nullptr);

    NSTrasko::InstallProgramServices(previousServices);
    NSTrasko::InstallLengthyOperationUI(previousUI);
}

// While a toolbar field (the Bars field or the tempo field) has the keyboard the Edit menu is the
// field's: its items follow the field's selection and the clipboard, Copy copies the field's text,
// and Ctrl+Z and Edit > Undo leave the document's steps alone; with the waveform focused it is the
// window's Copy Loop again.
TEST_F(Program, TheEditMenuServesTheToolbarFieldThatHasTheKeyboard)
{
    fApplication->OpenApplication(kLaunchPlain);
    CTavorinWindow* window = Open(MakeLoop("field-edit"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    NSDocumentUndoableAK::SetLoopLengthBars(document, 1);
    NSDocumentUndoableAK::TogglePreviewPlay(document); // the tempo field takes input
    document.StopUndoMerging();
    fControl->RunPending();
    IWindow* native = window->GetIWindow();
    // The Edit menu as it opens (Alt+E), closed again without a choice.
    auto editMenu = [&] { return OpenEditMenu(native); };
    const auto enabled = IsMenuItemEnabled;
    auto clipboardText = [&] {
        char16_t text[64] = {};
        uint32_t length = 0;
        fControl->GetClipboardText(text, 64, &length);
        return std::u16string(text, std::min<uint32_t>(length, 63));
    };
    const std::u16string undoStep = document.GetUndoStepName();
    ASSERT_TRUE(document.CanUndo());

    const struct
    {
        const char* fName;
        NSTindra::ITextFieldView& fField;
    } fields[] = {
        {"the Bars field", window->GetToolbar()->GetTopToolbar().GetBarsTextEdit()},
        {"the tempo field", window->GetToolbar()->GetSecondToolbar().GetPreviewTempoTextEdit()},
    };
    std::vector<std::u16string> texts;
    for (const auto& f : fields) {
        SCOPED_TRACE(f.fName);
        NSTindra::ITextFieldView& field = f.fField;
        texts.push_back(NSTindraSupport::GetTextFieldText(field));
        const NSTindra::SFrame frame = NSTindraSupport::GetTextFieldState(field).frame;
        fControl->MouseDown(native, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        fControl->MouseUp(native, (frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        fControl->RunPending();
        uint32_t focused = 0;
        field.HasFocus(&focused);
        ASSERT_EQ(focused, 1u);
        const std::u16string text = NSTindraSupport::GetTextFieldText(field);
        ASSERT_GE(text.size(), 1u);
        const uint32_t length = uint32_t(text.size());
        fControl->SetClipboardText(u"99");

        // A part: all but the last character, or the one character of a one-character text.
        const uint32_t part = length >= 2 ? length - 1 : length;
        struct Case
        {
            const char* fWhat;
            uint32_t fStart, fEnd;
            bool fCopy, fSelectAll;
        };
        std::vector<Case> cases = {
            {"all of it selected, as the click left it", 0, length, true, false},
            {"only the caret", length, length, false, true},
        };
        if (part < length)
            cases.push_back({"a part selected", 0, part, true, true});
        for (const auto& c : cases) {
            SCOPED_TRACE(c.fWhat);
            NSTindra::STextFieldState state = NSTindraSupport::GetTextFieldState(field);
            state.selectionStart = c.fStart;
            state.selectionEnd = c.fEnd;
            NSTindraSupport::SetTextFieldState(field, state, true);
            const std::vector<TMenuItem> items = editMenu();
            EXPECT_EQ(enabled(items, 50011), c.fCopy) << "Cut";
            EXPECT_EQ(enabled(items, 50012), c.fCopy) << "Copy";
            EXPECT_TRUE(enabled(items, 50013)) << "Paste: the clipboard holds text";
            EXPECT_EQ(enabled(items, 50015), c.fSelectAll) << "Select All";
            EXPECT_EQ(NSSkarvUtils::GetMenuItemText(items[NSSkarvUtils::FindMenuItem(items, 50012)]), u"_Copy");
        }

        // Edit > Copy with a part selected: that text, not the loop.
        NSTindra::STextFieldState state = NSTindraSupport::GetTextFieldState(field);
        state.selectionStart = 0;
        state.selectionEnd = part;
        NSTindraSupport::SetTextFieldState(field, state, true);
        fControl->ChooseMenuCommand(native, 50012);
        fControl->RunPending();
        EXPECT_EQ(clipboardText(), text.substr(0, part));
        uint32_t available = 0;
        ASSERT_EQ(fSkarv->GetClipboardData("MIDI", &available), kSkarvSuccess);
        EXPECT_EQ(available, 0u) << "the loop was copied";

        // Ctrl+Z and Edit > Undo are the field's: the document keeps its steps.
        Key(window, 'z', kModifierControl);
        fControl->ChooseMenuCommand(native, 50009);
        fControl->RunPending();
        EXPECT_EQ(document.GetUndoStepName(), undoStep);
        EXPECT_TRUE(document.IsPreviewOn());
        EXPECT_FALSE(document.CanRedo());
        field.HasFocus(&focused);
        EXPECT_EQ(focused, 1u) << "the field kept the keyboard";
    }

    // The waveform has the keyboard: Copy is the window's Copy Loop.
    window->FocusMainView();
    fControl->RunPending();
    const std::vector<TMenuItem> items = editMenu();
    ASSERT_TRUE(enabled(items, 50012));
    EXPECT_EQ(NSSkarvUtils::GetMenuItemText(items[NSSkarvUtils::FindMenuItem(items, 50012)]), u"_Copy Loop");
    fControl->ChooseMenuCommand(native, 50012);
    fControl->RunPending();
    uint32_t available = 0;
    ASSERT_EQ(fSkarv->GetClipboardData("MIDI", &available), kSkarvSuccess);
    EXPECT_EQ(available, 1u);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(NSTindraSupport::GetTextFieldText(fields[i].fField), texts[i]) << fields[i].fName;
}

// Whichever control has the keyboard (the Sens fader after the user moved it, a knob, a check
// button, a button group, a popup, a push button, an up-down button) the Edit menu is the
// document's: Undo and Redo name their steps, Copy is Copy Loop, and Ctrl+Z, Ctrl+Y and Edit > Undo
// reach the document while the control keeps the keyboard. Only a text field serves the Edit menu
// itself (the test above).
TEST_F(Program, TheEditMenuAndItsKeysReachTheDocumentWhicheverControlHasTheKeyboard)
{
    fApplication->OpenApplication(kLaunchPlain);
    CTavorinWindow* window = Open(MakeLoop("control-edit"));
    ASSERT_NE(window, nullptr);
    CTavorinDocument& document = window->GetDocument();
    IWindow* native = window->GetIWindow();
    CWinTopToolBar& top = window->GetToolbar()->GetTopToolbar();
    CSecondToolBar& second = window->GetToolbar()->GetSecondToolbar();
    NSTindra::ISliderView& fader = second.GetSensitivityFader();
    // A push button and an up-down button of the widget library, as a toolbar or dialog makes them.
    IView* content = window->GetContentView()->GetIView();
    std::shared_ptr<NSTindra::IPushButtonView> push;
    NSTindraSupport::CreatePushButtonView(push, content, nullptr, NSTrasko::CRect(600, 300, 680, 324), u"Push", nullptr,
                                          u"", 0, 0, 0, NSTindra::kSizeScaled, NSTindra::kPushNative, "push");
    std::shared_ptr<NSTindra::IUpDownButtonView> upDown;
    NSTindraSupport::CreateUpDownButtonView(upDown, content, NSTrasko::CRect(700, 300, 716, 324), nullptr, 0, 0,
                                            "upDown");
    ASSERT_TRUE(push && upDown);
    fControl->RunPending();

    auto editMenu = [&] { return OpenEditMenu(native); };
    const auto enabled = IsMenuItemEnabled;
    auto text = [](const std::vector<TMenuItem>& items, uint32_t command) {
        const uint32_t at = NSSkarvUtils::FindMenuItem(items, command);
        return at == NSSkarvUtils::kNoMenuItem ? std::u16string() : NSSkarvUtils::GetMenuItemText(items[at]);
    };
    auto focusView = [&] {
        IView* focus = nullptr;
        native->GetFocusView(&focus);
        return focus;
    };
    auto take = [](uint32_t code) { ASSERT_EQ(code, NSTindra::kTindraSuccess); };

    // The user moves the Sens fader from 0: a click on its channel pages it on and it keeps the
    // keyboard, as the drag leaves it.
    ASSERT_EQ(document.GetSensitivity(), 0);
    const NSTindra::SFrame frame = NSTindraSupport::GetSliderState(fader).frame;
    const int32_t x = frame.left + (frame.right - frame.left) * 3 / 4, y = (frame.top + frame.bottom) / 2;
    fControl->MouseDown(native, x, y);
    fControl->MouseUp(native, x, y);
    fControl->RunPending();
    const int32_t moved = document.GetSensitivity();
    ASSERT_GT(moved, 0);
    ASSERT_FALSE(window->IsMainViewFocused());
    IView* faderView = focusView();

    const struct
    {
        const char* fWhat;
        std::function<void()> fTakeKeyboard;
    } cases[] = {
        {"the Sens fader the user moved", [&] { native->SetFocusView(faderView); }},
        {"a knob", [&] { second.GetPitchKnob().MakeFocus(); }},
        {"a check button", [&] { take(top.GetPreviewPlayButton().TakeFocus()); }},
        {"a button group", [&] { take(top.GetToolsButtonGroup().TakeFocus()); }},
        {"a popup button", [&] { take(top.GetRulerUnitsPopup().TakeFocus()); }},
        {"a push button", [&] { take(push->TakeFocus()); }},
        {"an up-down button", [&] { take(upDown->TakeFocus()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fWhat);
        c.fTakeKeyboard();
        fControl->RunPending();
        IView* focus = focusView();
        ASSERT_NE(focus, nullptr);
        ASSERT_FALSE(window->IsMainViewFocused());

        std::vector<TMenuItem> items = editMenu();
        EXPECT_TRUE(enabled(items, 50009)) << "Undo";
        EXPECT_EQ(text(items, 50009), u"Undo Change Sensitivity");
        EXPECT_FALSE(enabled(items, 50010)) << "Redo";
        EXPECT_TRUE(enabled(items, 50012)) << "Copy";
        EXPECT_EQ(text(items, 50012), u"_Copy Loop");
        EXPECT_FALSE(enabled(items, 50011)) << "Cut";
        EXPECT_FALSE(enabled(items, 50013)) << "Paste";
        EXPECT_TRUE(enabled(items, 50015)) << "Select All";

        // Ctrl+Z, then Ctrl+Y, then Edit > Undo and Edit > Redo: each reaches the document.
        Key(window, 'z', kModifierControl);
        EXPECT_EQ(document.GetSensitivity(), 0);
        items = editMenu();
        EXPECT_TRUE(enabled(items, 50010)) << "Redo";
        EXPECT_EQ(text(items, 50010), u"Redo Change Sensitivity");
        Key(window, 'y', kModifierControl);
        EXPECT_EQ(document.GetSensitivity(), moved);
        fControl->ChooseMenuCommand(native, 50009);
        fControl->RunPending();
        EXPECT_EQ(document.GetSensitivity(), 0);
        fControl->ChooseMenuCommand(native, 50010);
        fControl->RunPending();
        EXPECT_EQ(document.GetSensitivity(), moved);
        EXPECT_EQ(focusView(), focus) << "the control kept the keyboard";
    }
    push.reset();
    upDown.reset();
}

TEST(CopyLoopClipboard, TheSupplierAnswersByExactNameAndItsReadersGuardTheirData)
{
    using namespace NSDocumentAK;
    auto midi = std::make_shared<NSTrasko::COwnedMemoryMedia>(int64_t(4), reinterpret_cast<const uint8_t*>("MThd"));
    auto wave = std::make_shared<NSTrasko::COwnedMemoryMedia>(int64_t(4), reinterpret_cast<const uint8_t*>("RIFF"));
    std::unique_ptr<IClipboardSupplier> supplier(new (Skarv_New(sizeof(CLoopDataSupplier)))
                                                     CLoopDataSupplier(midi, wave, nullptr));
    const struct
    {
        const char16_t* fName;
        uint32_t fResult;
        bool fReader;
        bool fValid;
        const char* fBytes;
    } cases[] = {
        {u"MIDI", kSkarvSuccess, true, true, "MThd"},   {u"WAVE", kSkarvSuccess, true, true, "RIFF"},
        {u"VEK2", kSkarvSuccess, true, false, ""},      {u"wave", kSkarvLogicError, false, false, ""},
        {u"WAVE2", kSkarvLogicError, false, false, ""}, {u"", kSkarvLogicError, false, false, ""},
        {nullptr, kSkarvLogicError, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fName ? std::string(c.fName, c.fName + std::char_traits<char16_t>::length(c.fName)) : "null");
        uint32_t result = 0;
        std::unique_ptr<IData> data(supplier->GetData(c.fName, &result));
        EXPECT_EQ(result, c.fResult);
        ASSERT_EQ(data != nullptr, c.fReader);
        if (!data)
            continue;
        EXPECT_EQ(data->IsValid(), c.fValid);
        uint64_t size = 99;
        char bytes[8] = {};
        if (c.fValid) {
            ASSERT_EQ(data->GetSize(&size), kSkarvSuccess);
            ASSERT_EQ(size, 4u);
            ASSERT_EQ(data->Read(0, 4, bytes), kSkarvSuccess);
            EXPECT_EQ(std::string(bytes, 4), c.fBytes);
            EXPECT_NE(data->Read(2, 4, bytes), kSkarvSuccess) << "past the end";
        } else {
            EXPECT_NE(data->GetSize(&size), kSkarvSuccess);
            EXPECT_EQ(size, 99u) << "not written";
            EXPECT_NE(data->Read(0, 1, bytes), kSkarvSuccess);
        }
    }
    // A reader shares its data and outlives the supplier.
    uint32_t result = 0;
    std::unique_ptr<IData> reader(supplier->GetData(u"WAVE", &result));
    supplier.reset();
    wave.reset();
    char bytes[4] = {};
    ASSERT_EQ(reader->Read(0, 4, bytes), kSkarvSuccess);
    EXPECT_EQ(std::string(bytes, 4), "RIFF");
}

TEST(ProgramTables, ErrorAlertsByClassAndTarget)
{
    using namespace NSCorvel;
    const NSCorvel::TObjectTypeTable types = GetObjectTypeTable();
    NSCorvel::SetApplicationObjectTypes(types.fNames, types.fCount);
    const auto with = [](const std::exception& exception, const char* type) -> std::optional<int32_t> {
        try {
            ThrowWithObjectType(exception, type);
        } catch (const std::exception& thrown) {
            return ChooseErrorAlert(&thrown);
        }
        return -1;
    };
    EXPECT_EQ(ChooseErrorAlert(nullptr), 2300);
    EXPECT_EQ(with(XAbort("a"), nullptr), std::nullopt);
    EXPECT_EQ(with(XSilentAbort("a"), nullptr), std::nullopt);
    EXPECT_EQ(with(XNotFound("a"), "audio_driver"), 1110);
    EXPECT_EQ(with(XNotFound("a"), nullptr), 20);
    EXPECT_EQ(with(XOpen("a"), "help_window"), 22);
    EXPECT_EQ(with(XOpen("a"), "file"), 2300);
    EXPECT_EQ(with(XOutOfSpace("a"), "disk"), 3);
    EXPECT_EQ(with(XOutOfSpace("a"), "memory"), 2300);
    EXPECT_EQ(with(XFormatViolation("a"), nullptr), 6);
    EXPECT_EQ(with(XRead("a"), nullptr), 8);
    EXPECT_EQ(with(XWrite("a"), nullptr), 9);
    EXPECT_EQ(with(XTimeout("a"), "undo_step"), 2306);
    EXPECT_EQ(with(XTimeout("a"), nullptr), 2300);
    const std::bad_alloc memory;
    EXPECT_EQ(ChooseErrorAlert(&memory), 0);
    const std::invalid_argument argument("a");
    EXPECT_EQ(ChooseErrorAlert(&argument), 2300);
    EXPECT_EQ(GetObjectTypeTable().fCount, 12u);
    EXPECT_STREQ(GetObjectTypeTable().fNames[9].GetName(), "audio_driver");
}

// A folder handle that counts its deletions.
class CCountedFolder final : public NSArkel::IDirSpec
{
public:
    explicit CCountedFolder(int& deleted) : fDeleted(deleted) {}
    ~CCountedFolder() override { ++fDeleted; }
    int GetName(char16_t* name) const override
    {
        name[0] = 0;
        return NSArkel::kArkelSuccess;
    }
    IDirSpec* Clone(int* result) const override
    {
        *result = NSArkel::kArkelLogicError;
        return nullptr;
    }
    int IsEqual(const IDirSpec*, int* equal) const override
    {
        *equal = 0;
        return NSArkel::kArkelSuccess;
    }
    bool IsValid() const override { return true; }

private:
    int& fDeleted;
};

// The program's folder is asked with the result preset to the file library's logic-error code:
// a library that hands out nothing and sets no result fails as a logic error; a folder handed out
// with a failing result is released before the failure is thrown, one handed out with success is
// the answer.
TEST(ProgramEntry, TheProgramFolderIsAskedWithTheResultPresetToALogicError)
{
    EXPECT_THROW(GetProgramFolder([](char16_t*, int*) -> NSArkel::IDirSpec* { return nullptr; }), std::logic_error);

    int deleted = 0;
    EXPECT_THROW(GetProgramFolder([&](char16_t*, int* result) -> NSArkel::IDirSpec* {
                     *result = NSArkel::kArkelNotFound;
                     return new CCountedFolder(deleted);
                 }),
                 NSCorvel::XNotFound);
    EXPECT_EQ(deleted, 1);

    NSArkel::IDirSpec* given = nullptr;
    {
        const NSArkelSupport::TDirSpecPtr folder = GetProgramFolder([&](char16_t* path, int* result) {
            EXPECT_EQ(path[0], 0);
            *result = NSArkel::kArkelSuccess;
            return given = new CCountedFolder(deleted);
        });
        EXPECT_EQ(folder.get(), given);
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(ProgramEntry, TheRunRecordHoldsEachTextCutAt255UnitsAndZerosElsewhere)
{
    const std::u16string longText(300, u'x');
    auto record = std::make_unique<TRunRecord>();
    std::memset(record.get(), 0xAB, sizeof(TRunRecord));
    FillRunRecord(*record, longText, u"Tavorin", std::u16string(255, u'a'));
    const auto text = [](const char16_t* field) { return std::u16string(field, std::find(field, field + 256, 0)); };
    EXPECT_EQ(text(record->fMakerName), std::u16string(255, u'x'));
    EXPECT_EQ(record->fMakerName[255], 0);
    EXPECT_EQ(text(record->fApplicationName), u"Tavorin");
    EXPECT_TRUE(std::all_of(record->fApplicationName + 7, record->fApplicationName + 256,
                            [](char16_t unit) { return unit == 0; }));
    EXPECT_EQ(text(record->fAboutText), std::u16string(255, u'a'));
    EXPECT_EQ(record->fAboutText[255], 0);
    EXPECT_TRUE(std::all_of(std::begin(record->fReserved), std::end(record->fReserved),
                            [](uint8_t byte) { return byte == 0; }));
}

// A run behaviour that counts its deletions and asks the library to quit as soon as it starts.
class CCountedRun final : public ISkarvRunBehavior
{
public:
    CCountedRun(int& deleted, ISkarv* skarv) : fDeleted(deleted), fSkarv(skarv) {}
    ~CCountedRun() override { ++fDeleted; }
    uint32_t Startup() override { return fSkarv->Quit(); }
    uint32_t Shutdown() override { return kSkarvSuccess; }
    uint32_t QuitRequested() override { return kSkarvSuccess; }
    uint32_t OpenApplication(int32_t) override { return kSkarvSuccess; }
    uint32_t OpenDocuments(const char* const*, uint32_t) override { return kSkarvSuccess; }
    uint32_t Reserved5() override { return kSkarvSuccess; }
    uint32_t UpdateMenus(IMenu*) override { return kSkarvSuccess; }
    uint32_t DoCommand(const TCommandEvent*, uint32_t* handled) override
    {
        *handled = 0;
        return kSkarvSuccess;
    }
    uint32_t GetCommandStatus(uint32_t, uint32_t*) override { return kSkarvSuccess; }
    uint32_t Idle(uint64_t*) override { return kSkarvSuccess; }
    uint32_t BeginDraw(IDrawTools*) override { return kSkarvSuccess; }
    uint32_t EndDraw(IDrawTools*) override { return kSkarvSuccess; }
    uint32_t ActivationChanged(uint32_t) override { return kSkarvSuccess; }
    uint32_t SystemSettingsChanged() override { return kSkarvSuccess; }
    uint32_t Reserved14() override { return kSkarvSuccess; }
    uint32_t Reserved15() override { return kSkarvSuccess; }
    uint32_t PostedMessage(int32_t, uint64_t) override { return kSkarvSuccess; }
    void ReportResult(uint32_t) override {}

private:
    int& fDeleted;
    ISkarv* fSkarv;
};

using ProgramEntryRun = NSGlueTest::CGlueTest;

// A run the library refuses deletes the application object once and throws the library's code
// (the unsupported interface: the entry's "requires" message); after a run that went through the
// library has deleted it and the entry does not again.
TEST_F(ProgramEntryRun, AFailedRunDeletesTheApplicationObjectOnce)
{
    auto record = std::make_unique<TRunRecord>();
    FillRunRecord(*record, u"Maker", u"Tavorin", u"About");
    int deleted = 0;
    fControl->FailNext("Run", kSkarvUnsupportedInterface);
    try {
        RunApplication(*fSkarv, NSSkarvTest::NewOwned<CCountedRun>(deleted, fSkarv), *record);
        ADD_FAILURE() << "a failed run throws";
    } catch (const std::exception& exception) {
        EXPECT_EQ(ChooseFatalMessage(&exception).fText, "Tavorin requires Windows XP in order to run.");
    }
    EXPECT_EQ(deleted, 1);

    deleted = 0;
    EXPECT_NO_THROW(RunApplication(*fSkarv, NSSkarvTest::NewOwned<CCountedRun>(deleted, fSkarv), *record));
    EXPECT_EQ(deleted, 1);
}

TEST(ProgramTables, FatalMessagesOfTheEntry)
{
    using namespace NSCorvel;
    try {
        ThrowWithObjectType(XUnsupportedFormat("a"), "api");
    } catch (const std::exception& exception) {
        const TFatalMessage message = ChooseFatalMessage(&exception);
        EXPECT_EQ(message.fText, "Tavorin requires Windows XP in order to run.");
        EXPECT_EQ(message.fDetails, "Please upgrade your operating system.");
    }
    const XAbort abort("a");
    EXPECT_TRUE(ChooseFatalMessage(&abort).fText.empty());
    const XOpen open("a");
    EXPECT_EQ(ChooseFatalMessage(&open).fText, "Tavorin cannot run because of an unexpected error.");
    EXPECT_EQ(MakeFatalCaption(u"Tav\u00f6rin"), "Tav_rin");
}

} // namespace
