#include "formats/koba/COptimizedKOBADecompressor.h"

#include "formats/koba/KOBAErrors.h"
#include "framework/CMedia.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace {

inline uint64_t LoadUInt64BE(const uint8_t* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    return value;
}

} // namespace

// The bit position in locals for one call, so that it stays in registers. While eight bytes
// remain in the buffer, every code first tops the accumulator up to 56 or more bits with one
// unaligned load, without a branch. Anything else (the end of the buffer, long runs of zeros,
// a parameter of 0) goes to the decoder's careful path, which takes bytes one at a time and
// refills only when a code needs bits beyond the buffer, so the decoder never asks for a word
// the stream does not need.
class COptimizedKOBADecompressor::CReader
{
public:
    explicit CReader(COptimizedKOBADecompressor& owner) : fOwner(owner) { Load(); }
    void Save()
    {
        fOwner.fBits = fBits;
        fOwner.fBitCount = fCount;
        fOwner.fNext = fNext;
    }

    [[gnu::always_inline]] uint32_t ReadValue(uint32_t m)
    {
        if (fEnd - fNext >= 8) [[likely]] {
            // The bits loaded beyond the whole bytes counted are the stream's own next bits,
            // so loading them again later changes nothing.
            fBits |= LoadUInt64BE(fNext) >> fCount;
            fNext += (63 - fCount) >> 3;
            fCount |= 56;
            // The low bit keeps an empty accumulator from counting 64 zeros. A code with a
            // short run of zeros takes at most 7 + 25 bits (m is below 2^25).
            const int zeros = std::countl_zero(fBits | 1u);
            if (zeros < 7 && m != 0) [[likely]] {
                const uint32_t sum = static_cast<uint32_t>(zeros) * m;
                const int n = NSKOBA::BitLength(m);
                const uint32_t t = static_cast<uint32_t>((uint64_t{1} << n) - m);
                // Truncated binary: n - 1 bits, or n bits when those are not below t, that
                // is when the n bits are 2t or more.
                const uint32_t p = static_cast<uint32_t>((fBits << (zeros + 1)) >> (64 - n));
                const bool longCode = p >= 2 * t;
                Consume(zeros + n + static_cast<int>(longCode));
                return sum + (longCode ? p - t : p >> 1);
            }
        }
        Save();
        const uint32_t value = fOwner.ReadValueCarefully(m);
        Load();
        return value;
    }

private:
    void Load()
    {
        fBits = fOwner.fBits;
        fCount = fOwner.fBitCount;
        fNext = fOwner.fNext;
        fEnd = fOwner.fEnd;
    }

    void Consume(int count)
    {
        fBits <<= count;
        fCount -= count;
    }

    COptimizedKOBADecompressor& fOwner;
    uint64_t fBits;
    int fCount;
    const uint8_t* fNext;
    const uint8_t* fEnd;
};

void COptimizedKOBADecompressor::Consume(int count)
{
    fBits <<= count;
    fBitCount -= count;
}

void COptimizedKOBADecompressor::Need(int count)
{
    while (fBitCount < count) {
        if (fNext == fEnd) {
            // A refill sets a new buffer and clears the bits held, which the stream still needs.
            const uint64_t bits = fBits;
            const int bitCount = fBitCount;
            Refill();
            if (fNext == nullptr || fNext == fEnd)
                NSKOBA::ThrowUnderflow();
            fBits = bits;
            fBitCount = bitCount;
        }
        fBits |= static_cast<uint64_t>(*fNext++) << (56 - fBitCount);
        fBitCount += 8;
    }
}

uint32_t COptimizedKOBADecompressor::ReadValueCarefully(uint32_t m)
{
    if (m == 0)
        NSKOBA::ThrowBadCode();
    Need(1);
    const int zeros = std::countl_zero(fBits);
    uint64_t sum;
    uint32_t divisor;
    if (zeros < 7 && zeros < fBitCount) {
        Consume(zeros + 1);
        sum = static_cast<uint32_t>(zeros) * m;
        divisor = m;
    } else {
        ReadEscapes(m, sum, divisor);
    }
    const int n = NSKOBA::BitLength(divisor);
    if (n == 1)
        return static_cast<uint32_t>(sum);
    const uint32_t t = (1u << n) - divisor;
    const int width = n - 1;
    Need(width);
    const uint32_t r = static_cast<uint32_t>(fBits >> (64 - width));
    uint64_t value;
    if (r < t) {
        Consume(width);
        value = sum + r;
    } else {
        Need(n);
        const uint32_t p = static_cast<uint32_t>(fBits >> (64 - n));
        Consume(n);
        value = sum + p - t;
    }
    if (value > UINT32_MAX)
        NSKOBA::ThrowBadCode();
    return static_cast<uint32_t>(value);
}

