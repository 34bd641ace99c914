#pragma once
#include <cstdint>

#include "engine/EngineSupport.h"
#include "engine/IPlayableLoopObject.h"
#include "framework/IdleScheduler.h"

class CABCWaveSample;
class CTavorinSequencer;

namespace NSTavorin {

// Told when playback starts and stops; the document is one.
class IWavePlayerListener
{
public:
    virtual void PlaybackStopped() = 0;
    virtual void PlaybackStarted() = 0;

protected:
    ~IWavePlayerListener() = default;
};

// The one playback front between the audio renderer (audio thread) and whoever starts playback
// (user-interface thread). It plays at most one source at a time: a plain wave sample, a
// sequencer or a loop object; it limits the output to [-1, 1], feeds the sequencer's output
// meter, and every 50 ms stops playback once the source has finished.
class CWavePlayer : public NSTrasko::IIdleable
{
public:
    enum EState : int32_t {
        kPlayingSample = 0,
        kPlayingSequencer = 1,
        kPlayingLoopObject = 2,
        kSampleFinished = 3,
        kStopped = 4,
    };
    static constexpr uint32_t kStopWaitMs = 2000;

    // Made on first use; the audio card manager makes it before any driver renders.
    static CWavePlayer& GetInstance();
    // Null until GetInstance made it; the audio path uses this one.
    static CWavePlayer* GetExistingInstance();
    // At shut-down, after the audio card manager has gone.
    static void DestroyInstance();

    CWavePlayer();
    ~CWavePlayer() override;
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    void PlaySequencer(CTavorinSequencer* sequencer, IWavePlayerListener* listener);
    void PlaySample(CABCWaveSample* sample, IWavePlayerListener* listener);
    void PlayLoopObject(IPlayableLoopObject* loop, IWavePlayerListener* listener);
    // Detaches the source and tells the listener; the source's own stop runs only while the
    // audio card manager runs a driver (it waits for the audio thread). The player lock is waited
    // for at most 2000 ms; an audio thread stuck that long leaves the source attached.
    void Stop();

    bool IsPlaying() const;
    bool IsPlayingSample(const CABCWaveSample* sample) const { return sample != nullptr && fSample == sample; }
    bool IsPlayingSequencer(const CTavorinSequencer* sequencer) const
    {
        return sequencer != nullptr && fSequencer == sequencer;
    }
    bool IsPlayingLoopObject(const IPlayableLoopObject* loop) const { return loop != nullptr && fLoop == loop; }
    int32_t GetState() const { return fState; }

    // Audio thread: fills both buffers; silence while the player lock is busy.
    void Render(float* const buffers[2], int32_t frames) noexcept;
    void OnIdle() override;

private:
    void NotifyPlaybackStarted();
    // The source keeps playing: the old listener hears it stopped, the new one that it started.
    void ReplaceListener(IWavePlayerListener* listener);
    void RenderSample(float* left, float* right, int32_t frames) noexcept;

    NSEngine::CMutexOwner fLock;
    NSEngine::TRelaxed<int32_t> fState{kStopped};
    IWavePlayerListener* fListener{nullptr};
    CTavorinSequencer* fSequencer{nullptr};
    IPlayableLoopObject* fLoop{nullptr};
    CABCWaveSample* fSample{nullptr};
    // Plain-sample playback: position and step in whole frames and 1/32768 frame.
    uint32_t fFraction{0};
    uint32_t fStepFraction{0};
    int32_t fPosition{0};
    uint32_t fStep{0};
};

} // namespace NSTavorin
