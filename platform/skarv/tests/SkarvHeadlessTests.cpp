// The library over its headless backend, driven as the program drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <png.h>
#include <signal.h>
#include <unistd.h>
#include <string>

#include "platform/skarv/SkarvBackend.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvResourceStore.h"
#include "platform/skarv/tests/SkarvTestKit.h"

using namespace NSSkarv;
using namespace NSSkarvTest;

namespace {

// Opaque colours with alpha in the top byte, then red, green and blue. Surface pixels are compared
// with them as whole words, so a wrong alpha fails a test as well.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;

// Packs four characters with the first in the highest byte: "WAVE" becomes 0x57415645. The array
// reference of length 5 makes a literal of any other length fail to compile, and the casts through
// uint8_t keep a character above 0x7F from spreading its sign bit over the others.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Collects rectangles handed over in one or several calls, in the order they come. Text joins them
// with single blanks, as in "150,10,170,20 25,25,35,35", and gives an empty string when there are
// none.
struct CRects final : IRectsGetter
{
    std::vector<TIntRect> fRects;
    uint32_t AddRects(const TIntRect* rects, uint32_t count) override
    {
        fRects.insert(fRects.end(), rects, rects + count);
        return kSkarvSuccess;
    }
    std::string Text() const
    {
        std::string s;
        for (const TIntRect& r : fRects) {
            if (!s.empty())
                s += ' ';
            s += Rect(r);
        }
        return s;
    }
};

// Holds a headless library, its test control and a run behavior for each test, and the log that
// the views, windows and behaviors write to. The log is a member, so it is still there when
// TearDown deletes the objects that log their own end.
class SkarvHeadless : public ::testing::Test
{
protected:
    // The library comes first: the test control is that of the latest library object, and with
    // none alive there is none to get. The run behavior is attached so that commands, menus and
    // reports have an application to go to without a call to Run.
    void SetUp() override
    {
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        ASSERT_EQ(result, kSkarvSuccess);
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        ASSERT_EQ(result, kSkarvSuccess);
        fRun = NewOwned<CTestRun>(fLog);
        fControl->AttachRunBehavior(fRun);
    }
    // Deleting the library first ends its windows and views while the run behavior they may still
    // report to exists. Tests that replace fSkarv leave their new object in it, so this deletes
    // whichever one is current, and fRun once.
    void TearDown() override
    {
        fSkarv->Delete(1);
        delete fRun;
    }

    // A 400 x 300 document window: A (red) with child C (blue), B (green), D (yellow, drags).
    void BuildDocument()
    {
        // Frames are in window coordinates, also for a child: C covers 20 to 60 of the window, not
        // 20 to 60 of A. The first paint is done and both logs are emptied before a test goes on.
        fDoc = MakeDocumentWindow(fSkarv, fLog, "doc", 400, 300, [&](CMadeDocument& made) {
            fA = MakeView(fSkarv, fLog, made.fContent, "A", {10, 10, 110, 110}, kRed);
            fC = MakeView(fSkarv, fLog, fA->fIView, "C", {20, 20, 60, 60}, kBlue);
            fB = MakeView(fSkarv, fLog, made.fContent, "B", {150, 10, 250, 110}, kGreen);
            fD = MakeView(fSkarv, fLog, made.fContent, "D", {10, 150, 390, 290}, kYellow);
            fD->fDrags = true;
        });
        ASSERT_NE(fDoc.fWindow, nullptr);
        ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
        fLog.clear();
        fControl->ClearCallLog();
    }

    // Asked for anew on each use, so that a test which resized the window gets the surface of the
    // new size and not the earlier one.
    PixelSurface Surface()
    {
        PixelSurface s{};
        fControl->GetSurface(fDoc.fWindow, &s);
        return s;
    }

    // Two calls: the first, with no buffer, tells the length; the second fills a string one byte
    // longer, which leaves room for the terminator. The string is then cut back to the length.
    std::string CallLog()
    {
        uint64_t size = 0;
        fControl->GetCallLog(nullptr, 0, &size);
        std::string text(size + 1, '\0');
        fControl->GetCallLog(text.data(), text.size(), &size);
        text.resize(size);
        return text;
    }

    ISkarv* fSkarv{nullptr};
    ISkarvHeadless* fControl{nullptr};
    CLog fLog;
    CTestRun* fRun{nullptr};
    CMadeDocument fDoc;
    CTestView* fA{nullptr};
    CTestView* fB{nullptr};
    CTestView* fC{nullptr};
    CTestView* fD{nullptr};
};

} // namespace

TEST_F(SkarvHeadless, FirstPaintDrawsEveryViewInsideItsFrame)
{
    fDoc = MakeDocumentWindow(fSkarv, fLog, "doc", 400, 300, [&](CMadeDocument& made) {
        fA = MakeView(fSkarv, fLog, made.fContent, "A", {10, 10, 110, 110}, kRed);
        fC = MakeView(fSkarv, fLog, fA->fIView, "C", {20, 20, 60, 60}, kBlue);
        fB = MakeView(fSkarv, fLog, made.fContent, "B", {150, 10, 250, 110}, kGreen);
    });
    ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
    const PixelSurface s = Surface();
    ASSERT_EQ(s.width, 400);
    ASSERT_EQ(s.height, 300);
    // The points sit on the edges, because frames exclude their right and bottom: 109,109 is A's
    // last pixel, 59,59 is C's last, 60,60 already shows A again, and 250,50 is one past B and
    // shows the window's ground colour.
    struct Case
    {
        int32_t x, y;
        uint32_t color;
    } cases[] = {
        {10, 10, kRed},    {109, 109, kRed},   {30, 30, kBlue},       {59, 59, kBlue},    {60, 60, kRed},
        {150, 10, kGreen}, {249, 109, kGreen}, {250, 50, 0xFFD4D0C8}, {5, 5, 0xFFD4D0C8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(s, c.x, c.y), c.color) << c.x << "," << c.y;
    // One pass: the application brackets the drawing; parents draw before their children.
    const auto draws = Filter(fLog, "Draw");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], "Draw A 10,10,110,110");
    EXPECT_EQ(draws[1], "Draw C 20,20,60,60");
    EXPECT_EQ(draws[2], "Draw B 150,10,250,110");
    EXPECT_EQ(Filter(fLog, "BeginDraw").size(), 1u);
    EXPECT_EQ(Filter(fLog, "EndDraw").size(), 1u);
}

TEST_F(SkarvHeadless, InvalidationRedrawsOnlyTheDirtyRegion)
{
    BuildDocument();
    // 140,0,170,20 cut to B's frame 150,10,250,110 leaves 150,10,170,20. The two dirty pieces stay
    // separate: a bounding box of both would also take in untouched parts of A.
    ASSERT_EQ(fSkarv->InvalidateRect(fB->fIView, {140, 0, 170, 20}), kSkarvSuccess); // clipped to B
    ASSERT_EQ(fSkarv->InvalidateRect(fC->fIView, {25, 25, 35, 35}), kSkarvSuccess);
    CRects dirty;
    fControl->GetDirtyRects(fDoc.fWindow, &dirty);
    EXPECT_EQ(dirty.Text(), "150,10,170,20 25,25,35,35");
    fControl->RunPending();
    CRects painted;
    fControl->GetLastPaintedRects(fDoc.fWindow, &painted);
    EXPECT_EQ(painted.Text(), "150,10,170,20 25,25,35,35");
    // A and C see only the part of the region inside them; D is not drawn at all.
    EXPECT_EQ(Filter(fLog, "Draw "),
              (std::vector<std::string>{"Draw A 25,25,35,35", "Draw C 25,25,35,35", "Draw B 150,10,170,20"}));
    EXPECT_EQ(PixelAt(Surface(), 30, 30), kBlue);
}

TEST_F(SkarvHeadless, ClicksReachTheInnermostEnabledView)
{
    BuildDocument();
    // 30,40 lies in both A and C, and C, the inner one, gets it; 70,70 lies in A alone. In the log
    // the number after the name is the event's kind: 44 for these presses, 46 for the releases.
    fControl->MouseDown(fDoc.fWindow, 30, 40);
    fControl->MouseUp(fDoc.fWindow, 30, 40);
    fControl->MouseDown(fDoc.fWindow, 70, 70, 2);
    fControl->MouseUp(fDoc.fWindow, 70, 70, 2);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Mouse "), (std::vector<std::string>{"Mouse C 44 30,40 b1", "Mouse C 46 30,40 b1",
                                                                "Mouse A 44 70,70 b2", "Mouse A 46 70,70 b2"}));

    // Clearing flag 1 disables A and, through it, C: no input, and both hear of it.
    fLog.clear();
    TViewState state{};
    fA->fIView->GetState(&state);
    state.fFlags &= ~kViewEnabled;
    fA->fIView->SetState(&state);
    // Starts at 1 so that a call which leaves it alone would fail the check. C's own flag was not
    // changed; it counts as disabled because its parent is.
    uint32_t enabled = 1;
    fC->fIView->IsEnabled(&enabled);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(Filter(fLog, "EnabledChanged"), (std::vector<std::string>{"EnabledChanged A 0", "EnabledChanged C 0"}));
    fControl->MouseDown(fDoc.fWindow, 30, 40);
    fControl->MouseUp(fDoc.fWindow, 30, 40);
    fControl->RunPending();
    EXPECT_TRUE(Filter(fLog, "Mouse ").empty());
    EXPECT_EQ(PixelAt(Surface(), 30, 30), 0xFF808080u); // drawn dimmed
}

TEST_F(SkarvHeadless, DoublePressIsADoubleClick)
{
    BuildDocument();
    // The clock does not move between the two presses and they are one pixel apart, so they count
    // as a pair. The second press arrives as kind 45, once.
    fControl->MouseDown(fDoc.fWindow, 160, 20);
    fControl->MouseUp(fDoc.fWindow, 160, 20);
    fControl->MouseDown(fDoc.fWindow, 161, 20);
    fControl->MouseUp(fDoc.fWindow, 161, 20);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Mouse B 45").size(), 1u);
}

TEST_F(SkarvHeadless, DragBecomesACaptureThatEndsOnRelease)
{
    BuildDocument();
    // D answers the press by tracking. The move by 2,1 stays below the threshold, the move by
    // 10,10 passes it and starts the capture, and from then on input goes to the capture, even the
    // wheel at 0,0, where no view lies.
    fControl->MouseDown(fDoc.fWindow, 50, 200);
    fControl->MouseMove(fDoc.fWindow, 52, 201); // below the drag threshold
    fControl->MouseMove(fDoc.fWindow, 60, 210);
    fControl->MouseMove(fDoc.fWindow, 500, 400); // outside the window: the capture still gets it
    fControl->Wheel(fDoc.fWindow, 0, 0, 2);
    fControl->KeyDown(fDoc.fWindow, kKeyEscape);
    fControl->MouseUp(fDoc.fWindow, 500, 400);
    fControl->RunPending();
    // The whole log is compared, so the order counts: the capture object is deleted between the
    // two notices D gets about the end, and nothing of the drag reaches another view.
    EXPECT_EQ(fLog,
              (CLog{"Mouse D 44 50,200 b1", "Track 90", "CaptureMoved 60,210", "CaptureMoved 500,400", "CaptureWheel 2",
                    "CaptureKey 27", "CaptureButton 44", "CaptureEnded D 55", "CaptureDeleted", "CaptureEnded D 56"}));
    uint32_t captured = 1;
    fSkarv->IsMouseCaptured(&captured);
    EXPECT_EQ(captured, 0u);
}

TEST_F(SkarvHeadless, ADragEndsOnTheReleaseOfItsButtonAsTheCaptureDecides)
{
    BuildDocument();
    // D begins a tracking capture on a press of the button that will end it.
    fD->fDrags = false;
    fD->fOnMouse = [&](const TMouseEvent& e) {
        // Without this check a release that reaches D would start a further capture.
        if (e.fKind != kEventMouseDown)
            return;
        IWindow* window = nullptr;
        fD->fIView->GetWindow(&window);
        fSkarv->BeginMouseCapture(NewOwned<CTrackingCapture>(fSkarv, fLog, e.fButton), window, fD->fIView);
    };
    // Each case is a sequence of input and the tracking lines it must leave. In the first, two
    // moves are injected and just the later one, 70,220, is expected. In the second, 55,205 and
    // 56,206 both appear, with the right release between them ending nothing.
    struct Case
    {
        const char* name;
        std::function<void()> input;
        CLog tracked;
    } cases[] = {
        {"release",
         [&] {
             fControl->MouseDown(fDoc.fWindow, 50, 200);
             fControl->MouseMove(fDoc.fWindow, 60, 210);
             fControl->MouseMove(fDoc.fWindow, 70, 220);
             fControl->MouseUp(fDoc.fWindow, 70, 220);
         },
         {"Tracked 70,220", "EndTracking 93", "TrackerDeleted"}},
        {"other button",
         [&] {
             fControl->MouseDown(fDoc.fWindow, 50, 200);
             fControl->MouseDown(fDoc.fWindow, 50, 200, 2);
             fControl->MouseMove(fDoc.fWindow, 55, 205);
             fControl->MouseUp(fDoc.fWindow, 55, 205, 2); // a right release: the left drag goes on
             fControl->MouseMove(fDoc.fWindow, 56, 206);
             fControl->MouseUp(fDoc.fWindow, 56, 206);
         },
         {"Tracked 55,205", "Tracked 56,206", "EndTracking 93", "TrackerDeleted"}},
        {"right drag",
         [&] {
             fControl->MouseDown(fDoc.fWindow, 50, 200, 2);
             fControl->MouseMove(fDoc.fWindow, 80, 200);
             fControl->MouseUp(fDoc.fWindow, 80, 200, 2);
         },
         {"Tracked 80,200", "EndTracking 93", "TrackerDeleted"}},
        {"escape",
         [&] {
             fControl->MouseDown(fDoc.fWindow, 50, 200);
             fControl->MouseMove(fDoc.fWindow, 90, 230);
             fControl->KeyDown(fDoc.fWindow, kKeyEscape);
             fControl->MouseUp(fDoc.fWindow, 90, 230); // reaches nobody
         },
         {"Tracked 90,230", "EndTracking 92", "TrackerDeleted"}},
    };
    for (const Case& c : cases) {
        fControl->AdvanceTime(1000); // no double click with the case before
        fLog.clear();
        c.input();
        fControl->RunPending();
        // Keeps the lines of the tracking capture by their beginnings (a find at position 0 is a
        // prefix test). D's own mouse lines differ from case to case and are left out.
        CLog tracked;
        for (const std::string& line : fLog)
            if (line.rfind("Tracked", 0) == 0 || line.rfind("EndTracking", 0) == 0 || line == "TrackerDeleted")
                tracked.push_back(line);
        EXPECT_EQ(tracked, c.tracked) << c.name;
        // Set to 1 beforehand, so that the 0 has to come from the call. It is checked after each
        // case because a capture left over would swallow the input of the next.
        uint32_t captured = 1;
        fSkarv->IsMouseCaptured(&captured);
        EXPECT_EQ(captured, 0u) << c.name;
    }
}

TEST_F(SkarvHeadless, MouseEventsCarryTheModifierWordAtOffset8)
{
    BuildDocument();
    uint64_t word = 0;
    uint32_t button = 0;
    // Reads the event as raw bytes to pin its layout: eight bytes of modifiers at offset 8, four
    // bytes of button number at offset 16. Moving or resizing a field breaks this test even where
    // code that uses the field names still compiles. memcpy reads them without alignment or
    // aliasing trouble.
    fB->fOnMouse = [&](const TMouseEvent& e) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
        std::memcpy(&word, bytes + 8, sizeof(word));
        std::memcpy(&button, bytes + 16, sizeof(button));
    };
    fControl->MouseDown(fDoc.fWindow, 160, 20, 2, kModifierShift | kModifierControl);
    fControl->RunPending();
    EXPECT_EQ(word, uint64_t(kModifierShift | kModifierControl));
    EXPECT_EQ(button, 2u);
}

