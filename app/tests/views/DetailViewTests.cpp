// The waveform detail view: geometry, zoom and scroll, marker hit tests, and the mouse tools driven
// by the library's own input.

#include "app/tests/views/DetailViewTestKit.h"
#include "app/tests/views/ViewsTestPictures.h"

#include "app/views/WaveformMapping.h"

#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "platform/gdi/Gdi.h"
#include "platform/skarv/tests/SurfaceDrawTools.h"

#include <algorithm>

#include <cmath>
#include <random>

using namespace NSTavorin;
using NSTrasko::CPoint;
using NSTrasko::CRect;
using NSViewsTest::CDetailData;
using NSViewsTest::CDetailWindow;
using NSViewsTest::CRecordingHandler;
using TLog = std::vector<std::string>;

namespace {

// Checks a waveform detail view by comparing its state, and the calls its handler has logged, with
// figures worked out in advance. The fixture holds a silent sample of 50000 frames with five
// slices; its tests call the view directly or send mouse events and run the pending work before
// they read the log. Range requests come back into the view through the handler, so a step starts
// from the range the step before it left, unless the test sets one. The zero crossing search is
// tested on plain vectors, and the last test compares drawn pixels.
constexpr int32_t kFrames = 50000;
constexpr uint32_t kShift = 2, kAlt = 4, kControl = 8;

CSlice Slice(int32_t position, CSlice::EState state = CSlice::kNormal, bool selected = false)
{
    CSlice slice(position, 0, state);
    slice.SetSelected(selected);
    return slice;
}

// The view's frame (0, 0, 522, 200) puts the wave rectangle at x 11..511 (500 pixels) and y 37..199,
// the ruler lane at y 1..37; the whole sample shows at 100 frames a pixel.
class DetailView : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        // Every sample is zero and so counts as quiet, which means snapping leaves each frame
        // where it is. That is why the gesture tests can expect exact multiples of 100 frames;
        // tests about snapping write their own samples first.
        fSamples.assign(kFrames, 0.0f);
        fOverview.assign(2 * (kFrames / 256), 0.0f);
        // The last two numbers are the locators, frames 5000 and 45000, which fall at x 61 and
        // 461. The five slices stand at x 11, 111, 211, 311 and 411, and the tests aim their
        // clicks at these places.
        CDetailData data{TWaveformInfo(kFrames, 44100, false, 0, kFrames, 1, 5000, 45000),
                         &fOverview,
                         &fSamples,
                         {Slice(0), Slice(10000), Slice(20000, CSlice::kNormal, true), Slice(30000, CSlice::kMuted),
                          Slice(40000, CSlice::kLocked)},
                         &fHandler,
                         CRect(0, 0, 522, 200)};
        fWindow = NSSkarvGlue::NewDocumentWindow<CDetailWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fView = fWindow->fView.get();
        fNative = fWindow->GetIWindow();
    }
    void TearDown() override
    {
        fView = nullptr;
        CGlueTest::TearDown();
    }
    // A press, moves and a release of the left button, all run at once.
    void Drag(int32_t x, int32_t y, uint32_t modifiers, const std::vector<std::pair<int32_t, int32_t>>& moves)
    {
        // The modifiers are set as the held state and also passed with each event. They are
        // cleared at the end so that the next drag starts with no key down.
        fControl->SetModifiers(modifiers);
        fControl->MouseDown(fNative, x, y, 1, modifiers);
        for (auto [mx, my] : moves)
            fControl->MouseMove(fNative, mx, my, modifiers);
        // With no moves the release falls on the press point, which makes the drag a plain click.
        const auto end = moves.empty() ? std::make_pair(x, y) : moves.back();
        fControl->MouseUp(fNative, end.first, end.second, 1, modifiers);
        fControl->RunPending();
        fControl->SetModifiers(0);
        fControl->AdvanceTime(1000); // the next press is no double click
    }
    uint32_t CursorAt(int32_t x, int32_t y, uint32_t modifiers)
    {
        NSSkarv::TMouseMotionEvent event{};
        event.fState.fX = x;
        event.fState.fY = y;
        event.fState.fModifiers = modifiers;
        NSSkarv::ICursor* cursor = nullptr;
        // Three outcomes share one number: 1 when the view declines the position, 0 when it
        // accepts but leaves the cursor null, and otherwise the id of the cursor it chose. The
        // cursor table relies on no real cursor having the id 0 or 1.
        if (!fView->GetCursor(&event, NSSkarv::kMouseMovedHover, cursor))
            return 1; // outside
        uint32_t id = 0;
        if (cursor)
            cursor->GetId(&id);
        return id;
    }

    std::vector<float> fSamples;
    std::vector<float> fOverview;
    CRecordingHandler fHandler;
    CDetailWindow* fWindow{nullptr};
    CWaveformDetailView* fView{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

TEST_F(DetailView, ANewViewShowsTheRangeWithTheDefaults)
{
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(0, kFrames));
    EXPECT_EQ(fView->GetPlayPosition(), 0);
    EXPECT_EQ(fView->GetTool(), kToolArrow);
    EXPECT_EQ(fView->GetRulerUnits(), kViewRulerTime);
    EXPECT_EQ(fView->GetVerticalZoom(), 1.0);
    EXPECT_EQ(fView->GetWaveArea(false), CRect(11, 37, 511, 199));
    EXPECT_EQ(fView->GetFramesPerPixel(), 100.0);
    // Frame 10000 is 100 pixels into the wave rectangle, which starts at 11, hence 111. The way
    // back gives (111 - 11) * 100, and an x left of the rectangle is clamped to the lower limit
    // passed in.
    EXPECT_EQ(fView->FrameToX(10000), 111);
    EXPECT_EQ(fView->XToFrame(111, 0, kFrames - 1), 10000);
    EXPECT_EQ(fView->XToFrame(-50, 0, kFrames - 1), 0);
    EXPECT_EQ(CWaveformDetailView::ToolFromDocument(688), kToolPen);
    EXPECT_EQ(CWaveformDetailView::RulerUnitFromDocument(288), kViewRulerBeats);
}

