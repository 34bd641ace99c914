#include "platform/sessionlock/InhibitorLock.h"

#include <dbus/dbus.h>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace NSSessionLock {

struct TLockRequest
{
    std::mutex fLock;
    std::condition_variable fAnswered;
    bool fDone{false};      // the thread has its answer
    bool fAbandoned{false}; // the owner is gone: a lock that comes now is released at once
    int fDescriptor{-1};    // closing it releases the lock
};

namespace {

constexpr char kDefaultSystemBus[] = "unix:path=/run/dbus/system_bus_socket";
// The longest the thread waits for the bus in one go, so that it looks at the deadline.
constexpr int kStepMs = 250;

// The few functions of libdbus this layer calls.
struct TDBus
{
    decltype(&dbus_threads_init_default) threadsInitDefault;
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_connection_open_private) openPrivate;
    decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&dbus_connection_close) close;
    decltype(&dbus_connection_unref) connectionUnref;
    decltype(&dbus_connection_send_with_reply) sendWithReply;
    decltype(&dbus_connection_read_write_dispatch) readWriteDispatch;
    decltype(&dbus_pending_call_get_completed) pendingCompleted;
    decltype(&dbus_pending_call_steal_reply) pendingStealReply;
    decltype(&dbus_pending_call_cancel) pendingCancel;
    decltype(&dbus_pending_call_unref) pendingUnref;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_message_get_args) getArgs;
    decltype(&dbus_message_unref) messageUnref;
};

template <class TFunction>
bool Bind(void* library, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(dlsym(library, name));
    return function != nullptr;
}

// libdbus from the system's library folders, by absolute path; null when it is not there.
const TDBus* LoadDBus()
{
    static TDBus dbus;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = nullptr;
        for (const char* folder :
             {"/usr/lib/x86_64-linux-gnu/", "/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/",
              "/lib/aarch64-linux-gnu/", "/usr/lib64/", "/lib64/", "/usr/lib/", "/lib/"}) {
            const std::string path = std::string(folder) + "libdbus-1.so.3";
            if (access(path.c_str(), R_OK) == 0 && (library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        }
        // Stays loaded: libdbus keeps process-wide state of its own.
        loaded = library != nullptr && Bind(library, "dbus_threads_init_default", dbus.threadsInitDefault) &&
                 Bind(library, "dbus_error_init", dbus.errorInit) && Bind(library, "dbus_error_free", dbus.errorFree) &&
                 Bind(library, "dbus_connection_open_private", dbus.openPrivate) &&
                 Bind(library, "dbus_connection_set_exit_on_disconnect", dbus.setExitOnDisconnect) &&
                 Bind(library, "dbus_connection_close", dbus.close) &&
                 Bind(library, "dbus_connection_unref", dbus.connectionUnref) &&
                 Bind(library, "dbus_connection_send_with_reply", dbus.sendWithReply) &&
                 Bind(library, "dbus_connection_read_write_dispatch", dbus.readWriteDispatch) &&
                 Bind(library, "dbus_pending_call_get_completed", dbus.pendingCompleted) &&
                 Bind(library, "dbus_pending_call_steal_reply", dbus.pendingStealReply) &&
                 Bind(library, "dbus_pending_call_cancel", dbus.pendingCancel) &&
                 Bind(library, "dbus_pending_call_unref", dbus.pendingUnref) &&
                 Bind(library, "dbus_message_new_method_call", dbus.newMethodCall) &&
                 Bind(library, "dbus_message_append_args", dbus.appendArgs) &&
                 Bind(library, "dbus_message_get_args", dbus.getArgs) &&
                 Bind(library, "dbus_message_unref", dbus.messageUnref) && dbus.threadsInitDefault();
    });
    return loaded ? &dbus : nullptr;
}

// Sends the call; the reply is waited for by the caller. Null when it could not be sent.
DBusPendingCall* Send(const TDBus& dbus, DBusConnection* connection, DBusMessage* call)
{
    DBusPendingCall* pending = nullptr;
    if (call == nullptr || !dbus.sendWithReply(connection, call, &pending, DBUS_TIMEOUT_INFINITE))
        return nullptr;
    return pending;
}

