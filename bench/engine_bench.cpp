// engine_bench [--raw FILE --rate HZ --channels N] [--analyze-seconds FILE ...] [benchmark flags]
//
// Without a file: analysis and offline render of a synthetic 4-bar stereo drum loop at 44.1 kHz.
// With --raw: the analysis also runs on that file (signed 16-bit little-endian PCM).
// With --analyze-seconds: analyses the raw file once, prints the CPU seconds, the candidate
// slices and the slices active at --sensitivity (default 50), and exits (the CPU side of
// bench/compare-onsets.sh). --write-loop FILE writes the synthetic loop as raw PCM and exits.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ProcessStartUp.h"
#include "engine/CABCWaveSample.h"
#include "engine/CExporter.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/tests/SyntheticLoop.h"

namespace {

// Reads in pieces straight into the sample: memory stays at the sample's own size.
std::unique_ptr<CABCWaveSample> ReadRaw(const std::string& path, uint32_t rate, int channels)
{
    // Refusing other counts here also keeps the frame size below from being zero when the file
    // size is divided by it.
    if (channels < 1 || channels > 2)
        return nullptr;
    // The deleter closes the file on each return path; when fopen fails the pointer is null and
    // fclose is not called.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat info = {};
    if (!in || fstat(fileno(in.get()), &info) != 0)
        return nullptr;
    // A frame is 2 bytes per channel, and the division drops an incomplete last frame: 10 bytes of
    // stereo give 10 / 4 = 2 frames.
    const int64_t frames64 = static_cast<int64_t>(info.st_size) / (2 * channels);
    // Frame positions are 32-bit, so a longer file is refused before the cast could cut its count
    // short.
    if (frames64 > INT32_MAX)
        return nullptr;
    const int32_t frames = static_cast<int32_t>(frames64);
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(rate, frames, channels == 2, 16));
    constexpr int32_t kPiece = 1 << 16;
    std::vector<int16_t> values(static_cast<size_t>(kPiece) * channels);
    // The last piece takes what is left: 100000 frames are read as 65536 and then 34464. An empty
    // file skips the loop.
    for (int32_t first = 0; first < frames; first += kPiece) {
        const int32_t count = std::min(kPiece, frames - first);
        // fread counts whole frames here, so a smaller result means the file ended early or the
        // read failed, and the part-filled sample is dropped.
        if (std::fread(values.data(), 2 * static_cast<size_t>(channels), static_cast<size_t>(count), in.get()) !=
            static_cast<size_t>(count))
            return nullptr;
        if (channels == 2)
            sample->WriteStereoInt16Run(first, count, values.data());
        else
            sample->WriteInt16Run(first, count, values.data(), 1);
    }
    return sample;
}

// Writes the interleaved values without a header, in the layout ReadRaw takes for two channels;
// the result becomes the exit status of main.
int WriteLoop(const std::string& path)
{
    CSyntheticLoop loop = MakeDrumLoop(4);
    const int32_t frames = loop.sample->GetFrameCount();
    std::vector<int16_t> values(static_cast<size_t>(frames) * 2);
    loop.sample->ReadStereoInt16Run(0, frames, values.data());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 2));
    return out.good() ? 0 : 1;
}

// CPU time used by the whole process, all threads together and without time spent waiting;
// subtract two readings to time a piece of work.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Makes a new sequence in each iteration, so that no pass can reuse the slices of the one before.
// The cast is there because the constructor takes a pointer to a non-const sample.
void Analyse(benchmark::State& state, const CABCWaveSample& sample)
{
    for (auto _ : state) {
        CSliceSequence sequence(const_cast<CABCWaveSample*>(&sample));
        sequence.Reanalyze();
        benchmark::DoNotOptimize(sequence.GetSliceCount());
    }
    // Totals over all iterations, which kIsRate then divides by the elapsed time: an 8-second
    // sample analysed 100 times in 2 seconds gives an x_realtime of 800 / 2 = 400.
    const double frames = static_cast<double>(sample.GetFrameCount()) * state.iterations();
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Seconds of audio analysed per second: 1000 / x_realtime is the CPU ms per second of audio.
    state.counters["x_realtime"] = benchmark::Counter(frames / sample.GetSampleRate(), benchmark::Counter::kIsRate);
}