// Runs of seven zero bits, each followed by a divisor four times larger. Bounded: a divisor
// of 2^31 or a sum beyond 32 bits is a code no compressor writes.
void COptimizedKOBADecompressor::ReadEscapes(uint32_t m, uint64_t& sum, uint32_t& divisor)
{
    uint64_t d = m;
    sum = 0;
    for (;;) {
        int zeros = 0;
        for (;;) {
            Need(1);
            if (fBits >> 63)
                break;
            Consume(1);
            if (++zeros == 7)
                break;
        }
        sum += zeros * d;
        if (zeros < 7) {
            Consume(1);
            break;
        }
        d *= 4;
        if (d >= NSKOBA::kDivisorLimit || sum > UINT32_MAX)
            NSKOBA::ThrowBadCode();
    }
    divisor = static_cast<uint32_t>(d);
}

namespace {

// Four 32-bit lanes, one per predictor order 1 to 4.
using TLanes = uint32_t __attribute__((vector_size(16)));
using TSignedLanes = int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline TLanes Splat(uint32_t v) { return TLanes{v, v, v, v}; }

// Lanes moved up by one and two places, zeros coming in.
[[gnu::always_inline]] inline TLanes ShiftUp1(TLanes v) { return __builtin_shufflevector(TLanes{}, v, 0, 4, 5, 6); }
[[gnu::always_inline]] inline TLanes ShiftUp2(TLanes v) { return __builtin_shufflevector(TLanes{}, v, 0, 1, 4, 5); }

[[gnu::always_inline]] inline TLanes Min(TLanes a, TLanes b) { return b < a ? b : a; }

// Bit i set when lane i is all ones.
[[gnu::always_inline]] inline int LaneMask(TLanes v)
{
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(v));
#else
    return int((v[0] & 1) | (v[1] & 2) | (v[2] & 4) | (v[3] & 8));
#endif
}

[[gnu::always_inline]] inline TLanes ZigZag(TLanes v) { return (v << 1) ^ (TLanes)((TSignedLanes)v >> 31); }

// A channel's state in vector lanes, one per order from 1 to 4: the averages, the
// differences and the predictions (the last sample plus the differences below the order);
// order 0, which predicts 0, keeps its average in every lane of a vector of its own.
struct TLocalState
{
    TLanes s, d, prediction, s0;

    explicit TLocalState(const TKOBAChannelState& state)
        : s{state.s[1], state.s[2], state.s[3], state.s[4]}, d{state.d[1], state.d[2], state.d[3], state.d[4]},
          prediction(Splat(state.d[0]) + SumsBelow(d)), s0(Splat(state.s[0]))
    {}
    void Store(TKOBAChannelState& state) const
    {
        state.d[0] = prediction[0], state.s[0] = s0[0];
        for (int k = 0; k < 4; ++k)
            state.d[k + 1] = d[k], state.s[k + 1] = s[k];
    }

    // 0, d1, d1 + d2, d1 + d2 + d3.
    [[gnu::always_inline]] static TLanes SumsBelow(TLanes d)
    {
        const TLanes one = ShiftUp1(d);
        const TLanes two = one + ShiftUp1(one);
        return two + ShiftUp2(two);
    }

