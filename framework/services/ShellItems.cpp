/*
 * Represents a file system object as an ID list, a packed form of its absolute path, together with
 * a kind and a link flag. Constructors turn a spec, path or list into the list, check that the
 * object exists with lstat, and then set the kind. Path, type name and file library specs are
 * worked out on first request and kept in the item. System errors pass through shell result codes
 * before they become exceptions, so the same failure gives the same exception class throughout.
 * Icons are drawn in memory and shared through a process-wide cache that hands out clones.
 */
#include "framework/services/ShellItems.h"

#include "framework/FileKinds.h"

#include "framework/services/ServicesSkarv.h"
#include "framework/services/ServicesSupport.h"

#include "platform/skarv/Skarv.h"

#include "base/TextConversion.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NSTrasko {

namespace {

// The top bit is set in each of these, so as int32_t they are negative: 0x80070005 is -2147024891.
// ThrowIfShellFailure relies on that to tell failure from success.
constexpr int32_t kAccessDenied = int32_t(0x80070005);
constexpr int32_t kPathNotFound = int32_t(0x80070003);
constexpr int32_t kNotReadyE4E = int32_t(0x80040E4E);
constexpr int32_t kOutOfMemory = int32_t(0x8007000E);
constexpr int32_t kNotReady = int32_t(0x80070015);
constexpr int32_t kBadNetPath = int32_t(0x80070035);
constexpr int32_t kNetNameDeleted = int32_t(0x80070040);
constexpr int32_t kBadNetName = int32_t(0x80070043);
constexpr int32_t kInvalidArgument = int32_t(0x80070057);
constexpr int32_t kExtendedError = int32_t(0x800704B8);
constexpr int32_t kNotAuthenticated = int32_t(0x800704DC);
constexpr int32_t kDiskCorrupt = int32_t(0x80070571);
constexpr int32_t kFailure = int32_t(0x80004005);

const char kIllegalNameCharacters[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13"
                                      "\x14\x15\x16\x17\x18\x19\x1B\x1C\x1D\x1E\x1F*?<>\"|\\/:";
constexpr size_t kMaxComponentUnits = 256;

// The first two bytes of an item give its size, low byte first, counting those two bytes
// themselves. Size 0 marks the end of the list. Reading byte by byte avoids any need for
// alignment.
uint16_t ItemSize(const uint8_t* item) { return uint16_t(item[0] | (item[1] << 8)); }

// The plain exception is reached only when error is 0, which maps to success; it keeps the promise
// not to return.
[[noreturn]] void ThrowShell(int error) { ThrowIfShellFailure(ShellResultOfError(error)), ThrowPlainException(); }

template <class X>
[[noreturn]] void ThrowItem()
{
    ThrowEmpty<X>("shell_item");
}

// Replaces the object type "path" of a failed conversion with "shell_item".
std::string NativeOf(const std::u16string& path)
{
    try {
        return ToNativePath(path);
    } catch (const std::exception&) {
        ThrowItem<NSCorvel::XNotFound>();
    }
}

// "/a/b.tar.gz" gives ".gz". In "/a.d/b" the last dot lies before the last separator and belongs
// to a folder, so the result is empty.
std::u16string ExtensionOf(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.find_last_of(u"/\\:");
    if (dot == std::u16string::npos || dot == 0 || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

// The icon cache and how icons are drawn for each kind.
struct TShellIconCacheEntry
{
    // The cache's own clone, never the icon a caller holds.
    std::shared_ptr<NSSkarv::IIcon> fIcon;
    uint32_t fIndex;
    uint32_t fAttributes;
};
std::unique_ptr<std::map<std::u16string, std::vector<TShellIconCacheEntry>>> gIconCache;

// Creates the map on demand, so the cache can be used again after ForgetCachedShellIcons.
std::map<std::u16string, std::vector<TShellIconCacheEntry>>& IconCache()
{
    if (!gIconCache)
        gIconCache = std::make_unique<std::map<std::u16string, std::vector<TShellIconCacheEntry>>>();
    return *gIconCache;
}

// The caller owns the clone. The result starts as an error, so a call that does not set it counts
// as failed.
NSSkarv::IIcon* CloneIcon(NSSkarv::IIcon& icon)
{
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* clone = icon.Clone(&result);
    if (result != NSSkarv::kSkarvSuccess) {
        delete clone;
        ThrowIfSkarvFailure(result);
    }
    return clone;
}

// A 16-pixel picture for the kind: a folder tab, a page, a disc or an arrowed page.
NSSkarv::IIcon* DrawKindIcon(uint32_t kind, bool shortcut)
{
    constexpr uint32_t kSize = 16;
    // All zero means fully transparent; only the pixels that put touches become opaque.
    std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
    // Takes the colour as 0xRRGGBB and stores it as R, G, B, A. The pixel at x 3, y 1 starts at
    // byte (1 * 16 + 3) * 4 = 76.
    auto put = [&](uint32_t x, uint32_t y, uint32_t color) {
        uint8_t* p = &rgba[(y * kSize + x) * 4];
        p[0] = uint8_t(color >> 16), p[1] = uint8_t(color >> 8), p[2] = uint8_t(color), p[3] = 0xFF;
    };
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const bool edge = x == 1 || x == 14 || y == 2 || y == 14;
            if (kind == kShellItemFile) {
                if (x >= 3 && x <= 12 && y >= 1 && y <= 14)
                    put(x, y, x == 3 || x == 12 || y == 1 || y == 14 ? 0x404040 : 0xFFFFFF);
                // The link mark lies in a 5 by 5 square at the lower left: its left column, its
                // bottom row and the diagonal from (4, 13) up to (8, 9), both of which satisfy x -
                // 4 == 13 - y.
                if (shortcut && x >= 4 && x <= 8 && y >= 9 && y <= 13 && (x == 4 || y == 13 || x - 4 == 13 - y))
                    put(x, y, 0x0000C0);
            } else if (kind == kShellItemVolume) {
                if (y >= 5 && y <= 11 && x >= 1 && x <= 14)
                    put(x, y,
                        y == 5 || y == 11 || x == 1 || x == 14 ? 0x303030 : (x == 12 && y == 8 ? 0x00C000 : 0xA0A0A0));
            } else if (y >= 2 && y <= 14 && x >= 1 && x <= 14 && !(y == 2 && x > 6)) {
                // Row 2 is filled only from x 1 to 6, which forms the tab; the body takes the full
                // width from row 3 down.
                put(x, y, edge ? 0x806000 : 0xF0D060);
            }
        }
    uint32_t result = NSSkarv::kSkarvLogicError;
    NSSkarv::IIcon* icon = GetServicesSkarv().CreateIconFromImage(rgba.data(), kSize, kSize, &result);
    if (result != NSSkarv::kSkarvSuccess || !icon) {
        delete icon;
        // A null icon with a success code is reported as a logic error, since ThrowIfSkarvFailure
        // would return for success and let the null through.
        ThrowIfSkarvFailure(result == NSSkarv::kSkarvSuccess ? uint32_t(NSSkarv::kSkarvLogicError) : result);
    }
    return icon;
}

} // namespace

// ---------------------------------------------------------------- item ID lists

uint32_t CountIDListItems(const uint8_t* list)
{
    uint32_t count = 0;
    for (const uint8_t* item = list; ItemSize(item) != 0; item += ItemSize(item))
        ++count;
    return count;
}

// Includes the two bytes of the closing zero, so an empty list has size 2 and a list holding just
// "docs" has 6 + 2 = 8.
uint32_t GetIDListSize(const uint8_t* list)
{
    const uint8_t* item = list;
    while (ItemSize(item) != 0)
        item += ItemSize(item);
    return uint32_t(item - list) + 2;
}

// For an empty list this is the start of the list, which points at the closing zero and not at an
// item; callers check for items first.
const uint8_t* FindLastIDListItem(const uint8_t* list)
{
    const uint8_t* last = list;
    for (const uint8_t* item = list; ItemSize(item) != 0; item += ItemSize(item))
        last = item;
    return last;
}

// Compares bytes, so names that differ only in case are different.
bool IDListsEqual(const uint8_t* a, const uint8_t* b)
{
    const uint32_t size = GetIDListSize(a);
    return size == GetIDListSize(b) && std::memcmp(a, b, size) == 0;
}

TIDList CloneIDList(const uint8_t* list) { return TIDList(list, list + GetIDListSize(list)); }

TIDList CombineIDLists(const uint8_t* a, const uint8_t* b)
{
    // Leaves out the closing zero of the first list, which would otherwise end the result early.
    // Two lists of 8 bytes give one of 14.
    TIDList combined(a, a + GetIDListSize(a) - 2);
    combined.insert(combined.end(), b, b + GetIDListSize(b));
    return combined;
}

// For "/home/docs" the list has 6 + 6 + 2 = 14 bytes and the last item starts at 6, so the parent
// is cut to 8 bytes and closed with zeros. The parent of an empty list is an empty list.
TIDList CloneParentIDList(const uint8_t* list)
{
    TIDList parent = CloneIDList(list);
    if (CountIDListItems(list) > 0) {
        const size_t last = size_t(FindLastIDListItem(list) - list);
        parent.resize(last + 2);
        parent[last] = parent[last + 1] = 0;
    }
    return parent;
}

// Normalises by text alone: "/a/../b//./c" gives the items "b" and "c". A ".." removes the
// component before it without following links, and at the root it is ignored.
TIDList IDListOfPath(const std::string& path)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        start = end + 1;
    }
    TIDList list;
    for (const std::string& part : components) {
        // The size field has 16 bits and counts its own two bytes, so a longer name would wrap
        // around and corrupt the walk through the list.
        if (part.size() > 0xFFFF - 2)
            ThrowItem<NSCorvel::XNotFound>();
        const uint16_t size = uint16_t(part.size() + 2);
        list.push_back(uint8_t(size & 0xFF));
        list.push_back(uint8_t(size >> 8));
        list.insert(list.end(), part.begin(), part.end());
    }
    list.push_back(0);
    list.push_back(0);
    return list;
}

