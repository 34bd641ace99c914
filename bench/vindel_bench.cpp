// Reading and writing a 10-minute stereo WAV file in 4096-frame pieces, through the program's
// binding (the file library's files, the media bridge, the WAV library) and through libsndfile
// on the same file. Throughput is in frames per second.
#include "bench/BenchFolder.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/CMediaBridge.h"
#include "bindings/arkel/COpenFile.h"
#include "bindings/vindel/VindelBinding.h"

#include "base/ProcessStartUp.h"
#include "base/TextConversion.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace NSVindel;

namespace {

// At this rate a file is 44100 * 600 = 26,460,000 frames, which is 6459 full pieces and a last one
// of 3936, so every loop over pieces has to cut the last one short.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrames = kRate * 600;
constexpr uint32_t kPiece = 4096;

// The run's own folder, which goes with what it holds when the program ends.
std::string TempFolder()
{
    // Callers put a bare file name straight after this text, so it has to end in a slash.
    static const CBenchFolder folder("vindel-bench");
    return folder.Slashed();
}

// One piece of signal on either scale, reused for every piece of the file.
const std::vector<float>& Piece(bool unitScale)
{
    // Samples are rounded to whole steps of a 2^23 scale before scaling. They stay within about
    // 0.9 * 8388608 = 7549747, which a float holds exactly, and 1/8388608 is a power of two, so
    // both vectors carry the same signal without loss.
    static const auto make = [](float scale) {
        std::vector<float> s(size_t(kPiece) * kChannels);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = std::round(8388608.0f * (0.8f * std::sin(float(i) * 0.0123f) + 0.1f * std::sin(float(i) * 0.71f))) *
                   scale;
        return s;
    };
    static const std::vector<float> library = make(1.0f);
    static const std::vector<float> unit = make(1.0f / 8388608.0f);
    return unitScale ? unit : library;
}

NSArkelSupport::TDirSpecPtr Folder()
{
    // TempFolder's static is complete before this one, so at exit this handle is let go first and
    // the folder on disk is removed after it.
    static const NSArkelSupport::TDirSpecPtr folder =
        NSArkelSupport::CreateDirSpecFromWinPath(NSTextPackage::UTF8ToUnicode(TempFolder()));
    return folder;
}

void WriteThroughBinding(const std::string& name, int bits)
{
    // BindingWrite writes the same name in each iteration, so the file of the previous round has
    // to go first. The deletion counts in the measured time.
    NSArkelSupport::DeleteChildFileIfExists(Folder().get(), NSTextPackage::UTF8ToUnicode(name));
    NSArkelSupport::COpenFile file(Folder().get(), NSTextPackage::UTF8ToUnicode(name), 0, 0);
    // The bridge points at the file and the writer at the bridge. Keep this order of declaration,
    // since the locals are destroyed in reverse: writer, bridge, file.
    NSVindelUtils::CCMediaByteWriter bridge(&file);
    CFormat format{};
    format.fChannels = kChannels;
    format.fFormatCode = uint32_t(bits);
    format.fSampleRate = kRate;
    format.fLoopKind = kLoopKindNone;
    format.fLoopDirection = kLoopForward;
    uint32_t code = 0;
    std::unique_ptr<IFrameWriter> writer(
        NSVindelUtils::GetVindel()->CreateFrameWriter(&bridge, &format, nullptr, &code));
    // The writer is already held when the code is tested, so a throw here still frees it.
    NSVindelUtils::ThrowIfVindelFailure(code);
    const float* piece = Piece(false).data();
    for (uint32_t first = 0; first < kFrames; first += kPiece)
        NSVindelUtils::ThrowIfVindelFailure(writer->WriteFrames(std::min(kPiece, kFrames - first), piece));
    // Finish returns a code of its own, and a failure there throws like one in a piece.
    NSVindelUtils::ThrowIfVindelFailure(writer->Finish());
}

// One file per bit depth, written once.
const std::string& SourceFile(int bits)
{
    // The first call writes both files, whichever depth it asks for. The reading benchmarks call
    // this ahead of their timed loops, so the writing isn't measured.
    static const std::string file16 = [] {
        WriteThroughBinding("source16.wav", 16);
        return "source16.wav";
    }();
    static const std::string file24 = [] {
        WriteThroughBinding("source24.wav", 24);
        return "source24.wav";
    }();
    return bits == 16 ? file16 : file24;
}

void SetThroughput(benchmark::State& state)
{
    // kIsRate divides the total by the measured time: 10 iterations count as 264,600,000 frames
    // over the time they took.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BindingRead(benchmark::State& state)
{
    const std::string& name = SourceFile(int(state.range(0)));
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    for (auto _ : state) {
        // The lookup, the opening and the closing are inside the loop, so they count in the time
        // along with the reading.
        const NSArkelSupport::TFileSpecPtr spec =
            NSArkelSupport::GetChildFile(Folder().get(), NSTextPackage::UTF8ToUnicode(name));
        NSArkelSupport::COpenFile media(spec.get());
        NSVindelUtils::CCMediaByteReader bridge(&media);
        CFormat format{};
        CAppChunkInfo app{};
        uint32_t code = 0;
        std::unique_ptr<IFrameReader> reader(NSVindelUtils::GetVindel()->CreateFrameReader(
            &bridge, NSVindelUtils::GetMediaSize(bridge), &format, &app, &code));
        // SkipWithError only marks the run as failed; the break is what leaves the loop.
        if (!reader) {
            state.SkipWithError("open failed");
            break;
        }
        // The frame count is the one the reader filled in from the file, not kFrames.
        for (uint32_t first = 0; first < format.fFrameCount; first += kPiece)
            reader->ReadFrames(first, buffer.data(), std::min(kPiece, format.fFrameCount - first));
        benchmark::DoNotOptimize(buffer.data());
    }
    SetThroughput(state);
}

void SndfileRead(benchmark::State& state)
{
    const std::string path = TempFolder() + SourceFile(int(state.range(0)));
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    for (auto _ : state) {
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
        // The count is in frames, so kPiece fits a buffer of kPiece * 2 floats. A return of 0 ends
        // the file.
        while (sf_readf_float(file, buffer.data(), kPiece) > 0) {}
        benchmark::DoNotOptimize(buffer.data());
        sf_close(file);
    }
    SetThroughput(state);
}

void BindingWrite(benchmark::State& state)
{
    const std::string name = "binding-out.wav";
    for (auto _ : state)
        WriteThroughBinding(name, int(state.range(0)));
    unlink((TempFolder() + name).c_str());
    SetThroughput(state);
}

void SndfileWrite(benchmark::State& state)
{
    const std::string path = TempFolder() + "sndfile-out.wav";
    // libsndfile takes floats from -1 to 1 by default, hence the unit scale here and the library
    // scale in WriteThroughBinding.
    const float* piece = Piece(true).data();
    for (auto _ : state) {
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = kChannels;
        info.format = SF_FORMAT_WAV | (state.range(0) == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
        for (uint32_t first = 0; first < kFrames; first += kPiece)
            sf_writef_float(file, piece, std::min(kPiece, kFrames - first));
        // Closing completes the WAV header, so it belongs in the timed loop.
        sf_close(file);
    }
    unlink(path.c_str());
    SetThroughput(state);
}

BENCHMARK(BindingRead)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileRead)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BindingWrite)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileWrite)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

// The program's start-up.
const NSCorvel::CProcessStartUp gStartUp;

} // namespace

BENCHMARK_MAIN();
