/*
 * Checks the text conversions between UTF-8, UTF-16, UTF-32, ASCII, Pascal strings, two code pages
 * and the bytes of file paths. Most tests feed fixed bytes to a converter and compare the result
 * unit by unit; the code page tests also compare it with a plain search and with iconv. Where
 * malformed input must raise, UnicodeFailure turns the exception into a string, so that one
 * comparison covers both the raise and its message. The later tests go through CStringReader and
 * CStringWriter, where a position passed by pointer moves along with the bytes read or written.
 */
#include "StorageFixture.h"

#include "base/CStringReader.h"
#include "base/CStringWriter.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "base/UTF8.h"

#include <cstring>
#include <iconv.h>
#include <map>

using namespace NSCorvel;
using namespace NSTextPackage;
using NSTextPackageUtils::CStringReader;
using NSTextPackageUtils::CStringWriter;

namespace {

// The failure of a conversion: XFormatViolation naming "unicode", with its message.
template <typename F>
std::string UnicodeFailure(F convert)
{
    // The prefix tells an exception with an empty message ("raised:") from a call that returned
    // ("no failure"). An exception of another type is not caught here and fails the test that
    // called.
    try {
        convert();
    } catch (const XFormatViolation& e) {
        EXPECT_TRUE(IsTargetObjectType(e.GetBodyRef(), "unicode"));
        return std::string("raised:") + e.what();
    }
    return "no failure";
}

} // namespace

using TextConversion = StorageTest;