// The reverse of IDListOfPath for a normalised path; an empty list gives "/".
std::string PathOfIDList(const uint8_t* list)
{
    std::string path;
    for (const uint8_t* item = list; ItemSize(item) != 0; item += ItemSize(item)) {
        path += '/';
        path.append(reinterpret_cast<const char*>(item + 2), ItemSize(item) - 2u);
    }
    return path.empty() ? "/" : path;
}

// ---------------------------------------------------------------- failures and names

NSCorvel::CShortName ObjectTypeShellItem() { return NSCorvel::CShortName("shell_item"); }

// Zero and positive results count as success. The cases need no break because the throw helpers do
// not return, and an unlisted negative code ends in domain_error.
void ThrowIfShellFailure(int32_t result)
{
    if (result >= 0)
        return;
    switch (result) {
    case kAccessDenied:
        ThrowItem<NSCorvel::XPermission>();
    case kPathNotFound:
    case kExtendedError:
    case kDiskCorrupt:
        ThrowItem<NSCorvel::XNotFound>();
    case kNotReadyE4E:
    case kNotReady:
        ThrowItem<NSCorvel::XNotReady>();
    case kOutOfMemory:
        ThrowItem<std::bad_alloc>();
    case kBadNetPath:
    case kNetNameDeleted:
    case kBadNetName:
    case kNotAuthenticated:
        ThrowEmpty<NSCorvel::XNotFound>("network");
    case kInvalidArgument:
        ThrowItem<std::invalid_argument>();
    default:
        ThrowItem<std::domain_error>();
    }
}