    template <typename TReader>
    [[gnu::always_inline]] uint32_t Decode(TReader& reader)
    {
        // The smallest average in every lane, then the order that has it, the lowest on a
        // tie. No branches: the order changes too often to predict.
        TLanes least = Min(s, __builtin_shufflevector(s, s, 2, 3, 0, 1));
        least = Min(Min(least, __builtin_shufflevector(least, least, 1, 0, 3, 2)), s0);
        const uint32_t best = least[0];
        // Lane 3 stands in when order 0 is the smallest and no lane holds it.
        const int lane = std::countr_zero(static_cast<unsigned>(LaneMask(s == least) | 8));
        const bool zeroOrder = LaneMask(s0 == least) & 1;
        // Order 0 predicts 0; masked rather than branched.
        const uint32_t predicted = prediction[lane] & (static_cast<uint32_t>(zeroOrder) - 1u);
        const uint32_t next = predicted + NSKOBA::UnZigZag(reader.ReadValue(NSKOBA::Parameter(best)));
        // The new difference of order k is the new sample less the old prediction of order k.
        const TLanes sample = Splat(next);
        d = sample - prediction;
        prediction = sample + SumsBelow(d);
        s0 = s0 - (s0 >> 5) + ZigZag(sample);
        s = s - (s >> 5) + ZigZag(d);
        return next;
    }
};

} // namespace

COptimizedKOBADecompressor::COptimizedKOBADecompressor() = default;

COptimizedKOBADecompressor::~COptimizedKOBADecompressor() = default;

void COptimizedKOBADecompressor::SetWordBuffer(int64_t count, const uint32_t* words)
{
    fCopiedWords.resize(static_cast<size_t>(count > 0 ? count : 0) * 4);
    for (size_t i = 0; i < fCopiedWords.size() / 4; ++i)
        NSTrasko::StoreUInt32BE(words[i], fCopiedWords.data() + 4 * i);
    SetStreamBytes(count, fCopiedWords.data());
}

void COptimizedKOBADecompressor::SetStreamBytes(int64_t count, const uint8_t* bytes)
{
    fNext = bytes;
    fEnd = bytes + (count > 0 ? count * 4 : 0);
    fBits = 0;
    fBitCount = 0;
}

void COptimizedKOBADecompressor::ResetStates() { fStates.Reset(); }

void COptimizedKOBADecompressor::CopyStatesIn(const void* block) { fStates.CopyIn(block); }

void COptimizedKOBADecompressor::Refill() { NSKOBA::ThrowUnderflow(); }

template <int Channels, typename T>
[[gnu::always_inline]] inline void COptimizedKOBADecompressor::Decode(int32_t frames, T* destination)
{
    CReader reader(*this);
    TLocalState first(fStates[0]);
    if constexpr (Channels == 1) {
        for (int32_t i = 0; i < frames; ++i)
            destination[i] = static_cast<T>(first.Decode(reader));
    } else {
        TLocalState second(fStates[1]);
        for (int32_t i = 0; i < frames; ++i) {
            const uint32_t x0 = first.Decode(reader);
            const uint32_t difference = second.Decode(reader);
            destination[2 * i] = static_cast<T>(x0);
            destination[2 * i + 1] = static_cast<T>(x0 + difference);
        }
        second.Store(fStates[1]);
    }
    first.Store(fStates[0]);
    reader.Save();
}

// On x86-64 the block loops also come in a form for processors with AVX2, BMI2 and LZCNT
// (unsigned vector minimums, cheaper variable shifts and zero counts), chosen when the
// program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define KOBA_BLOCK_LOOP [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define KOBA_BLOCK_LOOP
#endif

KOBA_BLOCK_LOOP void COptimizedKOBADecompressor::DecodeMono(int32_t frames, int16_t* destination16,
                                                            int32_t* destination32)
{
    if (destination16)
        Decode<1>(frames, destination16);
    else if (destination32)
        Decode<1>(frames, destination32);
}

KOBA_BLOCK_LOOP void COptimizedKOBADecompressor::DecodeStereo(int32_t frames, int16_t* destination16,
                                                              int32_t* destination32)
{
    if (destination16)
        Decode<2>(frames, destination16);
    else if (destination32)
        Decode<2>(frames, destination32);
}

COptimizedKOBADecompressorFromMedia::COptimizedKOBADecompressorFromMedia(NSTrasko::CMedia& media)
    : fMedia(&media), fBytes(new uint8_t[kBufferWords * 4])
{}

COptimizedKOBADecompressorFromMedia::~COptimizedKOBADecompressorFromMedia() = default;

void COptimizedKOBADecompressorFromMedia::Refill()
{
    const int64_t remaining = fMedia->GetSize() - fMedia->GetPosition();
    if (remaining < 4)
        NSKOBA::ThrowBadFormat();
    const int64_t count = std::min<int64_t>(kBufferWords, remaining / 4);
    fMedia->Read(count * 4, fBytes.get());
    SetStreamBytes(count, fBytes.get());
}
