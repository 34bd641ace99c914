#pragma once
// Converts one channel of a wave sample to another rate, producing output on demand in stream
// order. The input is low-passed by a short symmetric FIR cut from the shared interpolation kernel
// (stretched by the conversion ratio when downsampling), then interpolated with six points of the
// same kernel at 256 phases per input frame. Positions advance in fixed point with 19 fraction
// bits; the arithmetic is single precision, the set-up double. A converter only streams forward.
// Main thread only (it holds a reference to the shared DSP tables).
#include <cstdint>
#include <memory>

class CABCWaveSample;

namespace NSTavorin::NSDocumentUndoableAK {

class CSampleRateConverter
{
public:
    static constexpr int32_t kBlockOutputs = 64;
    static constexpr int32_t kFractionBits = 19;
    static constexpr int32_t kMaxTaps = 16;           // the centre tap and up to 15 side taps
    static constexpr float kStartPeak = 0.1f;         // the peak never reads lower: at most x10 gain
    static constexpr float kOutsideValue = 0.000001f; // what frames outside the source read as
    static constexpr int32_t kStartPosition = -3;     // the first output lies at input frame -1
    static constexpr double kRatioLimit = 4096.0;     // the step must stay within 31 bits

    // Takes one reference to the DSP tables of the target rate. Ratios of 4096 and beyond (and a
    // rate of 0) are refused as a wrong call.
    CSampleRateConverter(const CABCWaveSample& source, uint32_t channel, uint32_t targetRate);
    CSampleRateConverter(const CSampleRateConverter&) = delete;
    CSampleRateConverter& operator=(const CSampleRateConverter&) = delete;
    virtual ~CSampleRateConverter();

    // The next count output samples; a count below 1 does nothing.
    void Read(float* buffer, int32_t count);
    // The largest absolute output before the gain so far (at least 0.1).
    float GetPeak() const { return fPeak; }
    void SetGainFromPeak(float peak) { fGain = 1.0f / peak; }

    // The set-up, for tests and measurements.
    int32_t GetStep() const { return fStep; }
    int32_t GetStride() const { return fStride; }
    float GetTapCount() const { return fTapCount; }
    const float* GetTaps() const { return fTaps; }

private:
    void FillBlock();
    // The inputs of frames first .. first + count - 1, read from the source in chunks.
    const float* InputFrames(int64_t first, int32_t count);

    const CABCWaveSample* fSource;
    uint32_t fChannel;
    uint32_t fTargetRate;
    const float* fKernel{nullptr};
    int64_t fFrameCount;
    float fOutput[kBlockOutputs]{};
    int32_t fBlockRemaining{0};
    float fTapCount{1.0f};
    int32_t fSideTaps{0};
    float fTaps[kMaxTaps]{};
    int32_t fWorkSize{0};
    std::unique_ptr<float[]> fWork;
    int64_t fPosition{kStartPosition};
    int32_t fFraction{0};
    int32_t fStep{0};
    int32_t fStride{0};
    float fPeak{kStartPeak};
    float fGain{1.0f};

    // Source frames fInputFirst .. fInputFirst + fInputCount - 1, outside ones as kOutsideValue.
    std::unique_ptr<float[]> fInput;
    int32_t fInputCapacity{0};
    int64_t fInputFirst{0};
    int32_t fInputCount{0};
};

} // namespace NSTavorin::NSDocumentUndoableAK
