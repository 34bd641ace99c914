#pragma once
// 'SINF': channels, bit depth, rate, frame count and the loop (the locators) of the audio
// in 'SDAT'. The one chunk whose Write the program uses.
#include "framework/CABCFormat.h"

#include <cstdint>

class CVEK2SampleInfoChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2SampleInfoChunk();
    CVEK2SampleInfoChunk(uint32_t channels, uint32_t bitDepth, uint32_t sampleRate, uint32_t frameCount,
                         uint32_t loopStart, uint32_t loopEnd);
    explicit CVEK2SampleInfoChunk(NSTrasko::CMedia& media);

    // The 18 bytes of the chunk; a depth other than 8, 16, 24 and 32 is written as code 0.
    void Write(NSTrasko::CMedia& media) const override;

    uint32_t GetChannels() const { return fChannels; }
    // 8, 16, 24 or 32 by the stored code, else 0; a read chunk holds 16 or 24.
    uint32_t GetBitDepth() const { return fBitDepth; }
    uint32_t GetSampleRate() const { return fSampleRate; }
    uint32_t GetFrameCount() const { return fFrameCount; }
    uint32_t GetLoopStart() const { return fLoopStart; }
    uint32_t GetLoopEnd() const { return fLoopEnd; }

private:
    uint32_t fChannels{0};
    uint32_t fBitDepth{0};
    uint32_t fSampleRate{0};
    uint32_t fFrameCount{0};
    uint32_t fLoopStart{0};
    uint32_t fLoopEnd{0};
};
