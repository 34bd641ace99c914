#pragma once

#include "base/CAtomicInt32.h"

#include <cstdint>

namespace NSCorvel {

// Not re-entrant; waits by sleeping 1 ms between tries rather than spinning on the processor.
class CSpinLock
{
public:
    explicit CSpinLock(bool lockNow = false);
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

    bool TryLock();
    void Lock();
    // A timeout of 0 or less makes exactly one try.
    bool TimedLock(int64_t milliseconds);
    void Unlock();

private:
    CAtomicInt32 fValue;
};

class CSpinLockGuard
{
public:
    explicit CSpinLockGuard(CSpinLock& lock) : fLock(&lock) { fLock->Lock(); }
    ~CSpinLockGuard()
    {
        try {
            fLock->Unlock();
        } catch (...) {}
    }
    CSpinLockGuard(const CSpinLockGuard&) = delete;
    CSpinLockGuard& operator=(const CSpinLockGuard&) = delete;

private:
    CSpinLock* fLock;
};

class CSpinTryLockGuard
{
public:
    explicit CSpinTryLockGuard(CSpinLock& lock) : fLock(&lock), fLocked(lock.TryLock()) {}
    ~CSpinTryLockGuard()
    {
        if (fLocked)
            try {
                fLock->Unlock();
            } catch (...) {}
    }
    CSpinTryLockGuard(const CSpinTryLockGuard&) = delete;
    CSpinTryLockGuard& operator=(const CSpinTryLockGuard&) = delete;
    bool IsLocked() const { return fLocked; }

private:
    CSpinLock* fLock;
    bool fLocked;
};

} // namespace NSCorvel
