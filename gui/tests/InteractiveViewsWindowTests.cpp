// A fader, a knob, a splitter and the magnify control in a real window (the library's SDL backend
// on an X display), dragged with the real mouse (xdotool) and checked on a screenshot.
#include "gui/tests/ControlPictures.h"
#include "gui/tests/ScreenTestKit.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CLumso.h"
#include "gui/views/KnobFaderViews.h"
#include "gui/views/SplitterViews.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace NSTrasko;
using namespace NSGraphicsTests;
using namespace NSScreenTest;
using NSSkarvGlue::AdoptView;

namespace {

using Clock = std::chrono::steady_clock;

// Packs the colour as 0xFFRRGGBB with full alpha, the layout the screenshot's pixels are compared
// in. A button shadow of red, green and blue 0x80 would give 0xFF808080.
uint32_t Shadow()
{
    const CColor c = CColor::ButtonShadow();
    return 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// The content is 320 by 200, and every point and frame used below is counted from its top left
// corner. The reference parameter is there for the window creator, which passes its data argument
// on; nothing is read from it.
class CControlsWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CControlsWindow(NSSkarv::IDocumentWindow* kind, int&) : CABCDocumentWindow(kind, {320, 200}, u"Controls") {}
};

// Owners that apply what the controls ask for, as a program would.
struct COwners final : IBitmapFaderViewHandler, IBitmapKnobViewHandler, ISplitterViewHandler, IMagnifyViewHandler
{
    void FaderValueChanged(CBitmapFaderView* view, uint16_t value) override { view->SetValue(value); }
    bool FaderMouseDown(CBitmapFaderView*, const NSSkarv::TMouseEvent*) override { return false; }
    void FaderHover(CBitmapFaderView*, const NSSkarv::TEventState&) override {}
    bool FaderMouseUp(CBitmapFaderView*, const NSSkarv::TMouseEvent*) override { return false; }
    void KnobValueChanged(CBitmapKnobView* view, uint16_t value) override { view->SetValue(value); }
    bool KnobMouseUp(CBitmapKnobView*, const NSSkarv::TMouseEvent*) override { return false; }
    void KnobHover(CBitmapKnobView*, const NSSkarv::TEventState&) override {}
    bool KnobMouseDown(CBitmapKnobView*, const NSSkarv::TMouseEvent*) override { return false; }
    void KnobTrackingBegins(CBitmapKnobView*) override {}
    void KnobTrackingEnds(CBitmapKnobView*) override { ++fKnobDrags; }
    void SplitterDragBegins(CSplitterView*) override {}
    void SplitterDragTo(CSplitterView* view, const CRect& frame) override { view->SetFrame(frame); }
    void SplitterDragEnds(CSplitterView*) override { ++fSplitterDrags; }
    void MagnifyTrackingBegins(CMagnifyView*) override {}
    void MagnifyValueChanged(CMagnifyView* view, uint16_t value) override { view->SetValue(value); }
    void MagnifyTrackingEnds(CMagnifyView*) override { ++fMagnifyDrags; }
    int fKnobDrags{0}, fSplitterDrags{0}, fMagnifyDrags{0};
};

// Filled by the run and read by the test after Run returns. It lives in the test's own scope, so
// the outcome doesn't depend on how long the run object lasts. The starting values all differ from
// the expected ones, so a run that ends early fails the checks.
struct TResults
{
    std::string shot;
    bool sawControls{false};
    uint16_t fader{0}, knob{0}, magnify{0};
    float splitterTop{0};
    bool sawMoves{false};
    std::vector<uint32_t> reports;
};

// OnStartup builds the window and the four views, then Step plays the user one tool at a time and
// copies the outcome into fResults. The views hold raw pointers to fOwners, fKnobStrip and
// fThumbs, so those members are declared before the views and are destroyed after them.
class CControlsRun final : public CScreenRun
{
public:
    explicit CControlsRun(TResults& results)
        : CScreenRun(results.reports), fResults(results), fKnobStrip(MakeStrip(20, 12, 12), 20)
    {}

protected:
    void OnStartup() override
    {
        // The drawing environment comes first, because the views made below draw with bitmaps. The
        // fixture's ReleaseSession takes it down again.
        CreateDrawingEnvironment(&fFetcher);
        int data = 0;
        fWindow = NSSkarvGlue::NewDocumentWindow<CControlsWindow>(0xF00000, true, data);
        NSSkarvGlue::CABCView* content = fWindow->GetContentView();
        fFader = AdoptView(new CBitmapFaderView(content, &fOwners, MakePNGBitmapID(kThumbPicture),
                                                MakePNGBitmapID(kWideTrack), 1, false));
        fFader->SetFrame(CRect(20, 20, 224, 24));
        fKnob = AdoptView(new CBitmapKnobView(content, &fOwners, &fKnobStrip, 100));
        fKnob->SetFrame(CRect(260, 20, 272, 32));
        fSplitter = AdoptView(new CSplitterView(content, &fOwners, CSplitterView::kMovesVertically, true));
        fSplitter->SetFrame(CRect(0, 60, 320, 66));
        // The magnify view gets only the bare pointer, so fThumbs has to exist before it and stay
        // until it is gone.
        fThumbs = std::make_unique<CBitmapSequence>(MakeStrip(2, 10, 12), 2);
        fMagnify = AdoptView(new CMagnifyView(content, fThumbs.get(), &fOwners));
        fMagnify->SetFrame(CRect(20, 140, 220, 160));
        // The 90 seconds that Step allows are counted from here, once the controls are built.
        fStart = Clock::now();
    }

private:
    // A drag with the real mouse from one window point to another, in two moves.
    std::string Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        // The content's place is asked for on each drag, since xdotool wants screen coordinates.
        // With the content at 400, 300 the window point 22, 22 becomes "422 322".
        const NSSkarv::TIntRect c = ContentOnScreen(fWindow->GetIWindow());
        auto at = [&](int32_t x, int32_t y) { return std::to_string(c.left + x) + " " + std::to_string(c.top + y); };
        // The stop halfway gives the view a move between press and release: the fader's drag from
        // 22, 22 to 122, 30 passes 72, 26. The tool's output is dropped, so a failed drag shows
        // only as a value that is never reached.
        return "xdotool mousemove --sync " + at(x0, y0) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove --sync " +
               at((x0 + x1) / 2, (y0 + y1) / 2) + " sleep 0.1 mousemove --sync " + at(x1, y1) +
               " sleep 0.1 mouseup 1 sleep 0.2 > /dev/null 2>&1";
    }
    // The screenshot's pixel at a window point.
    bool Shot(std::function<bool(std::function<uint32_t(int32_t, int32_t)>)> check)
    {
        const NSXDisplayTest::TScreenShot shot = NSXDisplayTest::ReadScreenShot(fResults.shot);
        // An unreadable picture counts as a failed check, so the caller simply takes another one.
        if (shot.width == 0)
            return false;
        const NSSkarv::TIntRect c = ContentOnScreen(fWindow->GetIWindow());
        return check([&](int32_t x, int32_t y) { return shot.At(c.left + x, c.top + y); });
    }

