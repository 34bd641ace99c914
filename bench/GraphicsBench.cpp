// One redraw of a 1920 x 1080 window: a filled background, framed panels, a few thousand line
// segments, two hundred text runs and a few bitmaps. Drawn once through drawing contexts (as
// views draw) and once with the same calls straight on the pixel library's canvas; "ratio" is
// the first over the second. FullRedrawPresented draws it as a window's content view in a real
// window (the SDL2 back end, under Xvfb: xvfb-run -a -s "-screen 0 1920x1200x24"), each
// iteration a whole invalidation painted and put on the screen as the window library does it.
#include "gui/graphics/CVRAMBitmap.h"
#include "gui/graphics/CanvasStack.h"
#include "gui/graphics/DrawContext.h"
#include "gui/graphics/Fonts.h"
#include "gui/graphics/Frames.h"
#include "gui/graphics/PixelLibrary.h"

#include "platform/skarv/tests/SkarvTestKit.h"
#include "platform/skarv/tests/SurfaceDrawTools.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace NSTrasko;

namespace {

// The scene's coordinates, the in-memory surface and the real window share this size. The grids of
// panels, text and bitmaps use fixed steps that fit 1920 x 1080, so a new size needs new steps
// too.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSegments = 3000;
constexpr int kTextRuns = 200;
// This fills Panel's grid of 8 columns and 3 rows exactly. A 25th panel, i = 24, would start at y
// = 3 * 360 + 4 = 1084, below the window.
constexpr int kPanels = 24;
constexpr int kBitmaps = 6;

// All input is built here, before a timed loop starts, so the loops measure drawing and not the
// making of strings and bitmaps. Both ways of drawing read the same const scene.
struct CScene
{
    CScene()
    {
        for (int i = 0; i < kSegments; ++i) {
            // The segments start 1920 / 3000 = 0.64 pixels apart and lean 0.6 to the right, so
            // together they cover the width like a dense waveform. The half height a runs from 5
            // to 305 around the middle line, y = 540.
            const float x = float(i) * kWidth / float(kSegments);
            const float a = 300 * std::fabs(std::sin(float(i) * 0.05f)) + 5;
            // Two points in a row make one segment, so the vector ends with 6000 points. DrawRaw
            // relies on this pairing when it halves the size.
            segments.push_back({x, 540 - a});
            segments.push_back({x + 0.6f, 540 + a});
        }
        for (int i = 0; i < kTextRuns; ++i)
            labels.push_back(u"Slice " + std::u16string(1, char16_t(u'A' + i % 26)) + u" " +
                             std::u16string(1, char16_t(u'0' + i % 10)) + u".1.240");
        for (int i = 0; i < kBitmaps; ++i) {
            // Even indexes get a 160 x 120 bitmap from Create32 and odd ones a 64 x 64 bitmap from
            // CreateRGBA, three of each, so both kinds are drawn.
            bitmaps.push_back(i % 2 ? CVRAMBitmap::CreateRGBA(64, 64) : CVRAMBitmap::Create32(160, 120));
            CLockedVRAMPixels pixels(*bitmaps.back());
            const CBitmapInfo& info = pixels.GetInfo();
            // The top byte is a ramp over x that starts again every 64 columns, since x = 64 gives
            // 256, which the shift drops. The next byte reaches at most 119 * 2 = 238, so it does
            // not spill into the top one.
            for (uint32_t y = 0; y < info.fHeight; ++y)
                for (uint32_t x = 0; x < info.fWidth; ++x)
                    pixels.GetRow32(y)[x] = (uint32_t(x * 4) << 24) | (y * 2 << 16) | 0x4080;
        }
    }