TEST_F(SkarvHeadless, PressAndReleaseInPlaceIsAClick)
{
    BuildDocument();
    // One pixel of movement each way stays below the drag threshold, so tracking ends with 92 and
    // no capture starts. The log is compared as a whole: the release appears nowhere as a mouse
    // event of its own.
    fControl->MouseDown(fDoc.fWindow, 50, 200);
    fControl->MouseMove(fDoc.fWindow, 51, 201);
    fControl->MouseUp(fDoc.fWindow, 51, 201);
    fControl->RunPending();
    EXPECT_EQ(fLog, (CLog{"Mouse D 44 50,200 b1", "Track 92"}));
}

TEST_F(SkarvHeadless, WheelGoesToTheViewUnderThePointerThenItsAncestors)
{
    BuildDocument();
    // C refuses the wheel, so the same turn of -3 goes on to its parent A. B takes its own, and
    // the turn goes no further.
    fC->fTakesWheel = false;
    fControl->Wheel(fDoc.fWindow, 30, 30, -3);
    fControl->Wheel(fDoc.fWindow, 200, 50, 1);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Wheel"), (std::vector<std::string>{"Wheel C -3", "Wheel A -3", "Wheel B 1"}));
}

TEST_F(SkarvHeadless, HoverReportsEnterLeaveMotionAndCursor)
{
    BuildDocument();
    uint32_t result = 0;
    // B has a cursor of its own, C and A have none: over B the id is 1504, and it falls back to 0
    // as soon as the pointer is over C.
    fB->fCursor = fSkarv->CreateCursor(1504, &result);
    ASSERT_EQ(result, kSkarvSuccess);
    fControl->MouseMove(fDoc.fWindow, 160, 20);
    fControl->RunPending();
    uint32_t cursor = 0;
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, 1504u);
    fControl->MouseMove(fDoc.fWindow, 30, 30);
    fControl->RunPending();
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(Filter(fLog, "Over"), (std::vector<std::string>{"Over B 1", "Over B 0", "Over C 1"}));
    EXPECT_EQ(Filter(fLog, "Hover"), (std::vector<std::string>{"Hover B 160,20 8000", "Hover C 30,30 8000"}));
    // The busy cursor set by the program wins until it is cleared.
    ICursor* busy = fSkarv->CreateCursor(kCursorBusy, &result);
    fSkarv->SetCursor(busy);
    delete busy;
    fControl->MouseMove(fDoc.fWindow, 160, 20);
    fControl->RunPending();
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, kCursorBusy);
    // Clearing the program's cursor and calling UpdateCursor brings back the cursor of the view
    // under the pointer, 1504, without the pointer having to move.
    fSkarv->SetCursor(nullptr);
    fSkarv->UpdateCursor();
    fControl->GetCursorId(&cursor);
    EXPECT_EQ(cursor, 1504u);
    // 9999 is an id the library has no cursor for: a null result, with the reason in result.
    EXPECT_EQ(fSkarv->CreateCursor(9999, &result), nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
}

namespace {

constexpr const char16_t* kNoTip = u"(none)";

// The text of the tooltip the test control shows now, or kNoTip.
std::u16string ShownTip(ISkarvHeadless* control, TIntRect* at = nullptr, PixelSurface* pixels = nullptr)
{
    // 1024 units hold the longest tooltip a view accepts, 1023 characters and the terminator. The
    // rectangle and the pixels are optional; a caller that wants the text alone passes neither.
    char16_t text[1024] = {};
    return control->GetShownToolTip(text, 1024, at, pixels) ? std::u16string(text) : kNoTip;
}

} // namespace

TEST_F(SkarvHeadless, ATooltipShowsWhenThePointerRestsAndGoesOnLeavePressAndKey)
{
    BuildDocument();
    ASSERT_EQ(fB->fIView->SetToolTip(u"Stop (Space, NumPad 0)"), kSkarvSuccess);
    // Tooltips are placed in screen coordinates while the pointer is given in the window's. The
    // content rectangle on the screen converts between them: x 160 in the window is content.left +
    // 160.
    TIntRect frame{};
    fDoc.fWindow->GetFrame(&frame);
    TIntRect content{};
    fDoc.fWindow->FrameToContent(&frame, &content);
    // Stops one millisecond short of the 500 a tooltip waits for, so that the caller can look just
    // before it and step over the edge with AdvanceTime(1). The move is processed first, otherwise
    // the wait would not yet have begun.
    const auto restOn = [&](int32_t x, int32_t y) {
        fControl->MouseMove(fDoc.fWindow, x, y);
        fControl->RunPending();
        fControl->AdvanceTime(499);
    };

    // Half a second of rest shows it by the pointer, below it; not a moment before.
    restOn(160, 20);
    EXPECT_EQ(ShownTip(fControl), kNoTip);
    fControl->AdvanceTime(1);
    TIntRect at{};
    PixelSurface pixels{};
    ASSERT_EQ(ShownTip(fControl, &at, &pixels), u"Stop (Space, NumPad 0)");
    EXPECT_EQ(at.left, content.left + 160);
    EXPECT_GT(at.top, content.top + 20);
    EXPECT_LT(at.top, content.top + 20 + 32);
    EXPECT_EQ(pixels.width, at.right - at.left);
    ASSERT_GT(pixels.width, 60);
    ASSERT_GT(pixels.height, 12);
    // Pale yellow inside a black frame, black text on it.
    EXPECT_EQ(PixelSurface_Row(pixels, 0)[0], 0xFF000000u);
    EXPECT_EQ(PixelSurface_Row(pixels, pixels.height - 1)[pixels.width - 1], 0xFF000000u);
    EXPECT_EQ(PixelSurface_Row(pixels, 1)[1], 0xFFFFFFE1u);
    // Counts dark pixels two in from the border, which leaves the black frame out. More than 20 of
    // them means that text was drawn on the yellow ground.
    size_t dark = 0;
    for (int32_t y = 2; y < pixels.height - 2; ++y)
        for (int32_t x = 2; x < pixels.width - 2; ++x)
            dark += (PixelSurface_Row(pixels, y)[x] & 0xFFFFFF) < 0x404040 ? 1 : 0;
    EXPECT_GT(dark, 20u);

    // A move within the view keeps it where it is.
    fControl->MouseMove(fDoc.fWindow, 200, 60);
    fControl->RunPending();
    TIntRect still{};
    EXPECT_EQ(ShownTip(fControl, &still), u"Stop (Space, NumPad 0)");
    EXPECT_EQ(Rect(still), Rect(at));

    // Leaving the view ends it; a view without a tooltip (A) shows none however long.
    restOn(15, 100);
    EXPECT_EQ(ShownTip(fControl), kNoTip);
    fControl->AdvanceTime(5000);
    EXPECT_EQ(ShownTip(fControl), kNoTip);

    // A press ends it, and it stays away while the pointer stays on the view.
    restOn(160, 20);
    fControl->AdvanceTime(1);
    ASSERT_EQ(ShownTip(fControl), u"Stop (Space, NumPad 0)");
    fControl->MouseDown(fDoc.fWindow, 160, 20);
    fControl->RunPending();
    EXPECT_EQ(ShownTip(fControl), kNoTip);
    fControl->MouseUp(fDoc.fWindow, 160, 20);
    // The pointer moves to another place in B and rests again. After a press that does not start a
    // new wait; the pointer has to leave the view first, which the next step does.
    restOn(170, 30);
    fControl->AdvanceTime(5000);
    EXPECT_EQ(ShownTip(fControl), kNoTip);

    // Back after leaving; a key ends it.
    restOn(15, 100);
    restOn(160, 20);
    fControl->AdvanceTime(1);
    ASSERT_EQ(ShownTip(fControl), u"Stop (Space, NumPad 0)");
    fControl->KeyDown(fDoc.fWindow, 'x');
    fControl->RunPending();
    EXPECT_EQ(ShownTip(fControl), kNoTip);

    // A disabled view takes no input but still shows its tooltip.
    TViewState state{};
    fB->fIView->GetState(&state);
    state.fFlags &= ~kViewEnabled;
    fB->fIView->SetState(&state);
    restOn(15, 100);
    restOn(160, 20);
    fControl->AdvanceTime(1);
    EXPECT_EQ(ShownTip(fControl), u"Stop (Space, NumPad 0)");

    // The pointer leaving the window ends a wait as well.
    restOn(15, 100);
    restOn(160, 20);
    // A pointer that left the window is injected as a move to a place far outside it. The wait had
    // one millisecond to go, so a wait that went on would show the tooltip within the next 5000.
    fControl->MouseMove(fDoc.fWindow, -(1 << 28), -(1 << 28));
    fControl->AdvanceTime(5000);
    EXPECT_EQ(ShownTip(fControl), kNoTip);
}

TEST_F(SkarvHeadless, ATooltipStaysOnTheScreenAndOffThePointer)
{
    BuildDocument();
    ASSERT_EQ(fD->fIView->SetToolTip(u"Play current slice and move to next (NumPad 9)"), kSkarvSuccess);
    // The pointer rests on D's bottom right corner, by the bottom right of a 500 x 400 screen.
    TScreenInfo screens{};
    screens.fMonitorCount = 1;
    screens.fMonitors[0].fRect = screens.fMonitors[0].fUsable = {0, 0, 500, 400};
    fControl->SetScreens(&screens);
    TIntRect frame{};
    fDoc.fWindow->GetFrame(&frame);
    TIntRect content{};
    fDoc.fWindow->FrameToContent(&frame, &content);
    fControl->MouseMove(fDoc.fWindow, 389, 289);
    fControl->RunPending();
    fControl->AdvanceTime(500);
    TIntRect at{};
    ASSERT_EQ(ShownTip(fControl, &at), u"Play current slice and move to next (NumPad 9)");
    const int32_t x = content.left + 389;
    const int32_t y = content.top + 289;
    // These two guard the test itself: if the window were placed elsewhere, there would be room
    // beside the pointer and the checks below would prove nothing.
    ASSERT_GT(y + 40, 400) << "no room below the pointer";
    ASSERT_GT(x + 100, 500) << "no room right of the pointer";
    EXPECT_EQ(at.right, 500) << "moved left to end at the screen's edge";
    EXPECT_GE(at.top, 0);
    EXPECT_LE(at.bottom, y) << "above the pointer where the screen ends below it";
    // Moving the tooltip left puts it across the pointer's column, so it has to be above the
    // pointer not to cover it.
    EXPECT_FALSE(at.Contains(x, y));
}

TEST_F(SkarvHeadless, KeysGoToFocusThenWindowThenMenuKeysAndTabMovesFocus)
{
    // Set before the document is built, so that the item is there when the menus are first filled.
    // SetItems takes the menu's number, the items and their size in bytes, not their count.
    fRun->fOnMenus = [](IMenu* menu) {
        TMenuItem item{};
        item.fParentIndex = kMenuTopLevel;
        std::u16string text = u"Open";
        std::copy(text.begin(), text.end(), item.fText);
        item.fFlags = kMenuItemEnabled;
        item.fKey.fText[0] = u'O';
        item.fKey.fMask = kModifierControl;
        item.fCommandId = 50004;
        menu->SetItems(0, &item, sizeof(item));
    };
    BuildDocument();
    // The order for Tab is A, B, D. From B, Tab goes to D, Shift+Tab back to B, and a second
    // Shift+Tab to A, which is the sequence the focus lines at the end show.
    IView* order[] = {fA->fIView, fB->fIView, fD->fIView};
    ASSERT_EQ(fDoc.fWindow->SetViews(order, 3), kSkarvSuccess);
    ASSERT_EQ(fDoc.fWindow->SetFocusView(fB->fIView), kSkarvSuccess);
    // B takes 'x', so the window does not hear of it. 'y' is refused by B and goes on to the
    // window. Ctrl+O is refused by both and then matches the menu item.
    fB->fHandledKey = 'x';
    fControl->KeyDown(fDoc.fWindow, 'x');
    fControl->KeyDown(fDoc.fWindow, 'y');
    fControl->KeyDown(fDoc.fWindow, 'o', kModifierControl);
    fControl->KeyUp(fDoc.fWindow, 'o', kModifierControl);
    fControl->KeyDown(fDoc.fWindow, kKeyTab);
    fControl->KeyDown(fDoc.fWindow, kKeyTab, kModifierShift);
    fControl->KeyDown(fDoc.fWindow, kKeyTab, kModifierShift);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Key B"),
              (std::vector<std::string>{"Key B 120 m0", "Key B 121 m0", "Key B 111 m8", "Key B 9 m0", "Key B 9 m2"}));
    EXPECT_EQ(Filter(fLog, "WindowKey"),
              (std::vector<std::string>{"WindowKey doc 121", "WindowKey doc 111", "WindowKey doc 9", "WindowKey doc 9",
                                        "WindowKey doc 9"}));
    EXPECT_EQ(Filter(fLog, "Key D"), (std::vector<std::string>{"Key D 9 m2"}));
    // The menu key becomes command 50004, which is offered to the focused view, then to its
    // window, then to the application; with nobody taking it earlier, each of them logs it once.
    EXPECT_EQ(Filter(fLog, "ViewCommand"), (std::vector<std::string>{"ViewCommand B 50004"}));
    EXPECT_EQ(Filter(fLog, "WindowCommand"), (std::vector<std::string>{"WindowCommand doc 50004"}));
    EXPECT_EQ(Filter(fLog, "AppCommand"), (std::vector<std::string>{"AppCommand 50004"}));
    EXPECT_EQ(Filter(fLog, "FocusChanged"),
              (std::vector<std::string>{"FocusChanged B 1", "FocusChanged B 0", "FocusChanged D 1", "FocusChanged D 0",
                                        "FocusChanged B 1", "FocusChanged B 0", "FocusChanged A 1"}));
}

TEST_F(SkarvHeadless, KeyMatchingFollowsModifiersMatchModeAndKeypad)
{
    TKeyEvent event{};
    event.fKind = kEventKeyDown;
    // Fills the key record, in the order code, modifiers, keypad, and a key specification, and
    // returns the verdict. It starts at 7, so an answer that was not written shows up as neither 0
    // nor 1.
    auto matches = [&](uint32_t code, uint32_t mods, uint32_t keypad, char16_t key, uint32_t mask, uint32_t mode,
                       uint32_t specKeypad) {
        event.fKey = {code, mods, keypad, 0};
        TKeySpec spec{};
        spec.fText[0] = key;
        spec.fMask = mask;
        spec.fMatchMode = mode;
        spec.fKeypad = specKeypad;
        uint32_t out = 7;
        EXPECT_EQ(fSkarv->KeyEventMatches(&event, &event.fKey, &spec, &out), kSkarvSuccess);
        return out;
    };
    // Letters match without regard to case. In mode 0 the modifiers must be equal, so an extra
    // Shift fails; in mode 1 they are ignored and Ctrl+Shift+O matches a plain O. A specification
    // for the keypad refuses the '8' of the main keys.
    struct Case
    {
        uint32_t code, mods, keypad;
        char16_t key;
        uint32_t mask, mode, specKeypad, expected;
    } cases[] = {
        {'o', kModifierControl, 0, u'O', kModifierControl, 0, 0, 1},
        {'o', kModifierControl | kModifierShift, 0, u'O', kModifierControl, 0, 0, 0},
        {'o', kModifierControl | kModifierShift, 0, u'O', 0, 1, 0, 1},
        {kKeyEscape, 30, 0, 27, 30, 0, 0, 1},
        {'8', 0, 0, u'8', 0, 0, 1, 0},
        {'8', 0, 1, u'8', 0, 0, 1, 1},
        {kKeyUp, 0, 0, char16_t(kKeyUp), 0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.code, c.mods, c.keypad, c.key, c.mask, c.mode, c.specKeypad), c.expected)
            << c.code << " " << c.mods;
    // The modifier's id goes in and its mask comes out; the command modifier is Ctrl here. 4100 is
    // no modifier's id and is refused.
    uint32_t id = kModifierIdCommand;
    uint32_t mask = 0;
    ASSERT_EQ(fSkarv->GetModifierMask(&id, &mask), kSkarvSuccess);
    EXPECT_EQ(mask, uint32_t(kModifierControl));
    id = 4100;
    EXPECT_EQ(fSkarv->GetModifierMask(&id, &mask), kSkarvInvalidArgument);
}

