// The whole-sample operations on 10 minutes of a stereo 16-bit drum loop: frames per second of
// the source for Convert Sample Format (44.1 -> 48 kHz and 96 -> 44.1 kHz, both passes), Normalize,
// Remove DC, Convert to Mono and Crop Loop; and the converter alone, output samples per second.
//
// document_processing_bench --write-raw <path> <rate>
//     writes the 10-minute stereo material at the rate as raw interleaved signed 16-bit, so that
//     sox can be timed on the same audio (bench/compare-sox-rate.sh).
// document_processing_bench --quality
//     converts sines, tones and noise with the converter, `sox rate` and `sox rate -v` and prints
//     THD+N, the error against the exact sine, the frequency error, the gain at the top of the band,
//     passband ripple, and alias (or image) rejection side by side; needs sox on the path.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ProcessStartUp.h"
#include "document/CTavorinDocument.h"
#include "document/commands/SampleProcessing.h"
#include "document/dsp/CSampleRateConverter.h"
#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"
#include "engine/tests/SyntheticLoop.h"
#include "framework/ProgramServices.h"
#include "framework/tests/FakeProgramServices.h"

extern char** environ;

namespace {

namespace Undoable = NSTavorin::NSDocumentUndoableAK;
using NSTavorin::CTavorinDocument;
using Undoable::CSampleRateConverter;

constexpr int32_t kBars = 300; // 10 minutes at 120 BPM
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<CABCWaveSample> MakeTenMinutes(uint32_t rate)
{
    return std::move(MakeDrumLoop(kBars, rate, true, 120.0, 16).sample);
}

// ---- Speed

// One document per rate, made once: opening analyses ten minutes of audio.
CTavorinDocument& Document(uint32_t rate)
{
    // Made first so that it is destroyed last: documents release their DSP tables at exit.
    CDSPTablesCache::Instance();
    static std::map<uint32_t, std::unique_ptr<CTavorinDocument>> documents;
    std::unique_ptr<CTavorinDocument>& document = documents[rate];
    if (!document) {
        std::unique_ptr<CABCWaveSample> sample = MakeTenMinutes(rate);
        document = std::make_unique<CTavorinDocument>(sample, u"Loop.wav", false);
    }
    return *document;
}

// Runs the operation on the document and undoes it outside the timing.
template <typename TOperation>
void TimeOperation(benchmark::State& state, uint32_t rate, TOperation operation)
{
    NSTestSupport::CFakeProgramServices services;
    services.SetAlertAnswer(33); // Normalize: the whole file
    CTavorinDocument& document = Document(rate);
    const int64_t frames = document.GetWaveSample()->GetFrameCount();
    for (auto _ : state) {
        operation(document);
        state.PauseTiming();
        if (!document.CanUndo())
            state.SkipWithError("the operation made no step");
        document.Undo();
        state.ResumeTiming();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void ConvertSampleFormat(benchmark::State& state, uint32_t from, uint32_t to)
{
    TimeOperation(state, from, [to](CTavorinDocument& d) { Undoable::ConvertSampleFormat(d, to, 16); });
}
BENCHMARK_CAPTURE(ConvertSampleFormat, 44100To48000, 44100, 48000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConvertSampleFormat, 96000To44100, 96000, 44100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both passes into a result made (and touched) beforehand: the conversion's own work, without
// the new sample's allocation and the undo step.
void ConversionPasses(benchmark::State& state, uint32_t from, uint32_t to)
{
    const CABCWaveSample& source = *Document(from).GetWaveSample();
    const auto frames = static_cast<int32_t>(Undoable::ScaleFrame(source.GetFrameCount(), from, to));
    const std::unique_ptr<CABCWaveSample> result(CABCWaveSample::Create(to, frames, true, 16));
    const auto operation = NSTrasko::GetProgramServices().BeginLengthyOperation(u"Convert Sample Format", true);
    for (auto _ : state)
        Undoable::ConvertSampleRate(source, *result, *operation);
    state.counters["frames/s"] =
        benchmark::Counter(double(source.GetFrameCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ConversionPasses, 44100To48000, 44100, 48000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ConversionPasses, 96000To44100, 96000, 44100)->Unit(benchmark::kMillisecond)->UseRealTime();

void Normalize(benchmark::State& state)
{
    TimeOperation(state, 44100, [](CTavorinDocument& d) { Undoable::Normalize(d); });
}
BENCHMARK(Normalize)->Unit(benchmark::kMillisecond)->UseRealTime();

void RemoveDC(benchmark::State& state)
{
    TimeOperation(state, 44100, [](CTavorinDocument& d) { Undoable::RemoveDC(d); });
}
BENCHMARK(RemoveDC)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConvertToMono(benchmark::State& state)
{
    TimeOperation(state, 44100, [](CTavorinDocument& d) { Undoable::ConvertToMono(d, Undoable::kMonoMix); });
}
BENCHMARK(ConvertToMono)->Unit(benchmark::kMillisecond)->UseRealTime();

void CropLoop(benchmark::State& state)
{
    TimeOperation(state, 44100, [](CTavorinDocument& d) { Undoable::CropLoop(d); });
}
BENCHMARK(CropLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// One channel through one converter: output samples per second.
void Converter(benchmark::State& state, uint32_t from, uint32_t to)
{
    static std::map<uint32_t, std::unique_ptr<CABCWaveSample>> sources;
    std::unique_ptr<CABCWaveSample>& source = sources[from];
    if (!source)
        source.reset(MakeDrumLoop(20, from, false, 120.0, 16).sample.release()); // 40 seconds
    const auto outputs = static_cast<int32_t>(Undoable::ScaleFrame(source->GetFrameCount(), from, to));
    std::vector<float> buffer(0x10000);
    for (auto _ : state) {
        CSampleRateConverter converter(*source, 1, to);
        for (int32_t done = 0; done < outputs; done += static_cast<int32_t>(buffer.size()))
            converter.Read(buffer.data(), std::min(outputs - done, static_cast<int32_t>(buffer.size())));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["outputs/s"] =
        benchmark::Counter(double(outputs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Converter, 44100To48000, 44100, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, 96000To44100, 96000, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, 1000000To11025, 1000000, 11025)->Unit(benchmark::kMillisecond);

int WriteRaw(const char* path, uint32_t rate)
{
    const std::unique_ptr<CABCWaveSample> sample = MakeTenMinutes(rate);
    const int32_t frames = sample->GetFrameCount();
    std::vector<int16_t> interleaved(size_t(frames) * 2);
    sample->ReadStereoInt16Run(0, frames, interleaved.data());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(interleaved.size() * 2));
    return out ? 0 : 1;
}

// ---- Quality

using TSignal = std::vector<float>;

// The values as a 24-bit sample holds them, which is what both converters then read.
std::unique_ptr<CABCWaveSample> ToSample(const TSignal& values, uint32_t rate)
{
    std::unique_ptr<CABCWaveSample> sample(
        CABCWaveSample::Create(rate, static_cast<int32_t>(values.size()), false, 24));
    sample->WriteFloatRun(0, static_cast<int32_t>(values.size()), values.data(), 1);
    return sample;
}

TSignal ConvertHere(const CABCWaveSample& source, uint32_t to)
{
    TSignal out(static_cast<size_t>(Undoable::ScaleFrame(source.GetFrameCount(), source.GetSampleRate(), to)));
    CSampleRateConverter converter(source, 1, to);
    converter.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

std::filesystem::path gWork;

// sox's `rate` at its default quality, or with `-v` (very high).
TSignal ConvertWithSox(const CABCWaveSample& source, uint32_t to, bool veryHigh)
{
    TSignal in(static_cast<size_t>(source.GetFrameCount()));
    source.ReadFloatRun(0, source.GetFrameCount(), in.data(), 1);
    const std::string input = (gWork / "in.f32").string();
    const std::string output = (gWork / "out.f32").string();
    {
        std::ofstream file(input, std::ios::binary);
        file.write(reinterpret_cast<const char*>(in.data()), std::streamsize(in.size() * sizeof(float)));
    }
    const std::string from = std::to_string(source.GetSampleRate());
    const std::string rate = std::to_string(to);
    std::vector<std::string> args = {"sox", "-D",  "-t", "f32", "-r",   from,  "-c",
                                     "1",   input, "-t", "f32", output, "rate"};
    if (veryHigh)
        args.emplace_back("-v");
    args.push_back(rate);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sox failed\n");
        std::exit(1);
    }
    std::ifstream file(output, std::ios::binary | std::ios::ate);
    TSignal out(static_cast<size_t>(file.tellg()) / sizeof(float));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size() * sizeof(float)));
    return out;
}

TSignal Sine(uint32_t rate, double hz, double seconds, double amplitude = 0.5)
{
    TSignal values(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * double(i) / rate));
    return values;
}

struct TSineFit
{
    double fAmplitude;
    double fResidualPower;
    double fSinePower;
    double fHz;
};

// Least squares on a sine and cosine at the frequency and a constant, over the middle 80 %.
TSineFit FitSineAt(const TSignal& values, uint32_t rate, double hz)
{
    const size_t first = values.size() / 10;
    const size_t end = values.size() - first;
    double m[3][3] = {}, v[3] = {};
    auto basis = [&](size_t i, double b[3]) {
        const double w = 2.0 * kPi * hz * double(i) / rate;
        b[0] = std::sin(w), b[1] = std::cos(w), b[2] = 1.0;
    };
    for (size_t i = first; i < end; ++i) {
        double b[3];
        basis(i, b);
        for (int r = 0; r < 3; ++r) {
            v[r] += b[r] * values[i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += b[r] * b[c];
        }
    }
    // Gaussian elimination of the 3 x 3 system.
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 3; ++c)
                m[r][c] -= f * m[p][c];
            v[r] -= f * v[p];
        }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        double s = v[r];
        for (int c = r + 1; c < 3; ++c)
            s -= m[r][c] * x[c];
        x[r] = s / m[r][r];
    }
    double residual = 0.0;
    for (size_t i = first; i < end; ++i) {
        double b[3];
        basis(i, b);
        const double e = values[i] - (x[0] * b[0] + x[1] * b[1] + x[2] * b[2]);
        residual += e * e;
    }
    const double amplitude = std::hypot(x[0], x[1]);
    const auto n = double(end - first);
    return {amplitude, residual / n, amplitude * amplitude / 2.0, hz};
}

// The fit at the frequency the output really has, within 20 ppm of the nominal one, as an analyser
// that tracks its notch would measure; a fixed-point step may run a converter a little fast.
TSineFit FitSine(const TSignal& values, uint32_t rate, double hz)
{
    double low = hz * (1.0 - 20e-6), high = hz * (1.0 + 20e-6);
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 40; ++i) {
        const double a = high - golden * (high - low), b = low + golden * (high - low);
        if (FitSineAt(values, rate, a).fResidualPower < FitSineAt(values, rate, b).fResidualPower)
            high = b;
        else
            low = a;
    }
    return FitSineAt(values, rate, (low + high) / 2.0);
}

void FFT(std::vector<std::complex<double>>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2.0 * kPi / double(length) * (inverse ? 1.0 : -1.0);
        const std::complex<double> root(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[i + k], t = w * a[i + k + length / 2];
                a[i + k] = u + t;
                a[i + k + length / 2] = u - t;
                w *= root;
            }
        }
    }
}

// Welch's average of Hann-windowed power spectra, 8192 points, half overlap; bin k is k x rate / 8192.
std::vector<double> PowerSpectrum(const TSignal& values)
{
    constexpr size_t kSize = 8192;
    std::vector<double> power(kSize / 2, 0.0);
    std::vector<std::complex<double>> block(kSize);
    size_t blocks = 0;
    for (size_t start = values.size() / 20; start + kSize <= values.size() - values.size() / 20; start += kSize / 2) {
        for (size_t i = 0; i < kSize; ++i)
            block[i] = values[start + i] * (0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / kSize));
        FFT(block, false);
        for (size_t k = 0; k < kSize / 2; ++k)
            power[k] += std::norm(block[k]);
        ++blocks;
    }
    for (double& p : power)
        p /= double(blocks);
    return power;
}

