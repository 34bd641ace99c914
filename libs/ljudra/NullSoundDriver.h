// The null driver ("Off"): needs no hardware. Opened, it calls the renderer with silent
// inputs and scratch outputs from a periodic thread at the pace of its buffer size.
#pragma once

#include "libs/ljudra/PeriodicCallbackThread.h"
#include "libs/ljudra/SoundDriver.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace NSTrasko {

class CNullRegisteredDriver : public CABCRegisteredSoundDriver
{
public:
    CABCOpenSoundDriver* OpenWithSettings(const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                                          IHardwareGlue* glue) override;
    CABCOpenSoundDriver* Open(MSoundRenderer* renderer, IHardwareGlue* glue) override;
    CRegisteredSoundDriverInfo GetInfo() override;
};

// The control methods run on the caller's thread and Tick on the periodic one. They meet at fLock,
// which guards the buffers, and at fFailed, which is atomic so that Idle can read it without the
// lock.
class CNullOpenSoundDriver : public CPlainOpenSoundDriver
{
public:
    explicit CNullOpenSoundDriver(MSoundRenderer* renderer);
    CNullOpenSoundDriver(const CSoundDriverSettings& settings, MSoundRenderer* renderer);
    ~CNullOpenSoundDriver() override;

    CSoundDriverSettings GetSettings() override;
    void SetSettings(const CSoundDriverSettings& settings) override;
    bool TakeFormatChanged() override;
    COpenSoundDriverInfo GetInfo() override;
    uint64_t GetInputLatency() override;
    uint64_t GetOutputLatency() override;
    void Idle() override;

    static uint32_t NearestRate(uint32_t rate);

private:
    void Start(uint32_t rate);
    void Stop();
    uint32_t Period() const;
    static void Tick(CPeriodicCallbackThread& thread);

    CTimedLock fLock;
    // Never 0: Start receives a candidate rate and SetSettings ignores 0. Period and the latency
    // methods divide by it without a check.
    uint32_t fSampleRate{44100};
    uint32_t fClockSource{0};
    MSoundRenderer* fRenderer;
    std::unique_ptr<CScratchBufferSet> fBuffers;
    std::atomic<bool> fFailed{false};
    // Not atomic, because Tick doesn't touch it.
    bool fFormatChanged{false};
    // Declared last and so destroyed first, before the buffers and the lock that its ticks use.
    std::unique_ptr<CPeriodicCallbackThread> fThread;
};

} // namespace NSTrasko