TEST_F(DetailView, MarkerHitsFollowTheTestOrderAndIgnoreTheVisibleRange)
{
    struct Case
    {
        float x, y;
        int32_t hit;
        int64_t slice;
    };
    // The slice at 10000 has its marker at x 111: a point 6 pixels to the left still hits it,
    // while 7 to the right or a y of 36 misses. The left locator at 61 answers at 59 but not at
    // 58, and the play position, at frame 0 and so x 11, answers at 5.
    const Case cases[] = {
        {111, 30, kHitSlice, 1},        {105, 24, kHitSlice, 1},       {118, 30, kHitNothing, -1},
        {111, 36, kHitNothing, -1},     {59, 5, kHitLeftLocator, -1},  {58, 5, kHitNothing, -1},
        {463, 5, kHitRightLocator, -1}, {5, 17, kHitPlayPosition, -1}, {11, 30, kHitSlice, 0},
        {211, 30, kHitSlice, 2},        {411, 30, kHitSlice, 4},       {250, 30, kHitNothing, -1},
    };
    for (const Case& c : cases) {
        const TMarkerHitResult hit = fView->HitTestMarkers(CPoint(c.x, c.y));
        EXPECT_EQ(hit.hit, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(hit.sliceIndex, c.slice) << c.x << "," << c.y;
    }
    // The kind reflects the slice's state: 4 for the selected slice at 20000, 7 for the muted one
    // and 5 for the locked one.
    EXPECT_EQ(fView->HitTestMarkers(CPoint(211, 30)).kind, 4);
    EXPECT_EQ(fView->HitTestMarkers(CPoint(311, 30)).kind, 7);
    EXPECT_EQ(fView->HitTestMarkers(CPoint(411, 30)).kind, 5);
    // Out of view, the slice at 10000 still answers at its computed x.
    fView->SetVisibleRange(20000, 30000);
    // The range now shows 20 frames a pixel, so frame 10000 lies 500 pixels left of the wave
    // rectangle, at x -489. A search limited to visible slices would miss it.
    EXPECT_EQ(fView->HitTestMarkers(CPoint(float(fView->FrameToX(10000)), 30)).sliceIndex, 1);
}

TEST_F(DetailView, ZoomIsQuantisedAndKeepsTheAnchorUnderItsPixel)
{
    // 16 pixels a frame is the deepest zoom; the test for zooming in allows a little more.
    fView->SetVisibleRange(1000, 1033);
    // The limit of 0.0625 frames a pixel equals 31.25 frames over 500 pixels. 33 frames are 0.066
    // a pixel and can still be zoomed, 32 are 0.064 and already count as the deepest level.
    EXPECT_TRUE(fView->CanZoom().first);
    fView->SetVisibleRange(1000, 1032);
    EXPECT_FALSE(fView->CanZoom().first);
    fView->SetVisibleRange(1000, 1031); // 0.062 frames a pixel
    fHandler.fLog.clear();
    fView->ZoomIn(2.0, -1);
    EXPECT_TRUE(fHandler.fLog.empty());
    EXPECT_FALSE(fView->CanZoom().first);

    struct Case
    {
        int32_t start, end;
        bool in;
        double factor;
        int32_t anchor;
        int32_t newStart, newEnd;
    };
    // Zoom levels are 0.0625 times a power of the factor, and a step goes to the next level rather
    // than dividing the current one: from 20 frames a pixel, 2.0 leads to 16 or 32, not 10 or 40.
    // Frame 14780 is 239 pixels from the left edge, so zooming in starts at 14780 - 239 * 16 =
    // 10956 and spans 500 * 16 = 8000 frames. In the last row 88 goes to 128, which needs 64000
    // frames, more than there are.
    const Case cases[] = {
        {10000, 20000, true, 2.0, 14780, 10956, 18956}, // 20 -> 16 frames a pixel about frame 14780
        {10000, 20000, false, 2.0, 14780, 7132, 23132}, // 20 -> 32
        {10000, 20000, true, 2.0, 0, 10000, 18000},     // anchor outside: from the left end
        {40000, 49000, false, 2.0, -1, 34000, 50000},   // past the end: shifted left
        {1000, 45000, false, 2.0, -1, 0, kFrames},      // everything fits
    };
    for (const Case& c : cases) {
        fView->SetVisibleRange(c.start, c.end);
        fHandler.fLog.clear();
        if (c.in)
            fView->ZoomIn(c.factor, c.anchor);
        else
            fView->ZoomOut(c.factor, c.anchor);
        EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(c.newStart, c.newEnd)) << c.start << " " << c.in;
    }
    // The anchor keeps its pixel.
    fView->SetVisibleRange(10000, 20000);
    const int32_t before = fView->FrameToX(14780);
    fView->ZoomIn(2.0, 14780);
    // FrameToX gives whole pixels, so a difference of one from rounding is accepted.
    EXPECT_NEAR(fView->FrameToX(14780), before, 1);
}

