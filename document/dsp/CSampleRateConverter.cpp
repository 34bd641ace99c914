#include "document/dsp/CSampleRateConverter.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"

namespace NSTavorin::NSDocumentUndoableAK {
namespace {

constexpr int32_t kKernelCentre = 768; // kernel index of offset 0
constexpr int32_t kKernelFrame = 256;  // kernel entries per input frame
constexpr int32_t kFractionMask = (1 << CSampleRateConverter::kFractionBits) - 1;
constexpr int32_t kPhaseShift = CSampleRateConverter::kFractionBits - 8; // the top 8 fraction bits
constexpr float kUnusedTap = 0.000001f;
constexpr int32_t kMargin = 16;       // frames the FIR reaches on either side; the interpolator's tail
constexpr int32_t kInputChunk = 8192; // source frames read per run

[[noreturn]] void ThrowUnsupportedRatio()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, NSCorvel::XIllegalCallSequence("unsupported sample rate conversion ratio"));
}

} // namespace

CSampleRateConverter::CSampleRateConverter(const CABCWaveSample& source, uint32_t channel, uint32_t targetRate)
    : fSource(&source), fChannel(channel), fTargetRate(targetRate),
      fFrameCount(std::max<int64_t>(source.GetFrameCount(), 0))
{
    const uint32_t sourceRate = source.GetSampleRate();
    if (targetRate == 0 || sourceRate == 0)
        ThrowUnsupportedRatio();
    const double ratio = static_cast<double>(sourceRate) / static_cast<double>(targetRate);
    const double step = std::trunc(ratio * static_cast<double>(1 << kFractionBits));
    if (!(ratio < kRatioLimit) || step < 1.0)
        ThrowUnsupportedRatio();
    // No cap on the step: a ratio beyond 64 gets a larger work buffer instead of losing audio.
    fStep = static_cast<int32_t>(step);
    // At least 1, so that ratios beyond 256 still read distinct kernel entries.
    fStride = std::clamp(static_cast<int32_t>(256.0 / ratio), 1, kKernelFrame);

    // One block advances at most this many input frames; the FIR fills that many plus the margin.
    const int64_t largestAdvance = (int64_t{kFractionMask} + int64_t{kBlockOutputs} * fStep) >> kFractionBits;
    fWorkSize = static_cast<int32_t>(largestAdvance) + kMargin;

    CDSPTablesCache& cache = CDSPTablesCache::Instance();
    cache.Acquire(targetRate);
    try {
        fKernel = cache.GetTables(targetRate)->GetInterpolationTable();
        fWork.reset(new float[static_cast<size_t>(fWorkSize)]());
        fInputCapacity = kInputChunk + fWorkSize + 2 * kMargin;
        fInput.reset(new float[static_cast<size_t>(fInputCapacity)]);
    } catch (...) {
        cache.Release(targetRate);
        throw;
    }

    fTaps[0] = fKernel[kKernelCentre];
    for (int32_t k = 1; k < kMaxTaps; ++k) {
        if (k * fStride < kKernelCentre) {
            fTaps[k] = fKernel[kKernelCentre + k * fStride];
            fTapCount += 1.0f;
        } else {
            fTaps[k] = kUnusedTap;
        }
    }
    fSideTaps = static_cast<int32_t>(fTapCount) - 1;
    // Normalised by the sum of the absolute taps, so that no input can grow through the filter.
    double sum = std::fabs(fTaps[0]);
    for (int32_t k = 1; k < kMaxTaps; ++k)
        sum += static_cast<double>(2.0f * std::fabs(fTaps[k]));
    const double scale = 1.0 / sum;
    for (float& tap : fTaps)
        tap = static_cast<float>(static_cast<double>(tap) * scale);
}

CSampleRateConverter::~CSampleRateConverter()
{
    try {
        CDSPTablesCache::Instance().Release(fTargetRate);
    } catch (...) {}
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

void CSampleRateConverter::FillBlock()
{
    const int64_t position = fPosition;
    const int32_t fraction = fFraction;
    // 64 steps can pass 2^31 at large ratios: 64-bit.
    const int64_t end = int64_t{fraction} + int64_t{kBlockOutputs} * fStep;
    const int32_t advance = static_cast<int32_t>(end >> kFractionBits);
    fFraction = static_cast<int32_t>(end & kFractionMask);
    fPosition = position + advance;

    // work[n] is the filtered input at frame position + n.
    const int32_t filtered = advance + kMargin;
    const float* x = InputFrames(position - kMargin, filtered + 2 * kMargin) + kMargin;
    float* work = fWork.get();
    const float c0 = fTaps[0];
    for (int32_t n = 0; n < filtered; ++n)
        work[n] = c0 * x[n];
    // Tap by tap over the whole block: each sum still adds its terms in tap order.
    for (int32_t k = 1; k <= fSideTaps; ++k) {
        const float ck = fTaps[k];
        for (int32_t n = 0; n < filtered; ++n)
            work[n] += ck * (x[n + k] + x[n - k]);
    }

    const float* kernel = fKernel;
    for (int32_t j = 0; j < kBlockOutputs; ++j) {
        const int64_t q = int64_t{fraction} + int64_t{j} * fStep;
        const float* w = work + (q >> kFractionBits);
        const int32_t phase = static_cast<int32_t>(q >> kPhaseShift) & (kKernelFrame - 1);
        const float y = w[0] * kernel[phase + 5 * kKernelFrame] + w[1] * kernel[phase + 4 * kKernelFrame] +
                        w[2] * kernel[phase + 3 * kKernelFrame] + w[3] * kernel[phase + 2 * kKernelFrame] +
                        w[4] * kernel[phase + kKernelFrame] + w[5] * kernel[phase];
        const float magnitude = std::fabs(y);
        if (magnitude > fPeak)
            fPeak = magnitude;
        fOutput[j] = y * fGain;
    }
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
