#include "formats/export/ExportErrors.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/FileURL.h"
#include "base/SavePlaces.h"
#include "bindings/arkel/ArkelHandles.h"
#include "bindings/arkel/CRobustFileSpec.h"

namespace NSTavorin {

void ThrowUserStop() { ThrowExportAbort("user pressed stop"); }

void ThrowExportAbort(const char* message) { NSCorvel::ThrowWithObjectType(NSCorvel::XAbort(message)); }

EExportFailure ClassifyExportFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const XExportFileRefused& refused) {
        return refused.GetReason();
    } catch (const NSCorvel::XAbort&) {
        return EExportFailure::kAbort;
    } catch (const NSCorvel::XOutOfSpace& error) {
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "disk")
                   ? EExportFailure::kOutOfSpaceDisk
                   : EExportFailure::kOutOfSpaceOther;
    } catch (const NSCorvel::XNotReady&) {
        return EExportFailure::kNotReady;
    } catch (const NSCorvel::XLocked& error) {
        return NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&error), "disk")
                   ? EExportFailure::kWriteProtected
                   : EExportFailure::kLocked;
    } catch (const NSCorvel::XPermission&) {
        return EExportFailure::kPermission;
    } catch (const NSCorvel::XCreate& error) {
        const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(&error);
        if (NSCorvel::IsTargetObjectType(body, "name"))
            return EExportFailure::kInvalidName;
        if (NSCorvel::IsTargetObjectType(body, "file"))
            return EExportFailure::kNameTaken;
        if (NSCorvel::IsTargetObjectType(body, "temporary"))
            return EExportFailure::kNoTemporaryName;
        return NSCorvel::IsTargetObjectType(body, "link") ? EExportFailure::kLinkLeadsNowhere : EExportFailure::kCreate;
    } catch (const std::bad_alloc&) {
        return EExportFailure::kBadAlloc;
    } catch (const std::exception&) {
        return EExportFailure::kOtherStd;
    } catch (...) {
        return EExportFailure::kOther;
    }
}

std::u16string NameOfBatchFailure(const std::exception_ptr& failure, const NSArkelSupport::CSafeFileBatch& batch,
                                  const std::u16string& name)
{
    if (ClassifyExportFailure(failure) != EExportFailure::kNameTaken)
        return name;
    const std::u16string taken = batch.GetNameTaken();
    return taken.empty() ? name : taken;
}

XExportFileRefused::XExportFileRefused(EExportFailure reason, std::u16string name)
    : std::runtime_error("export file refused"), fReason(reason), fName(std::move(name))
{}

namespace {

// The save of `name` writes at `saved` (a path), its temporary beside it: either name, or either
// with its folder's path, longer than the system takes throws kNameTooLong.
void CheckSavePathLength(const std::string& saved, const std::u16string& name)
{
    const size_t slash = saved.rfind('/');
    const std::string_view leaf = std::string_view(saved).substr(slash + 1);
    const size_t dot = leaf.rfind('.');
    const size_t temporary =
        NSSavePlaces::MaxSaveTemporaryNameBytes(dot == std::string_view::npos ? 0 : leaf.size() - dot);
    // NAME_MAX bytes a name, PATH_MAX with its terminating zero a path.
    if (std::max(leaf.size(), temporary) > NAME_MAX || slash + 1 + std::max(leaf.size(), temporary) >= PATH_MAX)
        throw XExportFileRefused(EExportFailure::kNameTooLong, name);
}

// Where a save of the chosen file writes: through its link, unless the link leads nowhere or is
// one another user put in a folder with the sticky bit.
std::string FollowChosenFileLinks(const std::string& disk, const std::u16string& name)
{
    const NSSavePlaces::TSavePlace saved = NSSavePlaces::FollowLinksForSave(disk);
    if (saved.fKind == NSSavePlaces::TSavePlace::kLinkNotAllowed)
        throw XExportFileRefused(EExportFailure::kPermission, name);
    if (!saved)
        throw XExportFileRefused(EExportFailure::kLinkLeadsNowhere, name);
    return *saved;
}

// Where a save of the chosen file writes, its name checked: a save goes through a link to where it
// leads, and writes its temporary there first.
std::string CheckedSavePath(const NSArkelSupport::CRobustFileSpec& file)
{
    const std::u16string name = file.GetName();
    std::string saved = FollowChosenFileLinks(NSArkelSupport::GetChildDiskPath(file.GetDirectory().get(), name), name);
    CheckSavePathLength(saved, name);
    return saved;
}

} // namespace

void CheckExportFileName(const NSArkelSupport::CRobustFileSpec& file) { CheckedSavePath(file); }

NSArkelSupport::CRobustFileSpec GetSavePlace(const NSArkelSupport::CRobustFileSpec& file)
{
    const std::u16string name = file.GetName();
    const NSArkelSupport::TDirSpecPtr directory = file.GetDirectory();
    const std::string disk = NSArkelSupport::GetChildDiskPath(directory.get(), name);
    const std::string saved = FollowChosenFileLinks(disk, name);
    if (saved == disk)
        return NSArkelSupport::CRobustFileSpec(directory.get(), name);
    const NSArkelSupport::CRobustFileSpec there(NSFileURL::EncodeFileURL(saved));
    return NSArkelSupport::CRobustFileSpec(there.GetDirectory().get(), there.GetName());
}