TEST_F(DetailView, ScrollingKeepsTheLengthAndMovesAtLeastOneFrame)
{
    fView->SetVisibleRange(100, 110); // 0.02 frames a pixel
    // One pixel is only 0.02 frames here, which would round to no movement, so the view moves one
    // whole frame. The 100 pixels that follow are worth 2 frames.
    fView->ScrollLeft(1);
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(99, 109));
    fView->ScrollRight(100);
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(101, 111));
    fView->SetVisibleRange(40000, 49000);
    fView->ScrollBy(100); // 18 frames a pixel: 1800 frames, cut at the end
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(41000, kFrames));
    fHandler.fLog.clear();
    // The range already touches the end, so there is nothing to request and the handler must not
    // be called.
    fView->ScrollBy(10);
    EXPECT_TRUE(fHandler.fLog.empty());
    EXPECT_EQ(fView->CanScroll(), std::make_pair(true, false));
}

TEST_F(DetailView, VerticalZoomStaysWithinOneToSixteen)
{
    fView->VerticalZoomIn(4.0);
    fView->VerticalZoomIn(8.0);
    fView->VerticalZoomIn(2.0);
    fView->VerticalZoomOut(32.0);
    fView->VerticalZoomOut(2.0);
    // Five calls give three entries. 4 times 8 is cut to 16, the next zoom in is already at the
    // limit and stays silent, 16 / 32 is raised to 1, and the last zoom out stays silent too. The
    // handler only logs these values, so the view keeps the current zoom itself.
    EXPECT_EQ(fHandler.fLog, (TLog{"VZoom 4", "VZoom 16", "VZoom 1"}));
    EXPECT_EQ(fView->CanZoomVertically(), std::make_pair(true, false));
}

