/*
 * Exercises the mutex, event, thread, atomic and clock wrappers, using second threads where
 * ownership or waiting matters. Atomic flags hand control between the threads, so a check runs
 * only once the other side has reached a known point. Measured waits are compared with lower
 * bounds, so a slow machine does not fail them. The exception storage and the clock's tick source
 * are process-wide settings; a test that replaces one sets it back before it ends.
 */
#include "StorageFixture.h"

#include "base/CAtomicInt32.h"
#include "base/CEvent.h"
#include "base/CMutex.h"
#include "base/CMutexLock.h"
#include "base/CThread.h"
#include "base/Clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace NSCorvel;

// Two locks need two unlocks: after the first unlock the mutex must still refuse others. The
// attempts come from other threads because the owner itself would always get in.
TEST(Mutex, ReentrantForItsOwner)
{
    CMutexOwner mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    bool otherGot = true;
    std::thread([&] { otherGot = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    mutex.Unlock();
    std::thread([&] {
        otherGot = mutex.TryLock();
        // The thread that took the mutex has to release it, or it would end while still owning it.
        if (otherGot)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

// The thread ends while holding both mutexes. The next taker must become the owner instead of
// being refused or blocked forever, which is tried once with TryLock and once with Lock.
TEST(Mutex, AbandonedMutexCountsAsOwned)
{
    CMutexOwner first, second;
    std::thread([&] {
        first.Lock();
        second.Lock();
    }).join();
    EXPECT_TRUE(first.TryLock());
    first.Unlock();
    second.Lock();
    second.Unlock();
}

TEST(Mutex, GuardsReleaseOnlyWhatTheyTook)
{
    CMutexOwner mutex;
    // 0 is the start, 1 means the holder has the mutex, 2 lets it go. All the refused attempts
    // happen between 1 and 2.
    std::atomic<int> phase{0};
    std::thread holder([&] {
        CMutexLock lock(mutex);
        phase = 1;
        while (phase != 2)
            std::this_thread::yield();
    });
    while (phase != 1)
        std::this_thread::yield();
    {
        CMutexTryLock tryLock(mutex);
        EXPECT_FALSE(tryLock.IsLocked());
        CMutexTimedLock zero(mutex, 0);
        EXPECT_FALSE(zero.IsLocked());
        uint64_t start = GetMilliseconds();
        CMutexTimedLock timed(mutex, 50);
        EXPECT_FALSE(timed.IsLocked());
        // Five milliseconds less than the timeout, as slack for the clock's whole-millisecond
        // steps.
        EXPECT_GE(GetMilliseconds() - start, 45u);
    }
    phase = 2;
    holder.join();
    CMutexTryLock after(mutex);
    EXPECT_TRUE(after.IsLocked());
}

TEST(Mutex, UnlockByANonOwnerFails)
{
    std::unique_ptr<IExceptionBodyStorage> storage(CreateBuiltInBasicExceptionBodyStorage());
    SetExceptionBodyStorage(storage.get());
    CMutex mutex;
    EXPECT_THROW(mutex.Unlock(), std::exception);
    // Detached before the storage is freed at the end of the test. The handles must all be given
    // back by then, since the exception has already been caught and destroyed.
    SetExceptionBodyStorage(nullptr);
    EXPECT_TRUE(storage->GetHandles().empty());
}

TEST(Event, AutoResetAndTimedWaits)
{
    CEventOwner event;
    EXPECT_FALSE(event.TryWait());
    EXPECT_FALSE(event.TimedWait(10));
    event.Set();
    EXPECT_TRUE(event.TryWait());
    // A successful wait uses up the signal, so a second attempt right after it finds none.
    EXPECT_FALSE(event.TryWait());
    std::thread setter([&] {
        // The delay makes it likely that Wait is already blocking when the signal comes. The other
        // order passes too, because a signal stays until a wait takes it.
        SleepMilliseconds(5);
        event.Set();
    });
    event.Wait();
    setter.join();
}

namespace {
struct CCountingBody : NSTrasko::IThreadFunction
{
    void Run() override
    {
        ++fRuns;
        // An exception leaving a thread's outermost function would end the program, so the thread
        // wrapper has to catch it.
        throw std::runtime_error("escapes Run");
    }
    std::atomic<int> fRuns{0};
};
} // namespace

TEST(Thread, RunsTheBodyAndSwallowsItsException)
{
    CCountingBody body;
    for (const char* priority : {"S", "A", "O"}) {
        CThreadOwner thread(&body, priority, "worker");
        thread.Join();
        EXPECT_FALSE(thread.IsRunning());
    }
    EXPECT_EQ(body.fRuns, 3);
}

namespace {
// Waits on a shared event until it is ended from outside.
struct CWaitingBody : NSTrasko::IThreadFunction
{
    CWaitingBody(CEvent& event, bool timed) : fEvent(event), fTimed(timed) {}
    void Run() override
    {
        // Says only that the body has started; the wait itself may begin a moment later.
        fWaiting = true;
        for (;;) {
            if (fTimed)
                fEvent.TimedWait(60000);
            else
                fEvent.Wait();
        }
    }
    CEvent& fEvent;
    bool fTimed;
    std::atomic<bool> fWaiting{false};
};
} // namespace

TEST(Thread, TerminateEndsAWaitingThreadAndLeavesItsEventUsable)
{
    for (bool timed : {false, true}) {
        // Shared, because the checking thread below may be detached and then still use the event
        // after this round is over.
        auto event = std::make_shared<CEvent>();
        CWaitingBody body(*event, timed);
        {
            CThreadOwner thread(&body, "Q", "waiter");
            while (!body.fWaiting)
                std::this_thread::yield();
            thread.Terminate();
            EXPECT_FALSE(thread.IsRunning());
            thread.Join();
        }
        // Another thread must still be able to use the event the ended thread waited on.
        auto doneFlag = std::make_shared<std::atomic<bool>>(false);
        std::thread user([event, doneFlag] {
            event->Set();
            *doneFlag = event->TryWait();
        });
        // Up to 1000 pauses of 10 ms, so about ten seconds before the event counts as stuck.
        for (int i = 0; i < 1000 && !*doneFlag; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!*doneFlag) {
            // Joining a stuck thread would hang the whole run. Its captured shared pointers keep
            // the event and the flag alive.
            user.detach();
            ADD_FAILURE() << (timed ? "timed wait" : "wait") << " left the event's mutex taken";
            continue;
        }
        user.join();
    }
}

TEST(Thread, ProcessorAssignmentKeepsInsideTheProcessMask)
{
    uint32_t process = GetProcessProcessorMask();
    ASSERT_NE(process, 0u);
    // Adding one to the complement gives the two's complement negative, so the AND keeps the
    // lowest set bit: 1100 becomes 0100.
    uint32_t lowest = process & (~process + 1);
    EXPECT_TRUE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment(-1, lowest)));
    EXPECT_TRUE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment(-1, ~process | lowest)));
    EXPECT_TRUE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment()));
    // A mask wholly outside the process's own is accepted too. With all 32 bits in the process
    // mask there is no such mask to try.
    if (process != 0xFFFFFFFFu) {
        EXPECT_TRUE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment(-1, ~process)));
    }
    EXPECT_FALSE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment(-1, 0))) << "an empty mask is refused";
    // Comes last so that the test thread gets all its processors back.
    EXPECT_TRUE(ApplyProcessorAssignmentToCurrentThread(CProcessorAssignment(-1, process)));
    EXPECT_TRUE(CProcessorAssignment(1, 3) == CProcessorAssignment(1, 3));
    EXPECT_FALSE(CProcessorAssignment(1) == CProcessorAssignment(1, 0xFFFFFFFF));
}

