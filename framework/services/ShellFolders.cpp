/*
 * Finds the well-known folders and walks the children of a container. A folder id is mapped to a
 * native path, CSpecialVirtualFolder checks that the path is an existing directory, and the folder
 * is then kept as ID lists for comparison. The Get...Item functions try such folders in turn and
 * fall back to the root item. The iterator reads a directory one entry at a time and asks
 * IsSpecialFolder which entries to leave out, so both sides must build their ID lists in the same
 * way.
 */
#include "framework/services/ShellFolders.h"

#include "framework/services/ServicesSupport.h"

#include "base/TextConversion.h"
#include "base/UserDirs.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>

namespace NSTrasko {

namespace {

const char16_t kDocumentsClassName[] = u"::{450d8fba-ad25-11d0-98a8-0800361b1103}";

template <class X>
[[noreturn]] void ThrowItem()
{
    ThrowEmpty<X>("shell_item");
}

// Unset, empty and relative values all give an empty string, which callers take as a sign to use
// their default.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// Uses stat, so a link to a directory counts as a directory.
bool IsDirectory(const std::string& path)
{
    struct stat info
    {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string DataHome()
{
    const std::string data = AbsoluteVariable("XDG_DATA_HOME");
    return data.empty() ? GetHomeFolder() + "/.local/share" : data;
}

// An empty result means that there is no such folder; Init then fails its directory check and
// throws XNotFound.
std::string FolderOfCsidl(int csidl)
{
    switch (csidl) {
    case kCSIDLDesktop:
    case kCSIDLDrives:
        return "/";
    case kCSIDLPersonal:
        return GetXdgUserFolder("XDG_DOCUMENTS_DIR");
    case kCSIDLDesktopDirectory:
        return GetXdgUserFolder("XDG_DESKTOP_DIR");
    case kCSIDLProfile:
        return GetHomeFolder();
    case kCSIDLBitBucket:
        return DataHome() + "/Trash";
    default:
        return {}; // Control Panel, Printers and the rest have no folder here
    }
}

std::string FolderOfKnownFolder(EKnownFolder folder)
{
    switch (folder) {
    case EKnownFolder::kDocuments:
        return GetXdgUserFolder("XDG_DOCUMENTS_DIR");
    case EKnownFolder::kDownloads:
        return GetXdgUserFolder("XDG_DOWNLOAD_DIR");
    case EKnownFolder::kDesktop:
        return GetXdgUserFolder("XDG_DESKTOP_DIR");
    case EKnownFolder::kMusic:
        return GetXdgUserFolder("XDG_MUSIC_DIR");
    case EKnownFolder::kUsersFiles:
        return GetHomeFolder();
    default:
        return {}; // libraries do not exist here
    }
}

// One try of a getter: the next one follows only when it finds nothing.
bool TryFolder(const std::function<CSpecialVirtualFolder()>& make, CShellItem& item)
{
    // Only XNotFound moves on to the next try; other failures, such as a denied permission, reach
    // the caller.
    try {
        item = make().GetItem();
        return true;
    } catch (const NSCorvel::XNotFound&) {
        return false;
    }
}

// When the folder is missing the answer is the default item, which is the root, so only the flag
// tells a missing folder from a found one. The flag is cleared first and thus also reads false if
// an exception leaves here.
CShellItem KnownFolderItem(EKnownFolder folder, bool* found)
{
    if (found)
        *found = false;
    CShellItem item;
    if (TryFolder([&] { return CSpecialVirtualFolder(folder); }, item) && found)
        *found = true;
    return item;
}

} // namespace

// ---------------------------------------------------------------- XDG folders

std::string GetHomeFolder()
{
    // Without a usable HOME the root stands in, so paths built from it begin with "//", as in
    // "//.config"; IDListOfPath drops the empty component.
    const std::string home = AbsoluteVariable("HOME");
    return home.empty() ? std::string("/") : home;
}

std::string GetXdgUserFolder(const std::string& key)
{
    std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
    if (config.empty())
        config = GetHomeFolder() + "/.config";
    std::string result = NSUserDirs::FindUserDir(NSUserDirs::ReadUserDirs(config), key, GetHomeFolder());
    if (result.empty())
        result = AbsoluteVariable(key.c_str());
    return result;
}

// ---------------------------------------------------------------- special folders

CSpecialVirtualFolder::CSpecialVirtualFolder(int csidl) { Init(FolderOfCsidl(csidl)); }

// Text that is neither the class name nor an absolute path goes on as an empty path and so ends in
// XNotFound.
CSpecialVirtualFolder::CSpecialVirtualFolder(const std::u16string& parsingName)
{
    if (parsingName == kDocumentsClassName)
        Init(FolderOfCsidl(kCSIDLPersonal));
    else if (!parsingName.empty() && parsingName[0] == u'/')
        Init(ToNativePath(parsingName));
    else
        Init({});
}

CSpecialVirtualFolder::CSpecialVirtualFolder(EKnownFolder folder) { Init(FolderOfKnownFolder(folder)); }

// The order matters: the parent list is cut from fIDList, and the display name comes from an item
// built on it. Building that item looks the path up again, so it can still throw if the folder
// vanishes after the first check.
void CSpecialVirtualFolder::Init(const std::string& path)
{
    if (!IsDirectory(path) || !IsValidNativePath(path))
        ThrowItem<NSCorvel::XNotFound>();
    fIDList = IDListOfPath(path);
    fParentList = CloneParentIDList(fIDList.data());
    fDisplayName = CShellItem(fIDList.data()).GetDisplayName();
}

// The parents are compared first, which avoids building a combined list for entries of other
// containers.
bool CSpecialVirtualFolder::Matches(const uint8_t* parentList, const uint8_t* childList) const
{
    if (!IDListsEqual(parentList, fParentList.data()))
        return false;
    const TIDList combined = CombineIDLists(parentList, childList);
    return IDListsEqual(combined.data(), fIDList.data());
}

CShellItem CSpecialVirtualFolder::GetItem() const { return CShellItem(fIDList.data()); }

// Ids without a folder here throw and are left out of the list, so only the deleted-items folder
// can end up in it.
void BuildSpecialFolderList(std::vector<std::shared_ptr<CSpecialVirtualFolder>>& list)
{
    for (int csidl : {kCSIDLControls, kCSIDLBitBucket, kCSIDLPrinters}) {
        try {
            list.push_back(std::make_shared<CSpecialVirtualFolder>(csidl));
        } catch (...) {
            // A folder this system lacks is simply not skipped.
        }
    }
}

bool IsSpecialFolder(const uint8_t* parentList, const uint8_t* childList)
{
    // Built once, on the first call. A trash folder created later, or a changed XDG_DATA_HOME, is
    // not noticed until the process restarts.
    static const std::vector<std::shared_ptr<CSpecialVirtualFolder>> kList = [] {
        std::vector<std::shared_ptr<CSpecialVirtualFolder>> list;
        BuildSpecialFolderList(list);
        return list;
    }();
    for (const auto& folder : kList)
        if (folder->Matches(parentList, childList))
            return true;
    return false;
}

// Goes from the newest way of naming the folder to the oldest, and ends at the root when none of
// them finds it.
CShellItem GetDocumentsFolderItem()
{
    CShellItem item;
    if (TryFolder([] { return CSpecialVirtualFolder(EKnownFolder::kDocuments); }, item) ||
        TryFolder([] { return CSpecialVirtualFolder(std::u16string(kDocumentsClassName)); }, item) ||
        TryFolder([] { return CSpecialVirtualFolder(int(kCSIDLPersonal)); }, item))
        return item;
    return GetDesktopItem();
}

CShellItem GetUserFilesFolderItem()
{
    CShellItem item;
    if (TryFolder([] { return CSpecialVirtualFolder(EKnownFolder::kUsersFiles); }, item) ||
        TryFolder([] { return CSpecialVirtualFolder(int(kCSIDLProfile)); }, item))
        return item;
    return GetDesktopItem();
}

CShellItem GetLibrariesFolderItem(bool* found) { return KnownFolderItem(EKnownFolder::kLibraries, found); }
CShellItem GetDocumentsLibraryItem(bool* found) { return KnownFolderItem(EKnownFolder::kDocumentsLibrary, found); }
CShellItem GetDownloadsFolderItem(bool* found) { return KnownFolderItem(EKnownFolder::kDownloads, found); }
CShellItem GetDownloadsFolderItem() { return KnownFolderItem(EKnownFolder::kDownloads, nullptr); }

CShellItem GetMyComputerItem()
{
    try {
        const CSpecialVirtualFolder folder{int(kCSIDLDrives)};
        for (CShellContainerIterator it(GetDesktopItem()); !it.IsDone(); it.Next())
            if (folder.Matches(it.GetContainerIDList(), it.GetChildIDList()))
                return it.GetCurrentItem();
        return folder.GetItem();
    } catch (const NSCorvel::XNotFound&) {
        return GetDesktopItem();
    }
}

// ---------------------------------------------------------------- iteration

CShellContainerIterator::CShellContainerIterator(const CShellItem& container)
    : fContainer(CloneIDList(container.GetIDList().data())), fChild{0, 0}
{
    // The container's list was cloned above, so the iterator does not depend on the item it was
    // made from.
    const std::string path = PathOfIDList(fContainer.data());
    fDirectory = ::opendir(path.c_str());
    if (!fDirectory) {
        const int error = errno;
        // Tested before the general mapping because ShellResultOfError turns ENOTDIR into a
        // missing path, while a container that is no directory should be reported as XOpen.
        if (error == ENOTDIR)
            ThrowItem<NSCorvel::XOpen>();
        ThrowIfShellFailure(ShellResultOfError(error));
        ThrowItem<std::domain_error>();
    }
    // Moves to the first child, so a loop can test IsDone before its first step.
    Next();
}

CShellContainerIterator::~CShellContainerIterator() { End(); }

// Can run more than once, as the handle is cleared after closing. The child list becomes empty, so
// GetCurrentItem after the end names the container itself.
void CShellContainerIterator::End()
{
    if (fDirectory)
        ::closedir(fDirectory);
    fDirectory = nullptr;
    fChild = {0, 0};
    fDone = true;
}

CShellItem CShellContainerIterator::GetCurrentItem() const { return CShellItem(fContainer.data(), fChild.data()); }

// Moves to the next entry that can be shown, or to the end. Calling it again after the end changes
// nothing.
void CShellContainerIterator::Next()
{
    while (fDirectory) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it must be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(fDirectory);
        if (!entry) {
            // Saved before End, because closedir may change errno. End runs before the throw so
            // that the directory is closed even when the constructor made this call, in which case
            // no destructor would run.
            const int error = errno;
            End();
            if (error != 0 && error != ENOENT)
                ThrowIfShellFailure(ShellResultOfError(error));
            return;
        }
        const std::string name = entry->d_name;
        // The container itself, its parent and hidden entries are not children to show.
        if (name.empty() || name[0] == '.')
            continue;
        try {
            FromNativePath(name); // a name that is no text cannot be shown
        } catch (const std::exception&) {
            continue;
        }
        // The leading slash makes a list with a single item: "docs" becomes the bytes 6, 0, the
        // four letters, and the closing 0, 0.
        const TIDList child = IDListOfPath("/" + name);
        if (IsSpecialFolder(fContainer.data(), child.data()))
            continue;
        fChild = child;
        fDone = false;
        return;
    }
    End();
}

} // namespace NSTrasko