// Each nonzero errno gives a negative result, with kFailure for the unlisted ones, so
// ThrowIfShellFailure throws for any real error.
int32_t ShellResultOfError(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EACCES:
    case EPERM:
    case EROFS:
        return kAccessDenied;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case ENOMEM:
        return kOutOfMemory;
    case ENOMEDIUM:
    case EBUSY:
        return kNotReady;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
        return kBadNetPath;
    case ESTALE:
        return kNetNameDeleted;
    case EINVAL:
        return kInvalidArgument;
    case EIO:
        return kDiskCorrupt;
    default:
        return kFailure;
    }
}

// Also cuts the text to 256 units. "a/b:c" becomes "a_b_c", while characters from 0x80 up stay as
// they are.
std::u16string ReplaceIllegalFileNameCharacters(const std::u16string& text)
{
    std::u16string out = text.substr(0, kMaxComponentUnits);
    // Zero is excluded because strchr would find it as the terminator of the character list; the
    // limit of 0x80 keeps wide characters from being narrowed to a matching byte.
    for (char16_t& c : out)
        if (c != 0 && c < 0x80 && std::strchr(kIllegalNameCharacters, int(c)))
            c = u'_';
    return out;
}

// Accepts "C:\" paths and "\\server\" paths. A component is valid if replacing illegal characters
// leaves it unchanged, so one of more than 256 units fails as well, having been cut.
bool IsValidWinPath(const std::u16string& path)
{
    if (path.size() < 3)
        return false;
    std::u16string rest;
    if (path[0] == u'\\' && path[1] == u'\\') {
        const size_t serverEnd = path.find(u'\\', 2);
        if (serverEnd == std::u16string::npos)
            return false;
        rest = path.substr(serverEnd + 1);
        // A server name followed by a backslash and nothing else is accepted.
        if (rest.empty())
            return true;
    } else {
        const char16_t drive = path[0] >= u'a' && path[0] <= u'z' ? char16_t(path[0] - 32) : path[0];
        if (drive < u'A' || drive > u'Z' || path[1] != u':' || path[2] != u'\\')
            return false;
        rest = path.substr(3);
    }
    size_t slash;
    while ((slash = rest.find(u'\\')) != std::u16string::npos) {
        const std::u16string component = rest.substr(0, slash);
        if (component != ReplaceIllegalFileNameCharacters(component))
            return false;
        rest = rest.substr(slash + 1);
    }
    return rest.empty() || rest == ReplaceIllegalFileNameCharacters(rest);
}

