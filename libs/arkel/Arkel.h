// Arkel, the file library: the one header a caller includes.
//
// The library hands out one object, "IArkel", through Arkel_Create. Every operation
// returns or sets a result code (kArkelSuccess is 5000) and lets no exception out.
// Objects that the caller deletes are allocated in, and returned to, the library's heap.
// Paths and names are 16-bit text (UTF-16) at this interface and UTF-8 on disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NSArkel {
class IArkel;
}

extern "C" {
__attribute__((visibility("default"))) NSArkel::IArkel* Arkel_Create(const char* interfaceName, int* result);
__attribute__((visibility("default"))) void* Arkel_New(size_t size);
__attribute__((visibility("default"))) void Arkel_Delete(void* block);
}

namespace NSArkel {

enum EArkelResult : int {
    kArkelSuccess = 5000,
    kArkelOutOfMemory = 5001,
    kArkelBadArgument = 5002,
    kArkelInvalidObject = 5003,
    kArkelOutOfOrder = 5004,
    kArkelLogicError = 5005,
    kArkelOutOfSpace = 5006,
    kArkelCannotCreate = 5007,
    kArkelLocked = 5010,
    kArkelNotReady = 5011,
    kArkelAccessDenied = 5012,
    kArkelReadFailure = 5013,
    kArkelWriteFailure = 5014,
    kArkelFormatViolation = 5015,
    kArkelUnsupportedFormat = 5016,
    kArkelCannotResolve = 5017,
    kArkelNotAnAlias = 5018,
    kArkelNotFoundByCaller = 5019,
    kArkelNotFound = 5020,
    kArkelOutOfItems = 5021,
    kArkelOutOfRange = 5022,
    kArkelFailure = 5023,
    kArkelWriteProtected = 5024,   // the file system is read-only: XLocked naming the "disk"
    kArkelInvalidName = 5025,      // a new file's name breaks the name rules: XCreate naming the "name"
    kArkelLinkLeadsNowhere = 5026, // a save through a link that leads nowhere: XCreate naming the "link"
    kArkelNameTaken = 5027, // a new file's name taken by another file while it was written: XCreate naming the "file"
    kArkelNoTemporaryName = 5028, // every name a temporary (a save's, a unique file or folder) could take in the
                                  // folder is taken: XCreate naming the "temporary"
    kArkelTunnelBase = 100000
};

// Preset of integer out-values before an operation fills them.
constexpr int kArkelUnsetValue = 666;

enum EVolumeKind : int32_t {
    kVolumeKindFloppy = 10,
    kVolumeKindFixed = 11,
    kVolumeKindRemovable = 12,
    kVolumeKindCDROM = 13,
    kVolumeKindRemote = 14,
    kVolumeKindOther = 15
};

enum EChildKind : int32_t { kChildKindDirectory = 34, kChildKindFile = 35 };

// Name buffers hold this many UTF-16 units, the terminating zero included.
constexpr size_t kNameBufferUnits = 1024;
// Path buffers of the path getters hold this many UTF-16 units, the terminating zero included:
// every path the system accepts (4095 bytes of UTF-8 at most) fits.
constexpr size_t kPathBufferUnits = 4096;
// URL buffers hold this many bytes, the terminating zero included: "file://" and the longest
// path with every byte escaped as %XX.
constexpr size_t kURLBufferBytes = 7 + 3 * 4095 + 1;

struct TVolumeProperties
{
    int32_t fKind;
    int32_t fReady;
    int32_t fReadOnlyMedium;
    int32_t fDriveLetter; // always 0 here: volumes have no drive letters
};

struct TVolumeInfo
{
    char16_t fLabel[1024];
    uint32_t fTotalSize; // units of 64 KiB
    uint32_t fFreeSize;  // units of 64 KiB
    uint32_t fSerialNumber;
};

struct TDirInfo
{
    int32_t fHidden;
    int32_t fReadOnly;
    int32_t fReserved;
};

// Times are file times: 100 ns units since 1601-01-01 UTC.
struct TFileInfo
{
    int32_t fHidden;
    int32_t fReadOnly;
    int32_t fIsAlias;
    uint64_t fCreationTime;
    uint64_t fModificationTime;
    uint64_t fSize;
    uint32_t fCode1;
    uint32_t fCode2;
    uint64_t fReserved;
};

struct TChildInfo
{
    int32_t fKind; // EChildKind
    TDirInfo fDirInfo;
    TFileInfo fFileInfo;
};

struct TFileInfoUpdate
{
    int32_t fHidden; // 0 or 1
    uint64_t fCreationTime;
    uint64_t fModificationTime;
};

// A file kind: a zero-terminated ";"-separated extension list such as ".aif;.aiff",
// then a four-character type code.
struct TFileType
{
    char16_t fExtensions[1026];
    uint32_t fTypeCode;
};

static_assert(sizeof(TFileInfo) == 56);
static_assert(sizeof(TFileType) == 2056);

// Objects of these interfaces live in the library's heap, whoever deletes them.
struct CArkelHeapObject
{
    static void* operator new(size_t size) { return Arkel_New(size); }
    static void operator delete(void* block) { Arkel_Delete(block); }
};

// The caller's own data, read or written at explicit positions. Views of another
// object: never deleted by themselves.
class IByteReader
{
public:
    virtual int Read(int64_t position, int64_t count, void* buffer) = 0;

protected:
    ~IByteReader() = default;
};

class IByteWriter
{
public:
    virtual int Write(int64_t position, int64_t count, const void* data) = 0;
    virtual int GetSize(uint64_t* size) = 0;

protected:
    ~IByteWriter() = default;
};

class IVolumeSpec : public CArkelHeapObject
{
public:
    virtual ~IVolumeSpec() = default;
    virtual IVolumeSpec* Clone(int* result) const = 0;
    virtual int IsEqual(const IVolumeSpec* other, int* equal) const = 0;
    virtual bool IsValid() const = 0;
};

class IDirSpec : public CArkelHeapObject
{
public:
    virtual ~IDirSpec() = default;
    virtual int GetName(char16_t* name) const = 0;
    virtual IDirSpec* Clone(int* result) const = 0;
    virtual int IsEqual(const IDirSpec* other, int* equal) const = 0;
    virtual bool IsValid() const = 0;
};

class IFileSpec : public CArkelHeapObject
{
public:
    virtual ~IFileSpec() = default;
    virtual int GetName(char16_t* name) const = 0;
    virtual IFileSpec* Clone(int* result) const = 0;
    virtual int IsEqual(const IFileSpec* other, int* equal) const = 0;
    virtual bool IsValid() const = 0;
};

class IVolumes : public CArkelHeapObject
{
public:
    virtual ~IVolumes() = default;
    virtual size_t GetCount() const = 0;
    virtual const IVolumeSpec* GetVolume(uint32_t index) const = 0; // owned by the list
    virtual bool IsValid() const = 0;
};

class IDirScanner : public CArkelHeapObject
{
public:
    virtual ~IDirScanner() = default;
    virtual int IsDone() = 0; // 1 exhausted, 0 scanning, 5003 invalid
    virtual int GetCurrent(char16_t* name, TChildInfo* info) = 0;
    virtual int Next() = 0;
    virtual bool IsValid() const = 0;
};

class IOpenReadFile : public CArkelHeapObject
{
public:
    virtual ~IOpenReadFile() = default;
    virtual IByteReader* GetByteReader() = 0;
    virtual int GetSize(uint64_t* size) = 0;
    virtual bool IsValid() const = 0;
};

class IOpenReadWriteFile : public CArkelHeapObject
{
public:
    virtual ~IOpenReadWriteFile() = default;
    virtual IByteReader* GetByteReader() = 0;
    virtual IByteWriter* GetByteWriter() = 0;
    virtual bool IsValid() const = 0;
};

// Writes reach the target only at Commit; deleting without Commit leaves the target as it was.
class ISafeOpenReadWriteFile : public CArkelHeapObject
{
public:
    virtual ~ISafeOpenReadWriteFile() = default;
    virtual IByteReader* GetByteReader() = 0;
    virtual IByteWriter* GetByteWriter() = 0;
    virtual int Commit() = 0;
    virtual bool IsValid() const = 0;
    // After a successful Commit: kArkelSuccess once the folder holding the target is flushed
    // too, else the code of that failure (the new data is in place, but its name may not
    // survive a power loss). Before Commit: kArkelOutOfOrder.
    virtual int GetFolderSyncResult() const = 0;
};

// Safe files written into one folder as one job. Leftovers of earlier crashes are swept once,
// when the batch is made. A file of the batch waits after Commit, written and held, until the
// batch flushes a group of them (kSafeFileBatchGroupFiles, or fewer at Finish) and then gives
// each its name, over its old file or as a new one, so that a crash leaves each name's old file
// or its new one, never a mix, and the old set (up to the last group put in place) until the job
// ends; a flush that fails leaves every name of the group as it was, also where another program
// made one of its new names meanwhile (kArkelNameTaken). Finish flushes once more for
// the folder. Deleting the batch finishes it too, quietly; Discard instead drops the files held
// (their names keep their old files, or stay absent) and ends the batch. So a job of at most
// kSafeFileBatchGroupFiles files that ends with Finish or Discard puts all of them in place or
// none. A file's GetFolderSyncResult answers kArkelOutOfOrder: the batch's Finish reports the
// flush and the replacements. The names are the caller's own, in the batch's folder: whatever has
// one is replaced itself, a symbolic link too (never the file it leads to), so a batch writes
// nowhere else; an entry that a folder shared by users (sticky) keeps for another user is refused
// when the file is opened.
constexpr size_t kSafeFileBatchGroupFiles = 256;

class ISafeFileBatch : public CArkelHeapObject
{
public:
    virtual ~ISafeFileBatch() = default;
    virtual ISafeOpenReadWriteFile* OpenFile(const char16_t* name, uint32_t creator, uint32_t fileType,
                                             int* result) = 0;
    virtual int Finish() = 0;
    virtual bool IsValid() const = 0;
    virtual int Discard() = 0;
    // The flush of Finish alone: every file committed so far is on the disk and none has its new
    // name yet; a Finish right after only gives the names. A failed flush drops the files held.
    virtual int WriteOut() = 0;
    // After kArkelNameTaken: the name (kNameBufferUnits units) another program made meanwhile.
    virtual int GetNameTaken(char16_t* name) = 0;
};

// Native paths: absolute, "/"-separated; a directory path ends in "/".
class IArkelWinExtensions
{
public:
    virtual IVolumeSpec* CreateVolumeSpec(const char16_t* path, int* result) = 0;
    virtual void GetWinPathOfVolume(const IVolumeSpec* volume, char16_t* path) = 0;
    virtual IDirSpec* CreateDirSpec(const char16_t* path, int* result) = 0;
    virtual void GetWinPathOfDir(const IDirSpec* dir, char16_t* path) = 0;
    virtual IFileSpec* CreateFileSpec(const char16_t* path, int* result) = 0;
    virtual void GetWinPathOfFile(const IFileSpec* file, char16_t* path) = 0;
    virtual IFileSpec* CreateAlias(const IFileSpec* target, const IDirSpec* dir, const char16_t* name, int* result) = 0;

protected:
    ~IArkelWinExtensions() = default;
};

class IArkel : public CArkelHeapObject
{
public:
    virtual ~IArkel() = default;
    virtual bool IsValid() const = 0;
    virtual int GetStatus() const = 0;
    virtual IVolumeSpec* LoadVolumeSpec(IByteReader* reader, int64_t* position, int* result) = 0;
    virtual int SaveVolumeSpec(IByteWriter* writer, int64_t* position, const IVolumeSpec* volume) = 0;
    virtual IDirSpec* InterpretURL(const char* url, char16_t* leafName, int* result) = 0;
    virtual int GetFileURL(const IFileSpec* file, char* url) = 0;
    virtual int GetDirURL(const IDirSpec* dir, char* url) = 0;
    virtual int IsFileOfType(const TFileType* type, const IFileSpec* file, int* isOfType) = 0;
    virtual int IsFileNameOfType(const TFileType* type, uint32_t typeCode, const char16_t* name, int* isOfType) = 0;
    virtual IOpenReadFile* OpenReadFile(const IFileSpec* file, int* result) = 0;
    virtual IOpenReadWriteFile* OpenReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t creator,
                                                  uint32_t fileType, int* result) = 0;
    virtual ISafeOpenReadWriteFile* OpenSafeReadWriteFile(const IDirSpec* dir, const char16_t* name, uint32_t creator,
                                                          uint32_t fileType, int* result) = 0;
    virtual int MakeValidVolumeName(char16_t* name) = 0;
    virtual int MakeValidDirName(char16_t* name) = 0;
    virtual int MakeValidFileName(char16_t* name) = 0;
    virtual int SplitFileName(const char16_t* name, char16_t* base, char16_t* extension) = 0;
    virtual IVolumes* GetVolumes(int* result) = 0;
    virtual IVolumeSpec* GetSystemVolume(int* result) = 0;
    virtual int GetVolumeProperties(const IVolumeSpec* volume, TVolumeProperties* properties) = 0;
    virtual int GetVolumeKind(const IVolumeSpec* volume, int* kind) = 0;
    virtual int GetVolumeInfo(const IVolumeSpec* volume, TVolumeInfo* info) = 0;
    virtual IDirSpec* GetRootDirectory(const IVolumeSpec* volume, int* result) = 0;
    virtual int GetChildInfo(const IDirSpec* dir, const char16_t* name, TChildInfo* info) = 0;
    virtual int GetDirInfo(const IDirSpec* dir, TDirInfo* info) = 0;
    virtual IDirSpec* CreateChildDirectory(const IDirSpec* dir, const char16_t* name, int* result) = 0;
    virtual int DeleteDirectory(const IDirSpec* dir) = 0;
    virtual int DoesChildFileExist(const IDirSpec* dir, const char16_t* name, int* exists) = 0;
    virtual int DoesChildDirectoryExist(const IDirSpec* dir, const char16_t* name, int* exists) = 0;
    virtual IFileSpec* GetChildFile(const IDirSpec* dir, const char16_t* name, int* result) = 0;
    virtual IDirSpec* GetChildDirectory(const IDirSpec* dir, const char16_t* name, int* result) = 0;
    virtual IDirSpec* GetParentDirectory(const IDirSpec* dir, int* result) = 0;
    virtual IDirScanner* CreateDirScanner(const IDirSpec* dir, int* result) = 0;
    virtual int ExchangeFiles(const IFileSpec* first, const IFileSpec* second) = 0;
    virtual int DeleteFile(const IFileSpec* file) = 0;
    virtual int GetFileInfo(const IFileSpec* file, TFileInfo* info) = 0;
    virtual int SetFileInfo(const IFileSpec* file, const TFileInfoUpdate* update) = 0;
    virtual IDirSpec* GetFileDirectory(const IFileSpec* file, int* result) = 0;
    virtual int ResolvePossibleAlias(const IFileSpec* alias, IVolumeSpec** volume, IDirSpec** dir,
                                     IFileSpec** file) = 0;
    virtual IDirSpec* GetTempDirectory(int* result) = 0;
    virtual IDirSpec* GetDesktopDirectory(int* result) = 0;
    virtual IDirSpec* GetDocumentsDirectory(int* result) = 0;
    virtual IDirSpec* GetUserProfileDirectory(int* result) = 0;
    virtual IDirSpec* GetUserDataDirectory(const char16_t* folder1, const char16_t* folder2, int* result) = 0;
    virtual IDirSpec* GetCommonDataDirectory(const char16_t* folder1, const char16_t* folder2, int* result) = 0;
    virtual IDirSpec* GetApplicationDirectory(char16_t* fileName, int* result) = 0;
    virtual int ReservedCall() = 0;
    virtual void* ReservedGetter() = 0;
    virtual IArkelWinExtensions* GetWinExtensions() = 0;
    virtual IVolumeSpec* GetVolumeOfRootDirectory(const IDirSpec* dir, int* result) = 0;
    virtual IOpenReadWriteFile* CreateUniqueTempFile(const IDirSpec* dir, uint32_t fileType, uint32_t creator,
                                                     const char16_t* extension, IFileSpec** file, int* result) = 0;
    virtual IDirSpec* CreateUniqueDirectory(const IDirSpec* dir, int* result) = 0;
    virtual ISafeFileBatch* CreateSafeFileBatch(const IDirSpec* dir, int* result) = 0;
};

} // namespace NSArkel
