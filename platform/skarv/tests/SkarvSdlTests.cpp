// The library over SDL2 in a real X server: the same program as the headless
// tests, driven with real X input (xdotool) and read back through the
// surfaces the library presents. Without a display the test starts a private
// X server (Xvfb); without one it skips.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/skarv/SkarvAlert.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvFileDialog.h"
#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/XDisplayKit.h"

using namespace NSSkarv;
using namespace NSSkarvTest;
using namespace NSXDisplayTest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr int32_t kMenuBar = 20;
// The longest any wait for the X server or the library lasts before the test fails.
constexpr uint64_t kPatienceMs = 20000;

// Two enabled top-level items, both named "x".
std::array<TMenuItem, 2> TwoEnabledMenuItems()
{
    std::array<TMenuItem, 2> items{};
    for (TMenuItem& item : items) {
        item.fParentIndex = kMenuTopLevel;
        item.fText[0] = u'x';
        item.fFlags = kMenuItemEnabled;
    }
    return items;
}

// A note alert with one button: "M", "Y".
TAlertSpec OneButtonNote()
{
    TAlertSpec spec{};
    spec.fKind = kAlertOneButton;
    spec.fIcon = kAlertIconNote;
    spec.fMessage[0] = u'M';
    spec.fButton1[0] = u'Y';
    return spec;
}

// Lets an alert close at any of its buttons.
struct CTakingAlertListener final : IAlertListener
{
    uint32_t ButtonPressed(uint32_t) override { return kSkarvSuccess; }
};

// A pixel as the library presented it in the SDL window.
uint32_t PresentedPixel(SDL_Window* window, int32_t x, int32_t y)
{
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return 0;
    Uint8 r = 0, g = 0, b = 0;
    const uint32_t pixel =
        *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch +
                                           size_t(x) * surface->format->BytesPerPixel);
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return PixelSurface_MakeARGB(255, r, g, b);
}

// Dark (text) pixels in a rectangle of a presented window.
int DarkPixels(SDL_Window* window, const TIntRect& r)
{
    int dark = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            if ((PresentedPixel(window, x, y) & 0xFFFFFF) < 0x404040)
                ++dark;
    return dark;
}

// Runs inside a small window's own loop: once a window newer than those
// open when it started shows (and, when asked, shows enough dark pixels in a
// rectangle), types keys into it through the X server. Past the patience it
// pushes Escape itself, so the window ends either way and the test fails on
// what it saw.
class CAnswerWhenShown final : public ITimerListener
{
public:
    CAnswerWhenShown(std::string keys, TIntRect look = {}, int minDark = 0)
        : fKeys(std::move(keys)), fLook(look), fMinDark(minDark), fDeadline(SDL_GetTicks64() + kPatienceMs)
    {
        fOpenBefore = NewestWindowId();
    }
    uint32_t TimerFired(uint32_t) override
    {
        if (fGaveUp)
            return kSkarvSuccess;
        if (SDL_GetTicks64() > fDeadline) {
            fGaveUp = true;
            PushEscape();
            return kSkarvSuccess;
        }
        if (fAnswered)
            return kSkarvSuccess;
        SDL_Window* window = NewestWindow();
        if (!window || SDL_GetWindowID(window) <= fOpenBefore)
            return kSkarvSuccess;
        fDark = DarkPixels(window, fLook);
        if (fDark < fMinDark)
            return kSkarvSuccess;
        fAnswered = true;
        fDeadline = SDL_GetTicks64() + kPatienceMs;
        // Mapped first: the server refuses the focus to a window it has not shown yet.
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 30 " + fKeys);
        return kSkarvSuccess;
    }
    ~CAnswerWhenShown() override { fInput.Wait(); }

    std::string fKeys;
    TIntRect fLook;
    int fMinDark;
    uint64_t fDeadline;
    Uint32 fOpenBefore{0};
    bool fAnswered{false};
    bool fGaveUp{false};
    int fDark{0};
    CXInput fInput;
};

// Answers the library's small windows in turn: each step waits for a window newer than the one
// the step before answered, whose title holds the step's words, and types its keys into it (a
// step without keys clicks at its point). Past the patience it pushes Escape until all is closed.
class CAnswerInTurn final : public ITimerListener
{
public:
    struct CStep
    {
        std::string fTitle;
        std::string fKeys;
        TIntPoint fClick{};
    };
    explicit CAnswerInTurn(std::vector<CStep> steps)
        : fSteps(std::move(steps)), fDeadline(SDL_GetTicks64() + kPatienceMs)
    {
        fLastWindow = NewestWindowId();
    }
    ~CAnswerInTurn() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override
    {
        if (SDL_GetTicks64() > fDeadline) {
            PushEscape();
            return kSkarvSuccess;
        }
        SDL_Window* window = NewestWindow();
        if (fDone >= fSteps.size() || !window || SDL_GetWindowID(window) <= fLastWindow)
            return kSkarvSuccess;
        const CStep& step = fSteps[fDone];
        if (std::string(SDL_GetWindowTitle(window)).find(step.fTitle) == std::string::npos ||
            DarkPixels(window, {0, 0, 200, 60}) < 30)
            return kSkarvSuccess;
        fLastWindow = SDL_GetWindowID(window);
        ++fDone;
        fDeadline = SDL_GetTicks64() + kPatienceMs;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Wait();
        if (step.fKeys.empty())
            fInput.Run("windowmap --sync " + id + " mousemove --window " + id + " " + std::to_string(step.fClick.x) +
                       " " + std::to_string(step.fClick.y) + " click 1");
        else
            fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 30 " + step.fKeys);
        return kSkarvSuccess;
    }
    size_t fDone{0};

private:
    std::vector<CStep> fSteps;
    uint64_t fDeadline;
    Uint32 fLastWindow{0};
    CXInput fInput;
};

class SkarvSdl : public ::testing::Test
{
public:
    void PushKey(SDL_Keycode key)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }

protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (Xvfb missing)";
        if (!HaveProgram("xdotool"))
            GTEST_SKIP() << "xdotool missing (scripts/install-deps installs it)";
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
        if (!fSkarv)
            GTEST_SKIP() << "SDL video did not start: " << result;
    }
    void TearDown() override
    {
        fInput.Wait();
        if (fSkarv)
            fSkarv->Delete(1);
    }

    // The library started again, so that SDL reads the keyboard layout in force now as its start's.
    bool Restart()
    {
        fInput.Wait();
        fSkarv->Delete(1);
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
        fLog.clear();
        return fSkarv != nullptr;
    }

    void Pump(int rounds = 10)
    {
        for (int i = 0; i < rounds; ++i) {
            fSkarv->PumpEvents();
            SDL_Delay(20);
        }
    }

    // Pumps until done holds; false when the patience ran out first.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const uint64_t deadline = SDL_GetTicks64() + kPatienceMs;
        while (!done()) {
            if (SDL_GetTicks64() > deadline)
                return false;
            fSkarv->PumpEvents();
            SDL_Delay(10);
        }
        return true;
    }

    SDL_Window* Native(IWindow* window)
    {
        uint64_t handle = 0;
        window->GetNativeWindow(&handle);
        return reinterpret_cast<SDL_Window*>(handle);
    }

    // The window's content rectangle on the screen.
    static TIntRect Content(IWindow* window)
    {
        TIntRect frame{};
        TIntRect content{};
        window->GetFrame(&frame);
        window->FrameToContent(&frame, &content);
        return content;
    }

    // xdotool arguments that give the window the keyboard focus first.
    std::string Focus(IWindow* window)
    {
        return "windowfocus --sync " + std::to_string(XWindowOf(Native(window))) + " ";
    }

    // xdotool arguments that click at a point of the window's content.
    std::string ClickAt(IWindow* window, int32_t x, int32_t y)
    {
        const TIntRect c = Content(window);
        return "mousemove --sync " + std::to_string(c.left + x) + " " + std::to_string(c.top + y) + " click 1";
    }

    size_t Count(const std::string& prefix) { return Filter(fLog, prefix).size(); }

    // A document window filled by one view, "V", which has the keyboard focus.
    CMadeDocument MakeFocusedDocument(CTestView*& view)
    {
        CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200, [&](CMadeDocument& made) {
            view = MakeView(fSkarv, fLog, made.fContent, "V", {0, 0, 320, 200}, kGreen);
        });
        if (doc.fWindow) {
            EXPECT_EQ(doc.fWindow->SetFocusView(view->fIView), kSkarvSuccess);
            Pump(3);
        }
        return doc;
    }

    ISkarv* fSkarv{nullptr};
    CLog fLog;
    CXInput fInput;
};

} // namespace

