#include "document/dsp/CSampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>
#if defined(__x86_64__) && __has_include(<immintrin.h>)
#include <immintrin.h>
#define TAVORIN_CONVERTER_VECTORS 1
#endif

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "engine/CABCWaveSample.h"

namespace NSTavorin::NSDocumentUndoableAK {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Band edges as fractions of the lower of the two rates: flat to 20 kHz at 44.1 kHz, stopped from
// that rate's Nyquist frequency on, so that neither an image nor an alias lands below it.
constexpr double kPassEdge = 20000.0 / 44100.0;
constexpr double kStopEdge = 0.5;
// The Kaiser window's design attenuation; rounding the length up to whole vectors adds to it.
constexpr double kAttenuation = 110.0;
// A table with one row per phase is kept up to this many taps; beyond it rows are interpolated.
constexpr int64_t kExactTableLimit = int64_t{1} << 20;
// Rows per period of the lower rate in an interpolated table: linear interpolation between them
// stays about 120 dB below the signal.
constexpr double kInterpolatedRows = 1024.0;
constexpr int32_t kInputChunk = 8192; // source frames read per run
constexpr size_t kTableAlignment = 64;

[[noreturn]] void ThrowWrongCall(const char* message)
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, NSCorvel::XIllegalCallSequence(message));
}

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
    const double quarterSquare = x * x / 4.0;
    double term = 1.0, sum = 1.0;
    for (int k = 1; term > sum * 1e-17; ++k) {
        term *= quarterSquare / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

// The low-pass as a function of the distance from the output's position in input frames.
class CKaiserSinc
{
public:
    CKaiserSinc(double cutoff, int32_t taps)
        : fCutoff(cutoff), fHalfLength(taps / 2.0), fBeta(0.1102 * (kAttenuation - 8.7)), fScale(1.0 / BesselI0(fBeta))
    {}

    double operator()(double distance) const
    {
        const double edge = distance / fHalfLength;
        if (std::fabs(edge) >= 1.0)
            return 0.0;
        const double x = 2.0 * fCutoff * distance;
        const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        return 2.0 * fCutoff * sinc * BesselI0(fBeta * std::sqrt(1.0 - edge * edge)) * fScale;
    }

private:
    double fCutoff; // cycles per input frame
    double fHalfLength;
    double fBeta;
    double fScale;
};

// Four dot products of `taps` (a multiple of 16) taps: out[q] = sum over j of rows[q][j] x
// inputs[q][j]. The rows are aligned for vector loads, the inputs are not. Four at once keep four
// independent sums in flight, and their totals are gathered in one step.
using TDot4 = void (*)(const float* const* rows, const float* const* inputs, int32_t taps, float* out);

void Dot4Plain(const float* const* rows, const float* const* inputs, int32_t taps, float* out)
{
    for (int32_t q = 0; q < 4; ++q) {
        float sum[4] = {};
        for (int32_t j = 0; j < taps; j += 4)
            for (int32_t l = 0; l < 4; ++l)
                sum[l] += rows[q][j + l] * inputs[q][j + l];
        out[q] = (sum[0] + sum[2]) + (sum[1] + sum[3]);
    }
}

#ifdef TAVORIN_CONVERTER_VECTORS

// The four sums of the lanes of four vectors.
[[gnu::target("avx2")]] inline __m128 SumLanes4(__m256 y0, __m256 y1, __m256 y2, __m256 y3)
{
    const __m256 h = _mm256_hadd_ps(_mm256_hadd_ps(y0, y1), _mm256_hadd_ps(y2, y3));
    return _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
}

[[gnu::target("avx2,fma")]] void Dot4AVX2(const float* const* rows, const float* const* inputs, int32_t taps,
                                          float* out)
{
    const float *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    const float *x0 = inputs[0], *x1 = inputs[1], *x2 = inputs[2], *x3 = inputs[3];
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    for (int32_t j = 0; j < taps; j += 16) {
        a0 = _mm256_fmadd_ps(_mm256_load_ps(r0 + j), _mm256_loadu_ps(x0 + j), a0);
        a1 = _mm256_fmadd_ps(_mm256_load_ps(r1 + j), _mm256_loadu_ps(x1 + j), a1);
        a2 = _mm256_fmadd_ps(_mm256_load_ps(r2 + j), _mm256_loadu_ps(x2 + j), a2);
        a3 = _mm256_fmadd_ps(_mm256_load_ps(r3 + j), _mm256_loadu_ps(x3 + j), a3);
        b0 = _mm256_fmadd_ps(_mm256_load_ps(r0 + j + 8), _mm256_loadu_ps(x0 + j + 8), b0);
        b1 = _mm256_fmadd_ps(_mm256_load_ps(r1 + j + 8), _mm256_loadu_ps(x1 + j + 8), b1);
        b2 = _mm256_fmadd_ps(_mm256_load_ps(r2 + j + 8), _mm256_loadu_ps(x2 + j + 8), b2);
        b3 = _mm256_fmadd_ps(_mm256_load_ps(r3 + j + 8), _mm256_loadu_ps(x3 + j + 8), b3);
    }
    _mm_storeu_ps(
        out, SumLanes4(_mm256_add_ps(a0, b0), _mm256_add_ps(a1, b1), _mm256_add_ps(a2, b2), _mm256_add_ps(a3, b3)));
}

[[gnu::target("avx512f,avx2,fma")]] inline __m256 FoldHalves(__m512 v)
{
    // Halves by a vector shuffle: this compiler's cast and extraction intrinsics trip a false
    // warning of an uninitialised value.
    return _mm256_add_ps(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7),
                         __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15));
}

