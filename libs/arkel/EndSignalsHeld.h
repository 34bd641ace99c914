// The short moments in which a save's files take their names. While one of these lives anywhere in
// the process, SIGTERM, SIGINT and SIGHUP are only noted, whichever thread they land on and whatever
// handles them otherwise; when the last one ends, the handling that was there is back and each
// signal that came meanwhile is handed to it, in the order they came. So no end signal, a second
// one that ends the process at once neither, stops a group part way through its names or leaves a
// temporary under a name. A signal the process ignores stays ignored. Whoever else changes how
// these signals are handled does it on the thread that saves (the program's and loopctl's first
// thread), never while another thread holds them.
#pragma once

namespace NSArkelInternals {

class CEndSignalsHeld
{
public:
    CEndSignalsHeld();
    ~CEndSignalsHeld();
    CEndSignalsHeld(const CEndSignalsHeld&) = delete;
    CEndSignalsHeld& operator=(const CEndSignalsHeld&) = delete;
};

} // namespace NSArkelInternals
