/*
 * Wraps the file library's raw calls for the rest of the program: handles come back as shared
 * pointers, texts as strings, and most failing result codes as exceptions. Most functions that
 * hand out a handle go through Obtain, which takes the library from GetArkel, runs the call, holds
 * the handle and only then tests the code. Names and paths are read into fixed buffers and cut at
 * their first zero. Where the library's answer isn't enough, the code turns the handle into a disk
 * path and asks the system directly with stat, lstat or statvfs.
 */
#include "bindings/arkel/ArkelHandles.h"

#include "bindings/arkel/ArkelLibrary.h"
#include "bindings/arkel/WinErrors.h"
#include "bindings/codes/ArkelFailureCodes.h"

#include "base/FileURL.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace NSArkelSupport {

using namespace NSArkel;

namespace {

// Most out-parameters start at the logic-error code, so a call that sets nothing fails.
constexpr int kUnsetResult = kArkelLogicError;

// Takes ownership before testing the code, so a call that hands out an object and still reports a
// failure doesn't leak it when this throws.
template <typename T>
std::shared_ptr<T> Checked(T* object, int result)
{
    std::shared_ptr<T> held = HoldArkelObject(object);
    ThrowIfArkelFailure(result);
    return held;
}

// Calls an operation that hands out a handle and sets a result code, holds the handle, then
// tests the code.
template <typename F>
auto Obtain(F&& call, int preset = kUnsetResult)
{
    // The preset is what counts if the call leaves the result alone. With the default such a call
    // throws, while ScanDirectory passes a success code and so accepts it.
    int result = preset;
    auto* object = call(GetArkel(), &result);
    return Checked(object, result);
}

// Takes the text up to the first zero, so the buffer must contain one. Callers force a zero into
// the last unit before they come here.
std::u16string TextOf(const std::vector<char16_t>& buffer)
{
    return std::u16string(buffer.data(), std::char_traits<char16_t>::length(buffer.data()));
}

template <typename Spec>
bool EqualSpecs(const Spec* a, const Spec* b)
{
    // The spec does the comparison itself, so the returned library isn't used; the call is made
    // for its effect alone, ahead of the first use of the spec.
    GetArkel();
    int equal = 0;
    ThrowIfArkelFailure(a->IsEqual(b, &equal));
    return equal != 0;
}

template <typename Spec>
std::shared_ptr<Spec> CloneSpec(const Spec* spec)
{
    GetArkel();
    int result = kUnsetResult;
    Spec* clone = spec->Clone(&result);
    return Checked(clone, result);
}

TFileInfo FileInfoOf(const IFileSpec* file)
{
    TFileInfo info{};
    ThrowIfArkelFailure(GetArkel()->GetFileInfo(file, &info));
    return info;
}

template <typename Get>
std::u16string PathOf(Get&& get)
{
    // The buffer starts as zeros, so a getter that writes nothing gives an empty text.
    std::vector<char16_t> path(kPathBufferUnits, 0);
    get(path.data());
    // Keeps the length scan in TextOf inside the buffer even if the getter filled it to the end;
    // such a path loses its last unit.
    path.back() = 0;
    return TextOf(path);
}

// The program's own name, for its folders.
std::u16string ProgramName()
{
    // The link names the running executable, and stem drops the folder and the last extension:
    // /opt/x/tool.bin gives "tool". If the link can't be read, a fixed name stands in.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::u16string(u"Tavorin") : NSTextPackage::PathToUnicode(program.stem().string());
}

} // namespace

bool IsEqual(const IVolumeSpec* a, const IVolumeSpec* b) { return EqualSpecs(a, b); }
bool IsEqual(const IDirSpec* a, const IDirSpec* b) { return EqualSpecs(a, b); }
bool IsEqual(const IFileSpec* a, const IFileSpec* b) { return EqualSpecs(a, b); }

