#pragma once

// Where a save writes. A symbolic link is saved through, as desktop programs do: the file it leads
// to is replaced, or made when nothing is there yet, and the link stays as it is. A save first
// writes a temporary beside the file it replaces; its name is longer than most targets' names.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace NSSavePlaces {

// Links followed at most in one chain, as the kernel's own limit for a path.
constexpr int kMaxLinks = 40;

// The path a save to `path` writes: `path` itself when it is no symbolic link; for a link, the
// absolute path where its chain ends, a file or nothing in a folder that is there. None when the
// chain leads nowhere a file can be: into a folder that is not there, round a loop, or past
// kMaxLinks links.
std::optional<std::string> FollowLinksForSave(const std::string& path);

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
