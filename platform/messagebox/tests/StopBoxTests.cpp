// The stop box without a screen: SDL's offscreen video stands in for the desktop.
#include "platform/messagebox/MessageBox.h"
#include "platform/messagebox/StopBoxWindow.h"

#include "platform/endsignals/EndSignals.h"
#include "platform/gdi/AlertSigns.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace NSMessageBox;

namespace {

const char kText[] = "Failed to open GUI support library\r\nApplication can not run";

// The offscreen video however the tests are started: through the test driver, from a shell with a
// display of its own, or with none. Its windows are drawn in memory, without the GL drivers SDL
// would otherwise load for them (and unload, leaving their allocations unattributable); the box
// takes it for a display only because the tests say so.
const bool gOffscreenVideo = [] {
    NSMessageBox::TakeNamedHiddenVideo(true);
    return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 && setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1) == 0;
}();

// SDL's drivers that show nothing, as SDL_VIDEODRIVER names them.
const char* const kDriversThatShowNothing[] = {"dummy", "offscreen", "evdev", "EVDEV", "dummy,offscreen"};

// The box as a program has it, which no test's word makes take a driver that shows nothing.
class CHiddenVideoAsInTheProgram
{
public:
    CHiddenVideoAsInTheProgram() { TakeNamedHiddenVideo(false); }
    ~CHiddenVideoAsInTheProgram() { TakeNamedHiddenVideo(true); }
    CHiddenVideoAsInTheProgram(const CHiddenVideoAsInTheProgram&) = delete;
    CHiddenVideoAsInTheProgram& operator=(const CHiddenVideoAsInTheProgram&) = delete;
};

// Everything written to standard error while it lives.
class CStderrCapture
{
public:
    CStderrCapture()
    {
        std::fflush(stderr);
        fSaved = dup(2);
        std::FILE* file = std::tmpfile();
        fFile = file;
        dup2(fileno(file), 2);
    }
    ~CStderrCapture()
    {
        std::fflush(stderr);
        dup2(fSaved, 2);
        close(fSaved);
        std::fclose(fFile);
    }
    std::string Text()
    {
        std::fflush(stderr);
        std::string out;
        std::rewind(fFile);
        for (int c = std::fgetc(fFile); c != EOF; c = std::fgetc(fFile))
            out += static_cast<char>(c);
        return out;
    }

private:
    int fSaved{-1};
    std::FILE* fFile{nullptr};
};

struct TRecord
{
    std::vector<std::string> systemTexts;
    bool systemAnswer{false};
    std::vector<uint32_t> shownWindows;
};
TRecord gRecord;

bool RecordingSystemBox(const std::string&, const std::string& text)
{
    gRecord.systemTexts.push_back(text);
    return gRecord.systemAnswer;
}

// Our window is up: the user presses Return in it.
void PressReturn(uint32_t windowId)
{
    gRecord.shownWindows.push_back(windowId);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = windowId;
    event.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&event);
}

class StopBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRecord = TRecord{};
        SetSystemBox(&RecordingSystemBox);
        SetOwnBoxShownHook(&PressReturn);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            fSaved.emplace_back(name, value ? std::string(value) : std::string("\x01"));
        }
    }
    void TearDown() override
    {
        SetSystemBox(nullptr);
        SetOwnBoxShownHook(nullptr);
        for (const auto& [name, value] : fSaved) {
            if (value == "\x01")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<std::pair<std::string, std::string>> fSaved;
};

SDL_Event Key(uint32_t window, SDL_Keycode key, bool repeat = false)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = window;
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event Button(uint32_t window, bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

bool IsDark(uint32_t pixel)
{
    return (pixel & 0xFF) < 0x80 && (pixel >> 8 & 0xFF) < 0x80 && (pixel >> 16 & 0xFF) < 0x80;
}

int DarkPixels(const CStopBoxWindow& box, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += IsDark(box.GetPixels()[static_cast<size_t>(y) * box.GetWidth() + x]) ? 1 : 0;
    return count;
}

} // namespace

// Our own window comes first, whether or not the desktop has a box of its own (SDL's would take a
// Return held from before as its answer); the system's box only where our window cannot open (a
// display that cannot be reached), and then only with no other thread to hold a lock at its fork.
TEST_F(StopBox, OurOwnWindowShowsWhereItCanOpenTheSystemsBoxOnlyWhereItCannotAndStandardErrorAlwaysHasTheText)
{
    struct Case
    {
        const char* what;
        const char* display;
        const char* driver; // SDL_VIDEODRIVER
        bool systemShows;
        bool otherThread;
        size_t systemAsked;
        size_t ownShown;
    };
    const Case cases[] = {
        {"a desktop with a box of its own", ":0", "offscreen", true, false, 0, 1},
        {"a desktop without one", ":0", "offscreen", false, false, 0, 1},
        {"another thread runs", ":0", "offscreen", true, true, 0, 1},
        {"our window cannot open", ":9731", nullptr, true, false, 1, 0},
        {"our window cannot open, another thread runs", ":9731", nullptr, true, true, 0, 0},
        {"no display", nullptr, "offscreen", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gRecord = TRecord{};
        std::promise<void> done;
        std::thread other;
        if (c.otherThread)
            other = std::thread([finished = done.get_future()] { finished.wait(); });
        gRecord.systemAnswer = c.systemShows;
        unsetenv("WAYLAND_DISPLAY");
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        if (c.driver != nullptr)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // the driver named for an earlier display
        {
            CStderrCapture capture;
            ShowStopBox("Application", kText);
            // First, before anything the video layer may print.
            const std::string line = "Application: Failed to open GUI support library\nApplication can not run\n";
            EXPECT_EQ(capture.Text().substr(0, line.size()), line);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (other.joinable()) {
            done.set_value();
            other.join();
        }
        ASSERT_EQ(gRecord.systemTexts.size(), c.systemAsked);
        if (c.systemAsked > 0) {
            EXPECT_EQ(gRecord.systemTexts[0], "Failed to open GUI support library\nApplication can not run");
        }
        ASSERT_EQ(gRecord.shownWindows.size(), c.ownShown);
        if (c.ownShown > 0) {
            EXPECT_NE(gRecord.shownWindows[0], 0u);
        }
    }
}

// SDL's video named to a driver that shows nothing, on a desktop whose display is named: nobody would
// see a box, ours or SDL's (drawn on the display all the same), so neither opens and the text is
// only on standard error.
TEST_F(StopBox, OnADriverThatShowsNothingNoBoxWaitsAndStandardErrorHasTheText)
{
    const CHiddenVideoAsInTheProgram asInTheProgram;
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":9731", 1);
    for (const char* driver : kDriversThatShowNothing) {
        SCOPED_TRACE(driver);
        gRecord = TRecord{};
        gRecord.systemAnswer = true;
        setenv("SDL_VIDEODRIVER", driver, 1);
        {
            CStderrCapture capture;
            ShowStopBox("Application", kText);
            const std::string line = "Application: Failed to open GUI support library\nApplication can not run\n";
            EXPECT_EQ(capture.Text(), line);
        }
        EXPECT_EQ(gRecord.shownWindows.size(), 0u) << "our window opened";
        EXPECT_EQ(gRecord.systemTexts.size(), 0u) << "the system's box was asked";
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST(StopBoxWindow, DrawsTheSignTheTextInLinesAndTheOKButtonOnScreen)
{
    CStopBoxWindow box("Application", kText);
    ASSERT_TRUE(box.IsOpen()) << SDL_GetError();
    SDL_Window* window = SDL_GetWindowFromID(box.GetWindowId());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Application");
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, box.GetWidth());
    EXPECT_EQ(height, box.GetHeight());
    const auto& pixels = box.GetPixels();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * box.GetWidth() + x]; };

    // The alerts' stop sign, pixel for pixel as they draw it on the box's face: a red octagon with
    // a white cross, its cut corners left to the face.
    std::vector<uint32_t> sign(32 * 32, pixels.front());
    gdi::DrawAlertSign(PixelSurface{sign.data(), 32, 32, 32 * 4}, 0, 0, gdi::EAlertSign::kStop);
    int differingInSign = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differingInSign += at(16 + x, 16 + y) != sign[static_cast<size_t>(y) * 32 + x];
    EXPECT_EQ(differingInSign, 0);
    const auto isRed = [](uint32_t p) {
        return (p >> 16 & 0xFF) >= 0xC0 && (p >> 8 & 0xFF) <= 0x70 && (p & 0xFF) <= 0x70;
    };
    for (const auto& [x, y] : {std::pair{15, 15}, {12, 12}, {19, 12}, {12, 19}, {19, 19}})
        EXPECT_EQ(at(16 + x, 16 + y) | 0xFF000000u, 0xFFFFFFFFu) << "cross at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{16, 4}, {4, 16}, {27, 16}, {16, 27}})
        EXPECT_TRUE(isRed(at(16 + x, 16 + y))) << "octagon at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{1, 1}, {30, 1}, {1, 30}, {30, 30}})
        EXPECT_EQ(at(16 + x, 16 + y), pixels.front()) << "corner at " << x << "," << y;
    // Two lines of text right of the sign, centred on it (baselines at 30 and 45), each as wide as
    // its words ("Failed to open ..." is the longer); nothing under them but descenders.
    const int left = 16 + 32 + 12;
    auto rightmostDark = [&](int top, int bottom) {
        int right = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < box.GetWidth(); ++x)
                if (IsDark(at(x, y)))
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(DarkPixels(box, left, 18, box.GetWidth(), 31), 100);
    EXPECT_GT(DarkPixels(box, left, 34, box.GetWidth(), 46), 100);
    EXPECT_GT(rightmostDark(18, 31), rightmostDark(34, 46) + 40);
    EXPECT_GT(rightmostDark(34, 46), left + 120);
    const SDL_Rect button = box.GetButtonRect();
    EXPECT_EQ(DarkPixels(box, 0, 16 + 32 + 3, box.GetWidth(), button.y), 0);
    // The button at the bottom, in the middle, with its label.
    EXPECT_EQ(button.x + button.w / 2, box.GetWidth() / 2);
    EXPECT_EQ(button.y + button.h, box.GetHeight() - 16);
    EXPECT_EQ(at(button.x, button.y), 0xFF0078D7u);
    EXPECT_GT(DarkPixels(box, button.x + 2, button.y + 2, button.x + button.w - 2, button.y + button.h - 2), 20);

    // What the window shows is what was drawn.
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    ASSERT_NE(screen, nullptr);
    SDL_Surface* shown = SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(shown, nullptr);
    int differing = 0;
    for (int y = 0; y < box.GetHeight(); ++y)
        for (int x = 0; x < box.GetWidth(); ++x)
            differing += (static_cast<uint32_t*>(shown->pixels)[y * shown->pitch / 4 + x] | 0xFF000000) != at(x, y);
    SDL_FreeSurface(shown);
    EXPECT_EQ(differing, 0);
}

// Where the display named cannot be reached, SDL would fall back to a driver that shows nothing and
// the box would wait for ever: no window opens and the run goes on at once. So too where SDL's video
// is named to such a driver.
TEST(StopBoxWindow, NoWindowOpensOnADriverThatShowsNothing)
{
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
    struct Case
    {
        const char* fDisplay;
        const char* fWayland;
        const char* fDriver; // SDL_VIDEODRIVER
    };
    std::vector<Case> cases = {{":9731", "tavorin-no-such-wayland", nullptr}, {":9731", nullptr, nullptr}};
    // Or SDL's video named to one: the box is not told to take it, as in the program.
    for (const char* driver : kDriversThatShowNothing)
        cases.push_back({":9731", nullptr, driver});
    const CHiddenVideoAsInTheProgram asInTheProgram;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fDisplay) + " " + (c.fWayland ? c.fWayland : "-") + " " +
                     (c.fDriver ? c.fDriver : "-"));
        if (c.fDriver)
            setenv("SDL_VIDEODRIVER", c.fDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // the driver named for an earlier display
        setenv("DISPLAY", c.fDisplay, 1);
        if (c.fWayland)
            setenv("WAYLAND_DISPLAY", c.fWayland, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        bool opened = false;
        {
            CStopBoxWindow box("Tavorin", kText);
            opened = box.IsOpen();
        }
        EXPECT_FALSE(opened);
        if (!opened) { // else it would wait for an answer
            EXPECT_FALSE(RunStopBoxWindow("Tavorin", kText, nullptr));
        }
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : saved)
        setenv(name, value.c_str(), 1);
}

