// The display group over a real document: its layout, the buttons' states, and gestures in the
// detail view driven by the library's own input, checked on the document's slices, locators and
// undo steps, and on the pixels the window shows.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/shell/CPreferences.h"
#include "app/views/MeterViews.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformDisplayGroupView.h"
#include "app/views/WaveformNavigatorView.h"

#include "gui/glue/Menus.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include "base/TextFormatting.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioCardManager.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/commands/SampleProcessing.h"
#include "document/tests/DocumentTestSupport.h"

using namespace NSTavorin;
using NSTrasko::CRect;
using namespace NSDocumentTest;

namespace {

// The modifier bit for Shift, as passed to Drag and to ModifiersChanged.
constexpr uint32_t kShift = 2;

// The context menus' texts in string list 129.
const std::vector<std::pair<int32_t, std::u16string>> kMenuTexts = {
    {21000, u"Lock Slices"},
    {21001, u"Lock Slice"},
    {21002, u"Unlock Slices"},
    {21003, u"Unlock Slice"},
    {21004, u"Mute Slices"},
    {21005, u"Mute Slice"},
    {21006, u"Unmute Slices"},
    {21007, u"Unmute Slice"},
    {21008, u"Delete Slices"},
    {21009, u"Delete Slice"},
    {21010, u"Set Left Locator to This Slice"},
    {21011, u"Set Right Locator to This Slice"},
    {21012, u"Set Left Locator to This Slice"},
    {21013, u"Set Right Locator to This Slice"},
    {21014, u"Set Loop Around This Slice"},
    {21015, u"Magnify to Fit Slice"},
    {21016, u"Magnify to Fit Loop"},
    {21017, u"Magnify to Fit"},
};

TEST(GroupLayout, ChildrenTakeTheirPlaces)
{
    // The numbers follow from the edges: 700 - 21 = 679 is where the right column starts, and 400
    // - 34 - 6 = 360 is where the strip starts. The strip's children are 34 high and end at 394,
    // which leaves the 6 below them.
    const TGroupLayout layout = CWaveformDisplayGroupView::ComputeLayout(CRect(0, 0, 700, 400), 1);
    EXPECT_EQ(layout.ruler, CRect(0, 0, 30, 400));
    EXPECT_EQ(layout.detail, CRect(30, 0, 679, 360)); // column 21, strip 34 + 6
    EXPECT_EQ(layout.verticalZoomOut, CRect(679, 24, 700, 48));
    // The column has 21 - 18 = 3 pixels to spare, which puts the meter's left edge at 679 + 1.5,
    // rounded down to 680. It stands on the strip's top edge, so its own top is 360 - 199 = 161.
    EXPECT_EQ(layout.meter, CRect(680, 161, 698, 360)); // 18 x 199, centred in the column
    EXPECT_EQ(layout.zoomOut, CRect(54, 360, 78, 394));
    EXPECT_EQ(layout.scrollLeft, CRect(631, 360, 655, 394));
    // The navigator takes what the buttons leave: two of 24 pixels on the left end at 30 + 48 =
    // 78, two on the right begin at 679 - 48 = 631.
    EXPECT_EQ(layout.navigatorFrame, CRect(78, 360, 631, 394));
}

struct CGroupData
{
    CTavorinDocument* document;
};

class CGroupWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CGroupWindow(NSSkarv::IDocumentWindow* kind, CGroupData& data) : CABCDocumentWindow(kind, {700, 400}, u"Group")
    {
        fGroup = NSSkarvGlue::AdoptView(
            new CWaveformDisplayGroupView(GetContentView(), CRect(0, 0, 700, 400), *data.document, "fGroup"));
    }
    // The group goes before the base class destructor takes the window apart.
    ~CGroupWindow() override { fGroup.reset(); }
    std::shared_ptr<CWaveformDisplayGroupView> fGroup;
};