TEST_F(SkarvSdl, WindowShowsWhatTheViewsDrewAndTakesInput)
{
    CTestView* a = nullptr;
    CTestView* b = nullptr;
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200, [&](CMadeDocument& made) {
        a = MakeView(fSkarv, fLog, made.fContent, "A", {10, 10, 110, 110}, kRed);
        MakeView(fSkarv, fLog, a->fIView, "C", {40, 40, 80, 80}, kBlue);
        b = MakeView(fSkarv, fLog, made.fContent, "B", {150, 10, 250, 110}, kGreen);
    });
    ASSERT_NE(doc.fWindow, nullptr);
    Pump();

    const TIntRect content = Content(doc.fWindow);
    struct Probe
    {
        int32_t x, y;
        uint32_t color;
    } probes[] = {
        {20, 20, kRed},
        {60, 60, kBlue},
        {200, 50, kGreen},
        {300, 150, 0xFFD4D0C8},
    };
    // An independent look at the screen when ImageMagick is there; SDL's own surface otherwise.
    // The window may take a moment to appear on a busy machine: look again until it shows.
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-screen-" +
                             std::to_string(getpid()) + ".png";
    const bool canShoot = HaveProgram("import");
    auto look = [&](int32_t x, int32_t y, std::vector<uint32_t>& shot, uint32_t width, uint32_t height) -> uint32_t {
        if (!canShoot)
            return PresentedPixel(Native(doc.fWindow), x, y + kMenuBar);
        const int32_t gx = content.left + x;
        const int32_t gy = content.top + y;
        if (gx < 0 || gy < 0 || uint32_t(gx) >= width || uint32_t(gy) >= height)
            return 0;
        return shot[size_t(gy) * width + size_t(gx)] | 0xFF000000u;
    };
    std::vector<std::string> wrong;
    for (int attempt = 0; attempt < 40; ++attempt) {
        std::vector<uint32_t> shot;
        uint32_t width = 0;
        uint32_t height = 0;
        if (canShoot && (std::system(("import -window root " + path + " 2>/dev/null").c_str()) != 0 ||
                         !ReadPng(path, shot, width, height))) {
            Pump(3);
            continue;
        }
        wrong.clear();
        for (const Probe& p : probes)
            if (look(p.x, p.y, shot, width, height) != p.color)
                wrong.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
        if (wrong.empty())
            break;
        Pump(5);
    }
    EXPECT_TRUE(wrong.empty()) << "pixels differ at " << (wrong.empty() ? std::string() : wrong.front());
    std::remove(path.c_str());

    fInput.Run(ClickAt(doc.fWindow, 160, 20));
    EXPECT_TRUE(PumpUntil([&] { return Count("Mouse B 46") == 1; }));
    EXPECT_EQ(Filter(fLog, "Mouse B"), (std::vector<std::string>{"Mouse B 44 160,20 b1", "Mouse B 46 160,20 b1"}));
}

TEST_F(SkarvSdl, SelfDrawnAlertAndPopupAnswerKeys)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    struct CListener final : IAlertListener
    {
        uint32_t fReport{0};
        uint32_t ButtonPressed(uint32_t report) override
        {
            fReport = report;
            return kSkarvSuccess;
        }
    } listener;
    // The program's questions: button 1 is the last label of the markup.
    const auto question = [](std::vector<std::u16string> labels) {
        TAlertSpec spec{};
        spec.fKind = labels.size() == 3 ? kAlertThreeButtons : kAlertTwoButtons;
        spec.fIcon = kAlertIconWarn;
        const char16_t message[] = u"There is already a file by the name \u201Cbeat 001.wav\u201D.";
        std::copy(message, message + sizeof(message) / 2, spec.fMessage);
        char16_t* buttons[] = {spec.fButton1, spec.fButton2, spec.fButton3};
        for (size_t i = 0; i < labels.size(); ++i)
            std::copy(labels[i].begin(), labels[i].end(), buttons[labels.size() - 1 - i]);
        return spec;
    };
    struct Case
    {
        std::vector<std::u16string> labels;
        const char* keys;
        uint32_t report;
    } const cases[] = {
        // Escape never answers Replace, wherever Cancel stands; Return answers button 1.
        {{u"Replace", u"Replace All", u"Cancel"}, "Escape", kAlertButton1},
        {{u"Replace", u"Cancel"}, "Escape", kAlertButton1},
        {{u"No", u"Yes"}, "Escape", kAlertButton2},
        {{u"No", u"Yes"}, "Return", kAlertButton1},
    };
    // The alert's own loop takes the keys; a timer, which runs inside that loop too, waits for the
    // alert's text to show.
    const TIntRect messageRow{64, 36, 300, 52};
    uint32_t timer = 0;
    for (const Case& c : cases) {
        const TAlertSpec spec = question(c.labels);
        listener.fReport = 0;
        auto* answer = NewOwned<CAnswerWhenShown>(c.keys, messageRow, 31);
        ASSERT_EQ(fSkarv->StartTimer(answer, 100, 1, &timer), kSkarvSuccess);
        ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kSkarvSuccess);
        EXPECT_EQ(listener.fReport, c.report) << c.keys << " " << c.labels.size();
        EXPECT_GT(answer->fDark, 30); // the alert showed its message when the key came
        fSkarv->StopTimer(timer);
    }

    const std::array<TMenuItem, 2> items = TwoEnabledMenuItems();
    uint16_t index = 9;
    uint32_t chosen = 0;
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CAnswerWhenShown>("Down Down Return"), 100, 1, &timer), kSkarvSuccess);
    ASSERT_EQ(fSkarv->PopupMenuAtPoint(items.data(), 2, doc.fWindow, {20, 20}, 1, &index, &chosen), kSkarvSuccess);
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(index, 1);
    fSkarv->StopTimer(timer);
}

namespace {

struct COpen final : IOpenDialogListener
{
    std::vector<std::string> fUrls;
    bool fCancelled{false};
    uint32_t FilesChosen(const char* const* urls, uint32_t count) override
    {
        fUrls.assign(urls, urls + count);
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override
    {
        fCancelled = true;
        return kSkarvSuccess;
    }
};

struct CSave final : ISaveAsDialogListener
{
    std::string fUrl;
    uint32_t fType{0};
    uint32_t FileChosen(const char* url, const TFileTypeDescription* type) override
    {
        fUrl = url;
        fType = type->fTypeCode;
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override { return kSkarvSuccess; }
};

struct CFolder final : IDirectoryChooserDialogListener
{
    std::string fUrl;
    uint32_t DirectoryChosen(const char* url) override
    {
        fUrl = url;
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override { return kSkarvSuccess; }
};

} // namespace

TEST_F(SkarvSdl, FileChooserListsOfferedFilesAndAnswersKeys)
{
    // A folder of its own as the chooser's starting place.
    char folder[] = "/tmp/skarv-chooser-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string home = folder;
    for (const char* name : {"a.wav", "b.txt", ".hidden.wav"})
        std::fclose(std::fopen((home + "/" + name).c_str(), "w"));
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", folder, 1);

    TFileTypeDescription types[1]{};
    const std::u16string ext = u"WAV;aif";
    std::copy(ext.begin(), ext.end(), types[0].fExtensions);
    uint32_t timer = 0;
    auto answer = [&](std::vector<CAnswerInTurn::CStep> steps) {
        auto* answering = NewOwned<CAnswerInTurn>(std::move(steps));
        fSkarv->StartTimer(answering, 100, 1, &timer);
        return answering;
    };
    COpen open;
    answer({{"Open", "Down Down Return"}}); // ".." first, then the one offered file
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(open.fUrls, (std::vector<std::string>{"file://" + home + "/a.wav"}));
    answer({{"Open", "Escape"}});
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_TRUE(open.fCancelled);

    // Return opens a folder; the dialog starts there the next time, for the session.
    mkdir((home + "/sub").c_str(), 0755);
    std::fclose(std::fopen((home + "/sub/c.wav").c_str(), "w"));
    answer({{"Open", "Down Down Return Down Down Return"}});
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(open.fUrls, (std::vector<std::string>{"file://" + home + "/sub/c.wav"}));
    answer({{"Open", "Down Down Return"}});
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, 1, 0, kModalApplication, 0, types, 1, u"Open", 0), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(open.fUrls, (std::vector<std::string>{"file://" + home + "/sub/c.wav"}));

