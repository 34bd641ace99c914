// What the audio client holds instead of an open driver. It forwards questions to the driver
// and caches the answers, and hides driver failures: when an open fails or a call into the
// driver throws, it deletes the driver and keeps the renderer going from a silent fallback
// thread (5120-frame blocks at a nominal 44100 Hz), so that the host's timeline goes on.
#pragma once

#include "libs/ljudra/PeriodicCallbackThread.h"
#include "libs/ljudra/SoundDriver.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <memory>
#include <mutex>

namespace NSTrasko {

class COpenSoundDriverHandle
{
public:
    enum EState : uint32_t { kOpen = 0, kFailed = 1, kReleased = 2, kTransition = 3 };

    COpenSoundDriverHandle(CRegisteredDriverPtr driver, MSoundRenderer* renderer, IHardwareGlue* glue);
    COpenSoundDriverHandle(CRegisteredDriverPtr driver, const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                           IHardwareGlue* glue);
    virtual ~COpenSoundDriverHandle();
    COpenSoundDriverHandle(const COpenSoundDriverHandle&) = delete;
    COpenSoundDriverHandle& operator=(const COpenSoundDriverHandle&) = delete;

    CSoundDriverSettings GetSettings();
    COpenSoundDriverInfo GetInfo();
    uint64_t GetInputLatency();
    uint64_t GetOutputLatency();
    bool CanMonitorInputs();
    bool HasControlPanel();
    bool HasHardwareControls();
    IHardwareDevice* GetHardwareDevice();
    bool TakeFormatChanged();
    bool IsFailed() const { return fState == kFailed; }
    EState GetState() const { return fState; }
    uint32_t GetReleaseCount() const { return fReleaseCount; }
    CRegisteredDriverPtr GetRegisteredDriver() const { return fRegisteredDriver; }

    void SetSettings(const CSoundDriverSettings& settings);
    void ShowControlPanel();
    void Idle();
    void ReleaseDriver();
    void ReopenDriver(IHardwareGlue* glue);
    void SwitchDriver(CRegisteredDriverPtr driver, IHardwareGlue* glue);
    void SwitchDriverWithSettings(CRegisteredDriverPtr driver, const CSoundDriverSettings& settings,
                                  IHardwareGlue* glue);
    void SwitchToFallback();

private:
    void OpenDriver(const CSoundDriverSettings* settings, IHardwareGlue* glue);
    CABCOpenSoundDriver* OpenRegistered(const CSoundDriverSettings* settings, IHardwareGlue* glue);
    void CacheDriverAnswers();
    template <typename Call>
    void AskDriver(Call call);
    void StartFallbackThread();
    void StopFallbackForOpen();
    void Switch(CRegisteredDriverPtr driver, const CSoundDriverSettings* settings, IHardwareGlue* glue);
    static void FallbackTick(CPeriodicCallbackThread& thread);

    uint32_t fLastFallbackTime{0};
    // Held by the owning thread while a driver is open or the handle changes (states 0 and 3);
    // the fallback tick only tries it.
    CTimedLock fLock;
    std::unique_ptr<CPeriodicCallbackThread> fFallbackThread;
    CSoundDriverRegistryUser fRegistryUser;
    std::unique_ptr<CABCOpenSoundDriver> fOpenDriver;
    CRegisteredDriverPtr fRegisteredDriver;
    MSoundRenderer* fRenderer;
    CSoundDriverSettings fCachedSettings;
    uint64_t fCachedInputLatency{0};
    uint64_t fCachedOutputLatency{0};
    COpenSoundDriverInfo fCachedInfo;
    EState fState{kTransition};
    uint32_t fReleaseCount{0};
    bool fFormatChanged{false};
};

} // namespace NSTrasko
