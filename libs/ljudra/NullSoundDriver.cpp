/*
 * Drives the renderer without hardware: a periodic thread calls Tick, which renders one scratch
 * buffer per period. Start builds the buffers first and the thread second, because the period is
 * computed from the buffer size and the rate. The calling side and the thread share fLock; whoever
 * replaces the buffers holds it, and a tick that can't get it skips its turn. An exception in the
 * renderer can't leave the thread, so Tick records it in fFailed and Idle later throws on the
 * caller's side.
 */
#include "libs/ljudra/NullSoundDriver.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace NSTrasko {

namespace {

constexpr uint32_t kCandidateRates[] = {44100, 48000, 88200, 96000, 192000};
constexpr uint32_t kOpenFrames = 4096;
// Upper bound on waiting for a tick that is still rendering, since a tick holds the lock for its
// whole render call.
constexpr uint32_t kLockWaitMs = 5000;
// Buffer sizes the driver accepts; others are clamped.
constexpr uint32_t kMinFrames = 32;
constexpr uint32_t kMaxFrames = 16384;

} // namespace

CABCOpenSoundDriver* CNullRegisteredDriver::OpenWithSettings(const CSoundDriverSettings& settings,
                                                             MSoundRenderer* renderer, IHardwareGlue*)
{
    return new CNullOpenSoundDriver(settings, renderer);
}

CABCOpenSoundDriver* CNullRegisteredDriver::Open(MSoundRenderer* renderer, IHardwareGlue*)
{
    return new CNullOpenSoundDriver(renderer);
}

CRegisteredSoundDriverInfo CNullRegisteredDriver::GetInfo()
{
    return CRegisteredSoundDriverInfo{
        u"Trasko Null Driver", kFamilyOff, u"No Sound", u"1", u"Brannviks", true, true, false, false};
}