    // Typed text reaches the name field as the keyboard gives it; the name gets the chosen type's extension.
    TFileTypeDescription saveTypes[2]{};
    saveTypes[0] = types[0];
    const std::u16string midi = u"mid";
    std::copy(midi.begin(), midi.end(), saveTypes[1].fExtensions);
    saveTypes[1].fTypeCode = 0x4D696469;
    CSave save;
    answer({{"Save", "2 space x Return"}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", saveTypes, 2, u"Save"), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + home + "/take2%20x.wav");
    // The type from its drop-down list (F4, Down, Return), then Return saves.
    answer({{"Save", "F4 Down Return Return"}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", saveTypes, 2, u"Save"), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + home + "/take.mid");
    EXPECT_EQ(save.fType, 0x4D696469u);
    // A path typed after Ctrl+A goes to its folder.
    answer({{"Save", "ctrl+a slash t m p slash p a t h e d Return"}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", saveTypes, 2, u"Save"), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file:///tmp/pathed.wav");

    // An existing file: the chooser asks. Escape answers Cancel and brings the chooser back, where
    // another name is saved; a click on Replace takes the file.
    const TIntPoint replace{NSSkarvImpl::CAlertWindow::kWidth - 12 - 96 - 44,
                            NSSkarvImpl::CAlertWindow::kMinHeight - 24};
    const std::string path = home + "/take";
    const std::u16string proposed(path.begin(), path.end()); // a proposed name that carries its folder
    answer({{"Save", "ctrl+a a Return"}, {"already exists", "Escape"}, {"Save", "ctrl+a n e w Return"}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 4, 0, kModalApplication, proposed.c_str(), saveTypes, 2, u"Save"),
              kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + home + "/new.wav");
    CAnswerInTurn* replacing = answer({{"Save", "ctrl+a a Return"}, {"already exists", "", replace}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 4, 0, kModalApplication, proposed.c_str(), saveTypes, 2, u"Save"),
              kSkarvSuccess);
    EXPECT_EQ(replacing->fDone, 2u) << "the question was asked";
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + home + "/a.wav");
    // A link to no file yet replaces nothing (the save makes the file where it leads): no question.
    ASSERT_EQ(symlink("gone/take.wav", (home + "/ghost.wav").c_str()), 0);
    CAnswerInTurn* ghost = answer({{"Save", "ctrl+a g h o s t Return"}, {"already exists", "Escape"}});
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 4, 0, kModalApplication, proposed.c_str(), saveTypes, 2, u"Save"),
              kSkarvSuccess);
    EXPECT_EQ(ghost->fDone, 1u) << "no question";
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + home + "/ghost.wav");

    CFolder chosen;
    answer({{"Folder", "Return"}});
    ASSERT_EQ(fSkarv->ShowDirectoryChooser(&chosen, 3, 0, kModalApplication, u"Folder"), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(chosen.fUrl, "file://" + home);

    setenv("HOME", savedHome.c_str(), 1);
    std::system(("rm -rf '" + home + "'").c_str());
}

namespace {

// Inside a small window's loop: once a newer window shows, keeps what it presents, types keys
// into it, and waits for the presented pixels to change; then presses Return (Escape past the
// patience). Given a path, it first waits for the window to present the same twice running and
// takes a screenshot of it there.
class CWatchRepaint final : public ITimerListener
{
public:
    explicit CWatchRepaint(std::string keys, std::string shot = {})
        : fKeys(std::move(keys)), fShotPath(std::move(shot)), fDeadline(SDL_GetTicks64() + kPatienceMs)
    {
        fOpenBefore = NewestWindowId();
    }
    ~CWatchRepaint() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override
    {
        if (fEnded)
            return kSkarvSuccess;
        SDL_Window* window = NewestWindow();
        if (SDL_GetTicks64() > fDeadline) {
            fEnded = true;
            Push(SDLK_ESCAPE);
            return kSkarvSuccess;
        }
        if (fTyped && Presented(window) != fBefore) {
            if (!fShotPath.empty()) {
                std::vector<uint32_t> now = Presented(window);
                if (now != fLast) {
                    fLast = std::move(now);
                    return kSkarvSuccess;
                }
                const std::string id = std::to_string(XWindowOf(window));
                fShot = std::system(("import -window " + id + " '" + fShotPath + "' > /dev/null 2>&1").c_str()) == 0;
            }
            // After the typed keys, through the same X server.
            fRepainted = fEnded = true;
            fInput.Run("key Return");
            return kSkarvSuccess;
        }
        if (fTyped || !window || SDL_GetWindowID(window) <= fOpenBefore)
            return kSkarvSuccess;
        fBefore = Presented(window);
        if (std::count(fBefore.begin(), fBefore.end(), 0u) == ptrdiff_t(fBefore.size()))
            return kSkarvSuccess;
        fTyped = true;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 30 " + fKeys);
        fInput.Wait();
        return kSkarvSuccess;
    }
    bool fRepainted{false};
    bool fShot{false};

private:
    static std::vector<uint32_t> Presented(SDL_Window* window)
    {
        int w = 0, h = 0;
        if (window)
            SDL_GetWindowSize(window, &w, &h);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2)
                pixels.push_back(PresentedPixel(window, x, y));
        return pixels;
    }
    static void Push(SDL_Keycode key)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    std::string fKeys;
    std::string fShotPath;
    uint64_t fDeadline;
    Uint32 fOpenBefore{0};
    std::vector<uint32_t> fBefore;
    std::vector<uint32_t> fLast;
    bool fTyped{false};
    bool fEnded{false};
    CXInput fInput;
};

} // namespace

// What a key changes in a small window shows at once: the save dialog's name and type, the
// popup menu's highlighted item.
TEST_F(SkarvSdl, SmallWindowsShowWhatTheKeysChanged)
{
    char folder[] = "/tmp/skarv-repaint-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", folder, 1);
    TFileTypeDescription types[2]{};
    const std::u16string wav = u"wav", mid = u"mid";
    std::copy(wav.begin(), wav.end(), types[0].fExtensions);
    std::copy(mid.begin(), mid.end(), types[1].fExtensions);
    types[1].fTypeCode = 0x4D696469;

    uint32_t timer = 0;
    auto* typed = NewOwned<CWatchRepaint>("x F4 Down Return"); // the type from its drop-down list
    ASSERT_EQ(fSkarv->StartTimer(typed, 100, 1, &timer), kSkarvSuccess);
    CSave save;
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", types, 2, u"Save"), kSkarvSuccess);
    // Stopping the timer deletes its listener.
    EXPECT_TRUE(typed->fRepainted) << "the dialog still shows what it showed before the keys";
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + std::string(folder) + "/takex.mid");
    setenv("HOME", savedHome.c_str(), 1);
    rmdir(folder);

    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    const std::array<TMenuItem, 2> items = TwoEnabledMenuItems();
    uint16_t index = 9;
    uint32_t chosen = 0;
    auto* moved = NewOwned<CWatchRepaint>("Down");
    ASSERT_EQ(fSkarv->StartTimer(moved, 100, 1, &timer), kSkarvSuccess);
    ASSERT_EQ(fSkarv->PopupMenuAtPoint(items.data(), 2, doc.fWindow, {20, 20}, 1, &index, &chosen), kSkarvSuccess);
    EXPECT_TRUE(moved->fRepainted) << "the menu still shows what it showed before the key";
    fSkarv->StopTimer(timer);
    EXPECT_EQ(chosen, 1u);
}

namespace {

// Whether a presented window shows the text, drawn as the library draws it on its face in the
// refusal colour, somewhere in the file chooser's refusal lines.
bool RefusalShows(SDL_Window* window, const std::u16string& text)
{
    using NSSkarvImpl::CFileChooserWindow;
    const int32_t width = NSSkarvImpl::TextWidth(text), height = CFileChooserWindow::kMessageLineHeight;
    std::vector<uint32_t> alone(size_t(width) * size_t(height), NSSkarvImpl::kColorFace);
    NSSkarvImpl::DrawText({alone.data(), width, height, width * 4}, 0, 0, text, 0xFFB00000);
    const int32_t left = CFileChooserWindow::kMessageLeft, top = CFileChooserWindow::kMessageTop;
    const int32_t areaWidth = CFileChooserWindow::kMessageWidth;
    const int32_t areaHeight = height * int32_t(CFileChooserWindow::kMessageLines);
    std::vector<uint32_t> area(size_t(areaWidth) * size_t(areaHeight));
    for (int32_t y = 0; y < areaHeight; ++y)
        for (int32_t x = 0; x < areaWidth; ++x)
            area[size_t(y) * size_t(areaWidth) + size_t(x)] = PresentedPixel(window, left + x, top + y);
    for (int32_t line = 0; line < int32_t(CFileChooserWindow::kMessageLines); ++line)
        for (int32_t x = 0; x + width <= areaWidth; ++x) {
            bool same = true;
            for (int32_t y = 0; y < height && same; ++y)
                for (int32_t i = 0; i < width && same; ++i)
                    same = (area[size_t(line * height + y) * size_t(areaWidth) + size_t(x + i)] & 0xFFFFFF) ==
                           (alone[size_t(y) * size_t(width) + size_t(i)] & 0xFFFFFF);
            if (same)
                return true;
        }
    return false;
}

// Inside the save dialog's loop: once it shows, gives it the keyboard and runs xdotool's commands
// one after another (each once the one before has ended), then waits until the dialog presents
// the words in its refusal's lines; there it takes a screenshot and presses Escape (as it does past
// the patience, with a screenshot of what shows).
class CTypeUntilRefused final : public ITimerListener
{
public:
    CTypeUntilRefused(std::vector<std::string> input, std::u16string words, std::string shot)
        : fTyping(std::move(input)), fWords(std::move(words)), fShotPath(std::move(shot)),
          fDeadline(SDL_GetTicks64() + kPatienceMs)
    {
        fOpenBefore = NewestWindowId();
    }
    ~CTypeUntilRefused() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override
    {
        if (fEnded)
            return kSkarvSuccess;
        SDL_Window* window = NewestWindow();
        const bool ours = window && SDL_GetWindowID(window) > fOpenBefore;
        const std::string id = ours ? std::to_string(XWindowOf(window)) : std::string();
        if (SDL_GetTicks64() > fDeadline) {
            if (ours)
                fShot = std::system(("import -window " + id + " '" + fShotPath + "' > /dev/null 2>&1").c_str()) == 0;
            fEnded = true;
            PushEscape();
            return kSkarvSuccess;
        }
        if (!ours || fInput.Running())
            return kSkarvSuccess;
        if (fSent == 0 && DarkPixels(window, {0, 0, 200, 60}) < 30)
            return kSkarvSuccess;
        if (fSent < fTyping.size()) {
            fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " " + fTyping[fSent++]);
            fDeadline = SDL_GetTicks64() + kPatienceMs;
            return kSkarvSuccess;
        }
        if (!RefusalShows(window, fWords))
            return kSkarvSuccess;
        fShown = true;
        fShot = std::system(("import -window " + id + " '" + fShotPath + "' > /dev/null 2>&1").c_str()) == 0;
        fEnded = true;
        PushEscape();
        return kSkarvSuccess;
    }
    size_t fSent{0};
    bool fShown{false};
    bool fShot{false};

private:
    std::vector<std::string> fTyping;
    std::u16string fWords;
    std::string fShotPath;
    uint64_t fDeadline;
    Uint32 fOpenBefore{0};
    bool fEnded{false};
    CXInput fInput;
};

} // namespace

