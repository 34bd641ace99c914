/*
 * Calls registered clients at the interval they asked for. Clients sit in one bucket per interval;
 * RunDueClients takes the current clock ticks and runs the buckets whose interval has passed, and
 * GetNextDelay tells how long a caller may wait between passes.
 */
#include "framework/IdleScheduler.h"

#include "framework/FrameworkClock.h"
#include "framework/ProgramServices.h"

#include <algorithm>

namespace NSTrasko {

namespace {

// In milliseconds and ascending: GetBucketIndex relies on the positions, GetNextDelay on the
// order.
constexpr uint64_t kBucketIntervals[] = {0, 10, 20, 50, 100, 200, 500, 1000, 2000, 10000};

// Handles every element present in the list at most once, restarting from the front after each
// one, so that handlers may add or remove elements (themselves included) as they run.
template <class TList, class THandler>
void WalkRestartably(TList& list, THandler handle)
{
    std::vector<typename TList::value_type> visited;
    for (size_t position = 0; position < list.size();) {
        // Copied, since the handler may change the list.
        auto element = list[position];
        if (std::find(visited.begin(), visited.end(), element) != visited.end()) {
            ++position;
            continue;
        }
        visited.push_back(element);
        handle(element);
        position = 0;
    }
}

} // namespace

CIdleScheduler& CIdleScheduler::GetInstance()
{
    static CIdleScheduler instance;
    return instance;
}

CIdleScheduler::CIdleScheduler()
{
    for (uint64_t interval : kBucketIntervals)
        fBuckets.push_back(TIdleBucket{interval, 0, {}});
}

uint32_t CIdleScheduler::GetBucketIndex(uint32_t code)
{
    // Codes outside the timed range fall back to bucket 0, whose interval is 0.
    return code >= kIdleEvery10ms && code <= kIdleEvery10s ? code - kIdleEveryCall : 0;
}

void CIdleScheduler::Register(IIdleable* client, uint32_t code)
{
    // Duplicates are not filtered: a client added twice to a bucket still runs once per pass, but
    // Unregister removes one entry per bucket and call.
    GetBucket(code).fClients.push_back(client);
    GetProgramServices().IdleScheduleChanged();
}

void CIdleScheduler::Unregister(IIdleable* client)
{
    for (TIdleBucket& bucket : fBuckets) {
        auto found = std::find(bucket.fClients.begin(), bucket.fClients.end(), client);
        if (found != bucket.fClients.end())
            bucket.fClients.erase(found);
    }
}

void CIdleScheduler::RunDueClients(int64_t now)
{
    if (fSuspensions != 0)
        return;
    // The bucket array never changes, so each bucket runs once, in interval order.
    for (TIdleBucket& bucket : fBuckets)
        RunBucket(bucket, now);
}

void CIdleScheduler::RunBucket(TIdleBucket& bucket, int64_t now)
{
    const int64_t interval = MicrosecondsToClockTicks(static_cast<int64_t>(bucket.fInterval) * 1000);
    if (now < bucket.fLastRun + interval)
        return;
    WalkRestartably(bucket.fClients, [](IIdleable* client) { client->OnIdle(); });
    // Counting from now means missed runs are not made up: with an interval of 50 ticks, a run at
    // 170 makes the next one due at 220.
    bucket.fLastRun = now;
}

int64_t CIdleScheduler::GetNextDelay() const
{
    // The shortest interval that has a client wins; it is the full interval, not the time left.
    for (const TIdleBucket& bucket : fBuckets)
        if (!bucket.fClients.empty())
            return static_cast<int64_t>(bucket.fInterval);
    return kDelayWithoutClients;
}

} // namespace NSTrasko
