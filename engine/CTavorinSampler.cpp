/*
 * Plays a wave sample through a ring of voices and mixes them block by block into two output
 * buffers. Plain voices play a range once or around a loop; envelope voices add an attack and
 * decay, a transient shaper and a back-and-forth loop that stretches the sound while it fades. A
 * start call takes the next voice and releases the others, and Render then advances each voice
 * that is not free. Each voice's source frames first go into the shared scratch buffers, from
 * which Interpolate resamples them, so voices must be rendered one after another. The lookup
 * tables belong to a cache shared by sample rate, and the sampler holds a claim on those of its
 * own rate.
 */
#include "engine/CTavorinSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/CABCWaveSample.h"
#include "engine/CDSPTables.h"

namespace {

constexpr float kVoiceScale = 0.8333333f;
constexpr float kSilentLevel = 6.25e-5f;
const double kLnSilentLevel = std::log(6.25e-5);

// Reads one frame; frames outside the sample read as silence.
inline float SampleAt(const CABCWaveSample& sample, int32_t frames, int32_t position, int32_t channel)
{
    return (position >= 0 && position < frames) ? sample.GetFloat(position, channel) : 0.0f;
}

} // namespace

CTavorinSampler::CTavorinSampler(CABCWaveSample* sample, uint32_t rate)
    : fWaveSample(sample), fScratchLeft(new float[kScratchFrames]()), fScratchRight(new float[kScratchFrames]())
{
    SetOutputSampleRate(NSEngine::ClampSampleRate(rate));
}

// The output rate is left out of the list on purpose: were it copied, SetOutputSampleRate would
// see no change and return without acquiring tables for this object, yet the destructor would
// release them. Voices are not copied, and the scratch buffers are the copy's own.
CTavorinSampler::CTavorinSampler(const CTavorinSampler& other)
    : fWaveSample(other.fWaveSample), fPitch(other.fPitch), fGain(other.fGain),
      fEnvelopeEnabled(other.fEnvelopeEnabled), fEnvelopeAttack(other.fEnvelopeAttack),
      fEnvelopeDecay(other.fEnvelopeDecay), fEnvelopeStretch(other.fEnvelopeStretch),
      fShaperEnabled(other.fShaperEnabled), fShaperThreshold(other.fShaperThreshold), fShaperRatio(other.fShaperRatio),
      fShaperAttack(other.fShaperAttack), fShaperRelease(other.fShaperRelease),
      fScratchLeft(new float[kScratchFrames]()), fScratchRight(new float[kScratchFrames]())
{
    SetOutputSampleRate(other.fOutputRate);
}

CTavorinSampler::~CTavorinSampler()
{
    if (fOutputRate != 0)
        CDSPTablesCache::Instance().Release(fOutputRate);
}

void CTavorinSampler::SetOutputSampleRate(uint32_t rate)
{
    rate = NSEngine::ClampSampleRate(rate);
    if (rate == fOutputRate)
        return;
    // Acquire before releasing, so that the tables in use stay alive until the new ones are set.
    CDSPTablesCache& cache = CDSPTablesCache::Instance();
    cache.Acquire(rate);
    const uint32_t old = fOutputRate;
    fOutputRate = rate;
    FetchTables();
    if (old != 0)
        cache.Release(old);
}

// Needs the tables for fOutputRate to be acquired already. The pointers are borrowed from the
// cache, so they must be fetched again whenever the rate changes.
void CTavorinSampler::FetchTables()
{
    const CDSPTables* tables = CDSPTablesCache::Instance().GetTables(fOutputRate);
    fRampStep = tables->GetRampStepTable();
    fDecayFactor = tables->GetDecayFactorTable();
    fPitchTable = tables->GetPitchTable();
    fKernel = tables->GetInterpolationTable();
}

// Returns the lowest gain since the last call and starts afresh from 1, the neutral gain. This
// side waits for the lock, while ComputeVoiceGain just tries it, so a meter reading never holds up
// rendering.
float CTavorinSampler::TakeTransientShaperMinGain()
{
    NSEngine::CMutexLock lock(fMeterLock);
    const float value = fMinShaperGain;
    fMinShaperGain = 1.0f;
    return value;
}

