#pragma once

// The one form of file URLs that the file library and the window library hand each other:
// "file://" and the absolute path, every byte of it outside A-Z, a-z, 0-9, "-", ".", "_", "~"
// and "/" escaped as "%" and two upper-case hexadecimal digits. No dependency, so the platform
// layers link it alone.

#include <cstddef>
#include <string>
#include <string_view>

namespace NSFileURL {

// The longest path the system takes (PATH_MAX less its terminating zero), and its URL with
// every byte escaped.
constexpr size_t kMaxFilePathBytes = 4095;
constexpr size_t kMaxFileURLBytes = 7 + 3 * kMaxFilePathBytes;

std::string EncodeFileURL(std::string_view path);

// The path of a URL of this form. Unescaped bytes are taken as they stand (so a URL written
// without escapes reads back unless it holds "%"). False, with path untouched, for another
// scheme or a host, a "%" without two hexadecimal digits after it, an escaped zero byte, or a
// URL or path longer than the limits above.
bool DecodeFileURL(std::string_view url, std::string& path);

} // namespace NSFileURL
