/*
 * Carries out the library's file, folder and volume operations on Linux, turning 16-bit path text
 * into disk bytes for the system calls. Folder paths end in a slash and file paths do not;
 * splitting, joining and checking of paths build on that. System failures mostly leave as typed
 * exceptions chosen from errno. An alias is saved in a fixed order: sweep stale temporaries,
 * create a locked one, write, sync, name it, rename it over the target, sync the folder. The lock
 * on the open descriptor marks a temporary as in use, so the descriptor stays open until the
 * rename is done.
 */
#include "libs/arkel/FileFunctionsPosix.h"

#include "libs/arkel/ArkelErrors.h"
#include "libs/arkel/ArkelHelpers.h"
#include "libs/arkel/ArkelResultCodes.h"
#include "libs/arkel/EndSignalsHeld.h"
#include "libs/arkel/FileNames.h"

#include "base/MountTable.h"
#include "base/SavePlaces.h"
#include "base/TextConversion.h"
#include "base/UserDirs.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace NSArkelInternals {

using NSCorvel::XCreate;
using NSCorvel::XFormatViolation;
using NSCorvel::XLocked;
using NSCorvel::XNotFound;
using NSCorvel::XNotReady;
using NSCorvel::XOutOfItems;
using NSCorvel::XOutOfSpace;
using NSCorvel::XPermission;
using NSCorvel::XRead;
using NSCorvel::XWrite;

// Throws for the errno values it knows and simply returns for the others, so a caller needs its
// own fallback after the call.
void ThrowExceptionForKnownErrno(int error)
{
    struct TKnown
    {
        int fError;
        const char* fName;
    };
    // This list is also the gate to the switch below: a value missing here returns before the
    // switch is reached. A newly supported errno therefore needs both a row here and a case there.
    static const TKnown kNames[] = {{ENOENT, "ENOENT"},
                                    {ENOTDIR, "ENOTDIR"},
                                    {EMFILE, "EMFILE"},
                                    {ENFILE, "ENFILE"},
                                    {EACCES, "EACCES"},
                                    {EPERM, "EPERM"},
                                    {ENOMEM, "ENOMEM"},
                                    {EROFS, "EROFS"},
                                    {ETXTBSY, "ETXTBSY"},
                                    {EBUSY, "EBUSY"},
                                    {EWOULDBLOCK, "EWOULDBLOCK"},
                                    {ENOSPC, "ENOSPC"},
                                    {EDQUOT, "EDQUOT"},
                                    {ENOMEDIUM, "ENOMEDIUM"},
                                    {ELOOP, "ELOOP"}};
    const char* name = nullptr;
    for (const TKnown& known : kNames)
        if (known.fError == error)
            name = known.fName;
    if (!name)
        return;
    const std::string message = std::string("ThrowExceptionForKnownErrno(") + name + ")";
    // Throw does not return, which is why the cases have no break. A case that could return would
    // run on into the next one and throw the wrong type.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        Throw<XNotFound>(message);
    case EMFILE:
    case ENFILE:
        // The object type "file_handle" selects the more specific row of the result code table, as
        // "disk" does below.
        Throw<XOutOfItems>(message, "file_handle");
    case EACCES:
    case EPERM:
        Throw<XPermission>(message);
    case ENOMEM:
        ThrowBadAlloc();
    case EROFS:
        // The whole disk refuses writes, not one file.
        Throw<XLocked>(message, "disk");
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:
        Throw<XLocked>(message);
    case ENOSPC:
    case EDQUOT:
        Throw<XOutOfSpace>(message, "disk");
    case ENOMEDIUM:
        Throw<XNotReady>(message);
    default:
        return;
    }
}

