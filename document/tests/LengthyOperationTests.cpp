#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "document/CTavorinLengthyOperation.h"
#include "framework/tests/FakeLengthyOperationUI.h"
#include "framework/tests/FakeProgramServices.h"

namespace {

using CFakeUI = NSTestSupport::CFakeOperationUI;

class LengthyOperation : public ::testing::Test
{
protected:
    LengthyOperation() { fServices.AddText(NSTrasko::StringResourceID(129, 10011), u"Cancel"); }

    std::unique_ptr<CTavorinLengthyOperation> Make(bool stopEnabled = true)
    {
        return std::make_unique<CTavorinLengthyOperation>(u"Copy Loop", stopEnabled, [this] { return fNow; });
    }

    NSTestSupport::CFakeProgramServices fServices;
    CFakeUI fUI;
    int64_t fNow{1000000};
};

TEST_F(LengthyOperation, AJobEndingWithinTheDelayShowsNoWindowAndDoesNotBeep)
{
    {
        auto operation = Make();
        EXPECT_EQ(fUI.fBusyDepth, 1);
        for (int step = 1; step <= 29; ++step) {
            fNow += 100;
            operation->SetProgress(static_cast<uint32_t>(step * 30));
        }
        operation->SetProgressComplete();
        EXPECT_EQ(operation->GetProgressInfo().fProgress, 1000u);
        EXPECT_EQ(fUI.fBusyDepth, 1);
    }
    EXPECT_TRUE(fUI.fWindows.empty());
    EXPECT_EQ(fUI.fBeeps, 0);
    EXPECT_EQ(fUI.fPumps, 0);
    EXPECT_EQ(fUI.fBusyDepth, 0);
}

TEST_F(LengthyOperation, TheWindowOpensAfterTheDelayWithTheTextSetBeforeAndTheStopLabel)
{
    auto operation = Make(false);
    operation->SetProgressText(u"Copying Wave data");
    fNow += 3000;
    operation->SetProgress(100); // exactly 3000 ms: not yet
    EXPECT_TRUE(fUI.fWindows.empty());
    fNow += 100;
    operation->SetProgress(105); // dropped by the throttle: no window either
    EXPECT_TRUE(fUI.fWindows.empty());
    fNow += 1;
    operation->SetProgress(110);
    ASSERT_NE(fUI.Window(), nullptr);
    EXPECT_EQ(fUI.fTitle, u"Copy Loop");
    EXPECT_EQ(fUI.fBusyDepth, 0); // the window takes over from the busy cursor
    const NSTrasko::CSimpleProgressInfo& first = fUI.Window()->fShown.front();
    EXPECT_EQ(first.fText, u"Copying Wave data");
    EXPECT_EQ(first.fStopText, u"Cancel");
    EXPECT_FALSE(first.fStopEnabled);
    EXPECT_EQ(first.fProgress, 110u);
    EXPECT_EQ(fUI.fPumps, 1);
}

TEST_F(LengthyOperation, UpdatesArePassedOnAtMostEvery100Milliseconds)
{
    auto operation = Make();
    fNow += 3001;
    operation->SetProgress(1);
    ASSERT_NE(fUI.Window(), nullptr);
    const size_t shown = fUI.Window()->fShown.size();
    struct Case
    {
        int64_t fAdvance;
        bool fPassed;
    };
    for (const Case& c : {Case{50, false}, Case{50, false}, Case{1, true}, Case{100, false}, Case{101, true}}) {
        const size_t before = fUI.Window()->fShown.size();
        fNow += c.fAdvance;
        operation->SetProgress(2);
        EXPECT_EQ(fUI.Window()->fShown.size(), before + (c.fPassed ? 1 : 0)) << c.fAdvance;
    }
    EXPECT_EQ(fUI.Window()->fShown.size(), shown + 2);
}

TEST_F(LengthyOperation, CompletionBeepsOnlyAfterMoreThan30SecondsAndClosesTheWindow)
{
    for (const int64_t duration : {int64_t{30000}, int64_t{31000}}) {
        fUI.fBeeps = 0;
        auto operation = Make();
        fNow += 3500;
        operation->SetProgress(100);
        fNow += duration - 3500;
        operation->SetProgressComplete();
        EXPECT_EQ(fUI.fBeeps, duration > 30000 ? 1 : 0) << duration;
        EXPECT_TRUE(fUI.Window()->fClosed);
        // The final record is shown even inside the throttle interval.
        EXPECT_EQ(fUI.Window()->fShown.back().fProgress, 1000u);
        EXPECT_FALSE(operation->HasWindow());
    }
}

TEST_F(LengthyOperation, AFailedJobClosesTheWindowWithoutABeep)
{
    {
        auto operation = Make();
        fNow += 40000;
        operation->SetProgress(500);
        ASSERT_NE(fUI.Window(), nullptr);
    }
    EXPECT_TRUE(fUI.Window()->fClosed);
    EXPECT_EQ(fUI.fBeeps, 0);
}

TEST_F(LengthyOperation, StopComesFromTheCallerTheWindowsStopButtonOrTheSystemsRequestToEnd)
{
    auto byCall = Make();
    EXPECT_FALSE(byCall->IsStopped());
    byCall->Stop();
    EXPECT_TRUE(byCall->IsStopped());

    auto byButton = Make();
    fNow += 3001;
    byButton->SetProgress(10);
    EXPECT_FALSE(byButton->IsStopped());
    fUI.Window()->RequestStop();
    EXPECT_TRUE(byButton->IsStopped());
    // Seen through the interface the lower layers use.
    NSTrasko::IProgressReporter& reporter = *byButton;
    EXPECT_TRUE(reporter.IsStopped());

    // The system asked the program to end: stopped before its window is due.
    const size_t windows = fUI.fWindows.size();
    auto bySignal = Make();
    bySignal->SetProgress(10);
    EXPECT_FALSE(bySignal->IsStopped());
    fUI.fEndRequested = true;
    EXPECT_TRUE(bySignal->IsStopped());
    EXPECT_EQ(fUI.fWindows.size(), windows) << "no window came for it";
    fUI.fEndRequested = false;
}

TEST_F(LengthyOperation, WithoutAUserInterfaceTheTimingRunsHeadless)
{
    NSTrasko::ILengthyOperationUI* installed = NSTrasko::InstallLengthyOperationUI(nullptr);
    {
        auto operation = Make();
        fNow += 40000;
        operation->SetProgress(10);
        EXPECT_FALSE(operation->HasWindow());
        operation->PumpEvents();
        operation->Stop();
        EXPECT_TRUE(operation->IsStopped());
        operation->SetProgressComplete();
    }
    NSTrasko::InstallLengthyOperationUI(installed);
    EXPECT_EQ(fUI.fBeeps, 0);
    EXPECT_EQ(fUI.fBusyDepth, 0);
}

TEST_F(LengthyOperation, PumpEventsDispatchesOnlyWithAnOpenWindowAndAtMostEvery100Milliseconds)
{
    auto operation = Make();
    operation->PumpEvents();
    EXPECT_EQ(fUI.fPumps, 0);
    fNow += 3001;
    operation->SetProgress(1); // opens the window and pumps once
    EXPECT_EQ(fUI.fPumps, 1);
    operation->PumpEvents(); // the pump interval counts from construction: 3001 ms ago
    EXPECT_EQ(fUI.fPumps, 2);
    fNow += 100;
    operation->PumpEvents();
    EXPECT_EQ(fUI.fPumps, 2);
    fNow += 1;
    operation->PumpEvents();
    EXPECT_EQ(fUI.fPumps, 3);
}

// A step with no progress of its own (a large array made or copied, a commit) serves the calling
// thread's innermost operation: its window comes after the delay with the last record, as a
// progress report would bring it, and takes events.
TEST_F(LengthyOperation, AServedStepOpensTheInnermostWindowAfterTheDelayWithTheLastRecord)
{
    auto outer = Make();
    outer->SetProgressText(u"Reading sound file");
    NSTrasko::ServeLengthyOperation();
    EXPECT_TRUE(fUI.fWindows.empty()) << "within the delay";
    {
        CTavorinLengthyOperation inner(u"Analyze", true, [this] { return fNow; });
        inner.SetProgressText(u"Finding slices");
        fNow += 3001;
        NSTrasko::ServeLengthyOperation();
        ASSERT_EQ(fUI.fWindows.size(), 1u);
        EXPECT_EQ(fUI.fTitle, u"Analyze");
        EXPECT_EQ(fUI.Window()->fShown.front().fText, u"Finding slices");
        EXPECT_EQ(fUI.fPumps, 1);
        // Another thread has no operation of its own: nothing is served from there.
        const size_t shown = fUI.Window()->fShown.size();
        fNow += 101;
        std::thread([] { NSTrasko::ServeLengthyOperation(); }).join();
        EXPECT_EQ(fUI.Window()->fShown.size(), shown);
        NSTrasko::ServeLengthyOperation();
        EXPECT_EQ(fUI.Window()->fShown.size(), shown + 1);
        EXPECT_EQ(fUI.fPumps, 2);
    }
    // The outer one is served again once the inner one is gone.
    fNow += 101;
    NSTrasko::ServeLengthyOperation();
    ASSERT_EQ(fUI.fWindows.size(), 2u);
    EXPECT_EQ(fUI.fTitle, u"Copy Loop");
    EXPECT_EQ(fUI.Window()->fShown.front().fText, u"Reading sound file");
    outer.reset();
    fNow += 101;
    NSTrasko::ServeLengthyOperation();
    EXPECT_EQ(fUI.fWindows.size(), 2u);
    EXPECT_EQ(fUI.fPumps, 3);
}

// Events the window takes may serve again (an idle step that makes a large array): that inner
// call does nothing, so the window is not reopened nor pumped inside its own pump.
TEST_F(LengthyOperation, AServeFromWithinItsOwnCallBackDoesNothing)
{
    auto operation = Make();
    fNow += 3001;
    int nested = 0;
    fUI.fOnPump = [&] {
        fNow += 1000;
        if (++nested < 5) // bounded, should the inner call pump again
            NSTrasko::ServeLengthyOperation();
    };
    NSTrasko::ServeLengthyOperation();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(fUI.fPumps, 1);
    EXPECT_EQ(fUI.fWindows.size(), 1u);
    fUI.fOnPump = nullptr;
}

// The point of no return of a work that commits: a press the user gave before it counts, also one
// not dispatched yet (the throttle holding); past it the stop is off, the window shows its button
// disabled at once (and redraws), and a window that opens later is drawn so from the first.
TEST_F(LengthyOperation, AtThePointOfNoReturnAPressGivenBeforeCountsAndTheStopIsOffFromThere)
{
    // The press waits in the event queue, delivered at the next dispatch.
    {
        auto operation = Make();
        fNow += 3001;
        operation->SetProgress(10);
        ASSERT_NE(fUI.Window(), nullptr);
        fUI.fOnPump = [this] { fUI.Window()->RequestStop(); };
        fNow += 50;
        operation->SetProgress(20); // within the throttle: not dispatched
        EXPECT_FALSE(operation->IsStopped());
        EXPECT_FALSE(operation->BeginCommit());
        EXPECT_TRUE(operation->IsStopped());
        EXPECT_TRUE(fUI.Window()->fShown.back().fStopEnabled);
        fUI.fOnPump = nullptr;
    }
    // The caller's own stop and the system's request count as well, window or not.
    for (const bool bySignal : {false, true}) {
        auto operation = Make();
        if (bySignal)
            fUI.fEndRequested = true;
        else
            operation->Stop();
        EXPECT_FALSE(operation->BeginCommit()) << bySignal;
        fUI.fEndRequested = false;
    }
    // Not stopped: from here the stop is off.
    {
        fUI.fWindows.clear();
        auto operation = Make();
        fNow += 3001;
        operation->SetProgress(10);
        ASSERT_NE(fUI.Window(), nullptr);
        const int pumps = fUI.fPumps;
        bool disabledWhenDrawn = false;
        fUI.fOnPump = [&] { disabledWhenDrawn = !fUI.Window()->fShown.back().fStopEnabled; };
        fNow += 1; // the throttle holds: the record goes to the window all the same
        EXPECT_TRUE(operation->BeginCommit());
        EXPECT_FALSE(fUI.Window()->fShown.back().fStopEnabled);
        EXPECT_EQ(fUI.Window()->fShown.back().fProgress, 10u);
        EXPECT_GE(fUI.fPumps, pumps + 1);
        EXPECT_TRUE(disabledWhenDrawn) << "the window was not drawn with its stop disabled";
        fUI.fOnPump = nullptr;
        fUI.Window()->RequestStop();
        fUI.fEndRequested = true;
        operation->Stop();
        EXPECT_FALSE(operation->IsStopped());
        fUI.fEndRequested = false;
        EXPECT_TRUE(operation->BeginCommit()) << "the point is passed once";
        fNow += 101;
        operation->SetProgress(900);
        EXPECT_FALSE(fUI.Window()->fShown.back().fStopEnabled);
    }
    // Passed before its window was due: the window is drawn with its stop disabled from the first.
    {
        fUI.fWindows.clear();
        auto operation = Make();
        EXPECT_TRUE(operation->BeginCommit());
        EXPECT_TRUE(fUI.fWindows.empty());
        std::vector<bool> enabledWhenDrawn;
        fUI.fOnPump = [&] { enabledWhenDrawn.push_back(fUI.Window()->fShown.back().fStopEnabled); };
        fNow += 3001;
        NSTrasko::ServeLengthyOperation();
        ASSERT_NE(fUI.Window(), nullptr);
        fNow += 101;
        operation->SetProgress(500);
        EXPECT_EQ(enabledWhenDrawn, (std::vector<bool>{false, false}));
        fUI.fOnPump = nullptr;
    }
}

} // namespace
