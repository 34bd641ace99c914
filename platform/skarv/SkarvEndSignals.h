#pragma once

// The system's requests to end the program, SIGTERM, SIGINT and SIGHUP (taken as SIGTERM), while
// the library runs the application: the handler only notes them; the run loop takes the note as
// the desktop's quit request. A second signal that comes before the loop took the first ends the
// process the system's way (the loop does not run). A handler that was there before the run hears
// of the first request too.

namespace NSSkarvImpl {

class CEndSignals
{
public:
    // Catches the three signals, unless the process was started with one ignored.
    CEndSignals();
    // Puts the earlier handling back.
    ~CEndSignals();
    CEndSignals(const CEndSignals&) = delete;
    CEndSignals& operator=(const CEndSignals&) = delete;

    // Whether a signal came since the last call.
    static bool Take();
};

} // namespace NSSkarvImpl