float CTavorinSampler::TakeTransientShaperMaxGain()
{
    NSEngine::CMutexLock lock(fMeterLock);
    const float value = fMaxShaperGain;
    fMaxShaperGain = 1.0f;
    return value;
}

void CTavorinSampler::ResetVoices()
{
    for (TSamplerVoice& voice : fVoices)
        voice = TSamplerVoice{};
}

// Goes round the ring without looking for a free voice; if the one it reaches is still fading, the
// caller overwrites it.
TSamplerVoice& CTavorinSampler::NextVoice()
{
    fCurrentVoice = static_cast<uint16_t>((fCurrentVoice + 1) % kVoiceCount);
    return fVoices[fCurrentVoice];
}

void CTavorinSampler::ReleaseVoice(TSamplerVoice& voice)
{
    if (voice.fStage != TSamplerVoice::kFree)
        voice.fStage = TSamplerVoice::kRelease;
}

void CTavorinSampler::ReleaseAllVoices()
{
    for (TSamplerVoice& voice : fVoices)
        ReleaseVoice(voice);
}

float CTavorinSampler::RateRatio() const
{
    if (!fWaveSample)
        return 1.0f;
    return static_cast<float>(NSEngine::ClampSourceRate(fWaveSample->GetSampleRate())) /
           static_cast<float>(fOutputRate);
}

// Gives the source frames to advance per output frame in fixed point with 14 fraction bits, so
// 16384 is one frame and 24576 one and a half. The upper limit is tested before the conversion to
// an integer, and it bounds how many scratch frames a block can fill.
int32_t CTavorinSampler::Step(int32_t cents, float rateRatio) const
{
    const int32_t index = NSEngine::Clamp(cents + CDSPTables::kPitchTableCentre, 0, CDSPTables::kPitchTableSize - 1);
    const float step = static_cast<float>(fPitchTable[index]) * rateRatio;
    return step >= static_cast<float>(kMaxStep) ? kMaxStep : static_cast<int32_t>(step);
}

void CTavorinSampler::StartPlainVoice(int32_t position, int32_t loopState, int32_t regionStart, int32_t regionEnd)
{
    TSamplerVoice& voice = NextVoice();
    // This must come before the new voice is set up, or the new voice would be released with the
    // rest.
    ReleaseAllVoices();
    voice = TSamplerVoice{};
    voice.fMode = TSamplerVoice::kPlainVoice;
    voice.fPosition = position;
    voice.fRateRatio = RateRatio();
    voice.fLoopState = loopState;
    voice.fRegionStart = regionStart;
    voice.fRegionEnd = regionEnd;
    voice.fStage = TSamplerVoice::kSustain;
    voice.fEnvelopeLevel = 1.0f;
    // This is the gain RenderPlainVoice aims for at full envelope level, so the voice starts at
    // full volume with no ramp.
    voice.fGain = kVoiceScale;
}

void CTavorinSampler::StartEntryVoice(const TPlayListEntry& entry)
{
    StartPlainVoice(entry.fStart, TSamplerVoice::kOneShot, entry.fStart, entry.fEnd);
}

void CTavorinSampler::StartVoiceAt(int32_t frame)
{
    const int32_t frames = fWaveSample ? fWaveSample->GetFrameCount() : 0;
    const int32_t loopEnd = fWaveSample ? static_cast<int32_t>(fWaveSample->GetLoopEnd()) : 0;
    // Before the loop end the voice circles the sample's loop; from there on it plays to the end
    // of the sample and wraps to its start. RenderPlainVoice makes the same choice again in every
    // block.
    if (frame < loopEnd)
        StartPlainVoice(frame, TSamplerVoice::kLooping, static_cast<int32_t>(fWaveSample->GetLoopStart()), loopEnd);
    else
        StartPlainVoice(frame, TSamplerVoice::kLooping, 0, frames);
}

void CTavorinSampler::StartPreviewVoice(const TPlayListEntry& entry)
{
    TSamplerVoice& voice = NextVoice();
    ReleaseAllVoices();
    SetupVoiceEnvelopes(voice, entry, true);
}

// A looping voice is not cut: it plays on to the end of its current region and then stops.
void CTavorinSampler::EndVoiceLoops()
{
    for (TSamplerVoice& voice : fVoices)
        if (voice.fMode == TSamplerVoice::kPlainVoice && voice.fLoopState == TSamplerVoice::kLooping)
            voice.fLoopState = TSamplerVoice::kOneShot;
}

