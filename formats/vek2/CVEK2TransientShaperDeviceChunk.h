#pragma once
// 'TRSH': the envelope's settings (the chunk keeps its historical name). Attack and decay
// are time-table indexes in files of format 2.0 and later, older-scale values in 1.0 files.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2TransientShaperDeviceChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2TransientShaperDeviceChunk();
    explicit CVEK2TransientShaperDeviceChunk(NSTrasko::CMedia& media);

    void Write(NSTrasko::CMedia& media) const override;

    bool IsOn() const { return fOn; }
    uint16_t GetAttack() const { return fAttack; }
    // 1023 means no decay.
    uint16_t GetDecay() const { return fDecay; }
    uint16_t GetStretch() const { return fStretch; }

private:
    bool fOn{false};
    uint16_t fAttack{0};
    uint16_t fDecay{0};
    uint16_t fStretch{0};
};
