#pragma once
#include <cstdint>

#include "engine/EngineSupport.h"

// Stereo equalizer applied to a sequencer's output block by block: low and high peaking bands
// in parallel, then a second-order low cut and a second-order high cut. Parameters glide 5 %
// of the way to their targets every block, so knob moves never click.
class CEqualizerEffect
{
public:
    enum EParameter { kLowCut, kLowFreq, kLowQ, kLowGain, kHighFreq, kHighQ, kHighGain, kHighCut, kParameterCount };
    static constexpr int32_t kBlockFrames = 64;

    explicit CEqualizerEffect(uint32_t rate);
    CEqualizerEffect(const CEqualizerEffect& other);
    CEqualizerEffect& operator=(const CEqualizerEffect&) = delete;
    virtual ~CEqualizerEffect() = default;

    void SetSampleRate(uint32_t rate) { fSampleRate = NSEngine::ClampSampleRate(rate); }
    uint32_t GetSampleRate() const { return fSampleRate; }
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool GetEnabled() const { return fEnabled; }
    void SetActive(bool active) { fActive = active; }
    bool IsActive() const { return fActive; }

    void SetLowCut(int16_t hz) { fTarget[kLowCut] = hz; }
    void SetLowFreq(int16_t hz) { fTarget[kLowFreq] = hz; }
    void SetLowQ(int16_t q) { fTarget[kLowQ] = q; }
    void SetLowGain(int16_t gain) { fTarget[kLowGain] = gain; }
    void SetHighFreq(int16_t hz) { fTarget[kHighFreq] = hz; }
    void SetHighQ(int16_t q) { fTarget[kHighQ] = q; }
    void SetHighGain(int16_t gain) { fTarget[kHighGain] = gain; }
    void SetHighCut(int16_t hz) { fTarget[kHighCut] = hz; }
    int16_t GetLowCut() const { return Target(kLowCut); }
    int16_t GetLowFreq() const { return Target(kLowFreq); }
    int16_t GetLowQ() const { return Target(kLowQ); }
    int16_t GetLowGain() const { return Target(kLowGain); }
    int16_t GetHighFreq() const { return Target(kHighFreq); }
    int16_t GetHighQ() const { return Target(kHighQ); }
    int16_t GetHighGain() const { return Target(kHighGain); }
    int16_t GetHighCut() const { return Target(kHighCut); }
    float GetCurrent(EParameter parameter) const { return fCurrent[parameter]; }

    void Reset();
    // One block of 64 frames, in place.
    void Process(float* const buffers[2]);

private:
    struct TChannelState
    {
        float x1, x2, low1, low2, high1, high2, cut2y1, cut2y2, cut1y1, cut1y2;
    };

    int16_t Target(EParameter parameter) const { return static_cast<int16_t>(fTarget[parameter].Get()); }
    float Smooth(EParameter parameter);
    void UpdateCoefficients();
    void ProcessChannel(float* samples, TChannelState& state) const;

    NSEngine::TRelaxed<bool> fEnabled{false};
    NSEngine::TRelaxed<bool> fActive{false};
    uint32_t fSampleRate{44100};
    float fCurrent[kParameterCount]{};
    NSEngine::TRelaxed<float> fTarget[kParameterCount];
    // Low band {b2, b1, input gain, mix}, high band likewise, first cut {b1, b2, gain}, second cut likewise.
    float fLowB2{0}, fLowB1{0}, fLowIn{0}, fLowMix{0};
    float fHighB2{0}, fHighB1{0}, fHighIn{0}, fHighMix{0};
    float fCut1B1{0}, fCut1B2{0}, fCut1In{0};
    float fCut2B1{0}, fCut2B2{0}, fCut2In{0};
    TChannelState fState[2]{};
    bool fWasOn{false};
};