TEST_F(DetailView, ScrollToPlayPositionStartsAtTheSliceBeforeIt)
{
    fView->SetVisibleRange(0, 5000);
    fView->SetPlayPosition(23000);
    fView->ScrollToPlayPosition();
    // The slice at 20000 is the last one before 23000, and a range of 5000 frames from there still
    // contains the play position, so the range starts at the slice.
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(20000, 25000));
    fView->SetPlayPosition(29500);
    fView->ScrollToPlayPosition();
    // From the slice at 20000 the range would end at 25000, short of 29500, so it starts at the
    // play position instead.
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(29500, 34500));
    fView->SetPlayPosition(49000);
    fView->ScrollToPlayPosition();
    // Starting at 49000 would run to 54000, so the range is moved back to end at the last frame
    // with its length unchanged.
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(45000, kFrames));
}

// Press, move by +50 pixels (or to the listed point), release: what the handler hears.
TEST_F(DetailView, EachToolAndModifierStartsItsGesture)
{
    struct Case
    {
        const char* what;
        int32_t tool;
        uint32_t modifiers;
        int32_t x, y;
        std::vector<std::pair<int32_t, int32_t>> moves;
        TLog expected;
    };
    // In the log 9801 and 9802 are the left and right locator, 9803 a slice drag, 9804 a pen
    // insertion and 9805 an audition, while the phases 46, 47 and 48 are the start, the moves and
    // the end of a selection. The first row grabs the marker 2 pixels, or 200 frames, right of its
    // slice; at x 163, frame 15200, the offset is taken off again and 15000 is reported. The play
    // position row works the same way, from 6 pixels left of its marker.
    const Case cases[] = {
        {"slice drag keeps the grab offset",
         kToolArrow,
         0,
         113,
         30,
         {{163, 30}},
         {"Begin 9803 1 10000", "Continue 15000", "End"}},
        {"shift-click toggles the slice", kToolArrow, kShift, 111, 30, {{161, 30}}, {"Toggle 1"}},
        {"the mute tool drags slice markers too", kToolMute, 0, 111, 30, {}, {"Begin 9803 1 10000", "End"}},
        {"range selection swaps at its anchor",
         kToolArrow,
         0,
         250,
         30,
         {{300, 30}, {200, 30}},
         {"Select 23900 23900 46 0", "Select 23900 28900 47 0", "Select 18900 23900 47 0", "Select 18900 23900 48 0"}},
        {"range selection can reach the frame count",
         kToolPen,
         kShift,
         250,
         30,
         {{560, 30}},
         {"Select 23900 23900 46 1", "Select 23900 50000 47 1", "Select 23900 50000 48 1"}},
        {"mute tool on an empty lane does nothing", kToolMute, 0, 250, 30, {{300, 30}}, {}},
        {"pen inserts in the waveform",
         kToolPen,
         0,
         250,
         100,
         {{300, 100}},
         {"Begin 9804 -1 23900", "Continue 28900", "End"}},
        {"arrow auditions in the waveform",
         kToolArrow,
         0,
         250,
         100,
         {{300, 100}},
         {"Begin 9805 -1 23900", "Continue 28900", "End"}},
        {"lock tool auditions too", kToolLock, 0, 250, 100, {}, {"Begin 9805 -1 23900", "End"}},
        {"shift in the upper lane moves the left locator, clamped before the right",
         kToolArrow,
         kShift,
         250,
         5,
         {{480, 5}},
         {"Begin 9801 -1 0", "Continue 23900", "Continue 44999", "End"}},
        {"control in the upper lane moves the right locator, clamped after the left",
         kToolMute,
         kControl,
         250,
         5,
         {{20, 5}},
         {"Begin 9802 -1 0", "Continue 23900", "Continue 5001", "End"}},
        {"left locator marker", kToolArrow, 0, 61, 5, {{111, 5}}, {"Begin 9801 -1 5000", "Continue 10000", "End"}},
        {"right locator marker", kToolArrow, 0, 461, 5, {{411, 5}}, {"Begin 9802 -1 45000", "Continue 40000", "End"}},
        {"play position marker", kToolArrow, 0, 5, 17, {{55, 17}}, {"Play 5000"}},
    };
    for (const Case& c : cases) {
        fView->SetTool(c.tool);
        fHandler.fLog.clear();
        Drag(c.x, c.y, c.modifiers, c.moves);
        EXPECT_EQ(fHandler.fLog, c.expected) << c.what;
        // A finished gesture must leave no tracking and no selection behind, or the next row would
        // start from a changed view.
        EXPECT_FALSE(fView->IsTracking()) << c.what;
        EXPECT_EQ(fView->GetSelectionRange(), std::make_pair(-1, -1)) << c.what;
    }
}

