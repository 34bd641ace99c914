#include "engine/RangesAtOnce.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/CCarriedFailure.h"
#include "framework/LengthyOperation.h"

namespace NSEngine {

namespace {

std::atomic<void (*)()> gLettingGoHook{nullptr};

// One call of DoRangesAtOnce. Whoever claims a range runs it; a worker that arrives after every
// range was claimed does nothing, so the call may end before all its offers were taken up.
class CCall
{
public:
    CCall(int32_t ranges, IRangeWork& work) : fWork(&work), fRanges(ranges), fFailures(static_cast<size_t>(ranges)) {}

    // Runs ranges until none is left unclaimed.
    void RunUnclaimed()
    {
        for (int32_t range = fNext.fetch_add(1); range < fRanges; range = fNext.fetch_add(1))
            Run(range);
    }

    void Run(int32_t range)
    {
        NSCorvel::CCarriedFailure failure;
        try {
            fWork->Run(range);
        } catch (...) {
            // A worker's failure goes over as a copy: its body is released here, on its own thread.
            failure = std::this_thread::get_id() == fCaller ? NSCorvel::CCarriedFailure::KeepCurrentException()
                                                            : NSCorvel::CCarriedFailure::CopyCurrentException();
        }
        const std::lock_guard<std::mutex> guard(fLock);
        fFailures[static_cast<size_t>(range)] = std::move(failure);
        if (++fEnded == fRanges)
            fAllEnded.notify_all();
    }

    void WaitForAll()
    {
        std::unique_lock<std::mutex> guard(fLock);
        bool callBack = true;
        while (fEnded != fRanges) {
            if (fAllEnded.wait_for(guard, kRangeWaitStep, [&] { return fEnded == fRanges; }) || !callBack)
                continue;
            guard.unlock();
            NSCorvel::CCarriedFailure failure;
            try {
                fWork->Waiting();
                // Work whose call back reports nothing still lets the window come and take events.
                NSTrasko::ServeLengthyOperation();
            } catch (...) {
                callBack = false;
                failure = NSCorvel::CCarriedFailure::KeepCurrentException();
            }
            guard.lock();
            if (failure.HasFailure() && !fFailures[0].HasFailure())
                fFailures[0] = std::move(failure);
        }
    }

    // Takes the failures out of the call: a worker may still hold the call after the caller
    // returned, and must then hold no failure (one kept from the caller's thread would be
    // destroyed there, its body released in the worker's store).
    std::vector<NSCorvel::CCarriedFailure> TakeFailures()
    {
        const std::lock_guard<std::mutex> guard(fLock);
        return std::move(fFailures);
    }

private:
    IRangeWork* fWork;
    const std::thread::id fCaller{std::this_thread::get_id()};
    const int32_t fRanges;
    std::atomic<int32_t> fNext{1}; // range 0 is the caller's
    std::mutex fLock;
    std::condition_variable fAllEnded;
    int32_t fEnded{0};
    std::vector<NSCorvel::CCarriedFailure> fFailures;
};

// Threads that take up offers of ranges, started as they are first needed.
class CWorkers
{
public:
    // Lives as long as the process: its threads wait for work until the process ends.
    static CWorkers& Get()
    {
        static CWorkers* const workers = new CWorkers();
        return *workers;
    }

    void Offer(const std::shared_ptr<CCall>& call, int32_t offers)
    {
        const std::lock_guard<std::mutex> guard(fLock);
        try {
            while (fThreads < std::min(offers, kMostRangesAtOnce - 1)) {
                std::thread(&CWorkers::Serve, this).detach();
                ++fThreads;
            }
        } catch (const std::system_error&) {
            // Fewer workers: the caller runs what none takes up.
        }
        for (int32_t i = 0; i < std::min(offers, fThreads); ++i)
            fOffers.push_back(call);
        fWake.notify_all();
    }

    // Offers of the call that no worker took up are taken back: every range has ended.
    void Withdraw(const std::shared_ptr<CCall>& call)
    {
        const std::lock_guard<std::mutex> guard(fLock);
        std::erase(fOffers, call);
    }

    int32_t CountWaitingOffers()
    {
        const std::lock_guard<std::mutex> guard(fLock);
        return static_cast<int32_t>(fOffers.size());
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> guard(fLock);
        for (;;) {
            fWake.wait(guard, [&] { return !fOffers.empty(); });
            std::shared_ptr<CCall> call = std::move(fOffers.front());
            fOffers.pop_front();
            guard.unlock();
            call->RunUnclaimed();
            if (void (*hook)() = gLettingGoHook.load())
                hook();
            call.reset();
            guard.lock();
        }
    }

    std::mutex fLock;
    std::condition_variable fWake;
    std::deque<std::shared_ptr<CCall>> fOffers;
    int32_t fThreads{0};
};

} // namespace

int32_t CountWaitingRangeOffers() { return CWorkers::Get().CountWaitingOffers(); }

void SetRangeWorkerLettingGoHook(void (*hook)()) { gLettingGoHook.store(hook); }

void DoRangesAtOnce(int32_t ranges, IRangeWork& work)
{
    ranges = std::max(ranges, 1);
    const auto call = std::make_shared<CCall>(ranges, work);
    if (ranges > 1) {
        try {
            CWorkers::Get().Offer(call, ranges - 1);
        } catch (const std::bad_alloc&) {
            // Everything is run here.
        }
    }
    call->Run(0);
    call->RunUnclaimed();
    call->WaitForAll();
    if (ranges > 1)
        CWorkers::Get().Withdraw(call);
    for (const NSCorvel::CCarriedFailure& failure : call->TakeFailures())
        if (failure.HasFailure())
            failure.Rethrow();
}

} // namespace NSEngine
