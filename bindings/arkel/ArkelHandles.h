// File, folder and volume handles of the file library: one call each, the handle held in a
// shared pointer, the result code turned into an exception.
#pragma once

#include "base/CFileTime.h"

#include "libs/arkel/Arkel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSArkelSupport {

using TFileSpecPtr = std::shared_ptr<NSArkel::IFileSpec>;
using TDirSpecPtr = std::shared_ptr<NSArkel::IDirSpec>;
using TVolumeSpecPtr = std::shared_ptr<NSArkel::IVolumeSpec>;

bool IsEqual(const NSArkel::IVolumeSpec* a, const NSArkel::IVolumeSpec* b);
bool IsEqual(const NSArkel::IDirSpec* a, const NSArkel::IDirSpec* b);
bool IsEqual(const NSArkel::IFileSpec* a, const NSArkel::IFileSpec* b);

TFileSpecPtr CloneFileSpec(const NSArkel::IFileSpec* file);
TDirSpecPtr CloneDirSpec(const NSArkel::IDirSpec* directory);
TVolumeSpecPtr CloneVolumeSpec(const NSArkel::IVolumeSpec* volume);

std::u16string GetSpecName(const NSArkel::IFileSpec* file);
std::u16string GetDirName(const NSArkel::IDirSpec* directory);
// False when the name cannot be read for any reason.
bool CanGetDirName(const NSArkel::IDirSpec* directory);

bool DoesChildFileExist(const NSArkel::IDirSpec* directory, const std::u16string& name);
bool DoesChildDirectoryExist(const NSArkel::IDirSpec* directory, const std::u16string& name);
// The path on disk of `name` in the folder, as the system takes it.
std::string GetChildDiskPath(const NSArkel::IDirSpec* directory, const std::u16string& name);
// A named pipe, a socket or a device under the name (links followed): something there that is
// neither a file nor a folder. False when nothing can be found there.
bool IsChildSpecialFile(const NSArkel::IDirSpec* directory, const std::u16string& name);
// What the folder holds by the name itself, a symbolic link not followed.
enum class EChildEntry { kNone, kFile, kLink, kFolder, kSpecial };
EChildEntry GetChildEntry(const NSArkel::IDirSpec* directory, const std::u16string& name);
// Why the system finds nothing at the path where the path itself is the reason: ENAMETOOLONG for a
// name or a whole path longer than it takes, ELOOP for links that go round in a loop (or more of
// them in a row than it follows); 0 otherwise.
int GetPathLookupError(const std::string& path);
// A file under the name (links followed) whose permissions let no one write it: the file library
// refuses to replace it.
bool IsChildReadOnlyFile(const NSArkel::IDirSpec* directory, const std::u16string& name);
// A missing file is XNotFound.
TFileSpecPtr GetChildFile(const NSArkel::IDirSpec* directory, const std::u16string& name);
TDirSpecPtr GetChildDirectory(const NSArkel::IDirSpec* directory, const std::u16string& name);
TDirSpecPtr CreateChildDirectory(const NSArkel::IDirSpec* directory, const std::u16string& name);
void DeleteDirectory(const NSArkel::IDirSpec* directory);
void DeleteChildFileIfExists(const NSArkel::IDirSpec* directory, const std::u16string& name);

TDirSpecPtr GetParentDirectory(const NSArkel::IFileSpec* file);
// A root folder has no parent: XNotFound.
TDirSpecPtr GetParentDirectory(const NSArkel::IDirSpec* directory);
bool HasParentDirectory(const NSArkel::IDirSpec* directory);

bool IsAlias(const NSArkel::IFileSpec* file);
NSCorvel::CFileTime GetModificationTime(const NSArkel::IFileSpec* file);
uint32_t GetFileInfoCode(const NSArkel::IFileSpec* file);
// From the file's information: the file is not opened.
uint64_t GetFileSize(const NSArkel::IFileSpec* file);
// False when the file is gone or its information cannot be read.
bool FileInfoAvailable(const NSArkel::IFileSpec* file);
bool IsReadOnly(const NSArkel::IFileSpec* file);

struct TResolvedAlias
{
    TVolumeSpecPtr fVolume;
    TDirSpecPtr fDirectory;
    TFileSpecPtr fFile;
};
// Each handle may be empty.
TResolvedAlias ResolvePossibleAlias(const NSArkel::IFileSpec* file);

TDirSpecPtr GetRootDirectory(const NSArkel::IVolumeSpec* volume);
int32_t GetVolumeKind(const NSArkel::IVolumeSpec* volume); // NSArkel::EVolumeKind

TDirSpecPtr GetApplicationDirectory();
TDirSpecPtr GetTempDirectory();
TDirSpecPtr GetUserDataDirectory(const std::u16string& company, const std::u16string& application);
TDirSpecPtr GetCommonDataDirectory(const std::u16string& company, const std::u16string& application);

// The items' native paths, and handles made from them.
std::u16string GetWinPathOfFile(const NSArkel::IFileSpec* file);
std::u16string GetWinPathOfDir(const NSArkel::IDirSpec* directory);
std::u16string GetWinPathOfVolume(const NSArkel::IVolumeSpec* volume);
TFileSpecPtr CreateFileSpecFromWinPath(const std::u16string& path);
TDirSpecPtr CreateDirSpecFromWinPath(const std::u16string& path);
TVolumeSpecPtr CreateVolumeSpecFromWinPath(const std::u16string& path);

// What ScanDirectory hands each entry to; a handle is valid during the call only.
class IDirectoryVisitor
{
public:
    virtual void VisitFile(const NSArkel::IFileSpec* file) = 0;
    virtual void VisitDirectory(const NSArkel::IDirSpec* directory) = 0;

protected:
    ~IDirectoryVisitor() = default;
};

// The folder's files and subfolders, not entering the subfolders.
void ScanDirectory(const NSArkel::IDirSpec* directory, IDirectoryVisitor& visitor);
std::vector<TVolumeSpecPtr> GetVolumes();
// Bytes free to the calling user.
uint64_t GetFreeSpace(const NSArkel::IVolumeSpec* volume);
// A folder of that name in the temporary folder, made when missing.
TDirSpecPtr GetTempSubdirectory(const std::u16string& name);
TDirSpecPtr GetMakersUserDataDirectory();
// The named file, or the target of a shortcut to a file of that name; empty when neither.
TFileSpecPtr FindChildFileThroughShortcut(const NSArkel::IDirSpec* directory, const std::u16string& name);

} // namespace NSArkelSupport
