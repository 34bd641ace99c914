#pragma once
// The framework's own in-memory wave sample: 16-bit frames on a media behind an accessor,
// read and written as floats, 24-bit or 16-bit integers, one channel or whole frames at a time.
#include "framework/CWaveSampleInfo.h"

#include <cstdint>

namespace NSTrasko {

class CMedia;

class CABCAudioAccessor
{
public:
    // Channel selector of the one-channel operations: this selects the first channel, any
    // other value the second. Mono accessors ignore it.
    static constexpr uint32_t kLeftChannel = 99;
    static constexpr uint32_t kRightChannel = 100;

    CABCAudioAccessor(CMedia* media, uint32_t frameCount, uint16_t channelCount);
    CABCAudioAccessor(const CABCAudioAccessor&) = delete;
    CABCAudioAccessor& operator=(const CABCAudioAccessor&) = delete;
    virtual ~CABCAudioAccessor() = default;

    virtual void ReadFloatChannel(uint32_t first, uint32_t count, float* out, uint32_t channel) = 0;
    virtual void WriteFloatChannel(uint32_t first, uint32_t count, const float* in, uint32_t channel) = 0;
    virtual void ReadFloatFrames(uint32_t first, uint32_t count, float* out) = 0;
    virtual void WriteFloatFrames(uint32_t first, uint32_t count, const float* in) = 0;
    virtual void ReadInt24Channel(uint32_t first, uint32_t count, int32_t* out, uint32_t channel) = 0;
    virtual void WriteInt24Channel(uint32_t first, uint32_t count, const int32_t* in, uint32_t channel) = 0;
    virtual void ReadInt24Frames(uint32_t first, uint32_t count, int32_t* out) = 0;
    virtual void WriteInt24Frames(uint32_t first, uint32_t count, const int32_t* in) = 0;
    virtual void ReadInt16Channel(uint32_t first, uint32_t count, int16_t* out, uint32_t channel) = 0;
    virtual void WriteInt16Channel(uint32_t first, uint32_t count, const int16_t* in, uint32_t channel) = 0;
    virtual void ReadInt16Frames(uint32_t first, uint32_t count, int16_t* out) = 0;
    virtual void WriteInt16Frames(uint32_t first, uint32_t count, const int16_t* in) = 0;

    uint32_t GetFrameCount() const { return fFrameCount; }
    uint16_t GetChannelCount() const { return fChannelCount; }
    CMedia* GetMedia() const { return fMedia; }

private:
    CMedia* fMedia;
    uint32_t fFrameCount;
    uint16_t fChannelCount;
};

// Interleaved signed 16-bit frames in the machine's byte order, frame f at f x bytes per frame.
// Float reads give v / 32768, float writes store x x 32768 truncated and kept to 16 bits;
// 24-bit reads give v x 256, 24-bit writes store the value shifted right by 8.
class CNative16BitAccessor : public CABCAudioAccessor
{
public:
    CNative16BitAccessor(CMedia* media, uint32_t bytesPerFrame, uint16_t channelCount, uint32_t frameCount);

    void ReadFloatChannel(uint32_t first, uint32_t count, float* out, uint32_t channel) override;
    void WriteFloatChannel(uint32_t first, uint32_t count, const float* in, uint32_t channel) override;
    void ReadFloatFrames(uint32_t first, uint32_t count, float* out) override;
    void WriteFloatFrames(uint32_t first, uint32_t count, const float* in) override;
    void ReadInt24Channel(uint32_t first, uint32_t count, int32_t* out, uint32_t channel) override;
    void WriteInt24Channel(uint32_t first, uint32_t count, const int32_t* in, uint32_t channel) override;
    void ReadInt24Frames(uint32_t first, uint32_t count, int32_t* out) override;
    void WriteInt24Frames(uint32_t first, uint32_t count, const int32_t* in) override;
    void ReadInt16Channel(uint32_t first, uint32_t count, int16_t* out, uint32_t channel) override;
    void WriteInt16Channel(uint32_t first, uint32_t count, const int16_t* in, uint32_t channel) override;
    void ReadInt16Frames(uint32_t first, uint32_t count, int16_t* out) override;
    void WriteInt16Frames(uint32_t first, uint32_t count, const int16_t* in) override;

    uint32_t GetBytesPerFrame() const { return fBytesPerFrame; }

private:
    bool IsStereo() const { return GetChannelCount() == 2; }

    uint32_t fBytesPerFrame;
};

// A new accessor for 16-bit samples (channels x 2 bytes per frame); null for other sizes.
CABCAudioAccessor* CreateNative16BitAccessor(CMedia* media, uint32_t sampleSize, uint16_t channelCount,
                                             uint32_t frameCount);

class CWaveSample : public CABCAudioAccessor
{
public:
    // Frames held as 16 bits in owned memory, whatever the format code says.
    explicit CWaveSample(const TWaveFormatBlock& format);
    // Takes ownership of both.
    CWaveSample(const TWaveFormatBlock& format, CMedia* media, CABCAudioAccessor* accessor);
    ~CWaveSample() override;

    void ReadFloatChannel(uint32_t first, uint32_t count, float* out, uint32_t channel) override;
    void WriteFloatChannel(uint32_t first, uint32_t count, const float* in, uint32_t channel) override;
    void ReadFloatFrames(uint32_t first, uint32_t count, float* out) override;
    void WriteFloatFrames(uint32_t first, uint32_t count, const float* in) override;
    void ReadInt24Channel(uint32_t first, uint32_t count, int32_t* out, uint32_t channel) override;
    void WriteInt24Channel(uint32_t first, uint32_t count, const int32_t* in, uint32_t channel) override;
    void ReadInt24Frames(uint32_t first, uint32_t count, int32_t* out) override;
    void WriteInt24Frames(uint32_t first, uint32_t count, const int32_t* in) override;
    void ReadInt16Channel(uint32_t first, uint32_t count, int16_t* out, uint32_t channel) override;
    void WriteInt16Channel(uint32_t first, uint32_t count, const int16_t* in, uint32_t channel) override;
    void ReadInt16Frames(uint32_t first, uint32_t count, int16_t* out) override;
    void WriteInt16Frames(uint32_t first, uint32_t count, const int16_t* in) override;

    uint32_t GetSampleRate() const { return fSampleRate; }
    uint32_t GetFormat() const { return fFormat; }
    CABCAudioAccessor* GetAccessor() const { return fAccessor; }
    // The 16-bit frames when the sample lives in owned memory; otherwise null.
    int16_t* GetSampleData() const;

    // Same channels, frames, rate and format code, and every value the same.
    static bool IsEqual(CWaveSample& a, CWaveSample& b);

private:
    uint32_t fSampleRate;
    uint32_t fFormat;
    CABCAudioAccessor* fAccessor;
    CMedia* fOwnedMedia;
};

// Swaps the two bytes of each value in place.
void SwapBytes16(uint16_t* values, uint32_t count);

} // namespace NSTrasko
