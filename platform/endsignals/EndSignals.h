#pragma once
// The system's requests to end the program: SIGTERM, SIGINT and SIGHUP (a closed terminal, the end
// of the session), all three taken as SIGTERM. The handler only notes a request; the parts that
// wait for the user (the stop box, the window library's run) look at the note, and a write that
// waits for a reader hears it (WaitUntilWritable). A second signal that comes before anyone took the
// first ends the process the system's way.
#include <signal.h>

namespace NSEndSignals {

constexpr int kEndSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// From now on, for the rest of the process, the three signals are noted here and no longer
// blocked on this thread (threads started later inherit that). A signal the process was started
// with ignored stays ignored.
void Catch();

// Whether a signal has asked the program to end; it stays asked.
bool IsAsked();
// The signal that came here and that nobody has taken yet, taken now; 0 when there is none. One
// passed on by a handler that took the signals over is that handler's to take.
int Take();
// Forgets every request (a process that goes on after one was answered: tests).
void Forget();

// Waits until the descriptor takes bytes without waiting, or until a request comes while it does
// not (on whichever thread the signal landed): answers whether to write. What can go at once goes
// also after a request.
bool WaitUntilWritable(int fd);
// From now on the standard output and error streams write through WaitUntilWritable: a write that
// waits for a reader (a pipe nobody reads, a stopped terminal) gives up at a request, and the
// stream then has failed. Once.
void ListenWhileWriting();

// While it lives, the three signals are noted here whatever handled them before (a stop box shown
// inside the window library's run); afterwards the earlier handling is back.
class CNotedHere
{
public:
    CNotedHere();
    ~CNotedHere();
    CNotedHere(const CNotedHere&) = delete;
    CNotedHere& operator=(const CNotedHere&) = delete;

private:
    struct sigaction fPrevious[3]{};
    bool fReplaced[3]{false, false, false};
};

} // namespace NSEndSignals
