// The overview strip: where the grip sits for a range, what a press does where, and what the
// waveform navigator draws, through the library's own input and the window's pixels.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/Navigator.h"
#include "app/views/WaveformNavigatorView.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include <cmath>
#include <string>

using namespace NSTavorin;
using NSNavigator::TRangeRect;
using NSTrasko::CRect;

namespace {

class CRecordingHandler final : public NSNavigator::INavigatorHandler
{
public:
    void JumpTo(NSNavigator::CNavigatorView&, double x, double) override
    {
        fCalls.push_back("jump " + std::to_string(int(std::lround(x * 1000))));
    }
    bool BeginMove(NSNavigator::CNavigatorView&, const NSSkarv::TMouseEvent& event) override
    {
        fCalls.push_back("begin move " + std::to_string(event.fButton));
        return true;
    }
    void MoveBy(NSNavigator::CNavigatorView&, float dx, float dy) override
    {
        fCalls.push_back("move " + std::to_string(int(dx)) + "," + std::to_string(int(dy)));
    }
    void EndMove(NSNavigator::CNavigatorView&) override { fCalls.push_back("end move"); }
    void BeginResize(NSNavigator::CNavigatorView&) override { fCalls.push_back("begin resize"); }
    void Resize(NSNavigator::CNavigatorView&, uint32_t edge, float dx, float, bool symmetric) override
    {
        fCalls.push_back("resize " + std::to_string(edge) + " " + std::to_string(int(dx)) + (symmetric ? " sym" : ""));
    }
    void EndResize(NSNavigator::CNavigatorView&) override { fCalls.push_back("end resize"); }
    void ModifiersChanged(uint32_t) override {}
    bool MouseWheel(NSNavigator::CNavigatorView&, const NSSkarv::TWheelEvent&, NSNavigator::CGripView&) override
    {
        return false;
    }
    std::vector<std::string> fCalls;
};

class CFlatLook final : public NSNavigator::INavigatorLook
{
public:
    void DrawBackground(NSTrasko::CDrawContext&) override {}
    void DrawContent(NSTrasko::CDrawContext&) override {}
    void DrawOverlay(NSTrasko::CDrawContext&) override {}
};

struct CStripData
{
    CRecordingHandler* handler;
    CFlatLook* look;
    uint32_t flags;
    std::vector<float>* overview;
    std::vector<float>* samples;
};

// A bare navigator over a 500-pixel strip (content x 111 .. 589), and a waveform navigator below.
class CStripWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CStripWindow(NSSkarv::IDocumentWindow* kind, CStripData& data) : CABCDocumentWindow(kind, {700, 200}, u"Strip")
    {
        fNavigator = NSSkarvGlue::AdoptView(new NSNavigator::CNavigatorView(GetContentView(), data.handler, data.look,
                                                                            &NSNavigator::GetNavigatorSkin(),
                                                                            NSNavigator::kHorizontal, data.flags));
        const CRect area(100, 20, 600, 52);
        const CRect content = NSNavigator::InsetByMargins(area, fNavigator->GetGeometry().handleZone);
        fNavigator->SetFrame(area, uint32_t(content.GetWidth()), uint32_t(content.GetHeight()), content, content);
        fWave = std::make_shared<CWaveformNavigatorView>(GetContentView(), data.handler, *data.overview, *data.samples,
                                                         false);
        fWave->SetFrame(CRect(100, 100, 600, 132));
    }
    ~CStripWindow() override
    {
        fWave.reset();
        fNavigator.reset();
    }
    std::shared_ptr<NSNavigator::CNavigatorView> fNavigator;
    std::shared_ptr<CWaveformNavigatorView> fWave;
};

class Navigator : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        Open(1);
    }
    void TearDown() override
    {
        CGlueTest::TearDown();
        NSTrasko::DestroyDrawingEnvironment();
    }
    void Open(uint32_t flags)
    {
        if (fWindow) {
            uint32_t cancelled = 0;
            fSkarv->CloseAllWindows(&cancelled);
        }
        CStripData data{&fHandler, &fLook, flags, &fOverview, &fSamples};
        fWindow = NSSkarvGlue::NewDocumentWindow<CStripWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
    }
    NSNavigator::CGripView& Grip() const { return fWindow->fNavigator->GetGripView(); }
    void Click(int32_t x, int32_t y, uint32_t button = 1, uint32_t modifiers = 0)
    {
        fControl->MouseDown(fNative, x, y, button, modifiers);
        fControl->RunPending();
        fControl->MouseUp(fNative, x, y, button, modifiers);
        fControl->RunPending();
    }
    uint32_t Pixel(int32_t x, int32_t y) { return NSViewsTest::WindowPixel(fControl, fNative, x, y); }

    CRecordingHandler fHandler;
    CFlatLook fLook;
    std::vector<float> fOverview;
    std::vector<float> fSamples;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CStripWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

