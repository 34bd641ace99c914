#pragma once
// The KOBA compressor: each channel predicted by the fixed polynomial order with the smallest
// recent residuals, the residual written with an adaptive code; a stereo pair as the first
// channel and the difference of the second from it.
#include "formats/koba/KOBAChannelState.h"

#include <cstdint>

class COutputBitStream;

class CKOBACompressor
{
public:
    // channels: 1 or 2. The bit stream must outlive the compressor.
    CKOBACompressor(COutputBitStream& stream, int channels);

    void ResetStates();
    // 40 bytes per channel in use.
    void CopyStatesOut(void* block) const;
    void CopyStatesIn(const void* block);

    // Separate channel arrays; the second is ignored (and may be null) for mono.
    void Compress(int32_t frames, const int16_t* channel1, const int16_t* channel2);
    void Compress(int32_t frames, const int32_t* channel1, const int32_t* channel2);

    // One value with parameter m (m at least 1); exposed for the code's own tests.
    static void WriteValue(COutputBitStream& stream, uint32_t value, uint32_t m);

private:
    void CodeSample(TKOBAChannelState& state, uint32_t x);
    template <typename T>
    void CompressFrames(int32_t frames, const T* channel1, const T* channel2);

    COutputBitStream* fStream;
    NSKOBA::CChannelStates fStates;
};
