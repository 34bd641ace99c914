// The display group in a real window over SDL2 in an X server: a real drag with xdotool moves a
// slice of the document, and undo puts it back; while the loop plays through SDL's disk driver the
// meter moves and the play position follows, and two screenshots differ only there. Without a
// display the test starts a private X server; without Xvfb, xdotool or ImageMagick it skips.
// VIEWS_SCREENSHOT=path keeps the pictures (path, and path with -1 and -2 for the playback).

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/WaveformDisplayGroupView.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/tests/ScreenTestKit.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "app/views/MeterViews.h"
#include "app/views/WaveformNavigatorView.h"

#include "base/TextFormatting.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "document/DocumentHost.h"
#include "engine/CAudioCardManager.h"
#include "engine/CWavePlayer.h"
#include "document/tests/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace NSTavorin;
using namespace NSDocumentTest;
using namespace NSXDisplayTest;
using namespace NSScreenTest;
using NSTrasko::CRect;

namespace {

struct CGroupData
{
    // Borrowed: the group keeps using this document, so it has to outlive the window.
    CTavorinDocument* document;
};

class CGroupWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CGroupWindow(NSSkarv::IDocumentWindow* kind, CGroupData& data) : CABCDocumentWindow(kind, {800, 400}, u"Loop")
    {
        fGroup = NSSkarvGlue::AdoptView(
            new CWaveformDisplayGroupView(GetContentView(), CRect(0, 0, 800, 400), *data.document, "fGroup"));
    }
    ~CGroupWindow() override { fGroup.reset(); }
    std::shared_ptr<CWaveformDisplayGroupView> fGroup;
};

class GroupScreen : public CScreenTest
{
protected:
    void SetUp() override
    {
        CScreenTest::SetUp();
        // The base leaves fSkarv null when the test cannot run here; without the library there is
        // nothing to set up.
        if (!fSkarv)
            return;
        // The classic locale keeps number texts independent of the machine's settings.
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        for (const TText& text : Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
    }
    void ReleaseSession() override { NSTrasko::DestroyDrawingEnvironment(); }
    std::vector<int32_t> Positions(const CTavorinDocument& document) const
    {
        // Read from the document itself, so a change shows here even before the view has followed
        // it.
        std::vector<int32_t> positions;
        const CSliceSequence& sequence = *document.GetSliceSequence();
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            positions.push_back(it->GetPosition());
        return positions;
    }

    NSTestSupport::CFakeProgramServices fServices;
    CRecordingHost fHost;
    NSTrasko::CBitmapCacheFetcher fFetcher;
};

TEST_F(GroupScreen, ARealDragMovesASliceAndUndoPutsItBack)
{
    auto sample = MakeLoopSample();
    CTavorinDocument document(sample, u"Loop.wav", false);
    // The sensitivity is set on a copy that is then swapped in. This leaves no undo step behind,
    // which the CanUndo check at the end relies on.
    auto sequence = std::make_unique<CSliceSequence>(*document.GetSliceSequence());
    sequence->SetSensitivity(60);
    document.SwapSliceSequence(sequence);
    document.NotifyListeners();

    CGroupData data{&document};
    CGroupWindow* window = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    // The window appears in the X server's own time; until it does, the pointer would have no
    // marker to hit.
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    CWaveformDetailView& detail = window->fGroup->GetDetailView();
    ASSERT_GE(detail.GetSlices().size(), 3u);
    const int32_t moved = detail.GetSlices()[2].GetPosition();
    // xdotool works in screen coordinates, so the point on the marker, 30 pixels below the top of
    // the lane, is converted from the window's.
    const NSSkarv::TIntPoint at = NSSkarvGlue::LocalToGlobal(
        window, NSSkarv::TIntPoint{detail.FrameToX(moved), int32_t(detail.GetRulerLane().top) + 30});
    const std::vector<int32_t> before = Positions(document);

    // With --sync xdotool waits until the pointer has moved, so the press falls on the marker. The
    // stop at +10 gives the drag a motion in between before it ends at +25.
    fInput.Run("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " mousedown 1 " +
               "mousemove --sync " + std::to_string(at.x + 10) + " " + std::to_string(at.y) + " mousemove --sync " +
               std::to_string(at.x + 25) + " " + std::to_string(at.y) + " mouseup 1");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The input comes back through the X server, so the loop waits for two things: changed
    // positions and the end of the gesture, since the undo below must not fall into a running
    // drag. After the deadline the checks report the failure instead of a hang.
    while ((Positions(document) == before || window->fGroup->IsUserInteracting()) &&
           std::chrono::steady_clock::now() < deadline)
        Pump(1);
    TakeSentInput();
    const std::vector<int32_t> after = Positions(document);
    EXPECT_NE(after, before);
    // The slice has left its old frame and no copy stayed there.
    EXPECT_EQ(std::count(after.begin(), after.end(), moved), 0);
    EXPECT_GT(detail.GetSlices()[2].GetPosition(), moved);
    EXPECT_EQ(document.GetUndoStepName(), u"Move Slice");
    if (const char* keep = std::getenv("VIEWS_SCREENSHOT"))
        std::system(("import -window root " + std::string(keep) + " 2>/dev/null").c_str());

    document.Undo();
    Pump(5);
    EXPECT_EQ(Positions(document), before);
    EXPECT_EQ(detail.GetSlices()[2].GetPosition(), moved);
    // One Undo empties the history: the whole drag was a single step.
    EXPECT_FALSE(document.CanUndo());
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled); // the group listens to the document: close it first
}

