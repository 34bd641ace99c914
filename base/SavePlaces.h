#pragma once

// Where a save writes. A symbolic link is saved through, as desktop programs do: the file it leads
// to is replaced, or made when nothing is there yet, and the link stays as it is. A save first
// writes a temporary beside the file it replaces; its name is longer than most targets' names.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace NSSavePlaces {

// Links followed at most in one chain, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

// Where a save to a path writes, or why it has no place.
struct TSavePlace
{
    enum EKind {
        kFound,          // fPath is the place
        kLeadsNowhere,   // into a folder that is not there, round a loop, or past kMaxLinks links
        kLinkNotAllowed, // a link of the chain may not be followed (MayFollowLink)
    };
    EKind fKind{kLeadsNowhere};
    std::string fPath;

    explicit operator bool() const { return fKind == kFound; }
    const std::string& operator*() const { return fPath; }
};

// The place a save to `path` writes: `path` itself when it is no symbolic link; for a link, the
// absolute path where its chain ends, a file or nothing in a folder that is there. Every link on the
// way is asked of (MayFollowLinksTo for the folders, MayFollowLink for the name's own chain): one
// that may not be followed gives kLinkNotAllowed.
TSavePlace FollowLinksForSave(const std::string& path);

// Whether every symbolic link the system follows to reach the folder `folder` may be followed
// (MayFollowLink): each name of its path that is a link, and each one on the way of what such a
// link leads to. Where the path cannot be looked at further (a name missing, a folder that may not
// be searched, too many links) the system meets the same and says it when the file is made.
bool MayFollowLinksTo(const std::string& folder);

// Whether this user may follow `link`, an entry of `folder`, as the kernel's protected-link rule
// has it whatever the system's setting, and in every folder with the sticky bit (as /tmp, or a
// group's 1770 folder), since there its members may not replace each other's entries: only a link
// of the user's own or of the folder's owner is followed.
bool MayFollowLink(const struct stat& folder, const struct stat& link);

// Whether this user may replace or remove `entry`, an entry of `folder`: in a folder with the
// sticky bit only the entry's owner, the folder's owner or the superuser may.
bool MayReplaceEntry(const struct stat& folder, const struct stat& entry);

// Whether this user may put a new file in place of what a path names, or why not.
enum class EReplaceEntry {
    kAllowed,      // nothing is there, or this user may replace it
    kReadOnlyDisk, // the disk takes no writes (EROFS), whoever asks
    kStickyFolder, // a folder with the sticky bit keeps the entry for its owner (MayReplaceEntry)
    kNotWritable,  // a file this user may not write (EACCES)
};
// What the path names itself (nothing, a file or a link, never followed), as the file library asks
// when it opens the file: the disk, MayReplaceEntry for the entry, and for a file the user's
// permission to write it.
EReplaceEntry MayReplaceEntryAt(const std::string& path);

// A save temporary's name: "TMP", at most this many hexadecimal digits, the marker, and the
// target's extension (from its last dot), or ".tmp" where that makes no valid name.
constexpr size_t kSaveTemporaryDigits = 4;
constexpr std::string_view kSaveTemporaryMarker = ".arkel-save";
constexpr std::string_view kSaveTemporaryFallbackExtension = ".tmp";

// The most bytes a save temporary's name takes beside a target whose extension has
// `extensionBytes` bytes.
constexpr size_t MaxSaveTemporaryNameBytes(size_t extensionBytes)
{
    return 3 + kSaveTemporaryDigits + kSaveTemporaryMarker.size() +
           std::max(extensionBytes, kSaveTemporaryFallbackExtension.size());
}

} // namespace NSSavePlaces
