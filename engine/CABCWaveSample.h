#pragma once
#include <cstdint>
#include <memory>

#include "engine/CWaveSamplePreview.h"
#include "engine/EngineSupport.h"

namespace NSEngine {
class CWorkStop;
}

// The in-memory audio of a loop: mono or stereo frames at one rate, stored as 16-bit or
// 24-bit integers. Every access exists in float, 16-bit and 24-bit form whatever the storage.
// Channels are numbered 1 and 2; any value other than 1 means channel 2.
class CABCWaveSample
{
public:
    static CABCWaveSample* Create(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth);
    // The same, for filling in ranges on several threads at once: the memory of a long sample is
    // not faulted in yet; each filler calls FaultIn for its range before writing it.
    static CABCWaveSample* CreateToFillInRanges(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth);
    // Null when the sample is of neither concrete class.
    static CABCWaveSample* CreateCopy(const CABCWaveSample& sample);

    virtual ~CABCWaveSample();

    virtual void AddChannelFrom(const CABCWaveSample& source, int32_t channel) = 0;
    virtual float GetFloat(int32_t frame, int32_t channel) const = 0;
    virtual void SetFloat(int32_t frame, float value, int32_t channel) = 0;
    virtual void ReadFloatRun(int32_t first, int32_t count, float* destination, int32_t channel) const = 0;
    virtual void WriteFloatRun(int32_t first, int32_t count, const float* source, int32_t channel) = 0;
    virtual int16_t GetInt16(int32_t frame, int32_t channel) const = 0;
    virtual void SetInt16(int32_t frame, int16_t value, int32_t channel) = 0;
    virtual void ReadInt16Run(int32_t first, int32_t count, int16_t* destination, int32_t channel) const = 0;
    virtual void WriteInt16Run(int32_t first, int32_t count, const int16_t* source, int32_t channel) = 0;
    virtual float GetInt24AsFloat(int32_t frame, int32_t channel) const = 0;
    virtual void SetInt24FromFloat(int32_t frame, float value, int32_t channel) = 0;
    virtual void ReadInt24FloatRun(int32_t first, int32_t count, float* destination, int32_t channel) const = 0;
    virtual void WriteInt24FloatRun(int32_t first, int32_t count, const float* source, int32_t channel) = 0;
    virtual void ReadStereoInt16Run(int32_t first, int32_t count, int16_t* destination) const = 0;
    virtual void WriteStereoInt16Run(int32_t first, int32_t count, const int16_t* source) = 0;
    virtual int32_t GetInt24(int32_t frame, int32_t channel) const = 0;
    virtual void SetInt24(int32_t frame, int32_t value, int32_t channel) = 0;
    virtual void ReadInt24Run(int32_t first, int32_t count, int32_t* destination, int32_t channel) const = 0;
    virtual void WriteInt24Run(int32_t first, int32_t count, const int32_t* source, int32_t channel) = 0;
    virtual void ReadStereoInt24Run(int32_t first, int32_t count, int32_t* destination) const = 0;
    virtual void WriteStereoInt24Run(int32_t first, int32_t count, const int32_t* source) = 0;
    virtual void ReadStereoInt24FloatRun(int32_t first, int32_t count, float* destination) const = 0;
    virtual void WriteStereoInt24FloatRun(int32_t first, int32_t count, const float* source) = 0;
    virtual int32_t FindNearestZeroCrossing(int32_t frame) const = 0;
    // Makes the memory of frames [first, first + count) present (see CreateToFillInRanges).
    virtual void FaultIn(int32_t first, int32_t count) = 0;

    uint32_t GetSampleRate() const { return fSampleRate; }
    int32_t GetFrameCount() const { return fFrameCount; }
    uint32_t GetBitDepth() const { return fBitDepth; }
    bool IsStereo() const { return fStereo; }

    uint32_t GetLoopMode() const { return fLoopMode; }
    uint32_t GetLoopStart() const { return fLoopStart; }
    uint32_t GetLoopEnd() const { return fLoopEnd; }
    bool IsLoopSet() const { return fLoopSet; }
    void SetLoopStart(uint32_t frame) { fLoopStart = frame; }
    void SetLoopEnd(uint32_t frame) { fLoopEnd = frame; }
    void SetLoop(uint32_t mode, uint32_t start, uint32_t end);
    void SetLoopMode(uint32_t mode);

    void SetFrameCount(int32_t frames) { fFrameCount = frames; }
    void SetStereo(bool stereo) { fStereo = stereo; }

    bool HasPreview() const { return fHasPreview; }
    const CWaveSamplePreview* GetPreview() const { return fPreview.get(); }
    // Makes the preview; one stopped on the way is not kept.
    void CreatePreview(NSEngine::CWorkStop* stop = nullptr);

protected:
    CABCWaveSample(uint32_t rate, int32_t frames, bool stereo, uint32_t bitDepth);
    CABCWaveSample(const CABCWaveSample& other);
    CABCWaveSample& operator=(const CABCWaveSample&) = delete;

private:
    uint32_t fSampleRate{0};
    int32_t fFrameCount{0};
    uint32_t fBitDepth{16};
    bool fStereo{false};
    bool fHasPreview{false};
    std::unique_ptr<CWaveSamplePreview> fPreview;
    bool fLoopSet{false};
    uint32_t fLoopMode{1};
    // The locators change on the user-interface thread while the audio thread plays.
    NSEngine::TRelaxed<uint32_t> fLoopStart{0};
    NSEngine::TRelaxed<uint32_t> fLoopEnd{0};
};
