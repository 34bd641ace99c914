/*
 * Filters stereo blocks in place with recursive filters whose coefficients are recomputed for
 * every block. Setters write the targets; Process moves the current values towards them, derives
 * one set of coefficients and runs both channels through it, each with its own history. Switching
 * on or off clears the histories and jumps straight to the targets, so old sound and half-finished
 * glides do not carry over.
 */
#include "engine/CEqualizerEffect.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDefaults[CEqualizerEffect::kParameterCount] = {15, 100, 1000, 0, 2500, 1000, 0, 20000};
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

} // namespace

CEqualizerEffect::CEqualizerEffect(uint32_t rate) : fSampleRate(NSEngine::ClampSampleRate(rate))
{
    for (int i = 0; i < kParameterCount; ++i) {
        fCurrent[i] = kDefaults[i];
        fTarget[i] = kDefaults[i];
    }
}

// The channel histories and fWasOn are not copied: a copy that is switched on resets itself at its
// first Process and starts from silence at the target values.
CEqualizerEffect::CEqualizerEffect(const CEqualizerEffect& other)
    : fEnabled(other.fEnabled), fActive(other.fActive), fSampleRate(other.fSampleRate), fLowB2(other.fLowB2),
      fLowB1(other.fLowB1), fLowIn(other.fLowIn), fLowMix(other.fLowMix), fHighB2(other.fHighB2),
      fHighB1(other.fHighB1), fHighIn(other.fHighIn), fHighMix(other.fHighMix), fCut1B1(other.fCut1B1),
      fCut1B2(other.fCut1B2), fCut1In(other.fCut1In), fCut2B1(other.fCut2B1), fCut2B2(other.fCut2B2),
      fCut2In(other.fCut2In)
{
    for (int i = 0; i < kParameterCount; ++i) {
        fCurrent[i] = other.fCurrent[i];
        fTarget[i] = other.fTarget[i];
    }
}

void CEqualizerEffect::Reset()
{
    fLowB2 = fLowB1 = fLowIn = fLowMix = 0.0f;
    fHighB2 = fHighB1 = fHighIn = fHighMix = 0.0f;
    fCut1B1 = fCut1B2 = fCut1In = 0.0f;
    fCut2B1 = fCut2B2 = fCut2In = 0.0f;
    fState[0] = fState[1] = TChannelState{};
    // Ends any glide at once; the zeroed coefficients are rebuilt by UpdateCoefficients before
    // Process filters anything.
    for (int i = 0; i < kParameterCount; ++i)
        fCurrent[i] = fTarget[i];
}

void CEqualizerEffect::Process(float* const buffers[2])
{
    const bool on = fEnabled && fActive;
    if (on != fWasOn) {
        fWasOn = on;
        Reset();
    }
    // Runs while the effect is off too, so the current values go on following their targets.
    UpdateCoefficients();
    if (on) {
        ProcessChannel(buffers[0], fState[0]);
        ProcessChannel(buffers[1], fState[1]);
    }
}

float CEqualizerEffect::Smooth(EParameter parameter)
{
    // Each call advances the glide, so a parameter must be read through here once per block. From
    // 1000 towards 2000 it gives 1050, then 1097.5, and is about halfway after 14 blocks.
    fCurrent[parameter] = 0.95f * fCurrent[parameter] + 0.05f * fTarget[parameter].Get();
    return fCurrent[parameter];
}

