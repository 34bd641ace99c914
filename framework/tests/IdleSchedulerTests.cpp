// The idle scheduler on a test clock: buckets, delays, the restartable walk, suspension and the
// re-entrance guard of the member-function client.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/IdleScheduler.h"
#include "framework/tests/FakeProgramServices.h"

using NSTrasko::CIdleClient;
using NSTrasko::CIdleScheduler;
using NSTrasko::CIdleSuspender;
using NSTrasko::IIdleable;

namespace {

// A client that logs its calls and runs an optional action inside them.
class CProbe : public IIdleable
{
public:
    // The log is held by reference and shared between probes, so the order of its entries is the
    // order of the calls.
    CProbe(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {}
    void OnIdle() override
    {
        // Logged before the action runs, so a call whose action throws still appears in the log.
        fLog.push_back(fName);
        if (fAction)
            fAction();
    }
    std::string fName;
    std::vector<std::string>& fLog;
    std::function<void()> fAction;
};

// Each test starts from a scheduler without clients, on a clock far from zero.
class IdleScheduler : public ::testing::Test
{
protected:
    // The scheduler is one instance for the whole process, so the state is cleared before a test
    // as well as after it.
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        for (auto* bucket : Buckets()) {
            // Empties the buckets directly, which also removes clients a test left registered, as
            // the last test does with its probe.
            bucket->fClients.clear();
            // With the test clock at 1000000 and the longest interval at 10000, a last run of 0
            // makes every bucket due at the first pass.
            bucket->fLastRun = 0;
        }
        CIdleScheduler& scheduler = CIdleScheduler::GetInstance();
        while (scheduler.IsSuspended())
            scheduler.Resume();
    }
    static std::vector<NSTrasko::TIdleBucket*> Buckets()
    {
        // Codes 20 to 29 map to the ten buckets 0 to 9, so this reaches each bucket once.
        std::vector<NSTrasko::TIdleBucket*> buckets;
        for (uint32_t code = 20; code <= 29; ++code)
            buckets.push_back(&CIdleScheduler::GetInstance().GetBucket(code));
        return buckets;
    }
    void Run(int64_t now) { CIdleScheduler::GetInstance().RunDueClients(now); }

