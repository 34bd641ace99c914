/*
 * Polls a mutex once a millisecond until a steady-clock deadline, and forwards format violations
 * to the framework's error thrower.
 */
#include "engine/EngineSupport.h"

#include <chrono>
#include <thread>

#include "framework/FrameworkErrors.h"

namespace NSEngine {

bool TryLockFor(CMutexOwner& owner, uint32_t milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!owner.TryLock()) {
        // Checked only after a failed try, so 0 milliseconds still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ThrowFormatViolation() { NSTrasko::NSFrameworkErrors::ThrowFormatViolation(); }

} // namespace NSEngine
