/*
 * Reads residual codes from the bit stream and rebuilds the samples, frame by frame in the
 * compressor's channel order. Each sample decoded updates its channel's state, on which the next
 * code's parameter depends, so codes cannot be skipped or read out of order.
 */
#include "formats/koba/CKOBADecompressor.h"

#include "formats/koba/CInputBitStream.h"
#include "formats/koba/KOBAErrors.h"

CKOBADecompressor::CKOBADecompressor(CInputBitStream& stream, int channels) : fStream(&stream), fStates(channels) {}

void CKOBADecompressor::ResetStates() { fStates.Reset(); }

void CKOBADecompressor::CopyStatesOut(void* block) const { fStates.CopyOut(block); }

void CKOBADecompressor::CopyStatesIn(const void* block) { fStates.CopyIn(block); }

uint32_t CKOBADecompressor::ReadValue(CInputBitStream& stream, uint32_t m)
{
    if (m == 0)
        NSKOBA::ThrowBadCode();
    // 64 bits, so that sums from a damaged stream can pass UINT32_MAX and be caught rather than
    // wrap.
    uint64_t divisor = m;
    uint64_t sum = 0;
    for (;;) {
        int zeros = 0;
        // The one bit that ends a run is consumed by this test; after seven zeros no further bit
        // is taken.
        while (zeros < 7 && stream.ReadBit() == 0)
            ++zeros;
        sum += zeros * divisor;
        if (zeros < 7)
            break;
        // Bounded: no value of 32 bits needs a divisor of 2^31 or more.
        divisor *= 4;
        if (divisor >= NSKOBA::kDivisorLimit || sum > UINT32_MAX)
            NSKOBA::ThrowBadCode();
    }
    const int n = NSKOBA::BitLength(static_cast<uint32_t>(divisor));
    const uint64_t t = (uint64_t{1} << n) - divisor;
    const uint64_t r = n > 1 ? stream.ReadBits(n - 1) : 0;
    // Example with divisor 5 (n = 3, t = 3): bits 10 give r = 2, the remainder itself; bits 11
    // give r = 3, so one more bit is read, and 0 makes it 6 - 3 = 3. Divisor 1 reads no bits.
    const uint64_t value = r < t ? sum + r : sum + 2 * r + stream.ReadBit() - t;
    if (value > UINT32_MAX)
        NSKOBA::ThrowBadCode();
    return static_cast<uint32_t>(value);
}

uint32_t CKOBADecompressor::DecodeSample(TKOBAChannelState& state)
{
    return NSKOBA::DecodeSample(state, [this](uint32_t m) { return ReadValue(*fStream, m); });
}

template <typename T>
void CKOBADecompressor::DecompressFrames(int32_t frames, T* channel1, T* channel2)
{
    for (int32_t i = 0; i < frames; ++i) {
        const uint32_t x0 = DecodeSample(fStates[0]);
        channel1[i] = static_cast<T>(x0);
        // Adds the full 32-bit first sample, not the narrowed one stored in channel1.
        if (fStates.GetChannelCount() == 2)
            channel2[i] = static_cast<T>(x0 + DecodeSample(fStates[1]));
    }
}

void CKOBADecompressor::Decompress(int32_t frames, int16_t* channel1, int16_t* channel2)
{
    DecompressFrames(frames, channel1, channel2);
}

void CKOBADecompressor::Decompress(int32_t frames, int32_t* channel1, int32_t* channel2)
{
    DecompressFrames(frames, channel1, channel2);
}
