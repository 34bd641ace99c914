#pragma once
// The reference KOBA decoder over a bit reader: slow and plain, the twin of the compressor.
// The fast decoder (COptimizedKOBADecompressor) must agree with it.
#include "formats/koba/KOBAChannelState.h"

#include <cstdint>

class CInputBitStream;

class CKOBADecompressor
{
public:
    CKOBADecompressor(CInputBitStream& stream, int channels);

    void ResetStates();
    void CopyStatesOut(void* block) const;
    void CopyStatesIn(const void* block);

    // Separate channel arrays; the second is ignored (and may be null) for mono. A 16-bit
    // second channel holds the sum modulo 2^16.
    void Decompress(int32_t frames, int16_t* channel1, int16_t* channel2);
    void Decompress(int32_t frames, int32_t* channel1, int32_t* channel2);

    // One value with parameter m; throws on a code no compressor writes.
    static uint32_t ReadValue(CInputBitStream& stream, uint32_t m);

private:
    uint32_t DecodeSample(TKOBAChannelState& state);
    template <typename T>
    void DecompressFrames(int32_t frames, T* channel1, T* channel2);

    CInputBitStream* fStream;
    NSKOBA::CChannelStates fStates;
};
