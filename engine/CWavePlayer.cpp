/*
 * Hands one source at a time to the audio thread and takes it away again. The Play methods have
 * Stop detach the old source, then set the new source, listener and state together under fLock.
 * Render picks the source by fState under the same lock and limits what it wrote. OnIdle notices a
 * sample or sequencer that has ended and calls Stop. The lock keeps a source from being detached
 * in the middle of a Render; listeners are called with it released, so they can call back into the
 * player.
 */
#include "engine/CWavePlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/CABCWaveSample.h"
#include "engine/CAudioCardManager.h"
#include "engine/CTavorinSequencer.h"

namespace NSTavorin {

namespace {

// Owns the player, although it is a plain pointer: DestroyInstance is what deletes it.
std::atomic<CWavePlayer*> gPlayer{nullptr};

// One whole frame in 15-bit fixed point, the unit of fFraction and fStepFraction.
constexpr uint32_t kFractionOne = 32768;
// Maps 32767 to 1.0. The one value beyond, -32768, lands just under -1.0 and is pulled back by the
// limiter in Render.
constexpr float kInt16Scale = 0.000030518509f; // 1 / 32767

uint32_t CurrentOutputRate()
{
    // Only looks the manager up, so asking for the rate never creates one.
    const CAudioCardManager* manager = CAudioCardManager::GetExistingInstance();
    return manager != nullptr ? manager->GetSampleRate() : CAudioCardManager::kStartSampleRate;
}

bool IsDriverRunning()
{
    CAudioCardManager* manager = CAudioCardManager::GetExistingInstance();
    return manager != nullptr && manager->IsDriverRunning();
}

// Keeps an exception from leaving the destructor, where it would end the process, and from cutting
// ReplaceListener short before the new listener is in place.
template <class Call>
void Swallowing(Call&& call)
{
    try {
        call();
    } catch (...) {}
}

} // namespace

CWavePlayer& CWavePlayer::GetInstance()
{
    if (CWavePlayer* player = gPlayer.load())
        return *player;
    auto* player = new CWavePlayer();
    gPlayer = player;
    return *player;
}

CWavePlayer* CWavePlayer::GetExistingInstance() { return gPlayer.load(); }

// The pointer is cleared before the delete, so later look-ups find null, and a second call deletes
// null, which does nothing.
void CWavePlayer::DestroyInstance() { delete gPlayer.exchange(nullptr); }

CWavePlayer::CWavePlayer() { NSTrasko::CIdleScheduler::GetInstance().Register(this, NSTrasko::kIdleEvery50ms); }

CWavePlayer::~CWavePlayer()
{
    Swallowing([this] { NSTrasko::CIdleScheduler::GetInstance().Unregister(this); });
}

// Goes by the attached pointers, not by fState, so a sample that has run to its end still counts
// as playing until Stop detaches it.
bool CWavePlayer::IsPlaying() const { return fSample != nullptr || fSequencer != nullptr || fLoop != nullptr; }

void CWavePlayer::NotifyPlaybackStarted()
{
    if (fListener != nullptr)
        Swallowing([this] { fListener->PlaybackStarted(); });
}

void CWavePlayer::ReplaceListener(IWavePlayerListener* listener)
{
    if (fListener != nullptr)
        Swallowing([this] { fListener->PlaybackStopped(); });
    {
        NSEngine::CMutexLock lock(fLock);
        fListener = listener;
    }
    if (listener != nullptr)
        Swallowing([listener] { listener->PlaybackStarted(); });
}

void CWavePlayer::PlaySequencer(CTavorinSequencer* sequencer, IWavePlayerListener* listener)
{
    // Playing the same sequencer again must not interrupt it, so at most the listener changes.
    if (sequencer == fSequencer && sequencer != nullptr) {
        if (listener != fListener)
            ReplaceListener(listener);
        return;
    }
    if (IsPlaying())
        Stop();
    {
        NSEngine::CMutexLock lock(fLock);
        // Source and state change under one lock, so Render never sees the new state with the old
        // pointer.
        fSequencer = sequencer;
        fListener = listener;
        fState = kPlayingSequencer;
    }
    NotifyPlaybackStarted();
}

void CWavePlayer::PlaySample(CABCWaveSample* sample, IWavePlayerListener* listener)
{
    Stop();
    // Source frames per output frame, times 32768. For 48000 Hz into 44100 Hz this is 35665, split
    // below into a step of 1 and a fraction of 2897. The 64-bit product is needed, as 48000 *
    // 32768 alone already passes the signed 32-bit range.
    const uint64_t step = static_cast<uint64_t>(sample->GetSampleRate()) * kFractionOne / CurrentOutputRate();
    {
        NSEngine::CMutexLock lock(fLock);
        fSample = sample;
        fListener = listener;
        fState = kPlayingSample;
        fPosition = 0;
        fFraction = 0;
        fStep = static_cast<uint32_t>(step >> 15);
        fStepFraction = static_cast<uint32_t>(step & (kFractionOne - 1));
    }
    NotifyPlaybackStarted();
}

void CWavePlayer::PlayLoopObject(IPlayableLoopObject* loop, IWavePlayerListener* listener)
{
    // Unlike PlaySequencer, this does not compare listeners, so the same one hears a stop and then
    // a start.
    if (loop == fLoop && loop != nullptr) {
        ReplaceListener(listener);
        return;
    }
    if (IsPlaying())
        Stop();
    // The loop is given its rate and started before it is attached, so the first Render finds it
    // ready.
    loop->SetOutputSampleRate(CurrentOutputRate());
    loop->StartPlaying();
    {
        NSEngine::CMutexLock lock(fLock);
        fLoop = loop;
        fListener = listener;
        fState = kPlayingLoopObject;
    }
    NotifyPlaybackStarted();
}

void CWavePlayer::Stop()
{
    // The sources' own stops wait for an audio thread to answer, so they are asked only while a
    // driver runs. The source is detached in every case: a source left attached would still be
    // rendered by the null driver's thread after its owner had freed it.
    if (IsDriverRunning()) {
        // Never under the player lock: the sequencer's stop waits for the audio thread.
        if (fSequencer != nullptr)
            fSequencer->Stop();
        if (fLoop != nullptr)
            fLoop->StopPlaying();
    }
    // An audio thread stuck inside the source keeps it attached rather than hang this thread.
    if (!NSEngine::TryLockFor(fLock, kStopWaitMs))
        return;
    fState = kStopped;
    IWavePlayerListener* taken = nullptr;
    // A second Stop finds nothing attached and leaves taken null, so no listener is told twice.
    if (IsPlaying()) {
        fSequencer = nullptr;
        fLoop = nullptr;
        fSample = nullptr;
        taken = std::exchange(fListener, nullptr);
    }
    fLock.Unlock();
    if (taken != nullptr)
        Swallowing([taken] { taken->PlaybackStopped(); });
}

void CWavePlayer::OnIdle()
{
    // A busy lock merely puts the check off to the next tick. The inner block releases the lock
    // before Stop, which has to take it itself. Loop objects are not polled and play until someone
    // calls Stop.
    if (fSample != nullptr) {
        bool finished = false;
        {
            NSEngine::CMutexTryLock lock(fLock);
            finished = lock.IsLocked() && fState == kSampleFinished;
        }
        if (finished)
            Stop();
    } else if (fSequencer != nullptr) {
        if (!fSequencer->IsActive())
            Stop();
    }
}

void CWavePlayer::Render(float* const buffers[2], int32_t frames) noexcept
{
    float* left = buffers[0];
    float* right = buffers[1];
    NSEngine::CMutexTryLock lock(fLock);
    // std::max keeps a negative count from putting the end of the fill before its start.
    if (!lock.IsLocked() || frames <= 0) {
        std::fill(left, left + std::max(frames, 0), 0.0f);
        std::fill(right, right + std::max(frames, 0), 0.0f);
        return;
    }
    switch (fState) {
    case kPlayingSample:
        RenderSample(left, right, frames);
        break;
    case kPlayingSequencer:
        fSequencer->Render(buffers, frames);
        break;
    case kPlayingLoopObject:
        fLoop->Render(frames, buffers);
        break;
    default:
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        // Silence skips the limiter and leaves the meter as it was.
        return;
    }
    // Hard limit, with the peaks and the clip flag for the sequencer's meter.
    float peaks[2] = {0.0f, 0.0f};
    bool clip = false;
    for (int channel = 0; channel < 2; ++channel) {
        float* samples = buffers[channel];
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            float v = samples[i];
            // The peak is taken after limiting: 1.5 is written back as 1.0, gives a peak of 1.0
            // and sets clip.
            if (v > 1.0f) {
                v = 1.0f;
                clip = true;
            } else if (v < -1.0f) {
                v = -1.0f;
                clip = true;
            }
            samples[i] = v;
            peak = std::max(peak, std::fabs(v));
        }
        peaks[channel] = peak;
    }
    if (fSequencer != nullptr)
        fSequencer->GetOutputMeter().Update(peaks[0], peaks[1], clip);
}

