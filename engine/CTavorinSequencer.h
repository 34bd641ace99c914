/*
 * Plays a sliced loop through a sampler, an equalizer and a level meter that it holds by value.
 * Sound settings pass straight to the sampler or the equalizer, which keep them, while tempo, loop
 * length and transport state live here. Lengths in source frames reach the output timeline through
 * S, which asks for tempo scaling when the preview is active, and R, which puts a length on the
 * block grid. CWavePlayer attaches a sequencer, calls Render under its own lock, and polls
 * IsActive to learn when to detach it.
 */
#pragma once
#include <cstdint>
#include <memory>

#include "engine/CEqualizerEffect.h"
#include "engine/CLevelMeter.h"
#include "engine/CTavorinSampler.h"
#include "engine/EngineSupport.h"
#include "engine/SlicePlayList.h"

class CABCWaveSample;
class CSliceSequence;

// The playback engine of one loop: transport commands from the user-interface thread, a
// real-time Render that triggers slices on a tempo-scaled timeline in 64-frame blocks, and
// offline rendering for the exporter.
//
// Lock order: the state lock, then the play-list lock. The audio thread only try-locks.
class CTavorinSequencer
{
public:
    // Both enums are unscoped with an int32_t base, so their values convert without a cast to the
    // int32_t held by fState and fCommand. The numbering differs between them: 2 is kPlayingLoop
    // as a state but kPlaySliceCommand as a command, so one must not be stored where the other
    // belongs.
    enum EState : int32_t { kIdle = 0, kStopping = 1, kPlayingLoop = 2, kPlayingSlice = 3 };
    enum ECommand : int32_t { kNoCommand = 0, kPlayLoopCommand = 1, kPlaySliceCommand = 2, kStopCommand = 3 };
    // The two block buffers are sized by this and R rounds to it, so a change here moves the
    // buffers and the timeline grid together.
    static constexpr int32_t kBlockFrames = 64;
    // In thousandths of a beat per minute, so the range is 20 to 450 BPM. TempoFromLength has a
    // higher ceiling: 4 beats in 22050 frames at 44100 Hz last half a second, which is 480 BPM or
    // 480000, above kMaxTempo. Its result is therefore not a valid playback tempo without a range
    // check.
    static constexpr uint32_t kMinTempo = 20000;
    static constexpr uint32_t kMaxTempo = 450000;

    explicit CTavorinSequencer(CABCWaveSample* sample);
    // Copying works for construction alone. With assignment deleted, the locks and voice state of
    // a sequencer in use cannot be overwritten in place.
    CTavorinSequencer(const CTavorinSequencer& other);
    CTavorinSequencer& operator=(const CTavorinSequencer&) = delete;
    virtual ~CTavorinSequencer();

    // Tempo of a loop of the given length: beats per minute in 1/1000, at most 999999; 0 for no length.
    static uint32_t TempoFromLength(int64_t frames, uint32_t rate, uint32_t beats);
    uint32_t CalcLoopTempo() const;
    // Needs the switch and a musical length. With 0 bars and 2 beats it is active; with both at 0
    // it stays false even when the switch is on, because there is then no beat count to give the
    // loop a tempo of its own.
    bool IsPreviewActive() const { return fPreviewEnabled && (fBars != 0 || fBeats != 0); }

    uint32_t GetTempo() const { return fTempo; }
    void SetTempo(uint32_t tempo);
    void GetTimeSignature(uint32_t& numerator, uint32_t& denominator) const
    {
        numerator = fNumerator;
        denominator = fDenominator;
    }
    void SetTimeSignature(uint32_t numerator, uint32_t denominator);
    uint32_t GetBars() const { return fBars; }
    void SetBars(uint32_t bars);
    uint32_t GetBeats() const { return fBeats; }
    void SetBeats(uint32_t beats);
    bool GetPreviewEnabled() const { return fPreviewEnabled; }
    void SetPreviewEnabled(bool enabled);
    bool GetSilenceSelected() const { return fSilenceSelected; }
    void SetSilenceSelected(bool silence);
    void SetLoopStart(uint32_t frame);
    void SetLoopEnd(uint32_t frame);