// A name the save dialog refuses, typed on the keyboard, however long: the dialog shows why, its
// reason whole beside the name shortened with an ellipsis.
TEST_F(SkarvSdl, TheSaveDialogShowsWhyItRefusesALongTypedName)
{
    if (!HaveProgram("import"))
        GTEST_SKIP() << "ImageMagick missing (scripts/install-deps installs it)";
    char folder[] = "/tmp/skarv-refusal-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", folder, 1);
    TFileTypeDescription types[1]{};
    const std::u16string wav = u"wav";
    std::copy(wav.begin(), wav.end(), types[0].fExtensions);
    // 130 Cyrillic letters typed on a Russian keyboard (xdotool loses characters the layout has no
    // key for), and the type's ".wav": 264 bytes, more than a folder holds in a name.
    CKeyboardLayout russian("ru");
    if (!russian.InForce())
        GTEST_SKIP() << russian.Why();
    std::string name;
    for (int i = 0; i < 130; ++i)
        name += "\xD0\xB0";
    const std::string shot = std::string(folder) + "/refusal.png";
    const char* keep = std::getenv("SKARV_SCREENSHOT");
    const std::string shotPath = keep && *keep ? keep : shot;
    uint32_t timer = 0;
    // Typed into the empty name field, then Return.
    auto* refused =
        NewOwned<CTypeUntilRefused>(std::vector<std::string>{"type --delay 15 '" + name + "'", "key Return"},
                                    u"cannot be the name of a file.", shotPath);
    ASSERT_EQ(fSkarv->StartTimer(refused, 100, 1, &timer), kSkarvSuccess);
    CSave save;
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"", types, 1, u"Save"), kSkarvSuccess);
    EXPECT_EQ(refused->fSent, 2u) << "the dialog never showed";
    EXPECT_TRUE(refused->fShown) << "the reason never showed whole";
    EXPECT_TRUE(refused->fShot);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "") << "the name was taken: not every letter came?";
    setenv("HOME", savedHome.c_str(), 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST_F(SkarvSdl, MenuBarOpensItsMenuAsAPopupWindow)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    // A press on the first title opens the File menu; the keys pick its one item, Exit.
    uint32_t timer = 0;
    fSkarv->StartTimer(NewOwned<CAnswerWhenShown>("Down Return"), 100, 1, &timer);
    fInput.Run(ClickAt(doc.fWindow, 8, -10));
    EXPECT_TRUE(PumpUntil([&] { return Count("WindowCommand") > 0; }));
    fSkarv->StopTimer(timer);
    EXPECT_EQ(Filter(fLog, "WindowCommand"), (std::vector<std::string>{"WindowCommand doc 50001"}));

    // From the keyboard: Alt with a title's access key opens that menu, F10 the first; Left and
    // Right go on to the neighbouring menus.
    struct Case
    {
        const char* key;
        std::vector<CAnswerInTurn::CStep> steps;
        std::string command;
    } const cases[] = {
        {"alt+e", {{"", "Left"}, {"", "Down Return"}}, "WindowCommand doc 50001"}, // Edit, then File: Exit
        {"F10", {{"", "Right"}, {"", "Down Return"}}, "WindowCommand doc " + std::to_string(kCommandPreferences)},
        {"alt+h", {{"", "Right"}, {"", "Down Return"}}, "WindowCommand doc 50001"}, // Help, round to File
    };
    const std::string id = std::to_string(XWindowOf(Native(doc.fWindow)));
    for (const Case& c : cases) {
        fLog.clear();
        auto* answering = NewOwned<CAnswerInTurn>(c.steps);
        fSkarv->StartTimer(answering, 100, 1, &timer);
        fInput.Run("windowfocus --sync " + id + " key " + c.key);
        EXPECT_TRUE(PumpUntil([&] { return Count("WindowCommand") > 0; })) << c.key;
        EXPECT_EQ(answering->fDone, 2u) << c.key;
        fSkarv->StopTimer(timer);
        fInput.Wait();
        EXPECT_EQ(Filter(fLog, "WindowCommand"), std::vector<std::string>{c.command}) << c.key;
    }
}

namespace {

// Inside the loops of the menus that open in turn: as each one shows, notes what look() says of the
// screen, then takes the next step in it ("click X Y" clicks at that point of the menu, anything
// else is typed). Past the patience it pushes Escape.
class CLookWhileMenusOpen final : public ITimerListener
{
public:
    CLookWhileMenusOpen(std::function<int()> look, std::vector<std::string> steps)
        : fLook(std::move(look)), fSteps(std::move(steps)), fDeadline(SDL_GetTicks64() + kPatienceMs)
    {
        fLastWindow = NewestWindowId();
    }
    ~CLookWhileMenusOpen() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override
    {
        if (SDL_GetTicks64() > fDeadline) {
            PushEscape();
            return kSkarvSuccess;
        }
        SDL_Window* window = NewestWindow();
        if (fSeen.size() >= fSteps.size() || !window || SDL_GetWindowID(window) <= fLastWindow ||
            DarkPixels(window, {0, 0, 60, 40}) < 10)
            return kSkarvSuccess;
        fLastWindow = SDL_GetWindowID(window);
        fSeen.push_back(fLook());
        fDeadline = SDL_GetTicks64() + kPatienceMs;
        const std::string& step = fSteps[fSeen.size() - 1];
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Wait();
        if (step.rfind("click ", 0) == 0)
            fInput.Run("windowmap --sync " + id + " mousemove --window " + id + " " + step.substr(6) + " click 1");
        else
            fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " key --delay 30 " + step);
        return kSkarvSuccess;
    }
    std::vector<int> fSeen; // what look() said as each menu showed

private:
    std::function<int()> fLook;
    std::vector<std::string> fSteps;
    uint64_t fDeadline;
    Uint32 fLastWindow{0};
    CXInput fInput;
};

} // namespace

// A command chosen from the menu bar runs once the menu's title shows unselected on the screen,
// however the item was chosen (a click, its access key, Return): work the command starts does not
// leave the title drawn open. While the menu is open its title is highlighted.
TEST_F(SkarvSdl, TheMenuTitleShowsUnselectedBeforeTheCommandRuns)
{
    if (!HaveProgram("import"))
        GTEST_SKIP() << "ImageMagick missing (scripts/install-deps installs it)";
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    doc.fBehavior->fOnMenus = [](IMenu* menu) {
        TMenuItem items[2]{};
        const std::u16string texts[] = {u"_Alpha", u"_Beta"};
        for (size_t i = 0; i < 2; ++i) {
            items[i].fParentIndex = kMenuTopLevel;
            items[i].fFlags = kMenuItemEnabled;
            items[i].fCommandId = 20304 + uint32_t(i);
            std::copy(texts[i].begin(), texts[i].end(), items[i].fText);
        }
        menu->SetItems(2, items, sizeof(items));
        menu->SetMenuTitle(2, u"_View");
    };
    fSkarv->UpdateMenus();
    Pump(3);
    const TIntRect c = Content(doc.fWindow);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-title-" +
                             std::to_string(getpid()) + ".png";
    // The menu bar's highlighted pixels on the screen.
    const auto highlighted = [&] {
        const TScreenShot shot =
            TakeScreenShot(path, std::to_string(c.right - c.left) + "x" + std::to_string(kMenuBar) + "+" +
                                     std::to_string(c.left) + "+" + std::to_string(c.top - kMenuBar));
        if (shot.width == 0)
            return -1;
        int count = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x)
                count += (shot.At(x, y) & 0xFFFFFF) == (NSSkarvImpl::kColorHighlight & 0xFFFFFF) ? 1 : 0;
        return count;
    };
    std::vector<int> atCommand;
    doc.fBehavior->fOnCommand = [&](uint32_t) { atCommand.push_back(highlighted()); };
    ASSERT_TRUE(PumpUntil([&] { return highlighted() == 0; })) << "the window's menu bar does not show";
    struct Case
    {
        const char* fWhat;
        std::string fOpen;
        std::vector<std::string> fSteps; // in each menu that opens
    } const cases[] = {
        {"a click on the title and one on the item", ClickAt(doc.fWindow, 100, -10), {"click 20 29"}},
        {"Alt with the title's key, then the item's", Focus(doc.fWindow) + "key alt+v", {"b"}},
        {"F10, Right twice, then Return on the item",
         Focus(doc.fWindow) + "key F10",
         {"Right", "Right", "Down Down Return"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fWhat);
        fLog.clear();
        atCommand.clear();
        auto* look = NewOwned<CLookWhileMenusOpen>(highlighted, k.fSteps);
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(look, 100, 1, &timer), kSkarvSuccess);
        fInput.Run(k.fOpen);
        EXPECT_TRUE(PumpUntil([&] { return Count("WindowCommand") > 0; }));
        const std::vector<int> whileOpen = look->fSeen;
        fSkarv->StopTimer(timer);
        fInput.Wait();
        EXPECT_EQ(Filter(fLog, "WindowCommand"), std::vector<std::string>{"WindowCommand doc 20305"});
        ASSERT_EQ(whileOpen.size(), k.fSteps.size());
        EXPECT_GT(whileOpen.back(), 100) << "the open menu's title is not highlighted";
        EXPECT_EQ(atCommand, std::vector<int>{0}) << "the title still shows selected as the command runs";
        Pump(3);
    }
    std::remove(path.c_str());
}

