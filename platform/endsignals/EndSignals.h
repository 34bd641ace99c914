#pragma once
// The system's requests to end the program: SIGTERM, SIGINT and SIGHUP (a closed terminal, the end
// of the session), all three taken as SIGTERM. The handler only notes a request; the parts that
// wait for the user (the stop box, the window library's run) look at the note. A second signal that
// comes before anyone took the first ends the process the system's way.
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
