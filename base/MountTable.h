#pragma once

// Fields of the kernel's mount tables (/proc/self/mounts, /proc/self/mountinfo).

#include <string>
#include <string_view>

namespace NSMountTable {

// A field with its escapes undone: the tables write space, tab, newline and backslash as a
// backslash and three octal digits.
std::string UnescapeField(std::string_view field);

} // namespace NSMountTable