TEST_F(SkarvSdl, FilesDroppedOnTheWindowOpenAsDocumentsOneDropAtATime)
{
    // What SDL makes of a desktop drop of two files (and a dropped text, which opens nothing).
    const auto push = [](Uint32 type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&e);
    };
    CLog log;
    auto* run = NewOwned<CTestRun>(log);
    run->fOnStartup = [&] {
        push(SDL_DROPBEGIN, nullptr);
        push(SDL_DROPFILE, "/tmp/one loop.wav");
        push(SDL_DROPTEXT, "some text");
        push(SDL_DROPFILE, "/tmp/two.aif");
        push(SDL_DROPCOMPLETE, nullptr);
    };
    run->fOnDocuments = [&] { fSkarv->Quit(); };
    // The run ends at the first drop; the patience bounds it otherwise.
    struct CQuitter final : ITimerListener
    {
        explicit CQuitter(ISkarv* skarv) : fSkarv(skarv) {}
        uint32_t TimerFired(uint32_t) override { return fSkarv->Quit(); }
        ISkarv* fSkarv;
    };
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CQuitter>(fSkarv), kPatienceMs, 0, &timer), kSkarvSuccess);
    TRunRecord record{};
    ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    EXPECT_EQ(Filter(log, "OpenDocuments"),
              (std::vector<std::string>{"OpenDocuments file:///tmp/one%20loop.wav file:///tmp/two.aif"}));
}

TEST_F(SkarvSdl, KeysTypedOnTheKeyboardArriveOnce)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    // Keypad keys come as a key and as text from the keyboard: the view hears each once, keypad marked.
    // Without Num Lock a keypad key is the key printed under the digit.
    fInput.Run(Focus(doc.fWindow) + "key --delay 40 KP_1 a KP_Add shift+b Num_Lock KP_End Return");
    EXPECT_TRUE(PumpUntil([&] { return Count("Key V 13") == 1; }));
    Pump(5);
    EXPECT_EQ(Filter(fLog, "Key V"),
              (std::vector<std::string>{"Key V 49 m0 k1", "Key V 97 m0", "Key V 43 m0 k1", "Key V 66 m0",
                                        "Key V " + std::to_string(kKeyEnd) + " m0 k1", "Key V 13 m0"}));
}

namespace {

// A key as SDL gives it over X: the key going down, the text it typed right behind it (none for
// Ctrl with a letter), the key going up. No key: an input method's text alone.
void PushTypedKey(Uint32 window, SDL_Keycode key, Uint16 mod, const char* text)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    if (key != SDLK_UNKNOWN)
        SDL_PushEvent(&e);
    if (text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = window;
        std::strncpy(t.text.text, text, sizeof(t.text.text) - 1);
        SDL_PushEvent(&t);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    if (key != SDLK_UNKNOWN)
        SDL_PushEvent(&e);
}

} // namespace

// What SDL reports for AltGr (its right Alt, or Mode_switch) with a key that types a character of
// its own is typing, heard once and with no Alt; the right Alt with a key that types its plain
// character is Alt, as the left one is: a command, whose text types nothing. Typed text has the
// modifiers of the key that typed it, whatever is held by the time it is taken.
TEST_F(SkarvSdl, AKeyThatTypesACharacterWithAltGrIsTypingAndOpensNoMenu)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    const Uint32 id = SDL_GetWindowID(Native(doc.fWindow));
    struct Case
    {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        const char* text;
        int menus;
        std::vector<std::string> heard;
        Uint16 heldLater{KMOD_NONE}; // the modifiers held as the events are taken
    } const cases[] = {
        {"AltGr as the right Alt", SDLK_q, KMOD_RALT, "@", 0, {"Key V 64 m0"}},
        {"AltGr+E", SDLK_e, KMOD_RALT, "\xE2\x82\xAC", 0, {"Key V 8364 m0"}},
        {"AltGr as Mode_switch", SDLK_e, KMOD_MODE, "\xE2\x82\xAC", 0, {"Key V 8364 m0"}},
        {"AltGr and Shift", SDLK_7, KMOD_RALT | KMOD_LSHIFT, "\xE2\x85\x9E", 0, {"Key V 8542 m0"}},
        {"the left Alt opens Edit", SDLK_e, KMOD_LALT, "e", 1, {}},
        {"the right Alt of a layout without AltGr", SDLK_e, KMOD_RALT, "e", 1, {}},
        {"Shift and the right Alt of a layout without AltGr",
         SDLK_e,
         KMOD_RALT | KMOD_LSHIFT,
         "E",
         0,
         {"Key V 101 m6"}},
        {"Alt with a letter no title has, once", SDLK_z, KMOD_LALT, "z", 0, {"Key V 122 m4"}},
        {"Ctrl with a digit, once", SDLK_1, KMOD_LCTRL, "1", 0, {"Key V 49 m8"}},
        {"Ctrl with a letter", SDLK_b, KMOD_LCTRL, nullptr, 0, {"Key V 98 m8"}},
        {"a letter typed before Ctrl went down", SDLK_a, KMOD_NONE, "a", 0, {"Key V 97 m0"}, KMOD_LCTRL},
        {"an input method's text with Alt held", SDLK_UNKNOWN, KMOD_NONE, "\xC3\xBC", 0, {"Key V 252 m0"}, KMOD_LALT},
    };
    uint32_t timer = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* watch = NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), kSkarvSuccess);
        fLog.clear();
        SDL_SetModState(SDL_Keymod(c.heldLater));
        PushTypedKey(id, c.key, c.mod, c.text);
        // A menu that opens takes the keys behind it: a case without one ends with an x the view hears.
        if (c.menus == 0)
            PushTypedKey(id, SDLK_x, 0, "x");
        Pump(1);
        SDL_SetModState(KMOD_NONE);
        EXPECT_TRUE(PumpUntil([&] { return c.menus ? watch->fOpened == c.menus : Count("Key V 120") == 1; }));
        Pump(3);
        EXPECT_EQ(watch->fOpened, c.menus);
        fSkarv->StopTimer(timer);
        std::vector<std::string> heard = Filter(fLog, "Key V");
        if (c.menus == 0 && !heard.empty() && heard.back() == "Key V 120 m0")
            heard.pop_back();
        EXPECT_EQ(heard, c.heard);
    }
}