TEST_F(TextConversion, UTF8DecodingVectors)
{
    // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200,
    // give DE00.
    EXPECT_EQ(UTF8ToUnicode("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    // C0 80 is zero spelled in two bytes. The lenient decoder takes it and yields one zero unit,
    // not an empty text.
    EXPECT_EQ(UTF8ToUnicode(std::string("\xC0\x80", 2)), std::u16string(1, 0));
    EXPECT_EQ(UTF8ToUnicode("\xED\xA0\x80"), std::u16string(1, 0xD800)); // an encoded surrogate passes
    EXPECT_EQ(UTF8ToUnicode(""), u"");
    EXPECT_EQ(UTF8ToUnicode("a\xC3\xA9"), u"a\u00E9");
}

TEST_F(TextConversion, UTF8DecodersNeverReadPastTheirInput)
{
    // Each entry breaks a different check. F4 90 80 80 would decode to 0x110000, one past the last
    // code point, and F8 leads a five-byte form.
    const char* bad[] = {
        "\x80",             // continuation as lead
        "\xFF",             // no form
        "\xC3",             // cut off
        "ab\xE2\x82",       // cut off three-byte form
        "\xF0\x9F\x98",     // cut off four-byte form
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF8\x88\x80\x80\x80",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The bare prefix means that the exception carries an empty message; adding a message to
        // the decoders would change this expectation.
        EXPECT_EQ(UnicodeFailure([&] { UTF8ToUnicode(text); }), "raised:");
        EXPECT_EQ(UnicodeFailure([&] { UTF8ToUTF32(text); }), "raised:");
    }
    // The replacing decoder gives one mark for the cut-off sequence and goes on with the valid
    // byte after a bad one.
    EXPECT_EQ(DecodeUTF8Text("a\xC3"), u"a?");
    EXPECT_EQ(DecodeUTF8Text("\x80z"), u"?z");
}

// Each policy over the same bytes: replacing ('?' per invalid sequence, the standard's forms),
// raising (the program's own lenient forms), refusing (the standard's forms) and carrying (a
// path's, each byte of an invalid sequence kept as U+DC80..U+DCFF).
TEST_F(TextConversion, UTF8PoliciesAgreeOnWhereSequencesEnd)
{
    // Stands in the lenient column for an exception. It works as a mark because no case decodes to
    // this text.
    const std::u16string kRaises = u"<raises>";
    const struct
    {
        std::string fBytes;
        // Marks count sequences, not bytes: ED A0 80 gives one '?' here but three units in
        // fCarried, while FF BF gives two in both.
        std::u16string fReplaced;
        // Differs from the standard's forms for the encoded surrogate and the overlong zero, which
        // pass here but are replaced in fReplaced.
        std::u16string fLenient;
        std::u16string fCarried;
    } cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC", u"Caf\u00E9 \u20AC", u"Caf\u00E9 \u20AC"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5", u"\U0001F3B5", u"\U0001F3B5"},
        {"caf\xE9 au lait", u"caf? au lait", kRaises, u"caf\xDCE9 au lait"}, // the space is no continuation
        {"\xE9t\xE9", u"?t?", kRaises, u"\xDCE9t\xDCE9"},
        {"\xC3(", u"?(", kRaises, u"\xDCC3("},
        {"\xE2\x82\xE2\x82\xAC", u"?\u20AC", kRaises, u"\xDCE2\xDC82\u20AC"}, // a cut sequence, a whole one
        {"a\xF8z", u"a?z", kRaises, u"a\xDCF8z"},
        {"a\xFF\xBFz", u"a??z", kRaises, u"a\xDCFF\xDCBFz"},
        {"a\xE2\x82", u"a?", kRaises, u"a\xDCE2\xDC82"},                           // cut off at the end
        {"\xF4\x90\x80\x80", u"?", kRaises, u"\xDCF4\xDC90\xDC80\xDC80"},          // above U+10FFFF
        {"\xED\xA0\x80", u"?", std::u16string(1, 0xD800), u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate
        {std::string("\xC0\x80", 2), u"?", std::u16string(1, 0), u"\xDCC0\xDC80"}, // overlong
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fBytes);
        EXPECT_EQ(DecodeUTF8Text(c.fBytes), c.fReplaced);
        std::u16string lenient = kRaises;
        // When the conversion throws, the assignment never happens and lenient keeps the mark it
        // was given above.
        try {
            lenient = UTF8ToUnicode(c.fBytes);
        } catch (const XFormatViolation&) {}
        EXPECT_EQ(lenient, c.fLenient);
        std::u16string strict;
        // The strict decoder must succeed just where nothing was replaced. This reads a '?' in
        // fReplaced as a replacement, so no case may have a real question mark in its bytes.
        EXPECT_EQ(TryUTF8ToUTF16(c.fBytes, strict), c.fReplaced.find(u'?') == std::u16string::npos);
        // A path's text writes back to the very bytes it was read from.
        EXPECT_EQ(PathToUnicode(c.fBytes), c.fCarried);
        // A carried unit goes back to its low byte, U+DCE9 to E9, while a proper surrogate pair
        // becomes one four-byte sequence.
        EXPECT_EQ(UnicodeToPath(c.fCarried), c.fBytes);
    }
    EXPECT_EQ(UTF16ToUTF8Replacing(std::u16string{u'a', 0xDC00, 0xD83D, 0xDE00}, '?'), "a?\xF0\x9F\x98\x80");
    std::string encoded;
    EXPECT_FALSE(TryUTF16ToUTF8(std::u16string(1, 0xD800), encoded));
    // Only U+DC80..U+DCFF carry a byte; other unpaired surrogates have no form on disk.
    for (const char16_t unit : {char16_t(0xD800), char16_t(0xDC00), char16_t(0xDC7F), char16_t(0xDD00)}) {
        // DC7F and DD00 lie just outside the carrying range on either side. The Try form answers
        // false where UnicodeToPath raises.
        EXPECT_FALSE(TryUTF16ToPathBytes(std::u16string(1, unit), encoded)) << int(unit);
        EXPECT_EQ(UnicodeFailure([&] { UnicodeToPath(std::u16string(1, unit)); }),
                  "raised:a surrogate that carries no byte of a path");
    }
}

