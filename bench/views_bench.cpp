// One redraw of the waveform detail view of a 10-minute stereo 16-bit loop in a 1920 x 1080
// window, at full zoom-out (the overview painter), at sample level, just below the painters'
// switch, and one scroll step followed by its redraw. Google Benchmark reports the time a frame.
// The view reads the sample's own integers, as the program's views do. Under an X display
// (xvfb-run -a -s "-screen 0 1920x1200x24") the window is a real one (the SDL2 back end) and
// BM_DetailRedrawPresented draws the view there and puts it on the screen as the window library
// does for a whole invalidation; BM_DetailRedraw draws it off-screen either way.
#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/WaveformDetailView.h"

#include "engine/CABCWaveSample.h"
#include "engine/CSampleFrames.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "base/ProcessStartUp.h"
#include "base/TextFormatting.h"
#include "platform/gdi/Gdi.h"
#include "platform/skarv/tests/SurfaceDrawTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace NSTavorin;
using NSTrasko::CRect;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int32_t kFrames = 44100 * 600;

class CNoHandler final : public IWaveformDetailViewHandler
{
public:
    void SetLocators(int32_t, int32_t) override {}
    void ToggleSliceSelection(int64_t) override {}
    void BeginGesture(int32_t, int64_t, int32_t) override {}
    void ContinueGesture(int32_t) override {}
    void EndGesture() override {}
    void ShowSliceContextMenu(const NSSkarv::TMouseEvent&, int64_t) override {}
    void ShowContextMenu(const NSSkarv::TMouseEvent&, int32_t) override {}
    void SelectionCommand(int32_t, int32_t, int32_t, bool) override {}
    void SetVisibleRange(int32_t start, int32_t end) override
    {
        if (fView)
            fView->SetVisibleRange(start, end);
    }
    void SetPlayPosition(int32_t) override {}
    void SetVerticalZoom(double) override {}
    CWaveformDetailView* fView{nullptr};
};

struct CData
{
    std::unique_ptr<CABCWaveSample> sample;
    CSampleFrames samples;
    std::vector<float> overview;
    std::vector<CSlice> slices;
    CNoHandler handler;
};

// The detail view's parent, the size of the window: counts the window library's paints.
class CCountingView final : public NSSkarvGlue::CABCView
{
public:
    using CABCView::CABCView;
    void Draw(NSSkarv::IDrawTools* tools) override
    {
        ++fDraws;
        CABCView::Draw(tools);
    }
    int64_t fDraws{0};
};

class CBenchWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CBenchWindow(NSSkarv::IDocumentWindow* kind, CData& data) : CABCDocumentWindow(kind, {kWidth, kHeight}, u"Bench")
    {
        fParent = NSSkarvGlue::AdoptView(new CCountingView(GetContentView(), CRect(0, 0, kWidth, kHeight), "parent"));
        fView = NSSkarvGlue::AdoptView(
            new CWaveformDetailView(fParent.get(), CRect(0, 0, kWidth, kHeight), "fDetailWaveformView",
                                    TWaveformInfo(kFrames, 44100, true, 0, kFrames, 1, 0, kFrames), data.overview,
                                    data.samples, data.slices, &data.handler));
        data.handler.fView = fView.get();
    }
    ~CBenchWindow() override
    {
        fView.reset();
        fParent.reset();
    }
    std::shared_ptr<CCountingView> fParent;
    std::shared_ptr<CWaveformDetailView> fView;
};

struct CFixture
{
    CFixture()
    {
        presenting = std::getenv("DISPLAY") != nullptr;
        setenv("SKARV_BACKEND", presenting ? "sdl" : "headless", 1);
        NSSkarvUtils::BindSkarv();
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures(); // the marker pictures
        NSTrasko::CreateDrawingEnvironment(&fetcher);
        data.sample.reset(CABCWaveSample::Create(44100, kFrames, true, 16));
        std::vector<int16_t> frames(size_t(kFrames) * 2);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = int16_t(std::lround(32767 * std::sin(double(i) * 0.0007) * std::sin(double(i) * 0.000001)));
        data.sample->WriteStereoInt16Run(0, kFrames, frames.data());
        data.samples = CSampleFrames(*data.sample);
        const size_t blocks = (size_t(kFrames) + 255) / 256;
        data.overview.resize(blocks * 4);
        for (size_t b = 0; b < blocks; ++b)
            for (int c = 0; c < 2; ++c) {
                const int64_t first = int64_t(b) * 256, end = std::min<int64_t>(kFrames, first + 256);
                data.samples.GetExtremes(first, end, c, data.overview[4 * b + 2 * size_t(c)],
                                         data.overview[4 * b + 2 * size_t(c) + 1]);
            }
        for (int32_t i = 0; i < 2000; ++i)
            data.slices.push_back(CSlice(i * (kFrames / 2000), 100));
        window = NSSkarvGlue::NewDocumentWindow<CBenchWindow>(0xF00000, true, data);
    }
    ~CFixture()
    {
        uint32_t cancelled = 0;
        NSSkarvUtils::GetSkarv()->CloseAllWindows(&cancelled);
        NSSkarvUtils::ReleaseSkarv();
        NSTrasko::DestroyDrawingEnvironment();
    }
    void Redraw()
    {
        NSTrasko::PushScreenCanvas(&tools);
        window->fView->Draw(&tools);
        NSTrasko::PopCanvas();
    }

