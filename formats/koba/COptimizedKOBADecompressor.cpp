#include "formats/koba/COptimizedKOBADecompressor.h"

#include "formats/koba/KOBAErrors.h"
#include "framework/CMedia.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

// The vector forms of the block loops: x86-64, compiled for AVX2, BMI2 and LZCNT and chosen
// when the program runs.
#if defined(__x86_64__) && defined(__GNUC__)
#define KOBA_VECTOR_FORMS 1
#include <cpuid.h>
#define KOBA_VECTOR_TARGET __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))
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
// remain in the buffer, TopUp fills the accumulator to 56 or more bits with one unaligned
// load and no branch; the block loops call it once a frame, and a code finding fewer than 32
// bits (two long codes in one frame) tops up again first. A code of up to 32 bits then
// decodes without a branch. Anything else (the end of the buffer, long runs of zeros, a
// parameter of 0) goes to the decoder's careful path, which takes bytes one at a time and
// refills only when a code needs bits beyond the buffer, so the decoder never asks for a word
// the stream does not need.
class COptimizedKOBADecompressor::CReader
{
public:
    void Load(const COptimizedKOBADecompressor& owner)
    {
        fBits = owner.fBits;
        fCount = static_cast<uint64_t>(owner.fBitCount);
        fNext = owner.fNext;
        // Below this address eight bytes remain; 0 when fewer remain in this buffer.
        fLimit = fNext && owner.fEnd - fNext >= 8 ? reinterpret_cast<uintptr_t>(owner.fEnd) - 7 : 0;
    }
    void Save(COptimizedKOBADecompressor& owner) const
    {
        owner.fBits = fBits;
        owner.fBitCount = static_cast<int>(fCount);
        owner.fNext = fNext;
    }

    [[gnu::always_inline]] void TopUp()
    {
        if (reinterpret_cast<uintptr_t>(fNext) < fLimit) [[likely]] {
            // The bits loaded beyond the whole bytes counted are the stream's own next bits,
            // so loading them again later changes nothing.
            fBits |= LoadUInt64BE(fNext) >> fCount;
            fNext += (fCount ^ 63) >> 3;
            fCount |= 56;
        }
    }

