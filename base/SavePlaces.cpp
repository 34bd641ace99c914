#include "base/SavePlaces.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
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

TSavePlace Found(std::string path) { return {TSavePlace::kFound, std::move(path)}; }

TSavePlace Nowhere() { return {TSavePlace::kLeadsNowhere, {}}; }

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

// MayFollowLinksTo with the count of links met so far, which every link of the walk adds to.
bool MayFollowLinksTo(const std::string& folder, int& links)
{
    // Each step looks at the path as given up to one more name: the system resolves it as it will
    // when the file is made, so the folder a link is in is the one the system finds it in.
    std::string walked = !folder.empty() && folder[0] == '/' ? "/" : "";
    for (size_t at = 0; at < folder.size();) {
        const size_t end = std::min(folder.find('/', at), folder.size());
        const std::string name = folder.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == "." || name == "..") {
            if (!name.empty())
                walked += walked.empty() || walked.back() == '/' ? name : "/" + name;
            continue;
        }
        const std::string within = walked.empty() ? "." : walked;
        const std::string next = walked.empty() || walked.back() == '/' ? walked + name : walked + "/" + name;
        struct stat entry;
        if (::lstat(next.c_str(), &entry) != 0)
            return true;
        if (S_ISLNK(entry.st_mode)) {
            struct stat folderInfo;
            if (::stat(within.c_str(), &folderInfo) != 0)
                return true;
            if (!MayFollowLink(folderInfo, entry))
                return false;
            std::string target;
            if (++links > kMaxLinks || !ReadLink(next, target))
                return true;
            // What the link leads to, reached from the folder it is in.
            if (!MayFollowLinksTo(target[0] == '/' ? target : within + "/" + target, links))
                return false;
        }
        walked = next;
    }
    return true;
}

} // namespace

bool MayFollowLinksTo(const std::string& folder)
{
    int links = 0;
    return MayFollowLinksTo(folder, links);
}

TSavePlace FollowLinksForSave(const std::string& path)
{
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        // The folders on the way to each name of the chain, the first one's too.
        if (!MayFollowLinksTo(FolderOf(current)))
            return {TSavePlace::kLinkNotAllowed, {}};
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0) {
            // No link at all: the save meets what is there (or not) itself.
            if (links == 0)
                return Found(path);
            const std::optional<std::string> made = errno == ENOENT ? NewFileInItsFolder(current) : std::nullopt;
            return made ? Found(*made) : Nowhere();
        }
        if (!S_ISLNK(info.st_mode)) {
            const std::optional<std::string> real = links == 0 ? std::optional<std::string>(path) : RealPath(current);
            return real ? Found(*real) : Nowhere();
        }
        const std::string folder = FolderOf(current);
        struct stat folderInfo;
        if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0)
            return Nowhere();
        if (!MayFollowLink(folderInfo, info))
            return {TSavePlace::kLinkNotAllowed, {}};
        std::string target;
        if (!ReadLink(current, target))
            return Nowhere();
        current = target[0] == '/' ? target : folder + target;
    }
    return Nowhere();
}

bool MayFollowLink(const struct stat& folder, const struct stat& link)
{
    const uid_t user = ::geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || link.st_uid == user || link.st_uid == folder.st_uid;
}

bool MayReplaceEntry(const struct stat& folder, const struct stat& entry)
{
    const uid_t user = ::geteuid();
    return user == 0 || (folder.st_mode & S_ISVTX) == 0 || entry.st_uid == user || folder.st_uid == user;
}

EReplaceEntry MayReplaceEntryAt(const std::string& path)
{
    struct stat entry, folder;
    if (::lstat(path.c_str(), &entry) != 0)
        return EReplaceEntry::kAllowed;
    const std::string folderPath = FolderOf(path);
    const char* folderName = folderPath.empty() ? "." : folderPath.c_str();
    // A new entry takes a write to the folder: on a read-only disk nothing is replaced, a link or a
    // file no one may write neither, and that is the reason to give.
    if (::access(folderName, W_OK) != 0 && errno == EROFS)
        return EReplaceEntry::kReadOnlyDisk;
    if (::stat(folderName, &folder) == 0 && !MayReplaceEntry(folder, entry))
        return EReplaceEntry::kStickyFolder;
    if (S_ISREG(entry.st_mode) && ::access(path.c_str(), W_OK) != 0)
        return errno == EROFS ? EReplaceEntry::kReadOnlyDisk : EReplaceEntry::kNotWritable;
    return EReplaceEntry::kAllowed;
}

} // namespace NSSavePlaces