TFileSpecPtr CloneFileSpec(const IFileSpec* file) { return CloneSpec(file); }
TDirSpecPtr CloneDirSpec(const IDirSpec* directory) { return CloneSpec(directory); }
TVolumeSpecPtr CloneVolumeSpec(const IVolumeSpec* volume) { return CloneSpec(volume); }

std::u16string GetSpecName(const IFileSpec* file)
{
    GetArkel();
    std::vector<char16_t> name(kNameBufferUnits, 0);
    ThrowIfArkelFailure(file->GetName(name.data()));
    name.back() = 0;
    return TextOf(name);
}

std::u16string GetDirName(const IDirSpec* directory)
{
    GetArkel();
    std::vector<char16_t> name(kNameBufferUnits, 0);
    ThrowIfArkelFailure(directory->GetName(name.data()));
    name.back() = 0;
    return TextOf(name);
}

// Turns any exception into false, so it can be asked about a folder whose name may not be
// obtainable. The name itself is thrown away.
bool CanGetDirName(const IDirSpec* directory)
{
    try {
        GetDirName(directory);
        return true;
    } catch (...) {
        return false;
    }
}

bool DoesChildFileExist(const IDirSpec* directory, const std::u16string& name)
{
    int exists = 0;
    ThrowIfArkelFailure(GetArkel()->DoesChildFileExist(directory, name.c_str(), &exists));
    return exists != 0;
}

bool DoesChildDirectoryExist(const IDirSpec* directory, const std::u16string& name)
{
    int exists = 0;
    ThrowIfArkelFailure(GetArkel()->DoesChildDirectoryExist(directory, name.c_str(), &exists));
    return exists != 0;
}

std::string GetChildDiskPath(const IDirSpec* directory, const std::u16string& name)
{
    // The library hands out a Windows path, which is converted to a disk path for the system calls
    // below. A slash is added only where it's missing: "/" and "a" give "/a", "/home" and "a" give
    // "/home/a".
    std::string path = NSTextPackage::UnicodeToPath(GetWinPathOfDir(directory));
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + NSTextPackage::UnicodeToPath(name);
}

bool IsChildSpecialFile(const IDirSpec* directory, const std::u16string& name)
{
    struct stat info;
    // stat follows links, so a link to a pipe or a device counts as special too. A missing or
    // unreachable entry gives false.
    if (::stat(GetChildDiskPath(directory, name).c_str(), &info) != 0)
        return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
}

EChildEntry GetChildEntry(const IDirSpec* directory, const std::u16string& name)
{
    struct stat info;
    // lstat doesn't follow links, so a link is reported as a link even when its target is gone.
    // Every lstat failure, not only a missing entry, comes out as kNone.
    if (::lstat(GetChildDiskPath(directory, name).c_str(), &info) != 0)
        return EChildEntry::kNone;
    if (S_ISLNK(info.st_mode))
        return EChildEntry::kLink;
    return S_ISREG(info.st_mode)   ? EChildEntry::kFile
           : S_ISDIR(info.st_mode) ? EChildEntry::kFolder
                                   : EChildEntry::kSpecial;
}

// Returns ENAMETOOLONG or ELOOP when the path can't be looked up for one of these reasons, and
// otherwise 0, also for a file that simply doesn't exist.
int GetPathLookupError(const std::string& path)
{
    if (path.size() > NSFileURL::kMaxFilePathBytes)
        return ENAMETOOLONG;
    // Measures each component by hand, because stat stops at the first missing folder and would
    // not report an overlong name after it. For "/ab/c" the lengths are 0, 2 and 1; the min with
    // the size ends the last component where no slash follows.
    for (size_t start = 0; start < path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash - start > NAME_MAX)
            return ENAMETOOLONG;
        start = slash + 1;
    }
    struct stat info;
    // A zero inside the path would make c_str end early and stat look up a different, shorter
    // path, so it's tested first and gives 0.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) == 0)
        return 0;
    const int error = errno;
    return error == ENAMETOOLONG || error == ELOOP ? error : 0;
}