namespace {

// Keeps the last reported button. Tests reset it to 0 to tell a listener that was not called from
// one that was.
struct CAlertListener final : IAlertListener
{
    uint32_t fReport{0};
    uint32_t ButtonPressed(uint32_t report) override
    {
        fReport = report;
        return kSkarvSuccess;
    }
};

// The structure starts zeroed, so the copied texts end in a terminator without one being written.
// The copies are not bounded, so the texts passed in must be shorter than the fields. An empty
// second text leaves that button without one.
TAlertSpec MakeAlert(uint32_t kind, const std::u16string& b1, const std::u16string& b2 = {})
{
    TAlertSpec spec{};
    spec.fKind = kind;
    spec.fIcon = kAlertIconNote;
    std::u16string message = u"Hello";
    std::copy(message.begin(), message.end(), spec.fMessage);
    std::copy(b1.begin(), b1.end(), spec.fButton1);
    std::copy(b2.begin(), b2.end(), spec.fButton2);
    return spec;
}

} // namespace

TEST_F(SkarvHeadless, AlertsAnswerTheirScriptedButtonAndFailWithoutOne)
{
    CAlertListener listener;
    const TAlertSpec two = MakeAlert(kAlertTwoButtons, u"Yes", u"No");
    // Script the answer first, then show the alert: ShowAlert returns with the answer already
    // delivered to the listener, since nobody is there to press a button.
    fControl->ScriptAlert(2);
    ASSERT_EQ(fSkarv->ShowAlert(nullptr, 1, &two, &listener), kSkarvSuccess);
    EXPECT_EQ(listener.fReport, uint32_t(kAlertButton2));
    TAlertSpec shown{};
    ASSERT_TRUE(fControl->GetLastAlert(&shown));
    EXPECT_EQ(std::u16string(shown.fButton1), u"Yes");

    listener.fReport = 0;
    EXPECT_EQ(fSkarv->ShowAlert(nullptr, 1, &two, &listener), kSkarvIllegalCallSequence); // nothing scripted
    EXPECT_EQ(listener.fReport, 0u);

    // Each case has one fault and a scripted button. The first is refused for the answer, the
    // other two for the alert itself.
    struct Case
    {
        TAlertSpec spec;
        uint32_t script;
        uint32_t expected;
    } cases[] = {
        {MakeAlert(kAlertOneButton, u"OK"), 2, kSkarvInvalidArgument}, // no second button
        {MakeAlert(13999, u"OK"), 1, kSkarvInvalidArgument},           // unknown kind
        {MakeAlert(kAlertOneButton, u""), 1, kSkarvInvalidArgument},   // no button text
    };
    for (Case& c : cases) {
        fControl->ScriptAlert(c.script);
        EXPECT_EQ(fSkarv->ShowAlert(nullptr, 1, &c.spec, &listener), c.expected);
        // A script left in the queue would answer the next case's alert. It is spent on a valid
        // alert with two buttons, for which both 1 and 2 are possible answers.
        if (fControl->GetUnusedScriptCount()) { // refused before the script was used: use it up
            EXPECT_EQ(fSkarv->ShowAlert(nullptr, 1, &two, &listener), kSkarvSuccess);
        }
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
    }
    EXPECT_NE(CallLog().find("ShowAlert.Unscripted"), std::string::npos);
}

namespace {

// A modal dialog with an OK view that closes the dialog when clicked.
struct CModalCreator final : IModalDialogCreator
{
    // The library and the log must be filled in before the creator is used. The window and
    // behavior pointers are set by Create and stop being valid when the dialog closes; using the
    // creator again overwrites them.
    ISkarv* fSkarv;
    CLog* fLog;
    std::string fName{"modal"};
    IWindow* fWindow{nullptr};
    CModalWindow* fBehavior{nullptr};
    bool fRefuseClose{false}; // closes only when its owner closes it
    // The content area in screen coordinates; Create turns it into the frame that the dialog's
    // placement needs.
    TIntRect fContent{300, 300, 500, 400};
    IModalDialogBehavior* Create(IModalDialog* kind, uint32_t* result) override
    {
        // The behavior is handed to the library with the return value. It logs "WindowDeleted" and
        // the name when it goes, which is how tests see that a dialog is gone.
        auto* behavior = NewOwned<CModalWindow>(*fLog, fName);
        fBehavior = behavior;
        behavior->fRefuseClose = fRefuseClose;
        kind->GetWindow(&fWindow);
        // The state is read, its frame replaced and the rest written back, so the dialog keeps its
        // other defaults.
        TModalDialogState state{};
        kind->GetState(&state);
        fWindow->ContentToFrame(&fContent, &state.fPlacement.fFrame);
        kind->SetState(&state);
        IView* root = nullptr;
        fWindow->GetContentView(&root);
        CTestView* ok = MakeView(fSkarv, *fLog, root, "OK", {120, 60, 190, 90}, kGreen);
        // Closes on the release, so a press alone leaves the dialog up. The lambda holds the
        // dialog by value and not the creator, because the view may be clicked when other members
        // of the creator have changed.
        ok->fOnMouse = [kind](const TMouseEvent& e) {
            if (e.fKind == kEventMouseUp)
                kind->Close();
        };
        behavior->fClose = [kind] { kind->Close(); };
        *result = kSkarvSuccess;
        return behavior;
    }
};

// Called when a nested loop has nothing left to do, with the depth of that loop. Returning true
// says that new input was injected and the loop should go on; false, also the answer without a
// function, says that nobody will answer.
struct CIdle final : IHeadlessIdleHandler
{
    std::function<bool(uint32_t)> fThen;
    bool NestedLoopIdle(uint32_t depth) override { return fThen && fThen(depth); }
};

} // namespace

TEST_F(SkarvHeadless, ModalDialogRunsANestedLoopUntilItCloses)
{
    BuildDocument();
    CModalCreator creator;
    creator.fSkarv = fSkarv;
    creator.fLog = &fLog;
    CIdle idle;
    int calls = 0;
    // The first call injects the input and answers true. The release on OK closes the dialog, so
    // the loop ends without asking again, and calls stays at 1.
    idle.fThen = [&](uint32_t depth) {
        EXPECT_EQ(depth, 1u);
        ++calls;
        if (calls == 1) {
            // Clicks on the document window are refused while the dialog is up.
            fControl->MouseDown(fDoc.fWindow, 160, 20);
            fControl->MouseUp(fDoc.fWindow, 160, 20);
            fControl->MouseDown(creator.fWindow, 150, 70);
            fControl->MouseUp(creator.fWindow, 150, 70);
            return true;
        }
        return false;
    };
    fControl->SetIdleHandler(&idle);
    uint32_t result = 0;
    ASSERT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvSuccess);
    EXPECT_EQ(result, kSkarvSuccess);
    EXPECT_EQ(calls, 1);
    // The dialog, its view and their behaviours are gone before the call returns.
    EXPECT_EQ(Filter(fLog, "Mouse "), (std::vector<std::string>{"Mouse OK 44 150,70 b1", "Mouse OK 46 150,70 b1"}));
    EXPECT_EQ(Filter(fLog, "WindowDeleted"), (std::vector<std::string>{"WindowDeleted modal"}));
    EXPECT_EQ(Filter(fLog, "ViewDeleted"), (std::vector<std::string>{"ViewDeleted OK"}));
    // Counts the dialogs that are still listed. After the call has returned there must be none,
    // not even one waiting to be deleted.
    struct CCount final : IModalDialogGetter
    {
        uint32_t fCount{0};
        uint32_t Collect(IModalDialog* const*, uint32_t count) override
        {
            fCount += count;
            return kSkarvSuccess;
        }
    } count;
    fSkarv->EnumerateModalDialogs(&count);
    EXPECT_EQ(count.fCount, 0u);

    // With nobody to answer it, the dialog fails instead of waiting forever.
    fLog.clear();
    // With no idle handler the loop cannot get further input. The call fails, and the dialog is
    // still torn down, as its "WindowDeleted" line shows.
    fControl->SetIdleHandler(nullptr);
    EXPECT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvIllegalCallSequence);
    EXPECT_EQ(Filter(fLog, "WindowDeleted"), (std::vector<std::string>{"WindowDeleted modal"}));
}

// Keys typed past the key that ends a modal dialog (typed ahead, or queued on a busy machine) go to
// the window below it, as the keyboard does once the dialog is gone; the dialog's other input goes
// with it. They wait for the loop around the dialog: the call that ran it has returned (and its
// caller acted on the answer) before the window below hears them.
TEST_F(SkarvHeadless, KeysTypedPastTheEndOfAModalDialogGoToTheWindowBelow)
{
    BuildDocument();
    CModalCreator creator;
    creator.fSkarv = fSkarv;
    creator.fLog = &fLog;
    // Turns true when RunModalDialog is back. The document's key hook reads it to record on which
    // side of the return the key arrived.
    bool returned = false;
    fDoc.fBehavior->fOnKey = [&](const TKeyEvent& e) {
        fLog.push_back(std::string("Typed ") + (returned ? "after" : "before") + " the dialog's call returned " +
                       std::to_string(e.fKey.fCode));
        return true;
    };
    CIdle idle;
    bool typed = false;
    idle.fThen = [&](uint32_t) {
        if (typed)
            return false;
        typed = true;
        CModalWindow* dialog = creator.fBehavior;
        dialog->fOnKey = [dialog](const TKeyEvent& e) {
            if (e.fKey.fCode == kKeyReturn)
                dialog->fClose();
            return true;
        };
        // All of this is in the queue before the dialog sees Return. The press closes it; 'x' must
        // go on to the document, while the release of Return and the click go nowhere.
        fControl->KeyDown(creator.fWindow, kKeyReturn);
        fControl->KeyUp(creator.fWindow, kKeyReturn);
        fControl->KeyDown(creator.fWindow, 'x');
        fControl->MouseDown(creator.fWindow, 150, 70);
        fControl->MouseUp(creator.fWindow, 150, 70);
        return true;
    };
    fControl->SetIdleHandler(&idle);
    uint32_t result = 0;
    ASSERT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvSuccess);
    returned = true;
    fControl->SetIdleHandler(nullptr);
    // The key typed ahead is delivered here, by the outer loop, and no sooner: "after" in the
    // expected line depends on it.
    ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
    EXPECT_EQ(Filter(fLog, "WindowKey"), (std::vector<std::string>{"WindowKey modal 13", "WindowKey doc 120"}));
    EXPECT_EQ(Filter(fLog, "Typed"), (std::vector<std::string>{"Typed after the dialog's call returned 120"}));
    EXPECT_TRUE(Filter(fLog, "Mouse OK").empty());
}

// A window that closes has what it covered of the windows below drawn again (and shown) before its
// closer goes on: the work a dialog's OK starts once it closed the dialog (an export) may hold the
// loop for seconds, and the screen must not go on showing the dialog meanwhile. That holds for a
// dialog with a loop of its own and for one without (a progress window its work closes); a window
// that covered nothing of the one below has it drawn for nothing.
TEST_F(SkarvHeadless, AWindowThatClosesHasTheWindowsBelowItDrawnBeforeItsCloserGoesOn)
{
    BuildDocument();
    // The dialog's content starts at 300,300, which is 200,200 in the document. Its frame reaches
    // 4 further left and 26 further up, so the part uncovered is 196,174, cut at the document's
    // own 400,300. D ends at 390,290, so it is asked to draw a little less.
    const struct
    {
        const char* fWhat;
        TIntRect fContent; // the dialog's, on the screen; the document's is 100,100,500,400
        bool fOwnLoop;
        std::string fSeen; // the document window as the closer goes on
        std::vector<std::string> fDrawn;
    } cases[] = {
        {"a dialog over the window, closed by its OK key",
         {300, 300, 500, 400},
         true,
         "dirty {} painted {196,174,400,300}",
         {"Draw D 196,174,390,290"}},
        {"a progress window its work closes",
         {300, 300, 500, 400},
         false,
         "dirty {} painted {196,174,400,300}",
         {"Draw D 196,174,390,290"}},
        {"a dialog beside the window", {600, 500, 700, 560}, true, "dirty {} painted {0,0,400,300}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fWhat);
        // Painting the whole document first gives every case the same start: the last painted area
        // is 0,0,400,300. The dialog beside the window must leave that value standing, which shows
        // that nothing was painted for it.
        ASSERT_EQ(fSkarv->InvalidateRect(fDoc.fContent, {0, 0, 400, 300}), kSkarvSuccess);
        ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
        fLog.clear();
        CModalCreator creator;
        creator.fSkarv = fSkarv;
        creator.fLog = &fLog;
        creator.fContent = c.fContent;
        std::string seen;
        std::vector<std::string> drawn;
        // Takes a picture of the document window at the moment the closer goes on: what is still
        // dirty, what was painted last and which views drew. No loop has run since the close, so a
        // repaint put off until later would be missed here.
        const auto goOn = [&] {
            CRects dirty;
            fControl->GetDirtyRects(fDoc.fWindow, &dirty);
            CRects painted;
            fControl->GetLastPaintedRects(fDoc.fWindow, &painted);
            seen = "dirty {" + dirty.Text() + "} painted {" + painted.Text() + "}";
            drawn = Filter(fLog, "Draw ");
        };
        uint32_t result = 0;
        if (c.fOwnLoop) {
            CIdle idle;
            idle.fThen = [&](uint32_t) {
                // Once the picture is taken there is nothing more to inject; a dialog that stayed
                // open then fails the call instead of waiting.
                if (!seen.empty())
                    return false;
                CModalWindow* dialog = creator.fBehavior;
                // Closes the dialog and looks straight away, still inside the key handler. The
                // dialog pointer is captured by value because it is a local of the idle function,
                // which has returned by then.
                dialog->fOnKey = [&, dialog](const TKeyEvent&) {
                    dialog->fClose();
                    goOn();
                    return true;
                };
                fControl->KeyDown(creator.fWindow, kKeyReturn);
                return true;
            };
            fControl->SetIdleHandler(&idle);
            EXPECT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvSuccess);
            // The handler is a local of this branch, so it is taken out before it goes out of
            // scope.
            fControl->SetIdleHandler(nullptr);
        } else {
            // This dialog has no loop, so one pump brings it onto the screen. The log is emptied
            // after that, which leaves just the drawing that the close causes.
            ASSERT_EQ(fSkarv->OpenModalDialog(&creator, &result), kSkarvSuccess);
            ASSERT_EQ(fSkarv->PumpEvents(), kSkarvSuccess);
            fLog.clear();
            creator.fBehavior->fClose();
            goOn();
        }
        EXPECT_EQ(seen, c.fSeen);
        EXPECT_EQ(drawn, c.fDrawn);
    }
}

TEST_F(SkarvHeadless, ProgressStyleModalDialogReturnsAtOnceAndIsPumped)
{
    BuildDocument();
    CModalCreator creator;
    creator.fSkarv = fSkarv;
    creator.fLog = &fLog;
    uint32_t result = 0;
    // The call returns while the dialog is still up, so its window can be used below. A single
    // pump then refuses the document's press, delivers the click and closes the dialog.
    ASSERT_EQ(fSkarv->OpenModalDialog(&creator, &result), kSkarvSuccess);
    ASSERT_NE(creator.fWindow, nullptr);
    fControl->MouseDown(fDoc.fWindow, 160, 20); // refused: the dialog is application-modal
    fControl->MouseDown(creator.fWindow, 150, 70);
    fControl->MouseUp(creator.fWindow, 150, 70);
    ASSERT_EQ(fSkarv->PumpEvents(), kSkarvSuccess);
    EXPECT_TRUE(Filter(fLog, "Mouse B").empty());
    EXPECT_EQ(Filter(fLog, "WindowDeleted"), (std::vector<std::string>{"WindowDeleted modal"}));
}