class GroupView : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        // Both sets of texts share string list 129 and must be there before a menu or a view looks
        // one up.
        for (const TText& text : Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
        for (const auto& [entry, text] : kMenuTexts)
            fServices.AddText(NSTrasko::StringResourceID(129, entry), text);
        auto sample = MakeLoopSample();
        fDocument = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
        // Works on a copy and swaps it in, so the document starts with sensitivity 60 and an empty
        // undo history; several tests check that a single Undo leads back to this state.
        auto sequence = std::make_unique<CSliceSequence>(*fDocument->GetSliceSequence());
        sequence->SetSensitivity(60);
        fDocument->SwapSliceSequence(sequence);
        fDocument->NotifyListeners();
        CGroupData data{fDocument.get()};
        // The window comes last because its group is built over the finished document. The two
        // pointers taken from it below are borrowed and hold only while the window is open.
        fWindow = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fGroup = fWindow->fGroup.get();
        fNative = fWindow->GetIWindow();
    }
    void TearDown() override
    {
        fGroup = nullptr;
        // The windows have to go before the document does, because the group refers to it; the
        // drawing environment goes last. fGroup is cleared first as it would dangle from here on.
        CGlueTest::TearDown();
        fDocument.reset();
        NSTrasko::DestroyDrawingEnvironment();
    }
    std::vector<int32_t> Positions() const
    {
        std::vector<int32_t> positions;
        const CSliceSequence& sequence = *fDocument->GetSliceSequence();
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            positions.push_back(it->GetPosition());
        return positions;
    }
    // Returns a copy, so a list taken before a gesture keeps the old positions for comparison.
    std::vector<CSlice> Visible() const { return fGroup->GetDetailView().GetSlices(); }
    // Press, moves, release of the left button, run at once.
    void Drag(int32_t x, int32_t y, const std::vector<int32_t>& xs, uint32_t modifiers = 0)
    {
        // The modifiers are set as the current state and also sent with each event, so code that
        // reads either one sees the same keys.
        fControl->SetModifiers(modifiers);
        fControl->MouseDown(fNative, x, y, 1, modifiers);
        for (int32_t mx : xs)
            fControl->MouseMove(fNative, mx, y, modifiers);
        // With no moves the release falls on the press point, which makes the call a plain click.
        fControl->MouseUp(fNative, xs.empty() ? x : xs.back(), y, 1, modifiers);
        // The events are handled here, not when they are sent, so the modifier state must stay set
        // until this has returned.
        fControl->RunPending();
        fControl->SetModifiers(0);
        // Puts a second of library time between this gesture and the next press.
        fControl->AdvanceTime(1000);
    }
    void RightClick(int32_t x, int32_t y)
    {
        // If a menu opens, its answer has to be given beforehand with ScriptPopupMenu, since the
        // menu comes up while the events run.
        fControl->MouseDown(fNative, x, y, 2, 0);
        fControl->MouseUp(fNative, x, y, 2, 0);
        fControl->RunPending();
    }
    // The texts of the last popup menu, "-" for a separator.
    std::vector<std::u16string> LastMenu()
    {
        std::vector<NSSkarv::TMenuItem> items(32);
        uint32_t count = 0;
        fControl->GetLastPopupMenu(items.data(), uint32_t(items.size()), &count);
        std::vector<std::u16string> texts;
        // The count is checked against the buffer as well, so a menu of more than 32 items would
        // be cut short and not read past the end.
        for (uint32_t i = 0; i < count && i < items.size(); ++i) {
            const std::u16string text = NSSkarvUtils::GetMenuItemText(items[i]);
            texts.push_back(text.empty() ? u"-" : text);
        }
        return texts;
    }
    // A height at which a press hits the slice markers, 30 pixels into the ruler lane.
    int32_t MarkerY() const { return int32_t(fGroup->GetDetailView().GetRulerLane().top) + 30; }
    // The result is used directly as a window coordinate for presses and pixels.
    int32_t XOf(int32_t frame) const { return fGroup->GetDetailView().FrameToX(frame); }
    uint32_t Pixel(int32_t x, int32_t y) { return NSViewsTest::WindowPixel(fControl, fNative, x, y); }

    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    std::unique_ptr<CTavorinDocument> fDocument;
    CGroupWindow* fWindow{nullptr};
    CWaveformDisplayGroupView* fGroup{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

TEST_F(GroupView, TheWholeSampleShowsWithItsButtonStates)
{
    const int32_t frames = fDocument->GetWaveSample()->GetFrameCount();
    // With the whole sample in view there is nothing to zoom out to and nothing to either side,
    // hence the three disabled buttons below.
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, frames));
    EXPECT_TRUE(fGroup->GetButton(0).IsEnabled());  // zoom in
    EXPECT_FALSE(fGroup->GetButton(1).IsEnabled()); // zoom out
    EXPECT_FALSE(fGroup->GetButton(2).IsEnabled()); // scroll left
    EXPECT_FALSE(fGroup->GetButton(3).IsEnabled()); // scroll right
    EXPECT_TRUE(fGroup->GetButton(4).IsEnabled());
    EXPECT_FALSE(fGroup->GetButton(5).IsEnabled());
    ASSERT_GE(Visible().size(), 4u);
    EXPECT_EQ(fGroup->GetSamples().GetFrameCount(), frames);
    EXPECT_TRUE(fGroup->GetSamples().IsStereo());
    // Four values for each started block of 256 frames: 1000 frames would give (1000 + 255) / 256
    // = 4 blocks and 16 values.
    EXPECT_EQ(fGroup->GetOverview().size(), size_t((frames + 255) / 256) * 4);
    // A click on the zoom-in button zooms about the play position (0): from the left end.
    const CRect zoomIn = fGroup->GetButton(0).GetBounds();
    // The pointer is brought over the button before the press, as a real mouse would be.
    fControl->MouseMove(fNative, int32_t(zoomIn.left) + 5, int32_t(zoomIn.top) + 5);
    Drag(int32_t(zoomIn.left) + 5, int32_t(zoomIn.top) + 5, {});
    EXPECT_EQ(fGroup->GetVisibleRange().first, 0);
    EXPECT_LT(fGroup->GetVisibleRange().second, frames);
    EXPECT_TRUE(fGroup->GetButton(1).IsEnabled());
    EXPECT_TRUE(fGroup->GetButton(3).IsEnabled());
}