    // The views go before their window does.
    void Finish()
    {
        fFader.reset();
        fKnob.reset();
        fSplitter.reset();
        fMagnify.reset();
        NSSkarvUtils::GetSkarv()->Quit();
    }

    // Each call does one thing at most. It returns while a tool is still running, and otherwise
    // acts on fStep: 0 waits for the first drawing and starts the fader's drag, 1 to 3 start the
    // other drags, 4 takes a screenshot and 5 judges it. fStep moves on before its tool ends, so a
    // case can rely on the previous tool being done.
    void Step() override
    {
        const bool late = Clock::now() - fStart > std::chrono::seconds(90);
        // Lateness overrides a running tool, so a tool that hangs can't keep the test from ending.
        if (ToolRuns() && !late)
            return;
        // Results stay as they were last written, and the test's expectations then report what was
        // not reached.
        if (late) {
            Finish();
            return;
        }
        const std::string screenshot = "import -window root " + fResults.shot + " 2>/dev/null";
        switch (fStep) {
        case 0: // the controls drawn
            // fShotTaken keeps the first call from reading a picture that this run has not taken
            // yet. Until the thumb, the track and the knob's first frame all show, each pass takes
            // a new screenshot.
            if (fShotTaken && Shot([](auto at) {
                    return at(22, 22) == kThumbColour && at(100, 22) == kTrackColour && at(265, 25) == FrameColour(0);
                })) {
                fResults.sawControls = true;
                ++fStep;
                RunTool(Drag(22, 22, 122, 30)); // the fader's thumb 100 pixels right: 500
                return;
            }
            fShotTaken = true;
            RunTool(screenshot);
            return;
        case 1:
            ++fStep;
            RunTool(Drag(265, 26, 300, 6)); // the knob 20 pixels up: 199
            return;
        case 2:
            ++fStep;
            // The bar covers 60 to 66, so the press at 63 lands in its middle, and 30 pixels down
            // puts its top at 90.
            RunTool(Drag(100, 63, 100, 93)); // the splitter 30 pixels down
            return;
        case 3:
            ++fStep;
            // The view ends at 220 and the pointer goes on to 260, so the value has to stop at its
            // upper end, 999.
            RunTool(Drag(120, 150, 260, 150)); // the magnify thumb to the middle, then past the end
            return;
        case 4:
            ++fStep;
            RunTool(screenshot);
            return;
        case 5: {
            // Read afresh on every pass, so the results hold the latest attempt.
            fResults.fader = fFader->GetValue();
            fResults.knob = fKnob->GetValue();
            fResults.splitterTop = fSplitter->GetBounds().top;
            fResults.magnify = fMagnify->GetValue();
            // The screen shows the thumb at 500, the bar 30 pixels down and the magnify thumb at the end.
            fResults.sawMoves = Shot([this](auto at) {
                const CRect thumb = fMagnify->GetThumbRect(fMagnify->GetValue());
                // The old places are checked as well as the new ones: the track must show again at
                // 22, 22 where the thumb was. The bar's shadow is looked for one pixel below its
                // top, at 91 after the move and no longer at 61. The knob's expected frame follows
                // from its current value.
                return at(122, 22) == kThumbColour && at(22, 22) == kTrackColour &&
                       at(265, 25) == FrameColour(fKnob->GetFrameIndex(fKnob->GetValue())) && at(152, 91) == Shadow() &&
                       at(152, 61) != Shadow() && at(int32_t(thumb.left) + 4, int32_t(thumb.top) + 4) == FrameColour(0);
            });
            // Until the views took the drags and the screen shows what they drew then, the screen is
            // read again (the drags' last events may still be on their way, their drawing too).
            const bool moved =
                fResults.fader == 500 && fResults.knob == 199 && fResults.splitterTop == 90 && fResults.magnify == 999;
            if (!(moved && fResults.sawMoves)) {
                // Going back to 4 repeats only the screenshot and the reading, never the drags,
                // which would move the controls further. If the values never arrive, the time
                // limit ends the loop.
                fStep = 4;
                return;
            }
            Finish();
            return;
        }
        default:
            return;
        }
    }

