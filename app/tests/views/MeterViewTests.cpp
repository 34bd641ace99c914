// The meters: level and gain scales, holding and decay on a fake clock, the clip lamp, and what
// they draw from their pictures.

#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/MeterViews.h"

#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/DrawingEnvironment.h"
#include "gui/tests/GlueTestKit.h"

#include "base/Clock.h"

#include <cmath>
#include <limits>

using namespace NSTavorin;
using NSTrasko::CRect;
using NSViewsTest::kChannelGap;
using NSViewsTest::kLit;
using NSViewsTest::kUnlit;

namespace {

uint32_t gTicks = 1000;
uint32_t FakeTicks() { return gTicks; }

TEST(MeterScales, LevelsAndGainsToPositions)
{
    struct LevelCase
    {
        float level;
        uint32_t position;
        int32_t y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const LevelCase& c : {LevelCase{1.0f, 999, 17}, LevelCase{2.0f, 999, 17}, LevelCase{0.0f, 0, 197},
                               LevelCase{nan, 0, 197}, LevelCase{3.0e-5f, 0, 197}, LevelCase{3.2e-5f, 2, 197},
                               LevelCase{0.5f, 999 - 66, 197 - (933 * 36 / 999) * 5}}) {
        EXPECT_EQ(CPeakMeterView::LevelToPosition(c.level), c.position) << c.level;
        EXPECT_EQ(CPeakMeterView::PositionToY(c.position), c.y) << c.level;
    }
    struct GainCase
    {
        float gain;
        uint32_t position;
    };
    for (const GainCase& c : {GainCase{0.5f, 250}, GainCase{1.0f, 500}, GainCase{4.0f, 1000}, GainCase{0.0f, 0},
                              GainCase{-1.0f, 0}, GainCase{nan, 0}})
        EXPECT_EQ(CCompressorMeterView::GainToPosition(c.gain), c.position) << c.gain;
    EXPECT_EQ(CCompressorMeterView::LowPositionToX(250), 43);
    EXPECT_EQ(CCompressorMeterView::LowPositionToX(500), 78);
    EXPECT_EQ(CCompressorMeterView::HighPositionToX(500), 88);
}

class CFakeLevels final : public IMeterLevels
{
public:
    float TakeOutputPeakLeft() override { return std::exchange(fLeft, 0.0f); }
    float TakeOutputPeakRight() override { return std::exchange(fRight, 0.0f); }
    bool TakeOutputClip() override { return std::exchange(fClip, false); }
    float TakeTransientShaperMinGain() override { return std::exchange(fMin, 1.0f); }
    float TakeTransientShaperMaxGain() override { return std::exchange(fMax, 1.0f); }
    float fLeft{0}, fRight{0}, fMin{1}, fMax{1};
    bool fClip{false};
};

struct CMeterData
{
    CFakeLevels* levels;
};

class CMeterWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CMeterWindow(NSSkarv::IDocumentWindow* kind, CMeterData& data) : CABCDocumentWindow(kind, {300, 250}, u"Meters")
    {
        fPeak = NSSkarvGlue::AdoptView(
            new CPeakMeterView(GetContentView(), CRect(10, 10, 50, 300), *data.levels, "fPeakMeterView"));
        fGain = NSSkarvGlue::AdoptView(new CCompressorMeterView(GetContentView(), *data.levels, "fGainMeter"));
        fGain->SetBounds(CRect(100, 10, 265, 20));
    }
    ~CMeterWindow() override
    {
        fGain.reset();
        fPeak.reset();
    }
    std::shared_ptr<CPeakMeterView> fPeak;
    std::shared_ptr<CCompressorMeterView> fGain;
};

class Meters : public NSGlueTest::CGlueTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CGlueTest::SetUp());
        gTicks += 1000; // the scheduler's buckets remember the last run: time only moves on
        NSCorvel::NSCorvelDetails::SetClockTickSource(&FakeTicks);
        NSViewsTest::RegisterViewPictures();
        NSTrasko::CreateDrawingEnvironment(&fFetcher);
        CMeterData data{&fLevels};
        fWindow = NSSkarvGlue::NewDocumentWindow<CMeterWindow>(0xF00000, true, data);
        ASSERT_NE(fWindow, nullptr);
        fNative = fWindow->GetIWindow();
    }
    void TearDown() override
    {
        CGlueTest::TearDown();
        NSTrasko::DestroyDrawingEnvironment();
        NSCorvel::NSCorvelDetails::SetClockTickSource(nullptr);
    }
    void Poll(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            gTicks += 20;
            NSTrasko::CIdleScheduler::GetInstance().RunDueClients(int64_t(gTicks));
        }
    }
    uint32_t Pixel(int32_t x, int32_t y) { return NSViewsTest::WindowPixel(fControl, fNative, x, y); }

    CFakeLevels fLevels;
    NSTrasko::CBitmapCacheFetcher fFetcher;
    CMeterWindow* fWindow{nullptr};
    NSSkarv::IWindow* fNative{nullptr};
};