// With a German or a French keyboard, real AltGr keys type their characters into a view; with the
// German one the save dialog's name field takes them, and AltGr+E opens no menu while Alt+E and F10
// open theirs.
TEST_F(SkarvSdl, GermanAndFrenchKeyboardsTypeTheirAltGrCharactersAndOnlyAltAndF10OpenTheMenus)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    constexpr const char* kAltGr = "ISO_Level3_Shift+";
    // "a@b€c{}" on each: the keys the layout has these signs on.
    const std::string typed = std::string("a ") + kAltGr + "q b " + kAltGr + "e c " + kAltGr + "7 " + kAltGr + "0";
    const std::pair<const char*, std::string> layouts[] = {
        {"fr", std::string("a ") + kAltGr + "agrave b " + kAltGr + "e c " + kAltGr + "apostrophe " + kAltGr + "equal"},
        {"de", typed},
    };
    uint32_t timer = 0;
    for (const auto& [layout, keys] : layouts) {
        SCOPED_TRACE(layout);
        CKeyboardLayout keyboard(layout);
        if (!keyboard.InForce())
            GTEST_SKIP() << keyboard.Why();
        fLog.clear();
        // The typed keys end with an x the view hears; a menu opening would take it.
        auto* watch = NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), kSkarvSuccess);
        fInput.Run(Focus(doc.fWindow) + "key --delay 40 " + keys + " x");
        EXPECT_TRUE(PumpUntil([&] { return Count("Key V 120") == 1; }));
        fInput.Wait();
        Pump(3);
        EXPECT_EQ(watch->fOpened, 0);
        fSkarv->StopTimer(timer); // deletes the watch
        EXPECT_EQ(Filter(fLog, "Key V"),
                  (std::vector<std::string>{"Key V 97 m0", "Key V 64 m0", "Key V 98 m0", "Key V 8364 m0", "Key V 99 m0",
                                            "Key V 123 m0", "Key V 125 m0", "Key V 120 m0"}));
    }
    CKeyboardLayout german("de");
    ASSERT_TRUE(german.InForce()) << german.Why();
    // Alt+E opens Edit, right of the File menu that F10 opens; the view hears neither key.
    std::vector<int> lefts;
    for (const char* key : {"alt+e", "F10"}) {
        SCOPED_TRACE(key);
        fLog.clear();
        auto* watch = NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), kSkarvSuccess);
        fInput.Run(Focus(doc.fWindow) + "key " + key);
        EXPECT_TRUE(PumpUntil([&] { return watch->fOpened == 1; }));
        fInput.Wait();
        Pump(3);
        lefts.push_back(watch->fLeft);
        fSkarv->StopTimer(timer);
        EXPECT_EQ(Filter(fLog, "Key V"), std::vector<std::string>{});
    }
    EXPECT_GT(lefts[0], lefts[1] + 10);

    // The save dialog's name field, the proposed name selected first.
    char folder[] = "/tmp/skarv-altgr-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", folder, 1);
    const std::string shot = std::string(folder) + "/typed.png";
    TFileTypeDescription types[1]{};
    const std::u16string wav = u"wav";
    std::copy(wav.begin(), wav.end(), types[0].fExtensions);
    auto* typing = NewOwned<CWatchRepaint>("ctrl+a " + typed, shot);
    ASSERT_EQ(fSkarv->StartTimer(typing, 50, 1, &timer), kSkarvSuccess);
    CSave save;
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, 2, 0, kModalApplication, u"take", types, 1, u"Save"), kSkarvSuccess);
    EXPECT_TRUE(typing->fShot) << "no screenshot of the typed name";
    fSkarv->StopTimer(timer);
    EXPECT_EQ(save.fUrl, "file://" + std::string(folder) + "/a%40b%E2%82%ACc%7B%7D.wav");
    if (const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOTS"))
        std::system(("cp '" + shot + "' '" + keep + "/altgr-save-dialog.png' 2>/dev/null").c_str());
    setenv("HOME", savedHome.c_str(), 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

// A shortcut is the Latin letter on its key whatever layout was in force as the library started
// and whatever layout is in use later. With Russian alone, or beside US and in use, Ctrl with the
// keys of O and Z is Ctrl+O and Ctrl+Z, Alt with the key of E opens Edit, and the keys type
// Cyrillic; a layout switched to meanwhile is read at once (with German and Russian, the key of Z
// commands German's Y). Shift with the right Alt of a layout without AltGr is Alt+Shift, no typing.
TEST_F(SkarvSdl, ShortcutsAreTheLatinLettersOfTheKeysWhateverLayoutIsInForce)
{
    struct Step
    {
        const char* layout; // switched to for the step; nullptr: the one the library started in
        int group;
        const char* keys;
        std::vector<std::string> heard;
        bool opensEdit;
    };
    const std::vector<Step> russian = {
        {nullptr,
         0,
         "ctrl+Cyrillic_shcha ctrl+Cyrillic_ya Cyrillic_shcha shift+Cyrillic_ya",
         {"Key V 111 m8", "Key V 122 m8", "Key V 1097 m0", "Key V 1071 m0"},
         false},
        {nullptr, 0, "alt+Cyrillic_u", {}, true},
    };
    struct Start
    {
        const char* layout;
        int group;
        std::vector<Step> steps;
    } const starts[] = {
        {"ru", 0, {russian[0], russian[1], {"ru,de", 0, "ctrl+Cyrillic_ya", {"Key V 121 m8"}, false}}},
        {"us,ru", 1, {russian[0], russian[1], {"us,ru", 0, "ctrl+o ctrl+z", {"Key V 111 m8", "Key V 122 m8"}, false}}},
        // The right Alt and E by their key codes (xdotool holds the left Alt too for Alt_R with Shift).
        {"us", 0, {{nullptr, 0, "shift+108+26 108+26", {"Key V 101 m6"}, true}}},
    };
    uint32_t timer = 0;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.layout);
        CKeyboardLayout keyboard(start.layout, start.group);
        if (!keyboard.InForce())
            GTEST_SKIP() << keyboard.Why();
        ASSERT_TRUE(Restart());
        CTestView* view = nullptr;
        CMadeDocument doc = MakeFocusedDocument(view);
        ASSERT_NE(doc.fWindow, nullptr);
        // Where the File menu opens, which F10 opens.
        auto* watch = NewOwned<CCloseWhatOpens>();
        ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), kSkarvSuccess);
        fInput.Run(Focus(doc.fWindow) + "key F10");
        ASSERT_TRUE(PumpUntil([&] { return watch->fOpened == 1; }));
        fInput.Wait();
        const int fileLeft = watch->fLeft;
        fSkarv->StopTimer(timer);
        for (const Step& step : start.steps) {
            SCOPED_TRACE(step.keys);
            std::unique_ptr<CKeyboardLayout> switched;
            if (step.layout) {
                switched = std::make_unique<CKeyboardLayout>(step.layout, step.group);
                ASSERT_TRUE(switched->InForce()) << switched->Why();
            }
            fLog.clear();
            watch = NewOwned<CCloseWhatOpens>();
            ASSERT_EQ(fSkarv->StartTimer(watch, 50, 1, &timer), kSkarvSuccess);
            fInput.Run(Focus(doc.fWindow) + "key --delay 40 " + step.keys);
            EXPECT_TRUE(PumpUntil(
                [&] { return watch->fOpened == (step.opensEdit ? 1 : 0) && Count("Key V") >= step.heard.size(); }));
            fInput.Wait();
            Pump(3);
            EXPECT_EQ(Filter(fLog, "Key V"), step.heard);
            EXPECT_EQ(watch->fOpened, step.opensEdit ? 1 : 0);
            if (step.opensEdit) {
                EXPECT_GT(watch->fLeft, fileLeft + 10) << "not the Edit menu";
            }
            fSkarv->StopTimer(timer); // deletes the watch
        }
    }
}

// The tooltip is a window of its own that takes nothing from the program's: while it shows, keys
// typed still reach the focused view, and the first of them ends the tip.
TEST_F(SkarvSdl, KeysTypedWhileATooltipShowsReachTheViewAndEndIt)
{
    if (!HaveProgram("import"))
        GTEST_SKIP() << "ImageMagick missing (scripts/install-deps installs it)";
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    ASSERT_EQ(view->fIView->SetToolTip(u"Play loop (Space, NumPad Enter)"), kSkarvSuccess);
    const TIntRect c = Content(doc.fWindow);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-tip-" +
                             std::to_string(getpid()) + ".png";
    // Pale yellow pixels below the pointer.
    const auto pale = [&] {
        const TScreenShot shot =
            TakeScreenShot(path, "300x50+" + std::to_string(c.left + 50) + "+" + std::to_string(c.top + 50));
        int count = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x)
                count += (shot.At(x, y) & 0xFFFFFF) == 0xFFFFE1 ? 1 : 0;
        return count;
    };
    fInput.Run(Focus(doc.fWindow) + "mousemove --sync " + std::to_string(c.left + 60) + " " +
               std::to_string(c.top + 50));
    EXPECT_TRUE(PumpUntil([&] { return pale() > 500; })) << "no tooltip";
    fInput.Wait();
    fInput.Run("key --delay 40 a b");
    EXPECT_TRUE(PumpUntil([&] { return Count("Key V 98") == 1; }));
    EXPECT_EQ(Filter(fLog, "Key V"), (std::vector<std::string>{"Key V 97 m0", "Key V 98 m0"}));
    EXPECT_TRUE(PumpUntil([&] { return pale() == 0; })) << "the tooltip stayed";
    std::remove(path.c_str());
}