TEST_F(GroupView, TheButtonsFollowTheSampleAndTheWidthUnderAnUnchangedRange)
{
    const int32_t frames = fDocument->GetWaveSample()->GetFrameCount();
    NSDocumentUndoableAK::SetLoop(*fDocument, frames / 4, frames / 2);
    // Closes the loop step, so that the crop becomes a step of its own and the Undo below takes
    // back the crop alone.
    fDocument->StopUndoMerging();
    NSDocumentUndoableAK::CropLoop(*fDocument);
    const int32_t cropped = fDocument->GetWaveSample()->GetFrameCount();
    ASSERT_LT(cropped, frames);
    // The range covered the whole sample before, and now ends at the shorter one's last frame.
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, cropped));
    EXPECT_FALSE(fGroup->GetButton(1).IsEnabled()); // zoom out
    EXPECT_FALSE(fGroup->GetButton(3).IsEnabled()); // scroll right

    // Undo brings the long sample back; the range stays, and now there is more to either side of it.
    fDocument->Undo();
    ASSERT_EQ(fDocument->GetWaveSample()->GetFrameCount(), frames);
    // The range is the same pair of numbers as before the Undo, so the buttons cannot be refreshed
    // on range changes alone; the length of the sample counts too.
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, cropped));
    EXPECT_TRUE(fGroup->GetButton(1).IsEnabled());
    EXPECT_TRUE(fGroup->GetButton(3).IsEnabled());
    EXPECT_FALSE(fGroup->GetButton(2).IsEnabled());
    fDocument->Redo();
    EXPECT_FALSE(fGroup->GetButton(1).IsEnabled());
    EXPECT_FALSE(fGroup->GetButton(3).IsEnabled());

    // A narrower group shows the same frames on fewer pixels: zooming in is possible again.
    fGroup->SetVisibleRange(0, 20);
    // The closest zoom is 16 pixels to a frame. The detail view is about 649 pixels wide here, so
    // its least range is about 40 frames and 20 is already below that.
    EXPECT_FALSE(fGroup->GetButton(0).IsEnabled());
    // At 300 pixels the detail view keeps about 249, so the least range falls to about 15 frames
    // and the 20 shown can be narrowed again.
    fGroup->SetFrame(CRect(0, 0, 300, 400));
    ASSERT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, 20));
    EXPECT_TRUE(fGroup->GetDetailView().CanZoom().first);
    EXPECT_TRUE(fGroup->GetButton(0).IsEnabled());
}

TEST_F(GroupView, AShorterSampleKeepsTheVisibleWidthAndEndsAtItsLastFrame)
{
    const int32_t frames = fDocument->GetWaveSample()->GetFrameCount();
    // A narrow range at the end of the sample, then a crop to its first half.
    const int32_t width = frames / 8;
    // With 8000 frames this shows 7000 to 8000. The crop leaves 4000, so the old range lies wholly
    // beyond the new end and has to move to 3000 to 4000.
    fGroup->SetVisibleRange(frames - width, frames);
    NSDocumentUndoableAK::SetLoop(*fDocument, 0, frames / 2);
    fDocument->StopUndoMerging();
    NSDocumentUndoableAK::CropLoop(*fDocument);
    const int32_t cropped = fDocument->GetWaveSample()->GetFrameCount();
    // The width can be kept only if the cropped sample is longer than it.
    ASSERT_GT(cropped, width);
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(cropped - width, cropped));
    EXPECT_EQ(fGroup->GetDetailView().GetVisibleRange(), std::make_pair(cropped - width, cropped));
    EXPECT_FALSE(fGroup->GetButton(3).IsEnabled()); // scroll right
    EXPECT_TRUE(fGroup->GetButton(2).IsEnabled());  // scroll left
}

