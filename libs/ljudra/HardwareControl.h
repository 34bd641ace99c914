// What a driver family sees of the hardware-control glue: a way to open the makers' own
// hardware device behind a driver, and the device's answers the open driver needs.
#pragma once

#include <memory>
#include <string>

namespace NSTrasko {

class IHardwareDevice
{
public:
    virtual ~IHardwareDevice() = default;
    virtual bool HasControlPanel() = 0;
};

class IHardwareGlue
{
public:
    virtual ~IHardwareGlue() = default;
    // Opens the device with that identifier; throws when the hardware library refuses.
    virtual std::shared_ptr<IHardwareDevice> OpenDevice(const std::string& identifier) = 0;
};

} // namespace NSTrasko
