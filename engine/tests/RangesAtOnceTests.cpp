#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// Waits, with a bound, until `done` answers true (a worker has taken up its range, say).
template <typename TDone>
void WaitFor(TDone done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(2ms);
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
TEST(RangesAtOnce, NoWorkerHoldsAFailureOnceTheCallReturned)
{
    // Every worker is held by a first call, so the offers of a second one wait unclaimed.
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
    try {
        NSEngine::DoRangesAtOnce(NSEngine::kMostRangesAtOnce, [](int32_t) { throw XCountedFailure(); });
        ADD_FAILURE() << "no failure";
    } catch (const XCountedFailure&) {}
    EXPECT_EQ(XCountedFailure::sLive, 0);
    release = true;
    holder.join();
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
