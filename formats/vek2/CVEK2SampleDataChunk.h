#pragma once
// 'SDAT': the KOBA stream of all frames. Its reading constructor decodes into a wave sample
// in blocks of 0x100000 frames, asking the callback before each block.
#include "framework/CABCFormat.h"

#include <cstdint>

class CABCWaveSample;
class CVEK2DecompressCallback;

class CVEK2SampleDataChunk : public NSTrasko::CABCFormat
{
public:
    CVEK2SampleDataChunk();
    // The sample has the format and frame count of the file's 'SINF'. A stop from the
    // callback throws XAbort "stopped by callback"; a stream that ends early or holds a
    // corrupt code throws XFormatViolation.
    CVEK2SampleDataChunk(NSTrasko::CMedia& media, CABCWaveSample& sample, CVEK2DecompressCallback& callback);

    void Write(NSTrasko::CMedia& media) const override;

    // Every coded sample takes at least one bit: refuses (XFormatViolation) a frame count that
    // the stream's bytes cannot hold, so that no sample is allocated for it.
    static void CheckFrameCount(uint32_t channels, uint32_t frames, int64_t streamBytes);
};
