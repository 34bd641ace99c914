// Costs of the loop document: a document built from a sample (drawing copies, analysis, play
// list), a slice move committed as an undo step on long slice lists, and one export-size
// recomputation.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"
#include "document/CExportSizeCache.h"
#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/tests/SyntheticLoop.h"

namespace {

using NSTavorin::CTavorinDocument;

std::unique_ptr<CABCWaveSample> LoopSample(int32_t bars)
{
    CSyntheticLoop loop = MakeDrumLoop(bars);
    loop.sample->SetLoop(2, 0, static_cast<uint32_t>(loop.sample->GetFrameCount()));
    return std::move(loop.sample);
}

// A document over a loop of 64 bars (about two minutes) whose slice list holds n locked slices.
std::unique_ptr<CTavorinDocument> DocumentWithSlices(int32_t count)
{
    auto sample = LoopSample(64);
    auto document = std::make_unique<CTavorinDocument>(sample, u"Bench.wav", false);
    auto sequence = std::make_unique<CSliceSequence>(document->GetWaveSample());
    const int32_t step = document->GetWaveSample()->GetFrameCount() / count;
    for (int32_t i = 0; i < count; ++i)
        sequence->InsertSlice(CSlice(i * step, 20000, CSlice::kLocked));
    sequence->SetSensitivity(50);
    document->SwapSliceSequence(sequence);
    return document;
}

void BM_OpenDocumentWithAnalysis(benchmark::State& state)
{
    const std::unique_ptr<CABCWaveSample> master = LoopSample(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::CreateCopy(*master));
        state.ResumeTiming();
        CTavorinDocument document(sample, u"Bench.wav", false);
        benchmark::DoNotOptimize(document.GetSliceSequence()->GetSliceCount());
    }
    const double seconds = static_cast<double>(master->GetFrameCount()) / master->GetSampleRate();
    state.counters["x_realtime"] = benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenDocumentWithAnalysis)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_MoveSliceStep(benchmark::State& state)
{
    const std::unique_ptr<CTavorinDocument> document = DocumentWithSlices(static_cast<int32_t>(state.range(0)));
    const CSliceSequence& first = *document->GetSliceSequence();
    int32_t frame = (first.Begin() + first.GetSliceCount() / 2)->GetPosition();
    for (auto _ : state) {
        // A drag of 50 moves: every move commits (and swaps the sequence in) and joins the step.
        const CSliceSequence& sequence = *document->GetSliceSequence();
        CSliceSequence::const_iterator current;
        sequence.FindSliceAt(frame, current);
        NSTavorin::NSDocumentUndoableAK::MoveSlice(*document, *current, frame + 1);
        if (++frame % 50 == 0)
            document->StopUndoMerging();
    }
    state.counters["commits/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MoveSliceStep)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ExportSizeRecompute(benchmark::State& state)
{
    const std::unique_ptr<CTavorinDocument> document = DocumentWithSlices(static_cast<int32_t>(state.range(0)));
    NSTavorin::CExportSizeCache& cache = document->GetExportSizeCache();
    for (auto _ : state) {
        cache.MarkDirty();
        benchmark::DoNotOptimize(cache.GetSampleCount());
    }
}
BENCHMARK(BM_ExportSizeRecompute)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<NSCorvel::IExceptionBodyStorage> storage(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
    NSCorvel::SetExceptionBodyStorage(storage.get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
