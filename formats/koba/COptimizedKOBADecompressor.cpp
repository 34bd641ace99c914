#include "formats/koba/COptimizedKOBADecompressor.h"

#include "formats/koba/KOBAErrors.h"
#include "framework/CMedia.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The bit position in locals for one call. A word is fetched only when a code needs bits
// beyond those held, so the decoder never reads a word the stream does not need.
class COptimizedKOBADecompressor::CReader
{
public:
    explicit CReader(COptimizedKOBADecompressor& owner)
        : fOwner(owner), fBits(owner.fBits), fCount(owner.fBitCount), fNext(owner.fNext), fEnd(owner.fEnd)
    {}
    void Save()
    {
        fOwner.fBits = fBits;
        fOwner.fBitCount = fCount;
        fOwner.fNext = fNext;
        fOwner.fEnd = fEnd;
    }

    [[gnu::always_inline]] uint32_t ReadValue(uint32_t m)
    {
        // Words already in the buffer may be taken early; only a refill must wait until a
        // code needs its bits. With more than 32 bits held, any code whose run of zero bits
        // is short fits (m is below 2^25, so the remainder takes at most 25 bits).
        if (fCount <= 32 && fNext != fEnd)
            Load();
        // The low bit keeps an empty accumulator from counting 64 zeros; 63 leaves the fast path.
        const int zeros = std::countl_zero(fBits | 1u);
        if (fCount > 32 && zeros < 7 && m != 0) [[likely]] {
            Consume(zeros + 1);
            const uint32_t sum = static_cast<uint32_t>(zeros) * m;
            const int n = NSKOBA::BitLength(m);
            const uint32_t t = static_cast<uint32_t>((uint64_t{1} << n) - m);
            // Truncated binary: n - 1 bits, or n bits when those are not below t.
            const uint32_t p = static_cast<uint32_t>(fBits >> (64 - n));
            const uint32_t r = p >> 1;
            const bool longCode = r >= t;
            Consume(n - 1 + longCode);
            return longCode ? sum + p - t : sum + r;
        }
        return ReadValueCarefully(m);
    }

private:
    void Load()
    {
        fBits |= static_cast<uint64_t>(*fNext++) << (32 - fCount);
        fCount += 32;
    }

    // Adds one word below the bits held, refilling the buffer when it is exhausted; fCount
    // is at most 32.
    void Fetch()
    {
        if (fNext == fEnd)
            Refill();
        Load();
    }

