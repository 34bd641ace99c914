// The ASIO family: every driver of the host layer's list becomes a registered driver, and an
// opened one owns one engine (and, with hardware control, the makers' device behind it).
#pragma once

#include "libs/ljudra/AsioEngine.h"
#include "libs/ljudra/HardwareControl.h"
#include "libs/ljudra/SoundDriver.h"

#include <memory>
#include <string>

namespace NSTrasko {

// Counted: each successful call needs one UnregisterASIODrivers, and the drivers stay registered
// until the last user has gone.
void RegisterASIODrivers(bool hardwareControl);
void UnregisterASIODrivers();
void RescanASIODrivers();

// Holds names only, no open driver. Each Open or OpenWithSettings creates a new
// COpenASIOSoundDriver, whose constructor throws if the opening fails.
class CASIORegisteredSoundDriver : public CABCRegisteredSoundDriver
{
public:
    CASIORegisteredSoundDriver(std::u16string driverName, std::u16string deviceName);
    CABCOpenSoundDriver* OpenWithSettings(const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                                          IHardwareGlue* glue) override;
    CABCOpenSoundDriver* Open(MSoundRenderer* renderer, IHardwareGlue* glue) override;
    CRegisteredSoundDriverInfo GetInfo() override;

private:
    // The name exactly as the host list gives it; this is what the engine is opened with.
    std::u16string fDriverName;
    // The listed name without a leading "ASIO ", used only for display through GetInfo.
    std::u16string fDeviceName;
};

class COpenASIOSoundDriver : public CABCOpenSoundDriver
{
public:
    COpenASIOSoundDriver(const std::u16string& driverName, MSoundRenderer* renderer, IHardwareGlue* glue);
    COpenASIOSoundDriver(const std::u16string& driverName, const CSoundDriverSettings& settings,
                         MSoundRenderer* renderer, IHardwareGlue* glue);
    ~COpenASIOSoundDriver() override;

    CSoundDriverSettings GetSettings() override;
    void SetSettings(const CSoundDriverSettings& settings) override;
    bool TakeFormatChanged() override;
    COpenSoundDriverInfo GetInfo() override;
    uint64_t GetInputLatency() override;
    uint64_t GetOutputLatency() override;
    bool CanMonitorInputs() override;
    void GetInputMonitor(uint32_t input, CDirectMonitorSetting& out) override;
    void SetInputMonitor(uint32_t input, const CDirectMonitorSetting& setting) override;
    bool HasControlPanel() override;
    bool HasHardwareControls() override;
    // Borrowed pointer, null without a device; this object keeps the device alive only as long as
    // it lives itself.
    IHardwareDevice* GetHardwareDevice() override;
    bool ShowControlPanel() override;
    void Idle() override;

    // Dereferences without a check, so it is valid only between a completed constructor and the
    // destructor.
    CASIOEngine& Engine() { return *fEngine; }

private:
    void OpenHardwareDevice(IHardwareGlue* glue);
    void ReleaseEngine() noexcept;

    std::unique_ptr<CASIOEngine> fEngine;
    // Filled at most once, during construction; HasHardwareControls is true exactly when it is
    // set.
    std::shared_ptr<IHardwareDevice> fHardwareDevice;
};

} // namespace NSTrasko
