// The program's end signals, each case in a child process of its own: what is caught there stays
// caught for the rest of that process.
#include "platform/endsignals/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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