[[gnu::target("avx512f,avx2,fma")]] void Dot4AVX512(const float* const* rows, const float* const* inputs, int32_t taps,
                                                    float* out)
{
    const float *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    const float *x0 = inputs[0], *x1 = inputs[1], *x2 = inputs[2], *x3 = inputs[3];
    __m512 a0 = _mm512_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t j = 0; j < taps; j += 16) {
        a0 = _mm512_fmadd_ps(_mm512_load_ps(r0 + j), _mm512_loadu_ps(x0 + j), a0);
        a1 = _mm512_fmadd_ps(_mm512_load_ps(r1 + j), _mm512_loadu_ps(x1 + j), a1);
        a2 = _mm512_fmadd_ps(_mm512_load_ps(r2 + j), _mm512_loadu_ps(x2 + j), a2);
        a3 = _mm512_fmadd_ps(_mm512_load_ps(r3 + j), _mm512_loadu_ps(x3 + j), a3);
    }
    _mm_storeu_ps(out, SumLanes4(FoldHalves(a0), FoldHalves(a1), FoldHalves(a2), FoldHalves(a3)));
}

#endif

TDot4 Dot4For(CSampleRateConverter::EVectorForm form)
{
    switch (form) {
#ifdef TAVORIN_CONVERTER_VECTORS
    case CSampleRateConverter::EVectorForm::kAVX512:
        return Dot4AVX512;
    case CSampleRateConverter::EVectorForm::kAVX2:
        return Dot4AVX2;
#endif
    default:
        return Dot4Plain;
    }
}

// The largest magnitude of `count` values, at least `peak`, in eight lanes.
float PeakOf(const float* values, int32_t count, float peak)
{
    float lanes[8] = {peak, peak, peak, peak, peak, peak, peak, peak};
    int32_t j = 0;
    for (; j + 8 <= count; j += 8)
        for (int32_t l = 0; l < 8; ++l) {
            const float magnitude = std::fabs(values[j + l]);
            lanes[l] = magnitude > lanes[l] ? magnitude : lanes[l];
        }
    for (; j < count; ++j)
        lanes[0] = std::max(lanes[0], std::fabs(values[j]));
    return std::max(std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])),
                    std::max(std::max(lanes[4], lanes[5]), std::max(lanes[6], lanes[7])));
}

} // namespace

