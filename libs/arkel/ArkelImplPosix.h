// The library's work on POSIX: open files, the safe file, the directory scanner and the
// stateless CArkelImpl, whose operations take and give canonical paths and throw on failure.
#pragma once

#include "libs/arkel/Arkel.h"

#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace NSArkelInternals {

class COpenReadFileImpl
{
public:
    explicit COpenReadFileImpl(const std::u16string& path);
    ~COpenReadFileImpl();
    COpenReadFileImpl(const COpenReadFileImpl&) = delete;
    COpenReadFileImpl& operator=(const COpenReadFileImpl&) = delete;

    bool IsValid() const { return fHandle >= 0; }
    // Fails with XRead unless all count bytes are there.
    void Read(int64_t position, int64_t count, void* buffer);
    uint64_t GetSize() const;

private:
    int fHandle{-1};
};

class COpenReadWriteFileImpl
{
public:
    enum class EMode { kReplace, kNew };
    COpenReadWriteFileImpl(const std::u16string& path, EMode mode);
    // Takes over a file just created for reading and writing.
    explicit COpenReadWriteFileImpl(int handle);
    ~COpenReadWriteFileImpl();
    COpenReadWriteFileImpl(const COpenReadWriteFileImpl&) = delete;
    COpenReadWriteFileImpl& operator=(const COpenReadWriteFileImpl&) = delete;

    bool IsValid() const { return fHandle >= 0; }
    // Fails with std::range_error ("file_handle") when position + count passes the end.
    void Read(int64_t position, int64_t count, void* buffer);
    void Write(int64_t position, int64_t count, const void* data);
    uint64_t GetSize() const;
    int GetHandle() const { return fHandle; }
    // Flushes the data to the device; throws XWrite on failure.
    void Sync();

private:
    void Lock();
    int fHandle{-1};
};

class CSafeFileGroup;

// Writes go to a temporary file in the target's folder (without a name where the file system has
// such files), which Commit flushes and renames over an existing target, or to the name of a new
// one. Destruction without Commit removes what was written.
class CSafeOpenReadWriteFileImpl
{
public:
    // Alone, the file sweeps stale temporaries and flushes itself and its folder at Commit; a
    // symbolic link in its place is saved through. In a batch of its folder (`group`, the batch's
    // folder) the batch does both for all its files: a committed file, new name or replacement,
    // waits in the group, which flushes many at once before each takes its name. A batch's file
    // never goes through a link: a link of its name is replaced itself. A batch gone by Commit
    // leaves the file alone.
    CSafeOpenReadWriteFileImpl(const std::u16string& directory, const std::u16string& name,
                               const std::shared_ptr<CSafeFileGroup>& group = nullptr);
    ~CSafeOpenReadWriteFileImpl();
    CSafeOpenReadWriteFileImpl(const CSafeOpenReadWriteFileImpl&) = delete;
    CSafeOpenReadWriteFileImpl& operator=(const CSafeOpenReadWriteFileImpl&) = delete;

    bool IsOpen() const { return fFile != nullptr; }
    void Read(int64_t position, int64_t count, void* buffer);
    void Write(int64_t position, int64_t count, const void* data);
    uint64_t GetSize() const;
    void Commit();
    // After Commit: kArkelSuccess, or the code of the failure to flush the folder (the new
    // data is in place, but the rename may not survive a power loss). Before, and for a file
    // of a batch: kArkelOutOfOrder.
    int GetFolderSyncResult() const { return fFolderSyncResult; }

private:
    COpenReadWriteFileImpl& File() const;
    // Through a symbolic link at `disk` (the target's path) the target becomes the place it
    // leads; XCreate naming the object type "link", with `nowhere`, when it leads nowhere.
    void FollowLink(std::string& disk, const char* nowhere);
    std::unique_ptr<COpenReadWriteFileImpl> fFile;
    std::u16string fDirectory;
    std::u16string fTarget;
    std::u16string fTemporary;
    bool fReplacing{false};
    std::weak_ptr<CSafeFileGroup> fGroup; // the batch that sweeps and flushes for this file
    bool fWriteFailed{false};             // the file misses bytes the caller gave: Commit refuses it
    int fFolderSyncResult{NSArkel::kArkelOutOfOrder};
};

