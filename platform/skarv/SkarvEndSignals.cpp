#include "platform/skarv/SkarvEndSignals.h"

#include <atomic>
#include <cerrno>
#include <signal.h>

namespace NSSkarvImpl {

namespace {

std::atomic<bool> gEndAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

constexpr int kEndSignals[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[2];
bool gInstalled[2] = {false, false};

// Only async-signal-safe calls here.
extern "C" void OnEndSignal(int number)
{
    const int savedErrno = errno;
    if (gEndAsked.exchange(true)) {
        struct sigaction standard
        {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(number, &standard, nullptr);
        raise(number);
    }
    errno = savedErrno;
}

} // namespace

CEndSignals::CEndSignals()
{
    gEndAsked.store(false);
    for (int i = 0; i < 2; ++i) {
        struct sigaction current
        {};
        if (sigaction(kEndSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler
        {};
        handler.sa_handler = OnEndSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        gInstalled[i] = sigaction(kEndSignals[i], &handler, &gPrevious[i]) == 0;
    }
}

CEndSignals::~CEndSignals()
{
    for (int i = 0; i < 2; ++i)
        if (gInstalled[i]) {
            sigaction(kEndSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    gEndAsked.store(false);
}

bool CEndSignals::Take() { return gEndAsked.exchange(false); }

} // namespace NSSkarvImpl
