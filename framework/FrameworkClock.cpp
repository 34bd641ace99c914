/*
 * Wraps the base library's clock with conversions between ticks, microseconds and milliseconds,
 * and holds one process-wide assertion handler. The current time is read as ticks and then
 * converted, and each division by 1000 drops the fraction.
 */
#include "framework/FrameworkClock.h"

#include "framework/FrameworkErrors.h"

#include "base/Clock.h"

namespace NSTrasko {

namespace {

TAssertHandler gAssertHandler = nullptr;

} // namespace

int64_t ClockTicksToMicroseconds(int64_t ticks) { return NSCorvel::ClockTicksToNanoseconds(ticks) / 1000; }

int64_t ClockTicksToMilliseconds(int64_t ticks) { return ClockTicksToMicroseconds(ticks) / 1000; }

// The multiplication must fit 64 bits, which limits the input to about 9.2e15 microseconds either
// way.
int64_t MicrosecondsToClockTicks(int64_t microseconds)
{
    return NSCorvel::NanosecondsToClockTicks(microseconds * 1000);
}

int64_t GetClockTicks() { return int64_t(NSCorvel::GetMilliseconds()); }

int64_t GetCurrentTimeUS() { return ClockTicksToMicroseconds(GetClockTicks()); }

int64_t GetCurrentTimeMS() { return GetCurrentTimeUS() / 1000; }

void SleepForClockTicks(int64_t ticks) { NSCorvel::SleepMilliseconds(ticks); }

void SetAssertHandler(TAssertHandler handler) { gAssertHandler = handler; }

TAssertHandler GetAssertHandler() { return gAssertHandler; }

// The handler's return value goes back to the caller; without a handler this does not return.
int ReportAssertion(const char* expression, const char* file, int line, const char* message)
{
    if (gAssertHandler != nullptr)
        return gAssertHandler(expression, file, line, message);
    NSFrameworkErrors::ThrowLogicError("ASSERT");
}

} // namespace NSTrasko
