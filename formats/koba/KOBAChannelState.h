#pragma once
// The per-channel state that the KOBA coder and decoders share, and the small rules both
// sides apply to it. All arithmetic is modulo 2^32.
#include <bit>
#include <cstdint>
#include <cstring>

// d: the last sample and its first to fourth differences; s: the running magnitude of the
// residual of each predictor order.
struct TKOBAChannelState
{
    uint32_t d[5];
    uint32_t s[5];
};
static_assert(sizeof(TKOBAChannelState) == 40, "the state copy blocks hold 40 bytes per channel");

namespace NSKOBA {

constexpr uint32_t kInitialAverage = 2560;
constexpr int kMaxChannels = 6;
// Frames per block of the wave-sample drivers.
constexpr int32_t kBlockFrames = 0x100000;
// A code divisor never reaches this; a stream that would grow it so far is corrupt.
constexpr uint32_t kDivisorLimit = 0x80000000u;

inline void ResetState(TKOBAChannelState& state)
{
    for (int i = 0; i < 5; ++i) {
        state.d[i] = 0;
        state.s[i] = kInitialAverage;
    }
}

// The six channel states that the coder and both decoders hold, all set up at construction;
// the first channels of them are in use, and only those are reset or copied.
class CChannelStates
{
public:
    explicit CChannelStates(int channels)
        : fChannels(channels < 1              ? 1
                    : channels > kMaxChannels ? kMaxChannels
                                              : channels)
    {
        for (auto& state : fStates)
            ResetState(state);
    }

    int GetChannelCount() const { return fChannels; }
    TKOBAChannelState& operator[](int channel) { return fStates[channel]; }

    void Reset()
    {
        for (int c = 0; c < fChannels; ++c)
            ResetState(fStates[c]);
    }
    // 40 bytes per channel in use.
    void CopyOut(void* block) const { std::memcpy(block, fStates, sizeof(TKOBAChannelState) * size_t(fChannels)); }
    void CopyIn(const void* block) { std::memcpy(fStates, block, sizeof(TKOBAChannelState) * size_t(fChannels)); }

private:
    int fChannels;
    TKOBAChannelState fStates[kMaxChannels];
};

inline uint32_t ZigZag(uint32_t v) { return (v << 1) ^ static_cast<uint32_t>(static_cast<int32_t>(v) >> 31); }

inline uint32_t UnZigZag(uint32_t z) { return (z >> 1) ^ (0u - (z & 1u)); }

// The order with the smallest average; the lowest order wins a tie.
inline int ChooseOrder(const uint32_t* s)
{
    int k = 0;
    uint32_t best = s[0];
    for (int i = 1; i < 5; ++i) {
        if (s[i] < best) {
            best = s[i];
            k = i;
        }
    }
    return k;
}

inline uint32_t Parameter(uint32_t average) { return (3u * average + 36u) >> 7; }

// The smallest n with m < 2^n.
inline int BitLength(uint32_t m) { return 32 - std::countl_zero(m); }

inline void UpdateAverages(TKOBAChannelState& state)
{
    for (int i = 0; i < 5; ++i)
        state.s[i] = state.s[i] - (state.s[i] >> 5) + ZigZag(state.d[i]);
}

// One sample of a channel, the plain way: readValue(m) reads the code with parameter m. The
// residual replaces the chosen order's difference; the lower ones are summed up from it, the
// higher ones are differences of it.
template <typename TReadValue>
inline uint32_t DecodeSample(TKOBAChannelState& state, TReadValue&& readValue)
{
    const int k = ChooseOrder(state.s);
    uint32_t v = UnZigZag(readValue(Parameter(state.s[k])));
    for (int i = k; i < 5; ++i) {
        const uint32_t old = state.d[i];
        state.d[i] = v;
        v -= old;
    }
    for (int i = k - 1; i >= 0; --i)
        state.d[i] += state.d[i + 1];
    UpdateAverages(state);
    return state.d[0];
}

} // namespace NSKOBA
