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

struct DBusConnection;
struct DBusMessage;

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
    // While held, calls are recorded as they come and answered only once answers are let go.
    void HoldAnswers(bool hold) { fHold = hold; }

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
    void Answer(DBusConnection* connection, DBusMessage* call);

    std::string fFolder;
    std::string fAddress;
    pid_t fDaemon{-1};
    bool fRunning{false};
    std::atomic<bool> fStop{false};
    std::atomic<bool> fReady{false};
    std::atomic<bool> fHold{false};
    std::thread fService;
    std::mutex fLock;
    std::vector<TCall> fCalls;
    std::vector<int> fWatched; // read ends of the pipes handed out
};

// A system bus that takes connections and never says a word: a Unix socket whose connections are
// accepted and kept open, never read from or written to. With `junk` it answers every line it is
// sent (each line of the authentication) with a line that means nothing, for as long as the
// other side goes on.
class CSilentBus
{
public:
    explicit CSilentBus(bool junk = false);
    ~CSilentBus();
    CSilentBus(const CSilentBus&) = delete;
    CSilentBus& operator=(const CSilentBus&) = delete;

    bool IsListening() const { return fListener >= 0; }
    const std::string& GetAddress() const { return fAddress; }
    // Waits until `count` connections came, at most the bound; answers whether they did.
    bool WaitForConnections(size_t count, int boundMs);
    // Junk only: the connections the other side has closed, and the lines answered.
    size_t CountClosed();
    size_t CountAnswered();

private:
    void Answer();

    bool fJunk{false};
    std::string fFolder;
    std::string fAddress;
    int fListener{-1};
    int fWake[2]{-1, -1}; // ends the accepting thread
    std::thread fAccepting;
    std::mutex fLock;
    std::vector<int> fConnections;
    size_t fClosed{0};
    size_t fAnswered{0};
};

} // namespace NSSessionLockTest