TEST_F(GroupView, AStoppedPlayPositionOutsideTheRangeIsScrolledToWhenThePreferenceIsOn)
{
    const int32_t frames = fDocument->GetWaveSample()->GetFrameCount();
    const int32_t width = frames / 8;
    fGroup->SetVisibleRange(0, width);
    // The list is not limited to the visible range: its last slice lies beyond the end of what is
    // shown.
    const int32_t beyond = Visible().back().GetPosition();
    ASSERT_GT(beyond, width);

    fGroup->SetScrollDuringPlayback(false);
    fDocument->SetPlayPosition(uint32_t(beyond));
    // The position did reach the view, so the unchanged range below is a decision and not a missed
    // notification.
    ASSERT_EQ(fGroup->GetDetailView().GetPlayPosition(), beyond);
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, width));

    // With the preference on, a new play position outside the range brings it into view from
    // the slice it starts.
    fGroup->SetScrollDuringPlayback(true);
    // The second to last slice, because the last one is where the play position already stands and
    // setting it again would be no change.
    fDocument->SetPlayPosition(uint32_t(Visible()[Visible().size() - 2].GetPosition()));
    const auto [start, end] = fGroup->GetVisibleRange();
    // Scrolling shifts the range and keeps its width; the zoom is not touched.
    EXPECT_EQ(end - start, width);
    EXPECT_LE(start, fGroup->GetDetailView().GetPlayPosition());
    EXPECT_GE(end, fGroup->GetDetailView().GetPlayPosition());
    EXPECT_GT(start, 0);
}

TEST_F(GroupView, ASliceDragIsOneUndoStepAndUndoPutsItBack)
{
    const std::vector<int32_t> before = Positions();
    // A copy of the slice, so its old position is still at hand after the drag and again after the
    // undo.
    const CSlice slice = Visible()[2];
    const int32_t x = XOf(slice.GetPosition());
    Drag(x, MarkerY(), {x + 5, x + 10, x + 15});
    const std::vector<int32_t> after = Positions();
    // The same number of slices shows that the drag moved one and neither added nor removed any.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    EXPECT_EQ(std::count(after.begin(), after.end(), slice.GetPosition()), 0);
    EXPECT_GT(fGroup->GetDetailView().GetSlices()[2].GetPosition(), slice.GetPosition());
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Move Slice");
    fDocument->Undo();
    EXPECT_EQ(Positions(), before);
    // The three moves of the drag were merged into one step, so a single Undo empties the history.
    EXPECT_FALSE(fDocument->CanUndo());
    EXPECT_EQ(fGroup->GetDetailView().GetSlices()[2].GetPosition(), slice.GetPosition());
}

TEST_F(GroupView, ADragOntoAnotherSliceNeverMovesThatSlice)
{
    const std::vector<CSlice> visible = Visible();
    const int32_t p1 = visible[1].GetPosition();
    const int32_t p2 = visible[2].GetPosition();
    const int32_t p3 = visible[3].GetPosition();
    // The gesture is driven directly in frames, so the pointer can land exactly on slice 2, which
    // a pixel position might miss by rounding.
    fGroup->BeginGesture(kWaveformGestureSliceMarker, 1, p1);
    fGroup->ContinueGesture(p2);
    // Beyond slice 2 now: a dragged slice must not jump over its neighbour, so no slice may turn
    // up at this frame.
    fGroup->ContinueGesture((p2 + p3) / 2);
    fGroup->EndGesture();
    const std::vector<int32_t> after = Positions();
    // Exactly one slice at the frame means that slice 2 was neither pushed away nor doubled by the
    // dragged one.
    EXPECT_EQ(std::count(after.begin(), after.end(), p2), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), p3), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), (p2 + p3) / 2), 0);
    fDocument->Undo();
    EXPECT_EQ(Visible()[1].GetPosition(), p1);
}

