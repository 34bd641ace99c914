/*
 * Times drawing into a 1920 by 1080 surface in memory: fills, bitmap copies, lines, text measuring
 * and a redraw that mixes them. Each benchmark builds its own TWindow and input before the timed
 * loop, so only the drawing or measuring calls count. The input comes from fixed formulas, which
 * keeps runs comparable.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace NSBrokka;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The members are built in the order they are declared and lean on each other: the surface points
// into the pixels, the device context draws on the surface, and the canvas needs both the context
// and the library object. Moving one up would use another before it exists.
struct TWindow
{
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFF202020u);
    PixelSurface surface{pixels.data(), kWidth, kHeight, kWidth * 4};
    gdi::HDC dc = gdi::CreateDCOnSurface(surface);
    std::unique_ptr<IBrokka> brokka{NewBrokka("IBrokka", nullptr)};
    std::unique_ptr<ICanvas> canvas{brokka->CreateCanvasOnDeviceContext(&dc, nullptr)};
    // The canvas draws on the device context, so it is released before the context is deleted.
    // Left to the members' own destruction, it would go after.
    ~TWindow()
    {
        canvas.reset();
        gdi::DeleteDC(dc);
    }
    // A redraw region of four rectangles (the window's quarters, a pixel apart), as dirty areas often are.
    void ClipToQuarters()
    {
        gdi::TRegion region;
        for (const gdi::TRect& r :
             {gdi::TRect{0, 0, kWidth / 2 - 1, kHeight / 2 - 1}, gdi::TRect{kWidth / 2, 0, kWidth, kHeight / 2 - 1},
              gdi::TRect{0, kHeight / 2, kWidth / 2 - 1, kHeight},
              gdi::TRect{kWidth / 2, kHeight / 2, kWidth, kHeight}})
            region = gdi::CombineRegions(region, gdi::RegionFromRect(r), gdi::kRgnOr);
        gdi::SelectClipRgn(dc, &region);
    }
};

std::unique_ptr<IBitmap> MakeBitmap(IBrokka& brokka, int w, int h, bool alpha)
{
    TSize size{float(w), float(h)};
    std::unique_ptr<IBitmap> b(alpha ? brokka.CreateRGBABitmap(&size, nullptr)
                                     : brokka.Create32BitBitmap(&size, nullptr));
    std::unique_ptr<IPixelLock> lock(b->LockForWriting(nullptr));
    uint32_t* p = nullptr;
    lock->GetPixels32(&p);
    // The alpha byte steps by 37 modulo 256 and so runs through all 256 values, 0, 37, 74 and on,
    // while the colour stays the same. Blending thus meets clear, partial and opaque pixels.
    for (int i = 0; i < w * h; ++i)
        p[i] = (uint32_t((i * 37) & 0xFF) << 24) | 0x00336699u;
    // The lock is destroyed on return, before the caller can draw the bitmap.
    return b;
}

// Gives two points for each segment, the ends of a vertical line centred on y = 540. The half
// height runs from 5 to at most 305, so the lines stay inside the window. Callers pass half the
// number of points as the line count.
std::vector<TPoint> Waveform(int segments)
{
    std::vector<TPoint> points;
    for (int i = 0; i < segments; ++i) {
        const float x = float(i) * kWidth / float(segments);
        const float a = 300 * std::fabs(std::sin(float(i) * 0.05f)) + 5;
        points.push_back({x, 540 - a});
        points.push_back({x, 540 + a});
    }
    return points;
}

TFontRecord Font()
{
    // Zeroed first, because the copy below writes no terminator after the face name.
    TFontRecord f{};
    std::u16string_view face = u"Segoe UI";
    std::copy(face.begin(), face.end(), f.face);
    f.size = 12;
    return f;
}

// Opaque fills store pixels; translucent ones blend them.
void Fill(benchmark::State& state)
{
    TWindow w;
    TRect all{0, 0, kWidth, kHeight};
    TColor c{200, 100, 50, uint8_t(state.range(0))};
    for (auto _ : state)
        w.canvas->FillRects(&all, 1, &c);
    // Counts pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(Fill)->Arg(255)->Arg(100)->ArgName("alpha")->Unit(benchmark::kMillisecond);

void BlitFullWindow(benchmark::State& state)
{
    TWindow w;
    auto bitmap = MakeBitmap(*w.brokka, kWidth, kHeight, state.range(0) != 0);
    TPoint at{}, src{};
    TSize size{kWidth, kHeight};
    for (auto _ : state)
        w.brokka->DrawBitmapPart(w.canvas.get(), bitmap.get(), &at, &src, &size);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BlitFullWindow)->Arg(0)->Arg(1)->ArgName("alpha")->Unit(benchmark::kMillisecond);

void WaveformLines(benchmark::State& state)
{
    TWindow w;
    if (state.range(1))
        w.ClipToQuarters();
    const std::vector<TPoint> points = Waveform(int(state.range(0)));
    TColor c{80, 200, 120, 255};
    for (auto _ : state)
        w.canvas->DrawLines(points.data(), uint32_t(points.size() / 2), &c, 1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The last two runs differ only in the clip region, so comparing them shows what four clip
// rectangles cost.
BENCHMARK(WaveformLines)
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->ArgNames({"segments", "quarters"})
    ->Unit(benchmark::kMicrosecond);

void DiagonalLines(benchmark::State& state)
{
    TWindow w;
    if (state.range(0))
        w.ClipToQuarters();
    std::vector<TPoint> points;
    for (int i = 0; i < 3000; ++i) {
        points.push_back({float(i % kWidth), float((i * 7) % kHeight)});
        points.push_back({float((i * 13) % kWidth), float((i * 3) % kHeight)});
    }
    TColor c{255, 255, 255, 255};
    for (auto _ : state)
        w.canvas->DrawLines(points.data(), 3000, &c, 1);
}
BENCHMARK(DiagonalLines)->Arg(0)->Arg(1)->ArgName("quarters")->Unit(benchmark::kMillisecond);

void MeasureLabels(benchmark::State& state)
{
    TWindow w;
    const TFontRecord font = Font();
    ITextMeasurer* measurer = nullptr;
    w.brokka->GetTextMeasurer(&measurer);
    const char16_t* labels[] = {u"1.1.000", u"2.3.480", u"17.4.120", u"Bars:", u"120.00 BPM"};
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            TSize size;
            measurer->MeasureText(labels[i % 5], &font, &size);
            // Keeps the compiler from dropping a measurement whose result nobody reads.
            benchmark::DoNotOptimize(size);
        }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(MeasureLabels)->Unit(benchmark::kMicrosecond);

// A document window's worth: background, waveform, 50 markers, 100 ruler labels.
void FullRedraw(benchmark::State& state)
{
    TWindow w;
    const TFontRecord font = Font();
    const std::vector<TPoint> waveform = Waveform(3000);
    auto marker = MakeBitmap(*w.brokka, 12, 20, true);
    TRect all{0, 0, kWidth, kHeight};
    TColor background{30, 30, 30, 255}, wave{80, 200, 120, 255}, text{220, 220, 220, 255};
    for (auto _ : state) {
        // The opaque background covers the previous pass, so it has to come first, and every pass
        // then draws over the same picture.
        w.canvas->FillRects(&all, 1, &background);
        w.canvas->DrawLines(waveform.data(), uint32_t(waveform.size() / 2), &wave, 1);
        for (int i = 0; i < 50; ++i) {
            // The last marker starts at 49 * 38 = 1862 and ends at 1874, still inside the window.
            TPoint at{float(i * 38), 100}, src{};
            TSize size{12, 20};
            w.brokka->DrawBitmapPart(w.canvas.get(), marker.get(), &at, &src, &size);
        }
        // One call for each label, so the cost of 100 separate text calls is part of the result.
        for (int i = 0; i < 100; ++i) {
            TTextItem item{float(i * 19), 30, u"12.3"};
            w.canvas->DrawTextItems(&item, 1, &font, &text);
        }
    }
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