// Work run from a handler services its progress window (a dialog without a loop of its own) by
// pumping, and the window hears the user's Stop there whichever loop ran the handler: also the
// round of a modal dialog that the handler closed first (OK closes the settings, then exports), a
// message posted in that round, and a dialog that stays open.
TEST_F(SkarvHeadless, AProgressWindowHearsItsStopWhicheverLoopRunsItsWork)
{
    BuildDocument();
    // The work: its window up, the user clicks its stop (the OK view closes it), a few pumps.
    bool heard = false;
    // Opens a window named "progress" so that its end can be told from that of the dialog around
    // it, queues a click on its OK view and pumps. This lambda runs from a key handler or from a
    // posted message, depending on the case.
    const auto work = [&] {
        CModalCreator progress;
        progress.fSkarv = fSkarv;
        progress.fLog = &fLog;
        progress.fName = "progress";
        uint32_t result = 0;
        ASSERT_EQ(fSkarv->OpenModalDialog(&progress, &result), kSkarvSuccess);
        fControl->MouseDown(progress.fWindow, 150, 70);
        fControl->MouseUp(progress.fWindow, 150, 70);
        const auto closed = [&] { return !Filter(fLog, "WindowDeleted progress").empty(); };
        // Three pumps at most, so input that is held back for an outer loop shows as a failure and
        // not as an endless wait.
        for (int pump = 0; pump < 3 && !closed(); ++pump)
            ASSERT_EQ(fSkarv->PumpEvents(), kSkarvSuccess);
        heard = closed();
        // If the click was not heard, the window is closed here, since its creator is a local and
        // must not be outlived by a dialog that is still up.
        if (!heard)
            progress.fBehavior->fClose();
    };
    struct TCase
    {
        const char* fWhat;
        bool fCloseFirst; // the handler closes its dialog before the work
        bool fPosted;     // the work runs from a message the handler posts
    };
    const TCase cases[] = {
        {"the key that closed the dialog", true, false},
        {"a message posted as the dialog closed", true, true},
        {"a dialog that stays open", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fWhat);
        fLog.clear();
        heard = false;
        CModalCreator creator;
        creator.fSkarv = fSkarv;
        creator.fLog = &fLog;
        // The posted message runs the same work as the handler would. In the cases that post
        // nothing it is set but does not run, which the count of "Posted" lines confirms.
        fRun->fOnPosted = work;
        CIdle idle;
        bool typed = false;
        idle.fThen = [&](uint32_t) {
            if (typed)
                return false;
            typed = true;
            CModalWindow* dialog = creator.fBehavior;
            dialog->fOnKey = [&, dialog](const TKeyEvent& e) {
                if (e.fKey.fCode != kKeyReturn)
                    return false;
                // The three cases differ in when the dialog closes and who runs the work: closed
                // first and work called here, closed first and work posted, or work called here
                // with the dialog open and closed afterwards.
                if (c.fCloseFirst)
                    dialog->fClose();
                if (c.fPosted)
                    fSkarv->PostMessage(7, 0);
                else
                    work();
                if (!c.fCloseFirst)
                    dialog->fClose();
                return true;
            };
            fControl->KeyDown(creator.fWindow, kKeyReturn);
            return true;
        };
        fControl->SetIdleHandler(&idle);
        uint32_t result = 0;
        ASSERT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvSuccess);
        fControl->SetIdleHandler(nullptr);
        // Runs what the dialog's loop may have left in the queue, so that nothing of this case
        // reaches the next.
        ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
        EXPECT_TRUE(heard) << "the stop waited for the work";
        EXPECT_EQ(Filter(fLog, "Posted").size(), c.fPosted ? 1u : 0u);
    }
    // The work refers to locals of this test, so the run behavior, which lives until TearDown,
    // must not keep it.
    fRun->fOnPosted = nullptr;
}

TEST_F(SkarvHeadless, CloseRequestsAndCloseAllWindows)
{
    BuildDocument();
    CMadeDocument second = MakeDocumentWindow(fSkarv, fLog, "second", 200, 100);
    // The second window is the newest and is asked first. It refuses, which stops the whole round:
    // the document is not asked at all, and cancelled comes back as 1 from its starting 9.
    second.fBehavior->fRefuseClose = true;
    uint32_t cancelled = 9;
    ASSERT_EQ(fSkarv->CloseAllWindows(&cancelled), kSkarvSuccess);
    EXPECT_EQ(cancelled, 1u);
    EXPECT_EQ(Filter(fLog, "CloseRequest"), (std::vector<std::string>{"CloseRequest second 1"}));

    fLog.clear();
    // A close by the user: the number in the request line is 0, where closing all windows gave 1.
    // The document agrees and goes.
    fControl->RequestClose(fDoc.fWindow);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "CloseRequest"), (std::vector<std::string>{"CloseRequest doc 0"}));
    // The program's window goes first, then the views it still held.
    const auto gone = Filter(fLog, "WindowDeleted");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(Filter(fLog, "ViewDeleted").size(), 4u);
    EXPECT_LT(std::find(fLog.begin(), fLog.end(), "WindowDeleted doc"),
              std::find(fLog.begin(), fLog.end(), "ViewDeleted A"));

    // The document is already gone, and the remaining window no longer refuses, so the same call
    // now ends with nothing cancelled.
    second.fBehavior->fRefuseClose = false;
    ASSERT_EQ(fSkarv->CloseAllWindows(&cancelled), kSkarvSuccess);
    EXPECT_EQ(cancelled, 0u);
}

// A window that closes on a key while more input for it waits in the queue: that input goes with
// the window (the key's release, typing, a click), nothing reaches it after it is gone.
TEST_F(SkarvHeadless, InputQueuedForAWindowThatClosesIsDropped)
{
    BuildDocument();
    CMadeDocument other = MakeDocumentWindow(fSkarv, fLog, "other", 200, 100);
    // The lambda keeps the dialog-independent window kind by value. It belongs to the behavior of
    // the window it closes, so after Close it reads nothing but returns its constant.
    IDocumentWindow* kind = fDoc.fKind;
    fDoc.fBehavior->fOnKey = [kind](const TKeyEvent& e) {
        if (e.fKey.fCode == kKeyEscape)
            kind->Close();
        return true;
    };
    // Everything for the document is queued behind the Escape that closes it, with a key for the
    // other window at the very end. That last key must still arrive: input is dropped by window,
    // not by emptying the queue.
    fControl->KeyDown(fDoc.fWindow, kKeyEscape);
    fControl->KeyUp(fDoc.fWindow, kKeyEscape);
    fControl->KeyDown(fDoc.fWindow, 'a');
    fControl->MouseDown(fDoc.fWindow, 20, 20);
    fControl->MouseUp(fDoc.fWindow, 20, 20);
    fControl->RequestClose(fDoc.fWindow);
    fControl->KeyDown(other.fWindow, 'b');
    ASSERT_EQ(fControl->RunPending(), kSkarvSuccess);
    EXPECT_EQ(Filter(fLog, "WindowKey"), (std::vector<std::string>{"WindowKey doc 27", "WindowKey other 98"}));
    EXPECT_TRUE(Filter(fLog, "Mouse A").empty());
    EXPECT_TRUE(Filter(fLog, "CloseRequest doc").empty());
    EXPECT_EQ(Filter(fLog, "WindowDeleted"), (std::vector<std::string>{"WindowDeleted doc"}));
}

TEST_F(SkarvHeadless, MenuCommandsAndUpdateOrder)
{
    fRun->fOnMenus = [](IMenu* menu) {
        // The application enables the first item and leaves the second disabled. The window's own
        // step, which comes after it, turns this round.
        TMenuItem items[2]{};
        for (TMenuItem& item : items)
            item.fParentIndex = kMenuTopLevel;
        items[0].fText[0] = u'A';
        items[0].fCommandId = 20304;
        items[0].fFlags = kMenuItemEnabled;
        items[1].fText[0] = u'B';
        items[1].fCommandId = 20305;
        menu->SetItems(2, items, sizeof(items));
        menu->SetMenuTitle(2, u"_View");
    };
    BuildDocument();
    // Reads the menu as the application left it, enables the second item and then removes the
    // first. The order matters, because after the removal the second item has index 0. Sizes are
    // in bytes, the count is in items.
    fDoc.fBehavior->fOnMenus = [](IMenu* menu) {
        uint32_t count = 0;
        menu->GetItemCount(2, &count);
        std::vector<TMenuItem> items(count);
        menu->GetItems(2, items.data(), uint32_t(count * sizeof(TMenuItem)));
        items[1].fFlags |= kMenuItemEnabled;
        items.erase(items.begin());
        menu->SetItems(2, items.data(), uint32_t(items.size() * sizeof(TMenuItem)));
    };
    // Asks for an update; the menus are refilled when the queue runs, once for the application and
    // then once for the window, which can change what the application set.
    fSkarv->UpdateMenus();
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "AppUpdateMenus").size(), 1u);
    auto updates = Filter(fLog, "WindowUpdateMenus");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_LT(std::find(fLog.begin(), fLog.end(), "AppUpdateMenus"),
              std::find(fLog.begin(), fLog.end(), "WindowUpdateMenus doc"));
    fLog.clear();
    // Of the three commands, 20305 runs because the window enabled it, 20304 does not because its
    // item is gone, and Quit is one of the library's own.
    fControl->ChooseMenuCommand(fDoc.fWindow, 20305);
    fControl->ChooseMenuCommand(fDoc.fWindow, 20304); // removed by the window
    fControl->ChooseMenuCommand(fDoc.fWindow, kCommandQuit);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "AppCommand"), (std::vector<std::string>{"AppCommand 20305", "AppCommand 50001"}));
    // A press on the menu bar opens the menu as a popup; the chosen item runs.
    fLog.clear();
    fControl->ScriptPopupMenu(1); // File holds a separator and Exit
    // The menu bar lies above the content, so its points have a negative y. Answer 1 is the item
    // after the separator at index 0.
    fControl->MouseDown(fDoc.fWindow, 6, -10);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "AppCommand"), (std::vector<std::string>{"AppCommand 50001"}));
}

TEST_F(SkarvHeadless, TheMenuBarOpensFromTheKeyboard)
{
    fRun->fOnMenus = [](IMenu* menu) {
        TMenuItem items[2]{};
        for (TMenuItem& item : items)
            item.fParentIndex = kMenuTopLevel;
        items[0].fText[0] = u'A';
        items[0].fCommandId = 20304;
        items[0].fFlags = kMenuItemEnabled;
        items[1].fText[0] = u'B';
        items[1].fCommandId = 20305;
        items[1].fFlags = kMenuItemEnabled;
        menu->SetItems(2, items, sizeof(items));
        menu->SetMenuTitle(2, u"_View");
    };
    BuildDocument();
    fSkarv->UpdateMenus();
    fControl->RunPending();
    // The menu the last popup showed, by its first item's text.
    const auto lastMenu = [&] {
        TMenuItem items[8]{};
        uint32_t count = 0;
        fControl->GetLastPopupMenu(items, 8, &count);
        std::string texts;
        for (uint32_t i = 0; i < count; ++i) {
            if (!texts.empty())
                texts += ',';
            texts += items[i].fText[0] ? char(items[i].fText[0]) : '-';
        }
        return texts;
    };
    // Every menu that opens takes one answer from the script. In the third case Alt+E opens Edit,
    // the first answer moves on to View, and the 0 chooses its first item, command 20304. A case
    // without answers expects that no menu opens.
    struct Case
    {
        const char* name;
        uint32_t code;
        uint32_t modifiers;
        std::vector<int32_t> answers; // in turn, for each menu that opens
        std::string menu;             // the last one shown
        std::vector<std::string> commands;
    } const cases[] = {
        {"F10 opens File", kKeyF1 + 9, 0, {1}, "-,E", {"AppCommand 50001"}},
        {"Alt+V opens View", 'v', kModifierAlt, {1}, "A,B", {"AppCommand 20305"}},
        {"Right goes on to the next menu",
         'e',
         kModifierAlt,
         {NSSkarvImpl::kPopupNextMenu, 0},
         "A,B",
         {"AppCommand 20304"}},
        {"Left from the first goes round to Help", 'f', kModifierAlt, {NSSkarvImpl::kPopupPreviousMenu, -1}, "-,A", {}},
        {"a key no title has", 'z', kModifierAlt, {}, "", {}},
        {"Ctrl is not Alt", 'v', kModifierControl, {}, "", {}},
        // What AltGr typed is a character: no title's access key, whatever it is.
        {"AltGr's character", 0x20AC, kModifierAltGr, {}, "", {}},
        {"AltGr typing a title's letter", 'v', kModifierAltGr, {}, "", {}},
    };
    for (const Case& c : cases) {
        fLog.clear();
        for (int32_t answer : c.answers)
            fControl->ScriptPopupMenu(answer);
        TMenuItem none{};
        uint32_t before = 0;
        fControl->GetLastPopupMenu(&none, 1, &before);
        fControl->KeyDown(fDoc.fWindow, c.code, c.modifiers);
        fControl->KeyUp(fDoc.fWindow, c.code, c.modifiers);
        fControl->RunPending();
        // An answer left over would mean that fewer menus opened than the case lists, and it would
        // also answer the first menu of the next case.
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << c.name;
        if (!c.menu.empty())
            EXPECT_EQ(lastMenu(), c.menu) << c.name;
        else
            EXPECT_FALSE(Filter(fLog, "WindowKey").empty()) << c.name << ": the key goes on to the window";
        EXPECT_EQ(Filter(fLog, "AppCommand"), c.commands) << c.name;
    }
}

// The title of the menu a command was chosen from is on the screen unselected before the command
// runs, whichever way the menu opened: work that the command starts never leaves it drawn open.
TEST_F(SkarvHeadless, TheMenuTitleIsShownUnselectedBeforeTheCommandRuns)
{
    fRun->fOnMenus = [](IMenu* menu) {
        TMenuItem items[2]{};
        for (TMenuItem& item : items) {
            item.fParentIndex = kMenuTopLevel;
            item.fFlags = kMenuItemEnabled;
        }
        items[0].fText[0] = u'A';
        items[0].fCommandId = 20304;
        items[1].fText[0] = u'B';
        items[1].fCommandId = 20305;
        menu->SetItems(2, items, sizeof(items));
        menu->SetMenuTitle(2, u"_View");
    };
    BuildDocument();
    fSkarv->UpdateMenus();
    fControl->RunPending();
    // The highlighted pixels of the menu bar as the screen shows it.
    const auto highlighted = [&] {
        PixelSurface bar{};
        if (fControl->GetShownMenuBar(fDoc.fWindow, &bar) != kSkarvSuccess)
            return -1;
        int count = 0;
        for (int32_t y = 0; y < bar.height; ++y)
            for (int32_t x = 0; x < bar.width; ++x)
                count += PixelAt(bar, x, y) == NSSkarvImpl::kColorHighlight ? 1 : 0;
        return count;
    };
    // Called when a popup menu asks for its answer, the moment at which its title should be
    // highlighted. The command hook takes the second measurement, as the command starts.
    struct CWatcher final : IHeadlessModalWatcher
    {
        std::function<void()> fAsked;
        void ModalAsked(const char*) override { fAsked(); }
    } watcher;
    std::vector<int> whileOpen, whenRun;
    watcher.fAsked = [&] { whileOpen.push_back(highlighted()); };
    fRun->fOnCommand = [&](uint32_t) { whenRun.push_back(highlighted()); };
    fControl->SetModalWatcher(&watcher);
    const int32_t right = NSSkarvImpl::kPopupNextMenu;
    // All three ways lead to View's second item, 20305. From File, Right twice passes Edit and
    // reaches View, so that case opens three menus and needs three answers.
    struct Case
    {
        const char* fWhat;
        std::function<void()> fOpen;
        std::vector<int32_t> fAnswers; // of the menus that open in turn
    } const cases[] = {
        {"a press on the title", [&] { fControl->MouseDown(fDoc.fWindow, 100, -10); }, {1}},
        {"Alt with the title's access key", [&] { fControl->KeyDown(fDoc.fWindow, 'v', kModifierAlt); }, {1}},
        {"F10, then Right twice", [&] { fControl->KeyDown(fDoc.fWindow, kKeyF1 + 9); }, {right, right, 1}},
    };
    for (const Case& c : cases) {
        whileOpen.clear();
        whenRun.clear();
        for (const int32_t answer : c.fAnswers)
            fControl->ScriptPopupMenu(answer);
        c.fOpen();
        fControl->RunPending();
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u) << c.fWhat;
        EXPECT_EQ(Filter(fLog, "AppCommand").back(), "AppCommand 20305") << c.fWhat;
        ASSERT_EQ(whenRun.size(), 1u) << c.fWhat;
        // One measurement for each menu that opened. The last belongs to the menu the command was
        // chosen from, and it is the one that is compared with the measurement during the command.
        ASSERT_EQ(whileOpen.size(), c.fAnswers.size()) << c.fWhat;
        EXPECT_GT(whileOpen.back(), 100) << c.fWhat << ": the open menu's title is highlighted";
        EXPECT_EQ(whenRun[0], 0) << c.fWhat << ": the title still shows selected as the command runs";
    }
    // The watcher is a local object; the library must not hold it past the end of the test.
    fControl->SetModalWatcher(nullptr);
}

