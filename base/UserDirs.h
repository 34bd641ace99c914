#pragma once

// The desktop's user folders (XDG_DOCUMENTS_DIR and the like) from user-dirs.dirs, read as data:
// lines KEY="$HOME/name" or KEY="/absolute/path"; only $HOME is expanded, nothing is run.

#include <cstddef>
#include <string>
#include <string_view>

namespace NSUserDirs {

// The file is read up to this many bytes.
constexpr size_t kMaxUserDirsBytes = 64 << 10;

// The folder the text names for the key, "$HOME" replaced by home; the last usable line wins;
// empty when no line names one. A backslash in a value takes the next byte as it is.
std::string FindUserDir(std::string_view text, std::string_view key, const std::string& home);

// The first kMaxUserDirsBytes of <configHome>/user-dirs.dirs; empty when it cannot be read.
std::string ReadUserDirs(const std::string& configHome);

} // namespace NSUserDirs
