#pragma once
// One item of the file-system namespace: the root ("/", the desktop of this namespace), a
// volume (a mount point), a folder, or a file; a symbolic link is a shortcut, kind file. An
// item is named by its item ID list from the root: one ID per path component (a 16-bit byte
// count that includes itself, then the component's bytes), ended by a 16-bit zero.
#include "libs/arkel/Arkel.h"

#include "base/CShortName.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSSkarv {
class IIcon;
}

namespace NSTrasko {

using TIDList = std::vector<uint8_t>;

uint32_t CountIDListItems(const uint8_t* list);
uint32_t GetIDListSize(const uint8_t* list); // with the terminator
const uint8_t* FindLastIDListItem(const uint8_t* list);
bool IDListsEqual(const uint8_t* a, const uint8_t* b);
TIDList CloneIDList(const uint8_t* list);
TIDList CombineIDLists(const uint8_t* a, const uint8_t* b);
TIDList CloneParentIDList(const uint8_t* list);
// The list of an absolute native path ("." and empty components dropped, ".." steps back),
// and the path of a list ("/" for the empty one).
TIDList IDListOfPath(const std::string& path);
std::string PathOfIDList(const uint8_t* list);

enum EShellItemKind : uint32_t {
    kShellItemDesktop = 111,
    kShellItemVolume = 112,
    kShellItemFolder = 113,
    kShellItemFile = 114,
    kShellItemVirtualFolder = 115, // not made here: every item is in the file system
    kShellItemVirtualItem = 116,
};

NSCorvel::CShortName ObjectTypeShellItem();
// Returns for results that are not negative; otherwise throws the exception of the failure
// kind with the object type "shell_item" (or "network").
void ThrowIfShellFailure(int32_t result);
// The shell result that a system error stands for.
int32_t ShellResultOfError(int error);

// The Windows path rules (drive or share, components of at most 256 characters without the
// characters that names may not hold), kept for paths that come from elsewhere.
bool IsValidWinPath(const std::u16string& path);
std::u16string ReplaceIllegalFileNameCharacters(const std::u16string& text);
// A path this namespace can name: absolute, no NUL, components of at most 255 bytes, shorter
// than PATH_MAX.
bool IsValidNativePath(const std::string& path);

class CShellItem
{
public:
    CShellItem(); // the root
    explicit CShellItem(const NSArkel::IFileSpec& file);
    explicit CShellItem(const NSArkel::IDirSpec& dir);
    explicit CShellItem(const NSArkel::IVolumeSpec& volume);
    explicit CShellItem(const uint8_t* absoluteList);
    CShellItem(const uint8_t* parentList, const uint8_t* childList);
    // The item at an absolute path; XNotFound when nothing is there.
    static CShellItem FromPath(const std::u16string& path);
    CShellItem(const CShellItem& other);
    CShellItem& operator=(const CShellItem& other);
    virtual ~CShellItem();

    bool operator==(const CShellItem& other) const;
    bool operator!=(const CShellItem& other) const { return !(*this == other); }
    int Compare(const CShellItem& other) const;

    const TIDList& GetIDList() const { return fIDList; }
    uint32_t GetKind() const { return fKind; }
    bool HasParent() const;
    bool IsContainer() const;
    bool IsFile() const { return fKind == kShellItemFile; }
    bool IsFolder() const { return fKind == kShellItemFolder; }
    bool IsVolume() const { return fKind == kShellItemVolume; }
    bool IsShortcut() const { return fShortcut; }
    CShellItem GetParent() const;
    bool Exists() const;
    // XNotFound ("shell_item") when the item has no path this namespace can name.
    std::u16string GetPath() const;

    std::u16string GetDisplayName() const;
    std::u16string GetName() const;
    // A file's is the kind's name from its extension (GetFileKindName), kept once known.
    const std::u16string& GetTypeName();
    // A new icon the caller owns, made through the installed window library.
    NSSkarv::IIcon* GetIcon() const;

    // std::domain_error ("shell_item") for an item of another kind.
    NSArkel::IFileSpec* GetFileSpec();
    NSArkel::IDirSpec* GetDirSpec();
    NSArkel::IVolumeSpec* GetVolumeSpec();
    // Empty unless the item is a file.
    std::shared_ptr<NSArkel::IOpenReadFile> OpenFileForReading();
    std::shared_ptr<NSArkel::IOpenReadWriteFile> OpenFileForReadWrite(uint32_t fileType, uint32_t creator);
    // Bytes, or -1 for anything but an existing readable file.
    int64_t GetFileSize();
    bool HasFileType(const std::u16string& extensionList) const;
    // The item a shortcut points to; XResolve ("shell_item") when it points nowhere.
    CShellItem ResolveShortcut() const;

private:
    void InitFromPath(const std::u16string& path);
    void InitFromIDList(const uint8_t* list);
    uint32_t ClassifyKind() const;

    TIDList fIDList;
    uint32_t fKind{kShellItemDesktop};
    bool fShortcut{false};
    mutable std::u16string fPath;
    std::u16string fTypeName;
    bool fTypeNameKnown{false};
    std::shared_ptr<NSArkel::IFileSpec> fFileSpec;
    std::shared_ptr<NSArkel::IDirSpec> fDirSpec;
    std::shared_ptr<NSArkel::IVolumeSpec> fVolumeSpec;
};

CShellItem GetDesktopItem();

// The program-wide icon cache: one icon per (location, index, attributes); lookups give clones.
NSSkarv::IIcon* FindCachedShellIcon(const std::u16string& location, uint32_t index, uint32_t attributes);
void AddCachedShellIcon(NSSkarv::IIcon* icon, const std::u16string& location, uint32_t index, uint32_t attributes);
size_t CountCachedShellIcons();
// Empties the cache, whose icons belong to the window library that drew them.
void ForgetCachedShellIcons();

} // namespace NSTrasko
