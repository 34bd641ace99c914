#pragma once
#include <cstdint>
#include <memory>

#include "engine/EngineSupport.h"
#include "engine/SlicePlayList.h"

class CABCWaveSample;

// One voice of the sampler. Mode 1 is an envelope voice (one play-list entry with envelope,
// stretch loop and transient shaper), mode 2 a plain voice (one-shot or looping, as recorded).
struct TSamplerVoice
{
    enum EMode : int32_t { kEnvelopeVoice = 1, kPlainVoice = 2 };
    // Loop states of a plain voice.
    enum EPlainLoop : int32_t { kOneShot = 0, kLooping = 1 };
    // Loop states of an envelope voice: before its stretch loop, then forwards and backwards in it.
    enum EStretchLoop : int32_t { kBeforeLoop = 0, kForwardInLoop = 1, kBackwardInLoop = 2 };
    // Stages of the volume envelope (a free voice plays nothing).
    enum EStage : int32_t { kFree = 0, kAttack = 1, kSustain = 2, kRelease = 3 };
    // Stages of the transient-shaper envelope.
    enum EShaperStage : int32_t { kShaperAttack = 1, kShaperRelease = 2 };

    int32_t fMode{0};
    int32_t fPosition{0};
    uint32_t fFraction{0};
    float fRateRatio{0.0f};
    int32_t fLoopState{0};
    int32_t fRegionStart{0};
    int32_t fRegionEnd{0};
    int32_t fStage{0};
    float fEnvelopeLevel{0.0f};
    float fGain{0.0f};
    bool fInStretchLoop{false};
    float fFadeLevel{0.0f};
    float fFadeStep{0.0f};
    float fCompensation{0.0f};
    float fCompensationStep{0.0f};
    int32_t fShaperStage{0};
    float fShaperLevel{0.0f};
};

// The voice engine of a sequencer: eight voices, six-tap windowed-sinc interpolation, 64 output
// frames per call. Rendering never allocates, never waits and never throws.
class CTavorinSampler
{
public:
    static constexpr int32_t kVoiceCount = 8;
    static constexpr int32_t kBlockFrames = 64;
    static constexpr int32_t kMaxStep = 1048576;
    static constexpr int32_t kScratchFrames = 64 * 64 + 16;

    CTavorinSampler(CABCWaveSample* sample, uint32_t rate);
    CTavorinSampler(const CTavorinSampler& other);
    CTavorinSampler& operator=(const CTavorinSampler&) = delete;
    virtual ~CTavorinSampler();

    void SetOutputSampleRate(uint32_t rate);
    uint32_t GetOutputSampleRate() const { return fOutputRate; }
    void SetWaveSample(CABCWaveSample* sample) { fWaveSample = sample; }
    CABCWaveSample* GetWaveSample() const { return fWaveSample; }

    // Settings are single values read once per block; time indices, stretch, threshold and
    // ratio are kept within the ranges their tables allow.
    void SetPitch(int16_t cents) { fPitch = cents; }
    int16_t GetPitch() const { return fPitch; }
    void SetGain(int16_t gain) { fGain = gain; }
    int16_t GetGain() const { return static_cast<int16_t>(fGain); }
    void SetEnvelopeEnabled(bool enabled) { fEnvelopeEnabled = enabled; }
    bool GetEnvelopeEnabled() const { return fEnvelopeEnabled; }
    void SetEnvelopeAttack(int16_t index) { fEnvelopeAttack = ClampTimeIndex(index); }
    int16_t GetEnvelopeAttack() const { return fEnvelopeAttack; }
    void SetEnvelopeDecay(int16_t index) { fEnvelopeDecay = ClampTimeIndex(index); }
    int16_t GetEnvelopeDecay() const { return fEnvelopeDecay; }
    void SetEnvelopeStretch(int16_t stretch) { fEnvelopeStretch = NSEngine::Clamp<int16_t>(stretch, 0, 100); }
    int16_t GetEnvelopeStretch() const { return fEnvelopeStretch; }
    void SetTransientShaperEnabled(bool enabled) { fShaperEnabled = enabled; }
    bool GetTransientShaperEnabled() const { return fShaperEnabled; }
    void SetTransientShaperThreshold(int16_t v) { fShaperThreshold = NSEngine::Clamp<int16_t>(v, 0, 127); }
    int16_t GetTransientShaperThreshold() const { return fShaperThreshold; }
    void SetTransientShaperRatio(int16_t v) { fShaperRatio = NSEngine::Clamp<int16_t>(v, 0, 127); }
    int16_t GetTransientShaperRatio() const { return fShaperRatio; }
    void SetTransientShaperAttack(int16_t index) { fShaperAttack = ClampTimeIndex(index); }
    int16_t GetTransientShaperAttack() const { return fShaperAttack; }
    void SetTransientShaperRelease(int16_t index) { fShaperRelease = ClampTimeIndex(index); }
    int16_t GetTransientShaperRelease() const { return fShaperRelease; }