double BandMean(const std::vector<double>& power, uint32_t rate, double low, double high)
{
    const double binHz = double(rate) / double(power.size() * 2);
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = 0; k < power.size(); ++k)
        if (k * binHz >= low && k * binHz < high)
            sum += power[k], ++count;
    return count ? sum / double(count) : 0.0;
}

double Power(const TSignal& values)
{
    double sum = 0.0;
    const size_t first = values.size() / 10;
    for (size_t i = first; i < values.size() - first; ++i)
        sum += double(values[i]) * values[i];
    return sum / double(values.size() - 2 * first);
}

// Noise with equal power at every frequency from low to high (random phases), RMS 0.1.
TSignal BandNoise(uint32_t rate, size_t size, double low, double high, uint32_t seed)
{
    std::vector<std::complex<double>> spectrum(size);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
    for (size_t k = 1; k < size / 2; ++k) {
        const double hz = double(k) * rate / double(size);
        if (hz >= low && hz < high) {
            spectrum[k] = std::polar(1.0, phase(random));
            spectrum[size - k] = std::conj(spectrum[k]);
        }
    }
    FFT(spectrum, true);
    TSignal values(size);
    double sum = 0.0;
    for (size_t i = 0; i < size; ++i)
        sum += spectrum[i].real() * spectrum[i].real();
    const double scale = 0.1 / std::sqrt(sum / double(size));
    for (size_t i = 0; i < size; ++i)
        values[i] = static_cast<float>(spectrum[i].real() * scale);
    return values;
}

