#pragma once
// 'COMP': the transient shaper's settings (the chunk keeps its historical name). Attack and
// release are time-table indexes in files of format 2.0 and later, older-scale values in
// 1.0 files.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2CompressorDeviceChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2CompressorDeviceChunk();
    explicit CVEK2CompressorDeviceChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    bool IsOn() const { return fOn; }
    int16_t GetThreshold() const { return fThreshold; }
    int16_t GetRatio() const { return fRatio; }
    int16_t GetAttack() const { return fAttack; }
    int16_t GetRelease() const { return fRelease; }

private:
    bool fOn{false};
    int16_t fThreshold{0};
    int16_t fRatio{0};
    int16_t fAttack{0};
    int16_t fRelease{0};
};