void CEqualizerEffect::UpdateCoefficients()
{
    const float fs = static_cast<float>(fSampleRate);
    // Caps frequencies at about 20000 Hz for a rate of 44100, below half the rate at any setting.
    const float fmax = 0.45351472f * fs;
    auto frequency = [&](EParameter p) { return std::clamp(Smooth(p), 0.0f, fmax); };

    auto band = [&](EParameter freq, EParameter q, EParameter gain, float& b2, float& b1, float& in, float& mix) {
        const float f = frequency(freq);
        float qv = Smooth(q) / 1000.0f;
        const float g = Smooth(gain) / 1000.0f;
        const float w = kTwoPi * f / fs;
        // Cuts deeper than 1 dB rescale Q by 2 over the depth: at -4 dB it is halved, which widens
        // the band.
        if (g < -1.0f)
            qv = qv * (-2.0f / g);
        // The band filter has gain 1 at its centre and is added to the input, so the mix is the
        // wanted gain minus 1: about 0.995 for 6 dB and practically 0 for 0 dB.
        mix = static_cast<float>(std::pow(10.0, g / 20.0) - 0.9999989867210388);
        // A Q of 0 (possible only with values outside the used range) must not divide by zero.
        const float denominator = 2.0f * qv + w;
        // A frequency of 1000 Hz with Q 1 at 44100 gives w of about 0.142 and beta of about 0.434.
        const float beta = denominator != 0.0f ? (qv - w / 2.0f) / denominator : 0.0f;
        in = 0.5f - beta;
        b2 = 2.0f * beta;
        b1 = 2.0f * (beta + 0.5f) * std::cos(w);
    };
    band(kLowFreq, kLowQ, kLowGain, fLowB2, fLowB1, fLowIn, fLowMix);
    band(kHighFreq, kHighQ, kHighGain, fHighB2, fHighB1, fHighIn, fHighMix);

    {
        const float theta = kPi * frequency(kLowCut) / fs;
        const float r = std::exp(-theta / 0.707f);
        fCut1B1 = r * static_cast<float>(2.0 * std::cos(2.0 * double{theta}));
        fCut1B2 = static_cast<float>(std::exp(-2.0 * double{theta} / 0.707));
        fCut1In = std::cos(theta);
    }
    {
        const float u = frequency(kHighCut) / fs;
        // The frequency cap holds u to about 0.4535, so v stays above 0.146 and the divisions
        // below keep a positive divisor.
        const float v = 0.6f - u;
        const float theta = kPi * u;
        const float r = std::exp(-theta / v);
        fCut2B1 = r * static_cast<float>(2.0 * std::cos(2.0 * double{theta}));
        fCut2B2 = static_cast<float>(std::exp(-2.0 * double{theta} / v));
        // Makes the high cut pass a constant signal with gain 1.
        fCut2In = 1.0f - fCut2B1 + fCut2B2;
    }
}

void CEqualizerEffect::ProcessChannel(float* samples, TChannelState& s) const
{
    for (int32_t i = 0; i < kBlockFrames; ++i) {
        const float x = samples[i];
        // The tiny offset keeps the band histories from fading into denormal numbers, which many
        // processors handle slowly.
        const float d = x - s.x2 + 0.000001f;
        const float low = fLowIn * d + fLowB1 * s.low1 - fLowB2 * s.low2;
        const float high = fHighIn * d + fHighB1 * s.high1 - fHighB2 * s.high2;
        const float m = x + fLowMix * low + fHighMix * high;
        const float y3 = fCut1In * m + fCut1B1 * s.cut1y1 - fCut1B2 * s.cut1y2;
        // The second difference of the low cut's output supplies that filter's double zero at 0
        // Hz, so this line finishes the low cut as well as applying the high cut. It needs the two
        // previous y3 values, before the shift below.
        const float y4 = fCut2In * (y3 - 2.0f * s.cut1y1 + s.cut1y2) + fCut2B1 * s.cut2y1 - fCut2B2 * s.cut2y2;
        samples[i] = y4;
        // Older values move first; the other order would overwrite x1 before x2 has taken it.
        s.x2 = s.x1;
        s.x1 = x;
        s.low2 = s.low1;
        s.low1 = low;
        s.high2 = s.high1;
        s.high1 = high;
        s.cut1y2 = s.cut1y1;
        s.cut1y1 = y3;
        s.cut2y2 = s.cut2y1;
        s.cut2y1 = y4;
    }
}
