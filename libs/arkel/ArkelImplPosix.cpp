#include "libs/arkel/ArkelImplPosix.h"

#include "libs/arkel/ArkelErrors.h"
#include "libs/arkel/ArkelHelpers.h"
#include "libs/arkel/ArkelResultCodes.h"
#include "libs/arkel/EndSignalsHeld.h"
#include "libs/arkel/FileFunctionsPosix.h"
#include "libs/arkel/FileNames.h"

#include "base/FileURL.h"
#include "base/SavePlaces.h"
#include "base/TextConversion.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NSArkelInternals {

using namespace NSCorvel;
using NSArkel::kNameBufferUnits;

namespace {

std::u16string WithSlash(std::u16string path)
{
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path;
}

void CloseQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

void UnlinkQuietly(const std::u16string& path)
{
    std::string disk;
    if (!path.empty() && TryToDiskBytes(path, disk))
        ::unlink(disk.c_str());
}

// Sharing rules between the library's own opens: readers share, a read-write file is exclusive.
bool TryLock(int fd, int operation) { return ::flock(fd, operation | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A file about to be replaced: one without write bits is locked, one the caller may not write
// to refused.
void CheckWritable(const std::string& disk, const struct stat& info)
{
    if ((info.st_mode & 0222) == 0)
        Throw<XLocked>("file is read only");
    if (::access(disk.c_str(), W_OK) != 0)
        ThrowErrno<XPermission>(errno, "file is not writable");
}

// In a folder with the sticky bit (shared by users, as /tmp is) only the owner of an entry or of
// the folder may replace the entry: said before anything is written, not when names are taken.
void CheckMayReplaceEntry(const std::u16string& directory, const struct stat& entry)
{
    struct stat folder;
    if (::stat(ToDisk(directory).c_str(), &folder) == 0 && !NSSavePlaces::MayReplaceEntry(folder, entry))
        Throw<XPermission>("the file in the way belongs to another user of a shared folder");
}

// A folder a save writes into is reached through no link another user put in a folder with the
// sticky bit, wherever on its path the link is: said before anything is written there.
void CheckFolderLinks(const std::u16string& directory)
{
    std::string disk;
    if (TryToDiskBytes(directory, disk) && !NSSavePlaces::MayFollowLinksTo(disk))
        Throw<XPermission>("a link another user put in a shared folder is not followed");
}

// The file open at fd is still the one named path: removed.
void UnlinkIfStill(const std::u16string& path, int fd)
{
    std::string disk;
    struct stat opened, named;
    if (TryToDiskBytes(path, disk) && ::fstat(fd, &opened) == 0 && ::lstat(disk.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlink(disk.c_str());
}

uint64_t SizeOf(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        ThrowErrno<XRead>(errno, "GetFileSize failed with unrecognized error type");
    return uint64_t(info.st_size);
}

// Reads count bytes at position; answers how many arrived before the end or an error.
int64_t ReadFully(int fd, int64_t position, int64_t count, void* buffer, int& error)
{
    char* p = static_cast<char*>(buffer);
    int64_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

COpenReadFileImpl::COpenReadFileImpl(const std::u16string& path)
{
    const int fd = ::open(ToDisk(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        ThrowErrno<XNotFound>(errno, "CreateFile failed with unrecognized error type");
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Throw<XNotFound>("CreateFile failed: no plain file");
    }
    if (!TryLock(fd, LOCK_SH)) {
        ::close(fd);
        Throw<XLocked>("file is open for writing");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fHandle = fd;
}

COpenReadFileImpl::~COpenReadFileImpl() { CloseQuietly(fHandle); }

void COpenReadFileImpl::Read(int64_t position, int64_t count, void* buffer)
{
    int error = 0;
    if (ReadFully(fHandle, position, count, buffer, error) != count)
        Throw<XRead>("ReadFile failed");
}

uint64_t COpenReadFileImpl::GetSize() const { return SizeOf(fHandle); }

COpenReadWriteFileImpl::COpenReadWriteFileImpl(const std::u16string& path, EMode mode)
{
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | (mode == EMode::kNew ? O_EXCL : 0);
    const int fd = ::open(ToDisk(path).c_str(), flags, 0666);
    if (fd < 0)
        ThrowErrno<XCreate>(errno, "CreateFile failed with unrecognized error type");
    fHandle = fd;
    try {
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            Throw<XCreate>("CreateFile failed: no plain file");
        Lock();
        // Emptied only once the file is ours: a refused second open must not destroy the first's data.
        if (mode == EMode::kReplace && ::ftruncate(fd, 0) != 0)
            ThrowErrno<XCreate>(errno, "CreateFile failed with unrecognized error type");
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } catch (...) {
        CloseQuietly(fHandle);
        fHandle = -1;
        throw;
    }
}

COpenReadWriteFileImpl::COpenReadWriteFileImpl(int handle) : fHandle(handle)
{
    try {
        Lock();
    } catch (...) {
        fHandle = -1; // the caller still owns the handle
        throw;
    }
}

COpenReadWriteFileImpl::~COpenReadWriteFileImpl() { CloseQuietly(fHandle); }

void COpenReadWriteFileImpl::Lock()
{
    if (!TryLock(fHandle, LOCK_EX))
        Throw<XLocked>("ThrowExceptionForKnownErrno(sharing violation)");
}

void COpenReadWriteFileImpl::Read(int64_t position, int64_t count, void* buffer)
{
    const uint64_t size = GetSize();
    if (uint64_t(count) > size || uint64_t(position) > size - uint64_t(count))
        Throw<std::range_error>("COpenReadWriteFileImpl::Read start pos beyond file end", "file_handle");
    if (count == 0)
        return;
    int error = 0;
    if (ReadFully(fHandle, position, count, buffer, error) != count)
        ThrowErrno<XRead>(error, "ReadFile failed with unrecognized error type");
}

void COpenReadWriteFileImpl::Write(int64_t position, int64_t count, const void* data)
{
    const char* p = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(fHandle, p + done, size_t(std::min<int64_t>(count - done, 1 << 30)), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ThrowErrno<XWrite>(n < 0 ? errno : 0, "WriteFile failed with unrecognized error type");
        done += n;
    }
}

uint64_t COpenReadWriteFileImpl::GetSize() const { return SizeOf(fHandle); }

void COpenReadWriteFileImpl::Sync()
{
    if (::fsync(fHandle) != 0)
        ThrowErrno<XWrite>(errno, "the written data cannot be flushed");
}

CSafeOpenReadWriteFileImpl::CSafeOpenReadWriteFileImpl(const std::u16string& directory, const std::u16string& name,
                                                       const std::shared_ptr<CSafeFileGroup>& group)
    : fDirectory(directory), fTarget(directory + name), fGroup(group)
{
    if (!IsValidComponent(name) || !IsValidFilePath(fTarget))
        Throw<XCreate>("IsValidPath failed");
    CheckFolderLinks(directory);
    struct stat info;
    std::string disk = ToDisk(fTarget);
    if (group) {
        // A batch writes names its caller made into its own folder: whatever has the name is
        // replaced itself, a symbolic link too (never the file it leads to), so nothing is written
        // anywhere else.
        if (::lstat(disk.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
                Throw<XCreate>("target is no plain file");
            CheckMayReplaceEntry(directory, info);
            if (S_ISREG(info.st_mode))
                CheckWritable(disk, info);
            fReplacing = true;
        } else if (!WinIsValidName(name)) {
            Throw<XCreate>("IsValidName failed", "name");
        }
    } else if (::stat(disk.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            Throw<XCreate>("target is no plain file");
        // Replace the file that a link names, not the link itself.
        FollowLink(disk, "the file behind the link cannot be replaced");
        CheckWritable(disk, info);
        struct stat entry;
        if (::lstat(disk.c_str(), &entry) == 0)
            CheckMayReplaceEntry(fDirectory, entry);
        fReplacing = true;
    } else {
        struct stat link;
        if (::lstat(disk.c_str(), &link) == 0) {
            // A link that names no file yet: the file is made where it leads, and the link then
            // names it. One that leads into a missing folder or round a loop leads nowhere.
            FollowLink(disk, "the link leads nowhere");
        } else if (!WinIsValidName(name)) {
            Throw<XCreate>("IsValidName failed", "name");
        }
    }
    // A replaced link's file is not the new file's model: that one is made as a new file is.
    const bool replacingFile = fReplacing && S_ISREG(info.st_mode);
    // Every save is written into a temporary in its target's folder (one without a name where the
    // file system has them) and renamed in at Commit, so a crash never leaves a cut-off file under
    // the target's name; what earlier crashes left under a temporary's name goes first.
    if (!group)
        RemoveStaleSaveTemporaries(fDirectory);
    const int fd = CreateSaveTemporary(fDirectory, fTarget, fTemporary);
    try {
        if (replacingFile) {
            // The replacement keeps the old file's permissions, its extended attributes and
            // access lists and, where allowed, its owner.
            ::fchmod(fd, info.st_mode & 07777);
            if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
                // not the owner: the new file stays ours
            }
            CopyExtendedAttributes(disk, fd);
        }
        fFile = std::make_unique<COpenReadWriteFileImpl>(fd);
    } catch (...) {
        UnlinkQuietly(fTemporary);
        ::close(fd);
        throw;
    }
}

void CSafeOpenReadWriteFileImpl::FollowLink(std::string& disk, const char* nowhere)
{
    const NSSavePlaces::TSavePlace followed = NSSavePlaces::FollowLinksForSave(disk);
    if (followed.fKind == NSSavePlaces::TSavePlace::kLinkNotAllowed)
        Throw<XPermission>("a link another user put in a shared folder is not followed");
    if (!followed)
        Throw<XCreate>(nowhere, "link");
    if (*followed == disk)
        return;
    const std::u16string real = FromDiskBytes(*followed);
    if (!IsValidFilePath(real))
        Throw<XCreate>("the place the link leads to cannot take a file");
    fTarget = real;
    fDirectory = GetPathDirectory(real);
    disk = *followed;
}

CSafeOpenReadWriteFileImpl::~CSafeOpenReadWriteFileImpl()
{
    if (!fFile)
        return;
    // Removed while still held, so no sweep takes it for another's.
    UnlinkQuietly(fTemporary);
    fFile.reset();
}

COpenReadWriteFileImpl& CSafeOpenReadWriteFileImpl::File() const
{
    if (!fFile)
        Throw<XIllegalCallSequence>("the safe file is committed");
    return *fFile;
}

void CSafeOpenReadWriteFileImpl::Read(int64_t position, int64_t count, void* buffer)
{
    File().Read(position, count, buffer);
}

void CSafeOpenReadWriteFileImpl::Write(int64_t position, int64_t count, const void* data)
{
    COpenReadWriteFileImpl& file = File();
    try {
        file.Write(position, count, data);
    } catch (...) {
        fWriteFailed = true;
        throw;
    }
}

uint64_t CSafeOpenReadWriteFileImpl::GetSize() const { return File().GetSize(); }

void CSafeOpenReadWriteFileImpl::Commit()
{
    File();
    // The open file is dropped first: whatever happens below, destruction deletes nothing more.
    // It stays open (and locked) until the temporary has its final name.
    std::unique_ptr<COpenReadWriteFileImpl> file = std::move(fFile);
    const std::shared_ptr<CSafeFileGroup> group = fGroup.lock();
    try {
        if (fWriteFailed)
            Throw<XWrite>("an earlier write failed: the file is incomplete");
        if (group) {
            // A name only ever passes to data already on the disk, and a batch's files take their
            // names together: the group flushes before it renames.
            group->Hold(std::move(file), fTemporary, fTarget, fReplacing);
            return;
        }
        file->Sync();
    } catch (...) {
        // The target keeps its old bytes (or stays absent), and nothing of the attempt stays
        // behind (a group that took the file answers for it).
        if (file)
            UnlinkQuietly(fTemporary);
        throw;
    }
    {
        // From the temporary's name to the target's, no end signal comes between.
        const CEndSignalsHeld held;
        try {
            NameSaveTemporary(file->GetHandle(), fDirectory, fTarget, fTemporary);
            if (fReplacing) {
                if (::rename(ToDisk(fTemporary).c_str(), ToDisk(fTarget).c_str()) != 0)
                    ThrowErrno<XWrite>(errno, "the new file cannot replace the target");
            } else {
                RenameWithoutReplacing(fTemporary, fTarget);
            }
        } catch (...) {
            UnlinkQuietly(fTemporary);
            throw;
        }
    }
    file.reset();
    // The new data is in place: a folder that cannot be flushed is reported, not a failed save.
    try {
        SyncDirectory(fDirectory);
        fFolderSyncResult = NSArkel::kArkelSuccess;
    } catch (const std::exception& exception) {
        fFolderSyncResult = ResultFromException(exception);
    }
}

CSafeFileGroup::~CSafeFileGroup() { Discard(); }

void CSafeFileGroup::Discard()
{
    // Removed while still held, so no sweep takes them for another's.
    for (const CHeld& held : fHeld)
        UnlinkQuietly(held.fTemporary);
    fHeld.clear();
}

void CSafeFileGroup::Hold(std::unique_ptr<COpenReadWriteFileImpl> file, const std::u16string& temporary,
                          const std::u16string& target, bool replacing)
{
    try {
        fHeld.push_back({nullptr, temporary, target, replacing});
    } catch (...) {
        UnlinkQuietly(temporary);
        throw;
    }
    fHeld.back().fFile = std::move(file);
    fWrittenOut = false;
    if (fHeld.size() >= kMaxHeld)
        Flush();
}

void CSafeFileGroup::WriteOut()
{
    if (fHeld.empty() || fWrittenOut)
        return;
    try {
        SyncFileSystem(fDirectory);
    } catch (...) {
        Discard();
        throw;
    }
    fWrittenOut = true;
}

void CSafeFileGroup::Flush()
{
    if (fHeld.empty())
        return;
    WriteOut();
    std::vector<CHeld> held;
    held.swap(fHeld);
    fWrittenOut = false;
    // From the first temporary's name to the last target's, no end signal comes between: the
    // group's names are taken whole, and no temporary is left under a name.
    const CEndSignalsHeld signalsHeld;
    try {
        for (CHeld& file : held)
            NameSaveTemporary(file.fFile->GetHandle(), fDirectory, file.fTarget, file.fTemporary);
    } catch (...) {
        for (const CHeld& file : held)
            UnlinkQuietly(file.fTemporary);
        throw;
    }
    // The new names first: only there can another program get in the way, by making the name
    // meanwhile. Then the new names already taken are given back and no name of the group changes.
    size_t placed = 0;
    for (; placed < held.size(); ++placed) {
        const CHeld& file = held[placed];
        if (file.fReplacing)
            continue;
        try {
            RenameWithoutReplacing(file.fTemporary, file.fTarget); // never over a file that came meanwhile
        } catch (...) {
            fNameTaken = file.fTarget;
            for (size_t k = 0; k < held.size(); ++k) {
                if (k < placed && !held[k].fReplacing)
                    UnlinkIfStill(held[k].fTarget, held[k].fFile->GetHandle());
                else
                    UnlinkQuietly(held[k].fTemporary);
            }
            throw;
        }
    }
    // Each replacement is put in place whatever happened to the others; the first failure (of a
    // failing disk: whom the folder lets replace an entry was asked when the file was opened) is
    // thrown.
    std::exception_ptr failure;
    for (const CHeld& file : held) {
        if (!file.fReplacing)
            continue;
        try {
            if (::rename(ToDisk(file.fTemporary).c_str(), ToDisk(file.fTarget).c_str()) != 0)
                ThrowErrno<XWrite>(errno != 0 ? errno : EIO, "a new file cannot replace its target");
            continue;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        UnlinkQuietly(file.fTemporary);
    }
    if (failure)
        std::rethrow_exception(failure);
}

CSafeFileBatchImpl::CSafeFileBatchImpl(const std::u16string& directory)
    : fGroup(std::make_shared<CSafeFileGroup>(directory))
{
    if (!IsValidDirPath(directory))
        Throw<XCreate>("IsValidPath failed");
    CheckFolderLinks(directory);
    RemoveStaleSaveTemporaries(directory);
}

std::unique_ptr<CSafeOpenReadWriteFileImpl> CSafeFileBatchImpl::OpenFile(const std::u16string& name) const
{
    return std::make_unique<CSafeOpenReadWriteFileImpl>(fGroup->GetDirectory(), name, fGroup);
}

std::u16string CSafeFileBatchImpl::GetNameTaken() const
{
    const std::u16string& taken = fGroup->GetNameTaken();
    return taken.substr(std::min(taken.size(), WithSlash(fGroup->GetDirectory()).size()));
}

void CSafeFileBatchImpl::Finish() const
{
    fGroup->Flush();
    SyncFileSystem(fGroup->GetDirectory());
}

CDirScannerImpl::CDirScannerImpl(const std::u16string& directory)
{
    std::string disk;
    if (!TryToDiskBytes(directory, disk))
        return;
    fDir = ::opendir(disk.c_str());
    if (!fDir)
        return; // an unreadable or vanished directory scans as empty
    fDone = false;
    Advance();
}

CDirScannerImpl::~CDirScannerImpl()
{
    if (fDir)
        ::closedir(fDir);
}

void CDirScannerImpl::Advance()
{
    // Lists plain files and directories (links followed), whatever bytes their names hold.
    while (dirent* entry = ::readdir(fDir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::u16string text = FromDiskBytes(name);
        if (text.size() >= kNameBufferUnits)
            continue;
        struct statx info
        {};
        if (::statx(::dirfd(fDir), entry->d_name, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
            continue;
        NSArkel::TChildInfo child{};
        const int hidden = name[0] == '.' ? 1 : 0;
        const int readOnly = (info.stx_mode & 0222) == 0 ? 1 : 0;
        if (S_ISDIR(info.stx_mode)) {
            child.fKind = NSArkel::kChildKindDirectory;
            child.fDirInfo = {hidden, readOnly, 0};
        } else if (S_ISREG(info.stx_mode)) {
            child.fKind = NSArkel::kChildKindFile;
            child.fFileInfo.fHidden = hidden;
            child.fFileInfo.fReadOnly = readOnly;
            const statx_timestamp& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
            child.fFileInfo.fCreationTime = FileTimeFromTimespec({time_t(born.tv_sec), long(born.tv_nsec)});
            child.fFileInfo.fModificationTime =
                FileTimeFromTimespec({time_t(info.stx_mtime.tv_sec), long(info.stx_mtime.tv_nsec)});
            child.fFileInfo.fSize = info.stx_size;
        } else {
            continue;
        }
        fName = text;
        fInfo = child;
        return;
    }
    fDone = true;
}

void CDirScannerImpl::GetCurrent(char16_t* name, NSArkel::TChildInfo* info) const
{
    if (fDone)
        Throw<XIllegalCallSequence>("the scan is exhausted");
    CopyToBuffer(fName, name, kNameBufferUnits);
    info->fKind = fInfo.fKind;
    if (fInfo.fKind == NSArkel::kChildKindDirectory)
        info->fDirInfo = fInfo.fDirInfo;
    else
        info->fFileInfo = fInfo.fFileInfo;
}

void CDirScannerImpl::Next()
{
    if (fDone)
        Throw<XIllegalCallSequence>("the scan is exhausted");
    Advance();
}

// CArkelImpl

std::u16string CArkelImpl::LoadVolumeSpec(NSArkel::IByteReader* reader, int64_t* position) const
{
    return CanonicalVolumePath(LoadPath(reader, position));
}

void CArkelImpl::SaveVolumeSpec(NSArkel::IByteWriter* writer, int64_t* position, const std::u16string& volume) const
{
    SavePath(writer, position, volume);
}

std::u16string CArkelImpl::InterpretURL(const std::string& url, char16_t* leafName) const
{
    leafName[0] = 0;
    std::string disk;
    if (!NSFileURL::DecodeFileURL(url, disk))
        Throw<XFormatViolation>("CArkelImpl::InterpretURL URL is no file URL");
    const std::u16string path = FromDiskBytes(disk);
    if (!path.empty() && path.back() == u'/') {
        if (!IsValidPath(path) || !DoesDirExist(path))
            Throw<XNotFound>("CArkelImpl::InterpretURL Non valid file path or dir does not exist");
        return CanonicalDirPath(path);
    }
    std::u16string directory, leaf;
    SplitPath(path, directory, leaf);
    if (directory.empty())
        Throw<XNotFound>("CArkelImpl::InterpretURL URL names no folder");
    CopyToBuffer(leaf, leafName, kNameBufferUnits);
    if (!IsValidPath(directory) || !DoesDirExist(directory))
        Throw<XNotFound>("CArkelImpl::InterpretURL Non valid dir path or dir does not exist");
    return CanonicalDirPath(directory);
}

std::string CArkelImpl::GetFileURL(const std::u16string& file) const { return NSFileURL::EncodeFileURL(ToDisk(file)); }
std::string CArkelImpl::GetDirURL(const std::u16string& dir) const { return NSFileURL::EncodeFileURL(ToDisk(dir)); }

std::u16string CArkelImpl::CreateVolumeSpec(const std::u16string& path) const { return CanonicalVolumePath(path); }

std::u16string CArkelImpl::CreateDirSpec(const std::u16string& path) const
{
    if (!IsValidPath(path))
        Throw<std::invalid_argument>("");
    if (!DoesDirExist(path))
        Throw<XNotFound>("CArkelImpl::WinExtensions_CreateDirSpec taret is not a directory");
    return CanonicalDirPath(path);
}

std::u16string CArkelImpl::CreateFileSpec(const std::u16string& path) const { return CanonicalFilePath(path); }

bool CArkelImpl::IsFileOfType(const std::u16string& extensions, const std::u16string& file) const
{
    std::u16string directory, name;
    SplitPath(file, directory, name);
    return WinIsExtensionInList(extensions, name);
}

bool CArkelImpl::IsFileNameOfType(const std::u16string& extensions, const std::u16string& name) const
{
    return WinIsExtensionInList(extensions, name);
}

std::u16string CArkelImpl::MakeValidVolumeName(const std::u16string& text) const
{
    const std::u16string path = WithSlash(text);
    if (!IsValidDirPath(path))
        Throw<std::invalid_argument>("IsValidVolumePath volume path is invalid");
    return path;
}

std::u16string CArkelImpl::MakeValidFileName(const std::u16string& text) const
{
    // A made name is text. A byte of an existing name that is no UTF-8 (carried as U+DC80..U+DCFF)
    // becomes the Windows-1252 character it most likely stands for, so that names differing in
    // such bytes stay different and readable (0xE9 gives "é", 0x80 "€"); the five bytes 1252 leaves
    // undefined are written as "%81" and the like. Other halves of surrogate pairs cannot be
    // stored: they go like an illegal character.
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            units += unit;
            units += text[++i];
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            const char byte = char(unit - 0xDC00);
            const char16_t shown = NSTextPackage::CP1252ToUnicode(std::string(1, byte))[0];
            if (shown >= 0x80 && shown <= 0x9F) {
                constexpr char16_t kHex[] = u"0123456789ABCDEF";
                units += u'%';
                units += kHex[(shown >> 4) & 0xF];
                units += kHex[shown & 0xF];
            } else {
                units += shown;
            }
        } else {
            units += high || low ? u'_' : unit;
        }
    }
    std::u16string name = WinMakeValidName(units, 0, 260);
    // The file system also limits a name to 255 UTF-8 bytes: shorten the base, keep the extension.
    std::string disk;
    while (TryToDiskBytes(name, disk) && disk.size() > kMaxComponentBytes)
        name = WinTruncateFileName(name, name.size() - 1);
    return name;
}

void CArkelImpl::SplitFileName(const std::u16string& name, std::u16string& base, std::u16string& extension) const
{
    WinSplitFileName(name, base, extension);
}

std::unique_ptr<COpenReadFileImpl> CArkelImpl::OpenReadFile(const std::u16string& file) const
{
    return std::make_unique<COpenReadFileImpl>(file);
}

std::unique_ptr<COpenReadWriteFileImpl> CArkelImpl::OpenReadWriteFile(const std::u16string& dir,
                                                                      const std::u16string& name) const
{
    const std::u16string path = dir + name;
    if (!IsValidComponent(name) || !IsValidFilePath(path))
        Throw<XCreate>("IsValidPath failed");
    if (!DoesFileExist(path) && !WinIsValidName(name))
        Throw<XCreate>("IsValidName failed", "name");
    return std::make_unique<COpenReadWriteFileImpl>(path, COpenReadWriteFileImpl::EMode::kReplace);
}

std::unique_ptr<CSafeOpenReadWriteFileImpl> CArkelImpl::OpenSafeReadWriteFile(const std::u16string& dir,
                                                                              const std::u16string& name) const
{
    return std::make_unique<CSafeOpenReadWriteFileImpl>(dir, name);
}

std::unique_ptr<CSafeFileBatchImpl> CArkelImpl::CreateSafeFileBatch(const std::u16string& dir) const
{
    return std::make_unique<CSafeFileBatchImpl>(dir);
}

std::unique_ptr<COpenReadWriteFileImpl>
CArkelImpl::CreateUniqueTempFile(const std::u16string& dir, const std::u16string& extension, std::u16string& file) const
{
    int fd = -1;
    const std::u16string path = dir + NSArkelInternals::CreateUniqueTempFile(dir, extension, &fd);
    std::unique_ptr<COpenReadWriteFileImpl> open;
    try {
        open = std::make_unique<COpenReadWriteFileImpl>(fd);
    } catch (...) {
        ::close(fd); // not taken over
        UnlinkQuietly(path);
        throw;
    }
    try {
        file = CanonicalFilePath(path);
    } catch (...) {
        open.reset();
        UnlinkQuietly(path);
        throw;
    }
    return open;
}

std::vector<std::u16string> CArkelImpl::GetVolumes() const { return GetLogicalVolumes(); }
std::u16string CArkelImpl::GetSystemVolume() const { return CanonicalVolumePath(u"/"); }

NSArkel::TVolumeProperties CArkelImpl::GetVolumeProperties(const std::u16string& volume) const
{
    return NSArkelInternals::GetVolumeProperties(volume);
}

int CArkelImpl::GetVolumeKind(const std::u16string& volume) const { return NSArkelInternals::GetVolumeKind(volume); }

NSArkel::TVolumeInfo CArkelImpl::GetVolumeInfo(const std::u16string& volume) const
{
    return NSArkelInternals::GetVolumeInfo(volume);
}

std::u16string CArkelImpl::GetRootDirectory(const std::u16string& volume) const { return CanonicalDirPath(volume); }

bool CArkelImpl::GetVolumeOfRootDirectory(const std::u16string& dir, std::u16string& volume) const
{
    if (IsVolumePath(dir)) {
        volume = CanonicalVolumePath(dir);
        return true;
    }
    if (HasDirParentDirectory(dir))
        Throw<std::invalid_argument>("HasDirParentDirectory dir is not root directory");
    return false;
}

bool CArkelImpl::GetChildInfo(const std::u16string& dir, const std::u16string& name, NSArkel::TChildInfo& info) const
{
    const std::u16string path = dir + name;
    if (!IsValidFilePath(path))
        return false;
    if (DoesDirExist(path)) {
        info.fKind = NSArkel::kChildKindDirectory;
        info.fDirInfo = NSArkelInternals::GetDirInfo(CanonicalDirPath(path));
        return true;
    }
    if (DoesFileExist(path)) {
        info.fKind = NSArkel::kChildKindFile;
        info.fFileInfo = NSArkelInternals::GetFileInfo(CanonicalFilePath(path));
        return true;
    }
    return false;
}

NSArkel::TDirInfo CArkelImpl::GetDirInfo(const std::u16string& dir) const { return NSArkelInternals::GetDirInfo(dir); }

std::u16string CArkelImpl::CreateChildDirectory(const std::u16string& dir, const std::u16string& name) const
{
    const std::u16string path = dir + name + u"/";
    if (!IsValidNewName(name) || !IsValidDirPath(path) || ::mkdir(ToDisk(path).c_str(), 0777) != 0)
        Throw<XCreate>("CreateDirectory failed");
    return CanonicalDirPath(path);
}

void CArkelImpl::DeleteDirectory(const std::u16string& dir) const
{
    if (::rmdir(ToDisk(dir).c_str()) != 0)
        ThrowErrno<XDelete>(errno, "RemoveDirectory failed with unrecognized error type");
}

bool CArkelImpl::DoesChildFileExist(const std::u16string& dir, const std::u16string& name) const
{
    return IsValidFilePath(dir + name) && DoesFileExist(dir + name);
}

bool CArkelImpl::DoesChildDirectoryExist(const std::u16string& dir, const std::u16string& name) const
{
    return IsValidDirPath(dir + name + u"/") && DoesDirExist(dir + name + u"/");
}

bool CArkelImpl::GetChildFile(const std::u16string& dir, const std::u16string& name, std::u16string& file) const
{
    if (!DoesChildFileExist(dir, name))
        return false;
    file = CanonicalFilePath(dir + name);
    return true;
}

bool CArkelImpl::GetChildDirectory(const std::u16string& dir, const std::u16string& name, std::u16string& child) const
{
    if (name == u"..")
        return GetParentDirectory(dir, child);
    if (name == u".") {
        child = dir;
        return true;
    }
    if (!DoesChildDirectoryExist(dir, name))
        return false;
    child = CanonicalDirPath(dir + name + u"/");
    return true;
}

bool CArkelImpl::GetParentDirectory(const std::u16string& dir, std::u16string& parent) const
{
    if (!HasDirParentDirectory(dir))
        return false;
    parent = CanonicalDirPath(GetDirParentDirectory(dir));
    return true;
}

std::u16string CArkelImpl::GetFileDirectory(const std::u16string& file) const
{
    return CanonicalDirPath(GetPathDirectory(file));
}

std::unique_ptr<CDirScannerImpl> CArkelImpl::CreateDirScanner(const std::u16string& dir) const
{
    return std::make_unique<CDirScannerImpl>(dir);
}

std::u16string CArkelImpl::CreateUniqueDirectory(const std::u16string& dir) const
{
    return CanonicalDirPath(dir + NSArkelInternals::CreateUniqueDirectory(dir) + u"/");
}

void CArkelImpl::ExchangeFiles(const std::u16string& a, const std::u16string& b) const
{
    NSArkelInternals::ExchangeFiles(a, b);
}

void CArkelImpl::DeleteFile(const std::u16string& file) const { NSArkelInternals::DeleteFile(file); }

NSArkel::TFileInfo CArkelImpl::GetFileInfo(const std::u16string& file) const
{
    return NSArkelInternals::GetFileInfo(file);
}

void CArkelImpl::SetFileInfo(const std::u16string& file, const NSArkel::TFileInfoUpdate& update) const
{
    NSArkelInternals::SetFileInfo(file, update);
}

std::u16string CArkelImpl::CreateAlias(const std::u16string& source, const std::u16string& dir,
                                       const std::u16string& name) const
{
    if (!DoesFileExist(source))
        Throw<XNotFound>("CArkelImpl::CreateAlias source file does not exist");
    const std::u16string alias = dir + name + u".lnk";
    if (!IsValidNewName(name + u".lnk") || !IsValidFilePath(alias))
        Throw<XCreate>("CArkelImpl::CreateAlias alias name is invalid");
    CheckFolderLinks(dir);
    WriteAliasFile(source, alias);
    return CanonicalFilePath(alias);
}

void CArkelImpl::ResolvePossibleAlias(const std::u16string& file, std::u16string& volume, std::u16string& dir,
                                      std::u16string& target) const
{
    volume.clear();
    dir.clear();
    target.clear();
    if (!DoesFileExist(file))
        Throw<XNotFound>("CArkelImpl::ResolvePossibleAlias alias file does not exist");
    if (!IsAlias(file))
        Throw<XResolve>("CArkelImpl::ResolvePossibleAlias alias file is not an alias", "reference");
    const std::u16string found = FindShortcutTarget(file);
    if (DoesDirExist(found)) {
        if (IsVolumePath(WithSlash(found)))
            volume = CanonicalVolumePath(found);
        else
            dir = CanonicalDirPath(found);
    } else if (DoesFileExist(found)) {
        target = CanonicalFilePath(found);
    } else {
        Throw<XResolve>("FindShortcutTarget target does not exist");
    }
}

std::u16string CArkelImpl::GetTempDirectory() const { return CanonicalDirPath(GetTempPath()); }
std::u16string CArkelImpl::GetDesktopDirectory() const { return CanonicalDirPath(GetDesktopPath()); }
std::u16string CArkelImpl::GetDocumentsDirectory() const { return CanonicalDirPath(GetDocumentsPath()); }
std::u16string CArkelImpl::GetUserProfileDirectory() const { return CanonicalDirPath(GetUserProfilePath()); }

std::u16string CArkelImpl::GetUserDataDirectory(const std::u16string& first, const std::u16string& second) const
{
    return CanonicalDirPath(GetAppDataPath(first, second, false));
}

std::u16string CArkelImpl::GetCommonDataDirectory(const std::u16string& first, const std::u16string& second) const
{
    return CanonicalDirPath(GetAppDataPath(first, second, true));
}

std::u16string CArkelImpl::GetApplicationDirectory(char16_t* fileName) const
{
    const std::u16string file = CanonicalFilePath(GetApplicationPath());
    std::u16string directory, name;
    SplitPath(file, directory, name);
    CopyToBuffer(name, fileName, kNameBufferUnits);
    return GetFileDirectory(file);
}

} // namespace NSArkelInternals
