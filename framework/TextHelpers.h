#pragma once

#include <cstdint>
#include <string>

namespace NSTrasko {

// The end of a text, or a failed search.
constexpr uint64_t kNoPosition = UINT64_MAX;

// Cursor over a 16-bit text for the sectioned text parser.
struct CTextCursor
{
    const std::u16string* text{nullptr};
    uint64_t index{0};
    std::u16string lineBreaks;

    bool IsValid() const;
    void Advance();
    bool IsAtComment() const;
    bool IsAtDigit() const;
    void SkipBlanks();
    bool IsAtLineBreak() const;
    void SkipToNextLine();
    bool IsAtEnd() const { return index == kNoPosition; }
    char16_t Current() const { return (*text)[size_t(index)]; }
};

struct TNumberedText
{
    TNumberedText(uint16_t aNumber, const std::u16string& aText) : number(aNumber), text(aText) {}
    bool operator==(const TNumberedText&) const = default;

    uint16_t number;
    std::u16string text;
};

bool IsDigit(char16_t unit);

// The text from start up to, not including, the first of any delimiter
// character; the rest of the text when there is none.
std::u16string SubstringUpTo(const std::u16string& text, uint64_t start, const std::u16string& delimiters);

// The longest prefix of at most maxBytes bytes that ends on a whole UTF-8 sequence.
std::string TruncateUTF8(const std::string& text, size_t maxBytes);

bool ParseLeadingInteger(const std::u16string& text, int32_t& value, uint64_t& end);

// Upper-case hex digits, with a space after every group bytes.
std::u16string FormatHexBytes(const uint8_t* bytes, uint8_t group, uint32_t count);

} // namespace NSTrasko