TEST(StopBoxWindow, LongTextWrapsWithinItsWidthAndIsCutAfterThirtyLines)
{
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "unexpected ";
    const std::string oneLongWord(400, 'W');
    std::string manyLines;
    for (int i = 0; i < 1000; ++i)
        manyLines += "line\n";
    struct Case
    {
        std::string text;
        int minHeight;
        int maxHeight;
    };
    const Case cases[] = {
        {"short", 0, 16 + 32 + 16 + 26 + 16},
        {words, 16 + 3 * 15 + 16 + 26 + 16, 16 + 10 * 15 + 16 + 26 + 16},
        {oneLongWord, 16 + 3 * 15 + 16 + 26 + 16, 16 + 30 * 15 + 16 + 26 + 16},
        {manyLines, 16 + 30 * 15 + 16 + 26 + 16, 16 + 30 * 15 + 16 + 26 + 16},
    };
    for (const Case& c : cases) {
        CStopBoxWindow box("Application", c.text);
        EXPECT_LE(box.GetWidth(), 16 + 32 + 12 + 440 + 16) << c.text.substr(0, 20);
        EXPECT_GE(box.GetHeight(), c.minHeight) << c.text.substr(0, 20);
        EXPECT_LE(box.GetHeight(), c.maxHeight) << c.text.substr(0, 20);
    }
}

