/*
 * Edits short texts, some in place, some into a buffer of the caller and some as a new string. The
 * set functions look up every character by a linear search of the set, so the cost grows with text
 * length times set length. No function keeps state or depends on another having run.
 */
#include "framework/TextEditing.h"

#include <algorithm>
#include <cstring>

namespace NSTrasko {

namespace {

bool InSet(const std::u16string& set, char16_t c) { return set.find(c) != std::u16string::npos; }

} // namespace

void ReplaceCharsInSet(std::u16string& text, const std::u16string& set, char16_t replacement)
{
    for (char16_t& c : text)
        if (InSet(set, c))
            c = replacement;
}

void ReplaceCharsNotInSet(std::u16string& text, const std::u16string& set, char16_t replacement)
{
    for (char16_t& c : text)
        if (!InSet(set, c))
            c = replacement;
}

uint64_t CountCharsInSet(const std::u16string& text, const std::u16string& set)
{
    return static_cast<uint64_t>(std::count_if(text.begin(), text.end(), [&](char16_t c) { return InSet(set, c); }));
}

void RemoveCharsInSet(std::u16string& text, const std::u16string& set)
{
    std::erase_if(text, [&](char16_t c) { return InSet(set, c); });
}

void TrimLeadingChars(std::u16string& text, const std::u16string& set)
{
    // When every character is in the set there is no first one to keep, and the whole text goes.
    // For "  a" and a set of one space, first is 2 and "a" remains.
    const size_t first = text.find_first_not_of(set);
    text.erase(0, first == std::u16string::npos ? text.size() : first);
}

void TrimTrailingChars(std::u16string& text, const std::u16string& set)
{
    const size_t last = text.find_last_not_of(set);
    text.erase(last == std::u16string::npos ? 0 : last + 1);
}

std::u16string PadLeft(const std::u16string& text, uint64_t width, char16_t pad)
{
    if (text.size() >= width)
        return text;
    // The early return above keeps this subtraction from wrapping. Width 5 and "42" give three pad
    // characters.
    return std::u16string(static_cast<size_t>(width - text.size()), pad) + text;
}

uint32_t CopyTextBounded(char* destination, const char* source, int32_t maxCount)
{
    uint32_t copied = 0;
    // The limit is tested before the source is read, so source needs no NUL within maxCount
    // characters. A zero or negative maxCount copies nothing, but the NUL is still written.
    while (static_cast<int32_t>(copied) < maxCount && source[copied] != 0) {
        destination[copied] = source[copied];
        ++copied;
    }
    destination[copied] = 0;
    return copied;
}

void CopyTextWithoutLineFeeds(char* destination, uint64_t n, const std::string& source)
{
    std::memset(destination, 0, static_cast<size_t>(n) + 1);
    uint64_t written = 0;
    for (const char c : source) {
        // Skipped line feeds do not count towards n: with n = 2, "a\nbc" gives "ab". The zero fill
        // has already supplied the terminator.
        if (written == n)
            break;
        if (c != '\n')
            destination[written++] = c;
    }
}

std::string ExpandCRToCRLF(const char* text)
{
    std::string out;
    for (; *text; ++text) {
        out += *text;
        if (*text == '\r')
            out += '\n';
    }
    return out;
}

std::string TextFromBytes(const uint8_t* bytes, uint16_t count)
{
    // The explicit count keeps zero bytes inside the data.
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

} // namespace NSTrasko
