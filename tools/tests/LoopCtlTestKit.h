// What the loopctl tests share: a folder of each run's own, and loopctl run from a shell.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/tests/TestCommands.h"

namespace NSLoopCtlTest {

// A new folder under $TMPDIR for one test, which other users the tests run loopctl as may enter;
// removed whole when it goes (folders a test left shut opened first).
class CRunFolder
{
public:
    CRunFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "loopctl.XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("no test folder under " + folder + ": " + std::strerror(errno));
        fPath = folder;
        std::filesystem::permissions(fPath, std::filesystem::perms(0755));
    }
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;
    ~CRunFolder()
    {
        NSTestSupport::RunCommand("find '" + fPath.string() + "' -type d ! -perm -u=rwx -exec chmod u+rwx {} ';' " +
                                  "2>/dev/null; rm -rf '" + fPath.string() + "'");
    }

    const std::filesystem::path& Path() const { return fPath; }

private:
    std::filesystem::path fPath;
};

// loopctl's output, then its exit status on a line of its own.
inline std::string LoopCtlRun(const std::string& arguments)
{
    return NSTestSupport::RunCommand(std::string(LOOPCTL_PATH) + " " + arguments + " 2>&1; echo status $?");
}

// loopctl started with `arguments`, after the words of `as` (a command that runs it as another
// user; none: loopctl itself), its standard input from /dev/null and its two output streams to the
// descriptors given (-1: /dev/null); 0 when it cannot be started.
inline pid_t StartLoopCtl(const std::vector<std::string>& arguments, int out = -1, int err = -1,
                          const std::vector<std::string>& as = {})
{
    std::vector<std::string> words = as;
    words.push_back(LOOPCTL_PATH);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    for (const auto& [stream, fd] : {std::pair{1, out}, std::pair{2, err}}) {
        if (fd < 0)
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, fd, stream);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Whether the process has a handler for the signal, by the kernel's status of it.
inline bool CatchesSignal(pid_t pid, int number)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1) != 0;
    return false;
}

} // namespace NSLoopCtlTest