TEST_F(GroupView, ThePenInsertsAndTheMuteToolToggles)
{
    const size_t count = Positions().size();
    NSDocumentAK::SetEditTool(*fDocument, kPenTool);
    // The group learns of the new tool through the document's listeners, so the notification has
    // to come before the click.
    fDocument->NotifyListeners();
    const int32_t y = int32_t(fGroup->GetDetailView().GetWaveArea(false).top) + 50;
    // Halfway between two slices, far from either marker, so the click falls on an empty part of
    // the waveform.
    const int32_t frame = (Visible()[1].GetPosition() + Visible()[2].GetPosition()) / 2;
    Drag(XOf(frame), y, {}, 4);
    EXPECT_EQ(Positions().size(), count + 1);
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Insert Slice");

    NSDocumentAK::SetEditTool(*fDocument, kMuteTool);
    fDocument->NotifyListeners();
    const CSlice slice = Visible()[1];
    Drag(XOf(slice.GetPosition()), MarkerY(), {});
    EXPECT_TRUE(Visible()[1].IsMuted());
    // A click with the mute tool must not turn into a drag of the marker.
    EXPECT_EQ(Visible()[1].GetPosition(), slice.GetPosition());
}

TEST_F(GroupView, ARubberBandWithShiftKeepsTheEarlierSelection)
{
    const std::vector<CSlice> visible = Visible();
    const int32_t y = MarkerY();
    // The band ends at between(3), which reads slice 4, so five slices are needed.
    ASSERT_GE(visible.size(), 5u);
    // From an empty spot of the lane halfway between two markers.
    const auto between = [&](size_t i) {
        return (XOf(visible[i].GetPosition()) + XOf(visible[i + 1].GetPosition())) / 2;
    };
    // Around slices 1 and 2, then with Shift around slice 3 alone.
    Drag(between(0), y, {between(2)});
    Drag(between(2), y, {between(3)}, kShift);
    const std::vector<CSlice> now = Visible();
    // Slice 0 lies left of where the first band began, so it shows that the band took no more than
    // it covered.
    EXPECT_FALSE(now[0].IsSelected());
    EXPECT_TRUE(now[1].IsSelected());
    EXPECT_TRUE(now[2].IsSelected());
    EXPECT_TRUE(now[3].IsSelected());
}

TEST_F(GroupView, LocatorsLieOverSlicesAndSlicesOverThePlayPosition)
{
    // The left locator, a slice and the play position all at frame 0: the locator's green line
    // is what shows in the waveform below x(0).
    const int32_t x = XOf(0);
    // Near the bottom of the waveform, clear of the marker lane.
    const int32_t y = int32_t(fGroup->GetDetailView().GetWaveArea(false).bottom) - 10;
    EXPECT_EQ(Pixel(x, y), 0x23AF00u);
    // Moving the left locator away shows the slice's line, then the play position's alone.
    NSTavorin::NSDocumentUndoableAK::SetLeftLocator(*fDocument, Visible()[1].GetPosition());
    // The slice and the play position both remain at frame 0, and the slice's blue hides the
    // other.
    EXPECT_EQ(Pixel(x, y), 0x3B7AFFu);
}

TEST_F(GroupView, TheMeterAndTheNavigatorTakeTheirPlaces)
{
    // The same rectangle as the meter in the layout test above, now taken from the real view.
    EXPECT_EQ(fGroup->GetPeakMeterView().GetBounds(), CRect(680, 161, 698, 360));
    EXPECT_TRUE(fGroup->GetPeakMeterView().IsStereo());
    // The strip's content: the navigator frame's inside less the handle zones.
    const CRect content = fGroup->GetNavigatorView().GetNavigator().GetContentRect();
    // The frame runs from 78 to 631; a border of 1 gives 79 to 630 and a handle zone of 11 at each
    // end leaves 90 to 619, that is 529 pixels.
    EXPECT_EQ(content.left, 79 + 11);
    EXPECT_EQ(content.right, 630 - 11);
    // The grip covers the whole strip while the whole sample shows, half of it after a zoom.
    const NSNavigator::CGripView& grip = fGroup->GetNavigatorView().GetNavigator().GetGripView();
    EXPECT_EQ(grip.GetRangePixels().left, content.left);
    EXPECT_EQ(grip.GetRangePixels().right, content.right);
    const int32_t frames = int32_t(fGroup->GetWaveformInfo().GetFrameCount());
    fGroup->SetVisibleRange(0, frames / 2);
    // Half of the sample should end near 90 + 264.5 = 354.5; the tolerance of 1 allows for
    // rounding to a whole pixel.
    EXPECT_NEAR(grip.GetRangePixels().right, content.left + content.GetWidth() / 2, 1);
}

