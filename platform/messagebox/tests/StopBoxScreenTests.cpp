// The stop box's own window in a real X server (a private Xvfb when there is no display), before
// any box the desktop has: on screen with its sign, text and button, and closed by a Return that
// xdotool types into it, never by one held down since before it came.
#include "platform/gdi/AlertSigns.h"
#include "platform/messagebox/HeldKeys.h"
#include "platform/messagebox/MessageBox.h"

#include "platform/skarv/tests/XDisplayKit.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace NSXDisplayTest;

namespace {

std::atomic<bool> gClosed{false};
std::thread gUser;
TScreenShot gShot;
int gWidth = 0;
int gHeight = 0;

// Why a test of the real window cannot run here, empty when it can: xdotool, and an X server (a
// private Xvfb where there is no display), which SDL's video then uses.
std::string WhyNoRealWindow()
{
    if (!HaveProgram("xdotool"))
        return "needs xdotool";
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == 0) && !StartPrivateXServer())
        return "no X server";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return {};
}

std::string ShotPath()
{
    const char* keep = std::getenv("MESSAGEBOX_SCREENSHOT");
    if (keep != nullptr && *keep != 0)
        return keep;
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/stop-box-" + std::to_string(getpid()) + ".png";
}

// The user: looks at the box, then presses Return in it. Past the patience the test ends the box
// itself, so that a box that takes no keys fails instead of waiting for ever.
void WhenShown(uint32_t windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    const uint64_t xWindow = XWindowOf(window);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &gWidth, &gHeight);
    const std::string crop =
        std::to_string(gWidth) + "x" + std::to_string(gHeight) + "+" + std::to_string(x) + "+" + std::to_string(y);
    gUser = std::thread([xWindow, crop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gShot = TakeScreenShot(ShotPath(), crop);
        const std::string id = std::to_string(xWindow);
        std::system(("xdotool windowfocus --sync " + id + " key --clearmodifiers Return > /dev/null 2>&1").c_str());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!gClosed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!gClosed) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
}

// A desktop with a box of its own (zenity's): it shows whatever it is asked, at once answered.
std::atomic<int> gSystemBoxAsked{0};
bool DesktopBox(const std::string&, const std::string&)
{
    gSystemBoxAsked.fetch_add(1);
    return true;
}

} // namespace

TEST(StopBoxScreen, OurWindowIsOnScreenAndReturnClosesIt)
{
    if (!HaveProgram("import"))
        GTEST_SKIP() << "needs ImageMagick";
    if (const std::string why = WhyNoRealWindow(); !why.empty())
        GTEST_SKIP() << why;
    // The window's pixels go to the server as an image, without the GL drivers SDL would otherwise
    // load for them (and unload, leaving their allocations unattributable to the leak checker).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    NSMessageBox::SetSystemBox(&DesktopBox);
    NSMessageBox::SetOwnBoxShownHook(&WhenShown);
    gSystemBoxAsked = 0;

    const auto start = std::chrono::steady_clock::now();
    NSMessageBox::ShowStopBox("Application", "Failed to open GUI support library\r\nApplication can not run");
    gClosed = true;
    const bool ourWindowShowed = gUser.joinable();
    if (ourWindowShowed)
        gUser.join();
    NSMessageBox::SetSystemBox(nullptr);
    NSMessageBox::SetOwnBoxShownHook(nullptr);
    EXPECT_EQ(gSystemBoxAsked.load(), 0) << "the desktop's box came instead of ours";
    ASSERT_TRUE(ourWindowShowed) << "our window never showed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "Return did not close the box";

    ASSERT_EQ(gShot.width, static_cast<uint32_t>(gWidth));
    ASSERT_EQ(gShot.height, static_cast<uint32_t>(gHeight));
    // The alerts' stop sign on the box's face, its text and the button's blue border, as the
    // headless test draws them.
    EXPECT_EQ(PixelsUnlikeAlertSign(gShot, 16, 16, gdi::EAlertSign::kStop, gShot.At(1, 1)), 0);
    EXPECT_EQ(gShot.At(16 + 15, 16 + 15) & 0xFFFFFF, 0xFFFFFFu); // the cross
    int dark = 0;
    for (uint32_t y = 0; y < gShot.height; ++y)
        for (uint32_t x = 60; x < gShot.width; ++x)
            dark += (gShot.At(x, y) & 0xFF) < 0x80 && (gShot.At(x, y) >> 8 & 0xFF) < 0x80 ? 1 : 0;
    EXPECT_GT(dark, 200);
    EXPECT_EQ(gShot.At(gWidth / 2, gHeight - 16 - 1) & 0xFFFFFF, 0x0078D7u);
    if (std::getenv("MESSAGEBOX_SCREENSHOT") == nullptr)
        std::remove(ShotPath().c_str());
}

