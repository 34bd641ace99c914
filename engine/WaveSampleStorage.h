/*
 * Keeps a wave's frames in one array per channel and converts between the stored integers and the
 * formats callers ask for: floats, 16-bit and 24-bit integers, and floats on the 24-bit scale.
 * Each virtual accessor picks an array through Channel and applies one static conversion; the run
 * versions hand that conversion to a shared loop. A null fChannel2 marks a sample without a second
 * array, and copying, channel lookup and the zero-crossing search test that pointer, not the base
 * class's stereo flag. The accessors do no range checks, so frames and runs must lie inside the
 * sample.
 */
#pragma once
// The two concrete wave samples share everything but their element type and scale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/CABCWaveSample.h"
#include "engine/EngineSupport.h"
#include "engine/LargeBuffer.h"

namespace NSEngine {

// Bits of 16 stores values as they are; any other Bits takes the 24-bit path, so T must then hold
// -8388608 to 8388607.
template <typename T, int Bits>
class TWaveSampleStorage : public CABCWaveSample
{
public:
    static constexpr int32_t kMax = (1 << (Bits - 1)) - 1;
    static constexpr int32_t kMin = -(1 << (Bits - 1));
    // Writing scales by kMax but reading divides by one more: with 16 bits, 1.0 is stored as 32767
    // and reads back as 32767/32768, while a stored -32768 reads as exactly -1.0.
    static constexpr double kWriteScale = kMax;
    static constexpr float kReadScale = 1.0f / static_cast<float>(1 << (Bits - 1));
    // About 1/32 of full scale in both depths. The bound is exclusive: with 16 bits, 1022 counts
    // as near zero and 1023 does not.
    static constexpr int32_t kNearZero = Bits == 16 ? 1023 : 262143;

    TWaveSampleStorage(uint32_t rate, int32_t frames, bool stereo, EFaultIn faultIn = EFaultIn::kNow)
        : CABCWaveSample(rate, frames, stereo, Bits), fChannel1(Allocate(frames, faultIn))
    {
        if (stereo)
            fChannel2 = Allocate(frames, faultIn);
    }

    // Deep copy. Whether to copy a second channel is decided by the array, since an empty sample
    // can be flagged stereo without having one.
    TWaveSampleStorage(const TWaveSampleStorage& other)
        : CABCWaveSample(other), fChannel1(Allocate(other.GetFrameCount()))
    {
        const size_t n = static_cast<size_t>(other.GetFrameCount());
        CopyLargeArray(other.fChannel1.get(), n, fChannel1.get());
        if (other.fChannel2) {
            fChannel2 = Allocate(other.GetFrameCount());
            CopyLargeArray(other.fChannel2.get(), n, fChannel2.get());
        }
    }

    // Direct access for the engine's own fast paths.
    const T* GetChannelData(int32_t channel) const { return Channel(channel); }

    // Turns this sample into a stereo one with a copy of the source's first channel. The checks
    // and the allocation come before any member changes, so a throw leaves the sample as it was.
    void AddChannelFrom(const CABCWaveSample& source, int32_t channel) override
    {
        // The source may come from a second file on disk: refuse what does not fit.
        const auto* other = dynamic_cast<const TWaveSampleStorage*>(&source);
        // The cast demands the same T and Bits, as the data is copied unconverted. A longer source
        // is accepted and cut to this sample's length.
        if (!other || other->GetFrameCount() < GetFrameCount())
            ThrowFormatViolation();
        if (GetFrameCount() == 0) {
            SetStereo(true);
            return;
        }
        TBuffer added = Allocate(GetFrameCount());
        CopyLargeArray(other->fChannel1.get(), static_cast<size_t>(GetFrameCount()), added.get());
        // For 2 the new data becomes the second channel; for any other value the present first
        // channel moves to second place, and must do so before fChannel1 is overwritten.
        if (channel == 2) {
            fChannel2 = std::move(added);
        } else {
            fChannel2 = std::move(fChannel1);
            fChannel1 = std::move(added);
        }
        SetStereo(true);
    }

    float GetFloat(int32_t frame, int32_t channel) const override { return ToFloat(Channel(channel)[frame]); }
    void SetFloat(int32_t frame, float value, int32_t channel) override { Channel(channel)[frame] = FromFloat(value); }
    void ReadFloatRun(int32_t first, int32_t count, float* destination, int32_t channel) const override
    {
        ReadRun<ToFloat>(first, count, destination, channel);
    }
    void WriteFloatRun(int32_t first, int32_t count, const float* source, int32_t channel) override
    {
        WriteRun<FromFloat>(first, count, source, channel);
    }

    int16_t GetInt16(int32_t frame, int32_t channel) const override { return ToInt16(Channel(channel)[frame]); }
    void SetInt16(int32_t frame, int16_t value, int32_t channel) override
    {
        Channel(channel)[frame] = FromInt16(value);
    }
    void ReadInt16Run(int32_t first, int32_t count, int16_t* destination, int32_t channel) const override
    {
        ReadRun<ToInt16>(first, count, destination, channel);
    }
    void WriteInt16Run(int32_t first, int32_t count, const int16_t* source, int32_t channel) override
    {
        WriteRun<FromInt16>(first, count, source, channel);
    }
    void ReadStereoInt16Run(int32_t first, int32_t count, int16_t* destination) const override
    {
        ReadStereoRun<ToInt16>(first, count, destination);
    }
    void WriteStereoInt16Run(int32_t first, int32_t count, const int16_t* source) override
    {
        WriteStereoRun<FromInt16>(first, count, source);
    }

