// A thread that runs a callback every N milliseconds at the best priority the system grants:
// it asks for real-time scheduling and, when that is refused, keeps running at normal
// priority. Used by the null driver and by the silent fallback of the open-driver handle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace NSTrasko {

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

    std::mutex fStopLock;
    std::condition_variable fStopSignal;
    bool fStopRequested{false};
    uint32_t fLastCallTime;
    uint32_t fPeriod;
    void* fContext;
    TCallback fCallback;
    CThread* fThread{nullptr};
};

} // namespace NSTrasko
