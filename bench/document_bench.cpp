// Costs of the loop document: a document built from a sample (drawing copies, analysis, play
// list), a slice move committed as an undo step on long slice lists, one export-size
// recomputation, and the open of a file flooded with empty chunks.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/ProcessStartUp.h"
#include "document/CExportSizeCache.h"
#include "document/CSoundFileReader.h"
#include "document/CTavorinLengthyOperation.h"
#include "document/FileOpening.h"
#include "document/CTavorinDocument.h"
#include "document/commands/DocumentUndoableAK.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"
#include "engine/tests/SyntheticLoop.h"
#include "framework/CMemoryMedia.h"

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

// A file of a format chunk (or COMM), count empty chunks and two frames: what a hostile file
// makes the opening walk over. Arg 0 is a WAV file, 1 an AIFF file.
std::vector<uint8_t> ChunkFlood(bool aiff, int64_t count)
{
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t value, bool little) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (little ? 8 * i : 24 - 8 * i)));
    };
    auto id = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    id(aiff ? "FORM" : "RIFF");
    put32(0, !aiff);
    id(aiff ? "AIFF" : "WAVE");
    if (aiff) {
        id("COMM");
        put32(18, false);
        // One channel, two frames, 16 bits, 44100 Hz as an 80-bit number.
        bytes.insert(bytes.end(), {0, 1, 0, 0, 0, 2, 0, 16, 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    } else {
        id("fmt ");
        put32(16, true);
        bytes.insert(bytes.end(), {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0});
    }
    for (int64_t i = 0; i < count; ++i) {
        id("junk");
        put32(0, !aiff);
    }
    id(aiff ? "SSND" : "data");
    put32(aiff ? 12 : 4, !aiff);
    if (aiff)
        bytes.insert(bytes.end(), 8, 0);
    bytes.insert(bytes.end(), {0, 1, 0, 2});
    const uint32_t size = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = uint8_t(size >> (aiff ? 24 - 8 * i : 8 * i));
    return bytes;
}

// The whole open of a file of 4 M empty chunks (32 MB) from memory, as the program opens a file:
// telling its kind, the readability check, the frames, the document.
void BM_OpenChunkFlood(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ChunkFlood(state.range(0) == 1, int64_t{4} << 20);
    for (auto _ : state) {
        CTavorinLengthyOperation operation(u"Open", true);
        const NSTavorin::TOpenedFile opened = NSTavorin::OpenDocumentMedia(
            std::make_unique<NSTrasko::CMemoryMedia>(int64_t(bytes.size()), bytes.data()), u"Flood", operation);
        if (!opened.fDocument)
            state.SkipWithError("the file did not open");
    }
}
BENCHMARK(BM_OpenChunkFlood)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