// What the user is shown of a name: every byte and control character visible, nothing else
// changed.
TEST_F(TextConversion, PathsShowEveryByteAndControlCharacter)
{
    const struct
    {
        std::string fBytes;
        // Broken bytes show one U+FFFD each, so the cut-off E2 82 shows two. A backslash already
        // in the name stays single, so this text is for display and cannot be turned back into the
        // name.
        std::u16string fShown;
    } cases[] = {
        {"latin\xE9.wav", u"latin\uFFFD.wav"},
        {"\xE2\x82.wav", u"\uFFFD\uFFFD.wav"},
        {"tab\there\n\r.wav", u"tab\\there\\n\\r.wav"},
        {"one\x01\x1F\x7F.wav", u"one\\x01\\x1F\\x7F.wav"},
        {"csi\xC2\x9B.wav", u"csi\\u009B.wav"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xB5 a\\b", u"caf\u00E9 \U0001F3B5 a\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fBytes);
        EXPECT_EQ(PathToDisplayText(PathToUnicode(c.fBytes)), c.fShown);
        EXPECT_EQ(PathBytesDisplayText(c.fBytes), c.fShown);
        std::string shown;
        // The surrogates that carry bytes are gone from the shown text, so the strict encoder
        // accepts it.
        EXPECT_TRUE(TryUTF16ToUTF8(c.fShown, shown)); // valid text, fit for any name
    }
}

TEST_F(TextConversion, UTF8EncodingVectors)
{
    EXPECT_EQ(UnicodeToUTF8({0xD83D, 0xDE00}, false), "\xF0\x9F\x98\x80");
    // A U+FEFF in the text itself is encoded like other characters; the flag in the next call adds
    // a mark of its own, even to an empty text.
    EXPECT_EQ(UnicodeToUTF8(u"\uFEFF", false), "\xEF\xBB\xBF");
    EXPECT_EQ(UnicodeToUTF8(u"", true), "\xEF\xBB\xBF");
    EXPECT_EQ(UnicodeFailure([] { UnicodeToUTF8(std::u16string(1, 0xDC00), false); }),
              "raised:High-surrogate missing! Broken Unicode");
    // An unpaired high surrogate never reaches for the unit after the text.
    EXPECT_EQ(UnicodeFailure([] { UnicodeToUTF8(std::u16string(1, 0xD800), false); }),
              "raised:Low-surrogate missing! Broken Unicode");
    // Here a unit does follow the high surrogate, but it is no low one, so the failure is the same
    // as at the end of the text.
    EXPECT_EQ(UnicodeFailure([] { UnicodeToUTF32({0xD800, u'a'}); }), "raised:Low-surrogate missing! Broken Unicode");
}

TEST_F(TextConversion, UTF32Forms)
{
    // This encoder's limit is 22 bits, not the end of Unicode: 0x3FFFFF still fits its four-byte
    // form and 0x400000 raises.
    EXPECT_EQ(UTF32ToUTF8(std::u32string(1, 0x3FFFFF)).size(), 4u);
    EXPECT_EQ(UnicodeFailure([] { UTF32ToUTF8(std::u32string(1, 0x400000)); }),
              "raised:Character code bigger than max Unicode");
    EXPECT_EQ(UTF32ToUnicode(U"\U0001F600"), (std::u16string{0xD83D, 0xDE00}));
    // 0x110000 is the first value a surrogate pair cannot hold: less 0x10000, the largest code
    // point 0x10FFFF just fills the pair's twenty bits.
    EXPECT_EQ(UnicodeFailure([] { UTF32ToUnicode(std::u32string(1, 0x110000)); }),
              "raised:Character code bigger than max Unicode");
    EXPECT_EQ(UnicodeToUTF32({0xD83D, 0xDE00, u'x'}), U"\U0001F600x");
    // Decoding to UTF-32 stops at the zero byte, so "cd" is dropped although the string's length
    // covers it.
    EXPECT_EQ(UTF8ToUTF32(std::string("ab\0cd", 5)), U"ab");
}

