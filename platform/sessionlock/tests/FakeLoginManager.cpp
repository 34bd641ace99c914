#include "platform/sessionlock/tests/FakeLoginManager.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace NSSessionLockTest {

namespace {

// Opens a connection of its own rather than one libdbus shares, since only a private connection
// may be closed by its user. Opening by address does not introduce the client to the bus, so the
// registration has to follow before a name can be requested. Null when either step fails, with
// nothing left open.
DBusConnection* Connect(const std::string& address)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection != nullptr && !dbus_bus_register(connection, &error)) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        connection = nullptr;
    }
    dbus_error_free(&error);
    // With this off, a bus that goes away ends the connection and not the test process.
    if (connection != nullptr)
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return connection;
}

void Disconnect(DBusConnection* connection)
{
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

// libdbus takes socket paths of at most this many bytes.
constexpr size_t kLongestBusPath = 99;

// A new folder for a bus socket "bus" in it: in the test's temporary folder, or in the system's
// when that one's path would make the socket's too long for libdbus; empty when none is made.
std::string MakeBusFolder(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // Both prefixes used here have ten characters, so the slash, the prefix, the suffix and "/bus"
    // add 22 bytes: a TMPDIR of 77 characters gives 99 and is kept, one of 78 gives 100 and falls
    // back to /tmp.
    if (pattern.size() + std::strlen("/bus") > kLongestBusPath)
        pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real path
    // afterwards.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

} // namespace

CFakeLoginManager::CFakeLoginManager(bool serve)
{
    dbus_threads_init_default();
    fFolder = MakeBusFolder("fake-login");
    if (fFolder.empty())
        return;
    fAddress = "unix:path=" + fFolder + "/bus";
    const std::string config = fFolder + "/bus.conf";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the daemon reads it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <listen>"
                          << fAddress
                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow user=\"*\"/>\n    <allow own=\"*\"/>\n"
                             "    <allow send_destination=\"*\"/>\n    <allow receive_sender=\"*\"/>\n"
                             "  </policy>\n</busconfig>\n";
    const std::string configArgument = "--config-file=" + config;
    // With --nofork the daemon stays the direct child, so fDaemon is the process that waitpid and
    // kill must address.
    char* arguments[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArgument.c_str()),
                         const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&fDaemon, "dbus-daemon", &actions, nullptr, arguments, environ) != 0)
        fDaemon = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fDaemon < 0)
        return;
    // The daemon takes connections once its socket is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // waitpid answers 0 while the child runs, so a daemon that exits early ends the wait at once
    // instead of using up the 20 seconds.
    while (!std::filesystem::exists(fFolder + "/bus") && std::chrono::steady_clock::now() < deadline &&
           waitpid(fDaemon, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!std::filesystem::exists(fFolder + "/bus"))
        return;
    fRunning = true;
    if (!serve)
        return;
    fService = std::thread([this] { Serve(); });
    // Shares the deadline set before the socket wait, so both waits together are bounded by about
    // 20 seconds. Without the name on the bus fReady stays false, and so does fRunning.
    while (!fReady && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fRunning = fReady;
}

CFakeLoginManager::~CFakeLoginManager()
{
    // The service thread looks at fStop at least every 50 ms or so while idle. It is joined first
    // because it uses the bus and appends to fWatched, which is read here without the lock.
    fStop = true;
    if (fService.joinable())
        fService.join();
    for (const int fd : fWatched)
        close(fd);
    if (fDaemon > 0) {
        kill(fDaemon, SIGTERM);
        waitpid(fDaemon, nullptr, 0);
    }
    if (!fFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
}

// Runs on fService. Each round reads what has arrived, moves Inhibit calls into held, and answers
// them all unless answers are held back. The connection is used by this thread alone.
void CFakeLoginManager::Serve()
{
    DBusConnection* connection = Connect(fAddress);
    if (connection == nullptr)
        return;
    DBusError error;
    dbus_error_init(&error);
    // Without queueing, a name that is already taken fails at once instead of leaving this
    // connection waiting as a later owner.
    const int owned = dbus_bus_request_name(connection, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        Disconnect(connection);
        return;
    }
    fReady = true;
    std::vector<DBusMessage*> held;
    // Waits at most 50 ms for traffic, which bounds how late a change of fStop or fHold is
    // noticed; false once the connection is lost.
    while (!fStop && dbus_connection_read_write(connection, 50)) {
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit") &&
                dbus_message_has_path(message, "/org/freedesktop/login1"))
                held.push_back(message);
            else
                dbus_message_unref(message);
        }
        // A call kept back here is not yet in fCalls, as Answer does the recording: GetCalls shows
        // it only after HoldAnswers(false).
        if (fHold)
            continue;
        for (DBusMessage* call : held) {
            Answer(connection, call);
            dbus_message_unref(call);
        }
        held.clear();
    }
    for (DBusMessage* call : held)
        dbus_message_unref(call);
    Disconnect(connection);
}

void CFakeLoginManager::Answer(DBusConnection* connection, DBusMessage* call)
{
    const char* what = nullptr;
    const char* who = nullptr;
    const char* why = nullptr;
    const char* mode = nullptr;
    DBusError error;
    dbus_error_init(&error);
    int ends[2] = {-1, -1};
    // The four strings point into the call message, so they are copied into TCall before Serve
    // drops its reference. O_CLOEXEC keeps the pipe out of programs started meanwhile, whose copy
    // of the write end would make a released lock look held.
    if (dbus_message_get_args(call, &error, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING, &why,
                              DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID) &&
        pipe2(ends, O_CLOEXEC) == 0) {
        // Recorded before the answer leaves, so that the caller finds it once answered.
        {
            std::lock_guard<std::mutex> guard(fLock);
            fCalls.push_back(TCall{what, who, why, mode});
            fWatched.push_back(ends[0]);
        }
        DBusMessage* reply = dbus_message_new_method_return(call);
        // The message takes a duplicate of the descriptor, so ends[1] remains ours to close.
        dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &ends[1], DBUS_TYPE_INVALID);
        dbus_connection_send(connection, reply, nullptr);
        dbus_connection_flush(connection);
        dbus_message_unref(reply);
        // Once this copy and the reply's are gone, the write end lives on only with the receiver,
        // and its closing is what IsHeld sees.
        close(ends[1]);
    }
    dbus_error_free(&error);
}

