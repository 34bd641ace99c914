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

// The mark of a name that a shorter or 8-bit form cannot carry whole: "~" and kNameTagDigits digits
// and capitals from a hash (FNV-1a) of the whole name's UTF-16 units. Stored programs name files
// by it: it never changes for a name.
constexpr size_t kNameTagDigits = 6;
std::u16string MakeNameTag(const std::u16string& name);
// The text ends in something of the tag's form (the digits and letters in either case).
bool EndsWithNameTag(const std::u16string& text);

} // namespace NSTavorin