TEST_F(TextConversion, ASCIIAndPascal)
{
    // The literal is split because a hex escape takes all the hex digits that follow; joined, it
    // would read as \xE9B.
    EXPECT_EQ(ASCIIToUnicode("A\xE9"
                             "B",
                             u'?'),
              u"A?B");
    // A replacement of zero asks this decoder to raise instead of substituting.
    EXPECT_EQ(UnicodeFailure([] { ASCIIToUnicode("A\xE9", 0); }), "raised:");
    // The ASCII encoder replaces unit by unit, so one character outside the BMP gives two marks.
    EXPECT_EQ(UnicodeToASCII({0xD83D, 0xDE00}, '_'), "__");

    // One length byte, the 255 characters it can count, and 16 guard bytes whose 0xCC filling
    // shows an overrun.
    unsigned char pascal[256 + 16];
    std::memset(pascal, 0xCC, sizeof pascal);
    StringToPascal(std::string(300, 'x'), pascal);
    EXPECT_EQ(pascal[0], 255);
    EXPECT_EQ(pascal[256], 0xCC) << "copy ran past 255 bytes";
    EXPECT_EQ(PascalToString(pascal), std::string(255, 'x'));
}

TEST_F(TextConversion, CodePagesRoundTripEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (uint32_t page : {kCodePage1252, kCodePageMacRoman}) {
        std::u16string text = CodePageToUnicode(all, page);
        ASSERT_EQ(text.size(), 256u);
        // Getting the same bytes back also proves that no two bytes of a page decode to the same
        // unit.
        EXPECT_EQ(UnicodeToCodePage(text, 0, page), all) << page;
    }
    EXPECT_EQ(CP1252ToUnicode("\x80\x9F"), u"\u20AC\u0178");
    EXPECT_EQ(MacRomanToUnicode("\x80\xA5"), u"\u00C4\u2022");
    // Three units go in and two marks come out: the code page encoder counts a surrogate pair as
    // one character, and a zero replacement gives '?' here.
    EXPECT_EQ(UnicodeToCP1252(u"\u0100\U0001F600", 0), "??");
    EXPECT_EQ(UnicodeToMacRoman(u"\u20AC", '_'), "\xDB");
    EXPECT_EQ(UnicodeToANSI(u"", '_'), "");
    EXPECT_THROW(CodePageToUnicode("x", 437), std::exception);
    EXPECT_THROW(UnicodeToCodePage(u"x", 0, 437), std::logic_error);
}

// The encoder's table against a plain search of each page's upper half, for every code unit: a
// unit maps to the first byte that decodes to it, anything else to the replacement.
TEST_F(TextConversion, EncoderMatchesASearchOfTheUpperHalfForEveryCodeUnit)
{
    std::string upper;
    for (int b = 0x80; b < 0x100; ++b)
        upper.push_back(static_cast<char>(b));
    for (uint32_t page : {kCodePageANSI, kCodePage1252, kCodePageMacRoman}) {
        const std::u16string high = CodePageToUnicode(upper, page);
        ASSERT_EQ(high.size(), 128u);
        // The counter is wider than a code unit: a 16-bit one would wrap from 0xFFFF to 0 and the
        // loop would never end.
        for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
            // Position k in the upper half stands for byte 0x80 + k. The euro sign is at k = 0 in
            // 1252, giving 80, and at k = 0x5B in the Mac page, giving DB.
            char expected = '_';
            if (unit < 0x80)
                expected = static_cast<char>(unit);
            else if (const size_t k = high.find(static_cast<char16_t>(unit)); k != std::u16string::npos)
                expected = static_cast<char>(0x80 + k);
            const std::string got = UnicodeToCodePage(std::u16string(1, static_cast<char16_t>(unit)), '_', page);
            ASSERT_EQ(got, std::string(1, expected)) << "page " << page << " unit " << unit;
        }
    }
}