    // From here to the equalizer setters, each call forwards to the object that holds the value.
    // The sequencer keeps no second copy that could get out of step, and takes neither of its
    // locks on the way.
    int16_t GetPitch() const { return fSampler.GetPitch(); }
    void SetPitch(int16_t cents) { fSampler.SetPitch(cents); }
    int16_t GetGain() const { return fSampler.GetGain(); }
    void SetGain(int16_t gain) { fSampler.SetGain(gain); }
    bool GetEnvelopeEnabled() const { return fSampler.GetEnvelopeEnabled(); }
    void SetEnvelopeEnabled(bool enabled) { fSampler.SetEnvelopeEnabled(enabled); }
    int16_t GetEnvelopeAttack() const { return fSampler.GetEnvelopeAttack(); }
    void SetEnvelopeAttack(int16_t index) { fSampler.SetEnvelopeAttack(index); }
    int16_t GetEnvelopeDecay() const { return fSampler.GetEnvelopeDecay(); }
    void SetEnvelopeDecay(int16_t index) { fSampler.SetEnvelopeDecay(index); }
    int16_t GetEnvelopeStretch() const { return fSampler.GetEnvelopeStretch(); }
    void SetEnvelopeStretch(int16_t stretch) { fSampler.SetEnvelopeStretch(stretch); }
    bool GetTransientShaperEnabled() const { return fSampler.GetTransientShaperEnabled(); }
    void SetTransientShaperEnabled(bool enabled) { fSampler.SetTransientShaperEnabled(enabled); }
    int16_t GetTransientShaperThreshold() const { return fSampler.GetTransientShaperThreshold(); }
    void SetTransientShaperThreshold(int16_t v) { fSampler.SetTransientShaperThreshold(v); }
    int16_t GetTransientShaperRatio() const { return fSampler.GetTransientShaperRatio(); }
    void SetTransientShaperRatio(int16_t v) { fSampler.SetTransientShaperRatio(v); }
    int16_t GetTransientShaperAttack() const { return fSampler.GetTransientShaperAttack(); }
    void SetTransientShaperAttack(int16_t v) { fSampler.SetTransientShaperAttack(v); }
    int16_t GetTransientShaperRelease() const { return fSampler.GetTransientShaperRelease(); }
    void SetTransientShaperRelease(int16_t v) { fSampler.SetTransientShaperRelease(v); }
    float TakeTransientShaperMinGain() { return fSampler.TakeTransientShaperMinGain(); }
    float TakeTransientShaperMaxGain() { return fSampler.TakeTransientShaperMaxGain(); }

    bool GetEqualizerEnabled() const { return fEqualizer.GetEnabled(); }
    void SetEqualizerEnabled(bool enabled) { fEqualizer.SetEnabled(enabled); }
    int16_t GetEqualizerLowCut() const { return fEqualizer.GetLowCut(); }
    void SetEqualizerLowCut(int16_t v) { fEqualizer.SetLowCut(v); }
    int16_t GetEqualizerLowFreq() const { return fEqualizer.GetLowFreq(); }
    void SetEqualizerLowFreq(int16_t v) { fEqualizer.SetLowFreq(v); }
    int16_t GetEqualizerLowQ() const { return fEqualizer.GetLowQ(); }
    void SetEqualizerLowQ(int16_t v) { fEqualizer.SetLowQ(v); }
    int16_t GetEqualizerLowGain() const { return fEqualizer.GetLowGain(); }
    void SetEqualizerLowGain(int16_t v) { fEqualizer.SetLowGain(v); }
    int16_t GetEqualizerHighFreq() const { return fEqualizer.GetHighFreq(); }
    void SetEqualizerHighFreq(int16_t v) { fEqualizer.SetHighFreq(v); }
    int16_t GetEqualizerHighQ() const { return fEqualizer.GetHighQ(); }
    void SetEqualizerHighQ(int16_t v) { fEqualizer.SetHighQ(v); }
    int16_t GetEqualizerHighGain() const { return fEqualizer.GetHighGain(); }
    void SetEqualizerHighGain(int16_t v) { fEqualizer.SetHighGain(v); }
    int16_t GetEqualizerHighCut() const { return fEqualizer.GetHighCut(); }
    void SetEqualizerHighCut(int16_t v) { fEqualizer.SetHighCut(v); }

