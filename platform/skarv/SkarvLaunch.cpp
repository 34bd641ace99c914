/*
 * Turns the process's command line into file URLs in three separate steps that share no state. The
 * raw bytes are read from /proc, split at NULs without the program's name, and filtered into
 * absolute paths for MakeFileUrl. The caller supplies the current folder, so the filtering itself
 * asks nothing of the system.
 */
#include "platform/skarv/SkarvLaunch.h"

#include <algorithm>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

std::vector<std::string> SplitCommandLine(const std::string& bytes)
{
    std::vector<std::string> arguments;
    size_t start = 0;
    bool first = true;
    // The NUL after the last argument adds no empty entry: "app\0x.txt\0" gives just "x.txt".
    // Empty arguments in between are kept.
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        if (!first)
            arguments.push_back(bytes.substr(start, end - start));
        first = false;
        start = end + 1;
    }
    return arguments;
}

std::vector<std::string> ReadOwnArguments()
{
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < kMaxCommandLineBytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxCommandLineBytes - bytes.size()));
        // End of file and an error both end the loop; what was read so far is still split.
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return SplitCommandLine(bytes);
}

std::vector<std::string> LaunchDocumentUrls(const std::vector<std::string>& arguments, const std::string& currentFolder)
{
    std::vector<std::string> urls;
    bool options = true;
    for (const std::string& argument : arguments) {
        // Only the first "--" is dropped; a later one counts as a file name.
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (argument.empty() || (options && argument[0] == '-'))
            continue;
        std::string path = argument;
        if (path[0] != '/') {
            if (currentFolder.empty() || currentFolder[0] != '/')
                continue;
            // The folder "/" gives "/a.txt", not "//a.txt".
            path = currentFolder + (currentFolder.back() == '/' ? "" : "/") + path;
        }
        // Every file named goes on, whatever its name holds; one the system cannot open (a path
        // over its limit) gets the application's answer that names it, never silence.
        urls.push_back(MakeFileUrl(path));
    }
    return urls;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

} // namespace NSSkarvImpl