// Judges the most recently started voice alone; older ones may still be fading out. The range test
// relies on the stages from attack to release being consecutive values.
bool CTavorinSampler::IsSilent() const
{
    const int32_t stage = fVoices[fCurrentVoice].fStage;
    return stage < TSamplerVoice::kAttack || stage > TSamplerVoice::kRelease;
}

bool CTavorinSampler::IsInStretchLoop() const { return !IsSilent() && fVoices[fCurrentVoice].fInStretchLoop; }

void CTavorinSampler::SetupVoiceEnvelopes(TSamplerVoice& voice, const TPlayListEntry& entry, bool meter) const
{
    voice = TSamplerVoice{};
    voice.fMode = TSamplerVoice::kEnvelopeVoice;
    voice.fPosition = entry.fStart;
    voice.fRateRatio = RateRatio();
    if (fEnvelopeEnabled && fEnvelopeAttack > 0) {
        voice.fStage = TSamplerVoice::kAttack;
        voice.fEnvelopeLevel = 0.0f;
    } else {
        voice.fStage = TSamplerVoice::kSustain;
        voice.fEnvelopeLevel = 1.0f;
    }
    voice.fInStretchLoop = false;
    voice.fFadeLevel = 1.0f;
    // The fade is spread over a number of source frames and begins once the voice enters the
    // stretch loop. With start 0, stretch end 8000, end 10000 and a stretch setting of 49, d is 50
    // and l is 8000 * 50 / 100 + 2000 = 6000, so each looped frame takes off 1/6000.
    const int64_t d = fEnvelopeEnabled ? fEnvelopeStretch + 1 : 1;
    const int64_t l = (int64_t{entry.fStretchEnd} - entry.fStart) * d / 100 + (int64_t{entry.fEnd} - entry.fStretchEnd);
    voice.fFadeStep = l > 1 ? 1.0f / static_cast<float>(l) : 1.0f;
    voice.fRegionStart = entry.fStretchStart;
    voice.fRegionEnd = entry.fStretchEnd;
    voice.fLoopState = TSamplerVoice::kBeforeLoop;
    voice.fCompensation = 1.0f;
    const int32_t loopLength = entry.fStretchEnd - entry.fStretchStart;
    // Evens out the level across the loop. With a ratio of 0.5 and a loop of 1000 frames the step
    // is 0.0005: the gain falls from 1 to about 0.5 on the way back to the loop start and climbs
    // to 1 again on the way forward.
    voice.fCompensationStep =
        loopLength > 0 ? (1.0f - entry.fStretchLevelRatio) / static_cast<float>(loopLength) : 0.0f;
    if (fShaperAttack > 0) {
        voice.fShaperStage = TSamplerVoice::kShaperAttack;
        voice.fShaperLevel = 0.0f;
    } else {
        voice.fShaperStage = TSamplerVoice::kShaperRelease;
        voice.fShaperLevel = 1.0f;
    }
    voice.fGain = ComputeVoiceGain(voice, meter);
}

float CTavorinSampler::ComputeVoiceGain(const TSamplerVoice& voice, bool meter) const
{
    float g = 1.0f;
    if (fShaperEnabled) {
        const float t = static_cast<float>(fShaperThreshold) * 0.00390625f + 0.01f;
        const float r = static_cast<float>(fShaperRatio) / 127.0f;
        // The threshold is a floor for the shaper level and so limits the boost as that level
        // decays. With threshold 0 and ratio 127, a level of 1 gives about 0.5, and a level of
        // 0.01 or less gives 1 / 0.021, about 48. Ratio 0 leaves the gain near 1 at any level.
        const float x = std::max(t, voice.fShaperLevel);
        g = 1.0f / (x * 2.0f * r + (1.0f - r) + 0.001f);
    }
    if (meter) {
        NSEngine::CMutexTryLock lock(fMeterLock);
        if (lock.IsLocked()) {
            fMinShaperGain = std::min(fMinShaperGain, g);
            fMaxShaperGain = std::max(fMaxShaperGain, g);
        }
    }
    // A gain setting of 1000 is unity before the fixed voice scale is applied.
    return g * voice.fEnvelopeLevel * (fGain * 0.001f) * kVoiceScale;
}

