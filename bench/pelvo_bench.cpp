// Reading and writing a 20-second stereo AIFF file in 4096-frame pieces, through Pelvo and
// through libsndfile. Throughput counts the file's sample bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "libs/pelvo/PelvoImpl.h"

using namespace NSPelvo;

namespace {

// Times the same audio through two libraries. Signal makes the samples once for each library's
// scale, and SourceFile writes one AIFF file per bit depth through Pelvo, which both read
// benchmarks then share. Pelvo reaches the disk through two small adapters around a file
// descriptor, while libsndfile opens the path itself. The write benchmarks produce a whole file in
// each iteration and unlink it after the loop.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrames = kRate * 20;
constexpr uint32_t kPiece = 4096;

// Borrows the descriptor: the caller opens and closes it, and must keep it open while reads are
// made. pread carries its own position, so the descriptor's offset does not matter here.
class CFileReader : public IByteReader
{
public:
    explicit CFileReader(int fd) : fFd(fd) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        // A short read, such as one that runs past the end of the file, counts as an error just
        // like a result of -1.
        return pread(fFd, buffer, size_t(count), position) == count ? kPelvoNoError : kPelvoReadError;
    }

private:
    int fFd;
};

// Borrows its descriptor as the reader does. A pwrite beyond the current end makes the file
// longer.
class CFileWriter : public IByteWriter
{
public:
    explicit CFileWriter(int fd) : fFd(fd) {}
    uint32_t WriteAt(int64_t position, int64_t count, const void* data) override
    {
        return pwrite(fFd, data, size_t(count), position) == count ? kPelvoNoError : kPelvoWriteError;
    }
    // Seeking to the end yields the size. It also moves the descriptor's offset, which does no
    // harm because pwrite ignores it.
    uint32_t GetSize(int64_t* size) override
    {
        *size = lseek(fFd, 0, SEEK_END);
        return kPelvoNoError;
    }

private:
    int fFd;
};

// A file of the run's own folder, which goes with what it holds when the program ends.
std::string TempPath(const char* name)
{
    // Static, so that all calls share one folder and the paths handed out stay usable until the
    // program ends.
    static const CBenchFolder folder("pelvo-bench");
    return folder.Slashed() + name;
}

// The same signal on Pelvo's 24-bit scale and on libsndfile's -1..1 scale.
const std::vector<float>& Signal(bool unitScale)
{
    static const auto make = [](float scale) {
        std::vector<float> s(size_t(kFrames) * kChannels);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = std::round(scale * 0.8f * std::sin(float(i) * 0.0123f) + scale * 0.1f * std::sin(float(i) * 0.71f));
        return s;
    };
    static const std::vector<float> pelvo = make(8388608.0f);
    static std::vector<float> unit = [] {
        // Rounded on the 24-bit scale first and divided afterwards, so both libraries get the same
        // steps. Calling make with 1.0 would round the samples to -1, 0 or 1.
        std::vector<float> s = make(8388608.0f);
        for (float& v : s)
            v /= 8388608.0f;
        return s;
    }();
    return unitScale ? unit : pelvo;
}

uint32_t FormatCode(int bits) { return bits == 16 ? kFormat16Bit : kFormat24Bit; }

bool WritePelvo(const std::string& path, int bits)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    // Declared before the writer that uses it, so it is destroyed after it.
    CFileWriter sink(fd);
    CFormat format = {};
    format.fChannels = kChannels;
    format.fFormatCode = FormatCode(bits);
    format.fSampleRate = kRate;
    format.fLoopKind = kLoopKindNone;
    format.fLoopDirection = kLoopForward;
    std::unique_ptr<IPelvo> pelvo(NSPelvoInternal::CreatePelvo("IPelvo", nullptr));
    uint32_t code = 0;
    std::unique_ptr<IFrameWriter> writer(pelvo->CreateFrameWriter(&sink, &format, nullptr, &code));
    // A null writer makes the loop and Finish be skipped, yet the descriptor is still closed
    // below.
    bool ok = writer != nullptr;
    const float* signal = Signal(false).data();
    // The 882000 frames make 215 full pieces and a last one of 1360.
    for (uint32_t first = 0; ok && first < kFrames; first += kPiece)
        ok =
            writer->WriteFrames(std::min(kPiece, kFrames - first), signal + size_t(first) * kChannels) == kPelvoNoError;
    // Finish comes after the last piece and while the descriptor is still open; it is skipped if a
    // piece failed.
    ok = ok && writer->Finish() == kPelvoNoError;
    close(fd);
    return ok;
}

