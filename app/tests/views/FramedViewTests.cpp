// The push button's repeats and clicks under the library's own input and a fake clock, the focus
// frame's geometry, and the scaled view's reduction by averaging.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/FramedViews.h"
#include "app/views/ScaledView.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include "base/Clock.h"
#include "framework/IdleScheduler.h"

using namespace NSTavorin;
using NSTrasko::CColor;
using NSTrasko::CRect;

namespace {

// Milliseconds the fake clock reports. It is a global because the tick source is a plain function
// pointer; SetUp sets it back to 1000, so a test does not start from the time another one left.
uint32_t gTicks = 1000;
uint32_t FakeTicks() { return gTicks; }

class CRecordingBehaviour final : public IOSPushButtonBehaviour
{
public:
    uint32_t ButtonPressed(COSLikePushButton&, const NSSkarv::TMouseEvent&) override { return kButtonPressTrack; }
    void ButtonReleased(COSLikePushButton&) override { fLog.push_back("Released"); }
    void ButtonClicked(COSLikePushButton&) override { fLog.push_back("Clicked"); }
    // The entry holds the fake time since SetUp's 1000, so an action with gTicks at 1400 logs
    // Action 400.
    void ButtonAction(COSLikePushButton&) override { fLog.push_back("Action " + std::to_string(gTicks - 1000)); }
    bool ButtonMouseUp(COSLikePushButton&, uint64_t, const NSTrasko::CPoint&) override { return false; }
    void ButtonTrack(COSLikePushButton&, const NSSkarv::TEventState&) override {}
    std::vector<std::string> fLog;
};

// A look that paints virtual column x in grey level x % 256 and counts what it was asked to draw.
class CStripesLook final : public IScaledViewLook
{
public:
    void Draw(NSTrasko::CDrawContext& context) override
    {
        ++fDraws;
        fLastClip = context.GetClipBounds();
        // Paints all 800 columns whatever the clip is, so the clip alone decides which pixels
        // change.
        for (int x = 0; x < 800; ++x) {
            const uint8_t level = uint8_t(x % 256);
            context.FillRect(CRect(float(x), 0, float(x + 1), 10), CColor(level, level, level, 255));
        }
    }
    int fDraws{0};
    CRect fLastClip;
};

struct CWindowData
{
    // Both pointers are borrowed from the fixture, whose members outlive the window.
    CRecordingBehaviour* behaviour;
    CStripesLook* look;
};

class CButtonWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CButtonWindow(NSSkarv::IDocumentWindow* kind, CWindowData& data) : CABCDocumentWindow(kind, {400, 200}, u"Views")
    {
        fButton = NSSkarvGlue::AdoptView(new COSLikePushButton(GetContentView(), CRect(10, 10, 34, 40), data.behaviour,
                                                               NSTrasko::CBitmapID(), "button"));
        fScaled = std::make_unique<CScaledView>(GetContentView(), data.look);
        // 200 pixels for 800 virtual columns gives four to one across, while the 10 rows stay one
        // to one.
        fScaled->SetFrame(CRect(100, 100, 300, 110));
        fScaled->SetVirtualSize(800, 10);
    }
    ~CButtonWindow() override
    {
        fScaled.reset();
        fButton.reset();
    }
    std::shared_ptr<COSLikePushButton> fButton;
    std::unique_ptr<CScaledView> fScaled;
};

class FramedViews : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        gTicks = 1000;
        // The fake clock is in place before the window exists, so the views start out on fake
        // time.
        NSCorvel::NSCorvelDetails::SetClockTickSource(&FakeTicks);
        // The clock starts again: so do the idle buckets, which a test before may have run later.
        for (uint32_t code = NSTrasko::kIdleEveryCall; code <= NSTrasko::kIdleEvery10s; ++code)
            NSTrasko::CIdleScheduler::GetInstance().GetBucket(code).fLastRun = 0;
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        CWindowData data{&fBehaviour, &fLook};
        fWindow = NSSkarvGlue::NewDocumentWindow<CButtonWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
        fControl->RunPending();
    }
    void TearDown() override
    {
        // The base teardown comes first, while the drawing environment and the fake clock can
        // still serve whatever it closes.
        CGlueTest::TearDown();
        NSTrasko::DestroyDrawingEnvironment();
        NSCorvel::NSCorvelDetails::SetClockTickSource(nullptr);
    }
    void Tick(int times)
    {
        // Steps of 20 ms with the idle clients run after each, so logged repeat times are
        // multiples of 20. One big jump would call the clients once.
        for (int i = 0; i < times; ++i) {
            gTicks += 20;
            NSTrasko::CIdleScheduler::GetInstance().RunDueClients(int64_t(gTicks));
        }
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        PixelSurface surface{};
        fControl->GetSurface(fNative, &surface);
        // The stride is in bytes at four to a pixel, hence the division; the mask drops the top
        // byte and leaves the three colour bytes.
        return surface.pixels[size_t(y) * size_t(surface.stride / 4) + size_t(x)] & 0xFFFFFFu;
    }

    CRecordingBehaviour fBehaviour;
    CStripesLook fLook;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CButtonWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

