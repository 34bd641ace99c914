// Windows name rules for the names the library creates (existing paths are never held to them).
#pragma once

#include <string>

namespace NSArkelInternals {

constexpr size_t kMaxNameLength = 256;

bool WinIsReservedName(const std::u16string& name);
bool WinIsValidName(const std::u16string& name);
// Limit is min(b - a, 256); the library passes 0 and 260.
std::u16string WinMakeValidName(const std::u16string& text, size_t a = 0, size_t b = 260);
// Throws XOutOfSpace when the extension alone fills the maximum.
std::u16string WinTruncateFileName(const std::u16string& name, size_t maximum);
void WinSplitFileName(const std::u16string& name, std::u16string& base, std::u16string& extension);
bool WinIsExtensionInList(const std::u16string& list, const std::u16string& name);

} // namespace NSArkelInternals