bool IsChildReadOnlyFile(const IDirSpec* directory, const std::u16string& name)
{
    struct stat info;
    if (::stat(GetChildDiskPath(directory, name).c_str(), &info) != 0)
        return false;
    // Tests the write bits of owner, group and others together: mode 0444 is read-only, 0644
    // isn't. What this process itself may do doesn't enter into it.
    return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

TFileSpecPtr GetChildFile(const IDirSpec* directory, const std::u16string& name)
{
    return Obtain([&](IArkel* arkel, int* result) { return arkel->GetChildFile(directory, name.c_str(), result); });
}

TDirSpecPtr GetChildDirectory(const IDirSpec* directory, const std::u16string& name)
{
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->GetChildDirectory(directory, name.c_str(), result); });
}

TDirSpecPtr CreateChildDirectory(const IDirSpec* directory, const std::u16string& name)
{
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->CreateChildDirectory(directory, name.c_str(), result); });
}

void DeleteDirectory(const IDirSpec* directory) { ThrowIfArkelFailure(GetArkel()->DeleteDirectory(directory)); }

void DeleteChildFileIfExists(const IDirSpec* directory, const std::u16string& name)
{
    // An absent file counts as done; other failures still throw.
    if (!DoesChildFileExist(directory, name))
        return;
    const TFileSpecPtr file = GetChildFile(directory, name);
    ThrowIfArkelFailure(GetArkel()->DeleteFile(file.get()));
}

TDirSpecPtr GetParentDirectory(const IFileSpec* file)
{
    return Obtain([&](IArkel* arkel, int* result) { return arkel->GetFileDirectory(file, result); });
}

TDirSpecPtr GetParentDirectory(const IDirSpec* directory)
{
    return Obtain([&](IArkel* arkel, int* result) { return arkel->GetParentDirectory(directory, result); });
}

bool HasParentDirectory(const IDirSpec* directory)
{
    int result = kUnsetResult;
    // Doesn't use Obtain, which would throw on kArkelNotFound; here that code is the answer "no
    // parent". The handle is held only so that it's released again.
    const TDirSpecPtr parent = HoldArkelObject(GetArkel()->GetParentDirectory(directory, &result));
    if (result == kArkelNotFound)
        return false;
    ThrowIfArkelFailure(result);
    return true;
}

bool IsAlias(const IFileSpec* file) { return FileInfoOf(file).fIsAlias != 0; }

NSCorvel::CFileTime GetModificationTime(const IFileSpec* file)
{
    return NSCorvel::CFileTime(int64_t(FileInfoOf(file).fModificationTime));
}

uint32_t GetFileInfoCode(const IFileSpec* file) { return FileInfoOf(file).fCode2; }

uint64_t GetFileSize(const IFileSpec* file) { return FileInfoOf(file).fSize; }

bool FileInfoAvailable(const IFileSpec* file)
{
    try {
        GetFileInfoCode(file);
        return true;
    } catch (...) {
        return false;
    }
}

bool IsReadOnly(const IFileSpec* file)
{
    // Asks through the parent folder and the name, unlike the other queries, which use FileInfoOf.
    // It throws if either can't be had.
    const TDirSpecPtr folder = GetParentDirectory(file);
    const std::u16string name = GetSpecName(file);
    TChildInfo info{};
    ThrowIfArkelFailure(GetArkel()->GetChildInfo(folder.get(), name.c_str(), &info));
    return info.fFileInfo.fReadOnly != 0;
}

TResolvedAlias ResolvePossibleAlias(const IFileSpec* file)
{
    IVolumeSpec* volume = nullptr;
    IDirSpec* directory = nullptr;
    IFileSpec* target = nullptr;
    const int result = GetArkel()->ResolvePossibleAlias(file, &volume, &directory, &target);
    // All three handles are held before the code is tested, so whatever a failing call did hand
    // out is released.
    TResolvedAlias resolved{HoldArkelObject(volume), HoldArkelObject(directory), HoldArkelObject(target)};
    ThrowIfArkelFailure(result);
    return resolved;
}