TEST(StopBoxWindow, ReturnEnterSpaceEscapeAClickOnOKOrClosingTheWindowEndIt)
{
    CStopBoxWindow box("Application", kText);
    ASSERT_TRUE(box.IsOpen()) << SDL_GetError();
    const uint32_t id = box.GetWindowId();
    const SDL_Rect b = box.GetButtonRect();
    const int inX = b.x + b.w / 2, inY = b.y + b.h / 2;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> events;
        bool ends; // after the last event, and not before
    };
    const Case cases[] = {
        {"Return", {Key(id, SDLK_RETURN)}, true},
        {"Enter", {Key(id, SDLK_KP_ENTER)}, true},
        {"Space", {Key(id, SDLK_SPACE)}, true},
        {"Escape", {Key(id, SDLK_ESCAPE)}, true},
        {"a letter", {Key(id, SDLK_a)}, false},
        {"the auto-repeat of a Return held before", {Key(id, SDLK_RETURN, true)}, false},
        {"Return in another window", {Key(id + 1, SDLK_RETURN)}, false},
        {"click on OK", {Button(id, true, inX, inY), Button(id, false, inX, inY)}, true},
        {"press on OK, release beside it", {Button(id, true, inX, inY), Button(id, false, 2, 2)}, false},
        {"press beside OK, release on it", {Button(id, true, 2, 2), Button(id, false, inX, inY)}, false},
        {"right click on OK",
         {Button(id, true, inX, inY, SDL_BUTTON_RIGHT), Button(id, false, inX, inY, SDL_BUTTON_RIGHT)},
         false},
        {"the window's close button", {close}, true},
        {"the application's quit", {quit}, true},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i + 1 < c.events.size(); ++i)
            EXPECT_FALSE(box.HandleEvent(c.events[i])) << c.what;
        EXPECT_EQ(box.HandleEvent(c.events.back()), c.ends) << c.what;
    }
}

namespace {

// The user typed Return in the program's window an instant before the box showed: its key-down
// waits in SDL's queue, for the box's window, when the box notes what came before it.
int TypeReturnAsTheBoxShows(void*, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN) {
        SDL_Event key = Key(event->window.windowID, SDLK_RETURN);
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&key);
    }
    return 1;
}

} // namespace

// That one Return, pressed and let go before the box showed, answers nothing: nobody read the box.
// A press once it shows does.
TEST(StopBoxWindow, OneReturnTypedJustBeforeItShowedDoesNotAnswerIt)
{
    SDL_AddEventWatch(&TypeReturnAsTheBoxShows, nullptr);
    CStopBoxWindow box("Application", kText);
    SDL_DelEventWatch(&TypeReturnAsTheBoxShows, nullptr);
    ASSERT_TRUE(box.IsOpen()) << SDL_GetError();
    int returns = 0;
    bool answered = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        if (event.type == SDL_KEYDOWN && event.key.windowID == box.GetWindowId())
            ++returns;
        answered = box.HandleEvent(event) || answered;
    }
    ASSERT_EQ(returns, 1) << "the Return typed before was not in the queue";
    EXPECT_FALSE(answered) << "the Return typed before the box showed answered it";
    SDL_Event fresh = Key(box.GetWindowId(), SDLK_RETURN);
    fresh.key.keysym.scancode = SDL_SCANCODE_RETURN;
    EXPECT_TRUE(box.HandleEvent(fresh));
}