TEST_F(SkarvHeadless, PopupMenusAnswerScriptedChoices)
{
    BuildDocument();
    TMenuItem items[3]{};
    for (TMenuItem& item : items) {
        item.fParentIndex = kMenuTopLevel;
        item.fText[0] = u'x';
        item.fFlags = kMenuItemEnabled;
    }
    items[1].fText[0] = 0; // separator
    items[2].fFlags = 0;   // disabled
    uint16_t index = 77;
    uint32_t chosen = 0;
    // Choosing item 0 sets chosen to 1 and index to 0. Because 0 is also a valid index, chosen is
    // what tells a choice from a dismissal.
    fControl->ScriptPopupMenu(0);
    ASSERT_EQ(fSkarv->PopupMenuAtPoint(items, 3, fDoc.fWindow, {10, 10}, 1, &index, &chosen), kSkarvSuccess);
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(index, 0);
    chosen = 0;
    index = 77;
    // -1 dismisses the menu. That is a success, with chosen at 0 and the index left at the 77 it
    // had.
    fControl->ScriptPopupMenu(-1);
    ASSERT_EQ(fSkarv->PopupMenuAtPoint(items, 3, fDoc.fWindow, {10, 10}, 2, &index, &chosen), kSkarvSuccess);
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(index, 77);
    // 1 is the separator, 2 the disabled item and 3 is past the end: none can be chosen. Each
    // wrong answer is used up by its call, so the call after the loop finds no script and fails
    // with the other code.
    for (int32_t bad : {1, 2, 3}) {
        fControl->ScriptPopupMenu(bad);
        EXPECT_EQ(fSkarv->PopupMenuAtPoint(items, 3, fDoc.fWindow, {10, 10}, 1, &index, &chosen),
                  kSkarvInvalidArgument);
    }
    EXPECT_EQ(fSkarv->PopupMenuAtPoint(items, 3, fDoc.fWindow, {10, 10}, 1, &index, &chosen),
              kSkarvIllegalCallSequence);
}

namespace {

// Copies the URLs into strings of its own, in place of those of an earlier call, as the pointers
// are the caller's. Cancelling is counted and leaves the URLs as they were.
struct COpenListener final : IOpenDialogListener
{
    std::vector<std::string> fUrls;
    int fCancels{0};
    uint32_t FilesChosen(const char* const* urls, uint32_t count) override
    {
        fUrls.assign(urls, urls + count);
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override
    {
        ++fCancels;
        return kSkarvSuccess;
    }
};

// Keeps copies of the URL and of the whole type description, so a test can look at them after the
// dialog has returned.
struct CSaveListener final : ISaveAsDialogListener
{
    std::string fUrl;
    TFileTypeDescription fType{};
    int fCancels{0};
    uint32_t FileChosen(const char* url, const TFileTypeDescription* type) override
    {
        fUrl = url;
        fType = *type;
        return kSkarvSuccess;
    }
    uint32_t Cancelled() override
    {
        ++fCancels;
        return kSkarvSuccess;
    }
};

// The comma stores the choice and then gives the success code as the value returned.
struct CSaveChanges final : ISaveChangesDialogListener
{
    std::string fChoice;
    uint32_t SaveChosen() override { return fChoice = "save", kSkarvSuccess; }
    uint32_t DontSaveChosen() override { return fChoice = "dont", kSkarvSuccess; }
    uint32_t CancelChosen() override { return fChoice = "cancel", kSkarvSuccess; }
};

} // namespace

TEST_F(SkarvHeadless, FileDialogsAnswerScriptsAndDropUnsafeUrls)
{
    BuildDocument();
    COpenListener open;
    // Five URLs are scripted and three arrive: the http one and the one with the broken escape %zz
    // are left out, and the rest keep their order. One bad entry does not make the whole call
    // fail.
    const char* urls[] = {"file:///tmp/a%20b.wav", "file:///tmp/ok.aif", "file:///tmp/bad%0Aname", "http://host/x",
                          "file:///tmp/%zz"};
    fControl->ScriptOpenDialog(urls, 5);
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, FourCC("ODLG"), 0, kModalApplication, 1, nullptr, 0, u"Open", 0),
              kSkarvSuccess);
    // A line feed is a name's own byte; another scheme and a broken escape are no file URLs.
    EXPECT_EQ(open.fUrls,
              (std::vector<std::string>{"file:///tmp/a%20b.wav", "file:///tmp/ok.aif", "file:///tmp/bad%0Aname"}));
    // An empty script means that the user cancels; the dialog itself still succeeds.
    fControl->ScriptOpenDialog(nullptr, 0);
    ASSERT_EQ(fSkarv->ShowOpenDialog(&open, FourCC("ODLG"), 0, kModalApplication, 1, nullptr, 0, u"Open", 0),
              kSkarvSuccess);
    EXPECT_EQ(open.fCancels, 1);

    // Two types, of which the second is filled in. The scripted index 1 selects it, so its WAVE
    // code must come back in the listener's copy; index 2 is past the end and is refused.
    TFileTypeDescription types[2]{};
    types[1].fTypeCode = FourCC("WAVE");
    std::u16string ext = u"wav";
    std::copy(ext.begin(), ext.end(), types[1].fExtensions);
    CSaveListener save;
    uint64_t parent = 0;
    fDoc.fKind->GetDialogParent(&parent);
    fControl->ScriptSaveDialog("file:///tmp/out.wav", 1);
    ASSERT_EQ(
        fSkarv->ShowSaveAsDialog(&save, FourCC("XDLG"), parent, kModalWindowAttached, u"out", types, 2, u"Export"),
        kSkarvSuccess);
    EXPECT_EQ(save.fUrl, "file:///tmp/out.wav");
    EXPECT_EQ(save.fType.fTypeCode, uint32_t(FourCC("WAVE")));
    fControl->ScriptSaveDialog("file:///tmp/out.wav", 2); // no such type
    EXPECT_EQ(fSkarv->ShowSaveAsDialog(&save, FourCC("XDLG"), 0, kModalApplication, u"out", types, 2, u"Export"),
              kSkarvInvalidArgument);
    fControl->ScriptSaveDialog(nullptr, 0);
    ASSERT_EQ(fSkarv->ShowSaveAsDialog(&save, FourCC("XDLG"), 0, kModalApplication, u"out", types, 2, u"Export"),
              kSkarvSuccess);
    EXPECT_EQ(save.fCancels, 1);
    // The export passes no listener when no window shows its document: the dialog still runs.
    for (const char* url : {"file:///tmp/out.wav", static_cast<const char*>(nullptr)}) {
        fControl->ScriptSaveDialog(url, 1);
        EXPECT_EQ(fSkarv->ShowSaveAsDialog(nullptr, FourCC("XDLG"), 0, kModalApplication, u"out", types, 2, u"Export"),
                  kSkarvSuccess);
        EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
    }
    // 12345 is no window's parent handle. No script is waiting at this point, so the invalid
    // argument code, and not the one for a missing script, shows that the parent is checked first.
    EXPECT_EQ(fSkarv->ShowSaveAsDialog(&save, FourCC("XDLG"), 12345, kModalApplication, u"out", types, 2, u"Export"),
              kSkarvInvalidArgument);

    CSaveChanges changes;
    // The scripted numbers 0, 1 and 2 stand for save, don't save and cancel, and each calls its
    // own method of the listener. With the scripts used up, a fourth dialog fails.
    for (auto [choice, expected] : {std::pair{0u, "save"}, std::pair{1u, "dont"}, std::pair{2u, "cancel"}}) {
        fControl->ScriptSaveChanges(choice);
        ASSERT_EQ(fSkarv->ShowSaveChangesDialog(&changes, 0, kModalApplication, u"Loop", 0), kSkarvSuccess);
        EXPECT_EQ(changes.fChoice, expected);
    }
    EXPECT_EQ(fSkarv->ShowSaveChangesDialog(&changes, 0, kModalApplication, u"Loop", 0), kSkarvIllegalCallSequence);
}

namespace {

// Logs each tick with its timer id and the virtual time, and its own deletion. The log and the
// control are borrowed and have to outlive the timer, which owns the ticker once it is started.
class CTicker final : public ITimerListener
{
public:
    CTicker(CLog& log, ISkarvHeadless* control) : fLog(log), fControl(control) {}
    uint32_t TimerFired(uint32_t id) override
    {
        fLog.push_back("Tick " + std::to_string(id) + " @" + std::to_string(fControl->Now()));
        return kSkarvSuccess;
    }
    ~CTicker() override { fLog.push_back("TickerDeleted"); }
    CLog& fLog;
    ISkarvHeadless* fControl;
};

} // namespace

TEST_F(SkarvHeadless, TimersIdleAndPostedMessagesRunOnTheVirtualClock)
{
    // All expected times are counted from here, so the test does not depend on where the virtual
    // clock begins.
    const uint64_t start = fControl->Now();
    fRun->fIdleDelay = 250;
    uint32_t repeating = 0;
    uint32_t once = 0;
    // The third argument makes a timer repeat: 1 fires every 100 milliseconds, 0 fires once, at
    // 150.
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CTicker>(fLog, fControl), 100, 1, &repeating), kSkarvSuccess);
    ASSERT_EQ(fSkarv->StartTimer(NewOwned<CTicker>(fLog, fControl), 150, 0, &once), kSkarvSuccess);
    fSkarv->PostMessage(1234, 99);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Posted"), (std::vector<std::string>{"Posted 1234 99"}));
    fLog.clear();
    // One step of 300 runs everything due in between in order of time, each at its own moment and
    // not at the end: ticks at 100, 150, 200 and 300, and the idle call at 250.
    fControl->AdvanceTime(300);
    const std::string r = std::to_string(repeating);
    const std::string o = std::to_string(once);
    EXPECT_EQ(Filter(fLog, "Tick "), (std::vector<std::string>{"Tick " + r + " @" + std::to_string(start + 100),
                                                               "Tick " + o + " @" + std::to_string(start + 150),
                                                               "Tick " + r + " @" + std::to_string(start + 200),
                                                               "Tick " + r + " @" + std::to_string(start + 300)}));
    EXPECT_EQ(Filter(fLog, "TickerDeleted").size(), 1u); // the one-shot timer is done
    EXPECT_EQ(Filter(fLog, "Idle").size(), 1u);          // at 250
    // Makes the library ask for the idle time again. The second idle call comes without the clock
    // moving.
    fSkarv->IdleScheduleChanged();
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Idle").size(), 2u);
    // Stopping the repeating timer deletes its listener, the second of the two tickers to go.
    ASSERT_EQ(fSkarv->StopTimer(repeating), kSkarvSuccess);
    EXPECT_EQ(Filter(fLog, "TickerDeleted").size(), 2u);
}

namespace {

// A string list in the form the library reads: a byte order mark, a comment line, CRLF ends, and
// entries of a number and a text in braces that may run over lines. The pointers given out lead
// into the members, so the provider must live as long as they are used.
struct CResources final : IResourceProvider
{
    std::string fList = "\xEF\xBB\xBF// strings\r\n4000 {Normalize}\r\n5001-Mac {Bars}\r\n5001-Win\t{Bars:}\r\n"
                        "\r\n12 {_View;\r\n\tItem}\r\n2000 {One.\\rTwo \\\\r}\r\n";
    // Entry 1 is well formed, but 70000 is above the highest number. Asking for entry 1 must fail
    // too, because the list is refused as a whole.
    std::string fRefused = "1 {a}\r\n70000 {entry numbers end at 65535}\r\n";
    uint32_t FindResource(const char* type, int32_t id, const uint8_t** data, uint64_t* size) override
    {
        if (std::string(type) != "SSTR" || (id != 129 && id != 130))
            return kSkarvLogicError;
        const std::string& list = id == 129 ? fList : fRefused;
        *data = reinterpret_cast<const uint8_t*>(list.data());
        *size = list.size();
        return kSkarvSuccess;
    }
};

// The text stays empty unless SetText is called, so an empty result beside an error code shows
// that a failed lookup delivers nothing.
struct CTextGetter final : ITextGetter
{
    std::u16string fText;
    uint32_t SetText(const char16_t* text) override
    {
        fText = text;
        return kSkarvSuccess;
    }
};

} // namespace

TEST_F(SkarvHeadless, TextLookupPrefersTheWindowsForm)
{
    CResources resources;
    fSkarv->SetResourceProvider(&resources);
    // Entry 5001 has a Mac and a Win form, and the Win one is served. In entry 2000 a single
    // backslash with r becomes a paragraph break, while the doubled backslash before r stays as it
    // stands. A missing entry or type gives the logic error, a key without an entry number an
    // invalid argument.
    struct Case
    {
        const char* key;
        uint32_t code;
        std::u16string text;
    } cases[] = {
        {"SSTR/129/4000", kSkarvSuccess, u"Normalize"},
        {"SSTR/129/5001", kSkarvSuccess, u"Bars:"},
        {"SSTR/129/12", kSkarvSuccess, u"_View;\r\n\tItem"},      // the text between the braces
        {"SSTR/129/2000", kSkarvSuccess, u"One.\u2029Two \\\\r"}, // backslash r: a paragraph break
        {"SSTR/130/1", kSkarvFormatViolation, u""},               // the list as a whole is refused
        {"SSTR/129/7", kSkarvLogicError, u""},
        {"SALR/129/1", kSkarvLogicError, u""},
        {"SSTR/129", kSkarvInvalidArgument, u""},
        {"garbage", kSkarvInvalidArgument, u""},
    };
    for (const Case& c : cases) {
        CTextGetter getter;
        EXPECT_EQ(fSkarv->GetText(c.key, &getter), c.code) << c.key;
        EXPECT_EQ(getter.fText, c.text) << c.key;
    }
    // The whole resource, cut to the caller's buffer.
    char bytes[8];
    uint64_t size = 0;
    ASSERT_EQ(fSkarv->LoadResourceObject("SSTR/129", bytes, 5, &size), kSkarvSuccess);
    EXPECT_EQ(size, resources.fList.size());
    EXPECT_EQ(std::string(bytes, 5), resources.fList.substr(0, 5));
    EXPECT_EQ(fSkarv->LoadResourceObject("SSTR/129/1", bytes, 5, &size), kSkarvInvalidArgument);
}

