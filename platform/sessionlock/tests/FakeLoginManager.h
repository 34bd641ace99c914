#pragma once
// A private message bus (dbus-daemon) with a small stand-in for the login manager on it: it answers
// Inhibit with one end of a pipe, records the call and watches the other end, so that a test sees
// the lock taken with its arguments and released when every copy of the descriptor is closed.
#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace NSSessionLockTest {

class CFakeLoginManager
{
public:
    // `serve` false: the bus alone, without a login manager on it.
    explicit CFakeLoginManager(bool serve = true);
    ~CFakeLoginManager();
    CFakeLoginManager(const CFakeLoginManager&) = delete;
    CFakeLoginManager& operator=(const CFakeLoginManager&) = delete;

    // False when dbus-daemon could not be started (not installed).
    bool IsRunning() const { return fRunning; }
    // The bus address, for DBUS_SYSTEM_BUS_ADDRESS.
    const std::string& GetAddress() const { return fAddress; }

    struct TCall
    {
        std::string what, who, why, mode;
    };
    std::vector<TCall> GetCalls();
    // Whether the lock of call `index` is still held; waits up to a few seconds for it to be released
    // when `waitForRelease` is set.
    bool IsHeld(size_t index, bool waitForRelease = false);

    // Points the system bus at an address while it lives (and back at what it was).
    class CSystemBus
    {
    public:
        explicit CSystemBus(const std::string& address);
        ~CSystemBus();
        CSystemBus(const CSystemBus&) = delete;
        CSystemBus& operator=(const CSystemBus&) = delete;

    private:
        bool fHadValue{false};
        std::string fValue;
    };

private:
    void Serve();

    std::string fFolder;
    std::string fAddress;
    pid_t fDaemon{-1};
    bool fRunning{false};
    std::atomic<bool> fStop{false};
    std::atomic<bool> fReady{false};
    std::thread fService;
    std::mutex fLock;
    std::vector<TCall> fCalls;
    std::vector<int> fWatched; // read ends of the pipes handed out
};

} // namespace NSSessionLockTest
