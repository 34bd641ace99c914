// The library's end of the hardware-control link: it keeps the glue (and so the makers'
// hardware library) open, counts connection notices for the client's Idle, and passes button
// presses of the client's device on to the host. It also lets driver families open the
// hardware device behind a driver.
#pragma once

#include "Ljudra.h"
#include "libs/ljudra/HardwareControl.h"
#include "libs/ljudra/HevoGlue.h"
#include "libs/ljudra/PeriodicCallbackThread.h"
#include "libs/ljudra/SoundDriver.h"

#include <atomic>
#include <mutex>

namespace NSLjudra2 {

// A hardware device opened through the glue.
class CHevoHardwareDevice final : public NSTrasko::IHardwareDevice
{
public:
    explicit CHevoHardwareDevice(NSHevoGlue::CDevicePtr device) : fDevice(std::move(device)) {}
    bool HasControlPanel() override { return NSHevoGlue::HasControlPanel(fDevice); }
    const NSHevoGlue::CDevicePtr& Device() const { return fDevice; }

private:
    NSHevoGlue::CDevicePtr fDevice;
};

class CHevoLibHandler final : public NSHevoGlue::IConnectionHandler,
                              public NSHevoGlue::IButtonHandler,
                              public NSTrasko::IHardwareGlue
{
public:
    CHevoLibHandler();
    ~CHevoLibHandler() override;
    CHevoLibHandler(const CHevoLibHandler&) = delete;
    CHevoLibHandler& operator=(const CHevoLibHandler&) = delete;

    void OnConnectionChanged() override;
    void OnButton(uint64_t deviceHandle, uint32_t button) override;
    std::shared_ptr<NSTrasko::IHardwareDevice> OpenDevice(const std::string& identifier) override;

    void SetButtonListener(IButtonListener* listener);
    void SetDevice(NSTrasko::IHardwareDevice* device);
    const NSHevoGlue::CGluePtr& GetGlue() const { return fGlue; }
    bool ConsumeConnectionChange();

private:
    NSHevoGlue::CGluePtr fGlue;
    IButtonListener* fListener{nullptr};
    uint64_t fDeviceHandle{0};
    NSTrasko::CTimedLock fLock;
    std::atomic<uint32_t> fConnectionChanges{0};
};

// The device channel of client input channel `channel`: the client numbers only the channels
// of its enabled input pairs. Throws std::invalid_argument past them.
uint32_t MapInputChannel(const NSTrasko::CPairMask& inputPairs, uint32_t channel);

} // namespace NSLjudra2
