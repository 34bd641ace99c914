#pragma once
// The stop of long work that runs on several threads at once (reading a document's sample into its
// analysis, overview and preview): the thread that made it asks the work's owner at each check (a
// progress window that takes events meanwhile); the other threads only see what it found.
#include <atomic>
#include <functional>
#include <thread>

#include "framework/LengthyOperation.h"

namespace NSEngine {

class CWorkStop
{
public:
    // `ask` runs on the thread that makes the stop only, and answers whether the owner stopped;
    // `commit`, where given, is the owner's point of no return (Commit).
    explicit CWorkStop(std::function<bool()> ask, std::function<bool()> commit = {});
    CWorkStop(const CWorkStop&) = delete;
    CWorkStop& operator=(const CWorkStop&) = delete;

    // Whether the work is to end: asks the owner on its thread, reads what it said elsewhere.
    bool Check();
    bool IsStopped() const { return fStopped.load(std::memory_order_relaxed); }
    // Ends the work with XAbort "user pressed stop" where Check finds it stopped.
    void EndIfStopped();
    // The work's point of no return, on the owner's thread: false when the work was stopped, looked
    // at a last time (it then ends as at any stop); true when it goes on to its end, which the owner
    // takes no stop from.
    bool Commit();

private:
    std::function<bool()> fAsk;
    std::function<bool()> fCommit;
    std::thread::id fOwner;
    std::atomic<bool> fStopped{false};
};

// A checkpoint of long work that `stop` (null for none) may end: whether to end there. Work that
// nothing can stop still serves its thread's lengthy operation at its checkpoints.
inline bool CheckWork(CWorkStop* stop)
{
    if (stop)
        return stop->Check();
    NSTrasko::ServeLengthyOperation();
    return false;
}

} // namespace NSEngine
