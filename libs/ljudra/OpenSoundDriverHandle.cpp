/*
 * Keeps a renderer running whether or not its sound driver works. While a driver is open the
 * handle holds fLock; when the driver fails or is released, a fallback thread takes over the
 * rendering and the lock is left free for its ticks. Getters ask the open driver and store the
 * answer, so the last known values remain available without one. Every path back to a driver must
 * first regain the lock and stop the fallback, which keeps the two from rendering at the same
 * time. fState records which side owns the lock and has to change along with it.
 */
#include "libs/ljudra/OpenSoundDriverHandle.h"

#include "libs/ljudra/LjudraFailure.h"

#include <chrono>

namespace NSTrasko {

namespace {

constexpr uint32_t kFallbackPeriodMs = 25;
constexpr uint32_t kFallbackFrames = 5120;
constexpr double kFallbackRate = 44100.0;
constexpr uint32_t kLockWaitMs = 5000;

// Empty for both directions: the fallback advances the renderer in time but gives it nothing to
// read or write.
const CBufferList kNoBuffers;

// What GetSettings returns if the first open fails: the fallback's own rate and block size, with
// no pairs.
CSoundDriverSettings HandleDefaultSettings()
{
    return CSoundDriverSettings(44100, kFallbackFrames, {}, {}, 0, false, {});
}

} // namespace

COpenSoundDriverHandle::COpenSoundDriverHandle(CRegisteredDriverPtr driver, MSoundRenderer* renderer,
                                               IHardwareGlue* glue)
    : fRegisteredDriver(std::move(driver)), fRenderer(renderer), fCachedSettings(HandleDefaultSettings())
{
    // Taken before opening because both outcomes rely on it: an open driver keeps it held, and
    // SwitchToFallback ends by unlocking it.
    fLock.lock();
    OpenDriver(nullptr, glue);
}

COpenSoundDriverHandle::COpenSoundDriverHandle(CRegisteredDriverPtr driver, const CSoundDriverSettings& settings,
                                               MSoundRenderer* renderer, IHardwareGlue* glue)
    : fRegisteredDriver(std::move(driver)), fRenderer(renderer), fCachedSettings(settings)
{
    fLock.lock();
    OpenDriver(&settings, glue);
}

// Opens the registered driver in state 3 with the lock held; a failure falls back silently.
void COpenSoundDriverHandle::OpenDriver(const CSoundDriverSettings* settings, IHardwareGlue* glue)
{
    NSLjudra2::CLjudraCallScope scope;
    fFormatChanged = true;
    try {
        fOpenDriver.reset(OpenRegistered(settings, glue));
        CacheDriverAnswers();
        fState = kOpen;
    } catch (...) {
        SwitchToFallback();
    }
}

CABCOpenSoundDriver* COpenSoundDriverHandle::OpenRegistered(const CSoundDriverSettings* settings, IHardwareGlue* glue)
{
    return settings != nullptr ? fRegisteredDriver->OpenWithSettings(*settings, fRenderer, glue)
                               : fRegisteredDriver->Open(fRenderer, glue);
}

void COpenSoundDriverHandle::CacheDriverAnswers()
{
    // The calls may throw, and callers set kOpen only after all of them succeed, so a driver that
    // can't answer counts as one that failed to open.
    fCachedSettings = fOpenDriver->GetSettings();
    fCachedInputLatency = fOpenDriver->GetInputLatency();
    fCachedOutputLatency = fOpenDriver->GetOutputLatency();
    fCachedInfo = fOpenDriver->GetInfo();
}

COpenSoundDriverHandle::~COpenSoundDriverHandle()
{
    // These two states already hold the lock. In the others it belongs to the fallback and has to
    // be acquired first.
    bool held = fState == kOpen || fState == kTransition;
    try {
        NSLjudra2::CLjudraCallScope scope;
        if (!held) {
            held = fLock.try_lock_for(std::chrono::milliseconds(kLockWaitMs));
            fState = kTransition;
            fFallbackThread.reset();
        }
        fOpenDriver.reset();
        fRegisteredDriver.reset();
    } catch (...) {}
    // Repeated for the case where an exception skipped the reset above; on an empty pointer it
    // does nothing.
    fFallbackThread.reset();
    // After a timeout the lock isn't ours, and unlocking it would be an error.
    if (held) {
        fLock.unlock();
    }
}

void COpenSoundDriverHandle::StartFallbackThread()
{
    // Set before the thread exists, so the first tick measures from now and not from an earlier
    // fallback period.
    fLastFallbackTime = GetMilliseconds();
    auto thread = std::make_unique<CPeriodicCallbackThread>(&FallbackTick, this, kFallbackPeriodMs);
    fFallbackThread = std::move(thread);
}

void COpenSoundDriverHandle::SwitchToFallback()
{
    // Only from a state that holds the lock: a failed or released handle already renders
    // silence, and its lock belongs to the fallback.
    if (fState == kFailed || fState == kReleased) {
        return;
    }
    fFormatChanged = true;
    // The driver goes before the fallback starts, so the renderer never has two callers. The lock
    // is released last, which makes early ticks skip until the state is final.
    fOpenDriver.reset();
    StartFallbackThread();
    fState = kFailed;
    fLock.unlock();
}

// Turns elapsed time into whole blocks of 5120 frames, about 116 ms each. Ticks at 25 to 100 ms
// yield at most 4410 frames and render nothing; at 125 ms there are 5512 frames, so one block is
// rendered and 392 frames are dropped. A late tick catches up with several blocks: 300 ms gives
// two.
void COpenSoundDriverHandle::FallbackTick(CPeriodicCallbackThread& thread)
{
    auto* self = static_cast<COpenSoundDriverHandle*>(thread.GetContext());
    std::unique_lock<CTimedLock> lock(self->fLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    const uint32_t now = GetMilliseconds();
    // The unsigned subtraction survives a wrap of the counter: from 4294967290 to 5 is 11 ms. The
    // signed view makes a backward step negative, and the next check drops it.
    const auto elapsed = static_cast<int32_t>(now - self->fLastFallbackTime);
    if (elapsed <= 0) {
        return;
    }
    const auto frames = static_cast<uint64_t>(ClockUnitsToMicroseconds(elapsed) * kFallbackRate * 0.000001);
    const uint64_t blocks = frames / kFallbackFrames;
    for (uint64_t i = 0; i < blocks; ++i) {
        try {
            NSLjudra2::CLjudraCallScope scope;
            self->fRenderer->Render(kFallbackFrames, kNoBuffers, kNoBuffers, 0, 0, 0, 0);
        } catch (...) {}
    }
    // With no block due the old time stays, so short periods add up until one is.
    if (blocks >= 1) {
        self->fLastFallbackTime = now; // the remainder below one block is dropped
    }
}

// Calls into the open driver, if any; a driver that throws is replaced by the fallback.
template <typename Call>
void COpenSoundDriverHandle::AskDriver(Call call)
{
    if (fOpenDriver) {
        try {
            NSLjudra2::CLjudraCallScope scope;
            call(*fOpenDriver);
        } catch (...) {
            SwitchToFallback();
        }
    }
}

CSoundDriverSettings COpenSoundDriverHandle::GetSettings()
{
    // The cache is assigned only if the call returns. If the driver throws, AskDriver switches to
    // the fallback and the previous answer is returned.
    AskDriver([this](CABCOpenSoundDriver& driver) { fCachedSettings = driver.GetSettings(); });
    return fCachedSettings;
}

COpenSoundDriverInfo COpenSoundDriverHandle::GetInfo()
{
    AskDriver([this](CABCOpenSoundDriver& driver) { fCachedInfo = driver.GetInfo(); });
    return fCachedInfo;
}

uint64_t COpenSoundDriverHandle::GetInputLatency()
{
    AskDriver([this](CABCOpenSoundDriver& driver) { fCachedInputLatency = driver.GetInputLatency(); });
    return fCachedInputLatency;
}

uint64_t COpenSoundDriverHandle::GetOutputLatency()
{
    AskDriver([this](CABCOpenSoundDriver& driver) { fCachedOutputLatency = driver.GetOutputLatency(); });
    return fCachedOutputLatency;
}

bool COpenSoundDriverHandle::CanMonitorInputs()
{
    bool can = false;
    AskDriver([&can](CABCOpenSoundDriver& driver) { can = driver.CanMonitorInputs(); });
    return can;
}

bool COpenSoundDriverHandle::HasControlPanel()
{
    bool has = false;
    AskDriver([&has](CABCOpenSoundDriver& driver) { has = driver.HasControlPanel(); });
    return has;
}

bool COpenSoundDriverHandle::HasHardwareControls() { return fOpenDriver ? fOpenDriver->HasHardwareControls() : false; }

IHardwareDevice* COpenSoundDriverHandle::GetHardwareDevice()
{
    return fOpenDriver ? fOpenDriver->GetHardwareDevice() : nullptr;
}

bool COpenSoundDriverHandle::TakeFormatChanged()
{
    bool driverChanged = false;
    // Asked before fFormatChanged is read: if the driver throws here, SwitchToFallback sets that
    // flag and the same call already reports the change.
    AskDriver([&driverChanged](CABCOpenSoundDriver& driver) { driverChanged = driver.TakeFormatChanged(); });
    const bool changed = driverChanged || fFormatChanged;
    fFormatChanged = false;
    return changed;
}

void COpenSoundDriverHandle::SetSettings(const CSoundDriverSettings& settings)
{
    AskDriver([&settings](CABCOpenSoundDriver& driver) { driver.SetSettings(settings); });
}

void COpenSoundDriverHandle::ShowControlPanel()
{
    AskDriver([](CABCOpenSoundDriver& driver) { (void)driver.ShowControlPanel(); });
}

// Unlike AskDriver, this passes the failure on to the caller, after the fallback has taken over.
// Later calls find no open driver and return quietly, so one failure is thrown once.
void COpenSoundDriverHandle::Idle()
{
    if (!fOpenDriver) {
        return;
    }
    try {
        fOpenDriver->Idle();
    } catch (const std::exception& caught) {
        SwitchToFallback();
        NSLjudra2::ThrowAudioDriverNotReadyFrom(caught);
    } catch (...) {
        SwitchToFallback();
        NSLjudra2::ThrowAudioDriverNotReady();
    }
}

void COpenSoundDriverHandle::ReleaseDriver()
{
    if (fState == kOpen) {
        // Stored while the driver still exists: the getters answer from these values during the
        // release, and ReopenDriver opens with these settings.
        CacheDriverAnswers();
        fOpenDriver.reset();
        StartFallbackThread();
        fState = kReleased;
        fLock.unlock();
    }
    // Counted in every state, so that nested releases pair with reopens. After two releases the
    // first ReopenDriver only lowers the count to 1, and the second opens the driver.
    ++fReleaseCount;
}

// Takes the lock back from a running fallback and stops it (states 1 and 2).
void COpenSoundDriverHandle::StopFallbackForOpen()
{
    if (!fLock.try_lock_for(std::chrono::milliseconds(kLockWaitMs))) {
        NSLjudra2::ThrowAudioDriverRuntimeError();
    }
    fState = kTransition;
    fFallbackThread.reset();
}

void COpenSoundDriverHandle::ReopenDriver(IHardwareGlue* glue)
{
    if (fReleaseCount == 0) {
        return; // an unpaired reopen must not wrap the count
    }
    if (fState != kReleased || fReleaseCount > 1) {
        --fReleaseCount;
        return;
    }
    // Throws on a timeout before the count is cleared, so the handle stays released and the call
    // can be repeated.
    StopFallbackForOpen();
    fReleaseCount = 0;
    // Copied because the cached settings are reset on the next line but still needed for opening.
    const CSoundDriverSettings kept = fCachedSettings;
    fCachedSettings = CSoundDriverSettings();
    fCachedInfo = COpenSoundDriverInfo();
    NSLjudra2::CLjudraCallScope scope;
    try {
        fOpenDriver.reset(fRegisteredDriver->OpenWithSettings(kept, fRenderer, glue));
        CacheDriverAnswers();
        fFormatChanged = true;
        fState = kOpen;
    } catch (...) {
        // The fallback is restored before the exception goes on, so the renderer keeps running.
        // Switch handles the same failure without throwing.
        SwitchToFallback();
        throw;
    }
}

void COpenSoundDriverHandle::SwitchDriver(CRegisteredDriverPtr driver, IHardwareGlue* glue)
{
    Switch(std::move(driver), nullptr, glue);
}

void COpenSoundDriverHandle::SwitchDriverWithSettings(CRegisteredDriverPtr driver, const CSoundDriverSettings& settings,
                                                      IHardwareGlue* glue)
{
    Switch(std::move(driver), &settings, glue);
}

void COpenSoundDriverHandle::Switch(CRegisteredDriverPtr driver, const CSoundDriverSettings* settings,
                                    IHardwareGlue* glue)
{
    fFormatChanged = true;
    // A released handle stops its fallback too, so that two threads never render at once.
    if (fState == kFailed || fState == kReleased) {
        // Outside the try block: on a timeout the exception reaches the caller, with the old
        // driver entry and the fallback still in place.
        StopFallbackForOpen();
        fReleaseCount = 0;
    }
    NSLjudra2::CLjudraCallScope scope;
    try {
        fState = kTransition;
        // The old open driver is closed before its registered driver is replaced and before the
        // new one opens, so a device used by both is free again.
        fOpenDriver.reset();
        fRegisteredDriver = std::move(driver);
        fCachedSettings = CSoundDriverSettings();
        fCachedInfo = COpenSoundDriverInfo();
        fOpenDriver.reset(OpenRegistered(settings, glue));
        CacheDriverAnswers();
        fState = kOpen;
    } catch (...) {
        SwitchToFallback();
    }
}

} // namespace NSTrasko
