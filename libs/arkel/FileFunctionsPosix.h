// The library's file-system layer on POSIX: path rules, existence tests, volumes from the
// mount table, XDG folders, unique names, file exchange, file information, aliases and the
// stored path form. Stateless; failures are thrown.
//
// Paths are absolute 16-bit texts: a directory path ends in "/", a file path does not, and a
// volume path is the directory path of a mount point. On disk they are UTF-8.
#pragma once

#include "libs/arkel/Arkel.h"

#include <string>
#include <vector>

namespace NSArkelInternals {

// Every path the system itself accepts: its UTF-8 form fits PATH_MAX with the terminating
// zero. In UTF-16 such a path has at most as many units as bytes.
constexpr size_t kMaxPathBytes = 4095;
constexpr size_t kMaxComponentBytes = 255;
// Stored path bodies: the UTF-8 form of the longest path, with a mark. The ANSI form was
// written with at most 259 bytes.
constexpr uint32_t kMaxStoredPathBytes = kMaxPathBytes + 3;
constexpr uint32_t kMaxStoredANSIPathBytes = 259;
constexpr uint32_t kStoredPathMagicBytes = 0xF11E54EC;
constexpr uint32_t kStoredPathMagicANSI = 0xF11E54ED;
constexpr uint32_t kStoredPathMagicUTF8 = 0xF11E54EE;
// An alias file holds one stored path; anything longer is no alias of ours.
constexpr size_t kMaxAliasFileBytes = 8 + kMaxStoredPathBytes;

// UTF-8 form for the system; text that is no valid UTF-16 is a bad argument.
std::string ToDisk(const std::u16string& path);

bool IsValidComponent(const std::u16string& name);
bool IsValidPath(const std::u16string& path);
bool IsValidDirPath(const std::u16string& path);
bool IsValidFilePath(const std::u16string& path);
// A name the library creates: valid here and under the Windows name rules.
bool IsValidNewName(const std::u16string& name);

std::u16string CanonicalVolumePath(const std::u16string& text);
std::u16string CanonicalDirPath(const std::u16string& text);
std::u16string CanonicalFilePath(const std::u16string& text);

void SplitPath(const std::u16string& path, std::u16string& directory, std::u16string& name);
std::u16string GetPathDirectory(const std::u16string& path);
std::u16string GetDirName(const std::u16string& dirPath);
bool HasDirParentDirectory(const std::u16string& dirPath);
std::u16string GetDirParentDirectory(const std::u16string& dirPath);

// A regular file, links followed. Both answer false only when nothing is there (or the other kind
// is); a path that cannot be looked at throws its reason (XPermission for a folder on the way that
// may not be searched).
bool DoesFileExist(const std::u16string& path);
bool DoesDirExist(const std::u16string& path);

// Volumes.
struct TMountEntry
{
    std::string fSource;
    std::string fMountPoint; // as in the mount table, no trailing "/"
    std::string fType;
};
std::vector<TMountEntry> ParseMountTable(const std::string& text);
bool IsVolumePath(const std::u16string& path);
std::vector<std::u16string> GetLogicalVolumes();
int GetVolumeKind(const std::u16string& volumePath);
NSArkel::TVolumeProperties GetVolumeProperties(const std::u16string& volumePath);
NSArkel::TVolumeInfo GetVolumeInfo(const std::u16string& volumePath);
void GetDiskSpace(const std::u16string& path, uint32_t& total, uint32_t& free);

// Folders.
std::u16string GetTempPath();
std::u16string GetUserProfilePath();
std::u16string GetDesktopPath();
std::u16string GetDocumentsPath();
std::u16string GetAppDataPath(const std::u16string& first, const std::u16string& second, bool allUsers);
std::u16string GetApplicationPath();

// A new empty file "TMP" + hex digits + extension in the directory, opened for reading and
// writing into *fd; gives its name.
std::u16string CreateUniqueTempFile(const std::u16string& directory, const std::u16string& extension, int* fd);
// The extension for a temporary file that stands in for the file at path: that file's own
// where "TMP" with it is a valid name, else ".tmp".
std::u16string TemporaryExtensionFor(const std::u16string& path);
std::u16string CreateUniqueDirectory(const std::u16string& directory);

// Saves go through a temporary in their target's folder: a file without a name where the file
// system has such files, so that nothing of it stays should the process end before it is put in
// place, else one named "TMP", hexadecimal digits, ".arkel-save" and the target's extension. The
// unnamed one takes such a name only in the moment it is put in place. Its writer holds it locked
// (flock) until it is renamed in or removed, so a named one that nobody holds was left by a save
// that never finished.
bool IsSaveTemporaryName(const std::string& name);
// A new save temporary for the file at path, in directory, locked by the descriptor it answers;
// its path goes to temporary, which stays empty for one without a name. XCreate where the name it
// would take does not fit there.
int CreateSaveTemporary(const std::u16string& directory, const std::u16string& path, std::u16string& temporary);
// The save temporary open at fd, when it has no name, takes a fresh one beside the file at path
// (its path goes to temporary); one that has a name keeps it. Called in a CEndSignalsHeld, which
// lasts until the name is the target's or removed.
void NameSaveTemporary(int fd, const std::u16string& directory, const std::u16string& path, std::u16string& temporary);
// Removes the caller's own save temporaries in the directory that no writer holds. Best
// effort: what cannot be looked at or removed stays.
void RemoveStaleSaveTemporaries(const std::u16string& directory);
// Copies the extended attributes (the access lists among them) of the file at source onto
// the open file, where the file system and the caller's rights allow.
void CopyExtendedAttributes(const std::string& source, int destination);

// Files.
NSArkel::TFileInfo GetFileInfo(const std::u16string& path);
NSArkel::TDirInfo GetDirInfo(const std::u16string& path);
void SetFileInfo(const std::u16string& path, const NSArkel::TFileInfoUpdate& update);
void DeleteFile(const std::u16string& path);
// Swaps the two files' data under their names, atomically where the file system can.
void ExchangeFiles(const std::u16string& a, const std::u16string& b);
// The same with three renames, for file systems without an atomic exchange.
void ExchangeFilesByRenaming(const std::u16string& a, const std::u16string& b);
void SyncDirectory(const std::u16string& directory);
// Everything written to the file system that holds the directory, on the disk (one flush for
// many files).
void SyncFileSystem(const std::u16string& directory);
// Renames from onto to unless to exists (XCreate naming the "file" then).
void RenameWithoutReplacing(const std::u16string& from, const std::u16string& to);

// Aliases: a file named *.lnk or *.pif that holds the stored path of its target.
bool IsAlias(const std::u16string& path);
void WriteAliasFile(const std::u16string& target, const std::u16string& aliasPath);
std::u16string FindShortcutTarget(const std::u16string& aliasPath);
// The target stored in an alias file's bytes; throws XFormatViolation for anything else.
std::u16string ParseAliasData(const void* data, size_t size);

// The stored path form.
std::u16string LoadPath(NSArkel::IByteReader* reader, int64_t* position);
void SavePath(NSArkel::IByteWriter* writer, int64_t* position, const std::u16string& path);

} // namespace NSArkelInternals
