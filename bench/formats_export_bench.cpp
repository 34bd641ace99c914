// A per-slice WAV export of a made-up drum loop, from the sequencer to the files on the disk
// (every item rendered, written as a safe file, the disk flushed at the end), into an empty
// folder on the disk TMPDIR names. Arguments: the slice count; twice the slices should take
// about twice the time. Counters: slices per second. bench/compare-sox-export.sh times the
// whole process next to sox.
#include <benchmark/benchmark.h>

#include "bench/BenchFolder.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"
#include "base/ProcessStartUp.h"
#include "base/TextConversion.h"
#include "engine/CDSPTables.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/tests/SyntheticLoop.h"
#include "formats/export/CFileExporter.h"
#include "formats/export/ExportFileTypes.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSlicesPerBar = 7; // of the made-up loop at the sensitivity below

struct CLoop
{
    explicit CLoop(int32_t bars)
        : loop(MakeDrumLoop(bars, 44100, true, 120.0, 16)), sequence(loop.sample.get()), sequencer(loop.sample.get())
    {
        sequence.SetSensitivity(99);
        for (int32_t onset : loop.onsets)
            sequence.InsertSlice(CSlice(onset, 32767));
        sequence.UpdateSliceLengths();
        sequencer.SetBars(uint32_t(bars));
        sequencer.SetSliceSequence(&sequence);
        sequencer.SetTempo(sequencer.CalcLoopTempo());
    }
    CSyntheticLoop loop;
    CSliceSequence sequence;
    CTavorinSequencer sequencer;
};

const CLoop& Loop(int32_t bars)
{
    // Made first so that it goes last: the loops' samplers give their tables back as they go.
    [[maybe_unused]] static const CDSPTablesCache& tables = CDSPTablesCache::Instance();
    static std::map<int32_t, std::unique_ptr<CLoop>> cache;
    std::unique_ptr<CLoop>& loop = cache[bars];
    if (!loop)
        loop = std::make_unique<CLoop>(bars);
    return *loop;
}

void PerSliceExport(benchmark::State& state)
{
    const CLoop& loop = Loop(int32_t(state.range(0)) / kSlicesPerBar);
    // A folder in the run's own one, made afresh for each export.
    const CBenchFolder run("export-bench");
    const fs::path folder = run.Slashed() + "export";
    int32_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        const NSArkelSupport::TDirSpecPtr dir =
            NSArkelSupport::CreateDirSpecFromWinPath(NSTextPackage::UTF8ToUnicode(folder.string() + "/"));
        const std::unique_ptr<CExporter> exporter = std::make_unique<CExporter>(loop.sequencer, true, true);
        items = exporter->GetItemCount();
        state.ResumeTiming();
        NSTavorin::CFileExporter(*exporter).Export(NSArkelSupport::CRobustFileSpec(dir.get(), u"Drums.wav"),
                                                   NSTavorin::kWAVFileType, 44100, 16, false);
    }
    if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != items)
        state.SkipWithError("not every slice was written");
    fs::remove_all(folder);
    state.counters["slices"] = double(items);
    state.counters["slices/s"] =
        benchmark::Counter(double(items) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(PerSliceExport)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
