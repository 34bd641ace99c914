#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "document/dsp/CSampleRateConverter.h"
#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"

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

int32_t CountZeroCrossings(const std::vector<float>& values, size_t first, size_t end)
{
    int32_t crossings = 0;
    for (size_t i = first + 1; i < end; ++i)
        if ((values[i - 1] < 0.0f) != (values[i] < 0.0f))
            ++crossings;
    return crossings;
}

// The converter's output written out sample by sample from its definition: output m is the
// FIR-filtered input interpolated at fixed-point position -3 + m x step, frames outside the
// source reading 1e-6.
std::vector<float> Reference(const CABCWaveSample& source, const CSampleRateConverter& converter, uint32_t rate,
                             int32_t count)
{
    const float* kernel = CDSPTablesCache::Instance().GetTables(rate)->GetInterpolationTable();
    const float* taps = converter.GetTaps();
    const int32_t sideTaps = static_cast<int32_t>(converter.GetTapCount()) - 1;
    auto in = [&](int64_t x) {
        return x >= 0 && x < source.GetFrameCount() ? source.GetFloat(static_cast<int32_t>(x), 1) : 0.000001f;
    };
    auto filtered = [&](int64_t x) {
        float sum = taps[0] * in(x);
        for (int32_t k = 1; k <= sideTaps; ++k)
            sum += taps[k] * (in(x + k) + in(x - k));
        return sum;
    };
    std::vector<float> out;
    for (int32_t m = 0; m < count; ++m) {
        const int64_t q = (int64_t{-3} << 19) + int64_t{m} * converter.GetStep();
        const int64_t i = q >> 19;
        const int32_t phase = static_cast<int32_t>((q >> 11) & 255);
        out.push_back(filtered(i) * kernel[phase + 1280] + filtered(i + 1) * kernel[phase + 1024] +
                      filtered(i + 2) * kernel[phase + 768] + filtered(i + 3) * kernel[phase + 512] +
                      filtered(i + 4) * kernel[phase + 256] + filtered(i + 5) * kernel[phase]);
    }
    return out;
}

TEST(SampleRateConverter, SetUpFollowsTheRatio)
{
    struct Case
    {
        uint32_t from, to;
        int32_t step, stride;
        float tapCount;
    };
    const Case cases[] = {
        {44100, 22050, 1048576, 128, 6.0f},   // taps 1..5: 5 x 128 < 768 <= 6 x 128
        {22050, 44100, 262144, 256, 3.0f},    // upsampling reads whole frames: taps 1 and 2
        {44100, 48000, 481689, 256, 3.0f},    // stride 278 clamped to 256
        {96000, 44100, 1141307, 117, 7.0f},   // 6 x 117 = 702 < 768
        {44100, 44100, 524288, 256, 3.0f},    //
        {1000000, 11025, 47554467, 2, 16.0f}, // beyond 64: the step is not capped
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CABCWaveSample> sample(CABCWaveSample::Create(c.from, 16, false, 16));
        CSampleRateConverter converter(*sample, 1, c.to);
        EXPECT_EQ(converter.GetStep(), c.step) << c.from << " -> " << c.to;
        EXPECT_EQ(converter.GetStride(), c.stride) << c.from << " -> " << c.to;
        EXPECT_EQ(converter.GetTapCount(), c.tapCount) << c.from << " -> " << c.to;
        // The taps are normalised by the sum of their magnitudes, the unused ones included.
        double sum = std::fabs(converter.GetTaps()[0]);
        for (int k = 1; k < CSampleRateConverter::kMaxTaps; ++k)
            sum += 2.0 * std::fabs(converter.GetTaps()[k]);
        EXPECT_NEAR(sum, 1.0, 1e-6);
        EXPECT_EQ(converter.GetPeak(), 0.1f);
    }
}

TEST(SampleRateConverter, BlockedWorkMatchesTheSampleBySampleDefinition)
{
    const auto source = MakeSine(44100, 3000, 440.0, 0.8, 16);
    for (uint32_t to : {48000u, 22050u, 11025u, 96000u, 32000u}) {
        CSampleRateConverter converter(*source, 1, to);
        const int32_t count = static_cast<int32_t>(3000LL * to / 44100) + 200; // runs past the end
        const std::vector<float> got = ReadAll(converter, count);
        const std::vector<float> expected = Reference(*source, converter, to, count);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(float)), 0) << "to " << to;
    }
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