// The files a batch holds back: each written and still open (so still locked against sweeps),
// given its name (over its old file, or a new one) only after one flush of the file system for
// the group, all of the group together.
class CSafeFileGroup
{
public:
    // Files held at once; each keeps a descriptor open.
    static constexpr size_t kMaxHeld = NSArkel::kSafeFileBatchGroupFiles;

    explicit CSafeFileGroup(const std::u16string& directory) : fDirectory(directory) {}
    ~CSafeFileGroup();
    CSafeFileGroup(const CSafeFileGroup&) = delete;
    CSafeFileGroup& operator=(const CSafeFileGroup&) = delete;

    const std::u16string& GetDirectory() const { return fDirectory; }
    bool IsHolding() const { return !fHeld.empty(); }
    // Takes the written temporary of target (which it replaces, or which is a new name); flushes
    // the group when it is full.
    void Hold(std::unique_ptr<COpenReadWriteFileImpl> file, const std::u16string& temporary,
              const std::u16string& target, bool replacing);
    // One flush, then every held file renamed to its target, the new names first. A failed flush
    // renames none (each target keeps its old file or stays absent), nor does a new name that
    // another file took meanwhile (the new names taken before it are given back); a replacement
    // that fails keeps that one target as it was, after the rest are done. Each throws, and no
    // temporary stays behind.
    void Flush();
    // The flush alone: the held files are on the disk, none has its name yet, and a Flush that
    // follows before more are held only takes the names. A failed flush drops them all and throws.
    void WriteOut();
    // Drops every held file: each target keeps its old file or stays absent.
    void Discard();
    // The target whose new name another file took meanwhile, after a Flush refused for it.
    const std::u16string& GetNameTaken() const { return fNameTaken; }

private:
    struct CHeld
    {
        std::unique_ptr<COpenReadWriteFileImpl> fFile;
        std::u16string fTemporary;
        std::u16string fTarget;
        bool fReplacing{false};
    };
    std::u16string fDirectory;
    std::vector<CHeld> fHeld;
    bool fWrittenOut{false}; // every held file is on the disk
    std::u16string fNameTaken;
};

// Safe files of one folder as one job: one sweep when made, one flush of the file system at
// Finish, and replacements flushed in groups (see NSArkel::ISafeFileBatch).
class CSafeFileBatchImpl
{
public:
    explicit CSafeFileBatchImpl(const std::u16string& directory);
    std::unique_ptr<CSafeOpenReadWriteFileImpl> OpenFile(const std::u16string& name) const;
    // Puts the held replacements in place, then flushes the file system once more.
    void Finish() const;
    // Puts the held files on the disk, without their names yet.
    void WriteOut() const { fGroup->WriteOut(); }
    // After a failure as the name of a new file was taken meanwhile: that name.
    std::u16string GetNameTaken() const;
    // Drops the held files, leaving their targets as they were.
    void Discard() const { fGroup->Discard(); }
    bool IsHolding() const { return fGroup->IsHolding(); }

private:
    std::shared_ptr<CSafeFileGroup> fGroup;
};

class CDirScannerImpl
{
public:
    explicit CDirScannerImpl(const std::u16string& directory);
    ~CDirScannerImpl();
    CDirScannerImpl(const CDirScannerImpl&) = delete;
    CDirScannerImpl& operator=(const CDirScannerImpl&) = delete;

    bool IsValid() const { return fDone || fDir != nullptr; }
    bool IsDone() const { return fDone; }
    void GetCurrent(char16_t* name, NSArkel::TChildInfo* info) const;
    void Next();

private:
    void Advance();
    DIR* fDir{nullptr};
    bool fDone{true};
    std::u16string fName;
    NSArkel::TChildInfo fInfo{};
};

class CArkelImpl
{
public:
    // Specs, URLs and the stored path.
    std::u16string LoadVolumeSpec(NSArkel::IByteReader* reader, int64_t* position) const;
    void SaveVolumeSpec(NSArkel::IByteWriter* writer, int64_t* position, const std::u16string& volume) const;
    std::u16string InterpretURL(const std::string& url, char16_t* leafName) const;
    std::string GetFileURL(const std::u16string& file) const;
    std::string GetDirURL(const std::u16string& dir) const;
    std::u16string CreateVolumeSpec(const std::u16string& path) const;
    std::u16string CreateDirSpec(const std::u16string& path) const;
    std::u16string CreateFileSpec(const std::u16string& path) const;

