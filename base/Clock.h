#pragma once

#include <cstdint>

namespace NSCorvel {

// A monotonic 64-bit millisecond count over a 32-bit millisecond tick that wraps every 2^32 ms.
void InitClock();
uint64_t GetMilliseconds();
// a - b, the magnitude taken modulo 2^32 and the sign kept.
int64_t ClockDifference(uint64_t a, uint64_t b);
int64_t ClockTicksToNanoseconds(int64_t milliseconds);
int64_t NanosecondsToClockTicks(int64_t nanoseconds);
// Overwrites the tick values of both base records (for testing the wrap).
void SetClockBaseTicks(uint32_t first, uint32_t second);
// Values below 1 sleep 1 ms.
void SleepMilliseconds(int64_t milliseconds);

// The 32-bit tick the clock is built on: monotonic milliseconds, truncated.
uint32_t GetTickCount32();

namespace NSCorvelDetails {
// Replaces the tick source (null restores the system's); for tests of the wrap.
using TTickSource = uint32_t (*)();
void SetClockTickSource(TTickSource source);
} // namespace NSCorvelDetails

} // namespace NSCorvel
