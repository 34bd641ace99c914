#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "document/dsp/CSampleRateConverter.h"
#include "engine/CABCWaveSample.h"

namespace {

using NSTavorin::NSDocumentUndoableAK::CSampleRateConverter;

constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<CABCWaveSample> MakeSine(uint32_t rate, int32_t frames, double hz, double amplitude,
                                         uint32_t depth = 24)
{
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(rate, frames, false, depth));
    std::vector<float> values(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        values[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / rate));
    sample->WriteFloatRun(0, frames, values.data(), 1);
    return sample;
}

std::vector<float> ReadAll(CSampleRateConverter& converter, int32_t count)
{
    std::vector<float> out(static_cast<size_t>(count));
    converter.Read(out.data(), count);
    return out;
}

double Decibels(double powerRatio) { return 10.0 * std::log10(std::max(powerRatio, 1e-30)); }

struct TTone
{
    double fExactError; // power of output - exact sine at the output rate, over the sine's power
    double fResidual;   // power of what a fitted sine at the frequency leaves, over the input's power
    double fPower;      // power of the output over the input's
};

// A sine of amplitude 0.5 converted, measured away from the edges (where the signal starts and
// stops) against the same sine sampled at the output rate and against a least-squares fit of a
// sine at its frequency.
TTone ConvertTone(uint32_t from, uint32_t to, double hz, double seconds)
{
    const auto frames = static_cast<int32_t>(from * seconds);
    const auto source = MakeSine(from, frames, hz, 0.5);
    CSampleRateConverter converter(*source, 1, to);
    const auto count = static_cast<int32_t>(int64_t{frames} * to / from);
    const std::vector<float> out = ReadAll(converter, count);
    const size_t first = out.size() / 10, end = out.size() - first;
    double error = 0.0, power = 0.0, ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t m = first; m < end; ++m) {
        const double w = 2.0 * kPi * hz * double(m) / to;
        const double s = std::sin(w), c = std::cos(w), y = out[m];
        error += (y - 0.5 * s) * (y - 0.5 * s);
        power += y * y;
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double residual = 0.0;
    for (size_t m = first; m < end; ++m) {
        const double w = 2.0 * kPi * hz * double(m) / to;
        const double e = out[m] - a * std::sin(w) - b * std::cos(w);
        residual += e * e;
    }
    const double n = double(end - first), sinePower = 0.125;
    return {error / n / sinePower, residual / n / sinePower, power / n / sinePower};
}

TEST(SampleRateConverter, ToneTableAcrossRatePairs)
{
    enum EExpect {
        kPasses, // output = the exact sine at the output rate, within -100 dB: gain, delay and rate
        kImage,  // upsampling, between 20/22.05 of the input's Nyquist and it: no image above -100 dB
        kAlias,  // downsampling, above the output's Nyquist: nothing comes out above -100 dB
    };
    struct Case
    {
        uint32_t from, to;
        double hz;
        EExpect expect;
        double seconds;
    };
    const Case cases[] = {
        {44100, 48000, 1000.0, kPasses, 1.0},
        {44100, 48000, 20000.0, kPasses, 1.0}, // its image at 24.1 kHz folds to 23.9 kHz
        {44100, 48000, 21500.0, kImage, 1.0},  // image at 22.6 kHz
        {48000, 44100, 1000.0, kPasses, 1.0},
        {48000, 44100, 20000.0, kPasses, 1.0},
        {48000, 44100, 23000.0, kAlias, 1.0},  // would fold to 21.1 kHz
        {48000, 44100, 22100.0, kAlias, 1.0},  // just above the new Nyquist
        {44100, 22050, 10000.0, kPasses, 1.0}, //
        {44100, 22050, 12000.0, kAlias, 1.0},  // would fold to 10.05 kHz
        {22050, 44100, 10000.0, kPasses, 1.0},
        {22050, 44100, 10500.0, kImage, 1.0},
        {96000, 44100, 20000.0, kPasses, 1.0},
        {96000, 44100, 30000.0, kAlias, 1.0},
        {44100, 96000, 20000.0, kPasses, 1.0},
        {44100, 96000, 3000.0, kPasses, 1.0},
        {8000, 44100, 3000.0, kPasses, 1.0},
        // Denominators too large for a row per phase: rows interpolated.
        {48000, 44099, 20000.0, kPasses, 1.0},
        {48000, 44099, 23000.0, kAlias, 1.0},
        {44100, 44101, 15000.0, kPasses, 1.0},
        {1000000, 11025, 1000.0, kPasses, 0.2}, // 90.7 input frames per output
        {1000000, 11025, 6000.0, kAlias, 0.2},
    };
    for (const Case& c : cases) {
        const TTone tone = ConvertTone(c.from, c.to, c.hz, c.seconds);
        switch (c.expect) {
        case kPasses:
            EXPECT_LT(Decibels(tone.fExactError), -100.0) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
            break;
        case kImage:
            EXPECT_LT(Decibels(tone.fResidual), -100.0) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
            break;
        case kAlias:
            EXPECT_LT(Decibels(tone.fPower), -100.0) << c.from << " -> " << c.to << " at " << c.hz << " Hz";
            break;
        }
    }
}