CSampleRateConverter::CSampleRateConverter(const CABCWaveSample& source, uint32_t channel, uint32_t targetRate)
    : fSource(&source), fChannel(channel), fFrameCount(std::max<int64_t>(source.GetFrameCount(), 0)),
      fVectorForm(GetBestVectorForm())
{
    const uint32_t sourceRate = source.GetSampleRate();
    if (targetRate == 0 || sourceRate == 0)
        ThrowWrongCall("unsupported sample rate conversion ratio");
    const double ratio = static_cast<double>(sourceRate) / static_cast<double>(targetRate);
    if (!(ratio < kRatioLimit))
        ThrowWrongCall("unsupported sample rate conversion ratio");
    const uint64_t divisor = std::gcd(uint64_t{sourceRate}, uint64_t{targetRate});
    fStepNumerator = static_cast<int64_t>(sourceRate / divisor);
    fStepDenominator = static_cast<int64_t>(targetRate / divisor);
    fStepWhole = fStepNumerator / fStepDenominator;
    fStepRemainder = fStepNumerator % fStepDenominator;

    // The filter is laid out in periods of the lower rate: input frames per period when
    // downsampling, one frame when upsampling.
    const double stretch = std::max(1.0, ratio);
    const double transition = (kStopEdge - kPassEdge) / stretch; // cycles per input frame
    const double length = (kAttenuation - 7.95) / (2.285 * 2.0 * kPi * transition) + 1.0;
    fTapCount = static_cast<int32_t>(std::ceil(length / kTapMultiple)) * kTapMultiple;
    const CKaiserSinc filter((kPassEdge + kStopEdge) / 2.0 / stretch, fTapCount);

    fInterpolated = fStepDenominator * fTapCount > kExactTableLimit &&
                    static_cast<double>(fStepDenominator) > std::ceil(kInterpolatedRows / stretch);
    fPhaseCount = fInterpolated ? static_cast<int32_t>(std::ceil(kInterpolatedRows / stretch))
                                : static_cast<int32_t>(fStepDenominator);
    fRowCount = fInterpolated ? fPhaseCount + 1 : fPhaseCount;

    const auto rowSize = static_cast<size_t>(fTapCount);
    fTableStorage.reset(new float[rowSize * static_cast<size_t>(fRowCount) + kTableAlignment / sizeof(float)]);
    void* aligned = fTableStorage.get();
    size_t space = (rowSize * static_cast<size_t>(fRowCount) + kTableAlignment / sizeof(float)) * sizeof(float);
    std::align(kTableAlignment, rowSize * static_cast<size_t>(fRowCount) * sizeof(float), aligned, space);
    float* table = static_cast<float*>(aligned);
    fTable = table;
    // Row r's tap j weighs input frame i - half + 1 + j for an output at frame i + r / phases.
    const int32_t half = fTapCount / 2;
    std::vector<double> row(rowSize);
    for (int32_t r = 0; r < fRowCount; ++r) {
        const double offset = static_cast<double>(r) / static_cast<double>(fPhaseCount);
        double sum = 0.0;
        for (int32_t j = 0; j < fTapCount; ++j) {
            row[j] = filter(offset + (half - 1 - j));
            sum += row[j];
        }
        // Every phase passes a constant unchanged.
        double magnitudes = 0.0;
        for (int32_t j = 0; j < fTapCount; ++j) {
            const float tap = static_cast<float>(row[j] / sum);
            table[rowSize * static_cast<size_t>(r) + static_cast<size_t>(j)] = tap;
            magnitudes += std::fabs(tap);
        }
        fPeakBound = std::max(fPeakBound, magnitudes);
    }
    // Room for the rounding of single-precision sums (far below a thousandth).
    fPeakBound *= 1.001;

    // One block reads at most 63 steps plus one row of taps.
    fInputCapacity = kInputChunk + static_cast<int32_t>((kBlockOutputs - 1) * (fStepWhole + 1)) + fTapCount;
    fInput.reset(new float[static_cast<size_t>(fInputCapacity)]);
}

CSampleRateConverter::~CSampleRateConverter() = default;

CSampleRateConverter::EVectorForm CSampleRateConverter::GetBestVectorForm()
{
#ifdef TAVORIN_CONVERTER_VECTORS
    static const EVectorForm best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return EVectorForm::kAVX512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return EVectorForm::kAVX2;
        return EVectorForm::kPlain;
    }();
    return best;
#else
    return EVectorForm::kPlain;
#endif
}

void CSampleRateConverter::SetVectorForm(EVectorForm form)
{
    if (form > GetBestVectorForm())
        ThrowWrongCall("vector form not available");
    fVectorForm = form;
}

void CSampleRateConverter::Read(float* buffer, int32_t count)
{
    while (count > 0) {
        if (fBlockRemaining == 0) {
            FillBlock();
            fBlockRemaining = kBlockOutputs;
        }
        const int32_t n = std::min(fBlockRemaining, count);
        std::copy_n(fOutput + (kBlockOutputs - fBlockRemaining), n, buffer);
        buffer += n;
        count -= n;
        fBlockRemaining -= n;
    }
}

