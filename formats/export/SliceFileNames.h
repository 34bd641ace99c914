#pragma once
// Names of the item files of a multi-file export: "Drums 001", "Drums 002", ...
#include <cstddef>
#include <cstdint>
#include <string>

namespace NSTavorin {

// The most bytes a file name takes on the file systems the program writes to, in UTF-8.
constexpr size_t kMaxFileNameBytes = 255;

// The base cut so that base and number fit in maxLength characters and, written as UTF-8, in
// maxBytes bytes; the cut never splits a character. The number is min(index, 99998) + 1 with at
// least three digits, after a space unless the suffix would take half the length or more.
std::u16string MakeSliceFileName(const std::u16string& base, uint32_t index, uint32_t maxLength,
                                 size_t maxBytes = SIZE_MAX);

} // namespace NSTavorin