TEST_F(DetailView, TheMagnifierZoomsOnClickAndToADraggedRange)
{
    struct Case
    {
        const char* what;
        uint32_t modifiers;
        std::vector<std::pair<int32_t, int32_t>> moves;
        std::pair<int32_t, int32_t> range;
    };
    // Range 10000 to 20000 is 20 frames a pixel, so the press at x 250 is frame 14780 and x 300 is
    // 15780, the two ends of the dragged range. The third row moves only vertically, so both ends
    // are the same frame and the drag is handled as a click.
    const Case cases[] = {
        {"click zooms in by 2 about the frame", kControl, {}, {10956, 18956}},
        {"drag zooms to the range", kControl, {{300, 100}}, {14780, 15780}},
        {"a drag of no width zooms in by 2", kControl, {{250, 140}}, {10956, 18956}},
        {"control and alt zoom out by 2", kControl | kAlt, {}, {7132, 23132}},
    };
    for (const Case& c : cases) {
        fView->SetVisibleRange(10000, 20000);
        Drag(250, 100, c.modifiers, c.moves);
        EXPECT_EQ(fView->GetVisibleRange(), c.range) << c.what;
        EXPECT_EQ(fView->GetMagnifyRange(), std::make_pair(0, 0)) << c.what;
    }
}

TEST_F(DetailView, ContextClicksOpenTheSliceMenuOrTheWaveMenu)
{
    for (auto [x, y] : {std::pair{111, 30}, std::pair{250, 30}, std::pair{250, 100}}) {
        fControl->MouseDown(fNative, x, y, 2);
        fControl->MouseUp(fNative, x, y, 2);
    }
    // A left release outside a capture is no context click.
    fView->SetTool(kToolMute);
    fControl->MouseDown(fNative, 250, 30, 1);
    fControl->MouseUp(fNative, 250, 30, 1);
    fControl->RunPending();
    // Both points at x 250 map to frame 23900, and the log holds just one entry for it, so only
    // one of those two clicks may open the wave menu.
    EXPECT_EQ(fHandler.fLog, (TLog{"SliceMenu 1", "Menu 23900"}));
}

TEST_F(DetailView, WheelZoomsWithControlAndScrollsWithout)
{
    auto wheel = [&](uint32_t unit, int32_t dy, int32_t dx, uint32_t modifiers) {
        NSSkarv::TWheelEvent event{};
        event.fUnit = unit;
        event.fDeltaY = dy;
        event.fDeltaX = dx;
        event.fModifiers = modifiers;
        EXPECT_TRUE(fView->MouseWheel(&event));
    };
    // The factor is max(|d| / 1000, 1/16) + 1: 1.12 for 120 raw, 1.0625 for a line (20).
    for (auto [unit, delta, factor] : {std::tuple{0u, 120, 1.12}, std::tuple{777u, 1, 1.0625}}) {
        fView->SetVisibleRange(0, kFrames);
        wheel(unit, delta, 0, kControl);
        // Repeats the view's level search: start at the deepest level, 0.0625, and multiply by the
        // factor while the result stays below the current 100 frames a pixel. The new range is
        // that level times 500 pixels, cut to a whole frame.
        double n = 0.0625;
        while (n * factor < 100.0)
            n *= factor;
        EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(0, int32_t(500 * n))) << factor;
    }
    fHandler.fLog.clear();
    // With control held, the second delta changes the vertical zoom instead of the range.
    wheel(777, 0, 1, kControl);
    EXPECT_EQ(fHandler.fLog, (TLog{"VZoom 1.0625"}));
    fView->SetVisibleRange(10000, 20000);
    wheel(777, 1, 5, 0); // one line up: 20 pixels left; the second delta is ignored
    // 20 pixels at 20 frames each are 400 frames, so both ends move down by 400.
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(9600, 19600));
}

