#pragma once
#include "engine/WaveSampleStorage.h"

// Wave sample stored as signed 16-bit values; serves 8- and 16-bit material.
class C16BitWaveSample final : public NSEngine::TWaveSampleStorage<int16_t, 16>
{
public:
    C16BitWaveSample(uint32_t rate, int32_t frames, bool stereo, NSEngine::EFaultIn faultIn = NSEngine::EFaultIn::kNow)
        : TWaveSampleStorage(rate, frames, stereo, faultIn)
    {}
    C16BitWaveSample(const C16BitWaveSample& other) = default;
};
