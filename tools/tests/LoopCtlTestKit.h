// What the loopctl tests share: a folder of each run's own, and loopctl run from a shell.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <sys/types.h>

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
