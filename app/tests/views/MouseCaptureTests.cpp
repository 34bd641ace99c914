// Mouse captures: move coalescing, the end button, Escape, auto-scroll near the edges, refused
// starts, and a drag through the library's own input.

#include "app/views/MouseCapture.h"

#include "gui/glue/InputEvents.h"
#include "gui/glue/WindowCreators.h"
#include "gui/tests/GlueTestKit.h"

#include "base/Clock.h"
#include "framework/IdleScheduler.h"

#include <algorithm>
#include <stdexcept>

using namespace NSMouseCaptureUtils;
using NSTrasko::CPoint;
using NSTrasko::CRect;

namespace {

// Feeds captures with hand-made events and compares the tracker's log of callbacks with an exact
// list. Time is faked: SetUp installs gTicks as the clock, and RunIdle hands the same value to the
// idle scheduler, so timed work happens when a test advances gTicks and then calls RunIdle. The
// last test goes the long way instead, sending a press, moves and a release through the test
// control to a window whose view starts the capture.
uint32_t gTicks = 1000;
uint32_t FakeTicks() { return gTicks; }

// One object stands for both the tracker and the scrolled view, so scroll steps and TrackTo calls
// land in one log and their order can be checked.
class CRecordingTracker final : public IMouseTracker, public IAutoScrollable
{
public:
    void TrackTo(const CPoint& point) override
    {
        // Logged before the throw, with the coordinates cut to whole numbers.
        fLog.push_back("TrackTo " + std::to_string(int(point.x)) + "," + std::to_string(int(point.y)));
        if (fThrowOnTrack)
            throw std::runtime_error("track");
    }
    void ModifiersChanged(uint32_t modifiers) override { fLog.push_back("Modifiers " + std::to_string(modifiers)); }
    bool GetCursor(const CPoint&, const CPoint&, NSSkarv::ICursor*&) override { return false; }
    bool WantsTrackOnEvent(const NSSkarv::TMouseEvent&) override { return fWantsEvents; }
    bool HandleKey(const NSSkarv::TKeyEvent&) override { return false; }
    void EndTracking(uint32_t reason) override { fLog.push_back("End " + std::to_string(reason)); }
    // The cases of the auto-scroll test are measured from these edges: x 100 and 300, y 0 and 50.
    CRect GetAutoScrollRect() override { return CRect(100, 0, 300, 50); }
    bool AutoScroll(int32_t dx, int32_t dy, uint32_t axis) override
    {
        fLog.push_back("AutoScroll " + std::to_string(dx) + "," + std::to_string(dy) + "," + std::to_string(axis));
        return true;
    }

    std::vector<std::string> fLog;
    bool fWantsEvents{false};
    bool fThrowOnTrack{false};
};

NSSkarv::TMouseMotionEvent Motion(int32_t x, int32_t y)
{
    NSSkarv::TMouseMotionEvent event{};
    event.fKind = NSSkarv::kEventMouseMoved;
    event.fState.fX = x;
    event.fState.fY = y;
    return event;
}

NSSkarv::TMouseEvent Release(uint32_t button)
{
    NSSkarv::TMouseEvent event{};
    event.fKind = NSSkarv::kEventMouseDown;
    event.fButton = button;
    return event;
}

NSSkarv::TKeyEvent Key(uint32_t code, uint32_t modifiers)
{
    NSSkarv::TKeyEvent event{};
    event.fKind = NSSkarv::kEventKeyDown;
    event.fKey.fCode = code;
    event.fKey.fModifiers = modifiers;
    return event;
}

// Runs the clients due at the faked time. Two calls without a change of gTicks see the same
// moment.
void RunIdle() { NSTrasko::CIdleScheduler::GetInstance().RunDueClients(int64_t(gTicks)); }

class MouseCapture : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        // Leaves SetUp when the base fixture failed, before the fake clock is installed.
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        // The counter is shared by all the tests here and they advance it, so it has to be put
        // back.
        gTicks = 1000;
        NSCorvel::NSCorvelDetails::SetClockTickSource(&FakeTicks);
        // The clock starts again: so do the idle buckets, which a test before may have run later.
        for (uint32_t code = NSTrasko::kIdleEveryCall; code <= NSTrasko::kIdleEvery10s; ++code)
            NSTrasko::CIdleScheduler::GetInstance().GetBucket(code).fLastRun = 0;
    }
    void TearDown() override
    {
        // Takes FakeTicks out again, or later tests would run on a clock that stands still.
        NSCorvel::NSCorvelDetails::SetClockTickSource(nullptr);
        CGlueTest::TearDown();
    }
    // Captures log to this object even from their destructor, so a test must delete its captures
    // before the fixture goes.
    CRecordingTracker fTracker;
};

using TLog = std::vector<std::string>;