    int32_t GetInt24(int32_t frame, int32_t channel) const override { return ToInt24(Channel(channel)[frame]); }
    void SetInt24(int32_t frame, int32_t value, int32_t channel) override
    {
        Channel(channel)[frame] = FromInt24(value);
    }
    void ReadInt24Run(int32_t first, int32_t count, int32_t* destination, int32_t channel) const override
    {
        ReadRun<ToInt24>(first, count, destination, channel);
    }
    void WriteInt24Run(int32_t first, int32_t count, const int32_t* source, int32_t channel) override
    {
        WriteRun<FromInt24>(first, count, source, channel);
    }
    void ReadStereoInt24Run(int32_t first, int32_t count, int32_t* destination) const override
    {
        ReadStereoRun<ToInt24>(first, count, destination);
    }
    void WriteStereoInt24Run(int32_t first, int32_t count, const int32_t* source) override
    {
        WriteStereoRun<FromInt24>(first, count, source);
    }

    // The float here runs over the 24-bit integer range, not -1 to 1: a 16-bit sample of 100 gives
    // 25600.0.
    float GetInt24AsFloat(int32_t frame, int32_t channel) const override
    {
        return ToInt24Float(Channel(channel)[frame]);
    }
    void SetInt24FromFloat(int32_t frame, float value, int32_t channel) override
    {
        Channel(channel)[frame] = FromInt24Float(value);
    }
    void ReadInt24FloatRun(int32_t first, int32_t count, float* destination, int32_t channel) const override
    {
        ReadRun<ToInt24Float>(first, count, destination, channel);
    }
    void WriteInt24FloatRun(int32_t first, int32_t count, const float* source, int32_t channel) override
    {
        WriteRun<FromInt24Float>(first, count, source, channel);
    }
    void ReadStereoInt24FloatRun(int32_t first, int32_t count, float* destination) const override
    {
        ReadStereoRun<ToInt24Float>(first, count, destination);
    }
    void WriteStereoInt24FloatRun(int32_t first, int32_t count, const float* source) override
    {
        WriteStereoRun<FromInt24Float>(first, count, source);
    }

    void FaultIn(int32_t first, int32_t count) override
    {
        // Comparing with the frame count minus count avoids the overflow that first + count could
        // have. A range that does not fit is ignored whole, not trimmed.
        if (first < 0 || count <= 0 || first > GetFrameCount() - count)
            return;
        for (T* channel : {fChannel1.get(), fChannel2.get()})
            FaultInLargeRange(channel, static_cast<size_t>(first) * sizeof(T), static_cast<size_t>(count) * sizeof(T));
    }

    // Steps outward one frame each way per turn, forward first, until a frame is near zero, a sign
    // changes or a bound is reached; the bound itself is then the answer. For a sign change the
    // later frame of the pair is returned: from 10, a change between 8 and 9 gives 9.
    int32_t FindNearestZeroCrossing(int32_t frame) const override
    {
        const int32_t n = GetFrameCount();
        if (n <= 0)
            return 0;
        const int32_t last = n - 1;
        frame = Clamp(frame, 0, last);
        // Added in 64 bits, as frame + 25000 could overflow int32_t near the end of a very long
        // sample.
        const int32_t forwardBound = std::min<int64_t>(static_cast<int64_t>(frame) + 25000, last);
        const int32_t backwardBound = std::max<int64_t>(static_cast<int64_t>(frame) - 25000, 0);
        int32_t forward = frame;
        int32_t backward = frame;
        for (;;) {
            if (IsNearZero(forward) || forward >= forwardBound)
                return forward;
            ++forward;
            if (SignChanges(forward - 1, forward))
                return forward;
            if (IsNearZero(backward) || backward <= backwardBound)
                return backward;
            --backward;
            if (SignChanges(backward, backward + 1))
                return backward + 1;
        }
    }

private:
    // Long samples live in mappings of their own (see LargeBuffer.h).
    using TBuffer = TLargeArray<T>;

    static TBuffer Allocate(int32_t frames, EFaultIn faultIn = EFaultIn::kNow)
    {
        // A negative count would become a huge size_t in the cast below, so it is reported as a
        // failed allocation first.
        if (frames < 0)
            throw std::bad_alloc();
        // At least one element, so that an empty sample still asks for real storage.
        return AllocateLargeArray<T>(std::max<size_t>(static_cast<size_t>(frames), 1), faultIn);
    }

    // Any channel other than 1 means the second, and falls back to the first where there is none;
    // a stereo read of a mono sample thus yields equal left and right.
    T* Channel(int32_t channel) const { return (channel == 1 || !fChannel2) ? fChannel1.get() : fChannel2.get(); }