TEST_F(GroupView, TheNavigatorJumpsMovesAndZooms)
{
    NSNavigator::CNavigatorView& navigator = fGroup->GetNavigatorView().GetNavigator();
    // Frames in the sample, pixels of the strip and pixels of the detail view; the expected values
    // below are all worked out from these and from v, the frames in view.
    const double n = fGroup->GetWaveformInfo().GetFrameCount();
    const double p = navigator.GetContentRect().GetWidth();
    const double d = fGroup->GetDetailView().GetWaveArea(false).GetWidth();
    const int32_t v = int32_t(n / 16);
    const auto range = [&] { return fGroup->GetVisibleRange(); };
    fGroup->SetVisibleRange(0, v);

    // Jumps centre the range on the point, within the sample.
    fGroup->JumpTo(navigator, 0.5, 0);
    // The point's frame less half the visible width, rounded: with 16000 frames v is 1000 and the
    // start is 8000.5 - 500, cut to 7500.
    EXPECT_EQ(range().first, int32_t(n * 0.5 + 0.5 - v * 0.5));
    EXPECT_EQ(range().second - range().first, v);
    fGroup->JumpTo(navigator, 0.999, 0);
    // Centring on 0.999 would reach past the end, so the range is pushed back whole and keeps its
    // width.
    EXPECT_EQ(range(), std::make_pair(int32_t(n) - v, int32_t(n)));
    fGroup->JumpTo(navigator, 0.001, 0);
    EXPECT_EQ(range().first, 0);

    // A plain move follows the pointer across the whole strip; vertical motion does nothing.
    NSSkarv::TMouseEvent press{};
    press.fKind = NSSkarv::kEventMouseDown;
    press.fButton = 1;
    // The result tells whether the move is a fine one: false for this plain left press, true for
    // the right press at the end.
    EXPECT_FALSE(fGroup->BeginMove(navigator, press));
    fGroup->MoveBy(navigator, 8, 0);
    // The strip stands for the whole sample, so 8 of its 529 pixels in 16000 frames come to
    // 241.97, rounded to 242. The jump before left the range at 0, so this is also the new start.
    const int32_t s1 = int32_t(std::floor(8 / p * n + 0.5));
    EXPECT_EQ(range(), std::make_pair(s1, s1 + v));
    // Distances are counted from the press and not from the last call: the same 8 again adds
    // nothing.
    fGroup->MoveBy(navigator, 8, 40);
    EXPECT_EQ(range(), std::make_pair(s1, s1 + v));
    // Shift pressed mid-drag: a fine move from where it is, five visible widths across the strip.
    fGroup->ModifiersChanged(kShift);
    // Switching to the fine scale takes the present offset as its new origin. Without that, the 8
    // pixels already covered would be scaled anew and the range would jump.
    fGroup->MoveBy(navigator, 8, 40);
    EXPECT_EQ(range().first, s1);
    fGroup->MoveBy(navigator, 16, 40);
    // Now the strip stands for five visible widths: with v = 1000, 8 pixels give 8 / 529 * 5000 =
    // 75.6, so 76 frames on top of s1.
    const int32_t s2 = int32_t(std::floor(8 * (v / p) / n * 5.0 * n + 0.5)) + s1;
    EXPECT_EQ(range(), std::make_pair(s2, s2 + v));
    // Dragging up narrows about the centre.
    const double centre = s2 + v / 2.0;
    fGroup->MoveBy(navigator, 16, 0);
    // In frames per pixel: each pixel upwards divides the range by 1.01, so 40 of them leave about
    // 0.67 of v. The floor of 0.0625 is the closest zoom, 16 pixels to a frame.
    const double q = std::max(std::pow(1.01, -40.0) * v / d, 0.0625);
    // Both ends are rounded to whole frames, hence the tolerance of 2.
    EXPECT_NEAR(range().second - range().first, d * q, 2);
    EXPECT_NEAR((range().first + range().second) / 2.0, centre, 1);
    fGroup->EndMove(navigator);

    // A right press moves finely from the start.
    NSSkarv::TMouseEvent right = press;
    right.fButton = 2;
    EXPECT_TRUE(fGroup->BeginMove(navigator, right));
}

