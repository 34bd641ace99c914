/*
 * Builds a mutex, an event, a thread wrapper, processor affinity and a millisecond clock on POSIX
 * threads and Linux calls. Timed waits share one helper that turns a duration into a deadline on
 * the monotonic clock. A thread object creates its stop event first, starts the thread on its
 * body, and on destruction signals a running body, joins it and then frees the event. The clock
 * extends a 32-bit tick to 64 bits with two base slots, of which an atomic index names the current
 * one.
 */
#include "base/CEvent.h"
#include "base/CMutex.h"
#include "base/CMutexLock.h"
#include "base/CThread.h"
#include "base/Clock.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cxxabi.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace NSCorvel {

namespace {

[[noreturn]] void ThrowCreateFailure()
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    ThrowException(builder, XCreate(""));
}

[[noreturn]] void ThrowSystemFailure()
{
    CExceptionBodyBuilder builder{CSourceLocation()};
    builder.AttachException(std::exception());
    ThrowException(builder);
}

// Whole seconds are carried over so that tv_nsec stays below 1000000000, as the timed calls
// require: at 500000000 ns, adding 5999 ms makes 1499000000 ns, so the result is 6 s later with
// 499000000 ns. Setting the wall clock doesn't move these deadlines.
timespec MonotonicDeadline(uint32_t milliseconds)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ns = now.tv_nsec + static_cast<int64_t>(milliseconds % 1000) * 1000000;
    now.tv_sec += milliseconds / 1000 + ns / 1000000000;
    now.tv_nsec = ns % 1000000000;
    return now;
}

void UnlockOnCancel(void* mutex) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex)); }

// Owned, or taken over from a thread that ended holding it: both count as owned.
bool Acquired(pthread_mutex_t* mutex, int result)
{
    if (result == 0)
        return true;
    if (result == EOWNERDEAD) {
        // Without this call the next unlock would make the robust mutex unusable for good.
        pthread_mutex_consistent(mutex);
        return true;
    }
    if (result == ETIMEDOUT || result == EBUSY)
        return false;
    ThrowSystemFailure();
}

} // namespace

// ---- CMutex

CMutex::CMutex()
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        ThrowSystemFailure();
    // Recursive: the owner may lock again and then owes one Unlock for each successful lock.
    // Robust: if a thread ends while holding the mutex, the next locker gets EOWNERDEAD instead of
    // waiting for ever.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int result = pthread_mutex_init(&fMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
        ThrowSystemFailure();
}

CMutex::CMutex(bool owned) : CMutex()
{
    if (owned)
        Lock();
}

CMutex::~CMutex() { pthread_mutex_destroy(&fMutex); }

void CMutex::Lock()
{
    // A first bounded wait and then an unbounded one, as callers are promised a return once owned.
    timespec deadline = MonotonicDeadline(5000);
    if (Acquired(&fMutex, pthread_mutex_clocklock(&fMutex, CLOCK_MONOTONIC, &deadline)))
        return;
    if (!Acquired(&fMutex, pthread_mutex_lock(&fMutex)))
        ThrowSystemFailure();
}

bool CMutex::TryLock() { return Acquired(&fMutex, pthread_mutex_trylock(&fMutex)); }

bool CMutex::TimedLock(uint32_t milliseconds)
{
    if (milliseconds == 0)
        return TryLock();
    timespec deadline = MonotonicDeadline(milliseconds);
    return Acquired(&fMutex, pthread_mutex_clocklock(&fMutex, CLOCK_MONOTONIC, &deadline));
}

void CMutex::Unlock()
{
    if (pthread_mutex_unlock(&fMutex) != 0)
        ThrowSystemFailure();
}

// ---- CEvent

CEvent::CEvent()
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // This must be the clock MonotonicDeadline reads; the default would compare TimedWait's
    // deadlines with the wall clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    int result = pthread_cond_init(&fCondition, &attributes);
    pthread_condattr_destroy(&attributes);
    if (result != 0)
        ThrowSystemFailure();
    if (pthread_mutex_init(&fMutex, nullptr) != 0) {
        // The destructor doesn't run for an object whose constructor throws, so the condition is
        // released here.
        pthread_cond_destroy(&fCondition);
        ThrowSystemFailure();
    }
}

CEvent::~CEvent()
{
    pthread_cond_destroy(&fCondition);
    pthread_mutex_destroy(&fMutex);
}

// Leaves a flag, not a count: several calls before a wait release one wait. The flag changes under
// the mutex, so a waiter can't miss it between its test and its sleep.
void CEvent::Set()
{
    pthread_mutex_lock(&fMutex);
    fSignalled = true;
    pthread_cond_signal(&fCondition);
    pthread_mutex_unlock(&fMutex);
}

bool CEvent::TryWait()
{
    pthread_mutex_lock(&fMutex);
    bool was = fSignalled;
    fSignalled = false;
    pthread_mutex_unlock(&fMutex);
    return was;
}

