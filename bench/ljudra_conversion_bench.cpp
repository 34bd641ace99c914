// Sample conversions of the audio library: samples per second for each ASIO sample type in
// both directions, and the interleaving of a stereo pair for the MME driver.
#include "libs/ljudra/SampleConversion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the converters on one block of 4096 frames in memory, with the sine made by Signal
// prepared before each timed loop. To get valid input for its type, ASIOToFloat first converts
// that sine in the other direction. SampleTypes gives both directions the same list of type codes,
// so their figures can be set side by side.
constexpr uint32_t kFrames = 4096;

std::vector<float> Signal()
{
    std::vector<float> signal(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        signal[i] = 1.1f * std::sin(0.01f * static_cast<float>(i)); // overloads a little
    }
    return signal;
}

void FloatToASIO(benchmark::State& state)
{
    const auto type = static_cast<uint32_t>(state.range(0));
    const std::vector<float> source = Signal();
    // Four bytes per sample is room for types of up to 32 bits; narrower ones leave the rest
    // unused.
    std::vector<uint8_t> target(kFrames * 4);
    for (auto _ : state) {
        NSTrasko::ConvertFloatToASIO(source.data(), target.data(), type, kFrames);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void ASIOToFloat(benchmark::State& state)
{
    const auto type = static_cast<uint32_t>(state.range(0));
    const std::vector<float> signal = Signal();
    std::vector<uint8_t> source(kFrames * 4);
    NSTrasko::ConvertFloatToASIO(signal.data(), source.data(), type, kFrames);
    std::vector<float> target(kFrames);
    for (auto _ : state) {
        NSTrasko::ConvertASIOToFloat(source.data(), type, target.data(), kFrames);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}

void FloatPairToInterleavedInt16(benchmark::State& state)
{
    const std::vector<float> left = Signal();
    const std::vector<float> right = Signal();
    std::vector<int16_t> target(kFrames * 2);
    for (auto _ : state) {
        NSTrasko::FloatPairToInterleavedInt16(left.data(), right.data(), target.data(), kFrames);
        benchmark::DoNotOptimize(target.data());
    }
    // Items are single samples, so a stereo frame counts twice: 8192 per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames * 2);
}

void SampleTypes(benchmark::internal::Benchmark* b)
{
    // A type added here must fit the four bytes per sample that both benchmarks set aside.
    for (int type : {0, 1, 2, 8, 11, 16, 17, 18, 19, 24, 27}) {
        b->Arg(type);
    }
}

} // namespace

BENCHMARK(FloatToASIO)->Apply(SampleTypes);
BENCHMARK(ASIOToFloat)->Apply(SampleTypes);
BENCHMARK(FloatPairToInterleavedInt16);

BENCHMARK_MAIN();