// The bus's greeting (which a bus wants first) and the login manager's Inhibit, sent at once and
// answered in order; the thread drives the connection itself, a step at a time, so that the whole
// exchange (authentication included, which libdbus would wait on for ever) ends at the deadline.
// Connecting to a Unix socket does not wait for the bus to answer.
int TakeLock(const TDBus& dbus, const std::string& address, const std::string& what, const std::string& who,
             const std::string& why, const std::string& mode, std::chrono::steady_clock::time_point deadline)
{
    DBusError error;
    dbus.errorInit(&error);
    int descriptor = -1;
    DBusConnection* connection = dbus.openPrivate(address.c_str(), &error);
    dbus.errorFree(&error);
    if (connection == nullptr)
        return -1;
    // A bus that goes away must not end the program.
    dbus.setExitOnDisconnect(connection, FALSE);
    DBusMessage* hello =
        dbus.newMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
    DBusMessage* call = dbus.newMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "Inhibit");
    const char* arguments[] = {what.c_str(), who.c_str(), why.c_str(), mode.c_str()};
    DBusPendingCall* greeted = nullptr;
    DBusPendingCall* pending = nullptr;
    if (call != nullptr &&
        dbus.appendArgs(call, DBUS_TYPE_STRING, &arguments[0], DBUS_TYPE_STRING, &arguments[1], DBUS_TYPE_STRING,
                        &arguments[2], DBUS_TYPE_STRING, &arguments[3], DBUS_TYPE_INVALID)) {
        greeted = Send(dbus, connection, hello);
        if (greeted != nullptr)
            pending = Send(dbus, connection, call);
    }
    if (pending != nullptr) {
        for (;;) {
            if (dbus.pendingCompleted(pending))
                break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Past the deadline, or the bus went away: no lock.
            if (left.count() <= 0 || !dbus.readWriteDispatch(connection, int(std::min<std::chrono::milliseconds::rep>(
                                                                             left.count(), kStepMs))))
                break;
        }
        if (dbus.pendingCompleted(pending)) {
            if (DBusMessage* reply = dbus.pendingStealReply(pending)) {
                dbus.errorInit(&error);
                if (!dbus.getArgs(reply, &error, DBUS_TYPE_UNIX_FD, &descriptor, DBUS_TYPE_INVALID))
                    descriptor = -1;
                dbus.errorFree(&error);
                dbus.messageUnref(reply);
            }
        } else {
            dbus.pendingCancel(pending);
        }
        dbus.pendingUnref(pending);
    }
    if (greeted != nullptr) {
        if (!dbus.pendingCompleted(greeted))
            dbus.pendingCancel(greeted);
        dbus.pendingUnref(greeted);
    }
    for (DBusMessage* message : {hello, call})
        if (message != nullptr)
            dbus.messageUnref(message);
    dbus.close(connection);
    dbus.connectionUnref(connection);
    return descriptor;
}

} // namespace

CInhibitorLock::CInhibitorLock(const std::string& what, const std::string& who, const std::string& why,
                               const std::string& mode, std::chrono::milliseconds exchangeLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(kWaitMs);
    const auto exchangeDeadline = start + exchangeLimit;
    const TDBus* dbus = LoadDBus();
    if (dbus == nullptr)
        return;
    const char* variable = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string address = variable != nullptr && *variable != 0 ? variable : kDefaultSystemBus;
    auto request = std::make_shared<TLockRequest>();
    // The thread takes no signals: they stay the program's, on the threads that expect them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        // Detached: it may wait on the bus until its deadline, and must not hold up the program's
        // end. It touches only the request it shares and libdbus, which stays loaded.
        std::thread([request, dbus, address, what, who, why, mode, exchangeDeadline] {
            const int descriptor = TakeLock(*dbus, address, what, who, why, mode, exchangeDeadline);
            const std::lock_guard<std::mutex> guard(request->fLock);
            if (request->fAbandoned) {
                if (descriptor >= 0)
                    ::close(descriptor);
            } else {
                request->fDescriptor = descriptor;
            }
            request->fDone = true;
            request->fAnswered.notify_all();
        }).detach();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return; // no thread or memory to spare: no lock
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::unique_lock<std::mutex> guard(request->fLock);
    request->fAnswered.wait_until(guard, deadline, [&] { return request->fDone; });
    fRequest = std::move(request);
}

CInhibitorLock::~CInhibitorLock()
{
    if (!fRequest)
        return;
    const std::lock_guard<std::mutex> guard(fRequest->fLock);
    fRequest->fAbandoned = true;
    if (fRequest->fDescriptor >= 0)
        ::close(fRequest->fDescriptor);
    fRequest->fDescriptor = -1;
}

bool CInhibitorLock::IsHeld() const
{
    if (!fRequest)
        return false;
    const std::lock_guard<std::mutex> guard(fRequest->fLock);
    return fRequest->fDescriptor >= 0;
}

} // namespace NSSessionLock
