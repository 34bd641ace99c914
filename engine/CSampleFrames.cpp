/*
 * Serves a sample's frames as floats from one of three sources: the caller's interleaved floats,
 * the sample's own 16-bit or 24-bit integers, or a private float copy. The constructor picks the
 * source, and later reads test the pointers in the order floats, 16-bit, 24-bit. Channels count
 * from 0 here but from 1 in the sample's own calls, hence the shifts by one.
 */
#include "engine/CSampleFrames.h"

#include "engine/C16BitWaveSample.h"
#include "engine/C24BitWaveSample.h"

#include <algorithm>

namespace {

// Least and greatest of n values.
template <typename T>
void Extremes(const T* values, int64_t n, T& low, T& high)
{
    T lo = values[0], hi = values[0];
    for (int64_t i = 1; i < n; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    low = lo;
    high = hi;
}

} // namespace

CSampleFrames::CSampleFrames(const std::vector<float>& interleaved, bool stereo)
    : fFloats(&interleaved), fChannels(stereo ? 2 : 1)
{}

CSampleFrames::CSampleFrames(const CABCWaveSample& sample)
    : fFrames(std::max(sample.GetFrameCount(), 0)), fChannels(sample.IsStereo() ? 2 : 1)
{
    using T16 = NSEngine::TWaveSampleStorage<int16_t, 16>;
    using T24 = NSEngine::TWaveSampleStorage<int32_t, 24>;
    if (const auto* storage = dynamic_cast<const T16*>(&sample)) {
        fInt16[0] = storage->GetChannelData(1);
        fInt16[1] = storage->GetChannelData(2);
    } else if (const auto* storage24 = dynamic_cast<const T24*>(&sample)) {
        fInt24[0] = storage24->GetChannelData(1);
        fInt24[1] = storage24->GetChannelData(2);
    } else {
        // The copy is made in runs of at most 65536 frames, which bounds the temporary buffer.
        // Frame 65537 of the second channel of a stereo sample lands at 65537 * 2 + 1 = 131075.
        auto copy = std::make_shared<std::vector<float>>(static_cast<size_t>(fFrames) * static_cast<size_t>(fChannels));
        std::vector<float> run(static_cast<size_t>(std::min<int64_t>(fFrames, 65536)));
        for (int64_t first = 0; first < fFrames; first += 65536) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(65536, fFrames - first));
            for (int c = 0; c < fChannels; ++c) {
                sample.ReadFloatRun(static_cast<int32_t>(first), count, run.data(), c + 1);
                for (int32_t i = 0; i < count; ++i)
                    (*copy)[static_cast<size_t>((first + i) * fChannels + c)] = run[static_cast<size_t>(i)];
            }
        }
        // fFloats points at the vector that fCopy owns on the heap, so it stays valid when this
        // object is copied.
        fCopy = std::move(copy);
        fFloats = fCopy.get();
    }
}

void CSampleFrames::GetExtremes(int64_t first, int64_t end, int channel, float& low, float& high) const
{
    const int c = channel < fChannels ? channel : 0;
    if (fFloats) {
        const float* values = fFloats->data() + first * fChannels + c;
        // Both start from the first value, not from 0, or a range wholly above or below zero would
        // report a 0 it does not contain.
        low = high = values[0];
        for (int64_t f = 1; f < end - first; ++f) {
            low = std::min(low, values[f * fChannels]);
            high = std::max(high, values[f * fChannels]);
        }
        return;
    }
    // The integers' extremes are the floats' extremes: every integer converts exactly.
    if (fInt16[0]) {
        int16_t lo, hi;
        Extremes(fInt16[c] + first, end - first, lo, hi);
        low = static_cast<float>(lo) * (1.0f / 32768.0f);
        high = static_cast<float>(hi) * (1.0f / 32768.0f);
        return;
    }
    int32_t lo, hi;
    Extremes(fInt24[c] + first, end - first, lo, hi);
    low = static_cast<float>(lo) * (1.0f / 8388608.0f);
    high = static_cast<float>(hi) * (1.0f / 8388608.0f);
}