// Every byte of both pages against the C library's converter, an independent table. Where the
// two differ on purpose it is listed: bytes 1252 leaves undefined pass as C1 controls (as the
// system does), and the Mac page follows its maker's current table (increment, logo).
TEST_F(TextConversion, CodePagesAgreeWithIconv)
{
    struct Page
    {
        uint32_t page;
        const char* iconvName;
        // Byte to the unit our decoder must give. For these bytes iconv's answer is not looked at,
        // whether it converted or not.
        std::map<int, char16_t> differences;
    };
    const Page pages[] = {
        {kCodePage1252, "CP1252", {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D}}},
        {kCodePageMacRoman, "MACINTOSH", {{0xC6, 0x2206}, {0xF0, 0xF8FF}}},
    };
    for (const Page& p : pages) {
        // Naming the byte order keeps iconv from writing a byte order mark ahead of the character.
        iconv_t cd = iconv_open("UTF-16BE", p.iconvName);
        if (cd == reinterpret_cast<iconv_t>(-1))
            GTEST_SKIP() << "iconv lacks " << p.iconvName;
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[4] = {};
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            // Returns the converter to its initial state, so that a byte it refused cannot affect
            // the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Two of the four output bytes left over means that exactly one UTF-16 unit was
            // written.
            const bool converted =
                iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 2;
            const char16_t ours = CodePageToUnicode(std::string(1, in), p.page).at(0);
            const auto difference = p.differences.find(b);
            if (difference != p.differences.end()) {
                EXPECT_EQ(ours, difference->second) << p.iconvName << " byte " << b;
            } else {
                ASSERT_TRUE(converted) << p.iconvName << " byte " << b;
                EXPECT_EQ(ours, static_cast<char16_t>(out[0] << 8 | out[1])) << p.iconvName << " byte " << b;
            }
            // The listed differences must survive the way back too.
            EXPECT_EQ(UnicodeToCodePage(std::u16string(1, ours), '?', p.page), std::string(1, in))
                << p.iconvName << " byte " << b;
        }
        iconv_close(cd);
    }
}

TEST_F(TextConversion, ByteOrderMarks)
{
    struct Case
    {
        std::string bytes;
        ETextEncoding encoding;
        int64_t length;
    };
    // FF FE opens both little-endian marks: with two zero bytes after it the longer UTF-32 mark
    // wins, with only one it is UTF-16. Entries holding zero bytes need their explicit length.
    const Case cases[] = {
        {std::string("\xFF\xFE\x00", 3), kTextEncoding_UTF16LE, 2},
        {std::string("\xFF\xFE\x00\x00", 4), kTextEncoding_UTF32LE, 4},
        {std::string("\x00\x00\xFE\xFF", 4), kTextEncoding_UTF32BE, 4},
        {"\xEF\xBB\xBF", kTextEncoding_UTF8, 3},
        {"\xFE\xFF", kTextEncoding_UTF16BE, 2},
        {"\xFF", kTextEncoding_Unmarked, 0},
    };
    for (const Case& c : cases) {
        CStringReader reader(c.bytes);
        // Starts at an impossible value, so that a length left unset for unmarked text would show.
        int64_t length = -1;
        EXPECT_EQ(DetectByteOrderMark(reader, 0, static_cast<int64_t>(c.bytes.size()), &length), c.encoding);
        EXPECT_EQ(length, c.length);
    }
}

TEST_F(TextConversion, ReadingMarkedText)
{
    CStringReader markOnly("\xEF\xBB\xBF");
    int64_t position = 0;
    // The count includes the mark: all three bytes are consumed and no text remains.
    EXPECT_EQ(ReadUTF8Text(markOnly, &position, 3), u"");
    EXPECT_EQ(position, 3);

    CStringReader wrongMark(std::string("\xFE\xFF\x00\x41", 4));
    position = 0;
    EXPECT_EQ(UnicodeFailure([&] { ReadUTF8Text(wrongMark, &position, 4); }), "raised:");
    // A failed read leaves the position alone, which lets the next call read the same bytes as
    // UTF-16.
    EXPECT_EQ(position, 0);
    EXPECT_EQ(ReadUTF16Text(wrongMark, &position, 4), u"A");
    EXPECT_EQ(position, 4);

    CStringReader bad("x\xC3");
    position = 0;
    // With a replacement given, a broken sequence is substituted instead of raising.
    EXPECT_EQ(ReadUTF8Text(bad, &position, 2, u'?'), u"x?");

    CStringReader shortRun("abc");
    // Two bytes remain from here, fewer than the five asked for.
    position = 1;
    EXPECT_THROW(ReadUTF8Text(shortRun, &position, 5), XRead);
    // A count from a damaged file fails at the end of the bytes, without a huge allocation.
    CStringReader small(std::string(3 << 20, 'a'));
    // The cast picks the ReadUTF8Text overload without a replacement, so that both entries have
    // one pointer type.
    for (auto read :
         {&ReadUTF16Text, static_cast<std::u16string (*)(IByteReader&, int64_t*, int64_t)>(&ReadUTF8Text)}) {
        position = 0;
        EXPECT_THROW(read(small, &position, int64_t{1} << 40), XRead);
    }
    position = 0;
    // The same reader yields its full three mebibytes when the count is true, so large reads as
    // such are not refused.
    EXPECT_EQ(ReadUTF8Text(small, &position, 3 << 20).size(), size_t{3 << 20});
}

