#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bindings/ljudra/CClient.h"
#include "bindings/ljudra/DriverSpecHelpers.h"
#include "engine/CAudioRenderer.h"
#include "framework/IdleScheduler.h"

namespace NSTavorin {

// Told of every change of the audio card: driver, rate, suspension, release.
class IAudioCardManagerListener
{
public:
    virtual void AudioCardChanged() = 0;

protected:
    ~IAudioCardManagerListener() = default;
};

// The program's end of the audio card library: the client connection with the renderer as its
// host, the current output rate (and the DSP tables for it), driver selection, giving the
// driver up while the program is in the background, and following the driver list. Every
// 100 ms on the idle path it lets the library deliver its notices.
class CAudioCardManager : public NSTrasko::IIdleable
{
public:
    static constexpr uint32_t kStartSampleRate = 44100;
    static constexpr uint32_t kReturningDriverDelayMs = 200;

    // Made on first use (renderer, wave player, then the manager on the null driver); the
    // renderer is enabled once all exist.
    static CAudioCardManager& GetInstance();
    static CAudioCardManager* GetExistingInstance();
    // Disables the renderer, deletes the manager (closing its driver) and then the renderer.
    static void DestroyInstance();

    explicit CAudioCardManager(CAudioRenderer& renderer);
    ~CAudioCardManager() override;
    CAudioCardManager(const CAudioCardManager&) = delete;
    CAudioCardManager& operator=(const CAudioCardManager&) = delete;

    uint32_t GetSampleRate() const { return fSampleRate; }
    NSLjudraUtils::CClient& GetClient() { return fClient; }
    CAudioRenderer& GetRenderer() { return fRenderer; }

    // Stops the wave player, then opens the driver: false when the library cannot find it.
    bool SelectDriver(const NSLjudra2::IDriverSpec& spec);
    bool SelectDriverWithSettings(const NSLjudra2::IDriverSpec& spec, const NSLjudraUtils::CDriverSettings& settings);
    void ApplyDriverSettings(const NSLjudraUtils::CDriverSettings& settings);
    void ShowControlPanel();

    // A driver works and it is not the null driver.
    bool IsDriverRunning();
    // No driver running, the renderer suspended, or audio released in the background.
    bool IsAudioUnavailable();

    // Follows the driver's rate (stopping playback when it changed); always notifies.
    void SyncSampleRate();
    // The program went to the background: gives the driver up when nothing plays.
    void ReleaseAudio();
    // The program came back: reopens the driver; alert 2402 when that fails.
    void ReacquireAudio();
    void ScheduleDriverSwitch(const NSLjudraUtils::TDriverSpecPtr& spec, uint32_t delayMs);
    // A driver that came back while none works is switched to after 200 ms.
    void OnDriverListChanged();
    void OnIdle() override;

    void SuspendAudio();
    void ResumeAudio();

    void AddListener(IAudioCardManagerListener* listener) { fListeners.push_back(listener); }
    void RemoveListener(IAudioCardManagerListener* listener);
    // An exception from one listener is swallowed; the next is still told.
    void NotifyListeners();
    // Called after the driver list changed (the preferences dialog refreshes its list).
    void SetDriverListChangedHandler(std::function<void()> handler) { fDriverListChanged = std::move(handler); }

private:
    std::vector<IAudioCardManagerListener*> fListeners;
    NSLjudraUtils::CClient fClient;
    CAudioRenderer& fRenderer;
    uint32_t fSampleRate{kStartSampleRate};
    bool fAudioReleased{false};
    NSLjudraUtils::TDriverSpecList fLastSelectableSpecs;
    bool fSwitchPending{false};
    NSLjudraUtils::TDriverSpecPtr fPendingSpec;
    uint64_t fSwitchScheduledAt{0};
    uint64_t fSwitchDelayNs{0};
    std::function<void()> fDriverListChanged;
};

// Suspends audio for its lifetime; the document wraps every change of its sample data in one.
class CAudioSuspender
{
public:
    CAudioSuspender() { CAudioCardManager::GetInstance().SuspendAudio(); }
    ~CAudioSuspender()
    {
        try {
            CAudioCardManager::GetInstance().ResumeAudio();
        } catch (...) {}
    }
    CAudioSuspender(const CAudioSuspender&) = delete;
    CAudioSuspender& operator=(const CAudioSuspender&) = delete;
};

} // namespace NSTavorin
