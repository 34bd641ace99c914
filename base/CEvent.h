/*
 * Declares an event built on a pthread mutex, condition and flag, and an owner that forwards its
 * calls to one on the heap.
 */
#pragma once

#include <cstdint>
#include <pthread.h>

namespace NSCorvel {

// Auto-reset event, created not signalled: a successful wait consumes the signal.
class CEvent
{
public:
    CEvent();
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    bool TryWait();
    void Wait();
    bool TimedWait(uint32_t milliseconds);

private:
    pthread_mutex_t fMutex;
    pthread_cond_t fCondition;
    // Holds the state between calls, since a pthread condition does not remember a signal.
    bool fSignalled{false};
};

class CEventOwner
{
public:
    CEventOwner() : fEvent(new CEvent()) {}
    ~CEventOwner() { delete fEvent; }
    // A copied owner would delete the same event twice.
    CEventOwner(const CEventOwner&) = delete;
    CEventOwner& operator=(const CEventOwner&) = delete;

    void Set() { fEvent->Set(); }
    bool TryWait() { return fEvent->TryWait(); }
    void Wait() { fEvent->Wait(); }
    bool TimedWait(uint32_t milliseconds) { return fEvent->TimedWait(milliseconds); }

private:
    CEvent* fEvent;
};

} // namespace NSCorvel
