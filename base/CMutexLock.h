/*
 * Provides three scope guards over CMutexOwner that differ in how they wait: without limit, not at
 * all, or up to a given time. Each keeps a plain pointer to the owner, which must outlive the
 * guard. With the try and timed guards, callers must test IsLocked before touching what the mutex
 * protects.
 */
#pragma once

#include "base/CMutex.h"

#include <cstdint>

namespace NSCorvel {

// Waits for the lock; releases it on destruction.
class CMutexLock
{
public:
    explicit CMutexLock(CMutexOwner& owner) : fOwner(&owner) { fOwner->Lock(); }
    ~CMutexLock()
    {
        // Destructors are noexcept by default, so an exception from Unlock that escaped here would
        // end the program.
        try {
            fOwner->Unlock();
        } catch (...) {}
    }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

private:
    CMutexOwner* fOwner;
};

// Never waits: the audio path uses this one.
class CMutexTryLock
{
public:
    explicit CMutexTryLock(CMutexOwner& owner) : fOwner(&owner), fLocked(owner.TryLock()) {}
    ~CMutexTryLock()
    {
        // After a failed try the mutex may belong to another thread, so it must not be unlocked
        // here.
        if (fLocked)
            try {
                fOwner->Unlock();
            } catch (...) {}
    }
    CMutexTryLock(const CMutexTryLock&) = delete;
    CMutexTryLock& operator=(const CMutexTryLock&) = delete;
    bool IsLocked() const { return fLocked; }

private:
    CMutexOwner* fOwner;
    bool fLocked;
};

// Waits at most the given time.
class CMutexTimedLock
{
public:
    CMutexTimedLock(CMutexOwner& owner, uint32_t milliseconds)
        : fOwner(&owner), fLocked(owner.TimedLock(milliseconds)), fTimeout(milliseconds)
    {}
    ~CMutexTimedLock()
    {
        if (fLocked)
            try {
                fOwner->Unlock();
            } catch (...) {}
    }
    CMutexTimedLock(const CMutexTimedLock&) = delete;
    CMutexTimedLock& operator=(const CMutexTimedLock&) = delete;
    bool IsLocked() const { return fLocked; }
    // The limit that was asked for, not the time actually waited.
    uint32_t GetTimeout() const { return fTimeout; }

private:
    CMutexOwner* fOwner;
    bool fLocked;
    uint32_t fTimeout;
};

} // namespace NSCorvel