    // Every run, converted element by element. The conversions are template arguments, so that
    // each loop is compiled with its conversion inlined and vectorises.
    template <auto Convert, typename TOut>
    void ReadRun(int32_t first, int32_t count, TOut* destination, int32_t channel) const
    {
        const T* data = Channel(channel) + first;
        for (int32_t i = 0; i < count; ++i)
            destination[i] = Convert(data[i]);
    }
    template <auto Convert, typename TIn>
    void WriteRun(int32_t first, int32_t count, const TIn* source, int32_t channel)
    {
        T* data = Channel(channel) + first;
        for (int32_t i = 0; i < count; ++i)
            data[i] = Convert(source[i]);
    }
    // Stereo runs interleave the two channels, left first.
    template <auto Convert, typename TOut>
    void ReadStereoRun(int32_t first, int32_t count, TOut* destination) const
    {
        const T* left = Channel(1) + first;
        const T* right = Channel(2) + first;
        for (int32_t i = 0; i < count; ++i) {
            destination[2 * i] = Convert(left[i]);
            destination[2 * i + 1] = Convert(right[i]);
        }
    }
    // Takes 2 * count values from source. Without a second array both pointers are the same, and
    // the right value, written last, is the one that stays.
    template <auto Convert, typename TIn>
    void WriteStereoRun(int32_t first, int32_t count, const TIn* source)
    {
        T* left = Channel(1) + first;
        T* right = Channel(2) + first;
        for (int32_t i = 0; i < count; ++i) {
            left[i] = Convert(source[2 * i]);
            right[i] = Convert(source[2 * i + 1]);
        }
    }

    static float ToFloat(T v) { return static_cast<float>(v) * kReadScale; }

    static T FromFloat(float value)
    {
        // Half away from zero, saturating at the ends of the range, NaN as 0. Selects rather than
        // branches: runs of audio change sign too often for a branch, and this way they vectorise.
        const double product = static_cast<double>(value) * kWriteScale;
        // With 16 bits, 0.5 gives 16383.5 and then 16384; -0.5 gives -16384. The cast below drops
        // the fraction.
        double rounded = product + std::copysign(0.5, product);
        rounded = rounded > kMax ? kMax : rounded;
        rounded = rounded < kMin ? kMin : rounded;
        // NaN fails both comparisons above and arrives here unchanged; it must go before the cast,
        // which is undefined for it.
        rounded = rounded == rounded ? rounded : 0.0;
        return static_cast<T>(static_cast<int32_t>(rounded));
    }
    // The shift rounds down, not toward zero: 255 becomes 0 and -1 stays -1.
    static int16_t ToInt16(T v)
    {
        if constexpr (Bits == 16)
            return v;
        else
            return static_cast<int16_t>(v >> 8);
    }
    static T FromInt16(int16_t v)
    {
        if constexpr (Bits == 16)
            return v;
        else
            return static_cast<T>(v) * 256;
    }
    static int32_t ToInt24(T v)
    {
        if constexpr (Bits == 16)
            return static_cast<int32_t>(v) * 256;
        else
            return v;
    }
    static float ToInt24Float(T v) { return static_cast<float>(ToInt24(v)); }
    // A float on the 24-bit scale: truncated toward zero, saturated, NaN as 0. Without branches,
    // so that runs of it vectorise.
    static T FromInt24Float(float value)
    {
        // NaN has to be replaced first, as std::max and std::min would pass it through in this
        // argument order.
        const float clean = value == value ? value : 0.0f;
        const float clamped = std::min(std::max(clean, -8388608.0f), 8388607.0f);
        const int32_t v = static_cast<int32_t>(clamped);
        // The shift rounds down after the truncation: -1.9 becomes -1 and is stored in 16 bits as
        // -1, which reads back as -256.
        if constexpr (Bits == 16)
            return static_cast<T>(v >> 8);
        else
            return v;
    }
    // Values beyond the 24-bit range saturate rather than wrap.
    static T FromInt24(int32_t v)
    {
        // Clamping before the shift makes the 16-bit result fit: 8388607 >> 8 is 32767.
        v = Clamp(v, -8388608, 8388607);
        if constexpr (Bits == 16)
            return static_cast<T>(v >> 8);
        else
            return v;
    }

    // One quiet channel is enough, even if the other is loud at that frame.
    bool IsNearZero(int32_t frame) const
    {
        if (std::abs(static_cast<int32_t>(fChannel1[frame])) < kNearZero)
            return true;
        return fChannel2 && std::abs(static_cast<int32_t>(fChannel2[frame])) < kNearZero;
    }
    // Zero has no sign here, so 5 to 0 is no change; the search catches such a frame through
    // IsNearZero.
    static bool Opposite(int32_t a, int32_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }
    bool SignChanges(int32_t earlier, int32_t later) const
    {
        if (Opposite(fChannel1[earlier], fChannel1[later]))
            return true;
        return fChannel2 && Opposite(fChannel2[earlier], fChannel2[later]);
    }

    TBuffer fChannel1;
    // Null for mono, and for an empty sample that became stereo through AddChannelFrom.
    TBuffer fChannel2;
};

} // namespace NSEngine
