#pragma once
// Work on a long sample cut into ranges done at once: the first range on the calling thread,
// the others on a set of worker threads kept for the life of the process (so that a load, its
// preview, overview and analysis do not each start threads of their own), or on the caller when
// no worker is free. While the caller waits for the others it keeps calling back (progress, the
// stop button) and serves its thread's lengthy operation. A failure is reported as the one of the
// lowest range that failed, which is the failure a single pass from the start would meet first.
// A worker's failure reaches the caller as a copy made on the worker (its class, text and body),
// thrown again with a body of the caller's: a body is copied and released on its own thread only.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace NSEngine {

// The most ranges one piece of work is cut into, and so the most threads it uses.
constexpr int32_t kMostRangesAtOnce = 8;
// How often the waiting caller is called back.
constexpr std::chrono::milliseconds kRangeWaitStep{20};

// How many ranges `count` items make when no range is shorter than `shortest` (at least one).
inline int32_t CountRangesAtOnce(int64_t count, int64_t shortest)
{
    const int64_t cores = std::max<int64_t>(std::thread::hardware_concurrency(), 1);
    return static_cast<int32_t>(
        std::clamp<int64_t>(std::min(count / std::max<int64_t>(shortest, 1), cores), 1, kMostRangesAtOnce));
}

// The start of range `range` of `ranges` over `count` items: a multiple of `grain`, or `count`.
inline int64_t RangeStart(int64_t count, int32_t ranges, int32_t range, int64_t grain)
{
    if (range >= ranges)
        return count;
    const int64_t even = count / ranges * range + count % ranges * range / ranges;
    return std::min(even / std::max<int64_t>(grain, 1) * grain, count);
}

class IRangeWork
{
public:
    // Any exception is thrown again by DoRangesAtOnce on the calling thread.
    virtual void Run(int32_t range) = 0;
    // Called on the caller's thread while it waits; an exception ends the calls back and counts
    // as the first range's failure.
    virtual void Waiting() = 0;

protected:
    ~IRangeWork() = default;
};

// Runs work.Run(range) for every range in [0, ranges), range 0 on the calling thread, and
// returns when all have ended. Rethrows the lowest range's exception.
void DoRangesAtOnce(int32_t ranges, IRangeWork& work);

// For tests and diagnostics: offers of ranges that no worker has taken up.
int32_t CountWaitingRangeOffers();
// For tests: `hook` (null for none) runs on a worker that took up an offer and ran what it could
// of that call, just before it lets go of the call.
void SetRangeWorkerLettingGoHook(void (*hook)());

template <typename TRun, typename TWaiting>
void DoRangesAtOnce(int32_t ranges, TRun&& run, TWaiting&& waiting)
{
    struct CWork final : IRangeWork
    {
        TRun& fRun;
        TWaiting& fWaiting;
        CWork(TRun& r, TWaiting& w) : fRun(r), fWaiting(w) {}
        void Run(int32_t range) override { fRun(range); }
        void Waiting() override { fWaiting(); }
    } work(run, waiting);
    DoRangesAtOnce(ranges, static_cast<IRangeWork&>(work));
}

template <typename TRun>
void DoRangesAtOnce(int32_t ranges, TRun&& run)
{
    DoRangesAtOnce(ranges, std::forward<TRun>(run), [] {});
}

} // namespace NSEngine
