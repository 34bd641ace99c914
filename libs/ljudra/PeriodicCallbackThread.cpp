#include "libs/ljudra/PeriodicCallbackThread.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SoundDriver.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>

namespace NSTrasko {

namespace {

std::atomic<bool> gRealtimeRefused{false};

// Best effort: a refusal (no privilege, no real-time budget) leaves the thread at normal
// priority instead of failing it.
bool ApplyPriority(uint32_t letter)
{
    if (letter != 'S' && letter != 'R') {
        return false;
    }
    if (gRealtimeRefused.load()) {
        return false;
    }
    sched_param param{};
    const int low = sched_get_priority_min(SCHED_FIFO);
    param.sched_priority = letter == 'S' ? low + 20 : low + 5;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace

void SetRealtimeRefusedForTesting(bool refused) { gRealtimeRefused = refused; }

CThread::CThread(IThreadFunction* function, uint32_t priorityLetter, std::string name)
    : fFunction(function), fPriorityLetter(priorityLetter), fName(std::move(name))
{
    try {
        fThread = std::thread([this] { Main(); });
    } catch (const std::exception&) {
        NSLjudra2::ThrowAudioDriverRuntimeError();
    }
}

CThread::~CThread() { Wait(); }

void CThread::Wait()
{
    if (fThread.joinable()) {
        fThread.join();
    }
}

void CThread::Main()
{
    fRealtime = ApplyPriority(fPriorityLetter);
    fRunning = true;
    try {
        fFunction->Run();
    } catch (...) {
        // A thread's work that fails ends quietly; its owner notices through its own state.
    }
    fRunning = false;
}

CPeriodicCallbackThread::CPeriodicCallbackThread(TCallback callback, void* context, uint32_t periodMs)
    : fLastCallTime(GetMilliseconds() - periodMs), fPeriod(periodMs), fContext(context), fCallback(callback)
{
    fThread = new CThread(this, 'S', "CPeriodicCallbackThread");
}

CPeriodicCallbackThread::~CPeriodicCallbackThread() { Stop(); }

bool CPeriodicCallbackThread::HasRealtimePriority() const
{
    return fThread != nullptr && fThread->HasRealtimePriority();
}

void CPeriodicCallbackThread::Stop()
{
    if (fThread == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fStopLock);
        fStopRequested = true;
    }
    fStopSignal.notify_all();
    delete fThread;
    fThread = nullptr;
}

void CPeriodicCallbackThread::Run()
{
    std::unique_lock<std::mutex> lock(fStopLock);
    while (!fStopRequested) {
        const uint32_t now = GetMilliseconds();
        const auto wait = static_cast<int32_t>(fLastCallTime + fPeriod - now);
        if (wait <= 0) {
            // Late calls do not catch up: the schedule restarts from this call.
            fLastCallTime = now;
            lock.unlock();
            fCallback(*this);
            lock.lock();
            continue;
        }
        fStopSignal.wait_for(lock, std::chrono::milliseconds(wait), [this] { return fStopRequested; });
    }
}

} // namespace NSTrasko