    std::vector<CPoint> segments;
    std::vector<std::u16string> labels;
    std::vector<std::unique_ptr<CVRAMBitmap>> bitmaps;
    CFontSpec font{u"Segoe UI", 12};
    const CColor background{212, 208, 200, 255}, wave{40, 120, 60, 255}, ink{0, 0, 0, 255}, frame{119, 119, 119, 255};
};

// Cells are 240 x 360 with a margin of 4 on each side. The integer division gives the row before
// the conversion to float: i = 9 is column 1, row 1, so the rectangle runs from (244, 364) to
// (476, 716).
CRect Panel(int i)
{
    const float x = float(i % 8) * 240 + 4, y = float(i / 8) * 360 + 4;
    return CRect(x, y, x + 232, y + 352);
}

// The background goes first because it would cover everything else. DrawRaw must keep the same
// shapes, places and order, or the ratio compares different work; change the two together.
void DrawThroughContexts(CDrawContext& context, const CScene& scene)
{
    context.FillRect(CRect(0, 0, kWidth, kHeight), scene.background);
    for (int i = 0; i < kPanels; ++i)
        FrameRect(context, Panel(i), scene.frame, 2);
    context.DrawLines(scene.segments, scene.wave, 1);
    // Ten columns and twenty rows: the last run, i = 199, starts at x = 9 * 190 + 8 = 1718 and y =
    // 19 * 52 + 20 = 1008.
    for (int i = 0; i < kTextRuns; ++i)
        context.DrawTextAt(float(i % 10) * 190 + 8, float(i / 10) * 52 + 20, scene.labels[size_t(i)], scene.font,
                           scene.ink);
    for (int i = 0; i < kBitmaps; ++i)
        context.DrawImage(float(i) * 300 + 20, 700, *scene.bitmaps[size_t(i)]);
}

// The same calls on the library's canvas.
void DrawRaw(NSBrokka::IBrokka& brokka, NSBrokka::ICanvas& canvas, const CScene& scene)
{
    const NSBrokka::TRect all{0, 0, kWidth, kHeight};
    // The colours are converted once per redraw, not once per call, so the conversion hardly
    // counts in the raw time.
    const NSBrokka::TColor background = ToLibraryColour(scene.background), wave = ToLibraryColour(scene.wave),
                           ink = ToLibraryColour(scene.ink), frame = ToLibraryColour(scene.frame);
    canvas.FillRects(&all, 1, &background);
    for (int i = 0; i < kPanels; ++i) {
        const CRect r = Panel(i);
        // The top and bottom bands take the full width and the side bands stop 2 short of each
        // end, so no corner is painted twice. For Panel(0), from (4, 4) to (236, 356), the side
        // bands run from y = 6 to 354.
        const NSBrokka::TRect bands[4] = {{r.left, r.top, r.right, r.top + 2},
                                          {r.left, r.bottom - 2, r.right, r.bottom},
                                          {r.left, r.top + 2, r.left + 2, r.bottom - 2},
                                          {r.right - 2, r.top + 2, r.right, r.bottom - 2}};
        for (const NSBrokka::TRect& band : bands)
            canvas.FillRects(&band, 1, &frame);
    }
    // The cast needs CPoint and TPoint to have the same memory layout. The count is in segments,
    // not points: 6000 points give 3000.
    canvas.DrawLines(reinterpret_cast<const NSBrokka::TPoint*>(scene.segments.data()),
                     uint32_t(scene.segments.size() / 2), &wave, 1);
    for (int i = 0; i < kTextRuns; ++i) {
        const NSBrokka::TTextItem item{float(i % 10) * 190 + 8, float(i / 10) * 52 + 20,
                                       scene.labels[size_t(i)].c_str()};
        canvas.DrawTextItems(&item, 1, scene.font.GetLibraryFont(), &ink);
    }
    for (int i = 0; i < kBitmaps; ++i) {
        const CBitmapInfo& info = scene.bitmaps[size_t(i)]->GetInfo();
        // The part starts at the bitmap's origin and has its full size, so the whole bitmap is
        // drawn.
        const NSBrokka::TPoint at{float(i) * 300 + 20, 700}, source{0, 0};
        const NSBrokka::TSize size{float(info.fWidth), float(info.fHeight)};
        brokka.DrawBitmapPart(&canvas, scene.bitmaps[size_t(i)]->GetBrokkaBitmap(), &at, &source, &size);
    }
}

// A window in memory. The member order matters: the surface points into pixels, dc is made on the
// surface and tools take dc, and members are initialised in the order they are declared.
struct CWindow
{
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFF000000u);
    // The last value is the length of a row in bytes, 1920 * 4 = 7680.
    PixelSurface surface{pixels.data(), kWidth, kHeight, kWidth * 4};
    gdi::HDC dc = gdi::CreateDCOnSurface(surface);
    NSSkarvTest::CContextDrawTools tools{dc, {{0, 0, kWidth, kHeight}}};
    ~CWindow() { gdi::DeleteDC(dc); }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A redraw as the window library runs it: the begin-draw push, a view's context, the pop.
void FullRedrawThroughContexts(benchmark::State& state)
{
    const CScene scene;
    CWindow window;
    for (auto _ : state) {
        // The push comes before the context is made, and the inner block destroys the context
        // before PopCanvas takes the canvas away.
        PushScreenCanvas(&window.tools);
        {
            CDrawContext context(&window.tools);
            DrawThroughContexts(context, scene);
        }
        PopCanvas();
    }
}
BENCHMARK(FullRedrawThroughContexts)->Unit(benchmark::kMillisecond);

void FullRedrawRaw(benchmark::State& state)
{
    const CScene scene;
    CWindow window;
    NSBrokka::IBrokka& brokka = GetBrokka();
    // The canvas is declared after the window, so it is destroyed first, while the device context
    // still exists. It is made once and reused, whereas the other way makes a new drawing context
    // in each iteration.
    std::unique_ptr<NSBrokka::ICanvas> canvas(brokka.CreateCanvasOnDeviceContext(&window.dc, nullptr));
    for (auto _ : state)
        DrawRaw(brokka, *canvas, scene);
}
BENCHMARK(FullRedrawRaw)->Unit(benchmark::kMillisecond);

// Both, interleaved, so the ratio is not skewed by a change of load between two runs.
void Overhead(benchmark::State& state)
{
    const CScene scene;
    CWindow window;
    NSBrokka::IBrokka& brokka = GetBrokka();
    std::unique_ptr<NSBrokka::ICanvas> canvas(brokka.CreateCanvasOnDeviceContext(&window.dc, nullptr));
    double contexts = 0, raw = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PushScreenCanvas(&window.tools);
        {
            CDrawContext context(&window.tools);
            DrawThroughContexts(context, scene);
        }
        PopCanvas();
        // One time stamp ends the first half and starts the second, so no work falls between the
        // two sums.
        const auto middle = std::chrono::steady_clock::now();
        DrawRaw(brokka, *canvas, scene);
        const auto end = std::chrono::steady_clock::now();
        contexts += Seconds(middle - start);
        raw += Seconds(end - middle);
    }
    state.counters["contexts_ms"] = 1000 * contexts / double(state.iterations());
    state.counters["raw_ms"] = 1000 * raw / double(state.iterations());
    // The ratio is taken from the total times, not averaged over iterations: 30 ms against 24 ms
    // gives 1.25. The time the benchmark library reports itself covers both halves.
    state.counters["ratio"] = contexts / raw;
}
BENCHMARK(Overhead)->Unit(benchmark::kMillisecond);