    uint32_t GetOutputSampleRate() const { return fSampler.GetOutputSampleRate(); }
    // The rate is read back from the sampler, so the sampler must always be given the new one; no
    // field here repeats it.
    void SetOutputSampleRate(uint32_t rate);
    uint32_t GetSourceSampleRate() const;
    // CWavePlayer::Render feeds this meter after its hard limit. The peaks therefore never exceed
    // 1.0, and an overload shows only in the clip flag.
    CLevelMeter& GetOutputMeter() { return fMeter; }
    CTavorinSampler& GetSampler() { return fSampler; }
    CEqualizerEffect& GetEqualizer() { return fEqualizer; }
    CABCWaveSample* GetWaveSample() const { return fWaveSample; }

    // Transport (user-interface thread).
    void PlayLoop();
    void PlaySliceAt(int32_t frame);
    void PlayPreviousSlice();
    void PlayCurrentSliceAndMoveToNext();
    // CWavePlayer::Stop calls this before it takes the player lock. The audio thread holds that
    // lock for the whole of CWavePlayer::Render, so waiting here with it held would block the very
    // Render that has to answer.
    void Stop();
    void StopTransport();
    // CWavePlayer::OnIdle polls this and calls its Stop on the first false. Attaching a sequencer
    // does not start its transport, so one that is attached but reports inactive is detached again
    // at the next idle call.
    bool IsActive();
    bool IsStopped() const;
    int32_t GetPlayPosition();
    int32_t GetState() const { return fState; }

    void SetPlayPosition(int32_t frame);
    void MoveToNextSlice();
    void MoveToPreviousSlice();
    void MoveToLoopStart();
    void MoveToLoopEnd();
    void SnapPlayPosition();
    void ResetPlayPositionToLoop();
    int32_t GetSliceStartAt(int32_t frame) const;
    int32_t GetStartPosition() const { return fStartPosition; }

    void RebuildPlayList();
    void InstallPlayList(TPlayList* list);
    void SetSliceSequence(CSliceSequence* sequence);
    void SetWaveSample(CABCWaveSample* sample);
    void SetWaveSampleAndSliceSequence(CABCWaveSample* sample, CSliceSequence* sequence);
    // A missing list and an empty one mean the same to callers: false here and a count of 0 below.
    // Neither method takes the play-list lock.
    bool HasSlicesToPlay() const { return fPlayList && !fPlayList->empty(); }
    int32_t GetPlayListCount() const { return fPlayList ? static_cast<int32_t>(fPlayList->size()) : 0; }
    // Hands out a copy, not a reference into the list, so the caller's entry does not depend on
    // the list's storage.
    TPlayListEntry GetPlayListEntry(int32_t index) const;
    void ResetEffects();

    // Offline rendering for the exporter (no locks, no commands).
    bool StartEntryOffline(int32_t index);
    void RenderOfflineBlock(float* buffers[2]);
    int32_t GetEntryRenderLength(const TPlayListEntry& entry) const { return fSampler.GetEntryRenderLength(entry); }
    uint32_t SourceToOutputFrames(int32_t frames) const;

    // Audio thread: never allocates, never waits on a lock, never throws.
    void Render(float* const buffers[2], int32_t frames) noexcept;