    TResults& fResults;
    CBitmapCacheFetcher fFetcher;
    COwners fOwners;
    CBitmapSequence fKnobStrip;
    std::unique_ptr<CBitmapSequence> fThumbs;
    CControlsWindow* fWindow{nullptr};
    std::shared_ptr<CBitmapFaderView> fFader;
    std::shared_ptr<CBitmapKnobView> fKnob;
    std::shared_ptr<CSplitterView> fSplitter;
    std::shared_ptr<CMagnifyView> fMagnify;
    Clock::time_point fStart;
    int fStep{0};
    bool fShotTaken{false};
};

class InteractiveViewsWindow : public CScreenTest
{
protected:
    void ReleaseSession() override { DestroyDrawingEnvironment(); }
};

} // namespace

TEST_F(InteractiveViewsWindow, RealDragsMoveTheControls)
{
    // Needed before Run, because OnStartup builds the fader from picture IDs.
    RegisterControlPictures();
    TResults results;
    results.shot = ShotPath("controls");
    // The storage comes from the library's allocator, and the test neither deletes the run nor
    // touches it after Run; it looks only at results.
    CControlsRun* run = new (Skarv_New(sizeof(CControlsRun))) CControlsRun(results);
    NSSkarv::TRunRecord record{};
    EXPECT_EQ(fSkarv->Run(run, &record), NSSkarv::kSkarvSuccess);
    EXPECT_TRUE(results.sawControls);
    EXPECT_EQ(results.fader, 500);
    EXPECT_EQ(results.knob, 199);
    EXPECT_EQ(results.splitterTop, 90);
    EXPECT_EQ(results.magnify, 999);
    EXPECT_TRUE(results.sawMoves);
    EXPECT_TRUE(results.reports.empty());
    KeepOrRemoveShot(results.shot);
}