bool IsValidNativePath(const std::string& path)
{
    // PATH_MAX counts the terminating null, so a path of exactly that size is already too long.
    if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX || path.find('\0') != std::string::npos)
        return false;
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // The limit is in bytes, not characters, so a name with multibyte characters reaches it
        // sooner.
        if (end - start > 255)
            return false;
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------- the item

CShellItem::CShellItem() : fIDList{0, 0} {}

// The kind is fixed here instead of classified, since a file spec already says what it names.
CShellItem::CShellItem(const NSArkel::IFileSpec& file)
{
    InitFromPath(PathOfFile(file));
    fKind = kShellItemFile;
}

CShellItem::CShellItem(const NSArkel::IDirSpec& dir)
{
    InitFromPath(PathOfDir(dir));
    // Classified because the directory may turn out to be a mount point or the root. The Init call
    // must come first, as ClassifyKind reads the list and the link flag.
    fKind = ClassifyKind();
}

CShellItem::CShellItem(const NSArkel::IVolumeSpec& volume)
{
    InitFromPath(PathOfVolume(volume));
    fKind = kShellItemVolume;
}

CShellItem::CShellItem(const uint8_t* absoluteList)
{
    InitFromIDList(absoluteList);
    fKind = ClassifyKind();
}

// An empty child list gives the parent itself.
CShellItem::CShellItem(const uint8_t* parentList, const uint8_t* childList)
{
    const TIDList combined = CombineIDLists(parentList, childList);
    InitFromIDList(combined.data());
    fKind = ClassifyKind();
}

CShellItem CShellItem::FromPath(const std::u16string& path)
{
    CShellItem item;
    item.InitFromPath(path);
    item.fKind = item.ClassifyKind();
    return item;
}

// The specs are not copied; the new item makes its own when asked.
CShellItem::CShellItem(const CShellItem& other)
    : fIDList(other.fIDList), fKind(other.fKind), fShortcut(other.fShortcut), fPath(other.fPath),
      fTypeName(other.fTypeName), fTypeNameKnown(other.fTypeNameKnown)
{}

CShellItem& CShellItem::operator=(const CShellItem& other)
{
    if (this == &other)
        return *this;
    fIDList = other.fIDList;
    fKind = other.fKind;
    fShortcut = other.fShortcut;
    fPath = other.fPath;
    fTypeName = other.fTypeName;
    fTypeNameKnown = other.fTypeNameKnown;
    // The specs named the former item.
    fFileSpec.reset();
    fDirSpec.reset();
    fVolumeSpec.reset();
    return *this;
}

CShellItem::~CShellItem() = default;

// The root is accepted without a lookup. For anything else lstat looks at the link itself, so a
// link whose target is gone still makes a valid item.
void CShellItem::InitFromIDList(const uint8_t* list)
{
    fIDList = CloneIDList(list);
    fShortcut = false;
    if (CountIDListItems(list) == 0)
        return;
    const std::string path = PathOfIDList(list);
    struct stat info
    {};
    if (::lstat(path.c_str(), &info) != 0)
        ThrowShell(errno);
    fShortcut = S_ISLNK(info.st_mode);
}