TEST_F(FramedViews, AHeldButtonRepeatsAfterThreeIntervalsThenEveryInterval)
{
    fControl->MouseMove(fNative, 20, 20);
    fControl->MouseDown(fNative, 20, 20);
    fControl->RunPending();
    EXPECT_TRUE(fWindow->fButton->IsPressed());
    Tick(34); // to 680 ms
    // Action 0 comes from the press, before any tick. The others fall on ticks 20, 27 and 34: a
    // wait of 400 ms, then gaps of 140.
    ASSERT_EQ(fBehaviour.fLog, (std::vector<std::string>{"Action 0", "Action 400", "Action 540", "Action 680"}));
    // Outside: drawn released, no repeats; back inside they resume.
    fControl->MouseMove(fNative, 60, 60);
    fControl->RunPending();
    EXPECT_FALSE(fWindow->fButton->IsDrawnPressed());
    // Another 400 ms, time for at least two repeats if the button were still repeating.
    Tick(20);
    EXPECT_EQ(fBehaviour.fLog.size(), 4u);
    // A right release does not end the press; a left release outside is no click.
    fControl->MouseDown(fNative, 60, 60, 2);
    fControl->MouseUp(fNative, 60, 60, 2);
    fControl->RunPending();
    EXPECT_TRUE(fWindow->fButton->IsPressed());
    fControl->MouseUp(fNative, 60, 60);
    fControl->RunPending();
    EXPECT_FALSE(fWindow->fButton->IsPressed());
    // A click would have been logged after Released, as in the last check below, so the last entry
    // tells the two cases apart.
    EXPECT_EQ(fBehaviour.fLog.back(), "Released");
    // Released inside: clicked.
    fBehaviour.fLog.clear();
    fControl->AdvanceTime(1000);
    fControl->MouseMove(fNative, 20, 20);
    fControl->MouseDown(fNative, 20, 20);
    fControl->MouseUp(fNative, 21, 21);
    fControl->RunPending();
    // After 34 + 20 ticks gTicks is 2080, so the entry reads Action 1080; AdvanceTime does not
    // touch gTicks.
    EXPECT_EQ(fBehaviour.fLog,
              (std::vector<std::string>{"Action " + std::to_string(gTicks - 1000), "Released", "Clicked"}));
}

TEST_F(FramedViews, AFocusFrameKeepsItsRingOutsideTheLayoutRectangle)
{
    CFocusFramedView framed(fWindow->GetContentView(), kFocusFrameListBox);
    EXPECT_EQ(framed.GetFrameWidth(), 1.0f);
    EXPECT_EQ(framed.GetRingMargin(), 1.0f);
    auto content = std::make_shared<CScaledView>(fWindow->GetContentView(), &fLook);
    framed.SetContent(content);
    framed.SetFrame(CRect(50, 50, 150, 80));
    CRect out;
    // The view grows by the margin of 1 on each side, while GetFrame still answers with the layout
    // rectangle.
    EXPECT_EQ(framed.GetView()->GetBounds(), CRect(49, 49, 151, 81));
    EXPECT_EQ(framed.GetFrame(out), CRect(50, 50, 150, 80));
    EXPECT_EQ(content->GetFrame(out), CRect(51, 51, 149, 79)); // 2 inside the bounds
    // An empty rectangle stays empty: growing it would give 4 to 6, and insetting the content
    // would turn its edges round.
    framed.SetFrame(CRect(5, 5, 5, 5));
    EXPECT_EQ(framed.GetView()->GetBounds(), CRect(5, 5, 5, 5));
    EXPECT_EQ(content->GetFrame(out), CRect(5, 5, 5, 5));
}

TEST_F(FramedViews, AScaledViewAveragesFourColumnsIntoOne)
{
    fControl->RunPending();
    EXPECT_EQ(fLook.fDraws, 1);
    // View column c shows the mean of virtual columns 4c .. 4c + 3: level 4c + 1 (integer mean).
    for (int c : {0, 10, 63, 64, 199}) {
        // Column 63 averages greys 252 to 255, giving 253; column 64 starts over at greys 0 to 3,
        // giving 1. As 256 is a multiple of 4, no block straddles the wrap.
        const uint32_t level = uint32_t((4 * c) % 256 + 1);
        EXPECT_EQ(Pixel(100 + c, 105), level * 0x010101u) << c;
    }
    // The same size keeps the picture; one invalidated virtual pixel redraws just its area.
    fWindow->fScaled->SetVirtualSize(800, 10);
    fWindow->fScaled->InvalidateVirtualRect(CRect(401, 3, 402, 4));
    fControl->RunPending();
    EXPECT_EQ(fLook.fDraws, 2);
    EXPECT_EQ(fLook.fLastClip, CRect(401, 3, 402, 4));
    // 401 to 402 is 100.25 to 100.5 in the view and is rounded outwards to a whole pixel, so that
    // the changed average is covered.
    EXPECT_EQ(CScaledView::VirtualToView(CRect(401, 3, 402, 4), 200, 10, 800, 10), CRect(100, 3, 101, 4));
    // The way back covers the full block behind that pixel, so a round trip can grow a rectangle,
    // here from 1 column to 4.
    EXPECT_EQ(CScaledView::ViewToVirtual(CRect(100, 3, 101, 4), 200, 10, 800, 10), CRect(400, 3, 404, 4));
}

} // namespace