void CSampleRateConverter::Measure(int32_t count)
{
    while (count > 0) {
        if (fBlockRemaining == 0 && count >= kBlockOutputs) {
            const float* input = InputFrames(BlockFirstInput(), BlockInputCount());
            if (PeakOf(input, BlockInputCount(), 0.0f) * fPeakBound < fPeak) {
                AdvanceBlock();
                count -= kBlockOutputs;
                continue;
            }
        }
        if (fBlockRemaining == 0) {
            FillBlock();
            fBlockRemaining = kBlockOutputs;
        }
        const int32_t n = std::min(fBlockRemaining, count);
        count -= n;
        fBlockRemaining -= n;
    }
}

int32_t CSampleRateConverter::BlockInputCount() const
{
    // The last output of the block lies this many whole frames past the first.
    const int64_t lastOffset = (fRemainder + (kBlockOutputs - 1) * fStepNumerator) / fStepDenominator;
    return static_cast<int32_t>(lastOffset) + fTapCount;
}

void CSampleRateConverter::AdvanceBlock()
{
    const int64_t end = fRemainder + kBlockOutputs * fStepNumerator;
    fPosition += end / fStepDenominator;
    fRemainder = end % fStepDenominator;
}

void CSampleRateConverter::FillBlock()
{
    const float* input = InputFrames(BlockFirstInput(), BlockInputCount());
    const auto rowSize = static_cast<size_t>(fTapCount);
    const TDot4 dot4 = Dot4For(fVectorForm);
    // Each output's row and the first input its taps weigh; an interpolated table gives every
    // output the rows on either side of its phase and the share of the second.
    const float* rows[2 * kBlockOutputs];
    const float* inputs[2 * kBlockOutputs];
    int64_t remainder = fRemainder;
    if (!fInterpolated) {
        for (int32_t j = 0; j < kBlockOutputs; ++j) {
            rows[j] = fTable + rowSize * static_cast<size_t>(remainder);
            inputs[j] = input;
            input += fStepWhole;
            remainder += fStepRemainder;
            const bool carry = remainder >= fStepDenominator;
            remainder -= carry ? fStepDenominator : 0;
            input += carry ? 1 : 0;
        }
        for (int32_t j = 0; j < kBlockOutputs; j += 4)
            dot4(rows + j, inputs + j, fTapCount, fOutput + j);
    } else {
        float weights[kBlockOutputs];
        for (int32_t j = 0; j < kBlockOutputs; ++j) {
            const double phase = static_cast<double>(remainder) * fPhaseCount / static_cast<double>(fStepDenominator);
            const int32_t row = std::min(static_cast<int32_t>(phase), fPhaseCount - 1);
            weights[j] = static_cast<float>(phase - row);
            rows[2 * j] = fTable + rowSize * static_cast<size_t>(row);
            rows[2 * j + 1] = rows[2 * j] + rowSize;
            inputs[2 * j] = inputs[2 * j + 1] = input;
            input += fStepWhole;
            remainder += fStepRemainder;
            if (remainder >= fStepDenominator) {
                remainder -= fStepDenominator;
                ++input;
            }
        }
        for (int32_t j = 0; j < kBlockOutputs; j += 2) {
            float sums[4];
            dot4(rows + 2 * j, inputs + 2 * j, fTapCount, sums);
            fOutput[j] = sums[0] + weights[j] * (sums[1] - sums[0]);
            fOutput[j + 1] = sums[2] + weights[j + 1] * (sums[3] - sums[2]);
        }
    }
    AdvanceBlock();

    fPeak = PeakOf(fOutput, kBlockOutputs, fPeak);
    for (float& y : fOutput)
        y *= fGain;
}

const float* CSampleRateConverter::InputFrames(int64_t first, int32_t count)
{
    if (first >= fInputFirst && first + count <= fInputFirst + fInputCount)
        return fInput.get() + (first - fInputFirst);
    float* input = fInput.get();
    const int64_t readFirst = std::max<int64_t>(first, 0);
    const int64_t readEnd = std::min<int64_t>(first + fInputCapacity, fFrameCount);
    if (readEnd > readFirst) {
        std::fill(input, input + (readFirst - first), kOutsideValue);
        fSource->ReadFloatRun(static_cast<int32_t>(readFirst), static_cast<int32_t>(readEnd - readFirst),
                              input + (readFirst - first), static_cast<int32_t>(fChannel));
        std::fill(input + (readEnd - first), input + fInputCapacity, kOutsideValue);
    } else {
        std::fill(input, input + fInputCapacity, kOutsideValue);
    }
    fInputFirst = first;
    fInputCount = fInputCapacity;
    return input;
}

} // namespace NSTavorin::NSDocumentUndoableAK