TEST_F(DetailView, CursorsFollowTheToolTheAreaAndTheModifiers)
{
    struct Case
    {
        int32_t tool;
        int32_t x, y;
        uint32_t modifiers;
        uint32_t cursor; // 0: the default, 1: not the view's
    };
    // Over the waveform, control shows 1500 when zooming in is possible, and with alt as well 1501
    // when zooming out is; 1503 stands for either one being impossible. Slice markers have their
    // own cursors under the mute and lock tools, and the arrow gets the default there.
    const Case cases[] = {
        {kToolArrow, 250, 30, 0, 1401},
        {kToolArrow, 111, 30, 0, 0},
        {kToolPen, 250, 30, 0, 1401},
        {kToolMute, 250, 30, 0, 0},
        {kToolMute, 111, 30, 0, 1709},
        {kToolLock, 111, 30, 0, 1710},
        {kToolArrow, 250, 5, kShift, 0},
        {kToolArrow, 250, 100, 0, 1701},
        {kToolPen, 250, 100, 0, 1700},
        {kToolMute, 250, 100, 0, 1701},
        {kToolArrow, 250, 100, kControl, 1500},
        {kToolArrow, 250, 100, kControl | kAlt, 1503}, // the whole sample shows: nothing to zoom out
        {kToolArrow, 5, 100, 0, 1},
        {kToolArrow, 5, 30, 0, 1},
    };
    for (const Case& c : cases) {
        fView->SetTool(c.tool);
        EXPECT_EQ(CursorAt(c.x, c.y, c.modifiers), c.cursor) << c.tool << " " << c.x << "," << c.y;
    }
    // Ten frames over 500 pixels is past the deepest zoom, so the two answers swap: zooming in is
    // now impossible and zooming out is possible.
    fView->SetVisibleRange(100, 110);
    EXPECT_EQ(CursorAt(250, 100, kControl), 1503u);
    EXPECT_EQ(CursorAt(250, 100, kControl | kAlt), 1501u);
}

TEST_F(DetailView, ThePenHoverLineSnapsUnlessAltIsHeld)
{
    // The samples change after the view was made, so this test depends on the view reading the
    // fixture's vector in place. The only sign change is at 23950, 50 frames after the one under x
    // 250.
    for (int32_t i = 0; i < kFrames; ++i)
        fSamples[size_t(i)] = i < 23950 ? 0.5f : -0.5f;
    fView->SetTool(kToolPen);
    fControl->MouseMove(fNative, 250, 100);
    fControl->RunPending();
    EXPECT_EQ(fView->GetHoverFrame(), 23950);
    fControl->SetModifiers(kAlt);
    fControl->MouseMove(fNative, 251, 100, kAlt);
    fControl->RunPending();
    // With alt held, x 251 gives its plain frame, (251 - 11) * 100, although the crossing is only
    // 50 frames away.
    EXPECT_EQ(fView->GetHoverFrame(), 24000);
    fControl->SetModifiers(0);
    fControl->MouseMove(fNative, 250, 20);
    fControl->RunPending();
    EXPECT_EQ(fView->GetHoverFrame(), -1);
}

TEST_F(DetailView, SliceDragsAndPenInsertionsSnapToZeroCrossingsUnlessAltIsHeld)
{
    // Crossings at 15020 and 23950.
    for (int32_t i = 0; i < kFrames; ++i)
        fSamples[size_t(i)] = i < 15020 || i >= 23950 ? 0.5f : -0.5f;
    struct Case
    {
        int32_t tool;
        uint32_t modifiers;
        int32_t x, y;
        std::vector<std::pair<int32_t, int32_t>> moves;
        TLog expected;
    };
    // A slice drag begins with the slice's own position, 10000, without snapping; only the moves
    // snap, here from 15000 to 15020. A pen insertion already snaps at the press, from 23900 to
    // 23950.
    const Case cases[] = {
        {kToolArrow, 0, 113, 30, {{163, 30}}, {"Begin 9803 1 10000", "Continue 15020", "End"}},
        {kToolArrow, kAlt, 113, 30, {{163, 30}}, {"Begin 9803 1 10000", "Continue 15000", "End"}},
        {kToolPen, 0, 250, 100, {}, {"Begin 9804 -1 23950", "End"}},
        {kToolPen, kAlt, 250, 100, {}, {"Begin 9804 -1 23900", "End"}},
    };
    for (const Case& c : cases) {
        fView->SetTool(c.tool);
        fHandler.fLog.clear();
        Drag(c.x, c.y, c.modifiers, c.moves);
        EXPECT_EQ(fHandler.fLog, c.expected) << c.tool << " " << c.modifiers;
    }
}

