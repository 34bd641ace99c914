// The display group over a real document: its layout, the buttons' states, and gestures in the
// detail view driven by the library's own input, checked on the document's slices, locators and
// undo steps, and on the pixels the window shows.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/Rulers.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include "base/TextFormatting.h"
#include "document/commands/DocumentAK.h"
#include "document/commands/DocumentUndoableAK.h"
#include "document/tests/DocumentTestSupport.h"

using namespace NSTavorin;
using NSTrasko::CRect;
using namespace NSDocumentTest;

namespace {

constexpr uint32_t kShift = 2;

TEST(GroupLayout, ChildrenTakeTheirPlaces)
{
    const TGroupLayout layout = CWaveformDisplayGroupView::ComputeLayout(CRect(0, 0, 700, 400), 1);
    EXPECT_EQ(layout.ruler, CRect(0, 0, 30, 400));
    EXPECT_EQ(layout.detail, CRect(30, 0, 679, 360)); // column 21, strip 34 + 6
    EXPECT_EQ(layout.verticalZoomOut, CRect(679, 24, 700, 48));
    EXPECT_EQ(layout.meter, CRect(680, 161, 698, 360)); // 18 x 199, centred in the column
    EXPECT_EQ(layout.zoomOut, CRect(54, 360, 78, 394));
    EXPECT_EQ(layout.scrollLeft, CRect(631, 360, 655, 394));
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
    ~CGroupWindow() override { fGroup.reset(); }
    std::shared_ptr<CWaveformDisplayGroupView> fGroup;
};

class GroupView : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        CGlueTest::SetUp();
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        for (const TText& text : Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
        auto sample = MakeLoopSample();
        fDocument = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
        auto sequence = std::make_unique<CSliceSequence>(*fDocument->GetSliceSequence());
        sequence->SetSensitivity(60);
        fDocument->SwapSliceSequence(sequence);
        fDocument->NotifyListeners();
        CGroupData data{fDocument.get()};
        fWindow = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fGroup = fWindow->fGroup.get();
        fNative = fWindow->GetIWindow();
    }
    void TearDown() override
    {
        fGroup = nullptr;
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
    std::vector<CSlice> Visible() const { return fGroup->GetDetailView().GetSlices(); }
    // Press, moves, release of the left button, run at once.
    void Drag(int32_t x, int32_t y, const std::vector<int32_t>& xs, uint32_t modifiers = 0)
    {
        fControl->SetModifiers(modifiers);
        fControl->MouseDown(fNative, x, y, 1, modifiers);
        for (int32_t mx : xs)
            fControl->MouseMove(fNative, mx, y, modifiers);
        fControl->MouseUp(fNative, xs.empty() ? x : xs.back(), y, 1, modifiers);
        fControl->RunPending();
        fControl->SetModifiers(0);
        fControl->AdvanceTime(1000);
    }
    int32_t MarkerY() const { return int32_t(fGroup->GetDetailView().GetRulerLane().top) + 30; }
    int32_t XOf(int32_t frame) const { return fGroup->GetDetailView().FrameToX(frame); }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        fControl->RunPending();
        PixelSurface surface{};
        fControl->GetSurface(fNative, &surface);
        return surface.pixels[size_t(y) * size_t(surface.stride / 4) + size_t(x)] & 0xFFFFFFu;
    }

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
    EXPECT_EQ(fGroup->GetVisibleRange(), std::make_pair(0, frames));
    EXPECT_TRUE(fGroup->GetButton(0).IsEnabled());  // zoom in
    EXPECT_FALSE(fGroup->GetButton(1).IsEnabled()); // zoom out
    EXPECT_FALSE(fGroup->GetButton(2).IsEnabled()); // scroll left
    EXPECT_FALSE(fGroup->GetButton(3).IsEnabled()); // scroll right
    EXPECT_TRUE(fGroup->GetButton(4).IsEnabled());
    EXPECT_FALSE(fGroup->GetButton(5).IsEnabled());
    ASSERT_GE(Visible().size(), 4u);
    EXPECT_EQ(fGroup->GetSamples().size(), size_t(frames) * 2);
    EXPECT_EQ(fGroup->GetOverview().size(), size_t((frames + 255) / 256) * 4);
    // A click on the zoom-in button zooms about the play position (0): from the left end.
    const CRect zoomIn = fGroup->GetButton(0).GetBounds();
    fControl->MouseMove(fNative, int32_t(zoomIn.left) + 5, int32_t(zoomIn.top) + 5);
    Drag(int32_t(zoomIn.left) + 5, int32_t(zoomIn.top) + 5, {});
    EXPECT_EQ(fGroup->GetVisibleRange().first, 0);
    EXPECT_LT(fGroup->GetVisibleRange().second, frames);
    EXPECT_TRUE(fGroup->GetButton(1).IsEnabled());
    EXPECT_TRUE(fGroup->GetButton(3).IsEnabled());
}

