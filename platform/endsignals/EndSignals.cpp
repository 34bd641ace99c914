#include "platform/endsignals/EndSignals.h"

#include <atomic>
#include <cerrno>

namespace NSEndSignals {

namespace {

std::atomic<bool> gAsked{false};
std::atomic<int> gUntaken{0}; // the signal not taken yet
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free flags");

// Only async-signal-safe calls here.
extern "C" void OnEndSignal(int number)
{
    const int savedErrno = errno;
    gAsked.store(true);
    // Heard through a handler that took the signal over (the window library's run, which passes
    // its first request on): that handler answers it, and takes it.
    struct sigaction current
    {};
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != OnEndSignal) {
        errno = savedErrno;
        return;
    }
    if (gUntaken.exchange(number) != 0) {
        struct sigaction standard
        {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(number, &standard, nullptr);
        raise(number);
    }
    errno = savedErrno;
}

// Notes the signal here unless the process was started with it ignored; answers whether it does,
// with what handled it before.
bool NoteHere(int number, struct sigaction& previous)
{
    struct sigaction current
    {};
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return false;
    struct sigaction handler
    {};
    handler.sa_handler = OnEndSignal;
    sigemptyset(&handler.sa_mask);
    // One request at a time: the other two wait while the handler runs.
    for (const int other : kEndSignals)
        sigaddset(&handler.sa_mask, other);
    handler.sa_flags = SA_RESTART;
    return sigaction(number, &handler, &previous) == 0;
}

} // namespace

void Catch()
{
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int number : kEndSignals) {
        struct sigaction previous
        {};
        if (NoteHere(number, previous))
            sigaddset(&unblocked, number);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
}

bool IsAsked() { return gAsked.load(); }

int Take() { return gUntaken.exchange(0); }

void Forget()
{
    gUntaken.store(0);
    gAsked.store(false);
}

CNotedHere::CNotedHere()
{
    for (int i = 0; i < 3; ++i)
        fReplaced[i] = NoteHere(kEndSignals[i], fPrevious[i]);
}

CNotedHere::~CNotedHere()
{
    for (int i = 0; i < 3; ++i)
        if (fReplaced[i])
            sigaction(kEndSignals[i], &fPrevious[i], nullptr);
}

} // namespace NSEndSignals
