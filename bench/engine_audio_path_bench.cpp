// engine_audio_path_bench: the program's render chain as the driver's thread runs it (client
// callback, audio renderer, wave player, sequencer with preview, envelope, transient shaper and
// equalizer) over a synthetic 4-bar drum loop at 44.1 kHz. Reports the CPU time of one 64-frame
// block as a share of the block's duration (block_share_%); the aim is below 2 %.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "base/ProcessStartUp.h"
#include "bindings/ljudra/CClient.h"
#include "engine/CAudioRenderer.h"
#include "engine/CSliceSequence.h"
#include "engine/CTavorinSequencer.h"
#include "engine/CWavePlayer.h"
#include "engine/tests/SyntheticLoop.h"

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void RenderChain(benchmark::State& state)
{
    const uint32_t hostFrames = static_cast<uint32_t>(state.range(0));
    CSyntheticLoop drums = MakeDrumLoop(4);
    CSliceSequence sequence(drums.sample.get());
    sequence.Reanalyze();
    sequence.SetSensitivity(60);
    CTavorinSequencer sequencer(drums.sample.get());
    sequencer.SetBars(4);
    sequencer.SetPreviewEnabled(true);
    sequencer.SetTempo(141000);
    sequencer.SetPitch(200);
    sequencer.SetEqualizerEnabled(true);
    sequencer.SetTransientShaperEnabled(true);
    sequencer.SetSliceSequence(&sequence);
    sequencer.PlayLoop();
    NSTavorin::CWavePlayer::GetInstance().PlaySequencer(&sequencer, nullptr);
    NSTavorin::CAudioRenderer renderer;
    renderer.SetEnabled(true);
    // The library calls the client, which calls the renderer.
    NSLjudraUtils::CClient client(&renderer);

    std::vector<float> left(hostFrames), right(hostFrames);
    float* outputs[2] = {left.data(), right.data()};
    const double start = ThreadCpuSeconds();
    int64_t frames = 0;
    for (auto _ : state) {
        client.Render(nullptr, hostFrames, nullptr, 0, nullptr, outputs, 2, nullptr);
        benchmark::DoNotOptimize(left.data());
        frames += hostFrames;
    }
    const double seconds = ThreadCpuSeconds() - start;
    const double blocks = static_cast<double>(frames) / 64.0;
    const double blockSeconds = 64.0 / 44100.0;
    state.counters["block_share_%"] = blocks > 0 ? 100.0 * (seconds / blocks) / blockSeconds : 0.0;
    state.counters["us_per_block"] = blocks > 0 ? 1e6 * seconds / blocks : 0.0;
    state.SetItemsProcessed(frames);
    NSTavorin::CWavePlayer::DestroyInstance();
}
BENCHMARK(RenderChain)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