TEST_F(SkarvHeadless, TheProgramsResourceStoreServesTextsAndIcons)
{
    // The store is a local and serves the lookups of this test; the keys used have to exist in the
    // program's own resources.
    CResourceStoreProvider store;
    fSkarv->SetResourceProvider(&store);
    CTextGetter getter;
    ASSERT_EQ(fSkarv->GetText("SSTR/129/5001", &getter), kSkarvSuccess);
    EXPECT_EQ(getter.fText, u"Bars:");
    ASSERT_EQ(fSkarv->GetText("SSTR/129/2000", &getter), kSkarvSuccess);
    EXPECT_EQ(getter.fText, u"[NOTE]One.\u2029Two.[OK]");
    // An icon is the picture of the icon resource that the key numbers; one that does not exist
    // or does not decode is none, and so is a named one.
    uint32_t result = 0;
    std::unique_ptr<IIcon> icon(fSkarv->CreateIconFromResource("1", &result));
    ASSERT_EQ(result, kSkarvSuccess);
    INativeImageFactory* factory = nullptr;
    ASSERT_EQ(fSkarv->GetNativeImageFactory(&factory), kSkarvSuccess);
    PixelSurface image{};
    // A size of 32 is asked for, and the picture comes back in its own 3 by 2 pixels: it is not
    // scaled up to the size requested.
    ASSERT_EQ(factory->GetIconImage(icon.get(), 32, &image), kSkarvSuccess);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(image, 2, 1), 0xFF0000FFu);
    // "9" does not exist and "3" does not decode, which give different codes. "1x" must not be
    // read as 1, and an empty key is an invalid argument and not a missing icon.
    struct Case
    {
        const char* key;
        uint32_t result;
    } cases[] = {{"9", kSkarvLogicError},  {"3", kSkarvFormatViolation}, {"ICON/1", kSkarvLogicError},
                 {"1x", kSkarvLogicError}, {"40000", kSkarvLogicError},  {"", kSkarvInvalidArgument}};
    for (const Case& c : cases) {
        result = 0;
        EXPECT_EQ(fSkarv->CreateIconFromResource(c.key, &result), nullptr) << c.key;
        EXPECT_EQ(result, c.result) << c.key;
    }
}

namespace {

// Makes the data when it is asked for, by format name. The text goes out as UTF-16 bytes without a
// terminator, 10 bytes for its five characters. The object returned belongs to the caller; an
// unknown format gives null and the logic error.
class CSupplier final : public IClipboardSupplier
{
public:
    IData* GetData(const char16_t* format, uint32_t* result) override
    {
        const std::u16string name = format;
        *result = kSkarvSuccess;
        if (name == u"utxt") {
            const std::u16string text = u"loop\u00e9";
            return NewOwned<CTestBytes>(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        }
        if (name == u"WAVE")
            return NewOwned<CTestBytes>("RIFF....WAVE");
        *result = kSkarvLogicError;
        return nullptr;
    }
};

} // namespace

TEST_F(SkarvHeadless, ClipboardKeepsTextInTheSystemAndPrivateFormatsInProcess)
{
    const char16_t* formats[] = {u"utxt", u"WAVE"};
    // Two formats are offered, and the supplier passes to the library with the call. Asking for a
    // format that was not offered, MIDI, sets available to 0.
    ASSERT_EQ(fSkarv->SetClipboardData(formats, 2, NewOwned<CSupplier>()), kSkarvSuccess);
    uint32_t available = 0;
    fSkarv->GetClipboardData("utxt", &available);
    EXPECT_EQ(available, 1u);
    fSkarv->GetClipboardData("MIDI", &available);
    EXPECT_EQ(available, 0u);
    char16_t text[8];
    uint32_t length = 0;
    ASSERT_EQ(fSkarv->GetClipboardText(text, 8, &length), kSkarvSuccess);
    EXPECT_EQ(std::u16string(text), u"loop\u00e9");
    ASSERT_EQ(fSkarv->GetClipboardText(text, 3, &length), kSkarvSuccess); // bounded by the caller's buffer
    EXPECT_EQ(std::u16string(text), u"lo");
    char bytes[64];
    uint64_t size = 0;
    // Four bytes are copied, while the size tells the full 12 of the data.
    ASSERT_EQ(fSkarv->GetClipboardBytes(u"WAVE", bytes, 4, &size), kSkarvSuccess);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(std::string(bytes, 4), "RIFF");
    // Text put there by someone else replaces everything; an embedded NUL ends it.
    const char16_t outside[] = {u'a', u'b', 0};
    // The offered WAVE data is gone after this, although it was kept in the process: text set from
    // outside replaces the earlier contents as a whole.
    fControl->SetClipboardText(outside);
    EXPECT_EQ(fSkarv->GetClipboardBytes(u"WAVE", bytes, 64, &size), kSkarvLogicError);
}

TEST_F(SkarvHeadless, SurfaceSavesAsPngThatLibpngReadsBack)
{
    BuildDocument();
    // Uses the folder named by TMPDIR, or /tmp when the variable is not set.
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/skarv-window.png";
    ASSERT_EQ(fControl->SavePNG(fDoc.fWindow, path.c_str()), kSkarvSuccess);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // The format has to be chosen between reading the header and sizing the buffer, because the
    // size depends on it: four bytes for each pixel here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 400u);
    ASSERT_EQ(image.height, 300u);
    // Finds a pixel in rows of 400 and puts its RGBA bytes in the order of the test's colours.
    // 30,30 starts at byte (30 * 400 + 30) * 4 = 48120.
    auto rgba = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * 400 + size_t(x)) * 4];
        return PixelSurface_MakeARGB(p[3], p[0], p[1], p[2]);
    };
    EXPECT_EQ(rgba(30, 30), kBlue);
    EXPECT_EQ(rgba(15, 15), kRed);
    EXPECT_EQ(rgba(200, 200), kYellow);
    std::remove(path.c_str());
}

TEST_F(SkarvHeadless, ViewStateMoveAndDestroy)
{
    BuildDocument();
    // C moves along with its parent because frames are in window coordinates: 20,20,60,60 becomes
    // 25,27,65,67. Both views are told.
    ASSERT_EQ(fA->fIView->MoveBy(5, 7), kSkarvSuccess);
    EXPECT_EQ(Filter(fLog, "Moved"), (std::vector<std::string>{"Moved A 5,7", "Moved C 5,7"}));
    TViewState state{};
    fC->fIView->GetState(&state);
    EXPECT_EQ(Rect(state.fFrame), "25,27,65,67");
    // Right below left is stored as an empty frame at left.
    state.fFrame = {50, 50, 40, 40};
    fC->fIView->SetState(&state);
    fC->fIView->GetState(&state);
    EXPECT_EQ(Rect(state.fFrame), "50,50,50,50");
    char name[4];
    fA->fIView->GetName(name, sizeof(name));
    EXPECT_EQ(std::string(name), "A");
    // The limit is 1023 characters, which fill a buffer of 1024 with the terminator. One more is
    // refused, not cut.
    std::u16string tip(1024, u'x');
    EXPECT_EQ(fA->fIView->SetToolTip(tip.c_str()), kSkarvInvalidArgument);
    tip.resize(1023);
    EXPECT_EQ(fA->fIView->SetToolTip(tip.c_str()), kSkarvSuccess);

    fLog.clear();
    // The interface pointer is taken first, because the test view behind fA is deleted by the call
    // to Destroy. The child C goes before its parent.
    IView* a = fA->fIView;
    ASSERT_EQ(a->BeginDestroy(), kSkarvSuccess);
    ASSERT_EQ(a->Destroy(), kSkarvSuccess);
    EXPECT_EQ(Filter(fLog, "ViewDeleted"), (std::vector<std::string>{"ViewDeleted C", "ViewDeleted A"}));
    // The content view belongs to its window and cannot be destroyed by itself; the call is
    // refused and the view stays.
    IView* content = nullptr;
    fDoc.fWindow->GetContentView(&content);
    EXPECT_EQ(content->Destroy(), kSkarvIllegalCallSequence);
}

TEST_F(SkarvHeadless, CallLogAndInjectedFailures)
{
    BuildDocument();
    // The injected failure applies to the next call of that name and is then used up: E is not
    // created, F is. Both calls are in the log, since a call is logged whether or not it fails.
    fControl->FailNext("CreateView", kSkarvOutOfMemory);
    EXPECT_EQ(MakeView(fSkarv, fLog, fDoc.fContent, "E", {0, 0, 1, 1}, kRed), nullptr);
    EXPECT_NE(MakeView(fSkarv, fLog, fDoc.fContent, "F", {0, 0, 1, 1}, kRed), nullptr);
    const std::string log = CallLog();
    EXPECT_NE(log.find("CreateView E\n"), std::string::npos);
    EXPECT_NE(log.find("CreateView F\n"), std::string::npos);
}

TEST_F(SkarvHeadless, WindowFramesStatesAndScreens)
{
    BuildDocument();
    TIntRect frame{};
    // FrameToContent takes the frame's borders and bars off. What is left is 400 by 300 at
    // 100,100, the size the window was made with.
    fDoc.fWindow->GetFrame(&frame);
    TIntRect content{};
    fDoc.fWindow->FrameToContent(&frame, &content);
    EXPECT_EQ(Rect(content), "100,100,500,400");
    TDocumentWindowState state{};
    ASSERT_EQ(fDoc.fKind->GetState(&state), kSkarvSuccess);
    EXPECT_EQ(std::u16string(state.fTitle), u"Test");
    // A standard width needs a standard height. The width is set back to 0 before the next call,
    // so that the unknown mode 2202 is then the one fault in the state.
    state.fStandardWidth = 500; // standard height 0: invalid
    EXPECT_EQ(fDoc.fKind->SetState(&state), kSkarvInvalidArgument);
    state.fStandardWidth = 0;
    state.fPlacement.fMode = 2202;
    EXPECT_EQ(fDoc.fKind->SetState(&state), kSkarvInvalidArgument);
    // Two monitors, the second of them the main one by its index. Monitor 0 is left with an empty
    // rectangle, as just the second is read back.
    TScreenInfo screens{};
    screens.fMonitorCount = 2;
    screens.fMonitors[1].fRect = screens.fMonitors[1].fUsable = {1920, 0, 3840, 1080};
    screens.fMainMonitor = 1;
    fControl->SetScreens(&screens);
    TScreenInfo read{};
    fSkarv->GetScreenInfo(&read);
    EXPECT_EQ(read.fMainMonitor, 1u);
    EXPECT_EQ(Rect(read.fMonitors[1].fUsable), "1920,0,3840,1080");
}

TEST_F(SkarvHeadless, RunCallsTheApplicationAndOwnsItAfterwards)
{
    // The test needs a library to which no run behavior was attached, so the fixture's is
    // replaced. TearDown deletes the new one through the same member.
    fSkarv->Delete(1);
    uint32_t result = 0;
    fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    CLog log;
    // Run takes this object over and deletes it before it returns, so the test must neither delete
    // it nor touch it afterwards.
    auto* run = NewOwned<CTestRun>(log);
    // What the start posts and opens is handled by the loop that follows it. The run ends by
    // itself when no input is left, and takes the window down before "Shutdown".
    run->fOnStartup = [&] {
        fSkarv->PostMessage(7, 8);
        MakeDocumentWindow(fSkarv, log, "doc", 100, 100);
    };
    TRunRecord record{};
    ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
    EXPECT_EQ(log.front(), "Startup");
    // Nothing named at launch: the application opens with its Open dialog.
    EXPECT_EQ(Filter(log, "OpenApplication"), (std::vector<std::string>{"OpenApplication 5003"}));
    EXPECT_TRUE(Filter(log, "OpenDocuments").empty());
    EXPECT_EQ(Filter(log, "Posted"), (std::vector<std::string>{"Posted 7 8"}));
    EXPECT_EQ(Filter(log, "WindowDeleted").size(), 1u);
    // The deletion is the very last line and "Shutdown" the one before it: nothing is called on
    // the application after it was told to shut down.
    EXPECT_EQ(log.back(), "RunDeleted");
    EXPECT_EQ(log[log.size() - 2], "Shutdown");
}

namespace {

// The three end signals handled as the test found them once it ends (a test sets them to their
// standard handling: the runner may have started it with one ignored).
class CEndSignalsAsFound
{
public:
    // With no new action given, sigaction just reads the present handling into fSaved.
    CEndSignalsAsFound()
    {
        for (size_t i = 0; i < 3; ++i)
            sigaction(kNumbers[i], nullptr, &fSaved[i]);
    }
    ~CEndSignalsAsFound()
    {
        for (size_t i = 0; i < 3; ++i)
            sigaction(kNumbers[i], &fSaved[i], nullptr);
    }
    // A copy would write the saved handling back a second time, at the end of its own life.
    CEndSignalsAsFound(const CEndSignalsAsFound&) = delete;
    CEndSignalsAsFound& operator=(const CEndSignalsAsFound&) = delete;

private:
    static constexpr int kNumbers[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction fSaved[3]{};
};

} // namespace

// SIGTERM, SIGINT and SIGHUP during the run are the desktop's quit request: a modal dialog that is
// up ends as its close box ends it, then the application hears of the request; what the launch
// would open is not opened any more. After the run the signals are handled as before.
TEST_F(SkarvHeadless, EndSignalsEndTheModalDialogThenAskTheApplicationToQuit)
{
    // Declared first, so that it is destroyed last, after the locals of the test.
    const CEndSignalsAsFound asFound;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        signal(number, SIG_DFL); // a test runner may have started us with it ignored
        fSkarv->Delete(1);
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        CLog log;
        CModalCreator creator;
        creator.fSkarv = fSkarv;
        creator.fLog = &log;
        uint32_t dialogCode = 0;
        CIdle idle;
        int raised = 0;
        // Raises the signal once, in the dialog's own loop. The increment is reached at depth 1
        // alone, so a count of 1 at the end also proves that the dialog ended without asking for
        // more input.
        idle.fThen = [&](uint32_t depth) {
            if (depth != 1 || raised++)
                return false;
            log.push_back("Signal");
            // raise returns after the handler has run. The lines that follow in the log come from
            // the loop taking up the request, not from inside the handler.
            raise(number);
            return true;
        };
        fControl->SetIdleHandler(&idle);
        auto* run = NewOwned<CTestRun>(log);
        run->fOnStartup = [&] {
            dialogCode = fSkarv->RunModalDialog(&creator, 0, 0, 0, &result);
            log.push_back("DialogEnded");
        };
        TRunRecord record{};
        ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
        fControl->SetIdleHandler(nullptr);
        EXPECT_EQ(dialogCode, kSkarvSuccess);
        EXPECT_EQ(raised, 1);
        // The order is the point: the dialog's call returns to the startup code before the
        // application hears of the request. Lines that begin with "Open" are collected too, though
        // none is expected, so that a launch which still opened something would break the
        // comparison.
        const std::vector<std::string> expected = {"Startup",     "Signal",        "CloseRequest modal 0",
                                                   "DialogEnded", "QuitRequested", "Shutdown"};
        std::vector<std::string> seen;
        for (const std::string& line : log)
            if (std::find(expected.begin(), expected.end(), line) != expected.end() || line.rfind("Open", 0) == 0)
                seen.push_back(line);
        EXPECT_EQ(seen, expected);
        struct sigaction after
        {};
        // Reads the handling without changing it; it must be back at the default that was set at
        // the top of the loop.
        ASSERT_EQ(sigaction(number, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
    }
}

// A signal while work runs under a modal dialog that has no loop of its own (a progress window):
// the dialog is asked to close for the quit, the work goes on until it closes the dialog, and only
// then does the application hear of the request.
TEST_F(SkarvHeadless, AnEndSignalAsksADialogWithoutALoopToCloseForTheQuit)
{
    const CEndSignalsAsFound asFound;
    signal(SIGTERM, SIG_DFL); // a test runner may have started us with it ignored
    fSkarv->Delete(1);
    uint32_t result = 0;
    fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    CLog log;
    CModalCreator creator;
    creator.fSkarv = fSkarv;
    creator.fLog = &log;
    // The dialog logs the request to close but stays open, as a progress window does whose work
    // has yet to stop.
    creator.fRefuseClose = true;
    auto* run = NewOwned<CTestRun>(log);
    run->fOnStartup = [&] {
        ASSERT_EQ(fSkarv->OpenModalDialog(&creator, &result), kSkarvSuccess);
        raise(SIGTERM);
        // Three pumps, and a single "CloseRequest" is expected: the dialog is asked once and not
        // on each round. The quit request must not show up among them either.
        for (int step = 0; step < 3; ++step)
            fSkarv->PumpEvents();
        log.push_back("WorkEnds");
        // The owner closes the dialog, which works in spite of the refusal. Just then is the
        // application asked to quit.
        creator.fBehavior->fClose();
    };
    TRunRecord record{};
    ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
    std::vector<std::string> seen;
    for (const std::string& line : log)
        if (line.rfind("CloseRequest", 0) == 0 || line == "WorkEnds" || line == "QuitRequested" ||
            line.rfind("Open", 0) == 0)
            seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"CloseRequest modal 1", "WorkEnds", "QuitRequested"}));
}