    // File types and names.
    bool IsFileOfType(const std::u16string& extensions, const std::u16string& file) const;
    bool IsFileNameOfType(const std::u16string& extensions, const std::u16string& name) const;
    std::u16string MakeValidVolumeName(const std::u16string& text) const;
    std::u16string MakeValidFileName(const std::u16string& text) const;
    void SplitFileName(const std::u16string& name, std::u16string& base, std::u16string& extension) const;

    // Opening files.
    std::unique_ptr<COpenReadFileImpl> OpenReadFile(const std::u16string& file) const;
    std::unique_ptr<COpenReadWriteFileImpl> OpenReadWriteFile(const std::u16string& dir,
                                                              const std::u16string& name) const;
    std::unique_ptr<CSafeOpenReadWriteFileImpl> OpenSafeReadWriteFile(const std::u16string& dir,
                                                                      const std::u16string& name) const;
    std::unique_ptr<CSafeFileBatchImpl> CreateSafeFileBatch(const std::u16string& dir) const;
    std::unique_ptr<COpenReadWriteFileImpl>
    CreateUniqueTempFile(const std::u16string& dir, const std::u16string& extension, std::u16string& file) const;

    // Volumes.
    std::vector<std::u16string> GetVolumes() const;
    std::u16string GetSystemVolume() const;
    NSArkel::TVolumeProperties GetVolumeProperties(const std::u16string& volume) const;
    int GetVolumeKind(const std::u16string& volume) const;
    NSArkel::TVolumeInfo GetVolumeInfo(const std::u16string& volume) const;
    std::u16string GetRootDirectory(const std::u16string& volume) const;
    bool GetVolumeOfRootDirectory(const std::u16string& dir, std::u16string& volume) const;

    // Directories and their entries.
    bool GetChildInfo(const std::u16string& dir, const std::u16string& name, NSArkel::TChildInfo& info) const;
    NSArkel::TDirInfo GetDirInfo(const std::u16string& dir) const;
    std::u16string CreateChildDirectory(const std::u16string& dir, const std::u16string& name) const;
    void DeleteDirectory(const std::u16string& dir) const;
    bool DoesChildFileExist(const std::u16string& dir, const std::u16string& name) const;
    bool DoesChildDirectoryExist(const std::u16string& dir, const std::u16string& name) const;
    bool GetChildFile(const std::u16string& dir, const std::u16string& name, std::u16string& file) const;
    bool GetChildDirectory(const std::u16string& dir, const std::u16string& name, std::u16string& child) const;
    bool GetParentDirectory(const std::u16string& dir, std::u16string& parent) const;
    std::u16string GetFileDirectory(const std::u16string& file) const;
    std::unique_ptr<CDirScannerImpl> CreateDirScanner(const std::u16string& dir) const;
    std::u16string CreateUniqueDirectory(const std::u16string& dir) const;

    // Files and aliases.
    void ExchangeFiles(const std::u16string& a, const std::u16string& b) const;
    void DeleteFile(const std::u16string& file) const;
    NSArkel::TFileInfo GetFileInfo(const std::u16string& file) const;
    void SetFileInfo(const std::u16string& file, const NSArkel::TFileInfoUpdate& update) const;
    std::u16string CreateAlias(const std::u16string& source, const std::u16string& dir,
                               const std::u16string& name) const;
    // Exactly one of the three receives the target's path.
    void ResolvePossibleAlias(const std::u16string& file, std::u16string& volume, std::u16string& dir,
                              std::u16string& target) const;

    // Special folders.
    std::u16string GetTempDirectory() const;
    std::u16string GetDesktopDirectory() const;
    std::u16string GetDocumentsDirectory() const;
    std::u16string GetUserProfileDirectory() const;
    std::u16string GetUserDataDirectory(const std::u16string& first, const std::u16string& second) const;
    std::u16string GetCommonDataDirectory(const std::u16string& first, const std::u16string& second) const;
    std::u16string GetApplicationDirectory(char16_t* fileName) const;
};

} // namespace NSArkelInternals
