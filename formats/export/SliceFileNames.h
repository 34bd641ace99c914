#pragma once
// Names of the item files of a multi-file export: "Drums 001", "Drums 002", ...
#include <cstdint>
#include <string>

namespace NSTavorin {

// The base cut so that base and number fit in maxLength characters; the number is
// min(index, 99998) + 1 with at least three digits, after a space unless the suffix would
// take half the length or more.
std::u16string MakeSliceFileName(const std::u16string& base, uint32_t index, uint32_t maxLength);

} // namespace NSTavorin