// One file per bit depth, written once.
const std::string& SourceFile(int bits)
{
    // Both files are written on the first call, whichever depth is asked for, since both statics
    // are initialised before the return.
    static const std::string file16 = [] {
        std::string p = TempPath("source16.aiff");
        WritePelvo(p, 16);
        return p;
    }();
    static const std::string file24 = [] {
        std::string p = TempPath("source24.aiff");
        WritePelvo(p, 24);
        return p;
    }();
    return bits == 16 ? file16 : file24;
}

void SetThroughput(benchmark::State& state, int bits)
{
    // Sample bytes without headers: one pass is 882000 * 2 * 2 = 3528000 bytes at 16 bits and
    // 5292000 at 24.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * kChannels * (bits / 8));
}

void PelvoRead(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::string& path = SourceFile(bits);
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    std::unique_ptr<IPelvo> pelvo(NSPelvoInternal::CreatePelvo("IPelvo", nullptr));
    for (auto _ : state) {
        // Opening the file and creating the reader belong to the timed work, as sf_open does in
        // the libsndfile benchmark.
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        CFileReader source(fd);
        CFormat format;
        CAppChunk app;
        uint32_t code = 0;
        std::unique_ptr<IFrameReader> reader(
            pelvo->CreateFrameReader(&source, lseek(fd, 0, SEEK_END), &format, &app, &code));
        if (!reader) {
            close(fd);
            state.SkipWithError("open failed");
            break;
        }
        // The loop bound comes from the format that CreateFrameReader filled in, not from kFrames.
        for (uint32_t first = 0; first < format.fFrameCount; first += kPiece)
            reader->ReadFrames(first, buffer.data(), std::min(kPiece, format.fFrameCount - first));
        benchmark::DoNotOptimize(buffer.data());
        close(fd);
    }
    SetThroughput(state, bits);
}

void SndfileRead(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::string& path = SourceFile(bits);
    std::vector<float> buffer(size_t(kPiece) * kChannels);
    for (auto _ : state) {
        // libsndfile wants the format field to be zero when it opens a file for reading.
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
        // The call returns the frames it read and 0 at the end of the file, so no frame count is
        // needed.
        while (sf_readf_float(file, buffer.data(), kPiece) > 0) {}
        benchmark::DoNotOptimize(buffer.data());
        sf_close(file);
    }
    SetThroughput(state, bits);
}

void PelvoWrite(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::string path = TempPath("pelvo-out.aiff");
    for (auto _ : state) {
        if (!WritePelvo(path, bits)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    unlink(path.c_str());
    SetThroughput(state, bits);
}

void SndfileWrite(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::string path = TempPath("sndfile-out.aiff");
    // libsndfile takes floats on the -1..1 scale by default, hence the divided copy of the signal.
    const float* signal = Signal(true).data();
    for (auto _ : state) {
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = kChannels;
        info.format = SF_FORMAT_AIFF | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError("open failed");
            break;
        }
        for (uint32_t first = 0; first < kFrames; first += kPiece)
            sf_writef_float(file, signal + size_t(first) * kChannels, std::min(kPiece, kFrames - first));
        sf_close(file);
    }
    unlink(path.c_str());
    SetThroughput(state, bits);
}

BENCHMARK(PelvoRead)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileRead)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(PelvoWrite)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(SndfileWrite)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