    // The value of a code with parameter m, unless it needs the careful path.
    [[gnu::always_inline]] bool TryReadValue(uint32_t m, uint32_t& value)
    {
        if (fCount < 32) [[unlikely]] {
            TopUp();
            if (fCount < 32)
                return false;
        }
        // 64 zeros when the accumulator is empty, which the careful path sorts out.
        const uint64_t zeros = static_cast<uint32_t>(std::countl_zero(fBits));
        if (zeros >= 7 || m == 0) [[unlikely]]
            return false;
        // With n the bit length of m (at most 25, so a code takes at most 7 + 25 bits), the
        // truncated binary part is the first n - 1 bits r when r < t = 2^n - m, else the n
        // bits p less t. At the top of 64 bits: r < t exactly when half + top stays below
        // 2^64, and p - t is (after + top) >> shift, since top is 2^64 less t << shift.
        const uint64_t shift = static_cast<uint32_t>(std::countl_zero(uint64_t{m})); // 64 - n
        const uint64_t top = uint64_t{m} << shift;
        const uint64_t after = fBits << (zeros + 1);
        const uint64_t half = after >> 1;
        const bool longCode = half >= 0 - top;
        const uint64_t length = zeros + 64 - shift + longCode;
        fBits <<= length;
        fCount -= length;
        value =
            static_cast<uint32_t>(zeros) * m + static_cast<uint32_t>(longCode ? (after + top) >> shift : half >> shift);
        return true;
    }

#if defined(KOBA_VECTOR_FORMS)
    // The sample whose code follows: TryReadValue with the parameter of the least average, the
    // value unzigzagged and added to the prediction, as the vector forms need it, in fewer
    // instructions than the compiler makes of it: the parameter's shift comes from the zero
    // count of 3 least + 36 (the parameter is that >> 7), the long code is the carry of
    // half + top, and the sample is chosen by the value's last bit between two sums. Refuses
    // what TryReadValue refuses (seven zeros or more, a parameter of 0); the caller has made
    // sure that 32 bits are held. Needs LZCNT and BMI2.
    [[gnu::always_inline]] bool TryReadSample(uint32_t least, uint32_t predicted, uint32_t& sample)
    {
        uint64_t zeros, shift, top, length, after, half, t, m;
        bool refused;
        asm("leal 36(%q[least],%q[least],2), %k[t]\n\t"
            "lzcntq %[bits], %[zeros]\n\t"
            "movl %k[t], %k[m]\n\t"
            "shrl $7, %k[m]\n\t"
            "cmpq $6, %[zeros]\n\t"
            "ja 3f\n\t"
            "cmpl $127, %k[t]\n\t"
            "jbe 3f\n\t"
            // top = m << (64 - n) = (t without its last 7 bits) << (the zero count of t)
            "lzcntq %q[t], %[shift]\n\t"
            "andl $-128, %k[t]\n\t"
            "shlxq %[shift], %q[t], %[top]\n\t"
            "addl $7, %k[shift]\n\t"
            "leal 1(%q[zeros]), %k[length]\n\t"
            "shlxq %[length], %[bits], %[after]\n\t"
            "movq %[after], %[half]\n\t"
            "shrq $1, %[half]\n\t"
            "addq %[top], %[after]\n\t"
            "imull %k[m], %k[zeros]\n\t"
            "subl %k[shift], %k[length]\n\t"
            "addq %[half], %[top]\n\t"
            "cmovcq %[after], %[half]\n\t"
            "adcl $63, %k[length]\n\t"
            "shrxq %[shift], %[half], %[half]\n\t"
            "addl %k[zeros], %k[half]\n\t"
            "shlxq %[length], %[bits], %[bits]\n\t"
            "subq %[length], %[count]\n\t"
            // an even value v is v / 2, an odd one -(v / 2) - 1
            "movl %k[half], %k[zeros]\n\t"
            "shrl $1, %k[half]\n\t"
            "leal -1(%q[predicted]), %k[t]\n\t"
            "subl %k[half], %k[t]\n\t"
            "leal (%q[predicted],%q[half]), %k[sample]\n\t"
            "testb $1, %b[zeros]\n\t" // clears the carry
            "cmovnzl %k[t], %k[sample]\n"
            ".pushsection .text.unlikely\n"
            "3:\n\t"
            "stc\n\t"
            "jmp 4f\n"
            ".popsection\n"
            "4:"
            : [bits] "+r"(fBits), [count] "+r"(fCount), [sample] "=&r"(sample), [zeros] "=&r"(zeros),
              [shift] "=&r"(shift), [top] "=&r"(top), [length] "=&r"(length), [after] "=&r"(after), [half] "=&r"(half),
              [t] "=&r"(t), [m] "=&r"(m), "=@ccc"(refused)
            : [least] "r"(least), [predicted] "r"(predicted));
        return !refused;
    }
#endif

    uint64_t fBits;
    uint64_t fCount;
    const uint8_t* fNext;
    uintptr_t fLimit;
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

// The value as it is, worked out on its own where the compiler would rearrange it: it would
// fold each average's 32nd into the sum that waits for the new sample (one more step after
// the sample arrives), and shift the broadcast sample in a scalar register and broadcast it
// a second time.
[[gnu::always_inline]] inline TLanes Kept(TLanes v)
{
#if defined(__SSE__) && defined(__GNUC__)
    asm("" : "+x"(v));
#endif
    return v;
}

// The doubling as an addition: a shift less, which on some processors fewer vector units do.
[[gnu::always_inline]] inline TLanes ZigZag(TLanes v) { return (v + v) ^ (TLanes)((TSignedLanes)v >> 31); }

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

