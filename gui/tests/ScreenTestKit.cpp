/*
 * Drives a real window on an X display and judges it by what the screen shows. A screenshot taken
 * before a window opens is the reference, and a later one that differs from it where the window
 * stands counts as drawn. CScreenTest holds the library session and pumps its events by hand. For
 * a window that runs its own loop, CWhenWindowOpens acts from timer ticks and CScreenRun from idle
 * calls instead.
 */
#include "gui/tests/ScreenTestKit.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/graphics/CanvasStack.h"

#include "framework/FrameworkClock.h"
#include "framework/IdleScheduler.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace NSScreenTest {

using namespace NSXDisplayTest;

namespace {

// The process id keeps test processes that run side by side from overwriting each other's shots:
// without TMPDIR, "splash" in process 42 gives /tmp/splash-42.png.
std::string TemporaryShot(const std::string& name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name + "-" + std::to_string(getpid()) + ".png";
}

NSSkarv::TIntRect ContentRect(NSSkarv::IWindow* window)
{
    NSSkarv::TIntRect frame{}, content{};
    window->GetFrame(&frame);
    window->FrameToContent(&frame, &content);
    return content;
}

} // namespace

void CScreenTest::SetUp()
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (Xvfb missing)";
    if (!HaveProgram("xdotool") || !HaveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick missing (scripts/install-deps installs them)";
    // This comes before the library is bound, and the 1 replaces a value the environment may
    // already hold.
    setenv("SKARV_BACKEND", "sdl", 1);
    try {
        fSkarv = NSSkarvUtils::BindSkarv();
    } catch (...) {
        GTEST_SKIP() << "the SDL2 backend did not start";
    }
    ASSERT_NE(fSkarv, nullptr);
    const std::string before = ShotPath("before");
    // Taken before the test opens a window, since PumpUntilShown compares against it.
    fBefore = TakeScreenShot(before);
    std::remove(before.c_str());
    ASSERT_GT(fBefore.width, 0u) << "no screenshot";
}

// GoogleTest also calls this after SetUp has skipped, so fSkarv may still be null here.
void CScreenTest::TearDown()
{
    fInput.Wait();
    if (!fSkarv)
        return;
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled);
    ReleaseSession();
    NSSkarvUtils::ReleaseSkarv();
}

void CScreenTest::Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        fSkarv->PumpEvents();
        // The program's run behaviour does this on the library's idle call.
        NSTrasko::CIdleScheduler::GetInstance().RunDueClients(NSTrasko::GetCurrentTimeMS());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CScreenTest::TakeSentInput()
{
    // The order matters: the sending has to end before the sync can cover its events, and only
    // then does one round find them waiting.
    fInput.Wait();
    SyncWithServer();
    Pump(1);
}

bool CScreenTest::PumpUntilShown(NSSkarv::IWindow* window)
{
    const std::string path = ShotPath("shown");
    const bool shown = PumpUntil([&] {
        // Asked again at each try, because the window may still be moved or resized while it
        // opens.
        const NSSkarv::TIntRect c = ContentRect(window);
        return ShowsItsDrawing(TakeScreenShot(path), fBefore, {c.left, c.top, c.right - c.left, c.bottom - c.top});
    });
    std::remove(path.c_str());
    return shown;
}

std::string CScreenTest::ShotPath(const std::string& name) { return TemporaryShot(name); }

void CScreenTest::KeepOrRemoveShot(const std::string& path)
{
    if (const char* keep = std::getenv("TAVORIN_KEEP_SCREENSHOT"))
        std::rename(path.c_str(), keep);
    else
        std::remove(path.c_str());
}

CWhenWindowOpens::CWhenWindowOpens() : fDeadline(std::chrono::steady_clock::now() + kPatience)
{
    SDL_Window* newest = NewestWindow();
    // SDL numbers its windows upwards from 1, so 0 lets any window count as new.
    fOpenBefore = newest ? SDL_GetWindowID(newest) : 0;
    const std::string path = TemporaryShot("before-window");
    fBefore = TakeScreenShot(path);
    std::remove(path.c_str());
}

bool CWhenWindowOpens::Drawn(SDL_Window* window, const std::string& path)
{
    TPlace place;
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
    const std::string shot = path.empty() ? TemporaryShot("drawn") : path;
    const bool drawn = ShowsItsDrawing(TakeScreenShot(shot), fBefore, place);
    if (path.empty())
        std::remove(shot.c_str());
    return drawn;
}

void CWhenWindowOpens::Progressed()
{
    fDeadline = std::chrono::steady_clock::now() + kPatience;
    fTicks = 0;
}

uint32_t CWhenWindowOpens::TimerFired(uint32_t)
{
    // Both limits must be passed. On a slow machine 20 seconds may bring only a few ticks, and 40
    // quick ticks may take far less than 20 seconds.
    if (++fTicks >= kPatienceTicks && std::chrono::steady_clock::now() > fDeadline) {
        ADD_FAILURE() << (fDone ? "the window's loop still ran a patience after the input: Escape pressed"
                                : "nothing to act on for a patience: Escape pressed");
        fInput.Wait();
        // From here on Act is no longer called. The patience starts again, so a loop that survives
        // this Escape gets another one after the next patience.
        fDone = true;
        Progressed();
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        return NSSkarv::kSkarvSuccess;
    }
    if (fDone)
        return NSSkarv::kSkarvSuccess;
    SDL_Window* window = NewestWindow();
    if (window && SDL_GetWindowID(window) > fOpenBefore && Act(window)) {
        fDone = true;
        Progressed();
    }
    return NSSkarv::kSkarvSuccess;
}

uint64_t CScreenRun::OnIdle()
{
    Step();
    return 20;
}

void CScreenRun::OnBeginDraw(NSSkarv::IDrawTools* tools) { NSTrasko::PushScreenCanvas(tools); }

void CScreenRun::OnEndDraw(NSSkarv::IDrawTools*) { NSTrasko::PopCanvas(); }

NSSkarv::TIntRect CScreenRun::ContentOnScreen(NSSkarv::IWindow* window) { return ContentRect(window); }

// Call it only once ToolRuns answers false: replacing a future from std::async waits for its
// command, which would stall the loop.
void CScreenRun::RunTool(const std::string& command)
{
    fTool = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
}

bool CScreenRun::ToolRuns()
{
    if (!fTool.valid())
        return false;
    if (fTool.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return true;
    // get() leaves the future invalid, so the next call answers false at the first check.
    fTool.get();
    return false;
}

} // namespace NSScreenTest

// Without a display, the tests run inside a private X server.
int main(int argc, char** argv)
{
    // Must come before the tests run, because SetUp skips when DISPLAY is not set.
    if (!std::getenv("DISPLAY") && NSXDisplayTest::HaveProgram("Xvfb"))
        NSXDisplayTest::StartPrivateXServer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