// Sets up a throwaway voice exactly as playback would, but unmetered, so that asking for a length
// does not disturb the meter.
int32_t CTavorinSampler::GetEntryRenderLength(const TPlayListEntry& entry) const
{
    TSamplerVoice voice;
    SetupVoiceEnvelopes(voice, entry, false);
    // A step that truncates to 0 at an extreme rate ratio would divide by zero.
    const int32_t step = std::max(Step(fPitch, voice.fRateRatio), 1);
    // Counts the source frames up to the stretch end plus those the fade lasts, then divides by
    // the step. With 8000 frames and a fade step of 1/6000 that is 14000 output frames at step
    // 16384, or 7000 at 32768.
    const double f = static_cast<double>(entry.fStretchEnd) - entry.fStart + 1.0 / voice.fFadeStep;
    double s = f / (step * 0.00006103515625);
    // The envelope may end the sound sooner: its attack time plus the time its decay needs to
    // reach the silent level, at 64 frames per table step. Decay 1023, the value
    // RenderEnvelopeVoice uses when the envelope is off, sets no such limit.
    if (fEnvelopeEnabled && fEnvelopeDecay < 1023) {
        double e = voice.fStage == TSamplerVoice::kAttack ? 64.0 / fRampStep[fEnvelopeAttack] : 0.0;
        e += 64.0 * kLnSilentLevel / std::log(double{fDecayFactor[fEnvelopeDecay]});
        s = std::min(s, e);
    }
    s = std::max(s, 1.0);
    return s >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(s);
}

void CTavorinSampler::Render(float* const buffers[2])
{
    float* left = buffers[0];
    float* right = buffers[1];
    // Voices add to the buffers, so these must be cleared first; without a sample the cleared
    // block is the output.
    std::fill_n(left, kBlockFrames, 0.0f);
    std::fill_n(right, kBlockFrames, 0.0f);
    if (!fWaveSample)
        return;
    const bool stereo = fWaveSample->IsStereo();
    for (TSamplerVoice& voice : fVoices) {
        if (voice.fStage == TSamplerVoice::kFree)
            continue;
        if (voice.fMode == TSamplerVoice::kEnvelopeVoice)
            RenderEnvelopeVoice(voice, stereo, left, right);
        else if (voice.fMode == TSamplerVoice::kPlainVoice)
            RenderPlainVoice(voice, stereo, left, right);
    }
}