TDirSpecPtr GetRootDirectory(const IVolumeSpec* volume)
{
    return Obtain([&](IArkel* arkel, int* result) { return arkel->GetRootDirectory(volume, result); });
}

int32_t GetVolumeKind(const IVolumeSpec* volume)
{
    int kind = kArkelUnsetValue;
    ThrowIfArkelFailure(GetArkel()->GetVolumeKind(volume, &kind));
    return kind;
}

TDirSpecPtr GetApplicationDirectory()
{
    // The call wants a buffer for a name; what it writes there isn't read.
    std::vector<char16_t> programName(kNameBufferUnits, 0);
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->GetApplicationDirectory(programName.data(), result); },
        kArkelFailure);
}

TDirSpecPtr GetTempDirectory()
{
    return Obtain([&](IArkel* arkel, int* result) { return arkel->GetTempDirectory(result); });
}

TDirSpecPtr GetUserDataDirectory(const std::u16string& company, const std::u16string& application)
{
    return Obtain(
        [&](IArkel* arkel, int* result) {
            return arkel->GetUserDataDirectory(company.c_str(), application.c_str(), result);
        },
        kArkelFailure);
}

TDirSpecPtr GetCommonDataDirectory(const std::u16string& company, const std::u16string& application)
{
    return Obtain(
        [&](IArkel* arkel, int* result) {
            return arkel->GetCommonDataDirectory(company.c_str(), application.c_str(), result);
        },
        kArkelFailure);
}

std::u16string GetWinPathOfFile(const IFileSpec* file)
{
    IArkelWinExtensions* extensions = GetArkel()->GetWinExtensions();
    return PathOf([&](char16_t* path) { extensions->GetWinPathOfFile(file, path); });
}

std::u16string GetWinPathOfDir(const IDirSpec* directory)
{
    IArkelWinExtensions* extensions = GetArkel()->GetWinExtensions();
    return PathOf([&](char16_t* path) { extensions->GetWinPathOfDir(directory, path); });
}

std::u16string GetWinPathOfVolume(const IVolumeSpec* volume)
{
    IArkelWinExtensions* extensions = GetArkel()->GetWinExtensions();
    return PathOf([&](char16_t* path) { extensions->GetWinPathOfVolume(volume, path); });
}

TFileSpecPtr CreateFileSpecFromWinPath(const std::u16string& path)
{
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->GetWinExtensions()->CreateFileSpec(path.c_str(), result); });
}

TDirSpecPtr CreateDirSpecFromWinPath(const std::u16string& path)
{
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->GetWinExtensions()->CreateDirSpec(path.c_str(), result); });
}

TVolumeSpecPtr CreateVolumeSpecFromWinPath(const std::u16string& path)
{
    return Obtain(
        [&](IArkel* arkel, int* result) { return arkel->GetWinExtensions()->CreateVolumeSpec(path.c_str(), result); });
}

void ScanDirectory(const IDirSpec* directory, IDirectoryVisitor& visitor)
{
    // Unlike the other calls, this one starts from success, so a scanner whose creation sets no
    // result is accepted.
    const std::shared_ptr<IDirScanner> scanner =
        Obtain([&](IArkel* arkel, int* result) { return arkel->CreateDirScanner(directory, result); }, kArkelSuccess);
    std::vector<char16_t> name(kNameBufferUnits, 0);
    // The name buffer is reused from entry to entry, so a shorter name depends on its own closing
    // zero to hide the rest of a longer one. An exception from the visitor ends the scan.
    while (scanner->IsDone() == 0) {
        TChildInfo info{};
        ThrowIfArkelFailure(scanner->GetCurrent(name.data(), &info));
        name.back() = 0;
        const std::u16string entry = TextOf(name);
        // The handle is a temporary that is let go when the visit returns, so a visitor that wants
        // to keep the spec must clone it. Entries of other kinds are passed over.
        if (info.fKind == kChildKindFile)
            visitor.VisitFile(GetChildFile(directory, entry).get());
        else if (info.fKind == kChildKindDirectory)
            visitor.VisitDirectory(GetChildDirectory(directory, entry).get());
        ThrowIfArkelFailure(scanner->Next());
    }
}