    [[gnu::noinline]] uint32_t ReadValueCarefully(uint32_t m)
    {
        if (m == 0)
            NSKOBA::ThrowBadCode();
        if (fCount == 0)
            Fetch();
        const int zeros = std::countl_zero(fBits);
        uint64_t sum;
        uint32_t divisor;
        if (zeros < 7 && zeros < fCount) {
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
        if (fCount < width)
            Fetch();
        const uint32_t r = static_cast<uint32_t>(fBits >> (64 - width));
        uint64_t value;
        if (r < t) {
            Consume(width);
            value = sum + r;
        } else {
            if (fCount < n)
                Fetch();
            const uint32_t p = static_cast<uint32_t>(fBits >> (64 - n));
            Consume(n);
            value = sum + p - t;
        }
        if (value > UINT32_MAX)
            NSKOBA::ThrowBadCode();
        return static_cast<uint32_t>(value);
    }

    void Consume(int count)
    {
        fBits <<= count;
        fCount -= count;
    }

    [[gnu::noinline]] void Refill()
    {
        Save();
        fOwner.Refill();
        if (fOwner.fNext == nullptr || fOwner.fNext == fOwner.fEnd)
            NSKOBA::ThrowUnderflow();
        fNext = fOwner.fNext;
        fEnd = fOwner.fEnd;
    }

    // Runs of seven zero bits, each followed by a divisor four times larger. Bounded: a
    // divisor of 2^31 or a sum beyond 32 bits is a code no compressor writes.
    [[gnu::noinline]] void ReadEscapes(uint32_t m, uint64_t& sum, uint32_t& divisor)
    {
        uint64_t d = m;
        sum = 0;
        for (;;) {
            int zeros = 0;
            for (;;) {
                if (fCount == 0)
                    Fetch();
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

    COptimizedKOBADecompressor& fOwner;
    uint64_t fBits;
    int fCount;
    const uint32_t* fNext;
    const uint32_t* fEnd;
};

namespace {

struct TLocalState
{
    uint32_t d0, d1, d2, d3, d4;
    uint32_t s0, s1, s2, s3, s4;

    explicit TLocalState(const TKOBAChannelState& state)
        : d0(state.d[0]), d1(state.d[1]), d2(state.d[2]), d3(state.d[3]), d4(state.d[4]), s0(state.s[0]),
          s1(state.s[1]), s2(state.s[2]), s3(state.s[3]), s4(state.s[4])
    {}
    void Store(TKOBAChannelState& state) const
    {
        state.d[0] = d0, state.d[1] = d1, state.d[2] = d2, state.d[3] = d3, state.d[4] = d4;
        state.s[0] = s0, state.s[1] = s1, state.s[2] = s2, state.s[3] = s3, state.s[4] = s4;
    }

    template <typename TReader>
    [[gnu::always_inline]] uint32_t Decode(TReader& reader)
    {
        // The order with the smallest average (the lowest on a tie) and the sum of the old
        // differences below it, which the new difference of that order completes into the
        // new sample; the differences then follow from the sample.
        const uint32_t p1 = d0, p2 = p1 + d1, p3 = p2 + d2, p4 = p3 + d3;
        uint32_t best = s0, base = 0;
        if (s1 < best)
            best = s1, base = p1;
        if (s2 < best)
            best = s2, base = p2;
        if (s3 < best)
            best = s3, base = p3;
        if (s4 < best)
            best = s4, base = p4;
        const uint32_t x = base + NSKOBA::UnZigZag(reader.ReadValue(NSKOBA::Parameter(best)));
        const uint32_t n1 = x - d0, n2 = n1 - d1, n3 = n2 - d2;
        d4 = n3 - d3, d3 = n3, d2 = n2, d1 = n1, d0 = x;
        s0 = s0 - (s0 >> 5) + NSKOBA::ZigZag(d0);
        s1 = s1 - (s1 >> 5) + NSKOBA::ZigZag(d1);
        s2 = s2 - (s2 >> 5) + NSKOBA::ZigZag(d2);
        s3 = s3 - (s3 >> 5) + NSKOBA::ZigZag(d3);
        s4 = s4 - (s4 >> 5) + NSKOBA::ZigZag(d4);
        return d0;
    }
};

} // namespace

COptimizedKOBADecompressor::COptimizedKOBADecompressor() = default;

COptimizedKOBADecompressor::~COptimizedKOBADecompressor() = default;

void COptimizedKOBADecompressor::SetWordBuffer(int64_t count, const uint32_t* words)
{
    fNext = words;
    fEnd = words + (count > 0 ? count : 0);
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

// On x86-64 the block loops also come in a form for processors with the BMI2 and LZCNT
// instructions (cheaper variable shifts and zero counts), chosen when the program loads.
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
    : fMedia(&media), fWords(new uint32_t[kBufferWords])
{}

COptimizedKOBADecompressorFromMedia::~COptimizedKOBADecompressorFromMedia() = default;

void COptimizedKOBADecompressorFromMedia::Refill()
{
    const int64_t remaining = fMedia->GetSize() - fMedia->GetPosition();
    if (remaining < 4)
        NSKOBA::ThrowBadFormat();
    const int64_t count = std::min<int64_t>(kBufferWords, remaining / 4);
    auto* bytes = reinterpret_cast<uint8_t*>(fWords.get());
    fMedia->Read(count * 4, bytes);
    for (int64_t i = 0; i < count; ++i)
        fWords[i] = NSTrasko::LoadUInt32BE(bytes + 4 * i);
    SetWordBuffer(count, fWords.get());
}