TEST_F(GroupScreen, DuringPlaybackTheMeterMovesAndThePlayPositionFollows)
{
    // SDL reads these variables when it starts its audio, so they are set before the drivers are
    // listed. The disk driver writes the sound to a file, here /dev/null, so no sound card is
    // needed.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    CEnginePlaybackHost host;
    CAudioCardManager& manager = CAudioCardManager::GetInstance();
    NSLjudraUtils::TDriverSpecPtr disk;
    // SDL's output is looked up under the family MME. With several of that family the last one is
    // taken; with none, disk stays empty and the ASSERT ends the test.
    for (const auto& spec : NSLjudraUtils::GetSelectableDriverSpecs())
        if (NSLjudraUtils::GetSpecFamily(*spec) == u"MME")
            disk = spec;
    ASSERT_TRUE(disk) << "SDL's disk driver lists one output";
    ASSERT_TRUE(manager.SelectDriver(*disk));
    manager.OnIdle();

    auto sample = MakeLoopSample();
    CTavorinDocument document(sample, u"Loop.wav", false);
    CGroupData data{&document};
    CGroupWindow* window = NSSkarvGlue::NewDocumentWindow<CGroupWindow>(0xF00000, true, data);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntilShown(window->GetIWindow()));
    CWaveformDisplayGroupView& group = *window->fGroup;
    document.PlayLoop();
    ASSERT_TRUE(document.IsLoopPlaying());

    // The meter lights and the play position moves on in both views, within a bound.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Either value may move first, so the loop goes on until neither is 0.
    while ((group.GetPeakMeterView().GetLeftPosition() == 0 || group.GetDetailView().GetPlayPosition() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        Pump(1);
    EXPECT_GT(group.GetPeakMeterView().GetLeftPosition(), 0u);
    const int32_t first = group.GetDetailView().GetPlayPosition();
    EXPECT_GT(first, 0);
    // No Pump lies between the two reads, so both views must already hold the same position.
    EXPECT_EQ(group.GetNavigatorView().GetPlayPosition(), uint32_t(first));
    Pump(5);
    const char* keep = std::getenv("VIEWS_SCREENSHOT");
    // Without VIEWS_SCREENSHOT the pictures go to the temporary directory and are removed again
    // below.
    const std::string base = keep ? std::string(keep) : testing::TempDir() + "views-playback";
    const TScreenShot before = TakeScreenShot(base + "-1.png");
    // Until the play position has moved on by some pixels of the detail view (or wrapped).
    const float firstX = float(group.GetDetailView().FrameToX(group.GetDetailView().GetPlayPosition()));
    // The absolute distance also ends the wait when the loop wraps and the position jumps back.
    // The deadline is still the one from the first wait, which bounds both together.
    while (std::abs(float(group.GetDetailView().FrameToX(group.GetDetailView().GetPlayPosition())) - firstX) < 20 &&
           std::chrono::steady_clock::now() < deadline)
        Pump(1);
    // The views drew the last move at the next round's paint (the moves come from the idle clients).
    Pump(1);
    const TScreenShot after = TakeScreenShot(base + "-2.png");
    // Converts both corners to screen coordinates, in which the screenshots are searched below.
    const auto global = [&](const CRect& r) {
        const NSSkarv::TIntPoint a =
            NSSkarvGlue::LocalToGlobal(window, NSSkarv::TIntPoint{int32_t(r.left), int32_t(r.top)});
        const NSSkarv::TIntPoint b =
            NSSkarvGlue::LocalToGlobal(window, NSSkarv::TIntPoint{int32_t(r.right), int32_t(r.bottom)});
        return CRect(float(a.x), float(a.y), float(b.x), float(b.y));
    };
    // The same rectangle the window gives its group, so the result matches the places on the
    // screen.
    const TGroupLayout layout = CWaveformDisplayGroupView::ComputeLayout(CRect(0, 0, 800, 400), 1);
    CRect navigator = layout.navigatorFrame;
    navigator.Outset(8); // the grip's outline reaches past the frame
    // The order is that of changed[] below: detail view, navigator, meter. The conversion needs
    // the window, so it is done before the windows close.
    const CRect areas[] = {global(layout.detail), global(navigator), global(layout.meter)};
    // Everything is taken down before the pictures are compared, because a failed ASSERT leaves
    // the test at once and would keep the window and the engine's singletons alive.
    document.StopPlaying();
    EXPECT_FALSE(document.IsPlaying());
    uint32_t cancelled = 0;
    fSkarv->CloseAllWindows(&cancelled);
    manager.SelectDriver(*NSLjudraUtils::GetDefaultDriverSpec());
    CAudioCardManager::DestroyInstance();
    CWavePlayer::DestroyInstance();
    if (!keep) {
        std::remove((base + "-1.png").c_str());
        std::remove((base + "-2.png").c_str());
    }

    // Every pixel that changed lies in the detail view, the navigator strip or the meter; the
    // first two did change.
    ASSERT_GT(before.width, 0u);
    // One index serves both pictures, so their sizes must agree.
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    size_t changed[3] = {0, 0, 0};
    size_t outside = 0;
    for (uint32_t y = 0; y < before.height; ++y)
        for (uint32_t x = 0; x < before.width; ++x) {
            const size_t i = size_t(y) * before.width + x;
            if (before.pixels[i] == after.pixels[i])
                continue;
            bool inside = false;
            // Right and bottom edges are exclusive, and a pixel in two areas counts for the first
            // one alone.
            for (size_t a = 0; a < 3; ++a)
                if (float(x) >= areas[a].left && float(x) < areas[a].right && float(y) >= areas[a].top &&
                    float(y) < areas[a].bottom) {
                    ++changed[a];
                    inside = true;
                    break;
                }
            if (!inside)
                ++outside;
        }
    // The meter's own count is not checked: it may stand at the same height in both pictures.
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(changed[0], 0u) << "the detail view";
    EXPECT_GT(changed[1], 0u) << "the navigator";
}

} // namespace
