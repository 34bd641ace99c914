/*
 * Owns the audio renderer and the manager that connects it to a driver, created and destroyed as a
 * pair. Driver choice, settings and release go through fClient, while the idle callback carries
 * out delayed switches and gives fClient its regular turn. Playback is stopped before a driver is
 * selected or the sample rate changes, and the manager keeps a hold on the DSP tables for its
 * current rate.
 */
#include "engine/CAudioCardManager.h"

#include <algorithm>

#include "base/Clock.h"
#include "engine/CDSPTables.h"
#include "engine/CWavePlayer.h"
#include "framework/ProgramServices.h"

namespace NSTavorin {

using NSLjudraUtils::IsSameDriverSpec;

namespace {

CAudioRenderer* gRenderer = nullptr;
CAudioCardManager* gManager = nullptr;

const NSTrasko::TResourceID kCouldNotUseDeviceAlert = NSTrasko::AlertResourceID(129, 2402);

void StopWavePlayer()
{
    if (CWavePlayer* player = CWavePlayer::GetExistingInstance())
        player->Stop();
}

} // namespace

CAudioCardManager& CAudioCardManager::GetInstance()
{
    if (gManager != nullptr)
        return *gManager;
    try {
        CWavePlayer::GetInstance();
        gRenderer = new CAudioRenderer();
        gManager = new CAudioCardManager(*gRenderer);
        gRenderer->SetEnabled(true);
        return *gManager;
    } catch (...) {
        DestroyInstance();
        throw;
    }
}

CAudioCardManager* CAudioCardManager::GetExistingInstance() { return gManager; }

void CAudioCardManager::DestroyInstance()
{
    if (gRenderer != nullptr)
        gRenderer->SetEnabled(false);
    // The manager goes first because it and its client were given the renderer, which must outlive
    // them.
    delete gManager;
    gManager = nullptr;
    delete gRenderer;
    gRenderer = nullptr;
}

CAudioCardManager::CAudioCardManager(CAudioRenderer& renderer) : fClient(&renderer), fRenderer(renderer)
{
    CDSPTablesCache::Instance().Acquire(kStartSampleRate);
    try {
        NSTrasko::CIdleScheduler::GetInstance().Register(this, NSTrasko::kIdleEvery100ms);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the registration and the
        // table hold are undone here.
        NSTrasko::CIdleScheduler::GetInstance().Unregister(this);
        CDSPTablesCache::Instance().Release(kStartSampleRate);
        throw;
    }
}

CAudioCardManager::~CAudioCardManager()
{
    try {
        NSTrasko::CIdleScheduler::GetInstance().Unregister(this);
        CDSPTablesCache::Instance().Release(fSampleRate);
    } catch (...) {}
}

bool CAudioCardManager::SelectDriver(const NSLjudra2::IDriverSpec& spec)
{
    StopWavePlayer();
    return fClient.SetDriverSpec(spec);
}

bool CAudioCardManager::SelectDriverWithSettings(const NSLjudra2::IDriverSpec& spec,
                                                 const NSLjudraUtils::CDriverSettings& settings)
{
    StopWavePlayer();
    return fClient.SetDriverSpecWithSettings(spec, settings);
}

void CAudioCardManager::ApplyDriverSettings(const NSLjudraUtils::CDriverSettings& settings)
{
    fClient.ApplySettings(settings);
}

void CAudioCardManager::ShowControlPanel() { fClient.ShowControlPanel(); }

bool CAudioCardManager::IsDriverRunning()
{
    return fClient.IsDriverWorking() && !NSLjudraUtils::IsDefaultDriverSpec(fClient.GetDriverSpec().get());
}

bool CAudioCardManager::IsAudioUnavailable() { return !IsDriverRunning() || fRenderer.IsSuspended() || fAudioReleased; }

void CAudioCardManager::SyncSampleRate()
{
    NSLjudraUtils::CDriverSettings settings;
    fClient.GetSettings(settings);
    const uint32_t rate = settings.GetSampleRate();
    if (rate != fSampleRate) {
        StopWavePlayer();
        // The new tables are acquired before the old ones are released. If Acquire throws,
        // fSampleRate still names the tables held, which the destructor will release.
        CDSPTablesCache::Instance().Acquire(rate);
        const uint32_t old = std::exchange(fSampleRate, rate);
        CDSPTablesCache::Instance().Release(old);
    }
    NotifyListeners();
}

void CAudioCardManager::ReleaseAudio()
{
    const CWavePlayer* player = CWavePlayer::GetExistingInstance();
    if (fAudioReleased || (player != nullptr && player->IsPlaying()))
        return;
    fClient.ReleaseDriver();
    fAudioReleased = true;
    NotifyListeners();
}

void CAudioCardManager::ReacquireAudio()
{
    if (!fAudioReleased)
        return;
    // Cleared before the attempt, so a failed reopen also ends the released state and a second
    // call does nothing.
    fAudioReleased = false;
    bool reopened = false;
    try {
        fClient.ReopenDriver();
        reopened = fClient.IsDriverWorking();
    } catch (...) {}
    if (!reopened) {
        // An exception and a driver that did not start are treated alike. The alert is for a
        // chosen driver only, not the default one.
        if (!NSLjudraUtils::IsDefaultDriverSpec(fClient.GetDriverSpec().get())) {
            fClient.SetDriverWorking(false);
            NSTrasko::GetProgramServices().ShowAlert(kCouldNotUseDeviceAlert, false);
        }
    }
    NotifyListeners();
}

void CAudioCardManager::ScheduleDriverSwitch(const NSLjudraUtils::TDriverSpecPtr& spec, uint32_t delayMs)
{
    fPendingSpec = spec;
    fSwitchScheduledAt = NSCorvel::GetMilliseconds();
    // Widened before multiplying, since 32 bits would overflow from 4295 ms on; 500 ms gives
    // 500000000 ns. A later call replaces the pending switch and restarts its wait.
    fSwitchDelayNs = static_cast<uint64_t>(delayMs) * 1000000;
    fSwitchPending = true;
}

void CAudioCardManager::OnDriverListChanged()
{
    NSLjudraUtils::TDriverSpecList specs = NSLjudraUtils::GetSelectableDriverSpecs();
    NSLjudraUtils::TDriverSpecList added;
    for (const auto& spec : specs)
        if (NSLjudraUtils::FindDriverSpec(*spec, fLastSelectableSpecs) < 0)
            added.push_back(spec);
    // Only the return of the driver the client is already set to, while it is not working, leads
    // to a switch; other new drivers are merely recorded.
    if (!added.empty() && !fClient.IsDriverWorking()) {
        NSLjudraUtils::TDriverSpecPtr current = fClient.GetDriverSpec();
        if (NSLjudraUtils::FindDriverSpec(*current, added) >= 0)
            ScheduleDriverSwitch(current, kReturningDriverDelayMs);
    }
    fLastSelectableSpecs = std::move(specs);
    if (fDriverListChanged)
        fDriverListChanged();
}

void CAudioCardManager::OnIdle()
{
    if (fSwitchPending) {
        const uint64_t now = NSCorvel::GetMilliseconds();
        const int64_t waited = NSCorvel::ClockTicksToNanoseconds(NSCorvel::ClockDifference(now, fSwitchScheduledAt));
        // The sign is tested first because a negative wait cast to unsigned would look like a huge
        // one and switch at once.
        if (waited >= 0 && static_cast<uint64_t>(waited) >= fSwitchDelayNs) {
            try {
                SelectDriver(*fPendingSpec);
            } catch (...) {
                // Dropped on failure too, or every later idle call would try the switch again.
                fSwitchPending = false;
                throw;
            }
            fSwitchPending = false;
        }
    }
    try {
        fClient.Idle();
    } catch (...) {
        // The rate is brought up to date and listeners are told even when Idle fails, before the
        // error goes on to the caller.
        SyncSampleRate();
        throw;
    }
}

void CAudioCardManager::SuspendAudio()
{
    // The renderer changes first, so listeners that ask IsAudioUnavailable see the new state.
    fRenderer.Suspend();
    NotifyListeners();
}

void CAudioCardManager::ResumeAudio()
{
    fRenderer.Resume();
    NotifyListeners();
}

void CAudioCardManager::RemoveListener(IAudioCardManagerListener* listener)
{
    auto found = std::find(fListeners.begin(), fListeners.end(), listener);
    if (found != fListeners.end())
        fListeners.erase(found);
}

void CAudioCardManager::NotifyListeners()
{
    // A copy: a listener may add or remove listeners.
    const std::vector<IAudioCardManagerListener*> listeners = fListeners;
    // A listener removed during the round is still called from the copy, so it must live until the
    // round ends. Exceptions are swallowed one by one so that the remaining listeners still hear.
    for (IAudioCardManagerListener* listener : listeners) {
        try {
            listener->AudioCardChanged();
        } catch (...) {}
    }
}

} // namespace NSTavorin