// A thread ended by Terminate while it waits leaves the wait with the event's mutex taken
// again: the cleanup gives it back, so the event stays usable.
void CEvent::Wait()
{
    pthread_mutex_lock(&fMutex);
    pthread_cleanup_push(UnlockOnCancel, &fMutex);
    // Condition waits may return without a signal, and another waiter or TryWait may have taken
    // the flag first, so it is tested again each time.
    while (!fSignalled)
        pthread_cond_wait(&fCondition, &fMutex);
    fSignalled = false;
    pthread_cleanup_pop(1);
}

bool CEvent::TimedWait(uint32_t milliseconds)
{
    timespec deadline = MonotonicDeadline(milliseconds);
    pthread_mutex_lock(&fMutex);
    bool was = false;
    pthread_cleanup_push(UnlockOnCancel, &fMutex);
    int result = 0;
    while (!fSignalled && result != ETIMEDOUT)
        result = pthread_cond_timedwait(&fCondition, &fMutex, &deadline);
    // The flag decides, not the wait's result, so a Set that arrives together with the timeout
    // still counts.
    was = fSignalled;
    fSignalled = false;
    pthread_cleanup_pop(1);
    return was;
}

// ---- CThread

CThread::CThread(NSTrasko::IThreadFunction* body, const char* priority, const char* name)
    : fBody(body), fName(name != nullptr ? name : "")
{
    char letter = priority != nullptr ? priority[0] : 'Q';
    switch (letter) {
    case 'O':
        fNice = 10;
        break;
    case 'P':
        fNice = 5;
        break;
    case 'R':
        fNice = -5;
        break;
    case 'S':
        fRealtime = true;
        fNice = -10;
        break;
    default:
        fNice = 0;
        break;
    }
    try {
        // Made before the thread, which can be running before pthread_create returns.
        fStopEvent = new CEvent();
    } catch (...) {
        ThrowCreateFailure();
    }
    if (pthread_create(&fThread, nullptr, &CThread::Entry, this) != 0) {
        delete fStopEvent;
        fStopEvent = nullptr;
        ThrowCreateFailure();
    }
    fHasThread = true;
}

void* CThread::Entry(void* argument)
{
    auto* self = static_cast<CThread*>(argument);
    // Best effort: without the privilege to raise priority the thread runs at normal priority.
    if (self->fRealtime) {
        sched_param parameters{};
        parameters.sched_priority = sched_get_priority_max(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
    }
    // On Linux the nice value belongs to a single thread, so its kernel thread id is passed. For
    // 'S' this is tried even when real-time scheduling was refused.
    if (self->fNice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), self->fNice);
    self->fRunning = true;
    RunBody(self);
    self->fRunning = false;
    return nullptr;
}

// A cancellation (Terminate) unwinds the thread as an exception that must go on; its object is
// null, so binding the handler's reference to it is exempt from the null check.
__attribute__((no_sanitize("null"))) void CThread::RunBody(CThread* self)
{
    try {
        self->fBody->Run();
    } catch (abi::__forced_unwind&) {
        // The unwinding goes on through Entry and skips its last lines, so the flag is cleared
        // here.
        self->fRunning = false;
        throw;
    } catch (...) {}
}

CThread::~CThread()
{
    if (fHasThread) {
        if (fRunning.load())
            fStopEvent->Set();
        pthread_join(fThread, nullptr);
        fHasThread = false;
    }
    delete fStopEvent;
}

void CThread::Join()
{
    if (fHasThread) {
        pthread_join(fThread, nullptr);
        fHasThread = false;
    }
}

// pthread_cancel only asks: the thread unwinds at its next cancellation point. It stays joinable,
// so Join or the destructor still has to collect it.
void CThread::Terminate()
{
    if (fHasThread)
        pthread_cancel(fThread);
    fRunning = false;
}

bool CThread::SetIdealProcessor(uint32_t processor)
{
    long count = sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 && processor < static_cast<uint32_t>(count);
}

namespace {

bool SetMask(pthread_t thread, uint32_t mask)
{
    if (mask == 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit))
            CPU_SET(bit, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

// Sets the affinity even when the ideal processor was refused, and returns true only if both steps
// worked. A wanted mask is cut to the bits GetProcessProcessorMask reports; if none remain, that
// whole mask is used. With 0x0F reported, 0x1C gives 0x0C, 0x30 gives 0x0F and 0x03 stays. A
// wanted mask of 0 isn't replaced, and SetMask refuses it.
bool Apply(pthread_t thread, const CProcessorAssignment& assignment, CThread* wrapper)
{
    bool result = true;
    if (assignment.GetIdealProcessor() != -1) {
        long count = sysconf(_SC_NPROCESSORS_CONF);
        bool ok = wrapper != nullptr ? wrapper->SetIdealProcessor(static_cast<uint32_t>(assignment.GetIdealProcessor()))
                                     : (count > 0 && assignment.GetIdealProcessor() < count);
        if (!ok)
            result = false;
    }
    uint32_t process = GetProcessProcessorMask();
    uint32_t mask = process;
    if (assignment.HasAffinityMask()) {
        uint32_t wanted = assignment.GetAffinityMask();
        if ((wanted & ~process) != 0)
            mask = (wanted & process) != 0 ? (wanted & process) : process;
        else
            mask = wanted;
    }
    if (!SetMask(thread, mask))
        result = false;
    return result;
}

} // namespace

bool CThread::SetAffinityMask(uint32_t mask) { return fHasThread && SetMask(fThread, mask); }

bool CThread::ApplyProcessorAssignment(const CProcessorAssignment& assignment)
{
    return fHasThread && Apply(fThread, assignment, this);
}

bool ApplyProcessorAssignmentToCurrentThread(const CProcessorAssignment& assignment)
{
    return Apply(pthread_self(), assignment, nullptr);
}

uint32_t GetProcessProcessorMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    uint32_t mask = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (CPU_ISSET(bit, &set))
            mask |= 1u << bit;
    return mask;
}