TEST_F(DetailView, AutoScrollMovesBy64PixelsOfFrames)
{
    fView->SetVisibleRange(10000, 20000);
    // Only the horizontal direction scrolls; a purely vertical request returns false and leaves
    // the range alone. At 20 frames a pixel, 64 pixels are 1280 frames.
    EXPECT_FALSE(fView->AutoScroll(0, 1, 982));
    EXPECT_TRUE(fView->AutoScroll(1, 0, 982));
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(11280, 21280));
    fView->SetVisibleRange(45000, kFrames);
    fView->AutoScroll(1, 0, 982);
    EXPECT_EQ(fView->GetVisibleRange(), std::make_pair(45000, kFrames));
    EXPECT_EQ(fView->GetAutoScrollRect(), CRect(10, 0, 512, 200));
}

TEST(ZeroCrossing, SnapsToTheNearestCrossingOrQuietSample)
{
    struct Case
    {
        const char* what;
        std::vector<float> data;
        bool stereo;
        int32_t frame;
        int32_t expected;
    };
    // The result for a sign change is the first sample with the new sign. In stereo the samples
    // alternate left and right and the result is a frame, so a change in either channel is enough.
    // Where no crossing exists, the end of the data or window that is reached first is returned:
    // from frame 2 of eight samples that is 0.
    const Case cases[] = {
        {"already quiet", {0.5f, 0.01f, 0.5f}, false, 1, 1},
        {"sign change after", {0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f}, false, 2, 4},
        {"sign change before", {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, false, 2, 1},
        {"quiet sample before", {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, false, 3, 1},
        {"quiet sample after", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f}, false, 2, 4},
        {"the lower end of the window", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, false, 2, 0},
        {"stereo: the right channel crosses", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, -0.5f}, true, 1, 2},
        {"stereo: a quiet right channel", {0.5f, 0.5f, 0.5f, 0.01f}, true, 1, 1},
        {"no data", {}, false, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapToZeroCrossing(c.frame, c.data, c.stereo), c.expected) << c.what;
    // DC: the window is 25000 frames each side; the later side reaches its end first.
    const std::vector<float> dc(100000, 0.5f);
    // At equal distance the later side wins, hence 75000 and not 25000. Near an edge the data ends
    // before the window does: frame 10 gives 0, and 99990 gives the last index, 99999.
    EXPECT_EQ(SnapToZeroCrossing(50000, dc, false), 75000);
    EXPECT_EQ(SnapToZeroCrossing(10, dc, false), 0);
    EXPECT_EQ(SnapToZeroCrossing(99990, dc, false), 99999);
}

} // namespace

namespace {} // namespace