TEST_F(MouseCapture, EscapeEndsOnceAfterFlushingThePendingMove)
{
    auto* capture = NewCapture<CMouseTrackingCapture>(&fTracker, 1u, 0u);
    const auto move = Motion(5, 6);
    capture->MouseMoved(&move);
    // With 1 as the second argument a move is held back, not passed on at once.
    EXPECT_TRUE(fTracker.fLog.empty());
    // The first pass alone meets a live capture: it flushes the move and ends. The passes with
    // modifiers 2 and 12 reach a capture that has ended, and must still succeed and answer that
    // the key was handled.
    for (uint32_t modifiers : {0u, 2u, 12u}) {
        uint32_t answer = 0;
        const auto escape = Key(NSSkarv::kKeyEscape, modifiers);
        EXPECT_EQ(capture->KeyEvent(&escape, &answer), NSSkarv::kSkarvSuccess);
        EXPECT_EQ(answer, NSSkarv::kCaptureKeyHandled);
    }
    const auto release = Release(1);
    capture->ButtonEvent(&release);
    capture->MouseMoved(&move);
    RunIdle();
    // Deleting a capture that is still tracking logs End 92; one that has ended must not report a
    // second end.
    delete capture;
    EXPECT_EQ(fTracker.fLog, (TLog{"TrackTo 5,6", "End 92"}));
}

TEST_F(MouseCapture, TheTrackedButtonAloneEndsAndAPendingMoveComesFirst)
{
    struct Case
    {
        uint32_t endButton;
        uint32_t otherButton;
        uint32_t trackedButton;
    };
    // The capture counts its end button from 0 and an event counts from 1: end button 0 is ended
    // by event button 1 and not by 2, end button 1 by event button 2 and not by 1.
    for (const Case& c : {Case{0, 2, 1}, Case{1, 1, 2}}) {
        fTracker.fLog.clear();
        auto* capture = NewCapture<CMouseTrackingCapture>(&fTracker, 1u, c.endButton);
        const auto move = Motion(7, 8);
        capture->MouseMoved(&move);
        const auto other = Release(c.otherButton);
        capture->ButtonEvent(&other);
        // Another button does not end the capture, but it does flush the waiting move, so the
        // tracker is up to date.
        EXPECT_EQ(fTracker.fLog, (TLog{"TrackTo 7,8"})) << c.endButton;
        capture->MouseMoved(&move);
        const auto tracked = Release(c.trackedButton);
        capture->ButtonEvent(&tracked);
        // An end by the button gives 93, where Escape and deletion give 92.
        EXPECT_EQ(fTracker.fLog, (TLog{"TrackTo 7,8", "TrackTo 7,8", "End 93"})) << c.endButton;
        delete capture;
        EXPECT_EQ(fTracker.fLog.size(), 3u);
    }
}

TEST_F(MouseCapture, CoalescedMovesWaitForTheIdleTickAndDirectOnesDoNot)
{
    auto* coalescing = NewCapture<CMouseTrackingCapture>(&fTracker, 1u, 0u);
    for (int x = 1; x <= 3; ++x) {
        const auto move = Motion(x, 0);
        coalescing->MouseMoved(&move);
    }
    EXPECT_TRUE(fTracker.fLog.empty());
    gTicks += 10;
    RunIdle();
    // A second run at the same time finds no move waiting, so 3,0 is tracked once; 1,0 and 2,0
    // were replaced before the tick.
    RunIdle();
    ASSERT_EQ(fTracker.fLog, (TLog{"TrackTo 3,0"}));
    delete coalescing;
    EXPECT_EQ(fTracker.fLog.back(), "End 92");

    fTracker.fLog.clear();
    auto* direct = NewCapture<CMouseTrackingCapture>(&fTracker, 0u, 0u);
    const auto move = Motion(4, 4);
    direct->MouseMoved(&move);
    EXPECT_EQ(fTracker.fLog, (TLog{"TrackTo 4,4"}));
    delete direct;
}

TEST_F(MouseCapture, TrackerExceptionsBecomeResultCodes)
{
    fTracker.fThrowOnTrack = true;
    auto* capture = NewCapture<CMouseTrackingCapture>(&fTracker, 0u, 0u);
    const auto move = Motion(1, 1);
    // With moves passed on directly, the tracker throws inside this very call; the exception has
    // to stop here and come back as a code.
    EXPECT_NE(capture->MouseMoved(&move), NSSkarv::kSkarvSuccess);
    delete capture;
}

