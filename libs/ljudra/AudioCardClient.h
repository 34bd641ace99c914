// One opened audio device with the host's renderer. The driver's audio thread calls Render;
// everything else, including the notices to the host, happens on the host's thread in Idle.
#pragma once

#include "Ljudra.h"
#include "libs/ljudra/DriverSpec.h"
#include "libs/ljudra/HevoGlue.h"
#include "libs/ljudra/OpenSoundDriverHandle.h"

#include <atomic>
#include <memory>

namespace NSLjudra2 {

class CLjudraImpl;
class CHevoLibHandler;

// One object serves both sides: the host holds it as IClient, and the driver calls it as
// MSoundRenderer. The CLjudraAllocated base supplies operator new and delete, so instances come
// from Ljudra_New and must go back through the matching delete, not through another allocator.
class CAudioCardClient final : public IClient, public NSTrasko::MSoundRenderer, public CLjudraAllocated
{
public:
    CAudioCardClient(CLjudraImpl* library, IRenderer* renderer, NSTrasko::CRegisteredDriverPtr driver,
                     const NSTrasko::CSoundDriverSettings* settings);
    ~CAudioCardClient() override;

    uint32_t SetDriverSpec(const IDriverSpec* spec, uint32_t* driverWorking) override;
    uint32_t SetDriverSpecWithSettings(const IDriverSpec* spec, const CDriverSettings* settings,
                                       uint32_t* driverWorking) override;
    IDriverSpec* GetDriverSpec(uint32_t* code) override;
    IVector<uint32_t>* GetSampleRates(uint32_t* code) override;
    IVector<const char16_t*>* GetInputChannelNames(uint32_t* code) override;
    IVector<const char16_t*>* GetOutputChannelNames(uint32_t* code) override;
    IVector<uint32_t>* GetBufferSizes(uint32_t* code) override;
    IVector<const char16_t*>* GetClockSourceNames(uint32_t* code) override;
    uint32_t SetSettings(const CDriverSettings* settings, uint32_t* driverWorking) override;
    uint32_t GetSettings(CDriverSettings* out) override;
    uint32_t GetInputLatency(uint64_t* microseconds) override;
    uint32_t GetOutputLatency(uint64_t* microseconds) override;
    uint32_t CanMonitorInputs(uint8_t* out) override;
    uint32_t HasHardwareControls(uint8_t* out) override;
    uint32_t GetGainSafePaddedChannel(uint32_t channel, uint32_t* out) override;
    uint32_t GetGainSafePaddingDB(uint32_t channel, float* out) override;
    uint32_t SetGainSafeRoutingEnable(uint32_t channel, uint32_t enable) override;
    uint32_t SetGainSafeIndicator(uint32_t mode) override;
    uint32_t SetChannelActiveIndicator(uint32_t channel, uint32_t active) override;
    uint32_t DisableDirectMonitoring() override;
    uint32_t ReleaseDriver() override;
    uint32_t ReopenDriver(uint32_t* driverWorking) override;
    uint32_t Idle() override;
    uint32_t ShowControlPanel() override;
    uint32_t HasControlPanel(uint32_t* out) override;
    // Answers 1 without looking at any state, so it tells nothing about whether the driver is
    // open, released or still rendering.
    uint32_t IsValid() const override { return 1; }

    // The render path: one clock read, one atomic store, one call. No lock, no allocation.
    void Render(uint32_t frames, const NSTrasko::CBufferList& inputs, const NSTrasko::CBufferList& outputs,
                uint64_t inputTime, uint64_t inputPosition, uint64_t outputTime, uint64_t outputPosition) override;

    // Dereferences fHandle without a check, so it may be called only while the client holds a
    // handle.
    NSTrasko::COpenSoundDriverHandle& Handle() { return *fHandle; }

private:
    template <class Work>
    uint32_t Guarded(Work&& work);
    void ReadSettingsRecord(CDriverSettings* out);
    uint32_t Switch(const IDriverSpec* spec, const CDriverSettings* settings, uint32_t* driverWorking);
    void NoteDriverState(uint32_t* driverWorking);
    void Watchdog();
    CHevoLibHandler* Hevo() const;
    NSTrasko::IHardwareGlue* Glue() const;
    void WatchHardwareDevice();
    void CheckHardwarePresence();
    // Hands back the shared pointer by reference, so the call itself adds no owner. Code that
    // needs the device beyond a change to that pointer has to take a copy.
    const std::shared_ptr<NSHevoGlue::NSPrivate::CSharedDeviceImpl>& RequiredHardwareDevice();
    uint32_t MappedInputChannel(uint32_t channel);

    CLjudraImpl* fLibrary;
    IRenderer* fRenderer;
    uint32_t fFailureReported{0};
    // The client is the sole owner of the handle. The two raw pointers above it carry no ownership
    // in their type, so their targets must stay alive for as long as they are used here.
    std::unique_ptr<NSTrasko::COpenSoundDriverHandle> fHandle;
    // Atomic because Render stores it on the driver's audio thread while the host's thread may
    // read it. The fields around it are plain, so they must stay on the host's thread; touching
    // one from Render would be a data race.
    std::atomic<uint32_t> fLastRenderTime;
    uint32_t fSuspicionStart;
    uint8_t fWatchdogState{0};
    uint32_t fBusyDepth{0};
};

// Record <-> driver model conversions.
NSTrasko::CSoundDriverSettings ConvertSettingsRecord(const CDriverSettings& record);
// ConvertSettingsRecord returns only the converted settings and has no result code, so a yes-or-no
// answer about a record has to come from this check.
bool IsValidSettingsRecord(const CDriverSettings& record);

// Clients alive in this library (all library objects together).
uint32_t GetLiveClientCount();

} // namespace NSLjudra2
