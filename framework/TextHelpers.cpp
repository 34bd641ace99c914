/*
 * Provides a cursor that steps through a 16-bit text, and separate functions that cut, parse and
 * print texts. The cursor only borrows its text, so text must be set, and stay alive, before a
 * method is called. Moving past the last character sets the index to kNoPosition, and the tests
 * look for that value before they read a character.
 */
#include "framework/TextHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace NSTrasko {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The end marker counts as valid. Index 0 over an empty text does not, being neither a character
// nor the marker.
bool CTextCursor::IsValid() const { return index == kNoPosition || index < text->size(); }

void CTextCursor::Advance()
{
    // Without this test the increment would wrap kNoPosition to 0 and restart the cursor at the
    // beginning.
    if (index == kNoPosition)
        return;
    ++index;
    if (index >= text->size())
        index = kNoPosition;
}

bool CTextCursor::IsAtComment() const
{
    return index != kNoPosition && index + 1 < text->size() && (*text)[size_t(index)] == u'/' &&
           (*text)[size_t(index + 1)] == u'/';
}

bool CTextCursor::IsAtDigit() const { return index != kNoPosition && index < text->size() && IsDigit(Current()); }

void CTextCursor::SkipBlanks()
{
    while (index != kNoPosition && index < text->size()) {
        const char16_t unit = Current();
        // 0xFEFF is the byte order mark, skipped like a blank so that it does not hide what
        // follows.
        if (unit != u' ' && unit != u'\t' && unit != 0xFEFF)
            break;
        Advance();
    }
}

bool CTextCursor::IsAtLineBreak() const
{
    // The end counts as a line break, so a last line without one still ends.
    if (index == kNoPosition || index >= text->size())
        return true;
    return lineBreaks.find(Current()) != std::u16string::npos;
}

void CTextCursor::SkipToNextLine()
{
    if (index == kNoPosition)
        return;
    // The search includes the current character, so a cursor on a line break passes just that one.
    // In "a\r\nb", from 0, found is 1, the pair moves the index to 2 and Advance reaches 'b' at 3.
    const size_t found = text->find_first_of(lineBreaks, size_t(index));
    if (found == std::u16string::npos) {
        index = kNoPosition;
        return;
    }
    index = found;
    if ((*text)[found] == u'\r' && found + 1 < text->size() && (*text)[found + 1] == u'\n')
        ++index;
    Advance();
}

std::u16string SubstringUpTo(const std::u16string& text, uint64_t start, const std::u16string& delimiters)
{
    // A start equal to the text's size gives an empty string; a larger one, kNoPosition included,
    // makes substr throw std::out_of_range.
    const size_t end = text.find_first_of(delimiters, size_t(start));
    return text.substr(size_t(start), end == std::u16string::npos ? std::u16string::npos : end - size_t(start));
}

std::string TruncateUTF8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    if (maxBytes == 0)
        return std::string();
    std::string cut = text.substr(0, maxBytes);
    const auto byteAt = [&](size_t i) { return uint8_t(cut[i]); };
    if (byteAt(maxBytes - 1) < 0x80)
        return cut;
    // Walk back over continuation bytes to the lead byte, whose high bits tell how long its
    // sequence should be. For bytes 61 E2 82 AC cut to 3, i is 1 and E2 announces 3 bytes, but
    // only 2 are left, so the result is the single byte 61.
    size_t i = maxBytes - 1;
    while (i > 0 && (byteAt(i) & 0xC0) == 0x80)
        --i;
    const uint8_t lead = byteAt(i);
    // A lone run of continuation bytes is no sequence at all: cut it off.
    if ((lead & 0xC0) == 0x80)
        return std::string();
    size_t length = 2;
    for (int bit = 5; bit >= 0 && (lead & (1 << bit)); --bit)
        ++length;
    if (maxBytes - i >= length)
        return cut;
    return i == 0 ? std::string() : cut.substr(0, i);
}

bool ParseLeadingInteger(const std::u16string& text, int32_t& value, uint64_t& end)
{
    // value and end are written only on success. For " ,-12abc", s is 2, d is 3, value becomes -12
    // and end 5.
    const size_t s = text.find_first_not_of(u" ,");
    if (s == std::u16string::npos)
        return false;
    if (!IsDigit(text[s]) && text[s] != u'+' && text[s] != u'-')
        return false;
    const size_t d = text.find_first_not_of(u"+-", s);
    if (d == std::u16string::npos || !IsDigit(text[d]))
        return false;
    std::string ascii;
    // Plain narrowing could turn a foreign character into a digit, as U+0131 would become '1'; a
    // '?' stops strtol instead.
    for (size_t i = s; i < text.size(); ++i)
        ascii.push_back(text[i] > 127 ? '?' : char(text[i]));
    errno = 0;
    const long parsed = std::strtol(ascii.c_str(), nullptr, 10);
    // Kept to the 32-bit range a long would be clamped to on the platform the
    // value is specified for.
    value = parsed > INT32_MAX ? INT32_MAX : parsed < INT32_MIN ? INT32_MIN : int32_t(parsed);
    // All digits are passed even when the value was clamped: "99999999999" gives INT32_MAX and end
    // 11.
    size_t e = d;
    while (e < text.size() && IsDigit(text[e]))
        ++e;
    end = e;
    return true;
}

std::u16string FormatHexBytes(const uint8_t* bytes, uint8_t group, uint32_t count)
{
    std::u16string text;
    for (uint32_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text.push_back(char16_t(digits[0]));
        text.push_back(char16_t(digits[1]));
        // Testing group first avoids a division by zero. The last full group gets its space too:
        // four bytes in groups of 2 end with one.
        if (group != 0 && (i + 1) % group == 0)
            text.push_back(u' ');
    }
    return text;
}

} // namespace NSTrasko