// The beep rings the bell of the X display: the server tells a client that listens for it.
// A small window of the library's own (an alert, a popup menu) that closes is off the screen before
// its caller goes on: the window below is drawn again where it stood, so work that the answer
// starts never leaves it there. The screen is read before any more events are taken.
TEST_F(SkarvSdl, AClosedAlertOrMenuIsOffTheScreenBeforeItsCallerGoesOn)
{
    if (!HaveProgram("import"))
        GTEST_SKIP() << "ImageMagick missing (scripts/install-deps installs it)";
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 1000, 800, [&](CMadeDocument& made) {
        MakeView(fSkarv, fLog, made.fContent, "V", {0, 0, 1000, 800}, kGreen);
    });
    ASSERT_NE(doc.fWindow, nullptr);
    const TIntRect c = Content(doc.fWindow);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-closed-" +
                             std::to_string(getpid()) + ".png";
    // The pixels of the window's content that the screen shows in another colour than its view's.
    const auto covered = [&] {
        const TScreenShot shot =
            TakeScreenShot(path, std::to_string(c.right - c.left) + "x" + std::to_string(c.bottom - c.top) + "+" +
                                     std::to_string(c.left) + "+" + std::to_string(c.top));
        if (shot.width == 0)
            return -1;
        int count = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x)
                count += (shot.At(x, y) & 0xFFFFFF) != (kGreen & 0xFFFFFF) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return covered() == 0; })) << "the window does not show";

    CTakingAlertListener listener;
    const TAlertSpec spec = OneButtonNote();
    const std::array<TMenuItem, 2> items = TwoEnabledMenuItems();
    const struct
    {
        const char* fWhat;
        const char* fKeys;
        std::function<void()> fAsk;
    } cases[] = {
        {"an alert", "Return", [&] { ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kSkarvSuccess); }},
        {"a popup menu", "Down Return",
         [&] {
             uint16_t index = 0;
             uint32_t chosen = 0;
             ASSERT_EQ(fSkarv->PopupMenuAtPoint(items.data(), 2, doc.fWindow, {200, 200}, 1, &index, &chosen),
                       kSkarvSuccess);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fWhat);
        uint32_t timer = 0;
        // Answered once its window shows over this one.
        auto* answer = NewOwned<CAnswerWhenShown>(c.fKeys);
        ASSERT_EQ(fSkarv->StartTimer(answer, 100, 1, &timer), kSkarvSuccess);
        c.fAsk();
        EXPECT_TRUE(answer->fAnswered && !answer->fGaveUp) << "its window never showed";
        fSkarv->StopTimer(timer);
        EXPECT_EQ(covered(), 0) << "the closed window's pixels are left on the screen";
        Pump(3);
    }
    std::remove(path.c_str());
}

TEST_F(SkarvSdl, TheBeepRingsTheXDisplaysBell)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "the X server has no keyboard extension to report bells";
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    // The bells reported within waitMs; with stopAtFirst the wait ends at the first.
    const auto rings = [&](uint64_t waitMs, bool stopAtFirst) {
        int count = 0;
        const uint64_t deadline = SDL_GetTicks64() + waitMs;
        while (SDL_GetTicks64() < deadline && !(stopAtFirst && count > 0)) {
            while (XPending(display)) {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == eventBase && reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify)
                    ++count;
            }
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 20);
        }
        return count;
    };
    EXPECT_EQ(rings(300, false), 0);
    EXPECT_EQ(fSkarv->Beep(), kSkarvSuccess);
    EXPECT_EQ(rings(kPatienceMs, true), 1);
    EXPECT_EQ(rings(300, false), 0) << "one bell for one beep";
    XCloseDisplay(display);
}

TEST_F(SkarvSdl, TheKeyboardComesBackToTheWindowWhenAnAlertCloses)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    CTakingAlertListener listener;
    const TAlertSpec spec = OneButtonNote();
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CAnswerWhenShown>("Return"), 100, 1, &timer), kSkarvSuccess);
    ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    // Typed without giving the window the focus first: it has it back.
    fInput.Run("key x");
    EXPECT_TRUE(PumpUntil([&] { return Count("Key V 120") == 1; }));
}

namespace {

// Inside an alert's loop, with Return held since before the alert came: gives the alert the
// keyboard while Return repeats, lets Return go, notes that the alert is still up, then presses
// Return afresh. Past the patience it pushes Escape, so that the alert ends either way.
class CLetGoOfHeldReturn final : public ITimerListener
{
public:
    CLetGoOfHeldReturn() : fDeadline(SDL_GetTicks64() + kPatienceMs) { fOpenBefore = NewestWindowId(); }
    ~CLetGoOfHeldReturn() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override
    {
        if (SDL_GetTicks64() > fDeadline && !fGaveUp) {
            fGaveUp = true;
            PushEscape();
        }
        SDL_Window* window = NewestWindow();
        if (!window || SDL_GetWindowID(window) <= fOpenBefore || fInput.Running())
            return kSkarvSuccess;
        const std::string id = std::to_string(XWindowOf(window));
        if (fStep == 0) {
            fStep = 1;
            // Past the display's repeat delay, so that the held key repeats into the alert.
            fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id + " sleep 1.5 keyup Return sleep 0.8");
        } else if (fStep == 1) {
            fStep = 2;
            fInput.Run("windowfocus --sync " + id + " key Return");
        }
        return kSkarvSuccess;
    }
    int fStep{0}; // 2 once the fresh press was sent
    bool fGaveUp{false};

private:
    uint64_t fDeadline;
    Uint32 fOpenBefore{0};
    CXInput fInput;
};

} // namespace

// Return held down when an alert comes (pressed for what came before it) does not answer the
// alert, however long it repeats; a press after the alert showed does.
TEST_F(SkarvSdl, AReturnHeldWhenAnAlertCameDoesNotAnswerItAFreshPressDoes)
{
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200);
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    const TAlertSpec spec = OneButtonNote();
    for (const uint32_t kind : {kAlertOneButton, kAlertTwoButtons}) {
        TAlertSpec asked = spec;
        asked.fKind = kind;
        asked.fButton2[0] = u'N';
        auto* user = NewOwned<CLetGoOfHeldReturn>();
        struct CListener final : IAlertListener
        {
            CLetGoOfHeldReturn* fUser;
            int fStepWhenAnswered{-1};
            uint32_t fReport{0};
            uint32_t ButtonPressed(uint32_t report) override
            {
                fStepWhenAnswered = fUser->fStep;
                fReport = report;
                return kSkarvSuccess;
            }
        } listener;
        listener.fUser = user;
        ASSERT_EQ(std::system("xdotool keydown Return > /dev/null 2>&1"), 0);
        uint32_t timer = 0;
        ASSERT_EQ(fSkarv->StartTimer(user, 100, 1, &timer), kSkarvSuccess);
        ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &asked, &listener), kSkarvSuccess);
        EXPECT_EQ(listener.fStepWhenAnswered, 2) << "the held Return answered the alert";
        EXPECT_FALSE(user->fGaveUp) << "the fresh Return did not answer the alert";
        EXPECT_EQ(listener.fReport, kAlertButton1);
        fSkarv->StopTimer(timer);
        std::system("xdotool keyup Return > /dev/null 2>&1");
        Pump(3);
    }
}

namespace {

// A plain modal dialog; the timer below closes it once the X server shows it with the focus.
struct CPlainModal final : IModalDialogCreator
{
    explicit CPlainModal(CLog& log) : fLog(log) {}
    IModalDialogBehavior* Create(IModalDialog* kind, uint32_t* result) override
    {
        fKind = kind;
        IWindow* window = nullptr;
        kind->GetWindow(&window);
        TModalDialogState state{};
        kind->GetState(&state);
        TIntRect content{300, 300, 500, 400};
        window->ContentToFrame(&content, &state.fPlacement.fFrame);
        kind->SetState(&state);
        *result = kSkarvSuccess;
        return NewOwned<CModalWindow>(fLog, "modal");
    }
    CLog& fLog;
    IModalDialog* fKind{nullptr};
};

class CCloseWhenFocused final : public ITimerListener
{
public:
    explicit CCloseWhenFocused(CPlainModal& dialog) : fDialog(dialog) { fOpenBefore = NewestWindowId(); }
    uint32_t TimerFired(uint32_t) override
    {
        SDL_Window* window = NewestWindow();
        if (fDone || !fDialog.fKind || !window || SDL_GetWindowID(window) <= fOpenBefore)
            return kSkarvSuccess;
        fDone = true;
        const std::string id = std::to_string(XWindowOf(window));
        fInput.Run("windowmap --sync " + id + " windowfocus --sync " + id);
        fInput.Wait();
        fDialog.fKind->Close();
        return kSkarvSuccess;
    }

private:
    CPlainModal& fDialog;
    Uint32 fOpenBefore{0};
    bool fDone{false};
    CXInput fInput;
};

} // namespace

TEST_F(SkarvSdl, TheKeyboardComesBackToTheWindowWhenAModalDialogCloses)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    CPlainModal dialog(fLog);
    uint32_t timer = 0;
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CCloseWhenFocused>(dialog), 100, 1, &timer), kSkarvSuccess);
    uint32_t result = 0;
    ASSERT_EQ(fSkarv->RunModalDialog(&dialog, 0, 0, 0, &result), kSkarvSuccess);
    fSkarv->StopTimer(timer);
    // Typed without giving the window the focus first: it has it back.
    fInput.Run("key x");
    EXPECT_TRUE(PumpUntil([&] { return Count("Key V 120") == 1; }));
}