TEST(SampleRateConverter, StepsByTheExactReducedRatio)
{
    struct Case
    {
        uint32_t from, to;
        int64_t numerator, denominator;
        bool interpolated;
    };
    const Case cases[] = {
        {44100, 48000, 147, 160, false}, {48000, 44100, 160, 147, false},    {96000, 44100, 320, 147, false},
        {44100, 22050, 2, 1, false},     {44100, 44101, 44100, 44101, true}, {1000000, 11025, 40000, 441, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(c.from, 16, false, 16));
        CSampleRateConverter converter(*sample, 1, c.to);
        EXPECT_EQ(converter.GetStepNumerator(), c.numerator) << c.from << " -> " << c.to;
        EXPECT_EQ(converter.GetStepDenominator(), c.denominator) << c.from << " -> " << c.to;
        EXPECT_EQ(converter.InterpolatesRows(), c.interpolated) << c.from << " -> " << c.to;
        EXPECT_EQ(converter.GetTapCount() % CSampleRateConverter::kTapMultiple, 0);
        EXPECT_EQ(converter.GetPeak(), 0.1f);
    }
    // A long run stays on the exact position: after 10 seconds of 44.1 -> 48 kHz a 15 kHz tone is
    // still in phase with the exact sine (a step off by one part in a million would have turned it
    // by about a radian by then).
    constexpr int32_t kFrames = 44100 * 12;
    const auto source = MakeSine(44100, kFrames, 15000.0, 0.5);
    CSampleRateConverter converter(*source, 1, 48000);
    std::vector<float> block(48000);
    for (int32_t done = 0; done < 48000 * 10; done += 48000)
        converter.Read(block.data(), 48000);
    double error = 0.0;
    for (int32_t m = 0; m < 48000; ++m) {
        const double exact = 0.5 * std::sin(2.0 * kPi * 15000.0 * double(48000 * 10 + m) / 48000.0);
        error += (block[m] - exact) * (block[m] - exact);
    }
    EXPECT_LT(Decibels(error / 48000 / 0.125), -100.0);
}

TEST(SampleRateConverter, ReadsInAnyChunksGiveOneStream)
{
    const auto source = MakeSine(96000, 20000, 1000.0, 0.5);
    CSampleRateConverter whole(*source, 1, 44100);
    const std::vector<float> expected = ReadAll(whole, 9000);
    for (const std::vector<int32_t>& chunks : {std::vector<int32_t>{30, 30, 40}, std::vector<int32_t>{1, 63, 64, 65}}) {
        CSampleRateConverter converter(*source, 1, 44100);
        std::vector<float> got;
        while (static_cast<int32_t>(got.size()) < 9000) {
            for (int32_t chunk : chunks) {
                std::vector<float> part(static_cast<size_t>(chunk));
                converter.Read(part.data(), chunk);
                got.insert(got.end(), part.begin(), part.end());
            }
            converter.Read(nullptr, 0);
            converter.Read(nullptr, -5);
        }
        got.resize(9000);
        EXPECT_EQ(got, expected);
    }
}

TEST(SampleRateConverter, RunsPastTheEndIntoNearSilence)
{
    const auto source = MakeSine(44100, 4410, 1000.0, 0.5);
    CSampleRateConverter converter(*source, 1, 48000);
    const std::vector<float> out = ReadAll(converter, 4800 + 2000);
    float tail = 0.0f;
    for (size_t m = 4800 + 200; m < out.size(); ++m)
        tail = std::max(tail, std::fabs(out[m]));
    EXPECT_LT(tail, 1e-5f);
    EXPECT_GT(std::fabs(out[4800 / 2]) + std::fabs(out[4800 / 2 + 12]), 0.1f);
}

TEST(SampleRateConverter, SilenceMeasuresTheStartPeakAndGainScales)
{
    const std::unique_ptr<CABCWaveSample> silent(CABCWaveSample::Create(44100, 10000, false, 16));
    CSampleRateConverter converter(*silent, 1, 22050);
    for (float value : ReadAll(converter, 6000))
        EXPECT_LT(std::fabs(value), 1e-5f);
    EXPECT_EQ(converter.GetPeak(), 0.1f);

    const auto source = MakeSine(44100, 10000, 1000.0, 0.5);
    CSampleRateConverter plain(*source, 1, 48000);
    CSampleRateConverter scaled(*source, 1, 48000);
    scaled.SetGainFromPeak(0.25f);
    const std::vector<float> a = ReadAll(plain, 5000);
    const std::vector<float> b = ReadAll(scaled, 5000);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(b[i], a[i] * 4.0f) << i;
    EXPECT_EQ(scaled.GetPeak(), plain.GetPeak()); // measured before the gain
    EXPECT_NEAR(plain.GetPeak(), 0.5f, 0.001f);
}

