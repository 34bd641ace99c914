// One redraw of the waveform detail view of a 10-minute stereo loop in a 1920 x 1080 window, at
// full zoom-out (the overview painter), at sample level, just below the painters' switch, and
// one scroll step followed by its redraw. Google Benchmark reports the time a frame.
#include "app/tests/views/ViewsTestPictures.h"
#include "app/views/WaveformDetailView.h"

#include "gui/glue/SkarvLibrary.h"
#include "gui/glue/WindowCreators.h"
#include "gui/graphics/BitmapCache.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawingEnvironment.h"

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"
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
    std::vector<float> samples;
    std::vector<float> overview;
    std::vector<CSlice> slices;
    CNoHandler handler;
};

class CBenchWindow : public NSSkarvGlue::CABCDocumentWindow
{
public:
    CBenchWindow(NSSkarv::IDocumentWindow* kind, CData& data) : CABCDocumentWindow(kind, {kWidth, kHeight}, u"Bench")
    {
        fView = NSSkarvGlue::AdoptView(
            new CWaveformDetailView(GetContentView(), CRect(0, 0, kWidth, kHeight), "fDetailWaveformView",
                                    TWaveformInfo(kFrames, 44100, true, 0, kFrames, 1, 0, kFrames), data.overview,
                                    data.samples, data.slices, &data.handler));
        data.handler.fView = fView.get();
    }
    ~CBenchWindow() override { fView.reset(); }
    std::shared_ptr<CWaveformDetailView> fView;
};

struct CFixture
{
    CFixture()
    {
        // The glue's call scopes keep their exceptions here.
        NSCorvel::SetExceptionBodyStorage(&storage);
        setenv("SKARV_BACKEND", "headless", 1);
        NSSkarvUtils::BindSkarv();
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        NSViewsTest::RegisterViewPictures(); // the marker pictures
        NSTrasko::CreateDrawingEnvironment(&fetcher);
        data.samples.resize(size_t(kFrames) * 2);
        for (size_t i = 0; i < data.samples.size(); ++i)
            data.samples[i] = float(std::sin(double(i) * 0.0007) * std::sin(double(i) * 0.000001));
        const size_t blocks = (size_t(kFrames) + 255) / 256;
        data.overview.resize(blocks * 4);
        for (size_t b = 0; b < blocks; ++b)
            for (size_t c = 0; c < 2; ++c) {
                float low = 1, high = -1;
                for (size_t f = b * 256; f < std::min(size_t(kFrames), b * 256 + 256); ++f) {
                    low = std::min(low, data.samples[2 * f + c]);
                    high = std::max(high, data.samples[2 * f + c]);
                }
                data.overview[4 * b + 2 * c] = low;
                data.overview[4 * b + 2 * c + 1] = high;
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
        NSCorvel::SetExceptionBodyStorage(nullptr);
    }
    void Redraw()
    {
        NSTrasko::PushScreenCanvas(&tools);
        window->fView->Draw(&tools);
        NSTrasko::PopCanvas();
    }

    CThreadSafeExceptionBodyStorage storage;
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

} // namespace

BENCHMARK_MAIN();