void CWavePlayer::RenderSample(float* left, float* right, int32_t frames) noexcept
{
    const int32_t count = fSample->GetFrameCount();
    const bool stereo = fSample->IsStereo();
    int32_t i = 0;
    for (; i < frames && fPosition < count; ++i) {
        const bool last = fPosition + 1 >= count;
        for (int channel = 1; channel <= 2; ++channel) {
            // Channels count from 1, and a mono sample feeds channel 1 to both sides.
            const int32_t source = stereo ? channel : 1;
            const int32_t s0 = fSample->GetInt16(fPosition, source);
            // Past the last frame the interpolation runs towards 0, so nothing is read beyond the
            // end.
            const int32_t s1 = last ? 0 : fSample->GetInt16(fPosition + 1, source);
            // Linear interpolation: 100 and 200 at fraction 16384 give 150. The product just fits
            // 32 bits, since 65535 * 32767 is 2147385345.
            int32_t v = s0 + ((s1 - s0) * static_cast<int32_t>(fFraction)) / static_cast<int32_t>(kFractionOne);
            v = std::clamp(v, -32768, 32767);
            (channel == 1 ? left : right)[i] = static_cast<float>(v) * kInt16Scale;
        }
        fPosition += static_cast<int32_t>(fStep);
        fFraction += fStepFraction;
        // Both fractions are below 32768, so their sum holds at most one whole frame and a single
        // carry is enough.
        if (fFraction >= kFractionOne) {
            fFraction -= kFractionOne;
            ++fPosition;
        }
    }
    // Also reached when the sample ends exactly with the buffer; the fills are then empty. The new
    // state makes later calls silent and tells OnIdle to stop.
    if (fPosition >= count) {
        std::fill(left + i, left + frames, 0.0f);
        std::fill(right + i, right + frames, 0.0f);
        fState = kSampleFinished;
    }
}

} // namespace NSTavorin