// A content view that draws the scene through drawing contexts, as the program's views draw.
class CSceneView final : public NSSkarv::IViewBehavior
{
public:
    // Only a reference is kept, so the scene must outlive the view.
    explicit CSceneView(const CScene& scene) : fScene(scene) {}
    uint32_t Draw(NSSkarv::IDrawTools* tools) override
    {
        PushScreenCanvas(tools);
        {
            CDrawContext context(tools);
            DrawThroughContexts(context, fScene);
        }
        PopCanvas();
        // Counted once the canvas is popped; FullRedrawPresented compares this with its
        // iterations.
        ++fDraws;
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t DrawOverlay(NSSkarv::IDrawTools*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t Moved(int32_t, int32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t EnabledChanged(uint32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t FocusChanged(uint32_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t MouseEvent(const NSSkarv::TMouseEvent*, uint32_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t GetMouseRects(NSSkarv::IRectsGetter*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t MouseWheel(const NSSkarv::TWheelEvent*, uint32_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t MouseMoved(const NSSkarv::TMouseMotionEvent*, uint32_t, uint32_t*) override
    {
        return NSSkarv::kSkarvSuccess;
    }
    uint32_t MouseOverChanged(uint32_t) override { return NSSkarv::kSkarvSuccess; }
    NSSkarv::ICursor* GetCursor(const NSSkarv::TMouseMotionEvent*, uint32_t, uint32_t*, uint32_t* result) override
    {
        *result = NSSkarv::kSkarvSuccess;
        return nullptr;
    }
    uint32_t HandleKey(const NSSkarv::TKeyEvent*, uint32_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t OnNotice(uint64_t) override { return NSSkarv::kSkarvSuccess; }
    uint32_t HandleCommand(const NSSkarv::TCommandEvent*, uint32_t*) override { return NSSkarv::kSkarvSuccess; }
    uint32_t GetNativeControl(uint64_t*) override { return NSSkarv::kSkarvSuccess; }

    const CScene& fScene;
    int64_t fDraws{0};
};

void FullRedrawPresented(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    uint32_t result = 0;
    auto* skarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/sdl", &result));
    if (!skarv) {
        state.SkipWithError("SDL video did not start");
        return;
    }
    {
        // This block closes before skarv->Delete, so the document, the log and the scene go while
        // the window library still exists. The scene is declared first and so is destroyed last,
        // after the document whose view refers to it.
        const CScene scene;
        NSSkarvTest::CLog log;
        CSceneView* view = nullptr;
        NSSkarvTest::CMadeDocument document = NSSkarvTest::MakeDocumentWindow(
            skarv, log, "bench", kWidth, kHeight, [&](NSSkarvTest::CMadeDocument& made) {
                // The creator lives on the lambda's stack. It returns the new view to CreateView
                // and also keeps the pointer in fMade, which is how the benchmark gets at the draw
                // counter.
                struct CCreator final : NSSkarv::IViewCreator
                {
                    const CScene* fScene;
                    CSceneView* fMade{nullptr};
                    NSSkarv::IViewBehavior* CreateBehavior(NSSkarv::IView*, uint32_t* created) override
                    {
                        fMade = NSSkarvTest::NewOwned<CSceneView>(*fScene);
                        *created = NSSkarv::kSkarvSuccess;
                        return fMade;
                    }
                } creator;
                creator.fScene = &scene;
                // Starting from an error value means that a CreateView that leaves it untouched
                // counts as a failure.
                uint32_t created = NSSkarv::kSkarvLogicError;
                NSSkarv::IView* madeView = skarv->CreateView(&creator, made.fContent, "scene", &created);
                if (madeView && created == NSSkarv::kSkarvSuccess) {
                    // The state is read first and only the frame replaced, so the other fields
                    // keep their values.
                    NSSkarv::TViewState viewState{};
                    madeView->GetState(&viewState);
                    viewState.fFrame = {0, 0, kWidth, kHeight};
                    madeView->SetState(&viewState);
                    view = creator.fMade;
                }
            });
        if (!document.fWindow || !view) {
            state.SkipWithError("the window or its view could not be made");
        } else {
            // Events left over from making the window are handled here, before the counter is
            // read, so draws they cause are not taken for iterations.
            for (int i = 0; i < 10; ++i)
                skarv->PumpEvents();
            const int64_t before = view->fDraws;
            for (auto _ : state) {
                skarv->InvalidateRect(document.fContent, {0, 0, kWidth, kHeight});
                skarv->PumpEvents();
            }
            // Every iteration must have drawn the scene and put it on the screen.
            if (view->fDraws - before != int64_t(state.iterations()))
                state.SkipWithError("a redraw did not happen");
            document.fKind->Close();
            skarv->PumpEvents();
        }
    }
    // Reached as well when the window could not be made, since that branch sets the error without
    // returning.
    skarv->Delete(1);
}
BENCHMARK(FullRedrawPresented)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
