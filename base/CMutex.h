#pragma once

#include <cstdint>
#include <pthread.h>

namespace NSCorvel {

// Re-entrant mutex. A mutex whose owner thread ended while holding it is taken over as owned.
// Failures are thrown through the exception-body path.
class CMutex
{
public:
    CMutex();
    // Owned at once by the constructing thread when asked.
    explicit CMutex(bool owned);
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock();
    bool TryLock();
    bool TimedLock(uint32_t milliseconds);
    bool TryLockFor(uint32_t milliseconds) { return TimedLock(milliseconds); }
    void Unlock();

private:
    pthread_mutex_t fMutex;
};

// The usual holder of a lock: a heap mutex made in the constructor and freed in the destructor.
class CMutexOwner
{
public:
    CMutexOwner() : fMutex(new CMutex()) {}
    ~CMutexOwner() { delete fMutex; }
    CMutexOwner(const CMutexOwner&) = delete;
    CMutexOwner& operator=(const CMutexOwner&) = delete;

    void Lock() { fMutex->Lock(); }
    bool TryLock() { return fMutex->TryLock(); }
    bool TimedLock(uint32_t milliseconds) { return fMutex->TimedLock(milliseconds); }
    void Unlock() { fMutex->Unlock(); }

private:
    CMutex* fMutex;
};

} // namespace NSCorvel