namespace {

// An empty path counts as having no slash, so WithSlash turns empty text into "/".
bool EndsWithSlash(const std::u16string& path) { return !path.empty() && path.back() == u'/'; }

std::u16string WithSlash(std::u16string path)
{
    if (!EndsWithSlash(path))
        path += u'/';
    return path;
}

std::string WithoutSlash(std::string path)
{
    // Stops at one character so that the root stays "/": "/mnt/" becomes "/mnt", but "/" is kept.
    // The mount table code compares paths in this form.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// False when nothing is at the path: the system finds no such entry, or a part of the path is no
// folder. Any other failure says nothing about the object (a folder on the way that may not be
// searched, a loop of links, a name the file system cannot take, a failing disk) and is thrown as
// what it is, never answered as an absent object.
bool Stat(const std::u16string& path, struct stat& info)
{
    std::string disk;
    if (!TryToDiskBytes(path, disk))
        return false; // no name on the disk is such a text
    if (::stat(disk.c_str(), &info) == 0)
        return true;
    // Saved at once, since later calls may overwrite errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return false;
    // EIO is not among the values ThrowExceptionForKnownErrno knows, so it is singled out here as
    // a read failure.
    if (error == EIO)
        Throw<XRead>("stat failed with an input/output error");
    ThrowErrno<XNotFound>(error, "stat failed with unrecognized error type");
}

// For choosing among folders: one that cannot be looked at is not chosen.
bool IsReachableDir(const std::u16string& path) noexcept
{
    std::string disk;
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder. No errno is examined: a
    // missing folder and a forbidden one both answer false.
    return TryToDiskBytes(path, disk) && ::stat(disk.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path with every link, "." and ".." resolved, as the mount table names mount points; empty
// when it cannot be resolved.
std::string ResolvedDiskPath(const std::u16string& path)
{
    std::string disk;
    char resolved[PATH_MAX];
    if (!TryToDiskBytes(path, disk) || !::realpath(disk.c_str(), resolved))
        return {};
    return resolved;
}

// Reads a small system or configuration file whole; nothing past the limit is read.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& out)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path turns out to be a FIFO,
    // which is then refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buffer[4096];
    // Reads until the end instead of going by st_size, because files under /proc report a size of
    // 0. Each request is cut to what the limit still allows: with a limit of 16 the first read
    // asks for 16 bytes, not 4096.
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop the loop, and the text gathered so far is the
        // result.
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return true;
}

std::vector<TMountEntry> ReadMountTable()
{
    std::string text;
    if (!ReadSmallFile("/proc/self/mounts", 8 << 20, text))
        Throw<XNotFound>("the mount table cannot be read");
    return ParseMountTable(text);
}

// The entry that is in force at a mount point: later mounts hide earlier ones.
bool FindMount(const std::vector<TMountEntry>& table, const std::string& mountPoint, TMountEntry& found)
{
    // Searched from the back, so that of two mounts on the same folder the one mounted last is
    // found.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->fMountPoint == mountPoint) {
            found = *it;
            return true;
        }
    return false;
}

TMountEntry RequireMount(const std::u16string& volumePath)
{
    TMountEntry entry;
    // Table entries have no trailing slash while volume paths do, so the slash goes before the
    // comparison: "/mnt/usb/" is looked up as "/mnt/usb".
    if (FindMount(ReadMountTable(), WithoutSlash(ToDisk(volumePath)), entry))
        return entry;
    if (volumePath == u"/")
        return {"", "/", ""}; // a root that the table does not show is still the system volume
    Throw<XNotFound>("volume is not in the mount table");
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The whole type must match, so a FUSE file system counts as remote only under its full name, such
// as "fuse.sshfs"; plain "fuse" does not.
bool IsRemoteType(const std::string& type)
{
    static const char* const kRemote[] = {"nfs",  "nfs4",      "cifs",       "smb3",  "smbfs",       "9p",    "afs",
                                          "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.rclone", "lustre"};
    return std::any_of(std::begin(kRemote), std::end(kRemote), [&](const char* t) { return type == t; });
}

bool IsRemovableDevice(const std::string& source)
{
    // The source may be a link, such as one under /dev/disk; sysfs lists devices by their kernel
    // name, which the resolved path ends in.
    char resolved[PATH_MAX];
    if (!::realpath(source.c_str(), resolved))
        return false;
    const std::string name = std::string(resolved).substr(std::string(resolved).rfind('/') + 1);
    // A partition's own folder has no "removable" file; its disk's folder above it has.
    for (const char* suffix : {"/removable", "/../removable"}) {
        // For /dev/sdb1, /sys/class/block/sdb1/removable does not exist, so the second round reads
        // the file of the disk sdb. The entry in /sys/class/block is a link into the disk's
        // folder, which is why ".." leads there. The first file that can be read decides.
        std::string flag;
        if (ReadSmallFile("/sys/class/block/" + name + suffix, 16, flag))
            return !flag.empty() && flag[0] == '1';
    }
    return false;
}

// Looks for the link in /dev/disk/by-label that resolves to the same device and takes the link's
// own name as the label. The result is empty when the source is no real path, the folder is absent
// or no link matches.
std::string LabelOfDevice(const std::string& source)
{
    char device[PATH_MAX];
    if (!::realpath(source.c_str(), device))
        return {};
    DIR* dir = ::opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        char target[PATH_MAX];
        if (::realpath(("/dev/disk/by-label/" + name).c_str(), target) && std::strcmp(target, device) == 0) {
            // udev writes unsafe bytes as \xNN.
            for (size_t i = 0; i < name.size(); ++i) {
                // The test for i + 3 keeps the look ahead inside the name. A backslash that does
                // not begin a full \xNN is copied as it stands.
                if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
                    std::isxdigit(uint8_t(name[i + 2])) && std::isxdigit(uint8_t(name[i + 3]))) {
                    label += char(std::stoi(name.substr(i + 2, 2), nullptr, 16));
                    // Together with the loop's own step this passes the four characters of the
                    // escape: "My\x20Disk" gives "My Disk".
                    i += 3;
                } else {
                    label += name[i];
                }
            }
            break;
        }
    }
    ::closedir(dir);
    return label;
}

// Gives a size in units of 65536 bytes, rounded down. For example 262144 blocks of 4096 bytes are
// 1 GiB, which is 16384 units.
uint32_t In64KiBUnits(uint64_t blocks, uint64_t blockSize)
{
    // The product of two 64-bit numbers can need 128 bits, so it is formed in that width before
    // the shift.
    const unsigned __int128 bytes = (unsigned __int128)blocks * blockSize;
    const unsigned __int128 units = bytes >> 16;
    return units > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(units); // saturate, never wrap
}

std::u16string EnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    // A relative value is treated like an unset one, since its meaning would depend on the current
    // folder.
    if (!value || value[0] != '/')
        return {};
    return FromDiskBytes(value);
}

// The result ends in a slash in both cases. GetAppDataPath relies on that when it appends folder
// names and when it creates the missing parents.
std::u16string ConfigHome()
{
    std::u16string config = EnvironmentPath("XDG_CONFIG_HOME");
    return config.empty() ? WithSlash(GetUserProfilePath()) + u".config/" : WithSlash(config);
}

// A folder named in user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Documents"; empty when absent.
std::u16string UserDirectory(const std::string& key)
{
    std::string config;
    std::string home;
    if (!TryToDiskBytes(ConfigHome(), config) || !TryToDiskBytes(GetUserProfilePath(), home))
        return {};
    const std::string folder = NSUserDirs::FindUserDir(NSUserDirs::ReadUserDirs(config), key, home);
    return folder.empty() ? std::u16string() : FromDiskBytes(folder);
}

// Tries three places in turn: the folder set in the user's configuration, the default name in the
// home folder if such a folder is there, and the home folder itself. Only the default is checked
// for existence; a configured folder is returned as it is written.
std::u16string UserFolder(const std::string& key, const std::u16string& defaultName)
{
    std::u16string folder = UserDirectory(key);
    if (!folder.empty())
        return folder;
    const std::u16string home = GetUserProfilePath();
    const std::u16string fallback = WithSlash(home) + defaultName;
    return IsReachableDir(fallback) ? fallback : home;
}

// A folder that is already there counts as success, so two processes may create the same one at
// once. The mode is still reduced by the process's umask.
void MakeDirectory(const std::u16string& path, mode_t mode)
{
    if (::mkdir(ToDisk(path).c_str(), mode) == 0)
        return;
    // DoesDirExist makes a system call of its own, so errno is kept first for the throw below.
    const int error = errno;
    // EEXIST is also reported when a plain file has the name; that case remains a failure.
    if (error == EEXIST && DoesDirExist(path))
        return;
    ThrowErrno<XNotFound>(error, "CreateDirectory failed with unrecognized error type");
}

// Uses only the low 16 bits and writes no leading zeros: 0x1002A with ".txt" gives "TMP2A.txt".
// The longest name comes from 0xFFFF, so callers check that one to know that all the others fit.
std::u16string HexName(uint32_t value, const std::u16string& extension)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", value & 0xFFFF);
    std::u16string name = u"TMP";
    for (const char* p = digits; *p; ++p)
        name += char16_t(*p);
    return name + extension;
}

// Only picks where the search for a free name starts; it does not promise a unique value, as the
// exclusive creation settles that. The process id and the counter spread out processes and threads
// that ask at the same clock reading.
uint32_t UniqueSeed()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Atomic, so threads that call at the same time get different counts.
    static std::atomic<uint32_t> counter{0};
    return uint32_t(now.tv_nsec) ^ uint32_t(now.tv_sec) ^ (uint32_t(::getpid()) << 8) ^ (++counter * 2654435761u);
}