// A signal that comes while the application starts (its start may wait on the system) ends the run
// before the launch opens anything: the application is asked to quit as soon as its start returns.
TEST_F(SkarvHeadless, AnEndSignalDuringTheStartEndsTheRunBeforeTheLaunchOpensAnything)
{
    const CEndSignalsAsFound asFound;
    signal(SIGTERM, SIG_DFL); // a test runner may have started us with it ignored
    fSkarv->Delete(1);
    uint32_t result = 0;
    fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    CLog log;
    auto* run = NewOwned<CTestRun>(log);
    // The signal arrives while no loop is running yet, so it has to be remembered until the start
    // returns.
    run->fOnStartup = [&] {
        log.push_back("Signal");
        raise(SIGTERM);
    };
    // The application agrees to quit. With that the run goes straight to "Shutdown", and neither
    // an "OpenApplication" nor an "OpenDocuments" line may appear.
    run->fOnQuitRequested = [&] { fSkarv->Quit(); };
    TRunRecord record{};
    ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
    std::vector<std::string> seen;
    for (const std::string& line : log)
        if (line == "Startup" || line == "Signal" || line == "QuitRequested" || line == "Shutdown" ||
            line.rfind("Open", 0) == 0)
            seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"Startup", "Signal", "QuitRequested", "Shutdown"}));
}

namespace {

// Written in a signal handler and read by the test, hence volatile and of the type the language
// allows for that. The handler has C linkage, as signal expects of a C function.
volatile sig_atomic_t gHeardBefore = 0;
extern "C" void HearBefore(int) { gHeardBefore = gHeardBefore + 1; }

} // namespace

// A handler that was there before the run (the program's, which answers its own boxes after a
// failed run) hears of the run's first request to end, and of no later one; it is back after.
TEST_F(SkarvHeadless, AHandlerFromBeforeTheRunHearsOfTheFirstEndRequest)
{
    const CEndSignalsAsFound asFound;
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        // Installed before the library is made, so it is the handler that the run finds and has to
        // put back.
        signal(number, HearBefore);
        gHeardBefore = 0;
        fSkarv->Delete(1);
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        CLog log;
        auto* run = NewOwned<CTestRun>(log);
        // The first signal goes to the run's handler and on to this earlier one. The second,
        // raised while the quit request is being handled, must not reach it, so the count stays at
        // 1.
        run->fOnStartup = [&] { raise(number); };
        run->fOnQuitRequested = [&] {
            raise(number); // taken by the run's own handler, which ran the first to its end
            fSkarv->Quit();
        };
        TRunRecord record{};
        ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess);
        EXPECT_EQ(gHeardBefore, 1);
        // signal returns the handler it replaces, which checks that the earlier one is back and at
        // the same time sets the default for the next round.
        EXPECT_EQ(signal(number, SIG_DFL), &HearBefore);
    }
}

TEST_F(SkarvHeadless, DocumentsNamedAtLaunchReachOpenDocuments)
{
    char folder[4096];
    // The working folder is shared by the whole process, so it is noted here and restored at the
    // end for the tests that follow.
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    ASSERT_EQ(chdir("/tmp"), 0); // relative names are taken from here
    // 5001 bytes, longer than a path may be. It has to live through the loop, since the cases keep
    // pointers into it.
    const std::string tooLong = "/" + std::string(5000, 'x');
    // Arguments that begin with a dash are taken as options and skipped, until "--" makes those
    // after it names. Relative names are joined to /tmp, an empty one is skipped, and bytes such
    // as blank, '%', '#', tab and those above 0x7F are escaped, so '%' becomes %25. Without a name
    // left, the application opens with 5003.
    struct Case
    {
        std::vector<const char*> fArguments;
        std::string fExpected;
    } cases[] = {
        {{}, "OpenApplication 5003"},
        {{"-v", "--geometry=1"}, "OpenApplication 5003"},
        {{"/tmp/a b.wav", "-v", "loops/\xC3\xA9.aif"},
         "OpenDocuments file:///tmp/a%20b.wav file:///tmp/loops/%C3%A9.aif"},
        {{"--", "-dash.wav", "100%.wav"}, "OpenDocuments file:///tmp/-dash.wav file:///tmp/100%25.wav"},
        // Every file named goes on, whatever its name holds: the application names the one it
        // cannot open.
        {{"/tmp/x#1.vk2", "", "/tmp/\x01", "tab\there.wav", "latin\xE9.wav", tooLong.c_str()},
         "OpenDocuments file:///tmp/x%231.vk2 file:///tmp/%01 file:///tmp/tab%09here.wav file:///tmp/latin%E9.wav "
         "file://" +
             tooLong},
        {{tooLong.c_str()}, "OpenDocuments file://" + tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fExpected);
        fSkarv->Delete(1);
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        // The arguments have to be set before Run, which looks at them once the start is done.
        fControl->SetLaunchArguments(c.fArguments.data(), uint32_t(c.fArguments.size()));
        CLog log;
        auto* run = NewOwned<CTestRun>(log);
        TRunRecord record{};
        ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess); // ends when the input runs out
        // Exactly one line is expected: all names arrive together in one call, and
        // "OpenApplication" does not come in addition.
        std::vector<std::string> opened = Filter(log, "Open");
        EXPECT_EQ(opened, (std::vector<std::string>{c.fExpected}));
    }
    ASSERT_EQ(chdir(folder), 0);
}

TEST_F(SkarvHeadless, FilesDroppedOnAWindowReachOpenDocuments)
{
    const std::string tooLong = "/" + std::string(5000, 'x');
    // Unlike names at launch, relative ones are not completed but left out, "-v" among them. When
    // nothing is left, as in the last case, the application is not called at all.
    struct Case
    {
        std::vector<const char*> fPaths;
        std::vector<std::string> fExpected;
    } cases[] = {
        {{"/tmp/a b.wav", "/tmp/loops/\xC3\xA9.aif", "/tmp/latin\xE9.wav"},
         {"OpenDocuments file:///tmp/a%20b.wav file:///tmp/loops/%C3%A9.aif file:///tmp/latin%E9.wav"}},
        // Absolute paths only, whatever bytes they hold and however long.
        {{"relative.wav", "-v", "/tmp/\x01", tooLong.c_str(), "/tmp/x#1.vk2"},
         {"OpenDocuments file:///tmp/%01 file://" + tooLong + " file:///tmp/x%231.vk2"}},
        {{"relative.wav", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fPaths.size());
        fSkarv->Delete(1);
        uint32_t result = 0;
        fSkarv = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
        fControl = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
        CLog log;
        auto* run = NewOwned<CTestRun>(log);
        // The window is made and the files dropped during the start; the drop waits in the queue
        // until the run's loop takes it up.
        run->fOnStartup = [&] {
            const CMadeDocument made = MakeDocumentWindow(fSkarv, log, "doc", 100, 100);
            fControl->DropFiles(made.fWindow, c.fPaths.data(), uint32_t(c.fPaths.size()));
        };
        TRunRecord record{};
        ASSERT_EQ(fSkarv->Run(run, &record), kSkarvSuccess); // ends when the input runs out
        EXPECT_EQ(Filter(log, "OpenDocuments"), c.fExpected);
    }
}

TEST_F(SkarvHeadless, SettingsChangesAndCommandStatusReachTheApplication)
{
    BuildDocument();
    // A change of the screens is a change of the system's settings.
    TScreenInfo screens{};
    // The screens are read and set again unchanged, and the application still hears of a change:
    // the call counts, not a difference in the values.
    fSkarv->GetScreenInfo(&screens);
    fControl->SetScreens(&screens);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "SettingsChanged").size(), 1u);

    // The library's own menu items ask the application whether they carry a check mark.
    fRun->fCommandStatus = [](uint32_t command) { return command == kCommandQuit; };
    // Emptied so that the list holds the questions of this one update. Each of the three items is
    // asked about once, in this order.
    fRun->fStatusAsked.clear();
    fSkarv->UpdateMenus();
    fControl->RunPending();
    EXPECT_EQ(fRun->fStatusAsked, (std::vector<uint32_t>{kCommandQuit, kCommandAbout, kCommandPreferences}));
    // -1 dismisses the menu; it is opened just so that its items can be read as they were shown.
    fControl->ScriptPopupMenu(-1);
    fControl->MouseDown(fDoc.fWindow, 6, -10); // the File menu: a separator and Exit
    fControl->RunPending();
    TMenuItem items[8]{};
    uint32_t count = 0;
    ASSERT_EQ(fControl->GetLastPopupMenu(items, 8, &count), kSkarvSuccess);
    // Guards the index below: with a count of 0, count - 1 would wrap round to a huge number.
    ASSERT_GE(count, 1u);
    EXPECT_EQ(items[count - 1].fCommandId, uint32_t(kCommandQuit));
    EXPECT_EQ(items[count - 1].fFlags, uint32_t(kMenuItemEnabled | kMenuItemChecked));
    // Without the function no item is checked. The menus must be updated again, because the check
    // mark is stored with the item when the menu is filled.
    fRun->fCommandStatus = nullptr;
    fSkarv->UpdateMenus();
    fControl->RunPending();
    fControl->ScriptPopupMenu(-1);
    fControl->MouseDown(fDoc.fWindow, 6, -10);
    fControl->RunPending();
    ASSERT_EQ(fControl->GetLastPopupMenu(items, 8, &count), kSkarvSuccess);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(items[count - 1].fFlags, uint32_t(kMenuItemEnabled));
}

namespace {

// Keeps every state it is told, so a report that comes twice or not at all shows in the list.
struct CModifierListener final : IModifierKeyListener
{
    std::vector<uint32_t> fSeen;
    uint32_t ModifiersChanged(uint32_t modifiers) override
    {
        fSeen.push_back(modifiers);
        return kSkarvSuccess;
    }
};

// Keeps the code of the registered combination. One made of modifiers alone has the code 0.
struct CKeyUp final : IKeyUpCallback
{
    std::vector<uint32_t> fReleased;
    uint32_t OnKeyUp(const TKeyRecord* combination, uint32_t) override
    {
        fReleased.push_back(combination->fCode);
        return kSkarvSuccess;
    }
};

} // namespace

TEST_F(SkarvHeadless, ModifierListenersKeyUpCallbacksAndEventState)
{
    BuildDocument();
    CModifierListener listener;
    ASSERT_EQ(fSkarv->AddModifierKeyListener(&listener), kSkarvSuccess);
    CKeyUp keyUp;
    // One callback waits for the blank, the other for Shift alone, given as a mask with the code
    // 0. The blank's is called although Shift is held when the key goes up.
    const TKeyRecord space{' ', 0, 0, 0};
    const TKeyRecord shift{0, kModifierShift, 0, 0};
    ASSERT_EQ(fSkarv->RegisterKeyUpCallback(&space, &keyUp), kSkarvSuccess);
    ASSERT_EQ(fSkarv->RegisterKeyUpCallback(&shift, &keyUp), kSkarvSuccess);
    // The listener hears of Shift here. The keys that follow carry the same modifiers and bring no
    // further report; the press with Ctrl added does.
    fControl->SetModifiers(kModifierShift);
    fControl->KeyDown(fDoc.fWindow, ' ', kModifierShift);
    fControl->KeyUp(fDoc.fWindow, ' ', kModifierShift);
    fControl->KeyUp(fDoc.fWindow, ' ', kModifierShift); // one-shot: no second call
    fControl->MouseDown(fDoc.fWindow, 200, 250, 1, kModifierShift | kModifierControl);
    fControl->RunPending();
    EXPECT_EQ(listener.fSeen, (std::vector<uint32_t>{kModifierShift, kModifierShift | kModifierControl}));
    EXPECT_EQ(keyUp.fReleased, (std::vector<uint32_t>{' '}));
    // The pointer and the held button, window-local and global.
    TEventState state{};
    ASSERT_EQ(fSkarv->GetEventState(&state, fDoc.fWindow), kSkarvSuccess);
    EXPECT_EQ(state.fButtons, 1u);
    EXPECT_EQ(state.fX, 200);
    EXPECT_EQ(state.fY, 250);
    EXPECT_EQ(state.fModifiers, uint32_t(kModifierShift | kModifierControl));
    // Without a window the position is on the screen: the content begins at 100,100, so 200,250
    // becomes 300,350.
    ASSERT_EQ(fSkarv->GetEventState(&state, nullptr), kSkarvSuccess);
    EXPECT_EQ(state.fX, 300);
    EXPECT_EQ(state.fY, 350);
    // The release carries no modifiers, and that is how the library learns that Shift went up; no
    // key event for Shift itself is injected.
    fControl->MouseUp(fDoc.fWindow, 200, 250, 1, 0);
    fControl->RunPending();
    EXPECT_EQ(keyUp.fReleased, (std::vector<uint32_t>{' ', 0})); // shift went up
    ASSERT_EQ(fSkarv->RemoveModifierKeyListener(&listener), kSkarvSuccess);
    // The listener was removed by the line before, so a second removal has nothing to find and is
    // refused.
    EXPECT_EQ(fSkarv->RemoveModifierKeyListener(&listener), kSkarvInvalidArgument);
}

// The standard stop, note and caution icons are the alerts' signs, drawn anew at each standard size
// on a transparent ground: a red octagon with a white cross, a blue disc with a white "i", an amber
// triangle with a dark "!".
TEST_F(SkarvHeadless, StandardIconsAreTheAlertsSignsAtEachSize)
{
    // These tests allow a range for each channel, so they accept small differences of shade at the
    // different sizes. Alpha is not looked at here; it has checks of its own below.
    const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80; };
    const auto blue = [](uint32_t p) { return (p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0xA0 && (p & 0xFF) > 0xC0; };
    const auto amber = [](uint32_t p) {
        return (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) > 0x90 && (p & 0xFF) < 0x80;
    };
    const auto white = [](uint32_t p) {
        return (p & 0xFFFFFF) > 0xE0E0E0 && (p >> 8 & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0;
    };
    const auto dark = [](uint32_t p) { return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x70; };
    // For each icon a point on the body and one on the symbol, in 32ths of the side so that the
    // same numbers serve all sizes: 16,5 is pixel 24,7 at a size of 48, since 5 * 48 / 32 = 7.5 is
    // cut to 7.
    struct Case
    {
        uint32_t id;
        std::function<bool(uint32_t)> body, symbol;
        double bodyX, bodyY, symbolX, symbolY; // in 32ths of the side
    } const cases[] = {
        {kStandardIconStop, red, white, 16, 5, 16, 16},
        {kStandardIconNote, blue, white, 16, 27, 16, 19},
        {kStandardIconCaution, amber, dark, 9, 24, 16, 14},
    };
    INativeImageFactory* factory = nullptr;
    ASSERT_EQ(fSkarv->GetNativeImageFactory(&factory), kSkarvSuccess);
    for (const Case& c : cases) {
        uint32_t result = 0;
        std::unique_ptr<IIcon> icon(fSkarv->GetStandardIcon(c.id, &result));
        ASSERT_EQ(result, kSkarvSuccess);
        // Zeroed, so that the loop below can stop at the first 0 after the four real sizes.
        uint32_t sizes[8]{};
        uint32_t count = 0;
        ASSERT_EQ(icon->GetIconSizes(sizes, 8, &count), kSkarvSuccess);
        EXPECT_EQ(std::vector<uint32_t>(sizes, sizes + count), (std::vector<uint32_t>{16, 32, 48, 128})) << c.id;
        // 64 is not among the sizes offered, and no neighbour is scaled to it: the handle is 0.
        EXPECT_EQ(factory->GetNativeIcon(icon.get(), 64, &result), 0u) << "no picture of another size";
        for (const uint32_t size : sizes) {
            if (size == 0)
                break;
            SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(size));
            ASSERT_NE(factory->GetNativeIcon(icon.get(), size, &result), 0u);
            PixelSurface image{};
            ASSERT_EQ(factory->GetIconImage(icon.get(), size, &image), kSkarvSuccess);
            ASSERT_EQ(image.width, int32_t(size));
            ASSERT_EQ(image.height, int32_t(size));
            const auto at = [&](double x, double y) {
                return PixelAt(image, int32_t(x * size / 32), int32_t(y * size / 32));
            };
            // The four corners must be fully transparent. 31.5 and not 32 is used for the far
            // side, which would lie one past the last pixel.
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {31.5, 0.0}, {0.0, 31.5}, {31.5, 31.5}})
                EXPECT_EQ(at(x, y) >> 24, 0u) << "corner " << x << "," << y;
            EXPECT_EQ(at(c.bodyX, c.bodyY) >> 24, 0xFFu);
            EXPECT_TRUE(c.body(at(c.bodyX, c.bodyY))) << std::hex << at(c.bodyX, c.bodyY);
            EXPECT_TRUE(c.symbol(at(c.symbolX, c.symbolY))) << std::hex << at(c.symbolX, c.symbolY);
        }
    }
}