void CTavorinSampler::RenderEnvelopeVoice(TSamplerVoice& voice, bool stereo, float* left, float* right)
{
    // The attack stage is left out because it starts at level 0 and would be freed before it could
    // rise.
    if ((voice.fStage == TSamplerVoice::kSustain || voice.fStage == TSamplerVoice::kRelease) &&
        voice.fFadeLevel * voice.fEnvelopeLevel < kSilentLevel) {
        voice.fStage = TSamplerVoice::kFree;
        return;
    }
    const int32_t step = Step(fPitch, voice.fRateRatio);

    // The shaper and envelope levels move once per block. The shaper climbs to 1 and then decays
    // for the rest of the voice.
    if (voice.fShaperStage == TSamplerVoice::kShaperAttack)
        voice.fShaperLevel += fRampStep[fShaperAttack];
    else if (voice.fShaperStage == TSamplerVoice::kShaperRelease)
        voice.fShaperLevel *= fDecayFactor[fShaperRelease];
    if (voice.fShaperLevel > 1.0f) {
        voice.fShaperStage = TSamplerVoice::kShaperRelease;
        voice.fShaperLevel = 1.0f;
    }

    const bool envelope = fEnvelopeEnabled;
    const int32_t attack = envelope ? fEnvelopeAttack.Get() : 0;
    const int32_t decay = envelope ? fEnvelopeDecay.Get() : 1023;
    float attackStep = 0.0f;
    if (voice.fStage == TSamplerVoice::kAttack) {
        voice.fEnvelopeLevel += fRampStep[attack];
        attackStep = fRampStep[attack] / 64.0f;
    } else if (voice.fStage == TSamplerVoice::kSustain) {
        voice.fEnvelopeLevel *= fDecayFactor[decay];
    } else if (voice.fStage == TSamplerVoice::kRelease) {
        voice.fEnvelopeLevel *= fDecayFactor[0];
    }
    if (voice.fEnvelopeLevel > 1.0f) {
        voice.fStage = TSamplerVoice::kSustain;
        voice.fEnvelopeLevel = 1.0f;
    }

    const float target = ComputeVoiceGain(voice, true);
    const float gainStep = (target - voice.fGain) / 64.0f;
    // The attack slope is kept just where it is steeper than the even ramp to the target;
    // Interpolate then climbs at that slope and holds once it reaches the target.
    if (gainStep >= attackStep)
        attackStep = 0.0f;

    const uint32_t fraction = voice.fFraction;
    // Works out how many whole source frames 64 output frames use up and carries the remainder to
    // the next block. Step 24576 with no fraction uses exactly 96 frames; a fraction of 8192 also
    // gives 96 and is carried on unchanged.
    const uint32_t total = 64u * static_cast<uint32_t>(step) + fraction;
    const int32_t n = static_cast<int32_t>(total >> 14);
    voice.fFraction = total & 16383u;

    const CABCWaveSample& sample = *fWaveSample;
    const int32_t frames = sample.GetFrameCount();
    float* scratchLeft = fScratchLeft.get();
    float* scratchRight = fScratchRight.get();

    int32_t position = voice.fPosition;
    int32_t loopState = voice.fLoopState;
    float fade = voice.fFadeLevel;
    float compensation = voice.fCompensation;
    bool inLoop = voice.fInStretchLoop;
    const int32_t regionStart = voice.fRegionStart;
    const int32_t regionEnd = voice.fRegionEnd;
    for (int32_t i = 0; i < n + 16; ++i) {
        if (i == n) {
            // What follows is look-ahead for the interpolator: it is read but not kept.
            voice.fPosition = position;
            voice.fLoopState = loopState;
            voice.fFadeLevel = fade;
            voice.fCompensation = compensation;
            voice.fInStretchLoop = inLoop;
        }
        const float scale = fade * compensation;
        const float l = SampleAt(sample, frames, position, 1) * scale;
        scratchLeft[i] = l;
        scratchRight[i] = stereo ? SampleAt(sample, frames, position, 2) * scale : l;
        if (inLoop) {
            // The floor lies below kSilentLevel, so a faded voice still passes the silence test at
            // the top and is freed.
            fade = std::max(fade - voice.fFadeStep, 0.000001f);
            if (loopState == TSamplerVoice::kForwardInLoop)
                compensation += voice.fCompensationStep;
            else if (loopState == TSamplerVoice::kBackwardInLoop)
                compensation -= voice.fCompensationStep;
        }
        // Runs forward to the region's end, then back and forth inside it. For a region from 100
        // to 104 the frames read are 103, 103, 102, 101, 100, 101: the last frame is read twice at
        // the turn, the first once.
        if (loopState == TSamplerVoice::kBeforeLoop || loopState == TSamplerVoice::kForwardInLoop) {
            ++position;
            if (position >= regionEnd) {
                if (i < n)
                    inLoop = true;
                --position;
                loopState = position <= regionStart ? TSamplerVoice::kForwardInLoop : TSamplerVoice::kBackwardInLoop;
            }
        } else {
            --position;
            if (position <= regionStart)
                loopState = TSamplerVoice::kForwardInLoop;
        }
    }

    float finalGain = voice.fGain;
    Interpolate(fraction, step, voice.fGain, attackStep, gainStep, target, finalGain, left, right);
    // The next block ramps from the gain actually reached here, so the volume has no jump between
    // blocks.
    voice.fGain = finalGain;
}