// One try for each 16-bit value. Since HexName drops the higher bits, a search from any seed
// visits every name once: from 0xFFFE it goes on with FFFF, 0, 1 and so forth.
constexpr uint32_t kUniqueNameCount = 0x10000;
// The object type of a failure for want of a free name: every name a temporary could take is taken.
constexpr char kTemporary[] = "temporary";
// HexName writes up to four digits and IsSaveTemporaryName reads at most kSaveTemporaryDigits. If
// they differed, a sweep would not recognise some of the temporaries.
static_assert(NSSavePlaces::kSaveTemporaryDigits == 4, "unique names are four hexadecimal digits at most");

// The ASCII text as 16-bit text.
std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Returns only when all bytes have been handed to the system. A write may take fewer than asked,
// so the loop goes on from where it stopped.
void WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error is reported as EIO; going round again could
        // loop for ever.
        if (n <= 0)
            ThrowErrno<XWrite>(n < 0 ? errno : EIO, "write failed with unrecognized error type");
        p += n;
        size -= size_t(n);
    }
}

// Collects an alias file in memory, so that its whole content is ready before a temporary is
// created on the disk.
class CMemoryWriter : public NSArkel::IByteWriter
{
public:
    int Write(int64_t position, int64_t count, const void* data) override
    {
        // Both numbers are known not to be negative when they are added as unsigned values, so the
        // sum cannot wrap.
        if (position < 0 || count < 0 || uint64_t(position) + uint64_t(count) > kMaxAliasFileBytes)
            return NSArkel::kArkelWriteFailure;
        // Grows the text to the end of the write but never shrinks it. Bytes skipped over are
        // zero: writing 4 bytes at position 4 into an empty writer gives 8 bytes, the first 4 of
        // them zero.
        if (fBytes.size() < size_t(position + count))
            fBytes.resize(size_t(position + count));
        std::memcpy(fBytes.data() + position, data, size_t(count));
        return NSArkel::kArkelSuccess;
    }
    int GetSize(uint64_t* size) override
    {
        *size = fBytes.size();
        return NSArkel::kArkelSuccess;
    }
    std::string fBytes;
};

// Reads from memory that it does not own, so the data must outlive the reader. A request is
// answered in full or fails; there are no short reads.
class CMemoryReader : public NSArkel::IByteReader
{
public:
    CMemoryReader(const void* data, size_t size) : fData(static_cast<const uint8_t*>(data)), fSize(size) {}
    int Read(int64_t position, int64_t count, void* buffer) override
    {
        // Compares with what is left after the position instead of adding the two numbers. With 10
        // bytes, position 8 and count 3 fail because 3 is more than the 2 left, while position 10
        // with count 0 is allowed.
        if (position < 0 || count < 0 || uint64_t(position) > fSize || uint64_t(count) > fSize - uint64_t(position))
            return NSArkel::kArkelReadFailure;
        if (count > 0)
            std::memcpy(buffer, fData + position, size_t(count));
        return NSArkel::kArkelSuccess;
    }

private:
    const uint8_t* fData;
    size_t fSize;
};

} // namespace

// The throwing form of TryToDiskBytes, for paths that must be usable; the text is not checked in
// any other way.
std::string ToDisk(const std::u16string& path)
{
    std::string disk;
    if (!TryToDiskBytes(path, disk))
        Throw<std::invalid_argument>("path holds a surrogate that carries no byte");
    return disk;
}

bool IsValidComponent(const std::u16string& name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // A slash would make two components of one, and a zero character would cut the path short in
    // the system calls.
    if (name.find(u'/') != std::u16string::npos || name.find(u'\0') != std::u16string::npos)
        return false;
    std::string disk;
    // The limit applies to the bytes on disk, not to the 16-bit units, as one character may take
    // several bytes.
    return TryToDiskBytes(name, disk) && disk.size() <= kMaxComponentBytes;
}

