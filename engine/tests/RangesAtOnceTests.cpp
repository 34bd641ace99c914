#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "base/CExceptionBodyBuilder.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/IExceptionBodyStorage.h"
#include "engine/RangesAtOnce.h"
#include "framework/tests/FakeLengthyOperationUI.h"

namespace {

using namespace std::chrono_literals;

std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& caught) {
        return caught.what();
    }
    return "no exception";
}

// Waits, with a bound that only a fault reaches, until `done` answers true (a worker has taken up
// its range, say).
template <typename TDone>
void WaitFor(TDone done)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
}

TEST(RangesAtOnce, RangesCoverTheCountOnTheGrain)
{
    struct Case
    {
        int64_t count;
        int32_t ranges;
        int64_t grain;
    };
    for (const Case& c :
         {Case{0, 1, 64}, Case{100, 3, 1}, Case{26107200, 8, 32768}, Case{5000, 8, 4096}, Case{1 << 20, 7, 4096}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(NSEngine::RangeStart(c.count, c.ranges, 0, c.grain), 0);
        EXPECT_EQ(NSEngine::RangeStart(c.count, c.ranges, c.ranges, c.grain), c.count);
        for (int32_t range = 1; range < c.ranges; ++range) {
            const int64_t start = NSEngine::RangeStart(c.count, c.ranges, range, c.grain);
            EXPECT_EQ(start % c.grain, 0);
            EXPECT_LE(NSEngine::RangeStart(c.count, c.ranges, range - 1, c.grain), start);
        }
    }
    EXPECT_EQ(NSEngine::CountRangesAtOnce(10, 100), 1);
    EXPECT_LE(NSEngine::CountRangesAtOnce(int64_t{1} << 40, 1), NSEngine::kMostRangesAtOnce);
}

TEST(RangesAtOnce, EveryRangeRunsOnceTheFirstOnTheCallerAlsoNestedAndFromSeveralCallers)
{
    auto check = [](int32_t ranges) {
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(ranges));
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> firstHere{false};
        NSEngine::DoRangesAtOnce(ranges, [&](int32_t range) {
            if (range == 0)
                firstHere = std::this_thread::get_id() == caller;
            ++runs[static_cast<size_t>(range)];
            if (range == ranges - 1) {
                // A range may cut its own work into ranges.
                std::atomic<int32_t> inner{0};
                NSEngine::DoRangesAtOnce(3, [&](int32_t) { ++inner; });
                EXPECT_EQ(inner, 3);
            }
        });
        EXPECT_TRUE(firstHere);
        for (const auto& count : runs)
            EXPECT_EQ(count, 1);
    };
    for (int32_t ranges : {1, 2, 8, 21})
        check(ranges);
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] { check(13); });
    for (std::thread& t : callers)
        t.join();
}

TEST(RangesAtOnce, TheLowestFailureIsRethrownOnceAllRangesEnded)
{
    std::atomic<int32_t> ended{0};
    EXPECT_EQ(MessageOf([&] {
                  NSEngine::DoRangesAtOnce(6, [&](int32_t range) {
                      std::this_thread::sleep_for(range == 5 ? 50ms : 0ms);
                      ++ended;
                      if (range == 4 || range == 2)
                          throw std::runtime_error("range " + std::to_string(range));
                  });
              }),
              "range 2");
    EXPECT_EQ(ended, 6);

    // A failure while waiting counts as the caller's own, before the others'.
    std::atomic<bool> calledBack{false};
    std::atomic<int32_t> started{0};
    EXPECT_EQ(MessageOf([&] {
                  NSEngine::DoRangesAtOnce(
                      3,
                      [&](int32_t range) {
                          ++started;
                          if (range == 0) {
                              WaitFor([&] { return started == 3; });
                              return;
                          }
                          for (int i = 0; i < 500 && !calledBack; ++i)
                              std::this_thread::sleep_for(2ms);
                          throw std::runtime_error("range " + std::to_string(range));
                      },
                      [&] {
                          calledBack = true;
                          throw std::runtime_error("stopped");
                      });
              }),
              "stopped");
}

// A failure that counts its live copies.
struct XCountedFailure : std::runtime_error
{
    static inline std::atomic<int32_t> sLive{0};
    XCountedFailure() : std::runtime_error("counted") { ++sLive; }
    XCountedFailure(const XCountedFailure& other) : std::runtime_error(other) { ++sLive; }
    ~XCountedFailure() override { --sLive; }
};

// Once the call returned, nothing of it lives on in the workers: a failure kept there would be
// destroyed later on another thread, after the caller tore down what it was made of.