// ---- Clock

namespace {

constexpr uint32_t kMoveThreshold = 2147483648u;
constexpr uint32_t kMoveDistance = 429496729u;

struct TClockBase
{
    std::atomic<uint32_t> fTicks{0};
    std::atomic<uint64_t> fMilliseconds{0};
};

uint32_t SystemTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    // Wraps to 0 after 2^32 ms, about 49.7 days; GetMilliseconds makes up for it.
    return static_cast<uint32_t>(ms);
}

struct TClockState
{
    TClockState() { Init(); }
    void Init()
    {
        uint32_t t = source.load()();
        for (TClockBase& base : bases) {
            base.fTicks = t;
            base.fMilliseconds = t;
        }
        index = 0;
    }

    std::atomic<NSCorvelDetails::TTickSource> source{&SystemTicks};
    TClockBase bases[2];
    std::atomic<int32_t> index{0};
    CMutexOwner mutex;
};

TClockState& ClockState()
{
    static TClockState state;
    return state;
}

// Made during static initialisation, before anything reads the clock.
[[maybe_unused]] const bool gClockReady = (ClockState(), true);

} // namespace

uint32_t GetTickCount32() { return ClockState().source.load()(); }

// Null brings back the system clock. The slots keep readings of the earlier source until
// InitClock, and the gap between the two would count as elapsed time.
void NSCorvelDetails::SetClockTickSource(TTickSource source)
{
    ClockState().source = source != nullptr ? source : &SystemTicks;
}

void InitClock() { ClockState().Init(); }

// Unsigned subtraction gives the time since the slot's base even across a wrap: from base
// 0xFFFFFFFB to tick 5 is 10 ms. The base has to move before that age itself wraps, which takes a
// call between 2^31 and 2^32 ms after it.
uint64_t GetMilliseconds()
{
    TClockState& state = ClockState();
    uint32_t t = state.source.load()();
    int32_t i = state.index.load();
    uint32_t e = t - state.bases[i].fTicks.load();
    uint64_t m = state.bases[i].fMilliseconds.load();
    uint64_t result = m + e;
    if (e > kMoveThreshold) {
        CMutexTryLock lock(state.mutex);
        // The result is already correct, so a thread that doesn't get the lock just skips the
        // move. The index is compared again because another thread may have moved the base first.
        if (lock.IsLocked() && state.index.load() == i) {
            int32_t j = 1 - i;
            // The base goes 429496729 ms behind t, not onto it: a thread holding a slightly older
            // tick would otherwise subtract to nearly 2^32. At t = 2147483649 from a zero slot,
            // both parts become 1717986920, and adding 429496729 gives the same total.
            state.bases[j].fTicks = t - kMoveDistance;
            state.bases[j].fMilliseconds = m + e - kMoveDistance;
            // Stored last, so readers meet the new slot only when it is filled; those still on
            // slot i find it untouched.
            state.index = j;
        }
    }
    return result;
}

// Keeps the low 32 bits of the distance and adds the sign: 1000 and 400 give 600, swapped -600,
// and a distance of 2^32 + 5 gives 5.
int64_t ClockDifference(uint64_t a, uint64_t b)
{
    if (a >= b)
        return static_cast<int64_t>((a - b) & 0xFFFFFFFFu);
    return -static_cast<int64_t>((b - a) & 0xFFFFFFFFu);
}

int64_t ClockTicksToNanoseconds(int64_t milliseconds)
{
    return static_cast<int64_t>(std::trunc(static_cast<double>(milliseconds) * 1000000.0));
}

int64_t NanosecondsToClockTicks(int64_t nanoseconds)
{
    return static_cast<int64_t>(std::trunc(static_cast<double>(nanoseconds) * 0.000001));
}

void SetClockBaseTicks(uint32_t first, uint32_t second)
{
    ClockState().bases[0].fTicks = first;
    ClockState().bases[1].fTicks = second;
}

void SleepMilliseconds(int64_t milliseconds)
{
    uint32_t ms = milliseconds < 1 ? 1 : static_cast<uint32_t>(milliseconds);
    timespec duration{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // After a signal nanosleep leaves the time still to go in duration, so the loop sleeps the
    // rest and not the full time again.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR) {}
}

} // namespace NSCorvel