TEST_F(GroupView, ResizingTheGripStopsAtTheLeastRangeAndAtTheSampleEnd)
{
    NSNavigator::CNavigatorView& navigator = fGroup->GetNavigatorView().GetNavigator();
    const int32_t n = int32_t(fGroup->GetWaveformInfo().GetFrameCount());
    const double d = fGroup->GetDetailView().GetWaveArea(false).GetWidth();
    // One frame for 16 pixels of the detail view, rounded down: 640 pixels would give 40 frames. A
    // sample shorter than that is shown whole, which the min covers.
    const int32_t minimum = int32_t(std::min(std::floor(d * 0.0625), double(n)));
    const auto range = [&] { return fGroup->GetVisibleRange(); };
    fGroup->SetVisibleRange(n / 4, n / 2);
    // The right edge pulled far inwards: the grip stops at 21 pixels and every pixel beyond zooms in.
    fGroup->BeginResize(navigator);
    fGroup->Resize(navigator, NSNavigator::kEdgeRight, -10000, 0, false);
    // The left edge stays at n / 4 however far the right one is pulled.
    EXPECT_EQ(range(), std::make_pair(n / 4, n / 4 + minimum));
    // Pulled far outwards it ends at the sample's end.
    fGroup->Resize(navigator, NSNavigator::kEdgeRight, 10000, 0, false);
    EXPECT_EQ(range(), std::make_pair(n / 4, n));
    // Each pixel pulled beyond the least grip narrows the range by a factor of 1.02.
    const float toLeast = 21.0f - navigator.GetContentRect().GetWidth() / 4;
    fGroup->Resize(navigator, NSNavigator::kEdgeRight, toLeast, 0, false);
    const double least = range().second - range().first;
    // Leaves room for the next step: five pixels divide the range by 1.02 to the fifth, about
    // 1.10, so with a factor of 1.2 the least range cannot cut in.
    ASSERT_GT(least, minimum * 1.2);
    fGroup->Resize(navigator, NSNavigator::kEdgeRight, toLeast - 5, 0, false);
    EXPECT_EQ(range().first, n / 4);
    EXPECT_NEAR(range().second - range().first, least / std::pow(1.02, 5), 1);
    fGroup->EndResize(navigator);
    // The left edge with Shift moves both edges about the centre.
    fGroup->SetVisibleRange(n / 4, n / 2);
    fGroup->BeginResize(navigator);
    // The last argument asks for the symmetric resize: 20 pixels out on the left also move the
    // right edge out, so the middle stays where it was.
    fGroup->Resize(navigator, NSNavigator::kEdgeLeft, -20, 0, true);
    const int32_t centre = int32_t(std::lround((n / 4 + n / 2) / 2.0));
    EXPECT_NEAR((range().first + range().second) / 2.0, centre, 1);
    EXPECT_GT(range().second, n / 2);
    EXPECT_LT(range().first, n / 4);
}

TEST_F(GroupView, TheSliceMenuSetsALocatorAndTheRegionMenuMagnifies)
{
    const std::vector<CSlice> visible = Visible();
    ASSERT_GE(visible.size(), 4u);
    const int32_t p2 = visible[2].GetPosition();
    const int32_t p3 = visible[3].GetPosition();
    // On slice 2's marker: the single slice's items; item 5 sets the left locator there.
    fControl->ScriptPopupMenu(5);
    RightClick(XOf(p2), MarkerY());
    EXPECT_EQ(LastMenu(),
              (std::vector<std::u16string>{u"Lock Slice", u"Mute Slice", u"-", u"Delete Slice", u"-",
                                           u"Set Left Locator to This Slice", u"Set Right Locator to This Slice"}));
    EXPECT_EQ(fDocument->GetLeftLocator(), uint32_t(p2));
    // The right click also selected the slice under it.
    EXPECT_TRUE(Visible()[2].IsSelected());

    // In the waveform between slices 2 and 3: the left locator is there already.
    const int32_t y = int32_t(fGroup->GetDetailView().GetWaveArea(false).top) + 50;
    fControl->ScriptPopupMenu(5);
    RightClick(XOf((p2 + p3) / 2), y);
    // The item for the left locator is left out, since it would change nothing.
    EXPECT_EQ(LastMenu(),
              (std::vector<std::u16string>{u"Set Right Locator to This Slice", u"Set Loop Around This Slice", u"-",
                                           u"Magnify to Fit", u"Magnify to Fit Loop", u"Magnify to Fit Slice"}));
    // Number 5 of this menu is Magnify to Fit Slice, so the range becomes the region from slice 2
    // to slice 3.
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(p2, p3));

    // With several slices selected the texts are plural and the locator items go.
    NSTavorin::NSDocumentUndoableAK::SelectSlice(*fDocument, Visible()[1], true);
    // With -1 no item is chosen, so the menu closes without changing the document.
    fControl->ScriptPopupMenu(-1);
    NSTavorin::NSDocumentUndoableAK::SelectSlice(*fDocument, Visible()[3], true);
    RightClick(XOf(Visible()[3].GetPosition()), MarkerY());
    EXPECT_EQ(LastMenu(), (std::vector<std::u16string>{u"Lock Slices", u"Mute Slices", u"-", u"Delete Slices"}));
    // Every scripted answer was used up, so each of the three clicks did open a menu.
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);

    // After the last active slice there is no region, and no menu.
    const size_t shown = CountCalls("PopupMenuAtPoint");
    const int32_t last = Visible().back().GetPosition();
    const int32_t end = int32_t(fGroup->GetWaveformInfo().GetFrameCount());
    // The range was narrowed to one slice above; the end of the sample has to be back in view to
    // be clicked.
    fGroup->SetVisibleRange(0, end);
    RightClick(XOf((last + end) / 2), y);
    EXPECT_EQ(CountCalls("PopupMenuAtPoint"), shown);
}

