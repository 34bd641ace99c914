/*
 * Works out a library's version from the name its path resolves to, and tells a library from other
 * files by its first four bytes, with nothing loaded. The two functions are independent and keep
 * no state.
 */
#include "base/LibraryVersion.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace NSCorvel {

TLibraryFileVersion GetLibraryFileVersion(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        if (errno == ENOENT) {
            ThrowWithObjectType(XNotFound(""), "file");
        }
        throw std::runtime_error("no version");
    }
    // The real name of a library carries its version: "HevoLib.so.2.1.0".
    const std::string name = std::string(resolved).substr(std::string(resolved).find_last_of('/') + 1);
    // The last ".so." counts, so "a.so.b.so.2.1" is read from the 2.
    const size_t so = name.rfind(".so.");
    if (so == std::string::npos) {
        throw std::runtime_error("no version");
    }
    // Parts the name leaves out stay 0: ".so.2" gives 2, 0, 0.
    uint32_t parts[3] = {};
    size_t count = 0, at = so + 4;
    while (true) {
        size_t digits = 0;
        uint32_t value = 0;
        // Six digits at most keep value below 1000000, so it can't overflow before the range test;
        // a seventh digit then fails as a missing dot.
        while (at + digits < name.size() && name[at + digits] >= '0' && name[at + digits] <= '9' && digits < 6) {
            value = value * 10 + uint32_t(name[at + digits] - '0');
            ++digits;
        }
        // Zero digits means an empty part, as in "2..1" or after a final dot; count is 4 here when
        // a fifth part begins.
        if (digits == 0 || value > 0xFFFF || count == 4) {
            throw std::runtime_error("no version");
        }
        if (count < 3) {
            parts[count] = value;
        }
        ++count;
        at += digits;
        if (at == name.size()) {
            break;
        }
        if (name[at] != '.') {
            throw std::runtime_error("no version");
        }
        ++at;
    }
    return {parts[0], parts[1], parts[2]};
}

bool IsLibraryFile(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info
    {};
    unsigned char magic[4] = {};
    // The tests run left to right, so only a regular file is read.
    const bool library = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         ::read(fd, magic, sizeof magic) == ssize_t(sizeof magic) && magic[0] == 0x7F &&
                         magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    ::close(fd);
    return library;
}

} // namespace NSCorvel