TEST(Atomic, FetchAddAndCompareExchange)
{
    CAtomicInt32 value(5);
    EXPECT_EQ(value.FetchAdd(3), 5);
    // The value is 8 by now, so comparing with 5 fails and must leave it alone; the next exchange
    // relies on finding 8.
    EXPECT_FALSE(value.CompareExchange(5, 1));
    EXPECT_TRUE(value.CompareExchange(8, 1));
    EXPECT_EQ(value.Load(), 1);
}

namespace {
std::atomic<uint32_t> gFakeTicks{0};
uint32_t FakeTicks() { return gFakeTicks.load(); }
} // namespace

TEST(Clock, CountsUpwardAcrossTheTickWrap)
{
    // Starts 1000 ticks below the 32-bit maximum, so the steps of 97 pass the wrap at the
    // eleventh, after 1067 ticks.
    gFakeTicks = 0xFFFFFFFFu - 1000;
    NSCorvelDetails::SetClockTickSource(&FakeTicks);
    // Has to follow the change of source, so that the clock takes its base from the fake ticks.
    InitClock();
    uint64_t start = GetMilliseconds();
    EXPECT_EQ(start, 0xFFFFFFFFu - 1000);
    uint64_t previous = start;
    for (int step = 0; step < 100; ++step) {
        gFakeTicks += 97;
        uint64_t now = GetMilliseconds();
        EXPECT_EQ(now, previous + 97);
        previous = now;
    }
    EXPECT_GT(previous, 0xFFFFFFFFull);

    // Just past 2^31 the base moves, and the answer is the one it would have been.
    gFakeTicks += 2147483649u - 9700;
    uint64_t moved = GetMilliseconds();
    EXPECT_EQ(moved, start + 2147483649u);
    gFakeTicks += 5;
    EXPECT_EQ(GetMilliseconds(), moved + 5);
    // Further across several wraps without a jump.
    for (int lap = 0; lap < 6; ++lap) {
        // Each lap stays below 2^32 ticks, since a full turn between two readings could not be
        // noticed. Six laps add 9,000,000,000, which crosses the wrap twice.
        gFakeTicks += 1500000000u;
        uint64_t now = GetMilliseconds();
        EXPECT_EQ(now, moved + 5 + 1500000000ull * (lap + 1));
    }
    NSCorvelDetails::SetClockTickSource(nullptr);
    // The base still belongs to the fake ticks and must be taken anew.
    InitClock();
}

TEST(Clock, DifferencesAndConversions)
{
    EXPECT_EQ(ClockDifference(5, 10), -5);
    // Only the low 32 bits of the difference count, read as a signed number: 2^32 + 7 gives 7.
    EXPECT_EQ(ClockDifference((1ull << 32) + 7, 0), 7);
    EXPECT_EQ(ClockTicksToNanoseconds(3), 3000000);
    EXPECT_EQ(NanosecondsToClockTicks(2999999), 2);
    uint64_t start = GetMilliseconds();
    SleepMilliseconds(-3);
    SleepMilliseconds(0);
    // Zero and negative times are not skipped altogether: the two calls together must take at
    // least a millisecond.
    EXPECT_GE(GetMilliseconds(), start + 1);
}

TEST(Mutex, LockOutlastsItsFirstBoundedWait)
{
    CMutexOwner mutex;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        CMutexLock lock(mutex);
        held = true;
        // Longer than five seconds, with 300 ms to spare for the time between the flag and the
        // start of the measurement.
        SleepMilliseconds(5300);
    });
    while (!held)
        std::this_thread::yield();
    uint64_t start = GetMilliseconds();
    {
        CMutexLock lock(mutex);
        EXPECT_GE(GetMilliseconds() - start, 5000u);
    }
    holder.join();
}