TEST_F(GroupView, LocatorAndPlayPositionDragsSnapToSlices)
{
    const std::vector<CSlice> visible = Visible();
    ASSERT_GE(visible.size(), 4u);
    const int32_t p1 = visible[1].GetPosition(), p2 = visible[2].GetPosition();
    fGroup->BeginGesture(kWaveformGestureLeftLocator, -1, 0);
    // Three frames past the slice is close enough to snap, so the locator must land on the slice
    // itself. The index -1 stands for a gesture that belongs to no slice.
    fGroup->ContinueGesture(p2 + 3);
    fGroup->EndGesture();
    EXPECT_EQ(fDocument->GetLeftLocator(), uint32_t(p2));
    fGroup->SetPlayPosition((p1 + p2) / 2);
    // A play position in the middle of a slice goes back to the frame where that slice starts.
    EXPECT_EQ(fDocument->GetPlayPosition(), uint32_t(p1));
}

// Auditioning needs a running card: SDL's dummy device stands for one.
TEST_F(GroupView, AuditionPlaysEachSliceThePointerEnters)
{
    // The destructor takes the manager down even when an ASSERT leaves the test early, and does so
    // before the fixture's TearDown.
    struct CCard
    {
        CCard()
        {
            for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
                if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME")
                    running = CAudioCardManager::GetInstance().SelectDriver(*spec);
        }
        ~CCard() { CAudioCardManager::DestroyInstance(); }
        bool running{false};
    } card;
    ASSERT_TRUE(card.running);
    const std::vector<CSlice> visible = Visible();
    ASSERT_GE(visible.size(), 4u);
    const int32_t p1 = visible[1].GetPosition(), p2 = visible[2].GetPosition(), p3 = visible[3].GetPosition();
    fGroup->BeginGesture(kWaveformGestureAudition, -1, p1 + 10);
    // The first slice sounds on the press, without waiting for a move.
    EXPECT_EQ(fHost.fPlayCount, 1);
    EXPECT_TRUE(fDocument->IsSlicePlaying());
    fGroup->ContinueGesture((p1 + p2) / 2);
    // The pointer is still inside slice 1, so it is not started a second time.
    EXPECT_EQ(fHost.fPlayCount, 1);
    fGroup->ContinueGesture((p2 + p3) / 2);
    EXPECT_EQ(fHost.fPlayCount, 2);
    fGroup->EndGesture();
}

TEST_F(GroupView, ThePreferencesDecideHowStereoShows)
{
    // The fixture's group was built before there were preferences, so a second window is opened to
    // get a group that follows them.
    NSTavorin::CreatePreferences();
    NSTavorin::GetPreferences()->SetViewStereoAsSum(true);
    CGroupData data{fDocument.get()};
    CGroupWindow* window = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    CWaveformDisplayGroupView& group = *window->fGroup;
    EXPECT_TRUE(group.GetDetailView().IsViewStereoAsSum());
    EXPECT_FALSE(group.GetRulerView().ShowsTwoChannels());
    NSTavorin::GetPreferences()->SetViewStereoAsSum(false);
    // The setting changed while the window was open, so the group must have heard of it as a
    // listener and not only read it when it was built.
    EXPECT_FALSE(group.GetDetailView().IsViewStereoAsSum());
    EXPECT_TRUE(group.GetRulerView().ShowsTwoChannels());
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled); // the groups leave the preferences' listeners
    // The fixture's own window was closed along with the second one, so this pointer no longer
    // leads to a group.
    fGroup = nullptr;
    // Comes after the windows, because the second group is registered with the preferences until
    // it is destroyed.
    NSTavorin::DeletePreferences();
}

} // namespace
