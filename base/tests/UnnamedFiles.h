#pragma once
// The files a process holds open that have no name, made in a given folder: the file library's
// save temporaries while they are written, where the file system has such files; and all its save
// temporaries, named or not.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace NSTestSupport {

// The files without a name that the process (0: this one) holds open, made in the folder, as the
// descriptors' paths under /proc, which open them; empty once the process is gone.
inline std::vector<std::filesystem::path> UnnamedFiles(const std::filesystem::path& folder, pid_t pid = 0)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::string prefix = std::filesystem::canonical(folder, error).string() + "/#";
    const std::filesystem::path descriptors =
        pid == 0 ? std::string("/proc/self/fd") : "/proc/" + std::to_string(pid) + "/fd";
    if (error)
        return files;
    for (std::filesystem::directory_iterator it(descriptors, error), end; !error && it != end; it.increment(error)) {
        std::error_code unread;
        const std::string target = std::filesystem::read_symlink(it->path(), unread).string();
        // A file given a name after it was opened keeps its first path under /proc: it has no name
        // only while no link leads to it.
        struct stat file;
        if (!unread && target.rfind(prefix, 0) == 0 && target.ends_with(" (deleted)") &&
            ::stat(it->path().c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_nlink == 0)
            files.push_back(it->path());
    }
    return files;
}

// The sizes of the files still there.
inline std::vector<uint64_t> FileSizes(const std::vector<std::filesystem::path>& files)
{
    std::vector<uint64_t> sizes;
    for (const std::filesystem::path& file : files) {
        struct stat status;
        if (::stat(file.c_str(), &status) == 0)
            sizes.push_back(uint64_t(status.st_size));
    }
    return sizes;
}

inline std::vector<uint64_t> UnnamedFileSizes(const std::filesystem::path& folder, pid_t pid = 0)
{
    return FileSizes(UnnamedFiles(folder, pid));
}

// The save temporaries being written in the folder: those under a name (with ".arkel-save" in it)
// and the files without a name made there that the process (0: this one) holds open.
inline std::vector<std::filesystem::path> SaveTemporaries(const std::filesystem::path& folder, pid_t pid = 0)
{
    std::vector<std::filesystem::path> files = UnnamedFiles(folder, pid);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().find(".arkel-save") != std::string::npos)
            files.push_back(it->path());
    return files;
}

} // namespace NSTestSupport