    template <bool Assembly, typename TReader>
    [[gnu::always_inline]] bool TryDecode(TReader& reader, uint32_t& next)
    {
        // The smallest average in every lane, then the order that has it, the lowest on a
        // tie. No branches: the order changes too often to predict.
        // Order 0 joins in at the first step, beside the first turn of the lanes.
        TLanes least = Min(Min(s, s0), __builtin_shufflevector(s, s, 2, 3, 0, 1));
        least = Min(least, __builtin_shufflevector(least, least, 1, 0, 3, 2));
        const uint32_t best = least[0];
        // The order: 0 when order 0 has the smallest average (its mask is then odd), else
        // one more than the first lane that has it. Order 0 predicts 0.
        const uint64_t order = static_cast<uint64_t>(std::countr_zero(
            static_cast<uint64_t>(static_cast<unsigned>(LaneMask(s0 == least) + 2 * LaneMask(s == least)))));
        // Through a copy of its own, so that the state itself never has to live in memory.
        std::memcpy(predictions + 1, &prediction, sizeof prediction);
        const uint32_t predicted = predictions[order];
#if defined(KOBA_VECTOR_FORMS)
        if constexpr (Assembly) {
            if (reader.fCount < 32) [[unlikely]] {
                reader.TopUp();
                if (reader.fCount < 32)
                    return false;
            }
            if (!reader.TryReadSample(best, predicted, next))
                return false;
        } else
#endif
        {
            uint32_t value;
            if (!reader.TryReadValue(NSKOBA::Parameter(best), value))
                return false;
            next = predicted + NSKOBA::UnZigZag(value);
        }
        // The new difference of order k is the new sample less the old prediction of order k.
        const TLanes sample = Kept(Splat(next));
        d = sample - prediction;
        prediction = sample + SumsBelow(d);
        s0 = Kept(s0 - (s0 >> 5)) + ZigZag(sample);
        s = Kept(s - (s >> 5)) + ZigZag(d);
        return true;
    }