TEST_F(Meters, APeakIsHeldAndFallsBy098PerBlock)
{
    CPeakMeterView& peak = *fWindow->fPeak;
    EXPECT_EQ(peak.GetBounds(), CRect(10, 10, 28, 209)); // half the picture's width, its height
    EXPECT_EQ(Pixel(15, 100), kUnlit);
    fLevels.fLeft = 1.0f;
    Poll();
    EXPECT_EQ(peak.GetLeftPosition(), 999u);
    EXPECT_EQ(Pixel(15, 10 + 17), kLit);   // the bar's top
    EXPECT_EQ(Pixel(15, 10 + 16), kUnlit); // the lamp, unlit
    Poll();
    // 20 ms are 13.8 blocks of 64 frames at 44100 Hz.
    EXPECT_EQ(peak.GetLeftPosition(), CPeakMeterView::LevelToPosition(float(std::pow(0.98, 0.020 * 689.0625))));
    Poll(200);
    EXPECT_EQ(peak.GetLeftPosition(), 0u);
    EXPECT_EQ(Pixel(15, 150), kUnlit);
}

TEST_F(Meters, TheClipLampHoldsForHalfASecond)
{
    CPeakMeterView& peak = *fWindow->fPeak;
    fLevels.fClip = true;
    Poll();
    EXPECT_TRUE(peak.IsClipLit());
    EXPECT_EQ(Pixel(15, 12), kLit);
    Poll(24); // 480 ms later: still lit
    EXPECT_TRUE(peak.IsClipLit());
    Poll(1); // 500 ms: not yet after the hold
    EXPECT_TRUE(peak.IsClipLit());
    Poll(1);
    EXPECT_FALSE(peak.IsClipLit());
}

// Stereo draws from the stereo picture: the middle columns show its gap between the channels,
// where the mono picture's one bar runs through.
TEST_F(Meters, StereoClearsAndShowsTwoHalfBars)
{
    CPeakMeterView& peak = *fWindow->fPeak;
    fLevels.fLeft = 1.0f;
    Poll();
    EXPECT_EQ(Pixel(10 + 8, 100), kLit);
    EXPECT_EQ(Pixel(10 + 9, 100), kLit);
    peak.SetStereo(true);
    EXPECT_EQ(peak.GetLeftPosition(), 0u);
    fLevels.fRight = 1.0f;
    Poll();
    EXPECT_EQ(peak.GetLeftPosition(), 0u);
    EXPECT_EQ(peak.GetRightPosition(), 999u);
    EXPECT_EQ(Pixel(12, 100), kUnlit); // left half
    EXPECT_EQ(Pixel(25, 100), kLit);   // right half
    EXPECT_EQ(Pixel(10 + 8, 100), kChannelGap);
    EXPECT_EQ(Pixel(10 + 9, 100), kChannelGap);
    EXPECT_EQ(Pixel(10 + 9, 12), kChannelGap); // the lamp, unlit, from the same picture
}

TEST_F(Meters, TheGainMeterLightsFromTheLowestToTheHighestGain)
{
    CCompressorMeterView& gain = *fWindow->fGain;
    EXPECT_EQ(Pixel(100 + 77, 15), kUnlit);
    EXPECT_EQ(Pixel(100 + 78, 15), kLit); // unity is always lit
    EXPECT_EQ(Pixel(100 + 87, 15), kLit);
    EXPECT_EQ(Pixel(100 + 88, 15), kUnlit);
    fLevels.fMin = 0.5f;
    Poll();
    EXPECT_EQ(gain.GetLowPosition(), 250u);
    EXPECT_EQ(Pixel(100 + 43, 15), kLit);
    EXPECT_EQ(Pixel(100 + 42, 15), kUnlit);
    // It falls back to within about half a decibel of unity and rests there.
    Poll(400);
    EXPECT_NEAR(int(gain.GetLowPosition()), 477, 1);
}

TEST_F(Meters, ADisabledGainMeterShowsItsFadedPictureAndStillPolls)
{
    CCompressorMeterView& gain = *fWindow->fGain;
    gain.SetVisible(false);
    // The whole picture at half opacity: the view's rows are its unlit top half, the unity
    // segment included.
    const uint32_t faded = Pixel(100 + 20, 15);
    EXPECT_NE(faded, kUnlit);
    EXPECT_NE(faded, kLit);
    EXPECT_EQ(Pixel(100 + 80, 15), faded);
    fLevels.fMin = 0.5f;
    Poll();
    EXPECT_EQ(gain.GetLowPosition(), 250u);
    EXPECT_EQ(Pixel(100 + 50, 15), faded);
    gain.SetVisible(true);
    EXPECT_EQ(Pixel(100 + 50, 15), kLit);
}

} // namespace
