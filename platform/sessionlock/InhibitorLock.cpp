#include "platform/sessionlock/InhibitorLock.h"

#include <dbus/dbus.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace NSSessionLock {

namespace {

constexpr int kReplyTimeoutMs = 3000;
constexpr char kDefaultSystemBus[] = "unix:path=/run/dbus/system_bus_socket";

// The few functions of libdbus this layer calls.
struct TDBus
{
    decltype(&dbus_threads_init_default) threadsInitDefault;
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_connection_open_private) openPrivate;
    decltype(&dbus_bus_register) busRegister;
    decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&dbus_connection_close) close;
    decltype(&dbus_connection_unref) connectionUnref;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_connection_send_with_reply_and_block) sendWithReplyAndBlock;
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
                 Bind(library, "dbus_bus_register", dbus.busRegister) &&
                 Bind(library, "dbus_connection_set_exit_on_disconnect", dbus.setExitOnDisconnect) &&
                 Bind(library, "dbus_connection_close", dbus.close) &&
                 Bind(library, "dbus_connection_unref", dbus.connectionUnref) &&
                 Bind(library, "dbus_message_new_method_call", dbus.newMethodCall) &&
                 Bind(library, "dbus_message_append_args", dbus.appendArgs) &&
                 Bind(library, "dbus_connection_send_with_reply_and_block", dbus.sendWithReplyAndBlock) &&
                 Bind(library, "dbus_message_get_args", dbus.getArgs) &&
                 Bind(library, "dbus_message_unref", dbus.messageUnref) && dbus.threadsInitDefault();
    });
    return loaded ? &dbus : nullptr;
}

int TakeLock(const TDBus& dbus, const std::string& what, const std::string& who, const std::string& why,
             const std::string& mode)
{
    const char* variable = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* address = variable != nullptr && *variable != 0 ? variable : kDefaultSystemBus;
    DBusError error;
    dbus.errorInit(&error);
    int descriptor = -1;
    DBusConnection* connection = dbus.openPrivate(address, &error);
    if (connection != nullptr) {
        // A bus that goes away must not end the program.
        dbus.setExitOnDisconnect(connection, FALSE);
        DBusMessage* call = nullptr;
        if (dbus.busRegister(connection, &error) &&
            (call = dbus.newMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit")) != nullptr) {
            const char* arguments[] = {what.c_str(), who.c_str(), why.c_str(), mode.c_str()};
            if (dbus.appendArgs(call, DBUS_TYPE_STRING, &arguments[0], DBUS_TYPE_STRING, &arguments[1],
                                DBUS_TYPE_STRING, &arguments[2], DBUS_TYPE_STRING, &arguments[3], DBUS_TYPE_INVALID)) {
                DBusMessage* reply = dbus.sendWithReplyAndBlock(connection, call, kReplyTimeoutMs, &error);
                if (reply != nullptr) {
                    if (!dbus.getArgs(reply, &error, DBUS_TYPE_UNIX_FD, &descriptor, DBUS_TYPE_INVALID))
                        descriptor = -1;
                    dbus.messageUnref(reply);
                }
            }
            dbus.messageUnref(call);
        }
        dbus.close(connection);
        dbus.connectionUnref(connection);
    }
    dbus.errorFree(&error);
    return descriptor;
}

} // namespace

CInhibitorLock::CInhibitorLock(const std::string& what, const std::string& who, const std::string& why,
                               const std::string& mode)
{
    if (const TDBus* dbus = LoadDBus())
        fDescriptor = TakeLock(*dbus, what, who, why, mode);
}

CInhibitorLock::~CInhibitorLock()
{
    if (fDescriptor >= 0)
        ::close(fDescriptor);
}

} // namespace NSSessionLock