void BM_AnalyseDrumLoop(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count.
    static CSyntheticLoop loop = MakeDrumLoop(4);
    Analyse(state, *loop.sample);
}
BENCHMARK(BM_AnalyseDrumLoop)->Unit(benchmark::kMicrosecond);

void BM_OfflineRenderWithEffects(benchmark::State& state)
{
    static CSyntheticLoop loop = MakeDrumLoop(4);
    // Points into the loop's sample, so it must stay declared after the loop: statics are
    // destroyed in reverse order.
    static CSliceSequence sequence = [] {
        CSliceSequence s(loop.sample.get());
        s.Reanalyze();
        s.SetSensitivity(60);
        return s;
    }();
    CTavorinSequencer sequencer(loop.sample.get());
    sequencer.SetBars(4);
    sequencer.SetSliceSequence(&sequence);
    sequencer.SetTempo(sequencer.CalcLoopTempo() * 3 / 4);
    sequencer.SetEnvelopeEnabled(true);
    sequencer.SetEnvelopeDecay(600);
    sequencer.SetTransientShaperEnabled(true);
    sequencer.SetEqualizerEnabled(true);
    sequencer.SetEqualizerLowGain(6000);
    sequencer.SetEqualizerHighGain(-3000);
    sequencer.SetEqualizerLowCut(40);
    sequencer.SetEqualizerHighCut(16000);
    CExporter exporter(sequencer, false, true);
    int64_t frames = 0;
    for (auto _ : state) {
        // The caller owns the rendered sample; freeing it at the end of the iteration is part of
        // the measured time.
        std::unique_ptr<CABCWaveSample> rendered(exporter.RenderItem(0));
        frames += rendered->GetFrameCount();
    }
    // Counts the seconds of audio rendered, not those of the source loop. The frames are already
    // summed over the iterations, so there is no further factor.
    const double audioSeconds = static_cast<double>(frames) / exporter.GetSampleRate();
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineRenderWithEffects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    std::string raw, once, writeLoop;
    uint32_t rate = 44100;
    int channels = 2;
    int sensitivity = 50;
    // Collects what the loop below does not recognise, for the benchmark library, which expects
    // the program name first. An option of ours given last without its value ends up here too.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--raw" && hasValue)
            raw = argv[++i];
        else if (arg == "--analyze-seconds" && hasValue)
            once = argv[++i];
        else if (arg == "--write-loop" && hasValue)
            writeLoop = argv[++i];
        else if (arg == "--rate" && hasValue)
            rate = static_cast<uint32_t>(std::stoul(argv[++i]));
        else if (arg == "--sensitivity" && hasValue)
            sensitivity = std::stoi(argv[++i]);
        else if (arg == "--channels" && hasValue)
            channels = std::stoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (!writeLoop.empty())
        return WriteLoop(writeLoop);
    if (!once.empty()) {
        std::unique_ptr<CABCWaveSample> sample = ReadRaw(once, rate, channels);
        if (!sample) {
            std::fprintf(stderr, "cannot read %s\n", once.c_str());
            return 1;
        }
        // The clock starts after the file is read and stops before the sensitivity is set, so that
        // neither counts as analysis.
        const double t0 = CpuSeconds();
        CSliceSequence sequence(sample.get());
        sequence.Reanalyze();
        const double seconds = CpuSeconds() - t0;
        sequence.SetSensitivity(sensitivity);
        int active = 0;
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            active += sequence.IsSliceActive(*it) ? 1 : 0;
        // One line with the seconds, the candidate slices and the active ones, such as "0.012000
        // 40 17".
        std::printf("%.6f %d %d\n", seconds, sequence.GetSliceCount(), active);
        return 0;
    }
    // Static storage lets the lambda below use the sample without a capture and keeps it alive
    // while the benchmarks run.
    static std::unique_ptr<CABCWaveSample> file;
    if (!raw.empty()) {
        file = ReadRaw(raw, rate, channels);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", raw.c_str());
            return 1;
        }
        benchmark::RegisterBenchmark("BM_AnalyseFile", [](benchmark::State& state) {
            Analyse(state, *file);
        })->Unit(benchmark::kMillisecond);
    }
    // Initialize takes out the flags it knows and lowers the count to match, so it needs a
    // variable of its own.
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