// Picks the candidate with the smallest distance. The comparison is strict, so a tie keeps the
// lower rate: 46050 is 1950 away from both 44100 and 48000 and gives 44100. A rate of 0 also gives
// 44100, so the result can be used as a divisor.
uint32_t CNullOpenSoundDriver::NearestRate(uint32_t rate)
{
    uint32_t best = kCandidateRates[0];
    int64_t bestDistance = std::llabs(static_cast<int64_t>(rate) - best);
    for (uint32_t candidate : kCandidateRates) {
        // Widened to signed 64 bits first, because an unsigned difference would wrap for rates
        // below the candidate.
        const int64_t distance = std::llabs(static_cast<int64_t>(rate) - candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

CNullOpenSoundDriver::CNullOpenSoundDriver(MSoundRenderer* renderer) : fRenderer(renderer) { Start(44100); }

// Takes only the rate from the settings. The buffer opens at kOpenFrames with one input and one
// output pair; other sizes and pairs are applied by SetSettings.
CNullOpenSoundDriver::CNullOpenSoundDriver(const CSoundDriverSettings& settings, MSoundRenderer* renderer)
    : fRenderer(renderer)
{
    Start(NearestRate(settings.fSampleRate));
}

void CNullOpenSoundDriver::Start(uint32_t rate)
{
    // Held until the driver is complete, so that no tick renders before.
    std::unique_lock<CTimedLock> lock(fLock);
    fSampleRate = rate;
    try {
        // Must exist before the next line, where Period reads its frame count.
        fBuffers = std::make_unique<CScratchBufferSet>(kOpenFrames, CPairMask{true}, CPairMask{true});
        fThread = std::make_unique<CPeriodicCallbackThread>(&Tick, this, Period());
    } catch (...) {
        lock.unlock();
        Stop();
        throw;
    }
    lock.unlock();
    // Makes the first TakeFormatChanged after opening return true, so the caller reads the
    // settings once.
    fFormatChanged = true;
}

CNullOpenSoundDriver::~CNullOpenSoundDriver() { Stop(); }

void CNullOpenSoundDriver::Stop()
{
    if (!fThread) {
        return;
    }
    // A tick only tries the lock, so stopping the thread while holding it cannot deadlock.
    std::unique_lock<CTimedLock> lock(fLock, std::defer_lock);
    (void)lock.try_lock_for(std::chrono::milliseconds(kLockWaitMs));
    fThread.reset();
    fBuffers.reset();
}

// Milliseconds per buffer, rounded down: 4096 frames at 44100 Hz give 92. With 32 frames at 192000
// Hz the division gives 0 and the result is raised to 1.
uint32_t CNullOpenSoundDriver::Period() const
{
    // At least 1 ms: a tiny buffer must not turn the thread into a busy loop.
    const uint32_t period =
        static_cast<uint32_t>(static_cast<uint64_t>(fBuffers->GetFrameCount()) * 1000 / fSampleRate);
    return period == 0 ? 1 : period;
}

void CNullOpenSoundDriver::Tick(CPeriodicCallbackThread& thread)
{
    auto* self = static_cast<CNullOpenSoundDriver*>(thread.GetContext());
    std::unique_lock<CTimedLock> lock(self->fLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        return; // the main thread is changing the driver: skip this period
    }
    // The failure is latched: after one exception the thread keeps ticking but no longer calls the
    // renderer.
    if (self->fFailed.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        NSLjudra2::CLjudraCallScope scope;
        const CScratchBufferSet& buffers = *self->fBuffers;
        self->fRenderer->Render(buffers.GetFrameCount(), buffers.GetInputBuffers(), buffers.GetOutputBuffers(), 0, 0, 0,
                                0);
    } catch (...) {
        self->fFailed = true;
    }
}

CSoundDriverSettings CNullOpenSoundDriver::GetSettings()
{
    const CPairMask inputs = fBuffers->GetInputPairs();
    // The monitor list gets two entries for each pair in the input mask, one per channel.
    return CSoundDriverSettings(fSampleRate, fBuffers->GetFrameCount(), inputs, fBuffers->GetOutputPairs(),
                                fClockSource, false, std::vector<CDirectMonitorSetting>(inputs.size() * 2));
}

void CNullOpenSoundDriver::SetSettings(const CSoundDriverSettings& settings)
{
    const CSoundDriverSettings current = GetSettings();
    // A rate of 0 is not a rate: it is ignored rather than divided by.
    if (settings.fSampleRate != 0 && settings.fSampleRate != current.fSampleRate) {
        fSampleRate = settings.fSampleRate;
        fFormatChanged = true;
    }
    if (settings.fClockSource != fClockSource) {
        fClockSource = settings.fClockSource;
        fFormatChanged = true;
    }
    if (settings.fBufferSize == current.fBufferSize && settings.fInputPairs == current.fInputPairs &&
        settings.fOutputPairs == current.fOutputPairs) {
        return; // the thread keeps its period
    }
    std::unique_lock<CTimedLock> lock(fLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(kLockWaitMs))) {
        NSLjudra2::ThrowAudioDriverRuntimeError();
    }
    // Stopping the thread waits for its tick, which only tries the lock: no deadlock.
    fThread.reset();
    try {
        // An out-of-range size is accepted and clamped: a request for 16 frames gives 32.
        fBuffers = std::make_unique<CScratchBufferSet>(std::clamp(settings.fBufferSize, kMinFrames, kMaxFrames),
                                                       settings.fInputPairs, settings.fOutputPairs);
    } catch (...) {
        NSLjudra2::ThrowAudioDriverRuntimeError();
    }
    // Compares what was really applied, not what was asked for. With 32 frames already in use, a
    // request for 16 rebuilds the buffers but reports no change.
    if (!(GetSettings() == current)) {
        fFormatChanged = true;
    }
    // The period is fixed when the thread is created, so a new size needs a new thread. The lock
    // is still held here, and ticks are skipped until this method returns.
    fThread = std::make_unique<CPeriodicCallbackThread>(&Tick, this, Period());
}

bool CNullOpenSoundDriver::TakeFormatChanged()
{
    // Reading clears the flag, so a change is reported once however many settings it touched.
    const bool changed = fFormatChanged;
    fFormatChanged = false;
    return changed;
}

COpenSoundDriverInfo CNullOpenSoundDriver::GetInfo()
{
    COpenSoundDriverInfo info;
    info.fSampleRates.assign(std::begin(kCandidateRates), std::end(kCandidateRates));
    info.fInputNames = {u"Left In", u"Right In"};
    info.fOutputNames = {u"Left Out", u"Right Out"};
    info.fBufferSizes = {kOpenFrames};
    info.fClockSources = {u"Built-in"};
    return info;
}

uint64_t CNullOpenSoundDriver::GetInputLatency()
{
    // One buffer in microseconds: 4096 frames at 44100 Hz give 92879. The product needs 64 bits,
    // since 16384 * 1000000 doesn't fit in 32.
    return static_cast<uint64_t>(fBuffers->GetFrameCount()) * 1000000 / fSampleRate;
}

uint64_t CNullOpenSoundDriver::GetOutputLatency() { return GetInputLatency(); }

void CNullOpenSoundDriver::Idle()
{
    if (fFailed.load()) {
        NSLjudra2::ThrowAudioDriverNotReady();
    }
}

} // namespace NSTrasko
