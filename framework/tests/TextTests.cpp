/*
 * Pins down the edge cases of the text helpers: reading bytes and text from a media, cutting and
 * parsing strings, walking text with a cursor, parsing numbered sections, and editing characters
 * in place. Most cases feed a literal to one function and compare the whole result. The boundaries
 * get the most attention, such as the end of the text, empty input, limits of zero and numbers too
 * large for their type.
 */
#include "framework/CMemoryMedia.h"
#include "framework/CRawByteReader.h"
#include "framework/SectionedText.h"
#include "framework/TextEditing.h"
#include "framework/TextHelpers.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NSTrasko;

TEST(TextHelpers, RawByteReaderMovesTheMedia)
{
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    CRawByteReader reader(media);
    uint8_t buffer[4];
    // The reader works on the media's own position, so reading 4 bytes at 10 leaves it at 14. The
    // empty read at 2 below does not move it.
    reader.ReadAt(10, 4, buffer);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(media.GetPosition(), 14);
    reader.ReadAt(2, 0, buffer);
    EXPECT_EQ(media.GetPosition(), 14);
    // Bytes 18 to 21 would run past the 20 available, and a partial read is refused.
    EXPECT_THROW(reader.ReadAt(18, 4, buffer), NSCorvel::XRead);

    // A UTF-8 byte order mark, which must not appear in the result, then "h" and a two-byte
    // character that becomes one UTF-16 unit.
    std::vector<uint8_t> text = {0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9};
    CMemoryMedia textMedia(int64_t(text.size()), text.data());
    EXPECT_EQ(ReadMediaAsText(textMedia), u"h\u00E9");
}

TEST(TextHelpers, SubstringUpTo)
{
    const std::u16string text = u"ab?cd~e";
    EXPECT_EQ(SubstringUpTo(text, 0, u"?~"), u"ab");
    EXPECT_EQ(SubstringUpTo(text, 3, u"?~"), u"cd");
    EXPECT_EQ(SubstringUpTo(text, 6, u"?~"), u"e");
    // A start equal to the length is valid and gives an empty string; one further throws.
    EXPECT_EQ(SubstringUpTo(text, 7, u"?~"), u"");
    EXPECT_THROW(SubstringUpTo(text, 8, u"?~"), std::out_of_range);
}

TEST(TextHelpers, TruncateUTF8)
{
    struct Case
    {
        std::string text;
        size_t bytes;
        std::string expected;
    };
    // The limit counts bytes, but a character is never split: 2 bytes of "a" plus a two-byte
    // character leave just "a". Literals are broken after an escape because a following "b" would
    // be read as another hex digit.
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"a\xC3\xA9"
         "b",
         2, "a"},
        {"a\xC3\xA9"
         "b",
         3, "a\xC3\xA9"},
        {"\xE2\x82\xAC", 2, ""},
        {"\xE2\x82\xAC"
         "x",
         3, "\xE2\x82\xAC"},
        {"ab\xF0\x9F\x98\x80", 5, "ab"},
        {"abc", 0, ""},
        {"\x80\x80\x80", 2, ""},
        {"short", 10, "short"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateUTF8(c.text, c.bytes), c.expected) << c.text << " to " << c.bytes;
}

TEST(TextHelpers, ParseLeadingInteger)
{
    struct Case
    {
        std::u16string text;
        bool ok;
        int32_t value;
        uint64_t end;
    };
    // Blanks and commas before the number are skipped, and end is the index just past it: 4 for "
    // ,42abc". Two signs in a row still succeed with value 0, and a number that is too large
    // saturates.
    const Case cases[] = {
        {u" ,42abc", true, 42, 4}, {u"-7x", true, -7, 2}, {u"+-5", true, 0, 3},
        {u"abc", false, 0, 0},     {u" ,", false, 0, 0},  {u"99999999999", true, 2147483647, 11},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        uint64_t end = 0;
        EXPECT_EQ(ParseLeadingInteger(c.text, value, end), c.ok);
        // The outputs are checked only on success, so callers get no promise about them after a
        // failure.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(end, c.end);
        }
    }
}

TEST(TextHelpers, FormatHexBytes)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    // The second argument is the group size. A space follows each complete group, even the last
    // one, and a size of 0 turns grouping off.
    EXPECT_EQ(FormatHexBytes(bytes, 2, 3), u"01AB FF");
    EXPECT_EQ(FormatHexBytes(bytes, 3, 3), u"01ABFF ");
    EXPECT_EQ(FormatHexBytes(bytes, 0, 3), u"01ABFF");
}

