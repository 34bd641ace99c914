/*
 * Converts absolute file paths to file URLs and back, byte by byte and without regard to character
 * encoding. Decoding is stricter than encoding: it enforces size limits and a leading slash, which
 * the encoder does not check.
 */
#include "base/FileURL.h"

namespace NSFileURL {

namespace {

constexpr std::string_view kPrefix = "file://";

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EncodeFileURL(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url(kPrefix);
    // Reserves for the worst case, in which each byte becomes three characters.
    url.reserve(kPrefix.size() + 3 * path.size());
    // Unsigned bytes keep the shift below in 0..15 for values from 0x80 up: 0xC3 becomes %C3.
    for (unsigned char c : path) {
        if (IsUnreserved(c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

bool DecodeFileURL(std::string_view url, std::string& path)
{
    if (url.size() > kMaxFileURLBytes || url.substr(0, kPrefix.size()) != kPrefix)
        return false;
    url.remove_prefix(kPrefix.size());
    // Checked before unescaping, so a host name or a leading %2F is refused.
    if (url.empty() || url[0] != '/')
        return false;
    std::string decoded;
    decoded.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size())
                return false;
            const int high = HexValue(url[i + 1]);
            const int low = HexValue(url[i + 2]);
            if (high < 0 || low < 0)
                return false;
            c = char(high * 16 + low);
            i += 2;
        }
        // Catches a raw zero byte as well as %00, either of which would cut the path short as a C
        // string.
        if (c == '\0')
            return false;
        decoded += c;
    }
    if (decoded.size() > kMaxFilePathBytes)
        return false;
    // Assigned only on success, so a refused URL leaves the caller's path unchanged.
    path = std::move(decoded);
    return true;
}

} // namespace NSFileURL
