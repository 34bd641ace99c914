/*
 * Finds one user folder in two independent steps: ReadUserDirs loads the text from disk, and
 * FindUserDir picks a key's value out of the text it is handed. Both keep to kMaxUserDirsBytes.
 * Failure at either step shows as an empty string, not as an error.
 */
#include "base/UserDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NSUserDirs {

std::string FindUserDir(std::string_view text, std::string_view key, const std::string& home)
{
    text = text.substr(0, kMaxUserDirsBytes);
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        line = line.substr(first);
        // The size test comes first so that the two indexed bytes exist; a space on either side of
        // the equals sign makes the line unusable.
        if (line.size() < key.size() + 2 || line.substr(0, key.size()) != key || line[key.size()] != '=' ||
            line[key.size() + 1] != '"')
            continue;
        std::string value;
        size_t i = key.size() + 2;
        for (; i < line.size() && line[i] != '"'; ++i) {
            // An escaped quote is taken as text and does not close the value.
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            value += line[i];
        }
        if (i >= line.size())
            continue; // no closing quote
        // With home "/home/u", "$HOME/Music" gives "/home/u/Music"; "$HOMEwork" and relative paths
        // match neither branch and leave an earlier result standing.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (!home.empty())
                result = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            result = value;
        }
    }
    return result;
}

std::string ReadUserDirs(const std::string& configHome)
{
    if (configHome.empty())
        return {};
    const std::string path = configHome + (configHome.back() == '/' ? "" : "/") + "user-dirs.dirs";
    // Not blocking: a pipe or device put there gives nothing rather than a hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info
    {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        while (text.size() < kMaxUserDirsBytes) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    // After short reads the loop can start a full read just under the limit and overshoot it by up
    // to 4095 bytes.
    if (text.size() > kMaxUserDirsBytes)
        text.resize(kMaxUserDirsBytes);
    return text;
}

} // namespace NSUserDirs
