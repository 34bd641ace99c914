// The program's end signals, each case in a child process of its own: what is caught there stays
// caught for the rest of that process.
#include "platform/endsignals/EndSignals.h"

#include "base/tests/FullPipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Ends the child with 0 when the condition holds, else with the line that failed.
#define CHILD_EXPECT(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            _exit(__LINE__ % 250 + 1);                                                                                 \
    } while (false)

// The three signals as a desktop leaves them, whatever the test runner did with them.
void Standard()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : NSEndSignals::kEndSignals) {
        signal(number, SIG_DFL);
        sigaddset(&set, number);
    }
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

// Each of the three is noted, SIGHUP like the others: the request stays asked once taken, and a
// signal that came while the three were blocked (before the program's first instant) is noted as
// soon as they are caught.
TEST(EndSignals, EachSignalIsNotedAndTheRequestStays)
{
    for (const int number : NSEndSignals::kEndSignals) {
        SCOPED_TRACE(number);
        for (const bool blockedBefore : {false, true}) {
            EXPECT_EXIT(
                {
                    Standard();
                    if (blockedBefore) {
                        sigset_t set;
                        sigemptyset(&set);
                        sigaddset(&set, number);
                        sigprocmask(SIG_BLOCK, &set, nullptr);
                        raise(number);
                    }
                    NSEndSignals::Catch();
                    if (!blockedBefore)
                        raise(number);
                    CHILD_EXPECT(NSEndSignals::IsAsked());
                    CHILD_EXPECT(NSEndSignals::Take() == number);
                    CHILD_EXPECT(NSEndSignals::Take() == 0);
                    CHILD_EXPECT(NSEndSignals::IsAsked());
                    _exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// A second signal before the first was taken ends the process the system's way; one after it was
// taken is noted again. A signal the process was started with ignored stays ignored.
TEST(EndSignals, ASecondSignalBeforeTheFirstWasTakenEndsTheProcess)
{
    EXPECT_EXIT(
        {
            Standard();
            NSEndSignals::Catch();
            raise(SIGHUP);
            raise(SIGINT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(
        {
            Standard();
            NSEndSignals::Catch();
            raise(SIGTERM);
            CHILD_EXPECT(NSEndSignals::Take() == SIGTERM);
            raise(SIGTERM);
            CHILD_EXPECT(NSEndSignals::Take() == SIGTERM);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            Standard();
            signal(SIGHUP, SIG_IGN);
            NSEndSignals::Catch();
            raise(SIGHUP);
            CHILD_EXPECT(!NSEndSignals::IsAsked());
            CHILD_EXPECT(signal(SIGHUP, SIG_IGN) == SIG_IGN);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

volatile sig_atomic_t gHeard = 0;
extern "C" void Hear(int) { gHeard = gHeard + 1; }

struct sigaction gBefore;
// A handler that takes the signals over and passes each on to the one before, as the window
// library's run passes on its first request.
extern "C" void PassOn(int number) { gBefore.sa_handler(number); }

} // namespace

// A request passed on by a handler that took the signals over is asked but not the program's to
// take (the handler that took it answers it), and more of them end nothing.
TEST(EndSignals, ARequestPassedOnByTheRunIsAskedButNotTakenHere)
{
    EXPECT_EXIT(
        {
            Standard();
            NSEndSignals::Catch();
            struct sigaction passing
            {};
            passing.sa_handler = PassOn;
            sigemptyset(&passing.sa_mask);
            sigaction(SIGTERM, &passing, &gBefore);
            raise(SIGTERM);
            raise(SIGTERM);
            CHILD_EXPECT(NSEndSignals::IsAsked());
            CHILD_EXPECT(NSEndSignals::Take() == 0);
            sigaction(SIGTERM, &gBefore, nullptr);
            raise(SIGTERM);
            CHILD_EXPECT(NSEndSignals::Take() == SIGTERM);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// While a box notes the signals, a handler that was there before hears nothing, and is back after.
TEST(EndSignals, NotedHereWhileItLivesThenTheEarlierHandlingIsBack)
{
    EXPECT_EXIT(
        {
            Standard();
            for (const int number : NSEndSignals::kEndSignals)
                signal(number, Hear);
            {
                const NSEndSignals::CNotedHere noted;
                raise(SIGHUP);
                CHILD_EXPECT(NSEndSignals::IsAsked() && gHeard == 0);
            }
            for (const int number : NSEndSignals::kEndSignals)
                CHILD_EXPECT(signal(number, Hear) == Hear);
            raise(SIGTERM);
            CHILD_EXPECT(gHeard == 1);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Whether the thread waits in a write or in a wait for its descriptor, by the kernel's record of
// the system call it is in.
bool IsWaitingToWrite(pid_t thread)
{
    std::ifstream record("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    if (!(record >> call))
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_write || call == SYS_ppoll;
}

} // namespace

// A standard stream whose reader reads nothing makes its write wait until a request comes, then
// the write gives up and the stream has failed: also where the signal lands on another thread. What
// can go at once still goes after a request.
TEST(EndSignals, AWriteThatWaitsForAReaderGivesUpAtARequest)
{
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        for (const bool elsewhere : {false, true}) {
            SCOPED_TRACE(std::string(stream == STDOUT_FILENO ? "stdout" : "stderr") +
                         (elsewhere ? ", the signal on another thread" : ", the signal on the writing thread"));
            EXPECT_EXIT(
                {
                    Standard();
                    ::alarm(30); // a write that never gives up
                    NSEndSignals::Catch();
                    NSEndSignals::ListenWhileWriting();
                    int full[2];
                    CHILD_EXPECT(NSTestSupport::FullPipe(full) && ::dup2(full[1], stream) == stream);
                    const pid_t writer = ::gettid();
                    std::thread sender([&] {
                        while (!IsWaitingToWrite(writer))
                            ::usleep(1000);
                        ::tgkill(::getpid(), elsewhere ? ::gettid() : writer, SIGTERM);
                    });
                    FILE* out = stream == STDOUT_FILENO ? stdout : stderr;
                    const std::string text(20000, 'x');
                    std::fputs(text.c_str(), out);
                    std::fflush(out);
                    sender.join();
                    CHILD_EXPECT(std::ferror(out));
                    CHILD_EXPECT(NSEndSignals::Take() == SIGTERM);
                    _exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
    EXPECT_EXIT(
        {
            Standard();
            NSEndSignals::Catch();
            NSEndSignals::ListenWhileWriting();
            raise(SIGTERM);
            int fds[2];
            CHILD_EXPECT(::pipe(fds) == 0 && ::dup2(fds[1], STDOUT_FILENO) == STDOUT_FILENO);
            std::printf("said after the request\n");
            CHILD_EXPECT(std::fflush(stdout) == 0 && !std::ferror(stdout));
            char said[64] = {};
            CHILD_EXPECT(::read(fds[0], said, sizeof said - 1) == 23);
            CHILD_EXPECT(std::strcmp(said, "said after the request\n") == 0);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
