#include "formats/export/SliceFileNames.h"

#include <algorithm>
#include <cstdio>

namespace NSTavorin {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 size of the character at text[i] and its UTF-16 units (a lone surrogate counts as
// three bytes, the most anything written for it takes).
size_t CharacterAt(const std::u16string& text, size_t i, size_t& units)
{
    const char16_t unit = text[i];
    units = 1;
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        units = 2;
        return 4;
    }
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

// The longest start of the text within both limits that ends on a character boundary.
size_t FittingUnits(const std::u16string& text, size_t maxUnits, size_t maxBytes)
{
    size_t end = 0, bytes = 0;
    while (end < text.size()) {
        size_t units = 0;
        const size_t size = CharacterAt(text, end, units);
        if (end + units > maxUnits || bytes + size > maxBytes)
            break;
        end += units;
        bytes += size;
    }
    return end;
}

} // namespace

std::u16string MakeSliceFileName(const std::u16string& base, uint32_t index, uint32_t maxLength, size_t maxBytes)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", std::min<uint32_t>(index, 99998) + 1);
    std::u16string suffix(1, u' ');
    suffix.append(digits, digits + std::char_traits<char>::length(digits));
    if (suffix.size() >= maxLength / 2)
        suffix.erase(0, 1);
    // The suffix is ASCII: as many bytes as characters.
    const size_t room = maxLength > suffix.size() ? maxLength - suffix.size() : 0;
    const size_t byteRoom = maxBytes > suffix.size() ? maxBytes - suffix.size() : 0;
    return base.substr(0, FittingUnits(base, room, byteRoom)) + suffix;
}

std::u16string MakeNameTag(const std::u16string& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : name)
        for (const int shift : {0, 8})
            hash = (hash ^ ((unit >> shift) & 0xFFu)) * 1099511628211ull;
    // Capitals only: a disk blind to case keeps two tags apart.
    constexpr char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::u16string tag(1, u'~');
    for (size_t i = 0; i < kNameTagDigits; ++i, hash /= 36)
        tag += kDigits[hash % 36];
    return tag;
}

bool EndsWithNameTag(const std::u16string& text)
{
    if (text.size() < kNameTagDigits + 1 || text[text.size() - kNameTagDigits - 1] != u'~')
        return false;
    return std::all_of(text.end() - kNameTagDigits, text.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

} // namespace NSTavorin
