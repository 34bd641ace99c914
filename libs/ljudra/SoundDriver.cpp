/*
 * Builds the shared buffers of a driver without real channels and supplies the library's time. The
 * time functions derive from GetMilliseconds, which asks a replaceable source or else the steady
 * clock. The sleeps wait in real time whichever source is set.
 */
#include "libs/ljudra/SoundDriver.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace NSTrasko {

CScratchBufferSet::CScratchBufferSet(uint32_t frames, const CPairMask& inputs, const CPairMask& outputs)
    : fFrames(frames), fSilentInput(frames, 0.0f), fScratchOutput(frames, 0.0f)
{
    for (bool on : inputs) {
        // Both channels of a pair get the same pointer, which is valid as long as this object's
        // vectors live.
        float* p = on ? fSilentInput.data() : nullptr;
        fInputs.push_back(p);
        fInputs.push_back(p);
    }
    for (bool on : outputs) {
        float* p = on ? fScratchOutput.data() : nullptr;
        fOutputs.push_back(p);
        fOutputs.push_back(p);
    }
}

CPairMask CScratchBufferSet::MaskOf(const CBufferList& list)
{
    CPairMask mask(list.size() / 2);
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = list[2 * i] != nullptr;
    }
    return mask;
}

namespace {

std::atomic<TClockSource> gClockSource{nullptr};

uint32_t SystemMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Narrowing makes the clock wrap after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

uint32_t GetMilliseconds()
{
    // Read once, so that a concurrent reset to null cannot fall between the test and the call.
    const TClockSource source = gClockSource.load(std::memory_order_relaxed);
    return source != nullptr ? source() : SystemMilliseconds();
}

int64_t GetClockTime() { return GetMilliseconds(); }

int64_t ClockUnitsToMicroseconds(int64_t units) { return static_cast<int64_t>(static_cast<double>(units) * 1000.0); }

int64_t ClockUnitsToMilliseconds(int64_t units) { return ClockUnitsToMicroseconds(units) / 1000; }

int64_t GetClockMicroseconds() { return ClockUnitsToMicroseconds(GetClockTime()); }

uint64_t GetTicks() { return MillisecondsToTicks(GetMilliseconds()); }

// Multiplies first to keep precision: 1000 ms gives 60 ticks, 16 ms gives 0 and 17 ms gives 1.
uint64_t MillisecondsToTicks(uint64_t ms) { return ms * 6 / 100; }

uint64_t TicksToMilliseconds(uint64_t ticks) { return ticks * 100 / 6; }

void SleepTicks(uint64_t ticks)
{
    const uint64_t ms = TicksToMilliseconds(ticks);
    // Clamped, since plain narrowing could turn a huge wait into a short one.
    SleepMilliseconds(static_cast<uint32_t>(ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : ms));
}

void SleepMilliseconds(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms < 1 ? 1 : ms)); }

void SetClockSource(TClockSource source) { gClockSource.store(source); }

} // namespace NSTrasko