TEST_F(GroupView, ASliceDragIsOneUndoStepAndUndoPutsItBack)
{
    const std::vector<int32_t> before = Positions();
    const CSlice slice = Visible()[2];
    const int32_t x = XOf(slice.GetPosition());
    Drag(x, MarkerY(), {x + 5, x + 10, x + 15});
    const std::vector<int32_t> after = Positions();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    EXPECT_EQ(std::count(after.begin(), after.end(), slice.GetPosition()), 0);
    EXPECT_GT(fGroup->GetDetailView().GetSlices()[2].GetPosition(), slice.GetPosition());
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Move Slice");
    fDocument->Undo();
    EXPECT_EQ(Positions(), before);
    EXPECT_FALSE(fDocument->CanUndo());
    EXPECT_EQ(fGroup->GetDetailView().GetSlices()[2].GetPosition(), slice.GetPosition());
}

TEST_F(GroupView, ADragOntoAnotherSliceNeverMovesThatSlice)
{
    const std::vector<CSlice> visible = Visible();
    const int32_t p1 = visible[1].GetPosition();
    const int32_t p2 = visible[2].GetPosition();
    const int32_t p3 = visible[3].GetPosition();
    fGroup->BeginGesture(kWaveformGestureSliceMarker, 1, p1);
    fGroup->ContinueGesture(p2);
    fGroup->ContinueGesture((p2 + p3) / 2);
    fGroup->EndGesture();
    const std::vector<int32_t> after = Positions();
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
    fDocument->NotifyListeners();
    const int32_t y = int32_t(fGroup->GetDetailView().GetWaveArea(false).top) + 50;
    const int32_t frame = (Visible()[1].GetPosition() + Visible()[2].GetPosition()) / 2;
    Drag(XOf(frame), y, {}, 4);
    EXPECT_EQ(Positions().size(), count + 1);
    EXPECT_EQ(fDocument->GetUndoStepName(), u"Insert Slice");

    NSDocumentAK::SetEditTool(*fDocument, kMuteTool);
    fDocument->NotifyListeners();
    const CSlice slice = Visible()[1];
    Drag(XOf(slice.GetPosition()), MarkerY(), {});
    EXPECT_TRUE(Visible()[1].IsMuted());
    EXPECT_EQ(Visible()[1].GetPosition(), slice.GetPosition());
}

TEST_F(GroupView, ARubberBandWithShiftKeepsTheEarlierSelection)
{
    const std::vector<CSlice> visible = Visible();
    const int32_t y = MarkerY();
    ASSERT_GE(visible.size(), 5u);
    // From an empty spot of the lane halfway between two markers.
    const auto between = [&](size_t i) {
        return (XOf(visible[i].GetPosition()) + XOf(visible[i + 1].GetPosition())) / 2;
    };
    // Around slices 1 and 2, then with Shift around slice 3 alone.
    Drag(between(0), y, {between(2)});
    Drag(between(2), y, {between(3)}, kShift);
    const std::vector<CSlice> now = Visible();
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
    const int32_t y = int32_t(fGroup->GetDetailView().GetWaveArea(false).bottom) - 10;
    EXPECT_EQ(Pixel(x, y), 0x23AF00u);
    // Moving the left locator away shows the slice's line, then the play position's alone.
    NSTavorin::NSDocumentUndoableAK::SetLeftLocator(*fDocument, Visible()[1].GetPosition());
    EXPECT_EQ(Pixel(x, y), 0x3B7AFFu);
}

} // namespace
