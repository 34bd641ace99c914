/*
 * Reads numbered entries with one cursor that moves forward through the text. ParseSectionedText
 * skips blanks, line breaks and comments, then hands the cursor to ParseSectionedTextEntry at each
 * digit; that call takes the whole entry and leaves the cursor at the next line or the end. A
 * format error throws, so no partial list is returned.
 */
#include "framework/SectionedText.h"

#include "framework/FrameworkErrors.h"

namespace NSTrasko {

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;

[[noreturn]] void Fail() { NSFrameworkErrors::ThrowFormatViolation(); }

} // namespace

void ParseSectionedTextEntry(CTextCursor& cursor, uint16_t& number, ETextSection& section, std::u16string& text)
{
    const std::u16string& input = *cursor.text;
    uint64_t digitsEnd = cursor.index;
    while (digitsEnd < input.size() && IsDigit(input[size_t(digitsEnd)]))
        ++digitsEnd;
    // Text that ends right after the digits is rejected here, which also keeps the read at
    // digitsEnd below in range.
    if (cursor.IsAtEnd() || digitsEnd == cursor.index || digitsEnd >= input.size())
        Fail();
    uint32_t value = 0;
    for (uint64_t i = cursor.index; i < digitsEnd; ++i) {
        value = value * 10 + uint32_t(input[size_t(i)] - u'0');
        // Tested after each digit, so value cannot wrap however long the number is: 65535 passes,
        // and the next step is at most 655359.
        if (value >= 65536)
            Fail();
    }
    number = uint16_t(value);
    cursor.index = digitsEnd;
    section = kTextSection_All;

    if (input[size_t(cursor.index)] == u'-') {
        // substr clips at the end of the input, so a cut-off suffix such as "-Wi" matches neither
        // name and fails.
        const std::u16string suffix = input.substr(size_t(cursor.index) + 1, 3);
        if (suffix == u"Mac")
            section = kTextSection_Mac;
        else if (suffix == u"Win")
            section = kTextSection_Win;
        else
            Fail();
        for (int i = 0; i < 4; ++i)
            cursor.Advance();
    }

    cursor.SkipBlanks();
    if (cursor.IsAtEnd() || cursor.Current() != u'{')
        Fail();
    cursor.Advance();
    if (cursor.IsAtEnd())
        Fail();
    text.clear();
    for (;;) {
        if (cursor.IsAtEnd())
            Fail();
        const char16_t unit = cursor.Current();
        // The first closing brace ends the text, as no escape exists for it. Line breaks before it
        // are kept as part of the text.
        if (unit == u'}')
            break;
        if (unit == u'\\' && cursor.index + 1 < input.size() && input[size_t(cursor.index) + 1] == u'r') {
            text.push_back(kParagraphSeparator);
            // Steps over the backslash; the shared Advance below steps over the r. A backslash
            // before any other character is kept as it stands.
            cursor.Advance();
        } else if (unit == 0x201C || unit == 0x201D) {
            text.push_back(u'"');
        } else {
            text.push_back(unit);
        }
        cursor.Advance();
    }
    cursor.Advance();
    cursor.SkipBlanks();
    if (cursor.IsAtEnd())
        return;
    // Only a comment may share the line after the brace: 5 {A} 6 {B} fails at the 6.
    if (cursor.IsAtLineBreak() || cursor.IsAtComment()) {
        cursor.SkipToNextLine();
        return;
    }
    Fail();
}

std::vector<TNumberedText> ParseSectionedText(const std::u16string& text)
{
    std::vector<TNumberedText> result;
    if (text.empty())
        return result;
    CTextCursor cursor;
    cursor.text = &text;
    cursor.lineBreaks = std::u16string{u'\r', u'\n', char16_t(0x2028), char16_t(0x2029)};
    for (;;) {
        cursor.SkipBlanks();
        if (cursor.IsAtEnd())
            return result;
        if (cursor.IsAtLineBreak() || cursor.IsAtComment()) {
            cursor.SkipToNextLine();
            continue;
        }
        if (!cursor.IsAtDigit())
            NSFrameworkErrors::ThrowFormatViolation();
        uint16_t number = 0;
        ETextSection section = kTextSection_All;
        std::u16string entry;
        ParseSectionedTextEntry(cursor, number, section, entry);
        // Mac entries are dropped only after a full parse, so a malformed one still fails the
        // whole text. Repeated numbers are all kept.
        if (section != kTextSection_Mac)
            result.emplace_back(number, entry);
    }
}

} // namespace NSTrasko