void CShellItem::InitFromPath(const std::u16string& path)
{
    const std::string native = NativeOf(path);
    // Longer paths than the system takes are refused rather than cut.
    if (!IsValidNativePath(native))
        ThrowItem<NSCorvel::XNotFound>();
    // Going through the list normalises the path, so "/a//b/" and "/a/b" give equal items.
    const TIDList list = IDListOfPath(native);
    InitFromIDList(list.data());
}

// The order of the tests decides: an empty list is the root, a link is a file even when it leads
// to a folder, and whatever stat cannot reach or does not call a directory is a file. Only then is
// the device compared.
uint32_t CShellItem::ClassifyKind() const
{
    if (CountIDListItems(fIDList.data()) == 0)
        return kShellItemDesktop;
    if (fShortcut)
        return kShellItemFile;
    const std::string path = PathOfIDList(fIDList.data());
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return kShellItemFile;
    // A folder on another device than its parent is a mount point: a volume.
    struct stat parent
    {};
    const std::string parentPath = PathOfIDList(CloneParentIDList(fIDList.data()).data());
    // If the parent cannot be examined, the item stays a plain folder.
    if (::stat(parentPath.c_str(), &parent) == 0 && parent.st_dev != info.st_dev)
        return kShellItemVolume;
    return kShellItemFolder;
}

// Cached paths, type names and specs play no part, so an item that has already been asked for them
// still equals a fresh one.
bool CShellItem::operator==(const CShellItem& other) const
{
    if (this == &other)
        return true;
    return fKind == other.fKind && fShortcut == other.fShortcut && IDListsEqual(fIDList.data(), other.fIDList.data());
}

