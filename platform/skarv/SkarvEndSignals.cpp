#include "platform/skarv/SkarvEndSignals.h"

#include <atomic>
#include <cerrno>
#include <signal.h>

namespace NSSkarvImpl {

namespace {

std::atomic<bool> gEndAsked{false};
std::atomic<bool> gPassedOn{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free flags");

// SIGHUP (a closed terminal, the end of the session) is taken as SIGTERM.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = 3;
struct sigaction gPrevious[kCount];
bool gInstalled[kCount] = {false, false, false};

// Only async-signal-safe calls here.
extern "C" void OnEndSignal(int number, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (gEndAsked.exchange(true)) {
        struct sigaction standard
        {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(number, &standard, nullptr);
        raise(number);
        errno = savedErrno;
        return;
    }
    // The handler that was there before the run hears of the first request as well: the program
    // may have to answer it after the run (a failure's box).
    for (int i = 0; i < kCount; ++i) {
        if (kEndSignals[i] != number || !gInstalled[i])
            continue;
        const struct sigaction& before = gPrevious[i];
        if ((before.sa_flags & SA_SIGINFO) != 0) {
            if (before.sa_sigaction != nullptr && !gPassedOn.exchange(true))
                before.sa_sigaction(number, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && !gPassedOn.exchange(true)) {
            before.sa_handler(number);
        }
    }
    errno = savedErrno;
}

} // namespace

CEndSignals::CEndSignals()
{
    gEndAsked.store(false);
    gPassedOn.store(false);
    for (int i = 0; i < kCount; ++i) {
        struct sigaction current
        {};
        if (sigaction(kEndSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler
        {};
        handler.sa_sigaction = OnEndSignal;
        sigemptyset(&handler.sa_mask);
        for (const int other : kEndSignals)
            sigaddset(&handler.sa_mask, other);
        handler.sa_flags = SA_RESTART | SA_SIGINFO;
        gInstalled[i] = sigaction(kEndSignals[i], &handler, &gPrevious[i]) == 0;
    }
}

CEndSignals::~CEndSignals()
{
    for (int i = 0; i < kCount; ++i)
        if (gInstalled[i]) {
            sigaction(kEndSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    gEndAsked.store(false);
}

bool CEndSignals::Take() { return gEndAsked.exchange(false); }

} // namespace NSSkarvImpl
