#pragma once
// An inhibitor lock of the login manager (logind's Inhibit over the system bus): while it is held
// the system does not sleep or shut down (mode "block"), or waits for it (mode "delay"), and the
// desktop shows who holds it and why. Where there is no system bus or no login manager, nothing is
// held and nothing is said. libdbus is loaded at run time, so a system without it runs as well.
#include <string>

namespace NSSessionLock {

class CInhibitorLock
{
public:
    // `what` is a colon-separated list ("sleep:shutdown"); waits at most a few seconds for the bus.
    CInhibitorLock(const std::string& what, const std::string& who, const std::string& why, const std::string& mode);
    ~CInhibitorLock();
    CInhibitorLock(const CInhibitorLock&) = delete;
    CInhibitorLock& operator=(const CInhibitorLock&) = delete;

    bool IsHeld() const { return fDescriptor >= 0; }

private:
    int fDescriptor{-1}; // closing it releases the lock
};

} // namespace NSSessionLock
