#pragma once
// Converts one channel of a wave sample to another rate, producing output on demand in stream
// order. Output sample m lies at input position m x source rate / target rate, stepped exactly
// (a whole frame count and a remainder over the reduced ratio's denominator). Each output is the
// dot product of the input around that position with one phase of a Kaiser-windowed sinc
// low-pass that passes up to 20/22.05 of the lower rate's Nyquist frequency flat and stops
// everything above that Nyquist frequency (images when upsampling, aliases when downsampling) by
// more than 100 dB. Where the denominator is small every phase has its own row of taps; otherwise
// the taps are interpolated between the two nearest of a table of rows. A converter only streams
// forward. Main thread only.
#include <cstdint>
#include <memory>

class CABCWaveSample;

namespace NSTavorin::NSDocumentUndoableAK {

class CSampleRateConverter
{
public:
    static constexpr int32_t kBlockOutputs = 64;
    static constexpr float kStartPeak = 0.1f;         // the peak never reads lower: at most x10 gain
    static constexpr float kOutsideValue = 0.000001f; // what frames outside the source read as
    static constexpr double kRatioLimit = 4096.0;     // beyond it the filter would not fit in memory
    static constexpr int32_t kTapMultiple = 16;       // the taps of a row come in whole vectors

    // Ratios of 4096 and beyond (and a rate of 0) are refused as a wrong call.
    CSampleRateConverter(const CABCWaveSample& source, uint32_t channel, uint32_t targetRate);
    CSampleRateConverter(const CSampleRateConverter&) = delete;
    CSampleRateConverter& operator=(const CSampleRateConverter&) = delete;
    virtual ~CSampleRateConverter();

    // The next count output samples; a count below 1 does nothing.
    void Read(float* buffer, int32_t count);
    // Advances the stream by count outputs as Read does, only measuring the peak: a whole block
    // whose inputs cannot give an output above the peak so far is stepped over uncomputed (the
    // largest output is at most the largest sum of a row's magnitudes times the largest input).
    void Measure(int32_t count);
    // The largest absolute output before the gain so far (at least 0.1).
    float GetPeak() const { return fPeak; }
    void SetGainFromPeak(float peak) { fGain = 1.0f / peak; }

    // The set-up, for tests and measurements: input frames per output as a reduced fraction,
    // taps per output, rows of the table, and whether taps are interpolated between rows.
    int64_t GetStepNumerator() const { return fStepNumerator; }
    int64_t GetStepDenominator() const { return fStepDenominator; }
    int32_t GetTapCount() const { return fTapCount; }
    int32_t GetRowCount() const { return fRowCount; }
    bool InterpolatesRows() const { return fInterpolated; }

    // The forms of the inner loop, from the plainest: a converter takes the widest the processor
    // has; tests set each of them in turn.
    enum class EVectorForm { kPlain, kAVX2, kAVX512 };
    static EVectorForm GetBestVectorForm();
    // A form wider than the processor's best is refused as a wrong call.
    void SetVectorForm(EVectorForm form);

private:
    void FillBlock();
    // The first input frame the next block reads and how many frames it reads.
    int64_t BlockFirstInput() const { return fPosition - (fTapCount / 2 - 1); }
    int32_t BlockInputCount() const;
    void AdvanceBlock();
    // The inputs of frames first .. first + count - 1, read from the source in chunks.
    const float* InputFrames(int64_t first, int32_t count);

    const CABCWaveSample* fSource;
    uint32_t fChannel;
    int64_t fFrameCount;
    EVectorForm fVectorForm;
    float fOutput[kBlockOutputs]{};
    int32_t fBlockRemaining{0};

    // Output m lies at input frame fPosition + fRemainder / fStepDenominator for the next m.
    int64_t fStepNumerator{1};
    int64_t fStepDenominator{1};
    int64_t fStepWhole{1};
    int64_t fStepRemainder{0};
    int64_t fPosition{0};
    int64_t fRemainder{0};

    // fRowCount rows of fTapCount taps (aligned for vector loads). Row r holds the filter for an
    // output r / fPhaseCount of a frame past its input frame; interpolated tables have one row
    // more than phases (the row a whole frame on) so that every phase has a row on either side.
    int32_t fTapCount{0};
    int32_t fPhaseCount{0};
    int32_t fRowCount{0};
    bool fInterpolated{false};
    double fPeakBound{0.0}; // the largest output per unit of the largest input, with room to spare
    std::unique_ptr<float[]> fTableStorage;
    const float* fTable{nullptr};

    float fPeak{kStartPeak};
    float fGain{1.0f};

    // Source frames fInputFirst .. fInputFirst + fInputCount - 1, outside ones as kOutsideValue.
    std::unique_ptr<float[]> fInput;
    int32_t fInputCapacity{0};
    int64_t fInputFirst{0};
    int32_t fInputCount{0};
};

} // namespace NSTavorin::NSDocumentUndoableAK