TEST(SampleRateConverter, ConvertedSineKeepsFrequencyAndAmplitude)
{
    struct Case
    {
        uint32_t from, to;
        double hz;
    };
    const Case cases[] = {{44100, 48000, 1000.0}, {96000, 44100, 1000.0}, {22050, 44100, 1000.0}};
    for (const Case& c : cases) {
        const int32_t frames = static_cast<int32_t>(c.from); // one second
        const auto source = MakeSine(c.from, frames, c.hz, 0.5);
        CSampleRateConverter converter(*source, 1, c.to);
        const std::vector<float> out = ReadAll(converter, static_cast<int32_t>(c.to));
        // Away from the edges, one second holds 2 x hz crossings.
        const size_t edge = c.to / 100;
        const double kept = static_cast<double>(out.size() - 2 * edge) / c.to;
        EXPECT_NEAR(CountZeroCrossings(out, edge, out.size() - edge), 2.0 * c.hz * kept, 2.0) << c.from << " " << c.hz;
        double sumSquares = 0.0;
        for (size_t i = edge; i < out.size() - edge; ++i)
            sumSquares += double(out[i]) * out[i];
        const double amplitude = std::sqrt(2.0 * sumSquares / static_cast<double>(out.size() - 2 * edge));
        // The level is the FIR's response at the frequency (below 1 when downsampling, where the
        // taps are normalised by their magnitudes; the format conversion's gain pass gives that back).
        const float* taps = converter.GetTaps();
        double response = taps[0];
        for (int32_t k = 1; k < static_cast<int32_t>(converter.GetTapCount()); ++k)
            response += 2.0 * taps[k] * std::cos(2.0 * kPi * c.hz * k / c.from);
        EXPECT_NEAR(amplitude / (0.5 * response), 1.0, 0.002) << c.from << " " << c.hz;
    }
}

TEST(SampleRateConverter, RatiosBeyondSixtyFourCoverTheWholeInput)
{
    // 2 seconds of 50 Hz at 1 MHz down to 11025 Hz (a ratio of 90.7): the output holds all of
    // it, at its own frequency.
    const auto source = MakeSine(1000000, 2000000, 50.0, 0.5, 16);
    CSampleRateConverter converter(*source, 1, 11025);
    const std::vector<float> out = ReadAll(converter, 2 * 11025);
    EXPECT_NEAR(CountZeroCrossings(out, 100, out.size() - 100), 2 * 50 * 2.0 * (2 * 11025 - 200) / (2 * 11025), 2.0);
    float lastQuarter = 0.0f;
    for (size_t i = out.size() * 3 / 4; i < out.size() - 100; ++i)
        lastQuarter = std::max(lastQuarter, std::fabs(out[i]));
    EXPECT_GT(lastQuarter, 0.3f);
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
}

TEST(SampleRateConverter, HoldsTheTablesOfTheTargetRateWhileAlive)
{
    constexpr uint32_t kRate = 12345;
    const auto source = MakeSine(44100, 100, 1000.0, 0.5);
    {
        CSampleRateConverter converter(*source, 1, kRate);
        const CDSPTables* tables = CDSPTablesCache::Instance().GetTables(kRate);
        ASSERT_NE(tables, nullptr);
        EXPECT_EQ(tables->GetSampleRate(), kRate);
        EXPECT_EQ(tables->GetRefCount(), 1);
    }
    const CDSPTables* after = CDSPTablesCache::Instance().GetTables(kRate);
    EXPECT_TRUE(after == nullptr || after->GetSampleRate() != kRate);
}

TEST(SampleRateConverter, RefusesRatiosItCannotStep)
{
    const auto source = MakeSine(1000000, 100, 1000.0, 0.5);
    EXPECT_THROW(CSampleRateConverter(*source, 1, 0), NSCorvel::XIllegalCallSequence);
    EXPECT_THROW(CSampleRateConverter(*source, 1, 200), NSCorvel::XIllegalCallSequence); // 5000
}

} // namespace
