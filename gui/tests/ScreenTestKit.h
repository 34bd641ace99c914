// The session of the tests that run in a real X server: the window library over SDL2, real input
// through xdotool and screenshots through ImageMagick. Its main starts a private X server when
// there is no display.
#pragma once

#include "gui/glue/RunBehaviour.h"

#include "platform/skarv/tests/XDisplayKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace NSScreenTest {

// How long a test waits for the screen, the input or the program before it fails.
constexpr auto kPatience = std::chrono::seconds(20);

class CScreenTest : public ::testing::Test
{
protected:
    // Skips without an X display, xdotool or ImageMagick, or when the SDL2 backend does not start.
    void SetUp() override;
    // Waits for the input, closes every window, calls ReleaseSession and releases the library.
    void TearDown() override;
    // What the test made over the library: released once the windows are closed.
    virtual void ReleaseSession() {}

    // Rounds of the library's events and of the idle clients that are due, 20 ms apart.
    void Pump(int rounds);
    // Waits until the input sent is sent whole, then takes it: every event the X server made of it
    // reaches the library and is handled (and what it changed drawn) before this returns.
    void TakeSentInput();
    // Pumps until the screen shows the window's drawing where its content stands (what the screen
    // showed there when the test began is gone); false past the patience.
    bool PumpUntilShown(NSSkarv::IWindow* window);
    template <class TCondition>
    bool PumpUntil(TCondition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            Pump(1);
        return condition();
    }

    // A file for a screenshot in the test's temporary folder, named after the process.
    static std::string ShotPath(const std::string& name);
    // Moves the screenshot to $TAVORIN_KEEP_SCREENSHOT when that is set, else removes it.
    static void KeepOrRemoveShot(const std::string& path);

    NSSkarv::ISkarv* fSkarv{nullptr};
    NSXDisplayTest::CXInput fInput;
    NSXDisplayTest::TScreenShot fBefore; // the screen as the test began
};

// A timer's listener that acts on the next window the library opens (an alert, a popup menu)
// while that window runs a loop of its own. When nothing moves for the patience (and at least
// kPatienceTicks ticks, however slowly a busy machine runs them) it fails the test and presses
// Escape itself: before it could act, or after it acted and the window's loop still runs (its
// input was lost), so that a test never waits for ever.
class CWhenWindowOpens : public NSSkarv::ITimerListener
{
public:
    static constexpr int kPatienceTicks = 40;

    CWhenWindowOpens();
    ~CWhenWindowOpens() override { fInput.Wait(); }
    uint32_t TimerFired(uint32_t) override;

protected:
    // At every tick once the window shows (the newest one the library opened since), until it
    // answers true.
    virtual bool Act(SDL_Window* window) = 0;
    // A step forward short of the end: the patience starts again.
    void Progressed();
    // Whether the screen shows the window's drawing: where the window stands, the screen no
    // longer shows what it showed when this listener was made (a window that opens over another
    // one opened since then counts as drawn at once). The screenshot is kept at `path` when one is
    // given.
    bool Drawn(SDL_Window* window, const std::string& path = {});

    NSXDisplayTest::CXInput fInput;

private:
    std::chrono::steady_clock::time_point fDeadline;
    int fTicks{0};
    Uint32 fOpenBefore{0};
    bool fDone{false};
    NSXDisplayTest::TScreenShot fBefore; // the screen before the window opened
};

// The application's side of the library's own loop (ISkarv::Run) in a screen test: canvases
// around every paint, the results the library reports, and one step of the test at every idle
// call, 20 ms apart.
class CScreenRun : public NSSkarvGlue::CABCRunBehaviour
{
public:
    explicit CScreenRun(std::vector<uint32_t>& reports) : fReports(reports) {}

protected:
    virtual void Step() = 0;
    uint64_t OnIdle() override;
    void OnBeginDraw(NSSkarv::IDrawTools* tools) override;
    void OnEndDraw(NSSkarv::IDrawTools* tools) override;
    void OnReportResult(uint32_t code) override { fReports.push_back(code); }

    // Where a window's content lies on the screen.
    static NSSkarv::TIntRect ContentOnScreen(NSSkarv::IWindow* window);
    // A command (xdotool, import) run beside the loop, so that the loop keeps taking events.
    void RunTool(const std::string& command);
    // Whether the last command still runs; once it ended, it is collected.
    bool ToolRuns();

private:
    std::vector<uint32_t>& fReports;
    std::future<int> fTool;
};

} // namespace NSScreenTest