TEST_F(MouseCapture, AutoScrollStartsStrictlyInsideTheMarginAndKeepsItsPace)
{
    struct Case
    {
        int32_t x;
        int32_t y;
        uint32_t axis;
        const char* expected; // nullptr: no scrolling
    };
    // The margin is 4 pixels: 103 is 3 from the left edge and scrolls, 104 is 4 away and does not;
    // 297 and 296 mirror this on the right. A point outside, such as 50, scrolls too. The point
    // 200,2 is near the top and counts for the vertical axis but not for the horizontal one;
    // 350,60 is past two edges and gives one call for both.
    const Case cases[] = {
        {103, 20, kAutoScrollHorizontal, "AutoScroll -1,0,982"}, {104, 20, kAutoScrollHorizontal, nullptr},
        {297, 20, kAutoScrollHorizontal, "AutoScroll 1,0,982"},  {296, 20, kAutoScrollHorizontal, nullptr},
        {50, 20, kAutoScrollHorizontal, "AutoScroll -1,0,982"},  {200, 2, kAutoScrollHorizontal, nullptr},
        {200, 2, kAutoScrollVertical, "AutoScroll 0,-1,983"},    {350, 60, kAutoScrollBoth, "AutoScroll 1,1,984"},
    };
    for (const Case& c : cases) {
        fTracker.fLog.clear();
        // The adapter takes over the inner capture: deleting the adapter below destroys both.
        auto* adapter = NewCapture<CAutoScrollMouseCaptureAdapter>(
            static_cast<NSSkarv::IMouseCapture*>(NewCapture<CMouseTrackingCapture>(&fTracker, 0u, 0u)),
            static_cast<IAutoScrollable*>(&fTracker), c.axis);
        RunIdle(); // no move yet: nothing
        const auto move = Motion(c.x, c.y);
        adapter->MouseMoved(&move);
        // Drops the TrackTo of the move itself, so that what remains comes from the idle tick.
        fTracker.fLog.clear();
        gTicks += 20;
        RunIdle();
        if (c.expected == nullptr) {
            EXPECT_TRUE(fTracker.fLog.empty()) << c.x;
        } else {
            const std::string track = "TrackTo " + std::to_string(c.x) + "," + std::to_string(c.y);
            // After the step the tracker hears the unmoved mouse position again, since the content
            // under it has shifted.
            EXPECT_EQ(fTracker.fLog, (TLog{c.expected, track})) << c.x;
            // At most one step per 60 ms.
            for (int tick = 0; tick < 5; ++tick) {
                gTicks += 20;
                RunIdle();
            }
            // The first step was at 20; the loop runs at 40, 60, 80, 100 and 120. The second step
            // falls at 80 and a third would need 140, so there are two.
            EXPECT_EQ(std::count(fTracker.fLog.begin(), fTracker.fLog.end(), std::string(c.expected)), 2) << c.x;
        }
        delete adapter;
    }
}

TEST_F(MouseCapture, ARefusedStartDeletesTheAdapterAndItsInnerCapture)
{
    // Makes the window system refuse the capture with code 12002, which the start function has to
    // turn into an exception.
    fControl->FailNext("BeginMouseCapture", 12002);
    EXPECT_THROW(BeginAutoScrollMouseTracking(&fTracker, &fTracker, kAutoScrollHorizontal, nullptr, nullptr),
                 std::exception);
    // The inner capture was destroyed while still tracking.
    EXPECT_EQ(fTracker.fLog, (TLog{"End 92"}));
    gTicks += 100;
    RunIdle(); // the adapter's idle client is gone with it
    EXPECT_EQ(fTracker.fLog.size(), 1u);
}

// A view that starts an auto-scrolling capture on a press, as the editor views do.
class CDragView final : public NSSkarvGlue::CABCView
{
public:
    CDragView(NSSkarvGlue::CABCView* parent, CRecordingTracker& tracker)
        : CABCView(parent, CRect(0, 0, 400, 100), "drag"), fTracker(tracker)
    {}
    bool MouseEvent(const NSSkarv::TMouseEvent* event) override
    {
        if (!NSSkarvUtils::IsLeftMouseDown(event))
            return false;
        BeginAutoScrollMouseTracking(&fTracker, &fTracker, kAutoScrollHorizontal,
                                     NSSkarvUtils::GetViewWindow(GetIView()), GetIView());
        return true;
    }
    std::vector<CRect> GetMouseRects() override { return {GetBounds()}; }
    // Belongs to the test fixture and has to outlive the view and any capture it starts.
    CRecordingTracker& fTracker;
};

struct CWindowData
{
    CRecordingTracker* tracker;
};

class CDragWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CDragWindow(NSSkarv::IDocumentWindow* kind, CWindowData& data) : CABCDocumentWindow(kind, {400, 100}, u"Drag")
    {
        fView = NSSkarvGlue::AdoptView(new CDragView(GetContentView(), *data.tracker));
    }
    ~CDragWindow() override { fView.reset(); }
    std::shared_ptr<CDragView> fView;
};

TEST_F(MouseCapture, ARealDragIsTrackedUntilTheRelease)
{
    CWindowData data{&fTracker};
    auto* window = NSSkarvGlue::NewDocumentWindow<CDragWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    NSSkarv::IWindow* native = window->GetIWindow();
    // The drag stays between x 200 and 220, far from the scroll edges at 100 and 300, so no
    // AutoScroll entry mixes in.
    fControl->MouseDown(native, 200, 50);
    fControl->MouseMove(native, 210, 50);
    fControl->MouseMove(native, 220, 40);
    fControl->MouseUp(native, 220, 40);
    fControl->MouseMove(native, 230, 40);
    fControl->RunPending();
    // The press makes no entry, each move makes its own, and the move to 230 after the release
    // leaves no trace.
    EXPECT_EQ(fTracker.fLog, (TLog{"TrackTo 210,50", "TrackTo 220,40", "End 93"}));
    EXPECT_FALSE(NSSkarvUtils::IsMouseCaptured());
}

} // namespace
