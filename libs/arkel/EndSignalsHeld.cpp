#include "libs/arkel/EndSignalsHeld.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace NSArkelInternals {

namespace {

constexpr int kHeld[3] = {SIGTERM, SIGINT, SIGHUP};
// Signals kept while held; more than these change nothing (a second one already ends the process).
constexpr int kKept = 8;

std::mutex gMutex;
int gDepth = 0; // the holds alive, under gMutex
struct sigaction gBefore[3];
bool gReplaced[3] = {false, false, false};

std::atomic<int> gNotedCount{0};
std::atomic<int> gNoted[kKept];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free notes");

// Only async-signal-safe calls here.
extern "C" void NoteHeldSignal(int number)
{
    const int at = gNotedCount.fetch_add(1);
    if (at < kKept)
        gNoted[at].store(number);
}

bool IsIgnored(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Handed on as if it came now: to this thread where it may land here, else to the process.
void HandOn(int number)
{
    sigset_t blocked;
    if (pthread_sigmask(SIG_SETMASK, nullptr, &blocked) == 0 && !sigismember(&blocked, number))
        raise(number);
    else
        kill(getpid(), number);
}

} // namespace

CEndSignalsHeld::CEndSignalsHeld()
{
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gDepth++ > 0)
        return;
    struct sigaction noting
    {};
    noting.sa_handler = NoteHeldSignal;
    sigemptyset(&noting.sa_mask);
    for (const int number : kHeld)
        sigaddset(&noting.sa_mask, number);
    noting.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        struct sigaction current
        {};
        gReplaced[i] = sigaction(kHeld[i], nullptr, &current) == 0 && !IsIgnored(current) &&
                       sigaction(kHeld[i], &noting, &gBefore[i]) == 0;
    }
}

CEndSignalsHeld::~CEndSignalsHeld()
{
    int noted[kKept];
    int count = 0;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (--gDepth > 0)
            return;
        for (int i = 0; i < 3; ++i)
            if (gReplaced[i])
                sigaction(kHeld[i], &gBefore[i], nullptr);
        count = std::min(gNotedCount.exchange(0), kKept);
        for (int i = 0; i < count; ++i) {
            // A handler on another thread may still be between counting and noting.
            while ((noted[i] = gNoted[i].exchange(0)) == 0)
                std::this_thread::yield();
        }
    }
    for (int i = 0; i < count; ++i)
        HandOn(noted[i]);
}

} // namespace NSArkelInternals