TEST(TextHelpers, Cursor)
{
    const std::u16string comment = u"x//y";
    // The cursor keeps a pointer to the string, so the string must be a named object that outlives
    // it.
    CTextCursor cursor{&comment, 1, u"\r\n"};
    EXPECT_TRUE(cursor.IsAtComment());
    cursor.index = 2;
    EXPECT_FALSE(cursor.IsAtComment());
    cursor.index = 3;
    cursor.Advance();
    // Advancing past the last character sets kNoPosition. That state is still valid and counts as
    // a line break, so line scans end there.
    EXPECT_EQ(cursor.index, kNoPosition);
    EXPECT_TRUE(cursor.IsValid());
    EXPECT_TRUE(cursor.IsAtLineBreak());

    const std::u16string crlf = u"ab\r\ncd";
    CTextCursor lines{&crlf, 0, u"\r\n"};
    lines.SkipToNextLine();
    // CR LF is passed as one break, while of two LFs only the first is passed, which keeps the
    // empty line between them.
    EXPECT_EQ(lines.index, 4u);
    const std::u16string lflf = u"ab\n\ncd";
    CTextCursor twice{&lflf, 0, u"\r\n"};
    twice.SkipToNextLine();
    EXPECT_EQ(twice.index, 3u);

    const std::u16string blanks = u"\uFEFF \tz";
    CTextCursor skip{&blanks, 0, u"\n"};
    skip.SkipBlanks();
    EXPECT_EQ(skip.index, 3u);
}

TEST(SectionedText, Entries)
{
    const std::vector<TNumberedText> expected = {{10, u"a"}, {11, u"c"}};
    // Of the two entries numbered 11, the one marked -Mac is skipped and the one marked -Win is
    // kept.
    EXPECT_EQ(ParseSectionedText(u"10 {a}\r\n11-Mac {b}\r\n11-Win {c}"), expected);

    // Inside braces, a backslash followed by r becomes U+2029, curly quotes become straight ones,
    // and real line breaks stay. Comments and blank lines between entries are ignored.
    const std::u16string text = u"// header\r\n\r\n12 {x\\ry} // note\n"
                                u"13 {say \u201Chi\u201D}\n14 {two\r\nlines}\n  \n65535 {z}";
    const std::vector<TNumberedText> entries = ParseSectionedText(text);
    const std::vector<TNumberedText> expectedEntries = {
        {12, u"x\u2029y"}, {13, u"say \"hi\""}, {14, u"two\r\nlines"}, {65535, u"z"}};
    EXPECT_EQ(entries, expectedEntries);
    EXPECT_TRUE(ParseSectionedText(u"").empty());
    EXPECT_TRUE(ParseSectionedText(u"  \t ").empty());
}

TEST(SectionedText, SyntaxErrors)
{
    // 65535 is the largest number accepted, so 65536 fails, as does a number too long for any
    // integer type.
    const std::u16string bad[] = {u"65536 {z}", u"7-Linux {a}", u"7 a",
                                  u"7 {a",      u"7 {a} b",     u"x {a}",
                                  u"7",         u"7-Wi",        u"99999999999999999999 {a}"};
    for (const std::u16string& text : bad)
        EXPECT_THROW(ParseSectionedText(text), NSCorvel::XFormatViolation);
}

TEST(TextEditing, SetsTrimsAndPadding)
{
    std::u16string text = u" \tx ";
    TrimLeadingChars(text, u" \t");
    EXPECT_EQ(text, u"x ");
    TrimTrailingChars(text, u" \t");
    EXPECT_EQ(text, u"x");
    // Every character is in the set, so no kept character marks where to stop; the result must be
    // empty in both directions.
    std::u16string all = u"  \t";
    TrimTrailingChars(all, u" \t");
    EXPECT_EQ(all, u"");
    all = u"  \t";
    TrimLeadingChars(all, u" \t");
    EXPECT_EQ(all, u"");
    std::u16string kept = u" a ";
    TrimLeadingChars(kept, u"");
    EXPECT_EQ(kept, u" a ");

    EXPECT_EQ(CountCharsInSet(u"banana", u"an"), 5u);
    std::u16string fruit = u"banana";
    ReplaceCharsInSet(fruit, u"a", u'o');
    EXPECT_EQ(fruit, u"bonono");
    ReplaceCharsNotInSet(fruit, u"o", u'-');
    EXPECT_EQ(fruit, u"-o-o-o");
    RemoveCharsInSet(fruit, u"-");
    EXPECT_EQ(fruit, u"ooo");

    EXPECT_EQ(PadLeft(u"7", 3, u'0'), u"007");
    // Padding only lengthens: text already wider than the requested width is returned uncut.
    EXPECT_EQ(PadLeft(u"1234", 3, u'0'), u"1234");
}

TEST(TextEditing, EightBitCopies)
{
    char bounded[8];
    // The limit and the returned count leave out the terminating zero, so the buffer needs one
    // byte more. A limit of 0 still writes the terminator.
    EXPECT_EQ(CopyTextBounded(bounded, "abcdef", 3), 3u);
    EXPECT_STREQ(bounded, "abc");
    EXPECT_EQ(CopyTextBounded(bounded, "abcdef", 0), 0u);
    EXPECT_STREQ(bounded, "");
    char lines[6];
    // Dropped line feeds do not use up the limit: all five letters arrive, although the first five
    // source characters hold only three.
    CopyTextWithoutLineFeeds(lines, 5, "a\nb\nc\nd\ne\nf");
    EXPECT_STREQ(lines, "abcde");
    // A line feed is added after every CR without looking ahead, so an existing CR LF ends up with
    // two.
    EXPECT_EQ(ExpandCRToCRLF("a\rb\r\n"), "a\r\nb\r\n\n");
    const uint8_t bytes[3] = {'a', 0, 'b'};
    // The expected string is built with an explicit length, as the embedded zero would otherwise
    // end it after "a".
    EXPECT_EQ(TextFromBytes(bytes, 3), std::string("a\0b", 3));
}