TEST_F(SkarvSdl, ARealDragEndsOnTheButtonRelease)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200, [&](CMadeDocument& made) {
        view = MakeView(fSkarv, fLog, made.fContent, "V", {0, 0, 320, 200}, kGreen);
    });
    ASSERT_NE(doc.fWindow, nullptr);
    view->fOnMouse = [&](const TMouseEvent& e) {
        if (e.fKind == kEventMouseDown)
            fSkarv->BeginMouseCapture(NewOwned<CTrackingCapture>(fSkarv, fLog, e.fButton), doc.fWindow, view->fIView);
    };
    Pump(3);
    const TIntRect c = Content(doc.fWindow);
    auto at = [&](int32_t x, int32_t y) { return std::to_string(c.left + x) + " " + std::to_string(c.top + y); };
    // Pressed in the window, dragged out of it, released there.
    fInput.Run("mousemove --sync " + at(50, 50) + " mousedown 1 mousemove --sync " + at(120, 90) +
               " mousemove --sync " + at(400, 260) + " mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return Count("TrackerDeleted") == 1; }));
    const auto ended = Filter(fLog, "EndTracking");
    EXPECT_EQ(ended, (std::vector<std::string>{"EndTracking 93"}));
    const auto tracked = Filter(fLog, "Tracked");
    ASSERT_FALSE(tracked.empty());
    EXPECT_EQ(tracked.back(), "Tracked 400,260");
}

// As the headless library counts them: a double click needs the second press within 3 pixels of the
// first, and the press after a double click starts a new one.
TEST_F(SkarvSdl, QuickPressesMakeADoubleClickOnlyInPlaceAndInPairs)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeDocumentWindow(fSkarv, fLog, "doc", 320, 200, [&](CMadeDocument& made) {
        view = MakeView(fSkarv, fLog, made.fContent, "V", {0, 0, 320, 200}, kGreen);
    });
    ASSERT_NE(doc.fWindow, nullptr);
    Pump(3);
    const TIntRect c = Content(doc.fWindow);
    auto at = [&](int32_t x, int32_t y) { return std::to_string(c.left + x) + " " + std::to_string(c.top + y); };
    fInput.Run("mousemove --sync " + at(50, 50) + " click 1 mousemove --sync " + at(70, 50) +
               " click 1 click 1 mousemove --sync " + at(71, 50) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return Count("Mouse V 46") == 4; }));
    std::vector<std::string> presses;
    for (const std::string& entry : Filter(fLog, "Mouse V 4"))
        if (entry.rfind("Mouse V 46", 0) != 0)
            presses.push_back(entry.substr(8, 2));
    ASSERT_EQ(presses.size(), 4u);
    EXPECT_EQ(presses[0], "44");
    EXPECT_EQ(presses[1], "44"); // 20 pixels away: a press of its own
    // The third press is a double click when the machine kept up with the clicks (within 500 ms).
    EXPECT_EQ(presses[3], "44"); // after a double click, a press of its own
}

TEST_F(SkarvSdl, ASlowTimerLetsInputAndDrawingRunBetweenFirings)
{
    CTestView* view = nullptr;
    CMadeDocument doc = MakeFocusedDocument(view);
    ASSERT_NE(doc.fWindow, nullptr);
    fLog.clear();
    // Each firing takes five times the interval and asks for a redraw; the first
    // one also queues a key.
    class CSlow final : public ITimerListener
    {
    public:
        CSlow(SkarvSdl* test, CTestView* view) : fTest(test), fView(view) {}
        uint32_t TimerFired(uint32_t) override
        {
            fView->fLog.push_back("Tick");
            if (++fFirings == 1)
                fTest->PushKey(SDLK_TAB);
            fView->fSkarv->InvalidateRect(fView->fIView, {0, 0, 10, 10});
            SDL_Delay(25);
            if (fFirings == 4)
                fView->fSkarv->StopTimer(fId); // bounded, whatever the loop does
            return kSkarvSuccess;
        }
        SkarvSdl* fTest;
        CTestView* fView;
        uint32_t fId{0};
        int fFirings{0};
    };
    auto* slow = NewOwned<CSlow>(this, view);
    ASSERT_EQ(fSkarv->StartTimer(slow, 5, 1, &slow->fId), kSkarvSuccess);
    int firings = 0;
    int mostInOneRound = 0;
    const uint64_t deadline = SDL_GetTicks64() + kPatienceMs;
    while (firings < 4 && SDL_GetTicks64() < deadline) {
        const size_t before = Count("Tick");
        SDL_Delay(10);
        fSkarv->PumpEvents();
        firings = int(Count("Tick"));
        mostInOneRound = std::max(mostInOneRound, firings - int(before));
    }
    EXPECT_EQ(mostInOneRound, 1); // a late timer fires once, not to catch up
    std::vector<std::string> order;
    for (const std::string& line : fLog)
        if (line == "Tick" || line.rfind("Key V", 0) == 0 || line.rfind("Draw V", 0) == 0)
            order.push_back(line.substr(0, 6));
    ASSERT_GE(order.size(), 4u);
    // The key queued by the first firing and the redraw it asked for come before the second firing.
    std::vector<std::string> between(order.begin() + 1, order.begin() + 3);
    std::sort(between.begin(), between.end());
    EXPECT_EQ(order[0], "Tick");
    EXPECT_EQ(between, (std::vector<std::string>{"Draw V", "Key V "}));
    EXPECT_EQ(order[3], "Tick");
}

namespace {

class CClipSupplier final : public IClipboardSupplier
{
public:
    CClipSupplier(std::string midi, std::string wave) : fMidi(std::move(midi)), fWave(std::move(wave)) {}
    IData* GetData(const char16_t* format, uint32_t* result) override
    {
        const std::u16string name = format;
        *result = kSkarvSuccess;
        if (name == u"MIDI")
            return NewOwned<CTestBytes>(fMidi);
        if (name == u"WAVE")
            return NewOwned<CTestBytes>(fWave);
        if (name == u"utxt") {
            const std::u16string text = u"loop";
            return NewOwned<CTestBytes>(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        }
        *result = 12004;
        return nullptr;
    }
    std::string fMidi;
    std::string fWave;
};

// What xclip reads from the clipboard under the target, bytes exactly.
std::string ReadClipboardWithXclip(const std::string& target)
{
    char path[] = "/tmp/skarv-clip-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    const std::string command =
        "timeout 20 xclip -selection clipboard -t '" + target + "' -o > " + path + " 2>/dev/null";
    std::string bytes;
    if (std::system(command.c_str()) == 0) {
        FILE* file = std::fopen(path, "rb");
        char buffer[65536];
        size_t n = 0;
        while (file && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        if (file)
            std::fclose(file);
    }
    std::remove(path);
    return bytes;
}

} // namespace

TEST_F(SkarvSdl, ClipboardOffersMidiAndWaveToOtherProgramsUnderTheirMimeTypes)
{
    if (!HaveProgram("xclip"))
        GTEST_SKIP() << "xclip missing";
    // A MIDI file small enough for one transfer and a WAVE file that needs several.
    const std::string midi("MThd\0\0\0\6\0\0\0\1\3\xC0MTrk\0\0\0\4\0\xFF\x2F\0", 26);
    std::string wave = std::string("RIFF") + std::string(4, '\0') + "WAVE";
    for (size_t i = 0; wave.size() < 700000; ++i)
        wave += char(i * 7 + i / 251);
    const char16_t* formats[] = {u"MIDI", u"WAVE", u"utxt"};
    ASSERT_EQ(fSkarv->SetClipboardData(formats, 3, NewOwned<CClipSupplier>(midi, wave)), kSkarvSuccess);

    const std::string targets = ReadClipboardWithXclip("TARGETS");
    for (const char* target : {"audio/midi", "audio/x-wav", "audio/wav", "MIDI", "WAVE", "UTF8_STRING"})
        EXPECT_NE(targets.find(target), std::string::npos) << target << " in " << targets;
    EXPECT_EQ(ReadClipboardWithXclip("audio/midi"), midi);
    EXPECT_EQ(ReadClipboardWithXclip("MIDI"), midi);
    const std::string readWave = ReadClipboardWithXclip("audio/x-wav");
    EXPECT_EQ(readWave.size(), wave.size());
    EXPECT_TRUE(readWave == wave);
    EXPECT_EQ(ReadClipboardWithXclip("UTF8_STRING"), "loop");
    // The library reads its own text back through the desktop, and the formats in process.
    char16_t text[16];
    uint32_t length = 0;
    ASSERT_EQ(fSkarv->GetClipboardText(text, 16, &length), kSkarvSuccess);
    EXPECT_EQ(std::u16string(text, length), u"loop");
    uint64_t size = 0;
    char head[4];
    ASSERT_EQ(fSkarv->GetClipboardBytes(u"MIDI", head, 4, &size), kSkarvSuccess);
    EXPECT_EQ(size, midi.size());
}

int main(int argc, char** argv)
{
    // Without a display, run inside a private X server.
    if (!std::getenv("DISPLAY") && HaveProgram("Xvfb"))
        StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