namespace {

// The end signals left as the test found them: each one's handling back, no request noted.
class CEndSignalsAsFound
{
public:
    CEndSignalsAsFound()
    {
        for (size_t i = 0; i < 3; ++i)
            sigaction(NSEndSignals::kEndSignals[i], nullptr, &fSaved[i]);
    }
    ~CEndSignalsAsFound()
    {
        for (size_t i = 0; i < 3; ++i)
            sigaction(NSEndSignals::kEndSignals[i], &fSaved[i], nullptr);
        NSEndSignals::Forget();
    }
    CEndSignalsAsFound(const CEndSignalsAsFound&) = delete;
    CEndSignalsAsFound& operator=(const CEndSignalsAsFound&) = delete;

private:
    struct sigaction fSaved[3]{};
};

int gSignal = 0;
std::atomic<bool> gBoxEnded{false};
std::atomic<bool> gGuardFired{false};
std::atomic<int> gNoted{0};
std::thread gGuard;

extern "C" void NoteSignal(int) { gNoted.fetch_add(1); }

// Our window is up: the system sends the signal. A box that does not end within the guard is
// ended by the guard, so that the test fails instead of hanging.
void RaiseSignal(uint32_t)
{
    gGuard = std::thread([] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gBoxEnded && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!gBoxEnded) {
            gGuardFired = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    raise(gSignal);
}

} // namespace

// SIGTERM, SIGINT and SIGHUP while our window is up answer it as OK does (the program then ends as
// after OK), also while the program's run notes the signals with a handler of its own; that
// handler is back once the box is gone.
TEST(StopBoxWindow, EndSignalsAnswerItAsOKDoes)
{
    const CEndSignalsAsFound asFound;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        NSEndSignals::Forget();
        struct sigaction noting
        {};
        noting.sa_handler = NoteSignal;
        sigemptyset(&noting.sa_mask);
        struct sigaction previous
        {};
        ASSERT_EQ(sigaction(number, &noting, &previous), 0);
        gSignal = number;
        gBoxEnded = false;
        gGuardFired = false;
        gNoted = 0;
        EXPECT_TRUE(RunStopBoxWindow("Application", kText, &RaiseSignal));
        gBoxEnded = true;
        ASSERT_TRUE(gGuard.joinable()) << "our window never showed";
        gGuard.join();
        EXPECT_FALSE(gGuardFired) << "the box went on after the signal";
        EXPECT_EQ(gNoted, 0) << "the signal went past the box";
        struct sigaction after
        {};
        ASSERT_EQ(sigaction(number, &previous, &after), 0);
        EXPECT_EQ(after.sa_handler, &NoteSignal);
    }
}

namespace {

// Our window is up: the system asks the program to end; a window that comes after that is
// answered with Return.
void RaiseTerm(uint32_t windowId)
{
    if (!gRecord.shownWindows.empty()) {
        PressReturn(windowId);
        return;
    }
    gRecord.shownWindows.push_back(windowId);
    raise(SIGTERM);
}

} // namespace

// One request to end answers the box that is up and every box that would follow it (the binder's
// box, then the entry's): they say their text on standard error and wait for no one.
TEST_F(StopBox, OneEndSignalAnswersEveryBoxThatFollows)
{
    const CEndSignalsAsFound asFound;
    NSEndSignals::Forget();
    SetOwnBoxShownHook(&RaiseTerm);
    setenv("DISPLAY", ":0", 1);
    unsetenv("WAYLAND_DISPLAY");
    signal(SIGTERM, SIG_DFL); // a test runner may have started us with it ignored
    CStderrCapture capture;
    ShowStopBox("Application", "Failed to open GUI support library");
    ShowStopBox("Tavorin", "Tavorin cannot run because of an unexpected error.");
    EXPECT_EQ(gRecord.systemTexts.size(), 0u) << "the system's box was asked";
    EXPECT_EQ(gRecord.shownWindows.size(), 1u) << "our window came up again";
    const std::string text = capture.Text();
    EXPECT_NE(text.find("Application: Failed to open GUI support library\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tavorin: Tavorin cannot run because of an unexpected error.\n"), std::string::npos) << text;
    EXPECT_TRUE(NSEndSignals::IsAsked());
}