namespace {

// A folder, a named pipe, a socket or a device holds the file's name (links followed).
void CheckNoFolderOrSpecialFileInTheWay(const NSArkelSupport::CRobustFileSpec& file)
{
    const std::u16string name = file.GetName();
    const NSArkelSupport::TDirSpecPtr folder = file.GetDirectory();
    if (NSArkelSupport::DoesChildDirectoryExist(folder.get(), name))
        throw XExportFileRefused(EExportFailure::kFolderInTheWay, name);
    if (NSArkelSupport::IsChildSpecialFile(folder.get(), name))
        throw XExportFileRefused(EExportFailure::kSpecialFileInTheWay, name);
}

// The entry at `path` that a save of `name` replaces, as the file library will ask when it opens
// the file: a read-only disk is said as such, before a file no one may write there (`readOnlyFile`);
// another user's entry of a folder with the sticky bit, or a file this user may not write, as a
// permission.
void CheckMayReplace(const std::string& path, bool readOnlyFile, const std::u16string& name)
{
    const NSSavePlaces::EReplaceEntry replace = NSSavePlaces::MayReplaceEntryAt(path);
    if (replace == NSSavePlaces::EReplaceEntry::kReadOnlyDisk)
        throw XExportFileRefused(EExportFailure::kWriteProtected, name);
    if (readOnlyFile)
        throw XExportFileRefused(EExportFailure::kReadOnlyFile, name);
    if (replace != NSSavePlaces::EReplaceEntry::kAllowed)
        throw XExportFileRefused(EExportFailure::kPermission, name);
}

} // namespace

void CheckNothingInTheWay(const NSArkelSupport::CRobustFileSpec& file)
{
    CheckNoFolderOrSpecialFileInTheWay(file);
    if (NSArkelSupport::IsChildReadOnlyFile(file.GetDirectory().get(), file.GetName()))
        throw XExportFileRefused(EExportFailure::kReadOnlyFile, file.GetName());
}

void CheckExportFilePlace(const NSArkelSupport::CRobustFileSpec& file)
{
    const std::string saved = CheckedSavePath(file);
    CheckNoFolderOrSpecialFileInTheWay(file);
    // The file a save replaces is the one its link leads to.
    CheckMayReplace(saved, NSArkelSupport::IsChildReadOnlyFile(file.GetDirectory().get(), file.GetName()),
                    file.GetName());
}

void CheckMadeFilePlace(const NSArkelSupport::CRobustFileSpec& file)
{
    const std::u16string name = file.GetName();
    const NSArkelSupport::TDirSpecPtr directory = file.GetDirectory();
    const std::string disk = NSArkelSupport::GetChildDiskPath(directory.get(), name);
    CheckSavePathLength(disk, name);
    // The folder is reached as the chosen file's is: through no link another user put in a folder
    // with the sticky bit.
    if (!NSSavePlaces::MayFollowLinksTo(disk.substr(0, disk.rfind('/') + 1)))
        throw XExportFileRefused(EExportFailure::kPermission, name);
    switch (NSArkelSupport::GetChildEntry(directory.get(), name)) {
    case NSArkelSupport::EChildEntry::kFolder:
        throw XExportFileRefused(EExportFailure::kFolderInTheWay, name);
    case NSArkelSupport::EChildEntry::kSpecial:
        throw XExportFileRefused(EExportFailure::kSpecialFileInTheWay, name);
    case NSArkelSupport::EChildEntry::kFile:
        CheckMayReplace(NSArkelSupport::GetChildDiskPath(directory.get(), name),
                        NSArkelSupport::IsChildReadOnlyFile(directory.get(), name), name);
        break;
    case NSArkelSupport::EChildEntry::kLink: // replaced itself, never where it leads
        CheckMayReplace(NSArkelSupport::GetChildDiskPath(directory.get(), name), false, name);
        break;
    case NSArkelSupport::EChildEntry::kNone:
        break;
    }
}

bool IsMadeFileInTheWay(const NSArkelSupport::CRobustFileSpec& file)
{
    const NSArkelSupport::EChildEntry entry = NSArkelSupport::GetChildEntry(file.GetDirectory().get(), file.GetName());
    return entry == NSArkelSupport::EChildEntry::kFile || entry == NSArkelSupport::EChildEntry::kLink;
}

void CheckSoundFileSize(bool aiff, uint64_t soundBytes, const std::u16string& name)
{
    if (soundBytes > (aiff ? kMaxAIFFSoundBytes : kMaxRIFFSoundBytes))
        throw XExportFileRefused(aiff ? EExportFailure::kTooLargeForAIFF : EExportFailure::kTooLarge, name);
}

void CheckSoundFontBankSize(uint64_t soundBytes, const std::u16string& name)
{
    if (soundBytes > kMaxRIFFSoundBytes)
        throw XExportFileRefused(EExportFailure::kTooLargeForBank, name);
}

} // namespace NSTavorin