    // Knob indices as milliseconds for display, at the audio card's current output rate: the
    // time table's entry (0 below index 1), and the time a decay takes to reach -84 dB.
    static float GetEnvelopeTimeMs(int16_t index);
    static float GetEnvelopeDecayTimeMs(int16_t index);

    float TakeTransientShaperMinGain();
    float TakeTransientShaperMaxGain();

    void ResetVoices();
    TSamplerVoice& NextVoice();
    void ReleaseVoice(TSamplerVoice& voice);
    void ReleaseAllVoices();
    void StartEntryVoice(const TPlayListEntry& entry);
    void StartVoiceAt(int32_t frame);
    void StartPreviewVoice(const TPlayListEntry& entry);
    void EndVoiceLoops();
    bool IsSilent() const;
    bool IsInStretchLoop() const;
    int32_t GetVoicePosition() const { return fVoices[fCurrentVoice].fPosition; }
    int32_t GetEntryRenderLength(const TPlayListEntry& entry) const;
    const TSamplerVoice& GetVoice(int32_t index) const { return fVoices[index]; }

    // Clears 64 frames of each buffer, then adds every active voice.
    void Render(float* const buffers[2]);

    void SetupVoiceEnvelopes(TSamplerVoice& voice, const TPlayListEntry& entry, bool meter) const;
    float ComputeVoiceGain(const TSamplerVoice& voice, bool meter) const;

    // Tests hold the locks of the user-interface side to see that the audio thread never waits.
    friend class CUserInterfaceLocks;

private:
    static int16_t ClampTimeIndex(int16_t index) { return NSEngine::Clamp<int16_t>(index, 0, 1023); }
    void FetchTables();
    float RateRatio() const;
    int32_t Step(int32_t cents, float rateRatio) const;
    void StartPlainVoice(int32_t position, int32_t loopState, int32_t regionStart, int32_t regionEnd);
    void RenderEnvelopeVoice(TSamplerVoice& voice, bool stereo, float* left, float* right);
    void RenderPlainVoice(TSamplerVoice& voice, bool stereo, float* left, float* right);
    void Interpolate(uint32_t fraction, int32_t step, float gain, float attackStep, float gainStep, float target,
                     float& finalGain, float* left, float* right) const;

    uint16_t fCurrentVoice{0};
    CABCWaveSample* fWaveSample{nullptr};
    uint32_t fOutputRate{0};
    NSEngine::TRelaxed<int16_t> fPitch{0};
    NSEngine::TRelaxed<float> fGain{1000.0f};
    NSEngine::TRelaxed<bool> fEnvelopeEnabled{true};
    NSEngine::TRelaxed<int16_t> fEnvelopeAttack{21};
    NSEngine::TRelaxed<int16_t> fEnvelopeDecay{1023};
    NSEngine::TRelaxed<int16_t> fEnvelopeStretch{40};
    NSEngine::TRelaxed<bool> fShaperEnabled{false};
    NSEngine::TRelaxed<int16_t> fShaperThreshold{77};
    NSEngine::TRelaxed<int16_t> fShaperRatio{39};
    NSEngine::TRelaxed<int16_t> fShaperAttack{193};
    NSEngine::TRelaxed<int16_t> fShaperRelease{350};
    const float* fRampStep{nullptr};
    const float* fDecayFactor{nullptr};
    const int32_t* fPitchTable{nullptr};
    const float* fKernel{nullptr};
    std::unique_ptr<float[]> fScratchLeft;
    std::unique_ptr<float[]> fScratchRight;
    TSamplerVoice fVoices[kVoiceCount];
    mutable NSEngine::CMutexOwner fMeterLock;
    mutable float fMinShaperGain{1.0f};
    mutable float fMaxShaperGain{1.0f};
};