std::vector<TVolumeSpecPtr> GetVolumes()
{
    const std::shared_ptr<IVolumes> list = Obtain([](IArkel* arkel, int* result) { return arkel->GetVolumes(result); });
    std::vector<TVolumeSpecPtr> volumes;
    const size_t count = list->GetCount();
    // Each volume is cloned because the list is released on return, and the handles in the result
    // must not depend on it.
    for (size_t i = 0; i < count; ++i)
        volumes.push_back(CloneVolumeSpec(list->GetVolume(uint32_t(i))));
    return volumes;
}

uint64_t GetFreeSpace(const IVolumeSpec* volume)
{
    const std::string path = NSTextPackage::UnicodeToPath(GetWinPathOfVolume(volume));
    struct statvfs info;
    // errno is read straight after the call, before anything can change it, and is thrown as the
    // matching Windows error.
    if (::statvfs(path.c_str(), &info) != 0)
        WinThrowExceptionForError(WinErrorFromErrno(errno));
    // Counts the blocks open to ordinary users, in units of the fragment size. Widening comes
    // before the product, which can pass 32 bits: 2,000,000 * 4096 = 8,192,000,000.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

TDirSpecPtr GetTempSubdirectory(const std::u16string& name)
{
    const TDirSpecPtr temp = GetTempDirectory();
    if (DoesChildDirectoryExist(temp.get(), name))
        return GetChildDirectory(temp.get(), name);
    return CreateChildDirectory(temp.get(), name);
}

TDirSpecPtr GetMakersUserDataDirectory()
{
    // The folder follows the executable's name, so a renamed program gets a different one.
    return GetUserDataDirectory(NSTextPackage::ANSIToUnicode("Brannvik Software"), ProgramName());
}

// Finds a file by name, directly or through a shortcut beside it, and returns null if no candidate
// fits, so callers must test the result. Failures in reading the info or resolving a shortcut only
// move on to the next candidate, but the existence test, GetChildFile and GetSpecName can still
// throw.
TFileSpecPtr FindChildFileThroughShortcut(const IDirSpec* directory, const std::u16string& name)
{
    const size_t dot = name.rfind(u'.');
    // For "kick.wav" these are "kick.wav", "kick.wav.lnk" and "kick.lnk", in order of preference.
    // Without a dot the third repeats the first.
    const std::u16string candidates[] = {
        name,
        name + u".lnk",
        dot == std::u16string::npos ? name : name.substr(0, dot) + u".lnk",
    };
    for (const std::u16string& candidate : candidates) {
        if (!DoesChildFileExist(directory, candidate))
            continue;
        TFileSpecPtr file = GetChildFile(directory, candidate);
        TFileInfo info{};
        if (GetArkel()->GetFileInfo(file.get(), &info) != kArkelSuccess)
            continue;
        if (info.fIsAlias) {
            IVolumeSpec* volume = nullptr;
            IDirSpec* folder = nullptr;
            IFileSpec* target = nullptr;
            const int result = GetArkel()->ResolvePossibleAlias(file.get(), &volume, &folder, &target);
            const TVolumeSpecPtr heldVolume = HoldArkelObject(volume);
            const TDirSpecPtr heldFolder = HoldArkelObject(folder);
            const TFileSpecPtr heldTarget = HoldArkelObject(target);
            if (result != kArkelSuccess)
                continue; // a broken shortcut is passed over
            // With no file target, the handle stays that of the shortcut itself and the name test
            // below decides.
            if (target)
                file = heldTarget;
        }
        // Compares the name of the file finally reached, not of the candidate: "kick.lnk" leading
        // to "KICK.WAV" is accepted for "kick.wav", one leading to "snare.wav" isn't.
        if (NSTextPackage::CompareTextIgnoringCase(GetSpecName(file.get()), name) == NSTextPackage::kCompare_Equal)
            return file;
    }
    return nullptr;
}

} // namespace NSArkelSupport
