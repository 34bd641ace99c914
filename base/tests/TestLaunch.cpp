// A test binary started outside CTest gives itself the environment CTest gives it: a home with
// configuration, data, cache and temporary folders of its own (made fresh beside the one CTest
// uses, so that two runs at once never share one), SDL's dummy audio driver, no system or session
// bus, and the variables its entry in CMake names. It then runs again as a child with that
// environment from its first instruction, so that sanitizer options and every library see it too,
// removes the folders after a run that passed and keeps them after one that failed, saying where.
// CTest marks the environment it gives with TAVORIN_TEST_HOME; a binary started with that
// variable set runs in the environment as it is (under a debugger, for instance).
#include "base/tests/TestLaunch.h"

#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMarker = "TAVORIN_TEST_HOME";

volatile sig_atomic_t gChild = 0;

// An end request for the binary is one for the run inside it.
void Forward(int number)
{
    if (gChild > 0)
        kill(pid_t(gChild), number);
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    std::remove(path);
    return 0;
}

bool IsWritableFolder(const char* path)
{
    struct stat info
    {};
    return path != nullptr && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           access(path, W_OK | X_OK) == 0;
}

// Beside the home CTest gives the binary; the system's temporary folder when the build's folder
// is not there or not writable.
std::string FolderForHomes()
{
    if (IsWritableFolder(NSTestLaunch::kTestHomes))
        return NSTestLaunch::kTestHomes;
    const char* tmp = std::getenv("TMPDIR");
    return IsWritableFolder(tmp) ? tmp : "/tmp";
}

void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// Ends this process as the child ended: with its status, or by its signal.
[[noreturn]] void EndAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(number, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, number);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(number);
        _exit(128 + number);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Runs before the program's own static objects are made; glibc hands constructors the arguments.
__attribute__((constructor(101))) void GiveTheTestItsEnvironment(int, char** argv, char**)
{
    if (std::getenv(kMarker) != nullptr)
        return;
    std::string home = FolderForHomes() + "/" + NSTestLaunch::kTestName + ".direct-XXXXXX";
    if (mkdtemp(home.data()) == nullptr) {
        std::fprintf(stderr, "%s: cannot make its own folders (%s); it runs in the environment it was given\n",
                     NSTestLaunch::kTestName, std::strerror(errno));
        return;
    }
    chmod(home.c_str(), 0755);
    mkdir((home + "/tmp").c_str(), 0755);
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", home + "/.config");
    Set("XDG_DATA_HOME", home + "/.local/share");
    Set("XDG_CACHE_HOME", home + "/.cache");
    Set("TMPDIR", home + "/tmp");
    Set("SDL_AUDIODRIVER", "dummy");
    Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home + "/no-system-bus");
    Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-session-bus");
    for (const char* const* entry = NSTestLaunch::kTestEnvironment; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            Set(text.substr(0, equals).c_str(), text.substr(equals + 1));
    }
    Set(kMarker, home);

    const pid_t child = fork();
    if (child < 0)
        return; // runs here, in its folders
    if (child == 0) {
        execv("/proc/self/exe", argv);
        return; // runs here, in its folders
    }
    gChild = child;
    struct sigaction forward
    {};
    forward.sa_handler = Forward;
    sigemptyset(&forward.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(number, &forward, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        nftw(home.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    else
        std::fprintf(stderr, "%s: its files are kept in %s\n", NSTestLaunch::kTestName, home.c_str());
    EndAs(status);
}

} // namespace
