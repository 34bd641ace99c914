/*
 * Turns the glue's callbacks into things the host can take up: connection notices become a counter
 * drained one at a time, and button presses go to the listener if they come from the chosen
 * device. Listener and device handle share one timed lock; the counter is atomic and needs none.
 */
#include "libs/ljudra/HevoLibHandler.h"

#include <chrono>
#include <stdexcept>

namespace NSLjudra2 {

CHevoLibHandler::CHevoLibHandler() : fGlue(NSHevoGlue::CreateGlue(this, this)) {}

// Dropped here rather than by member destruction, which would destroy fLock before fGlue.
CHevoLibHandler::~CHevoLibHandler() { fGlue.reset(); }

void CHevoLibHandler::OnConnectionChanged() { fConnectionChanges.fetch_add(1); }

void CHevoLibHandler::OnButton(uint64_t deviceHandle, uint32_t button)
{
    // On the hardware library's thread: never wait long for the host's thread.
    if (!fLock.try_lock_for(std::chrono::milliseconds(50))) {
        return;
    }
    // The listener is called with the lock held, so another thread cannot swap it in mid-call.
    std::lock_guard<NSTrasko::CTimedLock> guard(fLock, std::adopt_lock);
    if (fListener != nullptr && deviceHandle == fDeviceHandle && (button == 1 || button == 2)) {
        fListener->OnHardwareButton(button);
    }
}

std::shared_ptr<NSTrasko::IHardwareDevice> CHevoLibHandler::OpenDevice(const std::string& identifier)
{
    return std::make_shared<CHevoHardwareDevice>(NSHevoGlue::OpenSharedDevice(fGlue, identifier));
}

void CHevoLibHandler::SetButtonListener(IButtonListener* listener)
{
    std::lock_guard<NSTrasko::CTimedLock> guard(fLock);
    fListener = listener;
}

void CHevoLibHandler::SetDevice(NSTrasko::IHardwareDevice* device)
{
    auto* hevo = dynamic_cast<CHevoHardwareDevice*>(device);
    std::lock_guard<NSTrasko::CTimedLock> guard(fLock);
    fDeviceHandle = hevo != nullptr ? NSHevoGlue::GetDeviceHandle(hevo->Device()) : 0;
}

bool CHevoLibHandler::ConsumeConnectionChange()
{
    uint32_t count = fConnectionChanges.load();
    while (count > 0) {
        // On failure this reloads count, so two notices give true twice, then false.
        if (fConnectionChanges.compare_exchange_weak(count, count - 1)) {
            return true;
        }
    }
    return false;
}

// With pairs 0 and 2 enabled, channel 3 wants enabled pair 1, which is pair 2, and becomes 5.
uint32_t MapInputChannel(const NSTrasko::CPairMask& inputPairs, uint32_t channel)
{
    uint32_t seen = 0;
    for (size_t pair = 0; pair < inputPairs.size(); ++pair) {
        if (!inputPairs[pair]) {
            continue;
        }
        if (seen == channel / 2) {
            return static_cast<uint32_t>(2 * pair + channel % 2);
        }
        ++seen;
    }
    throw std::invalid_argument("");
}

} // namespace NSLjudra2
