// KOBA throughput on 30 seconds of a made-up drum loop (kick, snare, hats, noise floor) at
// 44.1 kHz: decoding with the fast decoder from memory into an interleaved block buffer, as
// the loop-file reader does, and compressing a wave sample. Counters are frames per second.
//
// formats_koba_bench --write-wav <path> writes the 16-bit stereo material as a WAV file and
// exits, so that other decoders can be timed on the same audio (bench/compare-flac.sh).
#include <benchmark/benchmark.h>

#include "base/ProcessStartUp.h"

#include "formats/koba/COptimizedKOBADecompressor.h"
#include "formats/koba/KOBACompressWaveSample.h"
#include "formats/koba/KOBAChannelState.h"
#include "formats/tests/TestMaterial.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// Each benchmark asks Material for one combination of channel count and bit depth. The first
// request generates the sample and compresses it; later ones share the result, so neither step
// falls inside a timed loop. Decode builds a decoder over the cached stream in each iteration,
// while Compress packs the cached sample into a new memory file. WriteWav draws on the same cache,
// and main takes that path before the benchmark library sees the arguments.
constexpr int32_t kFrames = 44100 * 30;

struct CMaterial
{
    std::unique_ptr<CABCWaveSample> sample;
    std::vector<uint8_t> stream;
};

// The returned reference stays good when other combinations are added, since a std::map does not
// move its elements. A null sample marks an entry that operator[] has just made.
const CMaterial& Material(bool stereo, uint32_t depth)
{
    static std::map<std::pair<bool, uint32_t>, CMaterial> cache;
    CMaterial& material = cache[{stereo, depth}];
    if (!material.sample) {
        material.sample = MakeMaterial(EMaterial::kLoop, kFrames, stereo, depth, 3);
        NSTrasko::COwnedMemoryMedia media;
        KOBACompressWaveSample(*material.sample, media);
        material.stream.assign(media.GetBuffer(), media.GetBuffer() + media.GetSize());
    }
    return material;
}

void Decode(benchmark::State& state, bool stereo, uint32_t depth)
{
    const CMaterial& material = Material(stereo, depth);
    const int channels = stereo ? 2 : 1;
    const int32_t block = std::min(kFrames, NSKOBA::kBlockFrames);
    std::vector<int16_t> scratch16(size_t(block) * channels);
    std::vector<int32_t> scratch32(size_t(block) * channels);
    for (auto _ : state) {
        // Starting again at the first byte takes a new media and decoder, so their construction is
        // part of the measured time.
        NSTrasko::CMemoryMedia media(int64_t(material.stream.size()), material.stream.data());
        COptimizedKOBADecompressorFromMedia decoder(media);
        for (int32_t done = 0; done < kFrames; done += block) {
            const int32_t n = std::min(block, kFrames - done);
            // Just one of the two output pointers is non-null: 16-bit material goes to the 16-bit
            // buffer, 24-bit material to the 32-bit one.
            int16_t* out16 = depth == 16 ? scratch16.data() : nullptr;
            int32_t* out32 = depth == 16 ? nullptr : scratch32.data();
            stereo ? decoder.DecodeStereo(n, out16, out32) : decoder.DecodeMono(n, out16, out32);
        }
        benchmark::DoNotOptimize(scratch16.data());
        benchmark::DoNotOptimize(scratch32.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
    // PCM bytes over compressed bytes: 24-bit stereo is 1323000 * 2 * 3 = 7938000 bytes, so a
    // stream of 3969000 bytes gives 2.
    state.counters["ratio"] = double(kFrames) * channels * (depth / 8) / double(material.stream.size());
}

void Compress(benchmark::State& state, bool stereo, uint32_t depth)
{
    const CMaterial& material = Material(stereo, depth);
    for (auto _ : state) {
        NSTrasko::COwnedMemoryMedia media(int64_t(material.stream.size()) + 65536);
        KOBACompressWaveSample(*material.sample, media);
        benchmark::DoNotOptimize(media.GetBuffer());
    }
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Decode, Stereo16, true, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Stereo24, true, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Mono16, false, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, Stereo16, true, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, Stereo24, true, 24)->Unit(benchmark::kMillisecond);

// Shifting makes the byte order independent of the machine: 44100 (0xAC44) in four bytes goes out
// as 44 AC 00 00.
void PutLE(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

int WriteWav(const char* path)
{
    const CMaterial& material = Material(true, 16);
    std::vector<int16_t> frames(size_t(kFrames) * 2);
    material.sample->ReadStereoInt16Run(0, kFrames, frames.data());
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 1;
    const uint32_t dataBytes = uint32_t(frames.size() * 2);
    std::fputs("RIFF", file);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data chunk header make the 36.
    PutLE(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    PutLE(file, 16, 4);
    PutLE(file, 1, 2);
    PutLE(file, 2, 2);
    PutLE(file, 44100, 4);
    PutLE(file, 44100 * 4, 4);
    PutLE(file, 4, 2);
    PutLE(file, 16, 2);
    std::fputs("data", file);
    PutLE(file, dataBytes, 4);
    for (int16_t value : frames)
        PutLE(file, uint16_t(value), 2);
    // A failure to write the last buffered bytes shows in the result of fclose and becomes exit
    // code 1.
    return std::fclose(file) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    if (argc == 3 && std::strcmp(argv[1], "--write-wav") == 0)
        return WriteWav(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
