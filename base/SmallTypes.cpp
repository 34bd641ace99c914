/*
 * Reads the system's real-time clock as a count of 100-nanosecond ticks since 1601, and builds a
 * lock from one atomic value, 0 when free and 1 when held, whose waiters sleep between tries.
 */
#include "base/CFileTime.h"
#include "base/CSpinLock.h"
#include "base/Clock.h"

#include <ctime>

namespace NSCorvel {

const int64_t CFileTime::kOneSecond = 10000000;
const int64_t CFileTime::kOneDay = 864000000000;

CFileTime CFileTime::Now()
{
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr int64_t kEpochDifference = 11644473600;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // One second after the start of 1970 gives 11644473601 * 10000000; nanoseconds are cut, not
    // rounded, to whole ticks.
    return CFileTime((static_cast<int64_t>(now.tv_sec) + kEpochDifference) * kOneSecond + now.tv_nsec / 100);
}

CSpinLock::CSpinLock(bool lockNow)
{
    if (lockNow)
        Lock();
}

bool CSpinLock::TryLock() { return fValue.CompareExchange(0, 1); }

void CSpinLock::Lock()
{
    while (!TryLock())
        SleepMilliseconds(1);
}

bool CSpinLock::TimedLock(int64_t milliseconds)
{
    if (TryLock())
        return true;
    // A negative wait counts as zero, since the cast would otherwise make it enormous.
    uint64_t deadline = GetMilliseconds() + static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        if (deadline <= GetMilliseconds())
            return false;
        if (TryLock())
            return true;
        SleepMilliseconds(1);
    }
}

// A release store: the holder's writes are visible to the next taker.
void CSpinLock::Unlock() { fValue.Store(0); }

} // namespace NSCorvel