TEST_F(Navigator, TheGripCoversTheRangeWithAtLeast21Pixels)
{
    const CRect content = fWindow->fNavigator->GetContentRect();
    ASSERT_EQ(content, CRect(111, 20, 589, 52)); // 478 pixels
    struct Case
    {
        TRangeRect range;
        float innerLeft, innerRight, pixelsLeft, pixelsRight;
    };
    const Case cases[] = {
        {{0.25, 0, 0.75, 1}, 111 + 120, 111 + 359, 111 + 120, 111 + 359},
        // 10 pixels wide: 11 more, 5 to the left and 6 to the right.
        {{0.5, 0, 0.5 + 10.0 / 478, 1}, 111 + 239 - 5, 111 + 249 + 6, 111 + 239, 111 + 249},
        // Against either end of the content the grip stays inside.
        {{0, 0, 4.0 / 478, 1}, 111, 111 + 21, 111, 111 + 4},
        {{1 - 4.0 / 478, 0, 1, 1}, 589 - 21, 589, 589 - 4, 589},
        // An empty range still shows one pixel of it.
        {{0.5, 0, 0.5, 1}, 111 + 239 - 10, 111 + 239 + 11, 111 + 239, 111 + 240},
    };
    for (const Case& c : cases) {
        fWindow->fNavigator->SetRangeRect(c.range);
        EXPECT_EQ(Grip().GetInnerRect(), CRect(c.innerLeft, 20, c.innerRight, 52)) << c.range.left;
        EXPECT_EQ(Grip().GetRangePixels(), CRect(c.pixelsLeft, 20, c.pixelsRight, 52)) << c.range.left;
    }
}

TEST_F(Navigator, TheEdgeThatStaysKeepsItsPixel)
{
    // The right edge stays at 0.7001 while the left one moves: the right edge is placed from the
    // range's right and keeps its pixel, although the widths round differently.
    fWindow->fNavigator->SetRangeRect({0.3, 0, 0.7001, 1});
    fWindow->fNavigator->SetRangeRect({0.2013, 0, 0.7001, 1});
    const float right = 111 + std::floor(0.7001f * 478 + 0.5f);
    EXPECT_EQ(Grip().GetInnerRect().right, right);
    EXPECT_EQ(Grip().GetInnerRect().left, right - std::floor(0.4988f * 478 + 0.5f));
    fWindow->fNavigator->SetRangeRect({0.1007, 0, 0.7001, 1});
    EXPECT_EQ(Grip().GetInnerRect().right, right);
    // Moving the left edge alone the other way keeps the left pixel.
    fWindow->fNavigator->SetRangeRect({0.1007, 0, 0.5003, 1});
    const float left = Grip().GetInnerRect().left;
    EXPECT_EQ(left, 111 + std::floor(0.1007f * 478 + 0.5f));
}

TEST_F(Navigator, PressesBesideOnAndAtTheEdgesOfTheGrip)
{
    fWindow->fNavigator->SetRangeRect({0.25, 0, 0.5, 1}); // inner 230 .. 350
    const CRect inner = Grip().GetInnerRect();
    const int32_t y = 36;
    // Beside the grip: a jump, then the move begins at offset 0.
    Click(500, y);
    EXPECT_EQ(fHandler.fCalls,
              (std::vector<std::string>{"jump " + std::to_string(int(std::lround((500.0 - 111) / 478 * 1000))),
                                        "begin move 1", "move 0,0", "end move"}));
    // On the grip: no jump; a drag reports offsets from the press.
    fHandler.fCalls.clear();
    const int32_t x = int32_t(inner.left) + 20;
    fControl->MouseDown(fNative, x, y, 1, 0);
    fControl->MouseMove(fNative, x + 7, y + 2, 0);
    fControl->AdvanceTime(50);
    fControl->RunPending();
    fControl->MouseUp(fNative, x + 7, y + 2, 1, 0);
    fControl->RunPending();
    EXPECT_EQ(fHandler.fCalls, (std::vector<std::string>{"begin move 1", "move 0,0", "move 7,2", "end move"}));
    // In the left zone with Shift: a symmetric resize of edge 2.
    fHandler.fCalls.clear();
    fControl->MouseDown(fNative, int32_t(inner.left) - 5, y, 1, 2);
    fControl->MouseMove(fNative, int32_t(inner.left) - 9, y, 2);
    fControl->AdvanceTime(50);
    fControl->RunPending();
    fControl->MouseUp(fNative, int32_t(inner.left) - 9, y, 1, 2);
    fControl->RunPending();
    EXPECT_EQ(fHandler.fCalls, (std::vector<std::string>{"begin resize", "resize 2 -4 sym", "end resize"}));
    // A right press in a zone does nothing; elsewhere it moves (flags 1).
    fHandler.fCalls.clear();
    Click(int32_t(inner.right) + 5, y, 2);
    EXPECT_TRUE(fHandler.fCalls.empty());
    Click(int32_t(inner.left) + 20, y, 2);
    EXPECT_EQ(fHandler.fCalls, (std::vector<std::string>{"begin move 2", "move 0,0", "end move"}));
}

