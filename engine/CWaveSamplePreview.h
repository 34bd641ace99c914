#pragma once
#include <cstdint>
#include <memory>

#include "engine/LargeBuffer.h"

// Peak preview of a wave sample: a minimum and maximum per block of 64 frames.
class CWaveSamplePreview
{
public:
    CWaveSamplePreview(int32_t blockCount, bool stereo);
    CWaveSamplePreview(const CWaveSamplePreview& other);
    CWaveSamplePreview& operator=(const CWaveSamplePreview&) = delete;
    virtual ~CWaveSamplePreview();

    int32_t GetBlockCount() const { return fBlockCount; }
    void GetBlockPeaks(int32_t block, int16_t& minimum, int16_t& maximum, int32_t channel) const
    {
        const int16_t* peaks = Channel(channel);
        minimum = peaks[2 * block];
        maximum = peaks[2 * block + 1];
    }
    void SetBlockPeaks(int32_t block, int16_t minimum, int16_t maximum, int32_t channel)
    {
        int16_t* peaks = Channel(channel);
        peaks[2 * block] = minimum;
        peaks[2 * block + 1] = maximum;
    }
    // Both peaks of a block as one pair pointer, for fast scans.
    const int16_t* GetPeaks(int32_t channel) const { return Channel(channel); }

private:
    int16_t* Channel(int32_t channel) const { return (channel == 1 || !fChannel2) ? fChannel1.get() : fChannel2.get(); }

    int32_t fBlockCount{0};
    NSEngine::TLargeArray<int16_t> fChannel1;
    NSEngine::TLargeArray<int16_t> fChannel2;
};
