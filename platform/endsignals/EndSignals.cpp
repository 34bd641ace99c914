#include "platform/endsignals/EndSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace NSEndSignals {

namespace {

std::atomic<bool> gAsked{false};
std::atomic<int> gUntaken{0}; // the signal not taken yet
// Readable once a request came: it wakes a wait for a writable descriptor on any thread.
std::atomic<int> gWake{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free flags");

// Only async-signal-safe calls here.
extern "C" void OnEndSignal(int number)
{
    const int savedErrno = errno;
    gAsked.store(true);
    if (const int wake = gWake.load(); wake >= 0) {
        const uint64_t one = 1;
        if (write(wake, &one, sizeof one) < 0) {
            // a full count: the wait wakes all the same
        }
    }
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
    static std::once_flag made;
    std::call_once(made, [] { gWake.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); });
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
    uint64_t count = 0;
    if (const int wake = gWake.load(); wake >= 0 && read(wake, &count, sizeof count) < 0) {
        // nothing came: nothing to forget
    }
}

bool WaitUntilWritable(int fd)
{
    for (;;) {
        pollfd wait[2] = {{fd, POLLOUT, 0}, {gWake.load(), POLLIN, 0}};
        // Anything but "not yet" (an error, a reader gone too) is for the write to say.
        const int now = ::poll(wait, 1, 0);
        if (now > 0 || (now < 0 && errno != EINTR))
            return true;
        if (now < 0)
            continue;
        if (IsAsked())
            return false;
        // A signal interrupts this wait on the thread it lands on; the wake ends it on the others.
        if (::poll(wait, wait[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
            return true;
        // A wake that no request explains (a forked child's, say) is used up, not waited on again.
        uint64_t count = 0;
        if ((wait[1].revents & POLLIN) != 0 && !IsAsked() && read(wait[1].fd, &count, sizeof count) < 0) {
            // taken meanwhile
        }
    }
}

namespace {

// A standard stream's writes: as many bytes as went, fewer when the stream failed.
extern "C" ssize_t WriteListening(void* cookie, const char* data, size_t size)
{
    const int fd = int(reinterpret_cast<intptr_t>(cookie));
    size_t done = 0;
    while (done < size && WaitUntilWritable(fd)) {
        // No more than a pipe takes at once without waiting once it takes any.
        const ssize_t n = ::write(fd, data + done, std::min(size - done, size_t(PIPE_BUF)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// The stream writing to fd through WriteListening, buffered as the standard one was; the standard
// one when it cannot be made.
FILE* Listening(FILE* standard, int fd)
{
    cookie_io_functions_t functions{};
    functions.write = WriteListening;
    FILE* stream = fopencookie(reinterpret_cast<void*>(intptr_t(fd)), "w", functions);
    if (stream == nullptr)
        return standard;
    const int mode = fd == STDERR_FILENO ? _IONBF : isatty(fd) ? _IOLBF : _IOFBF;
    if (setvbuf(stream, nullptr, mode, BUFSIZ) != 0) {
        fclose(stream);
        return standard;
    }
    fflush(standard);
    return stream;
}

} // namespace

void ListenWhileWriting()
{
    static std::once_flag listening;
    std::call_once(listening, [] {
        stdout = Listening(stdout, STDOUT_FILENO);
        stderr = Listening(stderr, STDERR_FILENO);
    });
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