std::vector<CFakeLoginManager::TCall> CFakeLoginManager::GetCalls()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fCalls;
}

bool CFakeLoginManager::IsHeld(size_t index, bool waitForRelease)
{
    // The lock covers just the lookup: the poll below may last 10 seconds, and Answer needs the
    // lock meanwhile.
    int fd = -1;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (index >= fWatched.size())
            return false;
        fd = fWatched[index];
    }
    // The read end of a pipe reports a hang-up once no write end is open anywhere.
    pollfd watch{fd, POLLIN, 0};
    const int ready = poll(&watch, 1, waitForRelease ? 10000 : 0);
    // Nothing is ever written to the pipe, so a timeout (ready 0) means a write end is still open,
    // while a released lock gives ready 1 with POLLHUP and the answer false. An index not yet
    // recorded also answers false.
    return ready == 0 || (watch.revents & POLLHUP) == 0;
}

CFakeLoginManager::CSystemBus::CSystemBus(const std::string& address)
{
    const char* value = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Unset and empty are different states to restore, hence the flag. The value is copied because
    // setenv may invalidate the pointer from getenv.
    fHadValue = value != nullptr;
    fValue = value != nullptr ? value : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
}

CFakeLoginManager::CSystemBus::~CSystemBus()
{
    if (fHadValue)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", fValue.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

CSilentBus::CSilentBus(bool junk) : fJunk(junk)
{
    fFolder = MakeBusFolder("silent-bus");
    if (fFolder.empty())
        return;
    const std::string path = fFolder + "/bus";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter than sun_path, so the zeroed address keeps a terminating null after the
    // copied path.
    if (path.size() >= sizeof address.sun_path || pipe2(fWake, O_CLOEXEC) != 0)
        return;
    path.copy(address.sun_path, path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return;
    }
    // Set only once the socket listens, so IsListening tells whether the whole setup worked. The
    // thread starts last because it reads fListener and fWake without the lock.
    fListener = listener;
    fAddress = "unix:path=" + path;
    fAccepting = std::thread([this] { Answer(); });
}

void CSilentBus::Answer()
{
    // Junk: the connections still open, each with the part of a line read so far.
    std::vector<std::pair<int, std::string>> open;
    for (;;) {
        // The set is rebuilt each round: entry 0 is the listener, entry 1 the wake pipe, and entry
        // i from 2 on belongs to open[i - 2].
        std::vector<pollfd> watched = {{fListener, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        for (const auto& connection : open)
            watched.push_back({connection.first, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0 || watched[1].revents != 0)
            return;
        if (watched[0].revents != 0) {
            const int connection = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                std::lock_guard<std::mutex> guard(fLock);
                fConnections.push_back(connection);
                // Silent connections are left out of the poll, so their bytes are never read. A
                // new junk connection goes to the end of open and is first looked at in the next
                // round, which keeps the indices below valid.
                if (fJunk)
                    open.emplace_back(connection, std::string());
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            auto& [descriptor, line] = open[i - 2];
            char bytes[512];
            const ssize_t count = read(descriptor, bytes, sizeof bytes);
            if (count <= 0) {
                std::lock_guard<std::mutex> guard(fLock);
                ++fClosed;
                // Only marks the entry for removal after the loop, as erasing here would shift the
                // indices. The descriptor itself stays open in fConnections until the destructor
                // closes it.
                descriptor = -1;
                continue;
            }
            line.append(bytes, size_t(count));
            // One read may bring several lines or part of one: "A\r\nB\r\nC" gets two answers, and
            // "C" stays until its line end arrives.
            for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
                line.erase(0, end + 1);
                // The size less one leaves out the terminating null; MSG_NOSIGNAL turns a send to
                // a closed peer into an error instead of a SIGPIPE that would end the test.
                static const char kJunk[] = "NONSENSE 0x1f\r\n";
                (void)!send(descriptor, kJunk, sizeof kJunk - 1, MSG_NOSIGNAL);
                std::lock_guard<std::mutex> guard(fLock);
                ++fAnswered;
            }
        }
        std::erase_if(open, [](const auto& connection) { return connection.first < 0; });
    }
}

size_t CSilentBus::CountClosed()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fClosed;
}

size_t CSilentBus::CountAnswered()
{
    std::lock_guard<std::mutex> guard(fLock);
    return fAnswered;
}

CSilentBus::~CSilentBus()
{
    if (fAccepting.joinable()) {
        // One byte makes the wake pipe readable and ends the thread's poll, which has no timeout
        // of its own.
        const char wake = 0;
        (void)!write(fWake[1], &wake, 1);
        fAccepting.join();
    }
    for (const int fd : {fListener, fWake[0], fWake[1]})
        if (fd >= 0)
            close(fd);
    for (const int fd : fConnections)
        close(fd);
    if (!fFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
}

// Counts every connection accepted so far, closed ones included, because fConnections never
// shrinks. The count is checked before the deadline, so even a bound of 0 gets one look.
bool CSilentBus::WaitForConnections(size_t count, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(fLock);
            if (fConnections.size() >= count)
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace NSSessionLockTest
