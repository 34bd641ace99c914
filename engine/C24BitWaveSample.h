#pragma once
#include "engine/WaveSampleStorage.h"

// Wave sample stored as 24-bit values, sign-extended into 32 bits.
class C24BitWaveSample final : public NSEngine::TWaveSampleStorage<int32_t, 24>
{
public:
    C24BitWaveSample(uint32_t rate, int32_t frames, bool stereo, NSEngine::EFaultIn faultIn = NSEngine::EFaultIn::kNow)
        : TWaveSampleStorage(rate, frames, stereo, faultIn)
    {}
    C24BitWaveSample(const C24BitWaveSample& other) = default;
};
