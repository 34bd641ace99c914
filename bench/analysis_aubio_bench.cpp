// Tavorin's transient analysis next to aubio's onset detection (linked, as aubioonset runs it:
// the "default" method, 512-sample windows, 256-sample hops) on the same audio in one process.
// Both start from the same 16-bit stereo frames in memory: the analysis from the wave sample,
// aubio from the interleaved frames, which it mixes to mono a hop at a time as its sound-file
// source does. Counters are frames per second and what each side found.
//
//   analysis_aubio_bench --wav FILE [--sensitivity S] [benchmark flags]
#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include "StereoWav.h"

#include "base/ProcessStartUp.h"
#include "engine/CABCWaveSample.h"
#include "engine/CSliceSequence.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CInput
{
    uint32_t rate = 44100;
    int32_t frames = 0;
    std::vector<int16_t> pcm; // interleaved stereo
    std::unique_ptr<CABCWaveSample> sample;
    int sensitivity = 50;
};

CInput gInput;

bool ReadWav(const char* path)
{
    if (!ReadStereoWav(path, gInput.pcm, gInput.frames, gInput.rate))
        return false;
    gInput.sample.reset(CABCWaveSample::Create(gInput.rate, gInput.frames, true, 16));
    gInput.sample->WriteStereoInt16Run(0, gInput.frames, gInput.pcm.data());
    return true;
}

void SetRate(benchmark::State& state)
{
    state.counters["frames/s"] =
        benchmark::Counter(double(gInput.frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The analysis as the program runs it (a long sample in pieces at once, one a processor), or
// in one pass (state.range(0) == 1).
void TavorinAnalyse(benchmark::State& state)
{
    int32_t candidates = 0, active = 0;
    for (auto _ : state) {
        CSliceSequence sequence(gInput.sample.get());
        if (state.range(0) == 1) {
            sequence.AnalyzeInPieces(1);
            sequence.UpdateSliceLengths();
        } else {
            sequence.Reanalyze();
        }
        state.PauseTiming();
        sequence.SetSensitivity(gInput.sensitivity);
        candidates = sequence.GetSliceCount();
        active = 0;
        for (auto it = sequence.Begin(); it != sequence.End(); ++it)
            active += sequence.IsSliceActive(*it) ? 1 : 0;
        state.ResumeTiming();
    }
    SetRate(state);
    state.counters["candidates"] = candidates;
    state.counters["found"] = active;
}

void AubioOnset(benchmark::State& state)
{
    constexpr uint_t kWindow = 512, kHop = 256;
    int32_t onsets = 0;
    for (auto _ : state) {
        aubio_onset_t* onset = new_aubio_onset("default", kWindow, kHop, gInput.rate);
        fvec_t* in = new_fvec(kHop);
        fvec_t* out = new_fvec(1);
        onsets = 0;
        const int16_t* pcm = gInput.pcm.data();
        for (int32_t first = 0; first < gInput.frames; first += int32_t(kHop)) {
            const int32_t n = std::min(int32_t(kHop), gInput.frames - first);
            for (int32_t i = 0; i < n; ++i)
                in->data[i] = (float(pcm[2 * (first + i)]) + float(pcm[2 * (first + i) + 1])) * (0.5f / 32768.0f);
            for (uint_t i = uint_t(n); i < kHop; ++i)
                in->data[i] = 0.0f;
            aubio_onset_do(onset, in, out);
            onsets += out->data[0] != 0.0f ? 1 : 0;
        }
        del_fvec(out);
        del_fvec(in);
        del_aubio_onset(onset);
    }
    SetRate(state);
    state.counters["found"] = onsets;
}

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    std::vector<char*> rest{argv[0]};
    const char* wav = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc)
            wav = argv[++i];
        else if (std::strcmp(argv[i], "--sensitivity") == 0 && i + 1 < argc)
            gInput.sensitivity = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (!wav || !ReadWav(wav)) {
        std::fprintf(stderr, "analysis_aubio_bench: --wav needs a readable 16-bit stereo WAV\n");
        return 1;
    }
    // CPU time of the whole process, so that the analysis's other threads count.
    benchmark::RegisterBenchmark("TavorinAnalyse", TavorinAnalyse)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("TavorinOnePass", TavorinAnalyse)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("AubioOnset", AubioOnset)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