TEST_F(TextConversion, WritingUTF8ThroughAWriter)
{
    CStringWriter writer;
    int64_t position = 0;
    WriteUTF8(writer, &position, u"", true);
    EXPECT_EQ(position, 3);
    // Continues at position 3, right behind the mark; reading all five bytes back drops the mark
    // again.
    WriteUTF8(writer, &position, u"\u00E9", false);
    EXPECT_EQ(writer.GetString(), "\xEF\xBB\xBF\xC3\xA9");
    CStringReader reader(writer.GetString());
    position = 0;
    EXPECT_EQ(ReadUTF8Text(reader, &position, 5), u"\u00E9");
}

TEST_F(TextConversion, StringWriterGrowsAndZeroFills)
{
    CStringWriter writer;
    int64_t size = -1;
    writer.GetSize(&size);
    EXPECT_EQ(size, 0);
    // Writing two bytes at offset 5 of an empty string fills the first five with zeros and makes
    // the size 7.
    writer.WriteAt(5, 2, "ab");
    EXPECT_EQ(writer.GetString(), std::string("\0\0\0\0\0ab", 7));
    // A write inside the string overwrites in place and does not shorten it.
    writer.WriteAt(1, 1, "x");
    writer.GetSize(&size);
    EXPECT_EQ(size, 7);
    CStringWriter gap;
    // Even a write of no bytes extends the string up to its offset.
    gap.WriteAt(10, 0, nullptr);
    EXPECT_EQ(gap.GetString(), std::string(10, '\0'));
    CStringReader reader("abc");
    char two[2];
    reader.ReadAt(1, 2, two);
    EXPECT_EQ(std::string(two, 2), "bc");
    // Only one byte remains at offset 2; a partial read raises instead of returning less.
    EXPECT_THROW(reader.ReadAt(2, 2, two), XRead);
    EXPECT_THROW(reader.ReadAt(-1, 1, two), XRead);
}

TEST_F(TextConversion, WideStringsAndAffixes)
{
    std::u16string text{u'a', 0xD83D, 0xDE00};
    // wchar_t has 32 bits on Linux, so the pair becomes one wide character and has to be split
    // again on the way back.
    EXPECT_EQ(ToWideString(text), L"a\U0001F600");
    EXPECT_EQ(FromWideString(ToWideString(text)), text);
    std::u16string name = u"Loop.wav";
    EXPECT_TRUE(RemoveSuffix(name, u".wav"));
    // An empty prefix counts as not found. The calls around it shorten the name in place, from
    // "Loop.wav" to "Loop" to "op".
    EXPECT_FALSE(RemovePrefix(name, u""));
    EXPECT_TRUE(RemovePrefix(name, u"Lo"));
    EXPECT_EQ(name, u"op");
    // A limit of two bytes falls inside the two-byte character, so the cut moves back to its
    // start.
    EXPECT_EQ(CutUTF8("a\xC3\xA9", 2), "a");
    EXPECT_EQ(CutUTF8("a\xC3\xA9", 3), "a\xC3\xA9");
}
