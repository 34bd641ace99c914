#pragma once
// 'GLOB': slice count, loop length, time signature, slice and gate sensitivity, gain,
// pitch, tempo and two flags.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2GeneralInfoChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2GeneralInfoChunk();
    explicit CVEK2GeneralInfoChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    uint32_t GetSliceCount() const { return fSliceCount; }
    uint32_t GetBars() const { return fBars; }
    uint32_t GetBeats() const { return fBeats; }
    uint32_t GetNumerator() const { return fNumerator; }
    uint32_t GetDenominator() const { return fDenominator; }
    uint32_t GetSensitivity() const { return fSensitivity; }
    uint32_t GetGateSensitivity() const { return fGateSensitivity; }
    // Thousandths of unity gain.
    uint16_t GetGain() const { return fGain; }
    // Cents.
    int16_t GetPitch() const { return fPitch; }
    // Thousandths of a beat per minute.
    uint32_t GetTempo() const { return fTempo; }
    // Set when every slice is exported as a sample of its own.
    bool GetExportFlag() const { return fExportFlag; }
    bool IsSilenceSelected() const { return fSilenceSelected; }

private:
    uint32_t fSliceCount{0};
    uint32_t fBars{0};
    uint32_t fBeats{0};
    uint32_t fNumerator{0};
    uint32_t fDenominator{0};
    uint32_t fSensitivity{0};
    uint32_t fGateSensitivity{0};
    uint16_t fGain{0};
    int16_t fPitch{0};
    uint32_t fTempo{0};
    bool fExportFlag{false};
    bool fSilenceSelected{false};
};
