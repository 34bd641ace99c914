/*
 * Starts child processes through a replaceable spawner. SpawnProcess uses the installed spawner,
 * or the built-in POSIX one when none is installed; the built-in one returns once the child has
 * started, while a detached thread waits for it to end. IsProgramOnPath only searches and starts
 * nothing.
 */
#include "framework/services/ProcessLauncher.h"

#include <atomic>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace NSTrasko {

namespace {

class CPosixSpawner final : public IProcessSpawner
{
public:
    bool Spawn(const std::vector<std::string>& argv, const std::string& folder) override
    {
        if (argv.empty() || argv[0].empty())
            return false;
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // posix_spawn finds the end of the arguments by this null; the other pointers borrow from
        // argv, which outlives the call.
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return false;
        bool ready = folder.empty() || posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
        pid_t pid = 0;
        const bool byName = argv[0].find('/') == std::string::npos;
        // The spawn functions return an error number rather than setting errno; -1 stands for a
        // folder action that could not be added, in which case nothing is started.
        const int error = !ready   ? -1
                          : byName ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                                   : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            return false;
        // Reaped when it ends, so that no zombie stays behind; the caller does not wait.
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait, and without the retry the child would be left
            // unreaped.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return true;
    }
};

CPosixSpawner gPosixSpawner;
std::atomic<IProcessSpawner*> gSpawner{nullptr};

} // namespace

IProcessSpawner* InstallProcessSpawner(IProcessSpawner* spawner) { return gSpawner.exchange(spawner); }

bool SpawnProcess(const std::vector<std::string>& argv, const std::string& folder)
{
    IProcessSpawner* spawner = gSpawner.load();
    return (spawner ? spawner : &gPosixSpawner)->Spawn(argv, folder);
}

bool IsProgramOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos)
        return false;
    const std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // Empty entries, which a PATH lookup traditionally takes as the current folder, are
        // skipped: "/bin::/usr/bin" tries only /bin and /usr/bin.
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace NSTrasko