double Decibels(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

// The power of the output less the sine sampled exactly at the output rate (no fit: a delay or a
// rate error counts), over the sine's power.
double ExactSineError(const TSignal& values, uint32_t rate, double hz, double amplitude = 0.5)
{
    const size_t first = values.size() / 10;
    double error = 0.0;
    for (size_t i = first; i < values.size() - first; ++i) {
        const double e = values[i] - amplitude * std::sin(2.0 * kPi * hz * double(i) / rate);
        error += e * e;
    }
    return error / double(values.size() - 2 * first) / (amplitude * amplitude / 2.0);
}

int Quality()
{
    char pattern[] = "/tmp/tavorin-resample-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    gWork = pattern;
    struct TConversion
    {
        uint32_t fFrom, fTo;
    };
    std::printf("%-16s %-42s %10s %10s %12s\n", "conversion", "measure", "Tavorin", "sox rate", "sox rate -v");
    for (const TConversion c : {TConversion{44100, 48000}, TConversion{48000, 44100}, TConversion{96000, 44100},
                                TConversion{44100, 22050}, TConversion{22050, 44100}}) {
        char name[32];
        std::snprintf(name, sizeof(name), "%u -> %u", c.fFrom, c.fTo);
        // Three columns of one measure: this converter, sox rate, sox rate -v.
        auto row = [&](const std::string& measure, auto&& measureOf) {
            const double values[3] = {
                measureOf([&](const CABCWaveSample& s) { return ConvertHere(s, c.fTo); }),
                measureOf([&](const CABCWaveSample& s) { return ConvertWithSox(s, c.fTo, false); }),
                measureOf([&](const CABCWaveSample& s) { return ConvertWithSox(s, c.fTo, true); })};
            std::printf("%-16s %-42s %10.2f %10.2f %12.2f\n", name, measure.c_str(), values[0], values[1], values[2]);
        };
        auto label = [](const char* format, double hz) {
            char text[64];
            std::snprintf(text, sizeof(text), format, hz / 1000.0);
            return std::string(text);
        };
        // The band that must stay flat: 20 kHz at 44.1 kHz, scaled to the lower of the two rates.
        const uint32_t lower = std::min(c.fFrom, c.fTo);
        const double bandTop = 20000.0 * lower / 44100.0;
        for (double hz : {1000.0, std::round(bandTop * 0.75)}) {
            const auto source = ToSample(Sine(c.fFrom, hz, 4.0), c.fFrom);
            row(label("THD+N at %g kHz (dB)", hz), [&](auto convert) {
                const TSineFit fit = FitSine(convert(*source), c.fTo, hz);
                return Decibels(fit.fResidualPower / fit.fSinePower);
            });
            row(label("error against the exact sine at %g kHz (dB)", hz),
                [&](auto convert) { return Decibels(ExactSineError(convert(*source), c.fTo, hz)); });
            if (hz == 1000.0)
                row("frequency error at 1 kHz (ppm)",
                    [&](auto convert) { return (FitSine(convert(*source), c.fTo, hz).fHz / hz - 1.0) * 1e6; });
        }
        {
            const auto source = ToSample(Sine(c.fFrom, bandTop, 1.0), c.fFrom);
            row(label("gain at %g kHz (dB)", bandTop), [&](auto convert) {
                return 20.0 * std::log10(FitSine(convert(*source), c.fTo, bandTop).fAmplitude / 0.5);
            });
        }
        // Gain of tones from 20 Hz to the band's top, a third of an octave apart, and the top.
        std::vector<std::unique_ptr<CABCWaveSample>> tones;
        std::vector<double> frequencies;
        for (double hz = 20.0; hz < bandTop; hz *= std::pow(2.0, 1.0 / 3.0))
            frequencies.push_back(hz);
        frequencies.push_back(bandTop);
        for (double hz : frequencies)
            tones.push_back(ToSample(Sine(c.fFrom, hz, 1.0), c.fFrom));
        row(label("passband ripple 20 Hz-%g kHz (dB)", bandTop), [&](auto convert) {
            double low = 1e9, high = -1e9;
            for (size_t k = 0; k < tones.size(); ++k) {
                const double gain =
                    20.0 * std::log10(FitSine(convert(*tones[k]), c.fTo, frequencies[k]).fAmplitude / 0.5);
                low = std::min(low, gain), high = std::max(high, gain);
            }
            return high - low;
        });
        if (c.fTo > c.fFrom) {
            // Full-band white noise: what lands between the old and the new Nyquist is an image.
            const auto source = ToSample(BandNoise(c.fFrom, 1 << 20, 0.0, c.fFrom / 2.0, 5), c.fFrom);
            row("image rejection, white noise (dB)", [&](auto convert) {
                const std::vector<double> power = PowerSpectrum(convert(*source));
                return Decibels(BandMean(power, c.fTo, 100.0, bandTop) /
                                BandMean(power, c.fTo, c.fFrom / 2.0 + 100.0, c.fTo / 2.0 - 100.0));
            });
        } else {
            // White noise above the new Nyquist only: everything that comes out is an alias.
            const auto source = ToSample(BandNoise(c.fFrom, 1 << 21, c.fTo / 2.0, c.fFrom / 2.0, 5), c.fFrom);
            TSignal in(static_cast<size_t>(source->GetFrameCount()));
            source->ReadFloatRun(0, source->GetFrameCount(), in.data(), 1);
            const double input = Power(in);
            row("alias rejection, white noise (dB)",
                [&](auto convert) { return Decibels(input / Power(convert(*source))); });
            // A tone a little above the new Nyquist, which folds back just under it.
            const double hz = c.fTo == 22050 ? 12000.0 : 23000.0;
            const auto tone = ToSample(Sine(c.fFrom, hz, 1.0), c.fFrom);
            row(label("a %g kHz tone folded back (dB)", hz),
                [&](auto convert) { return Decibels(Power(convert(*tone)) / 0.125); });
        }
    }
    std::filesystem::remove_all(gWork);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const NSCorvel::CProcessStartUp startUp;
    if (argc == 4 && std::strcmp(argv[1], "--write-raw") == 0)
        return WriteRaw(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    if (argc == 2 && std::strcmp(argv[1], "--quality") == 0)
        return Quality();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
