#pragma once
// Asked before each block of audio that 'SDAT' decodes, and once after the last.
#include <cstdint>

class CVEK2DecompressCallback
{
public:
    virtual ~CVEK2DecompressCallback() = default;
    // True stops the decoding. This one never stops.
    virtual bool ShouldCancel(uint32_t framesDone);
};
