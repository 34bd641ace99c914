#pragma once
// An inhibitor lock of the login manager (logind's Inhibit over the system bus): while it is held
// the system does not sleep or shut down (mode "block"), or waits for it (mode "delay"), and the
// desktop shows who holds it and why. Where there is no system bus or no login manager, nothing is
// held and nothing is said. libdbus is loaded at run time, so a system without it runs as well.
#include <chrono>
#include <memory>
#include <string>

namespace NSSessionLock {

struct TLockRequest; // shared with the thread that takes the lock

class CInhibitorLock
{
public:
    // `what` is a colon-separated list ("sleep:shutdown"). The lock is taken on a thread of its
    // own; the constructor waits for it at most kWaitMs, whatever the bus does (a bus that never
    // answers keeps that thread waiting, never the caller). A lock that comes later is held from
    // then on. The thread's whole exchange with the bus ends `exchangeLimit` after the start: a
    // bus that has not given the lock by then (silent, or answering with junk) gives none, as no
    // bus would, and the thread ends.
    CInhibitorLock(const std::string& what, const std::string& who, const std::string& why, const std::string& mode,
                   std::chrono::milliseconds exchangeLimit = kExchangeLimit);
    // Releases the lock; one still on its way is released as it comes.
    ~CInhibitorLock();
    CInhibitorLock(const CInhibitorLock&) = delete;
    CInhibitorLock& operator=(const CInhibitorLock&) = delete;

    static constexpr int kWaitMs = 3000;
    // A login manager that answers late still gives the lock within this.
    static constexpr std::chrono::milliseconds kExchangeLimit{25000};

    bool IsHeld() const;

private:
    std::shared_ptr<TLockRequest> fRequest; // null when nothing was asked for (no libdbus)
};

} // namespace NSSessionLock
