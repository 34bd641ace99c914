#pragma once
// A sample's frames as the values -1 .. 1 that drawing and zero-crossing snapping read, the same
// values ReadFloatRun gives: straight from the sample's own 16- or 24-bit integers (no copy), or
// from interleaved floats (left, right for two channels) that the caller keeps.
#include <cstdint>
#include <memory>
#include <vector>

class CABCWaveSample;

class CSampleFrames
{
public:
    CSampleFrames() = default;
    // Reads the vector as it is at each call; it must outlive this.
    CSampleFrames(const std::vector<float>& interleaved, bool stereo);
    // Reads the sample's own storage (a sample of another kind is copied as floats once). The
    // sample must outlive this and keep its channels where they are.
    explicit CSampleFrames(const CABCWaveSample& sample);

    int64_t GetFrameCount() const { return fFloats ? static_cast<int64_t>(fFloats->size()) / fChannels : fFrames; }
    bool IsStereo() const { return fChannels == 2; }
    // Channel 0 or 1; channel 1 of a single channel reads channel 0.
    float Get(int64_t frame, int channel) const
    {
        const int c = channel < fChannels ? channel : 0;
        if (fFloats)
            return (*fFloats)[static_cast<size_t>(frame * fChannels + c)];
        if (fInt16[0])
            return static_cast<float>(fInt16[c][frame]) * (1.0f / 32768.0f);
        return static_cast<float>(fInt24[c][frame]) * (1.0f / 8388608.0f);
    }
    // The least and the greatest value of frames [first, end) of a channel; end > first.
    void GetExtremes(int64_t first, int64_t end, int channel, float& low, float& high) const;

private:
    const std::vector<float>* fFloats{nullptr};
    // The copy of a sample of another kind, shared by copies of this.
    std::shared_ptr<const std::vector<float>> fCopy;
    const int16_t* fInt16[2]{};
    const int32_t* fInt24[2]{};
    int64_t fFrames{0};
    int fChannels{1};
};
