#include "base/SavePlaces.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace NSSavePlaces {

namespace {

// The folder part of a path, with its slash ("" for a name alone).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReadLink(const std::string& link, std::string& target)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return false;
    target.assign(buffer, size_t(n));
    return true;
}

std::optional<std::string> RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

// The place a chain ends where nothing is: its folder must be there for a file to be made.
std::optional<std::string> NewFileInItsFolder(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::optional<std::string> real = RealPath(folder.empty() ? "." : folder);
    struct stat info;
    if (!real || ::stat(real->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return (real->back() == '/' ? *real : *real + "/") + name;
}

} // namespace

std::optional<std::string> FollowLinksForSave(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0) {
            // No link at all: the save meets what is there (or not) itself.
            if (links == 0)
                return path;
            return errno == ENOENT ? NewFileInItsFolder(current) : std::nullopt;
        }
        if (!S_ISLNK(info.st_mode))
            return links == 0 ? std::optional<std::string>(path) : RealPath(current);
        std::string target;
        if (!ReadLink(current, target))
            return std::nullopt;
        current = target[0] == '/' ? target : FolderOf(current) + target;
    }
    return std::nullopt;
}

} // namespace NSSavePlaces