    CIdleScheduler& fScheduler = CIdleScheduler::GetInstance();
    NSTestSupport::CFakeProgramServices fServices;
    std::vector<std::string> fLog;
    int64_t fClock{1000000};
};

// A code from 20 to 29 selects bucket code - 20, and other codes fall back to bucket 0. The delay
// is the interval of the shortest bucket with a client, or 60000 when there is none.
TEST_F(IdleScheduler, CodesMapToBucketsAndTheShortestOccupiedBucketSetsTheDelay)
{
    struct Case
    {
        uint32_t code;
        uint32_t bucket;
        int64_t delay;
    };
    const Case cases[] = {{20, 0, 0},    {0, 0, 0},      {30, 0, 0},        {21, 1, 10},  {22, 2, 20},
                          {23, 3, 50},   {24, 4, 100},   {25, 5, 200},      {26, 6, 500}, {27, 7, 1000},
                          {28, 8, 2000}, {29, 9, 10000}, {0xFFFFFFFF, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CIdleScheduler::GetBucketIndex(c.code), c.bucket) << c.code;
        EXPECT_EQ(fScheduler.GetNextDelay(), 60000);
        CProbe probe("p", fLog);
        fScheduler.Register(&probe, c.code);
        EXPECT_EQ(fScheduler.GetNextDelay(), c.delay) << c.code;
        fScheduler.Unregister(&probe);
    }
    CProbe slow("slow", fLog), fast("fast", fLog);
    fScheduler.Register(&slow, 29);
    fScheduler.Register(&fast, 23);
    EXPECT_EQ(fScheduler.GetNextDelay(), 50);
    // Each Register sends one notice and Unregister sends none: 13 cases plus slow and fast make
    // 15.
    EXPECT_EQ(fServices.GetScheduleChangeCount(), static_cast<int>(std::size(cases)) + 2);
    fScheduler.Unregister(&fast);
    fScheduler.Unregister(&slow);
}

TEST_F(IdleScheduler, ABucketRunsAtTheFirstCallThenWhenItsIntervalHasPassed)
{
    // Without clients a pass only moves the buckets' run times.
    Run(fClock);
    for (auto* bucket : Buckets())
        EXPECT_EQ(bucket->fLastRun, fClock);

    CProbe every200("200", fLog), everyCall("0", fLog);
    fScheduler.Register(&every200, 25);
    fScheduler.Register(&everyCall, 20);
    // The empty pass above set the last run to fClock, so the bucket would not be due at that time
    // again. Setting it back to 0 makes it due.
    fScheduler.GetBucket(25).fLastRun = 0;
    Run(fClock);
    // Buckets run from the shortest interval upward, so "0" comes first although it was registered
    // second.
    EXPECT_EQ(fLog, (std::vector<std::string>{"0", "200"}));
    EXPECT_EQ(fScheduler.GetNextDelay(), 0);
    fScheduler.Unregister(&everyCall);
    EXPECT_EQ(fScheduler.GetNextDelay(), 200); // the interval, not the time left
    fLog.clear();
    // The last run was at fClock. The call at +199 is 1 ms early and +200 runs; the interval then
    // counts from +200, so +350 and +399 are early and +400 runs.
    for (int64_t t : {fClock + 1, fClock + 199, fClock + 200, fClock + 350, fClock + 399, fClock + 400})
        Run(t);
    EXPECT_EQ(fLog, (std::vector<std::string>{"200", "200"})); // at +200 and +400
    fScheduler.Unregister(&every200);
}

// Clients may change the bucket while it is being walked. One that is removed before its turn must
// not be called, and one that is added to the bucket must still run in the same pass.
TEST_F(IdleScheduler, TheWalkSurvivesClientsThatChangeTheirBucket)
{
    CProbe a("a", fLog), b("b", fLog), c("c", fLog), added("added", fLog);
    // a unregisters itself and c; b registers a new client in the same due bucket.
    a.fAction = [&] {
        fScheduler.Unregister(&a);
        fScheduler.Unregister(&c);
    };
    b.fAction = [&] { fScheduler.Register(&added, 24); };
    for (CProbe* p : {&a, &b, &c})
        fScheduler.Register(p, 24);
    Run(fClock);
    EXPECT_EQ(fLog, (std::vector<std::string>{"a", "b", "added"}));

    // Registered twice: called once per pass, still called after one Unregister.
    fLog.clear();
    fScheduler.Unregister(&b);
    fScheduler.Unregister(&added);
    fScheduler.Register(&c, 24);
    // The bucket keeps both registrations but calls the client once per pass, so it takes two
    // Unregister calls to stop it.
    fScheduler.Register(&c, 24);
    Run(fClock + 100);
    EXPECT_EQ(fLog, (std::vector<std::string>{"c"}));
    fScheduler.Unregister(&c);
    Run(fClock + 200);
    EXPECT_EQ(fLog, (std::vector<std::string>{"c", "c"}));
    fScheduler.Unregister(&c);
    Run(fClock + 300);
    EXPECT_EQ(fLog.size(), 2u);
}

// Suspension is counted: when inner ends, outer still holds the scheduler, so the pass at +10 runs
// nothing.
TEST_F(IdleScheduler, NothingRunsWhileSuspendedButTheDelayIsStillAnswered)
{
    CProbe probe("p", fLog);
    fScheduler.Register(&probe, 21);
    {
        CIdleSuspender outer;
        {
            CIdleSuspender inner;
            Run(fClock);
        }
        Run(fClock + 10);
        EXPECT_EQ(fScheduler.GetNextDelay(), 10);
    }
    EXPECT_TRUE(fLog.empty());
    Run(fClock + 20);
    EXPECT_EQ(fLog.size(), 1u);
    // An unmatched Resume also stops every client until a Suspend balances it.
    fScheduler.Resume();
    Run(fClock + 30);
    EXPECT_EQ(fLog.size(), 1u);
    fScheduler.Suspend();
    Run(fClock + 40);
    EXPECT_EQ(fLog.size(), 2u);
    fScheduler.Unregister(&probe);
}

// An exception from a client leaves the pass at once, so later buckets are not reached. The
// failing bucket's run time is not moved to the current time, and its client stays registered.
TEST_F(IdleScheduler, AnExceptionEndsThePassAndLeavesItsBucketDue)
{
    CProbe failing("20ms", fLog), later("50ms", fLog);
    failing.fAction = [] { throw std::runtime_error("client"); };
    fScheduler.Register(&failing, 22);
    fScheduler.Register(&later, 23);
    EXPECT_THROW(Run(fClock), std::runtime_error);
    EXPECT_EQ(fLog, (std::vector<std::string>{"20ms"}));
    EXPECT_NE(fScheduler.GetBucket(22).fLastRun, fClock);
    failing.fAction = nullptr;
    Run(fClock + 1); // the 20 ms bucket is due again at once; the 50 ms one runs now
    EXPECT_EQ(fLog, (std::vector<std::string>{"20ms", "20ms", "50ms"}));
    fScheduler.Unregister(&failing);
    fScheduler.Unregister(&later);
}

// Supplies the member function that CIdleClient calls. The optional fPump runs inside the call,
// which lets a test start another pass or destroy the client from there.
class CTarget
{
public:
    void Tick()
    {
        ++fCalls;
        if (fPump)
            fPump();
    }
    int fCalls{0};
    std::function<void()> fPump;
};

TEST_F(IdleScheduler, AMemberClientIsNotReenteredUnlessNestingIsAllowed)
{
    for (bool nested : {false, true}) {
        CTarget target;
        // The constructor registers the client and the destructor removes it. It is declared after
        // the target and so is destroyed before it.
        CIdleClient<CTarget> client(20, &target, &CTarget::Tick, nested);
        int depth = 0;
        // The method pumps events, which reach the idle entry again.
        target.fPump = [&] {
            // Stops the recursion when nesting is allowed: calls one and two start another pass
            // and call three does not. Bucket 20 has interval 0, so each pass at the same clock
            // value is due.
            if (++depth < 3)
                Run(fClock);
        };
        Run(fClock);
        EXPECT_EQ(target.fCalls, nested ? 3 : 1) << nested;
        target.fPump = nullptr;
        Run(fClock);
        // One more call in both modes shows that the guard is released once the outer call
        // returns.
        EXPECT_EQ(target.fCalls, nested ? 4 : 2) << nested;
    }
    EXPECT_EQ(fScheduler.GetNextDelay(), 60000); // both clients left with their destructors
}

TEST_F(IdleScheduler, AMemberClientMayDestroyItselfOrFailToRegister)
{
    CTarget target;
    auto client = std::make_unique<CIdleClient<CTarget>>(24, &target, &CTarget::Tick);
    // Destroys the client from inside its own call. Neither the client nor the scheduler's walk
    // may touch it after the method returns. The function object itself lives in the target and
    // survives.
    target.fPump = [&] { client.reset(); };
    Run(fClock);
    EXPECT_EQ(target.fCalls, 1);
    EXPECT_TRUE(fScheduler.GetBucket(24).fClients.empty());

    fServices.SetScheduleChangeFailure([] { throw std::runtime_error("library"); });
    // When a constructor throws, the object's destructor does not run. The constructor therefore
    // has to take the client out of the bucket itself, or a dangling entry would remain.
    EXPECT_THROW(CIdleClient<CTarget>(24, &target, &CTarget::Tick), std::runtime_error);
    EXPECT_TRUE(fScheduler.GetBucket(24).fClients.empty());
    // A plain client stays registered when the notice fails.
    CProbe probe("p", fLog);
    // Register adds the client before it sends the notice, so the exception comes too late to
    // prevent the registration.
    EXPECT_THROW(fScheduler.Register(&probe, 24), std::runtime_error);
    EXPECT_EQ(fScheduler.GetBucket(24).fClients.size(), 1u);
}

} // namespace
