#pragma once

#include <cstdint>

namespace NSTrasko {

// The program's time source, over the base library's millisecond clock.
int64_t GetCurrentTimeMS();
int64_t GetCurrentTimeUS();
int64_t MicrosecondsToClockTicks(int64_t microseconds);
int64_t ClockTicksToMicroseconds(int64_t ticks);
int64_t ClockTicksToMilliseconds(int64_t ticks);
int64_t GetClockTicks();
void SleepForClockTicks(int64_t ticks);

// A replaceable assertion hook; without one, ReportAssertion raises a logic
// error "ASSERT".
using TAssertHandler = int (*)(const char* expression, const char* file, int line, const char* message);
void SetAssertHandler(TAssertHandler handler);
TAssertHandler GetAssertHandler();
int ReportAssertion(const char* expression, const char* file, int line, const char* message);

} // namespace NSTrasko