    // Tests hold the locks of the user-interface side to see that the audio thread never waits.
    friend class CUserInterfaceLocks;

private:
    // A reference cannot be null, so callers are spared the null test that HasSlicesToPlay has to
    // make on fPlayList.
    const TPlayList& PlayList() const;
    int32_t SourceToOutputFramesScaled(int64_t frames, bool scale) const;
    // Converts a source length for the timeline as it stands now. The result can change when the
    // preview is switched or bars and beats are set, so a value kept from before such a change
    // must not be mixed with a new one.
    int32_t S(int64_t frames) const { return SourceToOutputFramesScaled(frames, IsPreviewActive()); }
    // Triggers can fall only on block boundaries, so output lengths are brought to multiples of 64
    // before they are used as times.
    static int32_t R(int32_t frames) { return NSEngine::RoundToMultiple(frames, kBlockFrames); }
    int32_t LoopStart() const;
    int32_t LoopEnd() const;
    int32_t FrameCount() const;

    // Look-ups on a list that holds entries.
    static size_t FindEntryAt(const TPlayList& list, int32_t frame);
    size_t FindFirstLoopEntry(const TPlayList& list) const;
    size_t FindNextEntry(const TPlayList& list, int32_t frame) const;
    void ResetTimeline(const TPlayList& list, int32_t slice);
    void ScheduleNextSlice();

    void ExecuteCommand();
    void LoopStep();
    void EndLoopOnEmptyList();
    void RenderBlock(float* left, float* right);
    void FollowIdlePosition();

    CABCWaveSample* fWaveSample{nullptr};
    CSliceSequence* fSliceSequence{nullptr};
    CTavorinSampler fSampler;
    CEqualizerEffect fEqualizer;
    CLevelMeter fMeter;
    // The order of declaration is not the order of locking: fStateLock comes later in the class
    // but is the one to take first.
    NSEngine::CMutexOwner fPlayListLock;
    // Null until a list is set, which is why the public accessors test it first.
    TPlayList* fPlayList{nullptr};
    NSEngine::CMutexOwner fStateLock;
    // GetState reads this without taking fStateLock, so its answer may already be out of date when
    // the caller acts on it.
    NSEngine::TRelaxed<int32_t> fState{kIdle};
    // Holds one command, not a queue.
    NSEngine::TRelaxed<int32_t> fCommand{kNoCommand};
    // Held by value, not as a pointer into the list, so it does not dangle when the list gives way
    // to another.
    TPlayListEntry fCurrentEntry;
    int32_t fStartPosition{0};
    int32_t fReportedPosition{0};
    bool fFollowsVoice{false};
    int32_t fLeftover{0};
    // One block of output per channel. As members they keep their contents between calls and need
    // no allocation on the audio thread. A request for 100 frames, for example, takes one full
    // block and 36 frames of a second, which leaves 28.
    float fBlockLeft[kBlockFrames]{};
    float fBlockRight[kBlockFrames]{};
    int32_t fLoopSlice{-1};
    int32_t fTime{-1};
    int32_t fDuration{0};
    int32_t fCountdown{0};
    // The tempos and loop bounds start at -1, a value that no valid tempo or frame has, so a first
    // comparison with a real value finds a difference.
    int32_t fScheduledLoopTempo{-1};
    int32_t fScheduledTempo{-1};
    int32_t fSeenLoopStart{-1};
    int32_t fSeenLoopEnd{-1};
    bool fEnvelopeVoice{false};
    bool fSwitchPending{false};
    bool fSilenceSelected{false};
    // 130 BPM in 4/4 at the start. Bars and beats begin at 0, so IsPreviewActive stays false until
    // a length is set, whatever the switch says.
    uint32_t fTempo{130000};
    uint32_t fNumerator{4};
    uint32_t fDenominator{4};
    uint32_t fBars{0};
    uint32_t fBeats{0};
    bool fPreviewEnabled{false};
};