    // The program's start-up, first in and last out: the glue's call scopes keep their exceptions in
    // its storage.
    const NSCorvel::CProcessStartUp startUp;
    bool presenting{false};
    NSTrasko::CBitmapCacheFetcher fetcher;
    CData data;
    CBenchWindow* window{nullptr};
    NSSkarvTest::CSurfaceDrawTools tools{
        kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFFFFFFFF), {{0, 0, kWidth, kHeight}}};
};

CFixture& Fixture()
{
    static CFixture fixture;
    return fixture;
}

// The visible length for a given number of frames a pixel over the 1880-pixel wave area.
int32_t LengthFor(double framesPerPixel)
{
    return int32_t(std::lround(framesPerPixel * Fixture().window->fView->GetWaveArea(false).GetWidth()));
}

void BM_DetailRedraw(benchmark::State& state)
{
    CFixture& fixture = Fixture();
    const double fpp = double(state.range(0)) / 16.0;
    const int32_t length = state.range(0) == 0 ? kFrames : LengthFor(fpp);
    const int32_t start = (kFrames - length) / 2;
    fixture.window->fView->SetVisibleRange(start, start + length);
    for (auto _ : state)
        fixture.Redraw();
    state.counters["framesPerPixel"] = fixture.window->fView->GetFramesPerPixel();
}
// Sixteenths of a frame a pixel: 0 is the whole loop (about 14000 frames a pixel).
BENCHMARK(BM_DetailRedraw)
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    ->Arg(16 * 64)
    ->Arg(16 * 255)
    ->Arg(16 * 256)
    ->Arg(16 * 4096)
    ->Unit(benchmark::kMillisecond);

void BM_DetailScroll(benchmark::State& state)
{
    CFixture& fixture = Fixture();
    const int32_t length = state.range(0) == 0 ? kFrames / 4 : LengthFor(double(state.range(0)) / 16.0);
    fixture.window->fView->SetVisibleRange(0, length);
    for (auto _ : state) {
        if (!fixture.window->fView->CanScroll().second)
            fixture.window->fView->SetVisibleRange(0, length);
        fixture.window->fView->ScrollRight(16);
        fixture.Redraw();
    }
}
BENCHMARK(BM_DetailScroll)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

// The whole loop (0) or 255 frames a pixel (4080) drawn in the real window and put on the
// screen: one whole invalidation and the window library's paint and present each time.
void BM_DetailRedrawPresented(benchmark::State& state)
{
    CFixture& fixture = Fixture();
    if (!fixture.presenting) {
        state.SkipWithError("no X display (run under xvfb-run -a -s \"-screen 0 1920x1200x24\")");
        return;
    }
    const int32_t length = state.range(0) == 0 ? kFrames : LengthFor(double(state.range(0)) / 16.0);
    const int32_t start = (kFrames - length) / 2;
    CBenchWindow& window = *fixture.window;
    window.fView->SetVisibleRange(start, start + length);
    NSSkarv::ISkarv* skarv = NSSkarvUtils::GetSkarv();
    for (int i = 0; i < 10; ++i)
        skarv->PumpEvents();
    const int64_t before = window.fParent->fDraws;
    for (auto _ : state) {
        window.fView->Invalidate();
        skarv->PumpEvents();
    }
    // Every iteration must have painted the view and put it on the screen.
    if (window.fParent->fDraws - before != int64_t(state.iterations()))
        state.SkipWithError("a redraw did not happen");
}
BENCHMARK(BM_DetailRedrawPresented)->Arg(0)->Arg(16 * 255)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
