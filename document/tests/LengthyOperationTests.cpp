#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/CTavorinLengthyOperation.h"
#include "framework/tests/FakeProgramServices.h"

namespace {

using NSTrasko::CABCLengthyOperationWindow;
using NSTrasko::CABCProgressInfo;
using NSTrasko::CSimpleProgressInfo;

class CFakeWindow final : public CABCLengthyOperationWindow
{
public:
    bool IsModal() const override { return true; }
    void SetProgress(const CABCProgressInfo& info) override
    {
        fShown.push_back(dynamic_cast<const CSimpleProgressInfo&>(info));
    }
    void Close() override { fClosed = true; }

    std::vector<CSimpleProgressInfo> fShown;
    bool fClosed{false};
};

// A user interface that records what the operation asks of it.
class CFakeUI final : public NSTrasko::ILengthyOperationUI
{
public:
    CFakeUI() : fPrevious(NSTrasko::InstallLengthyOperationUI(this)) {}
    ~CFakeUI() override { NSTrasko::InstallLengthyOperationUI(fPrevious); }

    void BeginBusyCursor() override { ++fBusyDepth; }
    void EndBusyCursor() override { --fBusyDepth; }
    CABCLengthyOperationWindow* OpenProgressWindow(const std::u16string& title, const CABCProgressInfo& first) override
    {
        fTitle = title;
        fWindows.push_back(std::make_unique<CFakeWindow>());
        fWindows.back()->SetProgress(first);
        return fWindows.back().get();
    }
    void PumpEvents() override { ++fPumps; }
    void Beep() override { ++fBeeps; }
    bool IsEndRequested() override { return fEndRequested; }

    CFakeWindow* Window() { return fWindows.empty() ? nullptr : fWindows.back().get(); }

    bool fEndRequested{false};
    int fBusyDepth{0};
    int fPumps{0};
    int fBeeps{0};
    std::u16string fTitle;
    std::vector<std::unique_ptr<CFakeWindow>> fWindows;

private:
    NSTrasko::ILengthyOperationUI* fPrevious;
};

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
    const CSimpleProgressInfo& first = fUI.Window()->fShown.front();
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

} // namespace
