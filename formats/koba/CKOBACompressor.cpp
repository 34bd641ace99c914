/*
 * Turns samples into residual codes on the output bit stream. Compress feeds each frame to
 * CodeSample, first channel first, which updates that channel's differences, picks an order and
 * writes the residual through WriteValue. The states carry over between calls, so the decoder must
 * start from equal ones.
 */
#include "formats/koba/CKOBACompressor.h"

#include "formats/koba/COutputBitStream.h"
#include "formats/koba/KOBAErrors.h"

CKOBACompressor::CKOBACompressor(COutputBitStream& stream, int channels) : fStream(&stream), fStates(channels) {}

void CKOBACompressor::ResetStates() { fStates.Reset(); }

void CKOBACompressor::CopyStatesOut(void* block) const { fStates.CopyOut(block); }

void CKOBACompressor::CopyStatesIn(const void* block) { fStates.CopyIn(block); }

void CKOBACompressor::WriteValue(COutputBitStream& stream, uint32_t value, uint32_t m)
{
    if (m == 0)
        NSKOBA::ThrowUncodable();
    uint32_t divisor = m;
    for (;;) {
        // Example with m = 5: 7 gives q = 1, written as 01, remainder 2. For 40, q is 8, so seven
        // zeros go out, 5 remains and the divisor becomes 20.
        const uint32_t q = value / divisor;
        if (q < 7) {
            // q zero bits and the one bit that ends the run.
            stream.WriteBits(static_cast<int>(q) + 1, 1);
            value -= q * divisor;
            break;
        }
        stream.WriteBits(7, 0);
        value -= 7 * divisor;
        divisor *= 4;
    }
    // Truncated binary code of the remainder.
    const int n = NSKOBA::BitLength(divisor);
    // With divisor 5, n is 3 and t is 3: remainder 2 takes two bits (10), remainder 3 takes three
    // (3 + 3 = 110).
    const uint32_t t = static_cast<uint32_t>((uint64_t{1} << n) - divisor);
    if (value < t)
        stream.WriteBits(n - 1, value);
    else
        stream.WriteBits(n, value + t);
}

inline void CKOBACompressor::CodeSample(TKOBAChannelState& state, uint32_t x)
{
    uint32_t v = x;
    // Leaves the sample in d[0] and its i-th difference in d[i]. Example: after 10 with d[1] = 3,
    // a sample of 15 gives d[1] = 5 and d[2] = 2.
    for (int i = 0; i < 5; ++i) {
        const uint32_t old = state.d[i];
        state.d[i] = v;
        v -= old;
    }
    // Order and parameter come from the averages before this sample updates them, as the decoder
    // knows no more at this point.
    const int k = NSKOBA::ChooseOrder(state.s);
    WriteValue(*fStream, NSKOBA::ZigZag(state.d[k]), NSKOBA::Parameter(state.s[k]));
    NSKOBA::UpdateAverages(state);
}

template <typename T>
void CKOBACompressor::CompressFrames(int32_t frames, const T* channel1, const T* channel2)
{
    if (fStates.GetChannelCount() == 2) {
        for (int32_t i = 0; i < frames; ++i) {
            const uint32_t x0 = static_cast<uint32_t>(static_cast<int32_t>(channel1[i]));
            const uint32_t x1 = static_cast<uint32_t>(static_cast<int32_t>(channel2[i]));
            CodeSample(fStates[0], x0);
            // Unsigned subtraction wraps modulo 2^32, so the decoder's addition restores x1
            // exactly.
            CodeSample(fStates[1], x1 - x0);
        }
    } else {
        for (int32_t i = 0; i < frames; ++i)
            CodeSample(fStates[0], static_cast<uint32_t>(static_cast<int32_t>(channel1[i])));
    }
}

void CKOBACompressor::Compress(int32_t frames, const int16_t* channel1, const int16_t* channel2)
{
    CompressFrames(frames, channel1, channel2);
}

void CKOBACompressor::Compress(int32_t frames, const int32_t* channel1, const int32_t* channel2)
{
    CompressFrames(frames, channel1, channel2);
}
