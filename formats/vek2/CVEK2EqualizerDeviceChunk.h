#pragma once
// 'EQ  ': the two-band equalizer with its low and high cut, as signed 16-bit values in
// file order.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2EqualizerDeviceChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2EqualizerDeviceChunk();
    explicit CVEK2EqualizerDeviceChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    bool IsOn() const { return fOn; }
    // Hz.
    int16_t GetLowCut() const { return fLowCut; }
    int16_t GetLowFrequency() const { return fLowFrequency; }
    // Thousandths of a decibel.
    int16_t GetLowGain() const { return fLowGain; }
    // Thousandths.
    int16_t GetLowQ() const { return fLowQ; }
    int16_t GetHighFrequency() const { return fHighFrequency; }
    int16_t GetHighGain() const { return fHighGain; }
    int16_t GetHighQ() const { return fHighQ; }
    int16_t GetHighCut() const { return fHighCut; }

private:
    bool fOn{false};
    int16_t fLowCut{0};
    int16_t fLowFrequency{0};
    int16_t fLowGain{0};
    int16_t fLowQ{0};
    int16_t fHighFrequency{0};
    int16_t fHighGain{0};
    int16_t fHighQ{0};
    int16_t fHighCut{0};
};