// Every worker busy: the offers of a later call wait unclaimed, and are taken back before it returns.
TEST(RangesAtOnce, OffersNoWorkerTookUpAreTakenBackBeforeTheCallReturns)
{
    std::atomic<bool> release{false};
    std::atomic<int32_t> held{0};
    std::thread holder([&] {
        NSEngine::DoRangesAtOnce(NSEngine::kMostRangesAtOnce, [&](int32_t range) {
            ++held;
            if (range == 0)
                WaitFor([&] { return held == NSEngine::kMostRangesAtOnce; });
            else
                WaitFor([&] { return release.load(); });
        });
    });
    WaitFor([&] { return held == NSEngine::kMostRangesAtOnce; });
    ASSERT_EQ(NSEngine::CountWaitingRangeOffers(), 0);
    try {
        NSEngine::DoRangesAtOnce(NSEngine::kMostRangesAtOnce, [](int32_t) { throw XCountedFailure(); });
        ADD_FAILURE() << "no failure";
    } catch (const XCountedFailure&) {}
    EXPECT_EQ(NSEngine::CountWaitingRangeOffers(), 0);
    EXPECT_EQ(XCountedFailure::sLive, 0);
    release = true;
    holder.join();
}

// A worker that took up an offer holds the call a moment after its last range ended: by then the
// caller may have returned, and the call must hold no failure. The worker is kept at that moment.
std::atomic<bool> gKeepLettingGo{false};
std::atomic<int32_t> gKeptLettingGo{0};

void KeepLettingGo()
{
    if (!gKeepLettingGo)
        return;
    ++gKeptLettingGo;
    WaitFor([] { return !gKeepLettingGo; });
    --gKeptLettingGo;
}

TEST(RangesAtOnce, AWorkerStillHoldingTheCallHoldsNoFailureOnceItReturned)
{
    gKeepLettingGo = true;
    NSEngine::SetRangeWorkerLettingGoHook(&KeepLettingGo);
    std::atomic<bool> onWorker{false};
    try {
        NSEngine::DoRangesAtOnce(2, [&](int32_t range) {
            if (range == 1)
                onWorker = true;
            else
                WaitFor([&] { return onWorker.load(); }); // range 1 is a worker's, not claimed here
            throw XCountedFailure();
        });
        ADD_FAILURE() << "no failure";
    } catch (const XCountedFailure&) {}
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(XCountedFailure::sLive, 0);
    gKeepLettingGo = false;
    WaitFor([] { return gKeptLettingGo == 0; });
    NSEngine::SetRangeWorkerLettingGoHook(nullptr);
}

// Bodies live in the store of the thread that made them, under handles that count up per thread.
NSCorvel::IExceptionBodyStorage& Storage() { return NSCorvel::RequireExceptionBodyStorage(); }

// The handle of the calling thread's next body; learning it takes one.
uint32_t NextHandle()
{
    const uint32_t handle = Storage().StoreBody({});
    Storage().Release(handle);
    return handle + 1;
}

// Takes handles until the next one is `handle`, which lies ahead.
void SkipHandlesTo(uint32_t handle)
{
    while (NextHandle() < handle) {}
}

// What the thread that threw a failure saw of it.
struct TSeenFailure
{
    std::type_index fClass{typeid(void)};
    std::string fText;
    bool fHasBody{false};
    NSCorvel::CSourceLocation fLocation;
    std::vector<NSCorvel::CExceptionBodyEntry> fEntries;
};

TSeenFailure See(const std::exception& failure)
{
    const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(&failure);
    return {typeid(failure), failure.what(), body.HasBody(), NSCorvel::GetSourceLocation(body),
            NSCorvel::GetAllEntries(body)};
}