namespace {

std::atomic<bool> gBoxUp{false};
std::atomic<int> gKeysReachingBox{0};
std::atomic<bool> gStayedAfterRelease{false};
std::atomic<bool> gFreshPressSent{false};
uint32_t gBoxId = 0;

// Counts the key-down events SDL hands the box: a held key's auto-repeat among them.
int CountBoxKeys(void*, SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN && event->key.windowID == gBoxId)
        gKeysReachingBox.fetch_add(1);
    return 0;
}

// The user held Return before the box came: the box gets the keyboard while it is still held and
// its auto-repeat runs, then Return goes up; only a fresh press afterwards may answer the box.
void WhenShownWithReturnHeld(uint32_t windowId)
{
    gBoxUp = true;
    gBoxId = windowId;
    SDL_AddEventWatch(&CountBoxKeys, nullptr);
    const std::string id = std::to_string(XWindowOf(SDL_GetWindowFromID(windowId)));
    gUser = std::thread([id] {
        std::system(("xdotool windowfocus --sync " + id + " > /dev/null 2>&1").c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past the repeat delay
        std::system("xdotool keyup Return > /dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        gStayedAfterRelease = gBoxUp.load();
        gFreshPressSent = true;
        std::system(("xdotool windowfocus --sync " + id + " key Return > /dev/null 2>&1").c_str());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (gBoxUp && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (gBoxUp) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
}

} // namespace

TEST(StopBoxScreen, AReturnHeldWhenTheBoxCameDoesNotAnswerItAFreshPressDoes)
{
    if (const std::string why = WhyNoRealWindow(); !why.empty())
        GTEST_SKIP() << why;
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    // One thread, as in the program before its libraries start any: SDL's box could fork here.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}), 1);
    ASSERT_EQ(std::system("xdotool keydown Return > /dev/null 2>&1"), 0);
    NSMessageBox::SetSystemBox(&DesktopBox);
    NSMessageBox::SetOwnBoxShownHook(&WhenShownWithReturnHeld);
    gSystemBoxAsked = 0;

    NSMessageBox::ShowStopBox("Application", "Failed to open GUI support library\r\nApplication can not run");
    const bool answeredAfterFreshPress = gFreshPressSent.load();
    gBoxUp = false;
    const bool ourWindowShowed = gUser.joinable();
    if (ourWindowShowed)
        gUser.join();
    SDL_DelEventWatch(&CountBoxKeys, nullptr);
    std::system("xdotool keyup Return > /dev/null 2>&1");
    NSMessageBox::SetSystemBox(nullptr);
    NSMessageBox::SetOwnBoxShownHook(nullptr);

    EXPECT_EQ(gSystemBoxAsked.load(), 0) << "the desktop's box came instead of ours";
    ASSERT_TRUE(ourWindowShowed) << "our window never showed";
    EXPECT_GT(gKeysReachingBox.load(), 1) << "no auto-repeat of the held key came while the box was up";
    EXPECT_TRUE(answeredAfterFreshPress) << "the held Return answered the box";
    EXPECT_TRUE(gStayedAfterRelease) << "the box went when the held Return was let go";
}

// Return held when a window showed, and an auto-repeat of it that reached the window before the
// server sent repeats as presses alone, as a release and a press (on a busy machine the window can
// have the keyboard a moment before that is set): the repeat that follows is still the held key.
// Let go and pressed again, it passes.
TEST(StopBoxScreen, AnAutoRepeatThatCameAsAReleaseAndAPressIsStillTheHeldKey)
{
    if (const std::string why = WhyNoRealWindow(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("held", 0, 0, 100, 60, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11);
    const unsigned returnCode = XKeysymToKeycode(info.info.x11.display, XK_Return);
    ASSERT_EQ(std::system("xdotool keydown Return > /dev/null 2>&1"), 0);
    bool repeatPassed = true, freshPassed = false;
    {
        NSMessageBox::CHeldKeys held;
        held.Shown(window);
        SDL_SysWMmsg message{};
        SDL_VERSION(&message.version);
        message.subsystem = SDL_SYSWM_X11;
        const auto x = [&](int type) {
            message.msg.x11.event.xkey.type = type;
            message.msg.x11.event.xkey.keycode = returnCode;
            SDL_Event e{};
            e.type = SDL_SYSWMEVENT;
            e.syswm.msg = &message;
            held.Passes(e);
        };
        const auto sdl = [&](Uint32 type, bool repeat) {
            SDL_Event e{};
            e.type = type;
            e.key.repeat = repeat ? 1 : 0;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            e.key.keysym.sym = SDLK_RETURN;
            return held.Passes(e);
        };
        x(KeyRelease);
        x(KeyPress);
        repeatPassed = sdl(SDL_KEYDOWN, true);
        x(KeyRelease);
        sdl(SDL_KEYUP, false);
        x(KeyPress);
        freshPassed = sdl(SDL_KEYDOWN, false);
    }
    std::system("xdotool keyup Return > /dev/null 2>&1");
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_FALSE(repeatPassed) << "the held Return's auto-repeat passed";
    EXPECT_TRUE(freshPassed) << "a fresh press after the release did not pass";
}

// Return typed (pressed and let go) into a window an instant before it counts as shown: the key-down
// waits in SDL's queue and is the press of what came before, so it does not pass; a press after the
// window showed does.
TEST(StopBoxScreen, OneReturnTypedJustBeforeAWindowShowedDoesNotPass)
{
    if (const std::string why = WhyNoRealWindow(); !why.empty())
        GTEST_SKIP() << why;
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::vector<bool> passedBefore;
    bool freshPassed = false;
    {
        // As the box does: the keys are watched from before its window is made.
        NSMessageBox::CHeldKeys held;
        SDL_Window* window = SDL_CreateWindow("queued", 0, 0, 100, 60, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_ShowWindow(window);
        const std::string id = std::to_string(XWindowOf(window));
        // xdotool is done once the server has made the key's events for the window.
        ASSERT_EQ(std::system(
                      ("xdotool windowmap --sync " + id + " windowfocus --sync " + id + " key Return > /dev/null 2>&1")
                          .c_str()),
                  0);
        held.Shown(window);
        const auto returnsThatPass = [&](std::vector<bool>& passed) {
            SDL_Event e;
            while (SDL_PollEvent(&e) == 1) {
                const bool pass = held.Passes(e);
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN)
                    passed.push_back(pass);
            }
        };
        returnsThatPass(passedBefore);
        ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id + " key Return > /dev/null 2>&1").c_str()), 0);
        std::vector<bool> passedAfter;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             passedAfter.empty() && std::chrono::steady_clock::now() < end;) {
            SDL_PumpEvents();
            returnsThatPass(passedAfter);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        freshPassed = passedAfter == std::vector<bool>{true};
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(passedBefore, std::vector<bool>{false}) << "the Return typed before the window showed passed";
    EXPECT_TRUE(freshPassed) << "a press after the window showed did not pass";
}