// Drawn a strip of rows at a time, the view shows the pixels of drawing each layer whole: loops
// mono and stereo, summed or not, slices of every state crowded or sparse, locators, every ruler,
// zoomed in and out across the painters' switch, over pixels already there and within clips.
TEST_F(DetailView, StripsDrawThePixelsOfWholeLayers)
{
    NSViewsTest::RegisterViewPictures();
    // The fetcher is declared before the environment that is given its address, and the
    // environment is destroyed at the end of the test while the fetcher still exists.
    NSTrasko::CBitmapCacheFetcher fetcher;
    NSTrasko::CreateDrawingEnvironment(&fetcher);
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(1536);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr int32_t kW = 600, kH = 300;
    // The round number picks the main variations: odd rounds are stereo, multiples of three are
    // crowded with slices, and those with remainder two draw through a clip. The pattern repeats
    // after 12 rounds, so each mix comes up twice with different random values.
    for (int round = 0; round < 24; ++round) {
        const bool stereo = round % 2 == 1;
        const int32_t frames = pick(3000, 400000);
        const size_t channels = stereo ? 2 : 1;
        std::vector<float> samples(size_t(frames) * channels), overview;
        const double pitch = 0.001 * pick(1, 200), swell = 0.00001 * pick(1, 100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(std::sin(double(i) * pitch) * std::sin(double(i) * swell) * pick(50, 100) / 100);
        // The overview holds a low and a high for each channel of every 256 frames. The last block
        // may be short, so its end is limited to the frame count; 3000 frames give 12 blocks, the
        // last with 184 frames.
        for (int32_t b = 0; b * 256 < frames; ++b)
            for (size_t c = 0; c < channels; ++c) {
                float low = 1, high = -1;
                for (int32_t f = b * 256; f < std::min(frames, b * 256 + 256); ++f) {
                    low = std::min(low, samples[size_t(f) * channels + c]);
                    high = std::max(high, samples[size_t(f) * channels + c]);
                }
                overview.push_back(low);
                overview.push_back(high);
            }
        std::vector<CSlice> slices;
        const int count = round % 3 == 0 ? pick(200, 900) : pick(0, 30);
        for (int i = 0; i < count; ++i) {
            CSlice slice(pick(0, frames - 1), 0, CSlice::EState(pick(1, 3)));
            slice.SetLength(uint32_t(pick(1, frames / 4)));
            slice.SetSelected(pick(0, 2) == 0);
            slices.push_back(slice);
        }
        // Positions are drawn at random, so the list is put in ascending order, as in the fixture.
        // Equal positions may end up in any order, which does no harm because all four drawings of
        // a round use the same view.
        std::sort(slices.begin(), slices.end(),
                  [](const CSlice& a, const CSlice& b) { return a.GetPosition() < b.GetPosition(); });
        // The left locator comes from the first half and the right from the second, so they can
        // meet but never cross.
        const uint32_t left = uint32_t(pick(0, frames / 2)), right = uint32_t(pick(frames / 2, frames));
        const CRect frame(float(pick(0, 30)), float(pick(0, 20)), float(pick(300, kW)), float(pick(150, kH)));
        CDetailData data{
            TWaveformInfo(uint32_t(frames), 44100, stereo, 0, uint32_t(frames), round % 4 != 0, left, right),
            &overview,
            &samples,
            slices,
            &fHandler,
            frame};
        auto* window = NSSkarvGlue::NewDocumentWindow<CDetailWindow>(0xF00000, true, data);
        ASSERT_NE(window, nullptr);
        CWaveformDetailView& view = *window->fView;
        view.SetRulerUnits(pick(0, 2) == 0 ? kViewRulerBeats : pick(0, 1) ? kViewRulerSamples : kViewRulerTime);
        view.SetSilenceSelected(pick(0, 1) == 1);
        view.SetViewStereoAsSum(pick(0, 3) == 0);
        view.SetPlayPosition(pick(0, frames));
        // Half of the rounds show at most 2000 frames and the others at least half of the sample,
        // which covers both close and distant views. The length never exceeds the frame count, as
        // there are at least 3000 frames.
        const int32_t length = std::max(8, pick(0, 1) ? pick(8, 2000) : frames - pick(0, frames / 2));
        const int32_t start = pick(0, std::max(0, frames - length));
        view.SetVisibleRange(start, std::min(frames, start + length));

        std::vector<uint32_t> background(size_t(kW) * kH);
        // About three pixels in four are made opaque and the rest keep a random alpha, so drawing
        // that depends on what lies beneath it shows up in the comparison.
        for (uint32_t& p : background)
            p = uint32_t(random()) | (pick(0, 3) ? 0xFF000000u : 0u);
        std::vector<gdi::TRect> clip{{0, 0, kW, kH}};
        // The first rectangle ends at row 200 at the latest and the second starts at 210, so they
        // never overlap and strips also cross rows that are clipped away.
        if (round % 3 == 2)
            clip = {{pick(0, 100), pick(0, 100), pick(150, kW), pick(120, 200)},
                    {pick(0, 50), 210, pick(100, 400), kH}};
        std::vector<uint32_t> results[4];
        // Zero draws each layer whole and gives the reference picture. The others are 32 rows, a
        // few rows, and a height that may exceed the view, where a single strip covers everything.
        const uint32_t strips[4] = {0, 32, uint32_t(pick(1, 7)), uint32_t(pick(40, 400))};
        for (int way = 0; way < 4; ++way) {
            view.SetDrawingStripRows(strips[way]);
            // Each way gets a new surface with the same background and clip, so the strip height
            // is the only difference between the four results.
            NSSkarvTest::CSurfaceDrawTools tools(kW, kH, background, clip);
            NSTrasko::PushScreenCanvas(&tools);
            view.Draw(&tools);
            NSTrasko::PopCanvas();
            results[way] = tools.Pixels();
        }
        // Stops at the first differing pixel and reports it as column and row, taken from the
        // index by the surface width.
        for (int way = 1; way < 4; ++way)
            for (size_t i = 0; i < results[0].size(); ++i)
                ASSERT_EQ(results[way][i], results[0][i])
                    << "round " << round << ", strips of " << strips[way] << ", pixel " << i % kW << ", " << i / kW;
        window->Close();
        fControl->RunPending();
    }
    NSTrasko::DestroyDrawingEnvironment();
}