// Accepts absolute paths with or without one slash at the end. Empty components, "." and ".." are
// refused, so "/a/b/" passes while "/a//b" and "/a/../b" do not.
bool IsValidPath(const std::u16string& path)
{
    std::string disk;
    if (path.empty() || path.size() > kMaxPathBytes || path[0] != u'/' || !TryToDiskBytes(path, disk) ||
        disk.size() > kMaxPathBytes)
        return false;
    size_t start = 1;
    // A final slash puts start at the end of the text, so no empty last component is checked. For
    // "/" the loop does not run at all and the root is valid.
    while (start < path.size()) {
        size_t end = path.find(u'/', start);
        if (end == std::u16string::npos)
            end = path.size();
        if (!IsValidComponent(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool IsValidDirPath(const std::u16string& path) { return EndsWithSlash(path) && IsValidPath(path); }
bool IsValidFilePath(const std::u16string& path) { return !EndsWithSlash(path) && IsValidPath(path); }
// Stricter than IsValidComponent: a name for something new must also pass WinIsValidName, while
// existing files may have names that do not.
bool IsValidNewName(const std::u16string& name) { return IsValidComponent(name) && WinIsValidName(name); }

std::u16string CanonicalVolumePath(const std::u16string& text)
{
    const std::u16string path = WithSlash(text);
    if (!IsValidDirPath(path))
        Throw<std::invalid_argument>("IsValidVolumePath failed");
    if (!IsVolumePath(path))
        Throw<XNotFound>("DoesVolumeExist failed");
    // A volume is named by its mount point, whatever links the path went through.
    const std::string resolved = ResolvedDiskPath(path);
    // The volume may have gone since the check above, or the path may not resolve; the path as
    // given is then the best answer.
    if (resolved.empty())
        return path;
    const std::u16string mountPoint = WithSlash(FromDiskBytes(resolved));
    return IsValidDirPath(mountPoint) ? mountPoint : path;
}

// Adds the final slash if needed and makes sure that a folder is there. Unlike CanonicalVolumePath
// it leaves links in the path as they are.
std::u16string CanonicalDirPath(const std::u16string& text)
{
    const std::u16string path = WithSlash(text);
    if (!IsValidDirPath(path))
        Throw<std::invalid_argument>("IsValidPath failed");
    struct stat info;
    // Calls stat directly instead of DoesDirExist, so that the reason of a failure reaches the
    // caller.
    if (::stat(ToDisk(path).c_str(), &info) != 0)
        ThrowErrno<XNotFound>(errno, "stat failed with unrecognized error type");
    if (!S_ISDIR(info.st_mode))
        Throw<XNotFound>("path is no directory");
    return path;
}

std::u16string CanonicalFilePath(const std::u16string& text)
{
    // The form is checked first, so a malformed path is a bad argument and only a well-formed one
    // can be reported as not found.
    if (!IsValidFilePath(text))
        Throw<std::invalid_argument>("IsValidFilePath failed");
    if (!DoesFileExist(text))
        Throw<XNotFound>("DoesFileExist failed");
    return text;
}

// The slash stays with the directory, so joining the two parts gives the path again: "/a/b.txt"
// becomes "/a/" and "b.txt". A path that ends in a slash yields an empty name, which is why the
// folder functions remove that slash first.
void SplitPath(const std::u16string& path, std::u16string& directory, std::u16string& name)
{
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
}

std::u16string GetPathDirectory(const std::u16string& path)
{
    std::u16string directory, name;
    SplitPath(path, directory, name);
    return directory;
}

// For "/home/docs/" the last slash is cut off and the answer is "docs". The root has no name and
// gives empty text.
std::u16string GetDirName(const std::u16string& dirPath)
{
    if (!HasDirParentDirectory(dirPath))
        return {};
    std::u16string directory, name;
    SplitPath(dirPath.substr(0, dirPath.size() - 1), directory, name);
    return name;
}

bool HasDirParentDirectory(const std::u16string& dirPath) { return dirPath.size() > 1; }

std::u16string GetDirParentDirectory(const std::u16string& dirPath)
{
    if (!HasDirParentDirectory(dirPath))
        Throw<std::invalid_argument>("GetDirParentDirectory");
    // Cutting the final slash makes the split fall one level higher: "/home/docs/" gives "/home/"
    // and "/home/" gives "/".
    return GetPathDirectory(dirPath.substr(0, dirPath.size() - 1));
}

bool DoesFileExist(const std::u16string& path)
{
    struct stat info;
    // The slash is tested before the disk is touched. Links are followed, so a link to a plain
    // file counts as a file, while devices and FIFOs do not. Stat may still throw for failures
    // other than absence.
    return !EndsWithSlash(path) && Stat(path, info) && S_ISREG(info.st_mode);
}

bool DoesDirExist(const std::u16string& path)
{
    struct stat info;
    return Stat(path, info) && S_ISDIR(info.st_mode);
}

// Keeps the first three fields of a line: "/dev/sda1 /home ext4 rw 0 0" gives the source
// /dev/sda1, the mount point /home and the type ext4. Order is preserved, since FindMount takes
// later entries as the ones in force.
std::vector<TMountEntry> ParseMountTable(const std::string& text)
{
    std::vector<TMountEntry> table;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::string fields[3];
        size_t position = 0;
        int count = 0;
        for (; count < 3; ++count) {
            const size_t first = line.find_first_not_of(' ', position);
            if (first == std::string::npos)
                break;
            size_t last = line.find(' ', first);
            if (last == std::string::npos)
                last = line.size();
            // Escapes are undone only after the split at spaces. The other way round, a space
            // inside a folder name would break the field apart.
            fields[count] = NSMountTable::UnescapeField(std::string_view(line).substr(first, last - first));
            position = last;
        }
        // Lines with fewer than three fields, or whose second field is no absolute path, are
        // passed over without an error.
        if (count == 3 && !fields[1].empty() && fields[1][0] == '/')
            table.push_back({fields[0], WithoutSlash(fields[1]), fields[2]});
    }
    return table;
}

bool IsVolumePath(const std::u16string& path)
{
    if (!IsValidDirPath(path) || !DoesDirExist(path))
        return false;
    // The mount table names the folder a link leads to, not the link.
    std::string disk = ResolvedDiskPath(path);
    // Falls back to the path as it was given when it cannot be resolved, in the slashless form of
    // the table.
    if (disk.empty())
        disk = WithoutSlash(ToDisk(path));
    // The root counts as a volume even if the mount table does not list it; RequireMount makes the
    // same exception.
    if (disk == "/")
        return true;
    TMountEntry entry;
    return FindMount(ReadMountTable(), disk, entry);
}

std::vector<std::u16string> GetLogicalVolumes()
{
    // Like drives: "/" and every mounted device or network share, not the system's pseudo file systems.
    std::vector<std::u16string> volumes = {u"/"};
    for (const TMountEntry& entry : ReadMountTable()) {
        if ((!StartsWith(entry.fSource, "/dev/") && !IsRemoteType(entry.fType)) || entry.fType == "squashfs")
            continue; // squashfs: read-only package images, not volumes a user keeps files on
        const std::u16string path = WithSlash(FromDiskBytes(entry.fMountPoint));
        // A mount point that this user cannot look at is left out instead of failing the whole
        // list.
        if (!IsValidDirPath(path) || !IsReachableDir(path))
            continue;
        // The same folder can appear several times in the table, and "/" is already in the list
        // from the start.
        if (std::find(volumes.begin(), volumes.end(), path) == volumes.end())
            volumes.push_back(path);
    }
    return volumes;
}

int GetVolumeKind(const std::u16string& volumePath)
{
    // The order of the tests below matters. Optical and floppy devices also begin with "/dev/", so
    // they have to be recognised before the general device test, and remote types come before any
    // look at the source.
    const TMountEntry entry = RequireMount(volumePath);
    if (IsRemoteType(entry.fType))
        return NSArkel::kVolumeKindRemote;
    if (entry.fType == "iso9660" || entry.fType == "udf" || StartsWith(entry.fSource, "/dev/sr") ||
        StartsWith(entry.fSource, "/dev/cdrom"))
        return NSArkel::kVolumeKindCDROM;
    if (StartsWith(entry.fSource, "/dev/fd"))
        return NSArkel::kVolumeKindFloppy;
    if (StartsWith(entry.fSource, "/dev/"))
        return IsRemovableDevice(entry.fSource) ? NSArkel::kVolumeKindRemovable : NSArkel::kVolumeKindFixed;
    return NSArkel::kVolumeKindOther;
}

NSArkel::TVolumeProperties GetVolumeProperties(const std::u16string& volumePath)
{
    NSArkel::TVolumeProperties properties{};
    properties.fKind = GetVolumeKind(volumePath);
    struct statvfs info;
    // A volume whose space cannot be queried is reported as not ready instead of causing an
    // exception.
    properties.fReady = ::statvfs(ToDisk(volumePath).c_str(), &info) == 0 ? 1 : 0;
    properties.fReadOnlyMedium = properties.fKind == NSArkel::kVolumeKindCDROM ? 1 : 0;
    properties.fDriveLetter = 0;
    return properties;
}

void GetDiskSpace(const std::u16string& path, uint32_t& total, uint32_t& free)
{
    struct statvfs info;
    if (::statvfs(ToDisk(path).c_str(), &info) != 0)
        ThrowErrno<XNotFound>(errno, "statvfs failed with unrecognized error type");
    // The block counts of statvfs are in units of f_frsize, not of f_bsize, so f_frsize is the
    // factor for both numbers.
    total = In64KiBUnits(info.f_blocks, info.f_frsize);
    free = In64KiBUnits(info.f_bfree, info.f_frsize);
}

NSArkel::TVolumeInfo GetVolumeInfo(const std::u16string& volumePath)
{
    const TMountEntry entry = RequireMount(volumePath);
    NSArkel::TVolumeInfo info{};
    std::u16string label;
    // A label is raw bytes from the device and need not be UTF-8; one that is not is given as
    // empty.
    if (!NSTextPackage::TryUTF8ToUTF16(LabelOfDevice(entry.fSource), label))
        label.clear();
    CopyToBuffer(label, info.fLabel, 257);
    GetDiskSpace(volumePath, info.fTotalSize, info.fFreeSize);
    struct statvfs vfs;
    // The serial number stays 0 from the initialisation when statvfs fails.
    if (::statvfs(ToDisk(volumePath).c_str(), &vfs) == 0)
        info.fSerialNumber = uint32_t(vfs.f_fsid);
    return info;
}

// TMPDIR counts only if it is an absolute path to a folder that can be reached; otherwise /tmp is
// taken. The result ends in a slash.
std::u16string GetTempPath()
{
    std::u16string path = EnvironmentPath("TMPDIR");
    if (path.empty() || !IsReachableDir(path))
        path = u"/tmp";
    return WithSlash(path);
}

std::u16string GetUserProfilePath()
{
    std::u16string home = EnvironmentPath("HOME");
    // Without a usable HOME the account database is asked. The reentrant call with its own buffer
    // keeps threads from overwriting each other's entry; the text is copied out of the buffer
    // before it goes away.
    if (home.empty()) {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir ||
            found->pw_dir[0] != '/')
            Throw<XNotFound>("GetSpecialFolderPath failed");
        home = FromDiskBytes(found->pw_dir);
    }
    // Callers append the slash themselves. A home of "/" is kept, as it would otherwise become
    // empty.
    while (home.size() > 1 && home.back() == u'/')
        home.pop_back();
    return home;
}

std::u16string GetDesktopPath() { return UserFolder("XDG_DESKTOP_DIR", u"Desktop"); }
std::u16string GetDocumentsPath() { return UserFolder("XDG_DOCUMENTS_DIR", u"Documents"); }

// Returns the folder second inside first, creating both if needed. With allUsers the base must
// already exist, whereas the user's own base is created when absent.
std::u16string GetAppDataPath(const std::u16string& first, const std::u16string& second, bool allUsers)
{
    if (!IsValidNewName(first) || !IsValidNewName(second))
        Throw<std::invalid_argument>("GetAppDataPath folder name is invalid");
    std::u16string base;
    if (allUsers) {
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        // XDG_CONFIG_DIRS is a list parted by colons and only its first entry is used: "/a:/b"
        // gives "/a". An empty or relative entry falls back to /etc/xdg.
        std::string firstDir = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
        if (firstDir.empty() || firstDir[0] != '/')
            firstDir = "/etc/xdg";
        base = WithSlash(FromDiskBytes(firstDir));
        if (!DoesDirExist(base))
            Throw<XNotFound>("GetSpecialFolderPath failed");
    } else {
        base = ConfigHome();
        if (!DoesDirExist(base)) {
            // A new account may have no configuration folder yet: make it and its parents.
            for (size_t slash = base.find(u'/', 1); slash != std::u16string::npos; slash = base.find(u'/', slash + 1))
                MakeDirectory(base.substr(0, slash + 1), 0700);
        }
    }
    const std::u16string folder1 = base + first + u"/";
    const std::u16string folder2 = folder1 + second + u"/";
    // Checked before anything is created in the base, so a path that is too long does not leave
    // the first folder behind.
    if (!IsValidDirPath(folder2))
        Throw<std::invalid_argument>("GetAppDataPath path is too long");
    MakeDirectory(folder1, 0777);
    MakeDirectory(folder2, 0777);
    return folder2;
}

std::u16string GetApplicationPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long path without saying so and adds no zero at the end. A completely filled
    // buffer may hold such a cut path and is therefore refused.
    if (n <= 0 || size_t(n) >= sizeof buffer)
        ThrowErrno<XNotFound>(n < 0 ? errno : 0, "GetModuleFileName failed with unrecognized error type");
    return FromDiskBytes(std::string_view(buffer, size_t(n)));
}

// Keeps the target's extension where a temporary name can carry it and takes the fixed fallback
// where it cannot.
std::u16string TemporaryExtensionFor(const std::u16string& path)
{
    std::u16string directory, name, base, extension;
    SplitPath(path, directory, name);
    WinSplitFileName(name, base, extension);
    return IsValidNewName(u"TMP" + extension) ? extension : Widen(NSSavePlaces::kSaveTemporaryFallbackExtension);
}

// Creates an empty file and returns its name without the directory. The open descriptor goes to
// the caller through fd, and the caller has to close it.
std::u16string CreateUniqueTempFile(const std::u16string& directory, const std::u16string& extension, int* fd)
{
    // Tests the longest possible name once, so the loop needs no check of its own.
    if (!IsValidNewName(HexName(0xFFFF, extension)) || !IsValidFilePath(directory + HexName(0xFFFF, extension)))
        Throw<std::invalid_argument>("CreateUniqueTempFile extension is invalid");
    const uint32_t seed = UniqueSeed();
    for (uint32_t attempt = 0; attempt < kUniqueNameCount; ++attempt) {
        const std::u16string name = HexName(seed + attempt, extension);
        // O_EXCL makes the check for the name and its creation one step, so two callers can never
        // end up with the same file.
        const int handle = ::open(ToDisk(directory + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            *fd = handle;
            return name;
        }
        // Only a taken name is worth another try; a full disk or a missing right would fail for
        // the other names too.
        if (errno != EEXIST)
            ThrowErrno<XCreate>(errno, "GetTempFileName() failed to create unique file");
    }
    Throw<XCreate>("GetTempFileName() failed to create unique file", kTemporary);
}

// Returns the name alone, without the parent and without a final slash. The folder belongs to the
// caller from then on.
std::u16string CreateUniqueDirectory(const std::u16string& directory)
{
    const uint32_t seed = UniqueSeed();
    for (uint32_t attempt = 0; attempt < kUniqueNameCount; ++attempt) {
        const std::u16string name = HexName(seed + attempt, u".tmp");
        if (!IsValidDirPath(directory + name + u"/"))
            Throw<std::invalid_argument>("CreateUniqueDirectory path is too long");
        if (::mkdir(ToDisk(directory + name).c_str(), 0777) == 0)
            return name;
        if (errno != EEXIST)
            ThrowErrno<XCreate>(errno, "Failed to create unique directory");
    }
    Throw<XCreate>("Failed to create unique directory", kTemporary);
}

// Recognises "TMP", one to four digits, the marker, and then either the end or a dot. The sweep
// deletes what this accepts, so it must stay in step with HexName and SaveTemporaryExtension.
bool IsSaveTemporaryName(const std::string& name)
{
    constexpr std::string_view kMarker = NSSavePlaces::kSaveTemporaryMarker;
    if (name.rfind("TMP", 0) != 0)
        return false;
    size_t digits = 3;
    // HexName writes capital digits only, so the small letters a to f, which isxdigit accepts, are
    // ruled out.
    while (digits < name.size() && digits < 3 + NSSavePlaces::kSaveTemporaryDigits &&
           std::isxdigit(uint8_t(name[digits])) && !std::islower(uint8_t(name[digits])))
        ++digits;
    if (digits == 3 || name.compare(digits, kMarker.size(), kMarker) != 0)
        return false;
    const size_t rest = digits + kMarker.size();
    // What follows the marker must be the end or an extension, so a longer word that merely starts
    // with the marker does not match.
    return rest == name.size() || name[rest] == '.';
}

namespace {

// What follows "TMP" and the digits in the name of a save temporary for the file at path in
// directory; XCreate where no such name fits there.
std::u16string SaveTemporaryExtension(const std::u16string& directory, const std::u16string& path)
{
    const std::u16string extension = Widen(NSSavePlaces::kSaveTemporaryMarker) + TemporaryExtensionFor(path);
    if (!IsValidNewName(HexName(0xFFFF, extension)) || !IsValidFilePath(directory + HexName(0xFFFF, extension)))
        Throw<XCreate>("no temporary file fits beside the target");
    return extension;
}

// The fresh names of save temporaries for the file at path in directory, tried one after another
// until `take` takes one (answers 0 or more, which is answered) or fails otherwise than with
// EEXIST; the name taken goes to temporary.
int TakeSaveTemporaryName(const std::u16string& directory, const std::u16string& path, std::u16string& temporary,
                          const std::function<int(const std::string& disk)>& take)
{
    const std::u16string extension = SaveTemporaryExtension(directory, path);
    const uint32_t seed = UniqueSeed();
    for (uint32_t attempt = 0; attempt < kUniqueNameCount; ++attempt) {
        const std::u16string candidate = directory + HexName(seed + attempt, extension);
        // The callback reports a taken name by a negative answer with errno set to EEXIST. It must
        // leave errno untouched after its last failing call, as errno is read right below.
        const int taken = take(ToDisk(candidate));
        if (taken >= 0) {
            temporary = candidate;
            return taken;
        }
        if (errno != EEXIST)
            ThrowErrno<XCreate>(errno, "GetTempFileName() failed to create unique file");
    }
    Throw<XCreate>("GetTempFileName() failed to create unique file", kTemporary);
}

// The path through which a file open at fd, named or not, can be given a name.
std::string OpenFilePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in the directory, open for reading and writing and locked; -1 where the
// file system or the kernel has no such files, or it could not be given a name later.
int CreateUnnamedFile(const std::u16string& directory)
{
    std::string disk;
    if (!TryToDiskBytes(directory, disk))
        return -1;
    // O_TMPFILE without O_EXCL creates a file that linkat may name later. If it is never named,
    // the system removes it when the descriptor is closed.
    const int fd = ::open(disk.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat link;
    // NameSaveTemporary reaches the file through its entry in /proc, so that entry is tested now.
    // Failing here still leaves the way of a named temporary open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(OpenFilePath(fd).c_str(), &link) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Returns a locked descriptor that the caller owns. temporary stays empty while the file has no
// name, and holds the full path otherwise; that is how NameSaveTemporary and the clean-up in
// WriteAliasFile tell the two cases apart.
int CreateSaveTemporary(const std::u16string& directory, const std::u16string& path, std::u16string& temporary)
{
    temporary.clear();
    // The name it takes before its own must fit, also where it has none yet.
    SaveTemporaryExtension(directory, path);
    const int unnamed = CreateUnnamedFile(directory);
    if (unnamed >= 0)
        return unnamed;
    return TakeSaveTemporaryName(directory, path, temporary, [](const std::string& disk) {
        const int fd = ::open(disk.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        // Locked, and still under its name: a sweep of stale temporaries may have taken it
        // between the two steps, and then the next name is tried.
        struct stat opened, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::stat(disk.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
        // Set after the close, which may change errno itself. EEXIST makes TakeSaveTemporaryName
        // go on to the next name.
        errno = EEXIST;
        return -1;
    });
}

void NameSaveTemporary(int fd, const std::u16string& directory, const std::u16string& path, std::u16string& temporary)
{
    // A temporary created with a name already has what is asked for, so the call does nothing.
    if (!temporary.empty())
        return;
    const std::string from = OpenFilePath(fd);
    TakeSaveTemporaryName(directory, path, temporary, [&](const std::string& disk) {
        // The entry in /proc is a link, and AT_SYMLINK_FOLLOW makes linkat name the open file
        // behind it. linkat never replaces an existing file: a taken name gives EEXIST and the
        // next one is tried.
        return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, disk.c_str(), AT_SYMLINK_FOLLOW);
    });
}

// Deletes temporaries left by saves that did not finish. The sweep is a courtesy: it reports no
// failure and skips whatever it cannot open.
void RemoveStaleSaveTemporaries(const std::u16string& directory)
{
    std::string disk;
    if (!TryToDiskBytes(directory, disk))
        return;
    DIR* dir = ::opendir(disk.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (!IsSaveTemporaryName(entry->d_name))
            continue;
        // O_NOFOLLOW refuses links, and O_NONBLOCK avoids waiting on a FIFO that happens to have
        // such a name.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        // A running save holds the lock on its file, so a lock that can be had means nobody is
        // writing. The name is then compared with the open file again, because it may have been
        // given to another file in the meantime. Files of other users are left alone.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void CopyExtendedAttributes(const std::string& source, int destination)
{
    std::vector<char> names(4096);
    ssize_t length = -1;
    // The list can grow between asking for its size and reading it, so the read is repeated a few
    // times with a fitting buffer. A list over 1 MiB is not copied.
    for (int attempt = 0; attempt < 4; ++attempt) {
        length = ::listxattr(source.c_str(), names.data(), names.size());
        if (length >= 0 || errno != ERANGE)
            break;
        const ssize_t needed = ::listxattr(source.c_str(), nullptr, 0);
        if (needed <= 0 || needed > (1 << 20))
            return;
        names.resize(size_t(needed));
    }
    if (length <= 0)
        return;
    std::vector<char> value(4096);
    // The names lie one after another, each ended by a zero byte. With "user.a" and "user.b" the
    // first starts at 0, the second at 7, and the loop ends at 14.
    for (size_t at = 0; at < size_t(length);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t size = ::getxattr(source.c_str(), name, value.data(), value.size());
        if (size < 0 && errno == ERANGE) {
            const ssize_t needed = ::getxattr(source.c_str(), name, nullptr, 0);
            // Gives up on this attribute only; the loop goes on with the next, as at has already
            // been moved.
            if (needed <= 0 || needed > (1 << 20))
                continue;
            value.resize(size_t(needed));
            size = ::getxattr(source.c_str(), name, value.data(), value.size());
        }
        if (size >= 0) {
            // Refused where the file system or the caller's rights do not allow it: the copy
            // then goes without that attribute.
            (void)::fsetxattr(destination, name, value.data(), size_t(size), 0);
        }
    }
}

NSArkel::TFileInfo GetFileInfo(const std::u16string& path)
{
    struct statx info
    {};
    if (::statx(AT_FDCWD, ToDisk(path).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        ThrowErrno<XNotFound>(errno, "GetFileInfo failed");
    NSArkel::TFileInfo result{};
    std::u16string directory, name;
    SplitPath(path, directory, name);
    result.fHidden = !name.empty() && name[0] == u'.' ? 1 : 0;
    // Read-only means that nobody has a write bit: 0444 gives 1, while 0644 gives 0 because the
    // owner's bit is set. The caller's own rights play no part.
    result.fReadOnly = (info.stx_mode & 0222) == 0 ? 1 : 0;
    result.fIsAlias = IsAlias(path) ? 1 : 0;
    // Not every file system records a creation time. The mask tells whether it was filled in, and
    // the modification time stands in for it otherwise.
    const statx_timestamp& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    result.fCreationTime = FileTimeFromTimespec({time_t(born.tv_sec), long(born.tv_nsec)});
    result.fModificationTime = FileTimeFromTimespec({time_t(info.stx_mtime.tv_sec), long(info.stx_mtime.tv_nsec)});
    result.fSize = info.stx_size;
    return result;
}

NSArkel::TDirInfo GetDirInfo(const std::u16string& path)
{
    struct stat info;
    if (::stat(ToDisk(path).c_str(), &info) != 0)
        ThrowErrno<XNotFound>(errno, "GetFileAttributes failed with unrecognized error type");
    const std::u16string name = GetDirName(path);
    return {!name.empty() && name[0] == u'.' ? 1 : 0, (info.st_mode & 0222) == 0 ? 1 : 0, 0};
}

void SetFileInfo(const std::u16string& path, const NSArkel::TFileInfoUpdate& update)
{
    // Hiding is a matter of the name here, and the creation time cannot be set: only the
    // modification time changes.
    const std::string disk = ToDisk(path);
    struct stat info;
    if (::stat(disk.c_str(), &info) != 0)
        ThrowErrno<XNotFound>(errno, "GetFileAttributes failed with unrecognized error type");
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is, so only the second entry takes effect.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = TimespecFromFileTime(update.fModificationTime);
    if (::utimensat(AT_FDCWD, disk.c_str(), times, 0) != 0)
        ThrowErrno<XNotFound>(errno, "SetFileTime failed with unrecognized error type");
}

void DeleteFile(const std::u16string& path)
{
    if (::unlink(ToDisk(path).c_str()) != 0)
        ThrowErrno<XNotFound>(errno, "DeleteFile failed with unrecognized error type");
}

// Makes changed names in the folder durable: syncing a file does not by itself secure its
// directory entry, so this follows the rename.
void SyncDirectory(const std::u16string& directory)
{
    const int fd = ::open(ToDisk(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno<XWrite>(errno, "directory cannot be opened to sync it");
    // EINVAL means that the file system has no sync for folders, and this is let pass. The error
    // is kept in a variable because close may change errno.
    const int failed = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (failed)
        ThrowErrno<XWrite>(failed, "fsync of the directory failed");
}

void SyncFileSystem(const std::u16string& directory)
{
    const int fd = ::open(ToDisk(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno<XWrite>(errno, "directory cannot be opened to sync its file system");
    // Unlike in SyncDirectory, no error is let pass here.
    const int failed = ::syncfs(fd) != 0 ? errno : 0;
    ::close(fd);
    if (failed)
        ThrowErrno<XWrite>(failed, "syncfs failed");
}

void RenameWithoutReplacing(const std::u16string& from, const std::u16string& to)
{
    const std::string diskFrom = ToDisk(from), diskTo = ToDisk(to);
    if (::renameat2(AT_FDCWD, diskFrom.c_str(), AT_FDCWD, diskTo.c_str(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // These errors mean that the kernel or the file system does not know the flag, so another way
    // is worth trying. EEXIST and the rest are real answers and go on to the throw.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // No atomic form here: a second name, then the first goes.
        if (::link(diskFrom.c_str(), diskTo.c_str()) == 0) {
            ::unlink(diskFrom.c_str());
            return;
        }
        error = errno;
    }
    if (error == EEXIST)
        Throw<XCreate>("the target was created meanwhile", "file");
    ThrowErrno<XCreate>(error, "the new file cannot be put in place");
}

// Swaps two existing files. The atomic form is tried first, as with it both names exist at every
// moment; the renames are used only where it is not supported.
void ExchangeFiles(const std::u16string& a, const std::u16string& b)
{
    if (::renameat2(AT_FDCWD, ToDisk(a).c_str(), AT_FDCWD, ToDisk(b).c_str(), RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        ThrowErrno<XNotFound>(errno, "MoveFileEx failed with unrecognized error type");
    ExchangeFilesByRenaming(a, b);
}

void ExchangeFilesByRenaming(const std::u16string& a, const std::u16string& b)
{
    // Three renames through a new name beside a; the completed ones are undone on failure. No
    // end signal comes between them.
    const CEndSignalsHeld held;
    const std::string diskA = ToDisk(a), diskB = ToDisk(b);
    std::u16string directory, name;
    SplitPath(a, directory, name);
    int fd = -1;
    // The empty file only reserves a free name, which the first rename replaces. Its descriptor is
    // of no further use.
    const std::string diskT = ToDisk(directory + CreateUniqueTempFile(directory, TemporaryExtensionFor(a), &fd));
    ::close(fd);
    auto fail = [](int error) { ThrowErrno<XNotFound>(error, "MoveFileEx failed with unrecognized error type"); };
    if (::rename(diskA.c_str(), diskT.c_str()) != 0) {
        const int error = errno;
        ::unlink(diskT.c_str());
        fail(error);
    }
    // At this point T holds the old a and the name a is free. On failure a single rename back from
    // T restores the start.
    if (::rename(diskB.c_str(), diskA.c_str()) != 0) {
        const int error = errno;
        if (::rename(diskT.c_str(), diskA.c_str()) != 0)
            fail(errno);
        fail(error);
    }
    // Here a holds the old b and T the old a. The undo must run in this order: a goes back to b
    // first, because moving T to a first would overwrite the old b.
    if (::rename(diskT.c_str(), diskB.c_str()) != 0) {
        const int error = errno;
        if (::rename(diskA.c_str(), diskB.c_str()) != 0 || ::rename(diskT.c_str(), diskA.c_str()) != 0)
            fail(errno);
        fail(error);
    }
}

// Goes by the extension alone and does not open the file.
bool IsAlias(const std::u16string& path)
{
    std::u16string directory, name;
    SplitPath(path, directory, name);
    return WinIsExtensionInList(u".lnk;.pif", name);
}

// Replaces an alias file in one step, so a reader finds the old content or the new one, not a
// part.
void WriteAliasFile(const std::u16string& target, const std::u16string& aliasPath)
{
    CMemoryWriter writer;
    int64_t position = 0;
    // The content is built before the disk is touched, so a target that cannot be stored fails
    // without leaving a temporary.
    SavePath(&writer, &position, target);
    std::u16string directory, name;
    SplitPath(aliasPath, directory, name);
    RemoveStaleSaveTemporaries(directory);
    std::u16string temporary;
    const int fd = CreateSaveTemporary(directory, aliasPath, temporary);
    // Used on the failure paths only. A file that has no name yet needs no unlink and disappears
    // with the close.
    auto drop = [&] {
        if (!temporary.empty())
            ::unlink(ToDisk(temporary).c_str());
        ::close(fd);
    };
    try {
        // Held until it has its final name, like every save temporary.
        WriteAll(fd, writer.fBytes.data(), writer.fBytes.size());
        // The content must be on the disk before the rename; otherwise a crash could leave the
        // final name on an incomplete file.
        if (::fsync(fd) != 0)
            ThrowErrno<XWrite>(errno, "fsync failed");
    } catch (...) {
        drop();
        throw;
    }
    {
        // Signals are held only from the naming to the rename, as this is where a temporary could
        // be left under a name. The slow writing and syncing are done before.
        const CEndSignalsHeld held;
        try {
            NameSaveTemporary(fd, directory, aliasPath, temporary);
            if (::rename(ToDisk(temporary).c_str(), ToDisk(aliasPath).c_str()) != 0)
                ThrowErrno<XCreate>(errno, "alias cannot be put in place");
        } catch (...) {
            drop();
            throw;
        }
    }
    ::close(fd);
    // Runs after the rename, so a failure thrown here does not undo the new alias.
    SyncDirectory(directory);
}

std::u16string ParseAliasData(const void* data, size_t size)
{
    CMemoryReader reader(data, size);
    int64_t position = 0;
    const std::u16string target = LoadPath(&reader, &position);
    // A stored path can hold anything, so it has to pass the same test as a path given by a caller
    // before it is returned.
    if (!IsValidPath(target))
        Throw<XFormatViolation>("alias target is no valid path");
    return target;
}

// Every standard exception on the way, be it a missing file, a wrong format or a failed read, ends
// as XNotFound for the caller.
std::u16string FindShortcutTarget(const std::u16string& aliasPath)
{
    std::string bytes;
    try {
        const int fd = ::open(ToDisk(aliasPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            ThrowErrno<XNotFound>(errno, "alias cannot be opened");
        struct stat info;
        // The size limit is checked before the buffer is made, and only plain files are read, so
        // neither a huge file nor a device gets that far.
        const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                            uint64_t(info.st_size) <= kMaxAliasFileBytes;
        if (usable) {
            bytes.resize(size_t(info.st_size));
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            // The file may have become shorter since fstat; only the bytes really read are parsed.
            bytes.resize(done);
        }
        ::close(fd);
        if (!usable)
            Throw<XFormatViolation>("alias file is too large or no plain file");
        return ParseAliasData(bytes.data(), bytes.size());
    } catch (const std::exception&) {
        Throw<XNotFound>("FindShortcutTarget ...");
    }
}

// Reads three stored forms, told apart by the first four bytes: single bytes up to a zero, ANSI
// text with a count, and UTF-8 text with a count. SavePath writes the last one only. The position
// is moved past what was read.
std::u16string LoadPath(NSArkel::IByteReader* reader, int64_t* position)
{
    const uint32_t magic = ReadUInt32BE(reader, position);
    if (magic == kStoredPathMagicBytes) {
        std::u16string path;
        for (;;) {
            const uint8_t byte = ReadByte(reader, position);
            if (byte == 0)
                return path;
            // This form has no count, so the limit is what ends the reading when the zero byte is
            // missing.
            if (path.size() >= kMaxPathBytes)
                Throw<XFormatViolation>("LoadPath invalid size for path");
            // A byte of 0x80 or more gets a high byte of FF: 0xE9 becomes the unit 0xFFE9, while
            // 0x41 stays 0x0041.
            path += char16_t(int16_t(int8_t(byte))); // sign extension, as the form was written
        }
    }
    if (magic != kStoredPathMagicANSI && magic != kStoredPathMagicUTF8)
        Throw<XFormatViolation>("LoadPath bad file magic");
    const uint32_t count = ReadUInt32BE(reader, position);
    const uint32_t limit = magic == kStoredPathMagicANSI ? kMaxStoredANSIPathBytes : kMaxStoredPathBytes;
    // The count comes from the data, so it is checked before a buffer of that size is allocated.
    if (count > limit)
        Throw<XFormatViolation>("LoadPath invalid size for path");
    std::string bytes(count, '\0');
    if (count > 0) {
        CTextByteReader text(reader);
        text.ReadAt(*position, count, bytes.data());
        *position += count;
    }
    // The ANSI text ends at its first zero byte even if the count is larger; without a zero all of
    // it is taken.
    if (magic == kStoredPathMagicANSI)
        return NSTextPackage::ANSIToUnicode(bytes.substr(0, bytes.find('\0')));
    // A UTF-8 mark at the start is dropped, as it is no part of the path. The marks of the two
    // UTF-16 orders show that the text is in another encoding, and it is refused.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    else if (bytes.rfind("\xFE\xFF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0)
        Throw<XFormatViolation>("LoadPath text is no UTF-8");
    // Measured again after the mark is gone, against the limit for paths and not the one for
    // stored text.
    if (bytes.size() > kMaxPathBytes)
        Throw<XFormatViolation>("LoadPath invalid size for path");
    // The path's bytes as they were on disk, UTF-8 or not.
    return FromDiskBytes(bytes);
}

// Writes the magic, the byte count and the bytes without a closing zero. "/a" takes 4 + 4 + 2 = 10
// bytes, so a position of 0 ends at 10.
void SavePath(NSArkel::IByteWriter* writer, int64_t* position, const std::u16string& path)
{
    std::string bytes;
    if (!TryToDiskBytes(path, bytes))
        Throw<std::invalid_argument>("path holds a surrogate that carries no byte");
    // Both tests run before the first write, so a path that cannot be stored leaves the writer
    // untouched.
    if (bytes.size() > kMaxStoredPathBytes)
        Throw<std::invalid_argument>("path is too long to be stored");
    WriteUInt32BE(writer, position, kStoredPathMagicUTF8);
    WriteUInt32BE(writer, position, uint32_t(bytes.size()));
    if (!bytes.empty()) {
        CTextByteWriter text(writer);
        text.WriteAt(*position, int64_t(bytes.size()), bytes.data());
        *position += int64_t(bytes.size());
    }
}

} // namespace NSArkelInternals