void CTavorinSampler::RenderPlainVoice(TSamplerVoice& voice, bool stereo, float* left, float* right)
{
    if (voice.fStage == TSamplerVoice::kRelease && voice.fEnvelopeLevel < kSilentLevel) {
        voice.fStage = TSamplerVoice::kFree;
        return;
    }
    // Pitch 0 is passed on purpose: plain voices ignore the pitch setting and correct for the
    // sample rates alone.
    const int32_t step = Step(0, voice.fRateRatio);
    if (voice.fStage == TSamplerVoice::kRelease)
        voice.fEnvelopeLevel *= fDecayFactor[0];
    const float gainStep = (voice.fEnvelopeLevel * kVoiceScale - voice.fGain) / 64.0f;

    const CABCWaveSample& sample = *fWaveSample;
    const int32_t frames = sample.GetFrameCount();
    // The loop points are read again for every block, so a voice follows a loop that is moved
    // while it plays.
    if (voice.fLoopState == TSamplerVoice::kLooping) {
        const int32_t loopStart = static_cast<int32_t>(sample.GetLoopStart());
        const int32_t loopEnd = static_cast<int32_t>(sample.GetLoopEnd());
        if (voice.fPosition < loopEnd) {
            voice.fRegionStart = loopStart;
            voice.fRegionEnd = loopEnd;
        } else {
            voice.fRegionStart = 0;
            voice.fRegionEnd = frames;
        }
    }
    // Locators read from a file may not describe a range inside the sample.
    if (voice.fRegionEnd > frames || voice.fRegionStart < 0 || voice.fRegionEnd <= voice.fRegionStart) {
        voice.fRegionStart = 0;
        voice.fRegionEnd = frames;
    }

    const uint32_t fraction = voice.fFraction;
    const uint32_t total = 64u * static_cast<uint32_t>(step) + fraction;
    const int32_t n = static_cast<int32_t>(total >> 14);
    voice.fFraction = total & 16383u;

    float* scratchLeft = fScratchLeft.get();
    float* scratchRight = fScratchRight.get();
    int32_t position = voice.fPosition;
    bool free = frames <= 0;
    for (int32_t i = 0; i < n + 16; ++i) {
        if (i == n) {
            voice.fPosition = position;
            // The voice is freed if its end fell within the frames this block uses up. An end met
            // in the look-ahead leaves it alive, so the next block still plays the remaining
            // frames.
            if (free)
                voice.fStage = TSamplerVoice::kFree;
        }
        // The rest of the scratch is filled with silence rather than left alone, because it still
        // holds frames of an earlier voice or block and the interpolator will read it.
        if (free) {
            scratchLeft[i] = scratchRight[i] = 0.0f;
            continue;
        }
        const float l = SampleAt(sample, frames, position, 1);
        scratchLeft[i] = l;
        scratchRight[i] = stereo ? SampleAt(sample, frames, position, 2) : l;
        if (++position >= voice.fRegionEnd) {
            if (voice.fLoopState == TSamplerVoice::kLooping)
                position = voice.fRegionStart;
            else
                free = true;
        }
    }

    float finalGain = voice.fGain;
    Interpolate(fraction, step, voice.fGain, 0.0f, gainStep, 0.0f, finalGain, left, right);
    voice.fGain = finalGain;
}

// Resamples the scratch frames with a six-tap filter and adds the result to the output. At most it
// reads five frames beyond index n, well inside the 16 look-ahead frames the callers provide.
void CTavorinSampler::Interpolate(uint32_t fraction, int32_t step, float gain, float attackStep, float gainStep,
                                  float target, float& finalGain, float* left, float* right) const
{
    const float* kernel = fKernel;
    const float* scratchLeft = fScratchLeft.get();
    const float* scratchRight = fScratchRight.get();
    uint32_t accumulator = fraction;
    float g = gain;
    for (int32_t j = 0; j < kBlockFrames; ++j) {
        // The upper bits pick the source frame and the top 8 of the 14 fraction bits pick one of
        // 256 filter phases: 24576 gives frame 1 and phase 128, halfway to the next frame.
        const uint32_t k = accumulator >> 14;
        const uint32_t phase = (accumulator >> 6) & 255u;
        const float* taps = kernel + phase;
        const float* sl = scratchLeft + k;
        const float* sr = scratchRight + k;
        float l = 0.0f, r = 0.0f;
        for (int t = 0; t < 6; ++t) {
            // The coefficients of one phase lie 256 entries apart and are taken in reverse order
            // against rising frames.
            const float c = taps[256 * (5 - t)];
            l += c * sl[t];
            r += c * sr[t];
        }
        left[j] += l * g;
        right[j] += r * g;
        if (attackStep > 0.0f && attackStep > gainStep) {
            g += attackStep;
            // Stopping at the target and clearing both steps keeps the gain from overshooting for
            // the rest of the block.
            if (g >= target) {
                g = target;
                attackStep = 0.0f;
                gainStep = 0.0f;
            }
        } else {
            g += gainStep;
        }
        accumulator += static_cast<uint32_t>(step);
    }
    finalGain = g;
}
