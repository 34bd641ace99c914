/*
 * Runs a callback at a fixed period on its own thread and ends that thread promptly on request.
 * Constructing the periodic object starts a CThread, whose Main sets its own priority and then
 * enters Run, which alternates between calling back and sleeping on the stop signal. Stop raises
 * the signal and then joins by deleting the CThread, so the callback's context must stay valid
 * until Stop returns.
 */
#include "libs/ljudra/PeriodicCallbackThread.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SoundDriver.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>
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
    // On Linux, where the lowest FIFO priority is 1, this asks for 21 for 'S' and 6 for 'R'.
    param.sched_priority = letter == 'S' ? low + 20 : low + 5;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace

bool CTimedLock::try_lock_for(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Tries before it looks at the clock, so a limit of 0 still makes one attempt.
    while (!fMutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

CStopSignal::CStopSignal()
{
    if (sem_init(&fWake, 0, 0) != 0) {
        NSLjudra2::ThrowAudioDriverRuntimeError();
    }
}

CStopSignal::~CStopSignal() { sem_destroy(&fWake); }

void CStopSignal::Reset()
{
    fStopped.store(false, std::memory_order_release);
    while (sem_trywait(&fWake) == 0) {}
}

void CStopSignal::Stop()
{
    // The flag goes first: a waiter woken by the post rechecks it, and would otherwise sleep on
    // until its deadline.
    fStopped.store(true, std::memory_order_release);
    sem_post(&fWake);
}

bool CStopSignal::WaitFor(uint32_t ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t ns = deadline.tv_nsec + static_cast<int64_t>(ms % 1000) * 1000000;
    // Carries full seconds out of the nanoseconds: at tv_nsec 700000000 and ms 1500, ns is
    // 1200000000, so tv_sec grows by 2 and tv_nsec becomes 200000000.
    deadline.tv_sec += static_cast<time_t>(ms / 1000 + ns / 1000000000);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000);
    while (!IsStopped()) {
        // The deadline is absolute, so going round again after a signal or a leftover post does
        // not lengthen the wait.
        if (sem_clockwait(&fWake, CLOCK_MONOTONIC, &deadline) != 0 && errno != EINTR) {
            break; // the time is up
        }
    }
    return IsStopped();
}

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
    // Comes last because the new thread reads the other fields at once.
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
    fStop.Stop();
    delete fThread;
    fThread = nullptr;
}

// Takes no lock between ticks: the owner's thread may hold its own locks for long.
void CPeriodicCallbackThread::Run()
{
    while (!fStop.IsStopped()) {
        const uint32_t now = GetMilliseconds();
        // The signed difference survives the wrap of the 32-bit clock: last call 4294967290,
        // period 10 and now 2 give 4 - 2, a wait of 2 ms.
        const auto wait = static_cast<int32_t>(fLastCallTime + fPeriod - now);
        if (wait <= 0) {
            // Late calls do not catch up: the schedule restarts from this call.
            fLastCallTime = now;
            fCallback(*this);
            continue;
        }
        fStop.WaitFor(static_cast<uint32_t>(wait));
    }
}

} // namespace NSTrasko