TEST_F(SkarvHeadless, IconsAreBoundedAndComparable)
{
    std::vector<uint8_t> rgba(16 * 16 * 4, 0x80);
    uint32_t result = 0;
    IIcon* icon = fSkarv->CreateIconFromImage(rgba.data(), 16, 16, &result);
    ASSERT_EQ(result, kSkarvSuccess);
    // A clone is an object of its own that compares equal by its picture, and it has to be deleted
    // separately.
    IIcon* copy = icon->Clone(&result);
    uint32_t equal = 0;
    icon->IsEqual(copy, &equal);
    EXPECT_EQ(equal, 1u);
    IIcon* other = fSkarv->GetStandardIcon(3015, &result);
    icon->IsEqual(other, &equal);
    EXPECT_EQ(equal, 0u);
    // The width is refused by its bound before pixels are read; the buffer holds just 16 by 16 of
    // them.
    EXPECT_EQ(fSkarv->CreateIconFromImage(rgba.data(), 100000, 16, &result), nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
    EXPECT_EQ(fSkarv->CreateIconFromFile("file:///tmp/%zz", &result), nullptr);
    EXPECT_EQ(result, kSkarvInvalidArgument);
    IIcon* folder = fSkarv->CreateIconFromFile("file:///tmp", &result);
    EXPECT_EQ(result, kSkarvSuccess);

    // Icons from native handles: the handles GetNativeIcon gives, and nothing else.
    INativeImageFactory* factory = nullptr;
    ASSERT_EQ(fSkarv->GetNativeImageFactory(&factory), kSkarvSuccess);
    // One handle from the standard icon and one from the icon made above, so the two pictures
    // differ and the comparison shows which was taken. Both icons live until the end, as their
    // handles depend on them.
    const uint64_t small = factory->GetNativeIcon(other, 16, &result);
    const uint64_t large = factory->GetNativeIcon(icon, 32, &result);
    std::unique_ptr<IIcon> made(factory->CreateIconFromNativeIcons(small, large, 0, 0, &result));
    ASSERT_EQ(result, kSkarvSuccess);
    made->IsEqual(icon, &equal);
    EXPECT_EQ(equal, 1u); // the large picture
    // With the small handle alone, its picture is the one used.
    made.reset(factory->CreateIconFromNativeIcons(small, 0, 0, 0, &result));
    ASSERT_EQ(result, kSkarvSuccess);
    made->IsEqual(other, &equal);
    EXPECT_EQ(equal, 1u);
    // The handle is taken and its icon deleted, which leaves a number that was valid once. It must
    // be refused like one that was never given out, and so must a pair with one bad member.
    IIcon* gone = icon->Clone(&result);
    const uint64_t goneHandle = factory->GetNativeIcon(gone, 32, &result);
    delete gone;
    for (auto [s, l] : {std::pair<uint64_t, uint64_t>{0, 0}, {small, 12345}, {goneHandle, large}}) {
        result = 0;
        EXPECT_EQ(factory->CreateIconFromNativeIcons(s, l, 0, 0, &result), nullptr);
        EXPECT_EQ(result, kSkarvInvalidArgument);
    }
    // The caller owns these icons. The ones made from handles are held by unique_ptr and go by
    // themselves.
    delete icon;
    delete copy;
    delete other;
    delete folder;
}

TEST_F(SkarvHeadless, FileUrlsCarryAnyPathUpToThePathLimit)
{
    // Every byte of a non-ASCII path is escaped, so its URL is three times as long as the path.
    auto urlOf = [](size_t repeats, const char* piece) {
        // The path in this URL begins with "/tmp/", 5 bytes, to which each repeat adds the bytes
        // its piece stands for: 1 for "a", 2 for the escaped letter.
        std::string url = "file:///tmp/";
        for (size_t i = 0; i < repeats; ++i)
            url += piece;
        return url;
    };
    struct Case
    {
        size_t fRepeats;
        const char* fPiece;
        uint32_t fResult;
    };
    // The limit counts bytes of the decoded path, not of the URL. The last case has 5 + 2046 * 2 =
    // 4097 bytes and is too long, while the first, with an even longer piece of text per byte, has
    // 4005 and passes.
    const Case cases[] = {
        {2000, "%D0%96", kSkarvSuccess},    // a 4005-byte Cyrillic path in a 12012-byte URL
        {4090, "a", kSkarvSuccess},         // exactly 4095 bytes of path
        {4091, "a", kSkarvInvalidArgument}, // one byte past the path limit
        {2046, "%D0%96", kSkarvInvalidArgument},
    };
    for (const Case& c : cases) {
        uint32_t result = 0;
        IIcon* icon = fSkarv->CreateIconFromFile(urlOf(c.fRepeats, c.fPiece).c_str(), &result);
        EXPECT_EQ(result, c.fResult) << c.fRepeats << " x " << c.fPiece;
        // On a refusal the icon is null, and deleting null does nothing, so the cases need no
        // distinction here.
        delete icon;
    }
}

TEST_F(SkarvHeadless, ModelessDialogsAreListedAndBroughtToFront)
{
    BuildDocument();
    // Keeps the dialog it is called for, since CreateModelessDialog itself gives back no pointer.
    // The behavior passes to the library.
    struct CCreator final : IModelessDialogCreator
    {
        CLog* fLog;
        IModelessDialog* fKind{nullptr};
        IModelessDialogBehavior* Create(IModelessDialog* kind, uint32_t* result) override
        {
            fKind = kind;
            auto* behavior = NewOwned<CTestWindow<IModelessDialogBehavior>>(*fLog, "about");
            behavior->fClose = [kind] { kind->Close(); };
            *result = kSkarvSuccess;
            return behavior;
        }
    } creator;
    creator.fLog = &fLog;
    uint32_t result = 0;
    ASSERT_EQ(fSkarv->CreateModelessDialog(&creator, 0x800000, 1, &result), kSkarvSuccess);
    // The windows come in their order on the screen, the front one first. Collect appends, so the
    // list is emptied before the second look.
    struct CCollect final : IWindowGetter
    {
        std::vector<IWindow*> fWindows;
        uint32_t Collect(IWindow* const* windows, uint32_t count) override
        {
            fWindows.insert(fWindows.end(), windows, windows + count);
            return kSkarvSuccess;
        }
    } all;
    fSkarv->EnumerateWindows(&all);
    ASSERT_EQ(all.fWindows.size(), 2u);
    IWindow* dialog = nullptr;
    creator.fKind->GetWindow(&dialog);
    EXPECT_EQ(all.fWindows[0], dialog); // newest in front
    ASSERT_EQ(fDoc.fKind->BringToFront(), kSkarvSuccess);
    all.fWindows.clear();
    fSkarv->EnumerateWindows(&all);
    EXPECT_EQ(all.fWindows[0], fDoc.fWindow);
    uint8_t active = 0;
    // Bringing the document to the front makes it the active window as well.
    fDoc.fWindow->IsActive(&active);
    EXPECT_EQ(active, 1);
}

TEST_F(SkarvHeadless, FailingDrawIsReportedWithoutReportsInsideReports)
{
    BuildDocument();
    fB->fDrawResult = kSkarvRuntimeError;
    // The application answers a report by redrawing (as an alert's loop would).
    fRun->fOnReport = [&] {
        fSkarv->InvalidateRect(fB->fIView, {150, 10, 250, 110});
        fSkarv->PumpEvents();
    };
    fSkarv->InvalidateRect(fB->fIView, {150, 10, 250, 110});
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Report"), (std::vector<std::string>{"Report 12007"}));
    EXPECT_NE(CallLog().find("ReportDropped 12007"), std::string::npos);
}

TEST_F(SkarvHeadless, UserResizeMoveAndZoomReachTheWindow)
{
    BuildDocument();
    // The three actions are queued together and run in order. The content ends up at 200,150 with
    // the new size of 500 by 350, so its far corner is 700,500.
    fControl->UserResize(fDoc.fWindow, 500, 350);
    fControl->UserMove(fDoc.fWindow, 200, 150);
    fControl->UserZoom(fDoc.fWindow, true);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Resized"), (std::vector<std::string>{"Resized doc 500x350"}));
    TIntRect frame{};
    fDoc.fWindow->GetFrame(&frame);
    TIntRect content{};
    fDoc.fWindow->FrameToContent(&frame, &content);
    EXPECT_EQ(Rect(content), "200,150,700,500");
    const auto placements = Filter(fLog, "Placement");
    ASSERT_EQ(placements.size(), 2u);
    // The zoom is the last placement reported. It sets the flag and leaves the frame as the move
    // left it.
    EXPECT_EQ(placements[1], "Placement doc zoomed 1 " + Rect(frame));
    TDocumentWindowState state{};
    fDoc.fKind->GetState(&state);
    EXPECT_EQ(state.fPlacement.fZoomed, 1u);
    // The whole new area was redrawn and the content view follows the size.
    const PixelSurface s = Surface();
    EXPECT_EQ(s.width, 500);
    EXPECT_EQ(PixelAt(s, 30, 30), kBlue);
    EXPECT_EQ(PixelAt(s, 450, 320), 0xFFD4D0C8u);
    TViewState root{};
    fDoc.fContent->GetState(&root);
    EXPECT_EQ(Rect(root.fFrame), "0,0,500,350");
}

TEST_F(SkarvHeadless, AnIdleHandlerThatDoesNothingCannotHangANestedLoop)
{
    BuildDocument();
    CModalCreator creator;
    creator.fSkarv = fSkarv;
    creator.fLog = &fLog;
    CIdle idle;
    int calls = 0;
    // It claims each time that it injected something. The loop must notice that nothing arrives
    // and give up, with the same code as when there is no handler.
    idle.fThen = [&](uint32_t) { return ++calls > 0; }; // always "did something", never does
    fControl->SetIdleHandler(&idle);
    uint32_t result = 0;
    EXPECT_EQ(fSkarv->RunModalDialog(&creator, 0, 0, 0, &result), kSkarvIllegalCallSequence);
    EXPECT_GT(calls, 0);
    // A press that is being tracked ends the same way.
    fControl->SetIdleHandler(nullptr);
    // D starts tracking on the press, and no release is queued. With the input used up the
    // tracking ends with 93.
    fControl->MouseDown(fDoc.fWindow, 50, 200);
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Track"), (std::vector<std::string>{"Track 93"}));
}

TEST_F(SkarvHeadless, CodesFromTheProgramPassThroughUnchanged)
{
    BuildDocument();
    // A code of 104660, outside the numbers the library uses itself. Each part below gives it back
    // from a different callback, and it must come out of the outer call as it went in.
    constexpr uint32_t kTunnelled = 100000 + 0x1234;
    // The creator makes no behavior, so no view may come into being; the caller gets null and the
    // creator's own code, not a general one.
    struct CFailingCreator final : IViewCreator
    {
        IViewBehavior* CreateBehavior(IView*, uint32_t* result) override
        {
            *result = kTunnelled;
            return nullptr;
        }
    } creator;
    uint32_t result = 0;
    EXPECT_EQ(fSkarv->CreateView(&creator, fDoc.fContent, "X", &result), nullptr);
    EXPECT_EQ(result, kTunnelled);
    struct CFailingListener final : IAlertListener
    {
        uint32_t ButtonPressed(uint32_t) override { return kTunnelled; }
    } listener;
    const TAlertSpec spec = MakeAlert(kAlertOneButton, u"OK");
    // The alert itself succeeds here. It is the listener's answer that fails, and that becomes the
    // result of ShowAlert.
    fControl->ScriptAlert(1);
    EXPECT_EQ(fSkarv->ShowAlert(nullptr, 1, &spec, &listener), kTunnelled);
    struct CFailingText final : ITextGetter
    {
        uint32_t SetText(const char16_t*) override { return kTunnelled; }
    } getter;
    CResources resources;
    fSkarv->SetResourceProvider(&resources);
    EXPECT_EQ(fSkarv->GetText("SSTR/129/4000", &getter), kTunnelled);
    // A failing draw reaches the application's report unchanged too.
    fB->fDrawResult = kTunnelled;
    fSkarv->InvalidateRect(fB->fIView, {150, 10, 160, 20});
    fControl->RunPending();
    EXPECT_EQ(Filter(fLog, "Report"), (std::vector<std::string>{"Report " + std::to_string(kTunnelled)}));
}

TEST_F(SkarvHeadless, InvalidationOfAnyRectangleIsClippedToTheView)
{
    BuildDocument();
    // The extreme values are there to catch arithmetic before clipping: the width of a rectangle
    // from INT32_MIN to INT32_MAX does not fit in 32 bits.
    const int32_t lo = INT32_MIN;
    const int32_t hi = INT32_MAX;
    // B's rectangle is cut on all sides but the right: left to 150, top to 10, bottom to 110,
    // while 151 leaves a strip one pixel wide. A rectangle with its sides exchanged is empty, and
    // so is one that misses the view; both still succeed.
    struct Case
    {
        CTestView* view;
        TIntRect rect;
        const char* dirty;
    } cases[] = {
        {fC, {lo, lo, hi, hi}, "20,20,60,60"},
        {fB, {lo, 0, 151, hi}, "150,10,151,110"},
        {fD, {hi, hi, lo, lo}, ""},
        {fA, {hi - 1, lo, hi, lo + 1}, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fSkarv->InvalidateRect(c.view->fIView, c.rect), kSkarvSuccess);
        CRects dirty;
        fControl->GetDirtyRects(fDoc.fWindow, &dirty);
        EXPECT_EQ(dirty.Text(), c.dirty) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                         << c.rect.bottom;
        // Paints what is dirty, so that the next case starts with none.
        fControl->RunPending();
    }
    EXPECT_EQ(PixelAt(Surface(), 30, 30), kBlue);
    EXPECT_EQ(PixelAt(Surface(), 150, 50), kGreen);
}

// The test control is the latest library object's while that object lives, and nobody's after.
TEST(SkarvFactory, TheTestControlFollowsTheLatestLivingObject)
{
    // Two libraries live at once, and the control that is handed out belongs to the second.
    uint32_t result = 0;
    auto* first = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    auto* second = static_cast<ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* control = static_cast<ISkarvHeadless*>(Skarv_Create("ISkarvHeadless", &result));
    EXPECT_EQ(result, kSkarvSuccess);
    ASSERT_NE(control, nullptr);
    // Deleting the older object must not disturb the control of the newer one: the same pointer
    // comes back. With the second gone too, there is none, and the older one does not count any
    // more.
    first->Delete(1);
    EXPECT_EQ(Skarv_Create("ISkarvHeadless", &result), control);
    second->Delete(1);
    EXPECT_EQ(Skarv_Create("ISkarvHeadless", &result), nullptr);
    EXPECT_EQ(result, kSkarvIllegalCallSequence);
}
