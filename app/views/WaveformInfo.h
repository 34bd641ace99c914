/*
 * Carries the facts about a sample as one small value: frame count, sample rate, channel layout, a
 * frame range and two locators. It has no setters, so a change means assigning a whole new value.
 */
#pragma once
// What the display group tells its waveform views about the shown sample.
#include <cstdint>
#include <utility>

namespace NSTavorin {

class TWaveformInfo
{
public:
    TWaveformInfo() = default;
    // Stores the numbers as given: nothing here orders the range or holds the locators inside the
    // frame count, so that is up to the caller.
    TWaveformInfo(uint32_t frameCount, uint32_t sampleRate, bool stereo, uint32_t rangeStart, uint32_t rangeEnd,
                  uint32_t hasLocators, uint32_t leftLocator, uint32_t rightLocator)
        : fFrameCount(frameCount), fSampleRate(sampleRate), fStereo(stereo), fRangeStart(rangeStart),
          fRangeEnd(rangeEnd), fHasLocators(hasLocators), fLeftLocator(leftLocator), fRightLocator(rightLocator)
    {}
    // Compares the raw fields, so differing locators make two values unequal even when neither has
    // its locators switched on.
    bool operator==(const TWaveformInfo&) const = default;

    uint32_t GetFrameCount() const { return fFrameCount; }
    uint32_t GetSampleRate() const { return fSampleRate; }
    bool IsStereo() const { return fStereo; }
    uint32_t GetRangeStart() const { return fRangeStart; }
    uint32_t GetRangeEnd() const { return fRangeEnd; }
    std::pair<uint32_t, uint32_t> GetRange() const { return {fRangeStart, fRangeEnd}; }
    bool HasLocators() const { return fHasLocators != 0; }
    uint32_t GetLeftLocator() const { return fLeftLocator; }
    uint32_t GetRightLocator() const { return fRightLocator; }
    std::pair<uint32_t, uint32_t> GetLocators() const { return {fLeftLocator, fRightLocator}; }

private:
    uint32_t fFrameCount{0};
    uint32_t fSampleRate{44100};
    bool fStereo{false};
    uint32_t fRangeStart{0};
    uint32_t fRangeEnd{0};
    uint32_t fHasLocators{0};
    uint32_t fLeftLocator{0};
    uint32_t fRightLocator{0};
};

} // namespace NSTavorin
