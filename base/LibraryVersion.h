#pragma once
// A shared library's version as its file carries it on this system: in its real name (after
// symbolic links), which ends in ".so.MAJOR[.MINOR[.THIRD[.FOURTH]]]".

#include <cstdint>
#include <string>

namespace NSCorvel {

// Each part is below 65536; a fourth part is allowed and not kept.
struct TLibraryFileVersion
{
    uint32_t major{0};
    uint32_t minor{0};
    uint32_t third{0};
};

// XNotFound ("file") when there is no file at the path; a std::runtime_error when its real name
// carries no version or the path cannot be resolved.
TLibraryFileVersion GetLibraryFileVersion(const std::string& path);

// Whether the file is a library this system could load: a regular file that starts as an ELF
// object does. Reads four bytes; never loads it.
bool IsLibraryFile(const std::string& path);

} // namespace NSCorvel