// Orders by the bytes of the path, without regard to language or case. Kind and link flag are
// ignored, so a result of 0 does not imply that operator== holds.
int CShellItem::Compare(const CShellItem& other) const
{
    const int order = PathOfIDList(fIDList.data()).compare(PathOfIDList(other.fIDList.data()));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool CShellItem::HasParent() const { return CountIDListItems(fIDList.data()) > 0; }

// A link to a folder is not a container, which keeps a walk down the tree from following links in
// circles.
bool CShellItem::IsContainer() const
{
    return !fShortcut && (fKind == kShellItemDesktop || fKind == kShellItemVolume || fKind == kShellItemFolder ||
                          fKind == kShellItemVirtualFolder);
}

// The parent of the root is the root, so a loop climbing upwards must stop on HasParent. The
// parent is looked up again and throws if it has gone.
CShellItem CShellItem::GetParent() const
{
    const TIDList parent = CloneParentIDList(fIDList.data());
    return CShellItem(parent.data());
}

// A volume exists if the file library can make a spec for it. Other items are tested with lstat,
// so a link with a missing target exists.
bool CShellItem::Exists() const
{
    if (fKind == kShellItemVolume) {
        try {
            return VolumeSpecOfPath(GetPath()) != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    }
    if (!HasParent())
        return true;
    struct stat info
    {};
    return ::lstat(PathOfIDList(fIDList.data()).c_str(), &info) == 0;
}

std::u16string CShellItem::GetPath() const
{
    // An empty string means not yet worked out, as even the root's path has one character.
    if (!fPath.empty())
        return fPath;
    const std::string native = PathOfIDList(fIDList.data());
    if (!IsValidNativePath(native))
        ThrowItem<NSCorvel::XNotFound>();
    try {
        fPath = FromNativePath(native);
    } catch (const std::exception&) {
        ThrowItem<NSCorvel::XNotFound>();
    }
    return fPath;
}

// ---------------------------------------------------------------- display information

std::u16string CShellItem::GetDisplayName() const
{
    if (!HasParent())
        return u"/";
    // The first two bytes of the item are its size, so the name starts after them and is that much
    // shorter.
    const uint8_t* last = FindLastIDListItem(fIDList.data());
    return NSTextPackage::DecodeUTF8Text(std::string(reinterpret_cast<const char*>(last + 2), ItemSize(last) - 2u));
}

std::u16string CShellItem::GetName() const
{
    if (fKind == kShellItemFile) {
        try {
            // The cast is needed because GetFileSpec stores the spec it makes. If the file library
            // cannot supply a name, the last path component is used instead.
            return NameOfFile(*const_cast<CShellItem*>(this)->GetFileSpec());
        } catch (const std::exception&) {}
    }
    return GetDisplayName();
}

// The known flag is set only at the end, so after an exception the next call tries again.
const std::u16string& CShellItem::GetTypeName()
{
    if (fTypeNameKnown)
        return fTypeName;
    switch (fKind) {
    case kShellItemDesktop:
        fTypeName = u"Root Folder";
        break;
    case kShellItemVolume: {
        NSArkel::TVolumeProperties properties{};
        ThrowIfArkelFailure(GetServicesArkel().GetVolumeProperties(GetVolumeSpec(), &properties));
        switch (properties.fKind) {
        case NSArkel::kVolumeKindRemovable:
        case NSArkel::kVolumeKindFloppy:
            fTypeName = u"Removable Volume";
            break;
        case NSArkel::kVolumeKindCDROM:
            fTypeName = u"CD Volume";
            break;
        case NSArkel::kVolumeKindRemote:
            fTypeName = u"Network Volume";
            break;
        default:
            fTypeName = u"Volume";
            break;
        }
        break;
    }
    case kShellItemFolder:
        // Called for its effect: it throws when the file library cannot make a spec for the
        // folder.
        GetDirSpec();
        fTypeName = u"Folder";
        break;
    default: {
        // Links have the file kind, so they arrive here and must be caught before the extension is
        // looked at.
        if (fShortcut) {
            fTypeName = u"Link";
            break;
        }
        // The kind's name from the extension as the file library splits the file's name.
        if (!Exists())
            ThrowPlainException();
        std::vector<char16_t> base(NSArkel::kNameBufferUnits, 0), extension(NSArkel::kNameBufferUnits, 0);
        ThrowIfArkelFailure(
            GetServicesArkel().SplitFileName(NameOfFile(*GetFileSpec()).c_str(), base.data(), extension.data()));
        // Guarantees a terminator even if the library filled the whole buffer.
        extension.back() = 0;
        fTypeName = GetFileKindName(extension.data());
        break;
    }
    }
    fTypeNameKnown = true;
    return fTypeName;
}

// The caller owns the returned icon, whether it is newly drawn or a clone from the cache.
NSSkarv::IIcon* CShellItem::GetIcon() const
{
    std::u16string location;
    switch (fKind) {
    case kShellItemVolume:
        return DrawKindIcon(fKind, false); // never cached: a volume's icon may change with its medium
    case kShellItemFile:
        location = fShortcut ? u"link" : u"file";
        break;
    default:
        location = u"folder";
        break;
    }
    // The link flag takes a bit of its own above the kind, so a link and a file have different
    // keys even apart from the location.
    const uint32_t attributes = fKind | (fShortcut ? 0x10000u : 0u);
    if (NSSkarv::IIcon* cached = FindCachedShellIcon(location, 0, attributes))
        return cached;
    // Held by a unique pointer because adding to the cache clones the icon and may throw.
    std::unique_ptr<NSSkarv::IIcon> icon(DrawKindIcon(fKind, fShortcut));
    AddCachedShellIcon(icon.get(), location, 0, attributes);
    return icon.release();
}

// Returns a clone owned by the caller, or null when no entry matches location, index and
// attributes together.
NSSkarv::IIcon* FindCachedShellIcon(const std::u16string& location, uint32_t index, uint32_t attributes)
{
    auto& cache = IconCache();
    const auto found = cache.find(location);
    if (found == cache.end())
        return nullptr;
    for (const TShellIconCacheEntry& entry : found->second)
        if (entry.fIndex == index && entry.fAttributes == attributes)
            return CloneIcon(*entry.fIcon);
    return nullptr;
}

// Stores a clone, so the caller keeps its icon. Equal keys are not checked for; the lookup returns
// the entry added first.
void AddCachedShellIcon(NSSkarv::IIcon* icon, const std::u16string& location, uint32_t index, uint32_t attributes)
{
    auto& entries = IconCache()[location];
    std::shared_ptr<NSSkarv::IIcon> clone(CloneIcon(*icon));
    entries.push_back({std::move(clone), index, attributes});
}

// Frees only the cache's clones; icons already handed out are separate objects.
void ForgetCachedShellIcons() { gIconCache.reset(); }

size_t CountCachedShellIcons()
{
    size_t count = 0;
    for (const auto& [location, entries] : IconCache())
        count += entries.size();
    return count;
}

// ---------------------------------------------------------------- files and shortcuts

NSArkel::IFileSpec* CShellItem::GetFileSpec()
{
    if (fKind != kShellItemFile)
        ThrowItem<std::domain_error>();
    if (!fFileSpec)
        fFileSpec = FileSpecOfPath(GetPath());
    return fFileSpec.get();
}

// For plain folders only: the root and volumes are refused although they are directories too.
NSArkel::IDirSpec* CShellItem::GetDirSpec()
{
    if (fKind != kShellItemFolder)
        ThrowItem<std::domain_error>();
    if (!fDirSpec)
        fDirSpec = DirSpecOfPath(GetPath());
    return fDirSpec.get();
}

NSArkel::IVolumeSpec* CShellItem::GetVolumeSpec()
{
    if (fKind != kShellItemVolume)
        ThrowItem<std::domain_error>();
    if (!fVolumeSpec)
        fVolumeSpec = VolumeSpecOfPath(GetPath());
    return fVolumeSpec.get();
}

// Null means that the item is not a file; a file that cannot be opened throws instead.
std::shared_ptr<NSArkel::IOpenReadFile> CShellItem::OpenFileForReading()
{
    if (fKind != kShellItemFile)
        return nullptr;
    int result = NSArkel::kArkelLogicError;
    std::shared_ptr<NSArkel::IOpenReadFile> file(GetServicesArkel().OpenReadFile(GetFileSpec(), &result));
    ThrowIfArkelFailure(result);
    return file;
}

std::shared_ptr<NSArkel::IOpenReadWriteFile> CShellItem::OpenFileForReadWrite(uint32_t fileType, uint32_t creator)
{
    if (fKind != kShellItemFile)
        return nullptr;
    NSArkel::IArkel& arkel = GetServicesArkel();
    int result = NSArkel::kArkelLogicError;
    std::unique_ptr<NSArkel::IDirSpec> dir(arkel.GetFileDirectory(GetFileSpec(), &result));
    ThrowIfArkelFailure(result);
    const std::u16string name = NameOfFile(*GetFileSpec());
    // Reset so that the success of the previous call cannot pass for the result of this one.
    result = NSArkel::kArkelLogicError;
    // The library takes the creator before the file type, the reverse of this method's parameters.
    std::shared_ptr<NSArkel::IOpenReadWriteFile> file(
        arkel.OpenReadWriteFile(dir.get(), name.c_str(), creator, fileType, &result));
    ThrowIfArkelFailure(result);
    return file;
}

// Returns -1 for anything without a readable size and never throws, so an empty file, with 0,
// stays distinct from a failure.
int64_t CShellItem::GetFileSize()
{
    if (fKind != kShellItemFile || !Exists())
        return -1;
    try {
        NSArkel::TFileInfo info{};
        ThrowIfArkelFailure(GetServicesArkel().GetFileInfo(GetFileSpec(), &info));
        return int64_t(info.fSize);
    } catch (...) {
        return -1;
    }
}

// A path that cannot be given as text, or one without an extension, matches no list.
bool CShellItem::HasFileType(const std::u16string& extensionList) const
{
    if (fKind != kShellItemFile)
        return false;
    std::u16string path;
    try {
        path = GetPath();
    } catch (const std::exception&) {
        return false;
    }
    const std::u16string extension = ExtensionOf(path);
    return !extension.empty() && ExtensionListContains(extensionList, extension);
}

// Follows all links in the path, not just the last, and for an item that is no link gives its real
// path. Once resolving has begun, any standard exception leaves as XResolve, even one from
// building the resulting item.
CShellItem CShellItem::ResolveShortcut() const
{
    const std::string path = NativeOf(GetPath());
    try {
        // realpath needs room for PATH_MAX bytes when it is given a buffer.
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved))
            ThrowItem<NSCorvel::XResolve>();
        return FromPath(FromNativePath(resolved));
    } catch (const NSCorvel::XResolve&) {
        throw;
    } catch (const std::exception&) {
        ThrowItem<NSCorvel::XResolve>();
    }
}

CShellItem GetDesktopItem() { return CShellItem(); }

} // namespace NSTrasko