    // Order 0's prediction (0), then the others', stored once a sample.
    uint32_t predictions[5] = {0};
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

uint32_t COptimizedKOBADecompressor::DecodeSampleCarefully(int channel)
{
    return NSKOBA::DecodeSample(fStates[channel], [this](uint32_t m) { return ReadValueCarefully(m); });
}

// The frames run with the states and the bit position in registers until a code needs the
// careful path; that frame is then finished from the stored states, and the run goes on. No
// call inside the run, so nothing there has to be kept in memory.
template <int Channels, bool Assembly, typename T>
[[gnu::always_inline]] inline void COptimizedKOBADecompressor::Decode(int32_t frames, T* destination)
{
    T* out = destination;
    T* const end = destination + static_cast<ptrdiff_t>(frames) * Channels;
    while (out != end) {
        int pending = 0;
        {
            CReader reader;
            reader.Load(*this);
            TLocalState first(fStates[0]);
            if constexpr (Channels == 1) {
                for (; out != end; ++out) {
                    reader.TopUp();
                    uint32_t x0;
                    if (!first.template TryDecode<Assembly>(reader, x0)) [[unlikely]] {
                        pending = 1;
                        break;
                    }
                    out[0] = static_cast<T>(x0);
                }
            } else {
                TLocalState second(fStates[1]);
                for (; out != end; out += 2) {
                    reader.TopUp();
                    uint32_t x0, difference;
                    if (!first.template TryDecode<Assembly>(reader, x0)) [[unlikely]] {
                        pending = 1;
                        break;
                    }
                    if (!second.template TryDecode<Assembly>(reader, difference)) [[unlikely]] {
                        pending = 2;
                        break;
                    }
                    out[0] = static_cast<T>(x0);
                    out[1] = static_cast<T>(x0 + difference);
                }
                second.Store(fStates[1]);
            }
            first.Store(fStates[0]);
            reader.Save(*this);
        }
        if (pending == 0)
            break;
        // The first channel's sample is done when the second is pending.
        const uint32_t x0 = pending == 1 ? DecodeSampleCarefully(0) : fStates[0].d[0];
        out[0] = static_cast<T>(x0);
        if constexpr (Channels == 2)
            out[1] = static_cast<T>(x0 + DecodeSampleCarefully(1));
        out += Channels;
    }
}

// The block loops in each form, for either destination.
struct CKOBABlockLoops
{
    template <int Channels, bool Assembly>
    [[gnu::always_inline]] static void Loops(COptimizedKOBADecompressor& decoder, int32_t frames,
                                             int16_t* destination16, int32_t* destination32)
    {
        if (destination16)
            decoder.Decode<Channels, Assembly>(frames, destination16);
        else if (destination32)
            decoder.Decode<Channels, Assembly>(frames, destination32);
    }
    template <int Channels>
    static void Portable(COptimizedKOBADecompressor& decoder, int32_t frames, int16_t* destination16,
                         int32_t* destination32)
    {
        Loops<Channels, false>(decoder, frames, destination16, destination32);
    }
#if defined(KOBA_VECTOR_FORMS)
    template <int Channels>
    KOBA_VECTOR_TARGET static void Vector(COptimizedKOBADecompressor& decoder, int32_t frames, int16_t* destination16,
                                          int32_t* destination32)
    {
        Loops<Channels, false>(decoder, frames, destination16, destination32);
    }
    template <int Channels>
    KOBA_VECTOR_TARGET static void VectorAssembly(COptimizedKOBADecompressor& decoder, int32_t frames,
                                                  int16_t* destination16, int32_t* destination32)
    {
        Loops<Channels, true>(decoder, frames, destination16, destination32);
    }
#endif
    template <int Channels>
    static void Run(COptimizedKOBADecompressor& decoder, int32_t frames, int16_t* destination16,
                    int32_t* destination32);
};

namespace {

using EPath = COptimizedKOBADecompressor::EPath;

bool ProcessorHasVectorForms()
{
#if defined(KOBA_VECTOR_FORMS)
    __builtin_cpu_init();
    unsigned a = 0, b = 0, c = 0, d = 0;
    // LZCNT is bit 5 of ECX in the extended leaf 0x80000001.
    const bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
    return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

EPath ChosenAtStart()
{
    if (!ProcessorHasVectorForms())
        return EPath::kPortable;
    // The assembly takes fewer instructions a sample; it was as fast or faster on the AMD
    // processor it was measured on and in a model of Intel's (bench/README.md).
    EPath path = EPath::kVectorAssembly;
    if (const char* named = std::getenv("TAVORIN_KOBA_PATH"))
        for (EPath form : {EPath::kPortable, EPath::kVector, EPath::kVectorAssembly})
            if (std::strcmp(named, COptimizedKOBADecompressor::GetPathName(form)) == 0)
                path = form;
    return path;
}

std::atomic<EPath>& CurrentPath()
{
    static std::atomic<EPath> path{ChosenAtStart()};
    return path;
}

} // namespace

template <int Channels>
void CKOBABlockLoops::Run(COptimizedKOBADecompressor& decoder, int32_t frames, int16_t* destination16,
                          int32_t* destination32)
{
    switch (CurrentPath().load(std::memory_order_relaxed)) {
#if defined(KOBA_VECTOR_FORMS)
    case EPath::kVectorAssembly:
        VectorAssembly<Channels>(decoder, frames, destination16, destination32);
        return;
    case EPath::kVector:
        Vector<Channels>(decoder, frames, destination16, destination32);
        return;
#endif
    default:
        Portable<Channels>(decoder, frames, destination16, destination32);
    }
}

COptimizedKOBADecompressor::EPath COptimizedKOBADecompressor::GetPath()
{
    return CurrentPath().load(std::memory_order_relaxed);
}

bool COptimizedKOBADecompressor::HasPath(EPath path) { return path == EPath::kPortable || ProcessorHasVectorForms(); }

bool COptimizedKOBADecompressor::SetPath(EPath path)
{
    if (!HasPath(path))
        return false;
    CurrentPath().store(path, std::memory_order_relaxed);
    return true;
}

const char* COptimizedKOBADecompressor::GetPathName(EPath path)
{
    switch (path) {
    case EPath::kVector:
        return "vector";
    case EPath::kVectorAssembly:
        return "assembly";
    default:
        return "portable";
    }
}

void COptimizedKOBADecompressor::DecodeMono(int32_t frames, int16_t* destination16, int32_t* destination32)
{
    CKOBABlockLoops::Run<1>(*this, frames, destination16, destination32);
}

void COptimizedKOBADecompressor::DecodeStereo(int32_t frames, int16_t* destination16, int32_t* destination32)
{
    CKOBABlockLoops::Run<2>(*this, frames, destination16, destination32);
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