// Square-wave bursts at several levels, each with silence after it: a band-limited square
// overshoots its level (by about a tenth), so outputs exceed the inputs around them.
std::unique_ptr<CABCWaveSample> MakeBursts(uint32_t rate, const std::vector<double>& levels)
{
    const int32_t burst = static_cast<int32_t>(rate / 10);
    const auto frames = static_cast<int32_t>(levels.size()) * 2 * burst;
    std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(rate, frames, false, 24));
    std::vector<float> values(static_cast<size_t>(frames), 0.0f);
    for (size_t b = 0; b < levels.size(); ++b)
        for (int32_t i = 0; i < burst; ++i)
            values[2 * b * burst + i] = static_cast<float>((i / 7) % 2 ? levels[b] : -levels[b]);
    sample->WriteFloatRun(0, frames, values.data(), 1);
    return sample;
}

TEST(SampleRateConverter, MeasuringFindsThePeakReadingFinds)
{
    // The second burst's input stays below the first's converted peak, but its own overshoot
    // goes above it; the quiet ones cannot reach the peak and are stepped over.
    const std::vector<std::vector<double>> cases = {
        {0.8, 0.85, 0.1, 0.2},
        {0.05, 0.01},
        {0.3, 0.02, 0.9, 0.01, 0.9},
        {0.0},
    };
    for (const std::vector<double>& levels : cases)
        for (const auto& [from, to] : {std::pair{44100u, 48000u}, {96000u, 44100u}, {48000u, 44099u}}) {
            const auto source = MakeBursts(from, levels);
            const auto count = static_cast<int32_t>(int64_t{source->GetFrameCount()} * to / from) + 100;
            CSampleRateConverter reading(*source, 1, to);
            CSampleRateConverter measuring(*source, 1, to);
            const std::vector<float> read = ReadAll(reading, count);
            measuring.Measure(count - 70);
            measuring.Measure(70);
            EXPECT_EQ(measuring.GetPeak(), reading.GetPeak()) << from << " -> " << to << " " << levels[0];
            float largest = 0.1f;
            for (float value : read)
                largest = std::max(largest, std::fabs(value));
            EXPECT_LE(largest, reading.GetPeak());
            // Measuring leaves the stream where reading does.
            std::vector<float> after(500), afterRead(500);
            measuring.Read(after.data(), 500);
            reading.Read(afterRead.data(), 500);
            EXPECT_EQ(after, afterRead);
        }
    // The overshoot is real: the 0.85 burst's output goes above the 0.8 burst's.
    const auto first = MakeBursts(44100, {0.8});
    CSampleRateConverter converter(*first, 1, 48000);
    ReadAll(converter, 48000 / 5);
    EXPECT_GT(converter.GetPeak(), 0.85f);
}

TEST(SampleRateConverter, EveryVectorFormGivesTheSameStream)
{
    using EForm = CSampleRateConverter::EVectorForm;
    const auto source = MakeBursts(96000, {0.7, 0.2});
    for (uint32_t to : {44100u, 48000u, 44099u, 192000u}) {
        CSampleRateConverter plain(*source, 1, to);
        plain.SetVectorForm(EForm::kPlain);
        const auto count = static_cast<int32_t>(int64_t{source->GetFrameCount()} * to / 96000);
        const std::vector<float> expected = ReadAll(plain, count);
        for (EForm form : {EForm::kAVX2, EForm::kAVX512}) {
            if (form > CSampleRateConverter::GetBestVectorForm())
                continue;
            CSampleRateConverter converter(*source, 1, to);
            converter.SetVectorForm(form);
            const std::vector<float> got = ReadAll(converter, count);
            float largest = 0.0f;
            for (size_t m = 0; m < got.size(); ++m)
                largest = std::max(largest, std::fabs(got[m] - expected[m]));
            EXPECT_LT(largest, 1e-6f) << "to " << to << " form " << static_cast<int>(form);
        }
    }
    CSampleRateConverter converter(*source, 1, 44100);
    if (CSampleRateConverter::GetBestVectorForm() != EForm::kAVX512) {
        EXPECT_THROW(converter.SetVectorForm(EForm::kAVX512), NSCorvel::XIllegalCallSequence);
    }
}

TEST(SampleRateConverter, RefusesRatiosItCannotStep)
{
    const auto source = MakeSine(1000000, 100, 1000.0, 0.5);
    EXPECT_THROW(CSampleRateConverter(*source, 1, 0), NSCorvel::XIllegalCallSequence);
    EXPECT_THROW(CSampleRateConverter(*source, 1, 200), NSCorvel::XIllegalCallSequence); // 5000
}

} // namespace
