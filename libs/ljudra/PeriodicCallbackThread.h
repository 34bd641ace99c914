// A thread that runs a callback every N milliseconds at the best priority the system grants:
// it asks for real-time scheduling and, when that is refused, keeps running at normal
// priority. Used by the null driver and by the silent fallback of the open-driver handle.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace NSTrasko {

// The lock the owning thread holds while it changes what an audio thread uses; the audio thread
// only tries it. A bounded wait is a try repeated every millisecond, so that every wait is one
// that ThreadSanitizer understands.
class CTimedLock
{
public:
    void lock() { fMutex.lock(); }
    bool try_lock() noexcept { return fMutex.try_lock(); }
    bool try_lock_for(std::chrono::milliseconds limit);
    void unlock() { fMutex.unlock(); }

private:
    std::mutex fMutex;
};

// Tells a service thread to end and wakes it from its wait between ticks. Neither side takes a
// lock: the stop flag is atomic and the wake-up a semaphore.
class CStopSignal
{
public:
    CStopSignal();
    ~CStopSignal();
    CStopSignal(const CStopSignal&) = delete;
    CStopSignal& operator=(const CStopSignal&) = delete;

    // Before a thread starts: not stopped, no wake-up pending.
    void Reset();
    void Stop();
    bool IsStopped() const { return fStopped.load(std::memory_order_acquire); }
    // Sleeps up to `ms` milliseconds or until stopped; answers whether stopped.
    bool WaitFor(uint32_t ms);

private:
    std::atomic<bool> fStopped{false};
    sem_t fWake;
};

class IThreadFunction
{
public:
    virtual void Run() = 0;
    virtual ~IThreadFunction() = default;
};

// Runs a thread function at a priority given by a letter: 'O' lowest, 'P' below normal,
// 'Q' normal, 'R' above normal, 'S' time critical; any other letter normal.
class CThread
{
public:
    CThread(IThreadFunction* function, uint32_t priorityLetter, std::string name);
    ~CThread(); // joins
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    void Wait();
    bool IsRunning() const { return fRunning.load(); }
    bool HasRealtimePriority() const { return fRealtime.load(); }

private:
    void Main();

    IThreadFunction* fFunction;
    std::atomic<bool> fRunning{false};
    std::atomic<bool> fRealtime{false};
    uint32_t fPriorityLetter;
    std::string fName;
    std::thread fThread;
};

// Tests can make every request for real-time scheduling fail, as on a system that refuses it.
void SetRealtimeRefusedForTesting(bool refused);

class CPeriodicCallbackThread : private IThreadFunction
{
public:
    using TCallback = void (*)(CPeriodicCallbackThread& thread);

    // Starts at once; the first callback is due immediately.
    CPeriodicCallbackThread(TCallback callback, void* context, uint32_t periodMs);
    ~CPeriodicCallbackThread() override;

    void* GetContext() const { return fContext; }
    // Asks the thread to end and waits for it; returns within one running callback.
    void Stop();
    bool HasRealtimePriority() const;

private:
    void Run() override;

    CStopSignal fStop;
    uint32_t fLastCallTime;
    uint32_t fPeriod;
    void* fContext;
    TCallback fCallback;
    CThread* fThread{nullptr};
};

} // namespace NSTrasko