TEST_F(Navigator, WithoutFlagsARightPressDoesNothing)
{
    Open(0);
    fWindow->fNavigator->SetRangeRect({0.25, 0, 0.5, 1});
    Click(200, 36, 2);
    Click(500, 36, 2);
    EXPECT_TRUE(fHandler.fCalls.empty());
}

// The waveform strip: the overview (full scale) and the samples (silence) disagree, so the pixels
// show which one was painted.
TEST_F(Navigator, TheOverviewIsPaintedFrom256FramesAPixel)
{
    CWaveformNavigatorView& wave = *fWindow->fWave;
    const uint32_t width = uint32_t(wave.GetNavigator().GetContentRect().GetWidth());
    const int32_t x = int32_t(wave.GetNavigator().GetContentRect().left) + 100;
    const int32_t quietRow = 100 + 8; // between the grip's top edge and the zero row
    for (uint32_t perPixel : {256u, 255u}) {
        const uint32_t frames = width * perPixel;
        fSamples.assign(frames, 0.0f);
        fOverview.clear();
        for (uint32_t b = 0; b < (frames + 255) / 256; ++b) {
            fOverview.push_back(-1.0f);
            fOverview.push_back(1.0f);
        }
        wave.SetFrameCount(frames);
        const uint32_t pixel = Pixel(x, quietRow);
        if (perPixel == 256)
            EXPECT_EQ(pixel, 0x587092u) << perPixel; // the waveform colour over the whole height
        else
            EXPECT_EQ(pixel, 0xFFFFFFu) << perPixel;
    }
}

TEST_F(Navigator, AnEmptySampleIsAWhiteStripWithItsMarkersAtTheLeft)
{
    CWaveformNavigatorView& wave = *fWindow->fWave;
    const CRect content = wave.GetNavigator().GetContentRect();
    wave.SetWaveformInfo(TWaveformInfo(0, 44100, false, 0, 0, 0, 0, 0));
    EXPECT_EQ(Pixel(int32_t(content.left) + 100, 116), 0xFFFFFFu);
    EXPECT_EQ(wave.FrameToX(0), content.left);
    EXPECT_EQ(wave.FrameToX(5000), content.left);
}

TEST_F(Navigator, TheRightLocatorSitsOnTheLastFrameOfTheLoop)
{
    CWaveformNavigatorView& wave = *fWindow->fWave;
    const uint32_t frames = 478 * 1000;
    fSamples.assign(frames, 0.0f);
    fOverview.assign(size_t(frames / 256 + 1) * 2, 0.0f);
    wave.SetWaveformInfo(TWaveformInfo(frames, 44100, false, 0, frames, 1, 0, 1000 * 301));
    // Frame 300999 is in column 300; the line runs down to the strip's bottom.
    const int32_t x = int32_t(wave.FrameToX(1000 * 301 - 1));
    EXPECT_EQ(x, int32_t(wave.GetNavigator().GetContentRect().left) + 300);
    EXPECT_EQ(Pixel(x, 120), 0x23AF00u);
    EXPECT_NE(Pixel(x + 1, 120), 0x23AF00u);
    // Setting the same play position twice asks for drawing once.
    const size_t before = CountCalls("InvalidateRect CNavigatorView");
    wave.SetPlayPosition(5);
    EXPECT_EQ(CountCalls("InvalidateRect CNavigatorView"), before + 1);
    wave.SetPlayPosition(5);
    EXPECT_EQ(CountCalls("InvalidateRect CNavigatorView"), before + 1);
}

} // namespace