// A failure thrown on a worker reaches the caller with its class, text, location and entries (so
// its object type), while a failure the caller holds under the same handle number keeps its own;
// the worker's body is released on the worker. The stop travels the same way.
TEST(RangesAtOnce, AWorkersFailureReachesTheCallerWholeAndLeavesTheCallersOwnAlone)
{
    using namespace NSCorvel;
    struct Case
    {
        const char* fName;
        std::function<void()> fRaise;
    };
    const Case cases[] = {
        {"object type", [] { ThrowWithObjectType(XNotFound("no sample there"), "sample"); }},
        {"stop", [] { ThrowWithObjectType(XAbort("user pressed stop")); }},
        {"two entries",
         [] {
             try {
                 ThrowWithObjectType(XRead("short read"), "file");
             } catch (const std::exception& read) {
                 CExceptionBodyBuilder builder{CSourceLocation("reader", "ranges", "", 7)};
                 builder.SetField(ErrorCodeField(5));
                 ThrowException(builder, read);
             }
         }},
        {"out of memory", [] { ThrowWithObjectType(std::bad_alloc()); }},
        {"no body", [] { throw std::range_error("no body"); }},
    };
    std::set<std::thread::id> workers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        std::atomic<uint32_t> workerNext{0}, shared{0};
        std::thread::id worker;
        TSeenFailure thrown;
        std::optional<XRead> mine;
        try {
            NSEngine::DoRangesAtOnce(2, [&](int32_t range) {
                if (range == 1) {
                    worker = std::this_thread::get_id();
                    workerNext = NextHandle();
                    WaitFor([&] { return shared != 0; });
                    SkipHandlesTo(shared);
                    try {
                        c.fRaise();
                    } catch (const std::exception& failure) {
                        thrown = See(failure);
                        if (thrown.fHasBody) {
                            EXPECT_EQ(GetBodyOfException(&failure).GetHandle(), shared);
                        }
                        throw;
                    }
                    return;
                }
                // The caller's own failure takes the handle number the worker's will have.
                WaitFor([&] { return workerNext != 0; });
                SkipHandlesTo(std::max(workerNext.load(), NextHandle()) + 1);
                try {
                    ThrowWithObjectType(XRead("the caller's"), "document");
                } catch (const XRead& failure) {
                    mine.emplace(failure);
                }
                shared = mine->GetBodyRef().GetHandle();
            });
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& failure) {
            const TSeenFailure caught = See(failure);
            EXPECT_EQ(caught.fClass, thrown.fClass) << caught.fClass.name();
            EXPECT_EQ(caught.fText, thrown.fText);
            EXPECT_EQ(caught.fHasBody, thrown.fHasBody);
            EXPECT_TRUE(caught.fLocation == thrown.fLocation);
            EXPECT_TRUE(caught.fEntries == thrown.fEntries);
        }
        ASSERT_TRUE(mine);
        EXPECT_TRUE(IsTargetObjectType(mine->GetBodyRef(), "document"));
        EXPECT_EQ(Storage().GetRefCount(mine->GetBodyRef().GetHandle()), 1u);
        EXPECT_NE(worker, std::this_thread::get_id());
        workers.insert(worker);
    }

    // Every worker at once, each telling the bodies left in its store.
    std::atomic<int32_t> started{0};
    std::vector<std::pair<std::thread::id, std::vector<uint32_t>>> left(NSEngine::kMostRangesAtOnce);
    NSEngine::DoRangesAtOnce(NSEngine::kMostRangesAtOnce, [&](int32_t range) {
        ++started;
        WaitFor([&] { return started == NSEngine::kMostRangesAtOnce; });
        left[static_cast<size_t>(range)] = {std::this_thread::get_id(), Storage().GetHandles()};
    });
    for (const auto& [thread, handles] : left) {
        if (workers.erase(thread) == 1) {
            EXPECT_TRUE(handles.empty()) << handles.size() << " bodies left on a worker";
        }
    }
    EXPECT_TRUE(workers.empty()) << "a worker that threw took no part";
}

TEST(RangesAtOnce, TheCallerIsCalledBackWhileTheOthersRun)
{
    std::atomic<int32_t> callsBack{0};
    std::atomic<bool> started{false};
    NSEngine::DoRangesAtOnce(
        2,
        [&](int32_t range) {
            if (range == 0) {
                WaitFor([&] { return started.load(); });
                return;
            }
            started = true;
            WaitFor([&] { return callsBack >= 3; });
        },
        [&] { ++callsBack; });
    EXPECT_GE(callsBack, 3);
}

// The caller waits for the other ranges with no call back of its own (making a large array, a
// preview): it still serves its thread's lengthy operation, whose window comes while they run.
// Each look at the operation's clock is a second later, so the window is due at the fourth.
TEST(RangesAtOnce, TheWaitingCallerServesItsThreadsLengthyOperation)
{
    NSTestSupport::CFakeOperationUI ui;
    int64_t now = 0;
    const NSTestSupport::CServedOperation operation(u"Open", [&] { return now += 1000; });
    std::atomic<bool> started{false};
    NSEngine::DoRangesAtOnce(2, [&](int32_t range) {
        if (range == 0) {
            WaitFor([&] { return started.load(); });
            return;
        }
        started = true;
        WaitFor([&] { return ui.fOpened > 0; });
    });
    EXPECT_EQ(ui.fOpened, 1);
    EXPECT_EQ(ui.fTitle, u"Open");
}

} // namespace
