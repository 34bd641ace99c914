/*
 * Pins the exact bytes in which version numbers, texts and format stamps are stored, since data
 * already written has to stay readable. Values are written to an owned media and compared byte by
 * byte, then hand-made byte sequences are read back through a borrowed one. Both versions and
 * texts have a short form and an extended one, chosen by the value itself. Damaged input must end
 * in a particular exception type, which separates a broken format from an unsupported version or a
 * media that ran out of bytes.
 */
#include "framework/CFormatStamp.h"
#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"
#include "framework/CVersionNumber.h"
#include "framework/StoredText.h"

#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NSTrasko;

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(const CMedia& media)
{
    TBytes bytes(size_t(media.GetSize()));
    media.ReadAt(0, media.GetSize(), bytes.data());
    return bytes;
}

TBytes Written(const CVersionNumber& version)
{
    COwnedMemoryMedia media;
    version.WriteTo(media);
    return Bytes(media);
}

TBytes Written(const std::u16string& text)
{
    COwnedMemoryMedia media;
    WriteText(media, text);
    return Bytes(media);
}

// Takes the bytes by value, because the media only borrows the buffer and needs one that lives
// until the text has been read.
std::u16string ReadBack(TBytes bytes)
{
    CMemoryMedia media(int64_t(bytes.size()), bytes.data());
    return ReadText(media);
}

} // namespace

TEST(VersionNumber, CompactForms)
{
    // The short form takes five bytes: the marker 0xBC, three version parts of one byte and a
    // closing zero.
    EXPECT_EQ(Written(CVersionNumber(1, 2, 3)), (TBytes{0xBC, 1, 2, 3, 0}));
    // The long form has the marker, four 0xFF bytes and then six big-endian 32-bit values: major,
    // minor, patch, stage, stage number and build. That makes 5 + 24 = 29 bytes.
    const TBytes longForm = {0xBC, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0,
                             0,    0xFF, 0,    0,    0,    4, 0, 0, 0, 0, 0, 0, 0, 0};
    // A part of 255 forces the long form, as do a stage other than release and a nonzero build in
    // the next two checks.
    EXPECT_EQ(Written(CVersionNumber(1, 2, 255)), longForm);
    EXPECT_EQ(Written(CVersionNumber(1, 0, 0, kVersionStage_Beta, 2)).size(), 29u);
    EXPECT_EQ(Written(CVersionNumber(1, 0, 0, kVersionStage_Release, 0, 7)).size(), 29u);

    struct Case
    {
        TBytes bytes;
        CVersionNumber expected;
        uint32_t build;
    };
    // The fifth byte of the short form is ignored on reading, so 0x63 does no harm. A major of
    // 0xFF alone does not announce the long form: 0xFF, 1, 2 is version 255.1.2.
    const Case cases[] = {
        {{0xBC, 5, 6, 7, 0x63}, CVersionNumber(5, 6, 7), 0},
        {{0xBC, 0xFF, 1, 2, 0}, CVersionNumber(255, 1, 2), 0},
        {longForm, CVersionNumber(1, 2, 255), 0},
        {Written(CVersionNumber(9, 8, 7, kVersionStage_Alpha, 6, 5)), CVersionNumber(9, 8, 7, kVersionStage_Alpha, 6),
         5},
    };
    for (const Case& c : cases) {
        TBytes bytes = c.bytes;
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        const CVersionNumber version(media);
        EXPECT_TRUE(version == c.expected) << version.ToText();
        EXPECT_EQ(version.GetStage(), c.expected.GetStage());
        // Checked separately because == ignores the build.
        EXPECT_EQ(version.GetBuild(), c.build);
        // Reading must consume exactly the stored form, as other data may follow it in the same
        // media.
        EXPECT_EQ(media.GetPosition(), int64_t(bytes.size()));
    }
}

TEST(VersionNumber, MalformedCompactForms)
{
    TBytes stage5 = Written(CVersionNumber(1, 2, 255));
    // Byte 20 is the low byte of the stage, after 5 header bytes and three values of 4. Release is
    // stored as 4, so 5 is no known stage.
    stage5[20] = 5;
    const TBytes cases[] = {stage5, {0xBC, 1, 2, 3}, {0xBD, 1, 2, 3, 0}, {0xBC, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}};
    for (const TBytes& c : cases) {
        TBytes bytes = c;
        CMemoryMedia media(int64_t(bytes.size()), bytes.data());
        EXPECT_ANY_THROW(CVersionNumber{media});
    }
    TBytes shortForm = {0xBC, 1, 2, 3};
    CMemoryMedia media(4, shortForm.data());
    // A version cut short is reported as a format violation and not as the media's own XRead.
    EXPECT_THROW(CVersionNumber{media}, NSCorvel::XFormatViolation);
    CVersionNumber untouched(4, 4);
    const uint8_t wrongMarker[5] = {0xBD, 1, 2, 3, 0};
    // A wrong marker is an ordinary false and leaves the object as it was, whereas a bad stage
    // behind a correct marker throws.
    EXPECT_FALSE(untouched.Decode(wrongMarker));
    EXPECT_EQ(untouched.GetMajor(), 4u);
    EXPECT_THROW(untouched.Decode(stage5.data()), NSCorvel::XFormatViolation);
}

TEST(VersionNumber, Comparison)
{
    using V = CVersionNumber;
    struct Case
    {
        V newer;
        V older;
    };
    // A release with number 0 ranks above the same release with number 1, while among betas the
    // higher number is newer. Major, minor and patch decide before the stage, so 3.1d0 is newer
    // than 3.0.
    const Case cases[] = {
        {V(2, 0, 0, kVersionStage_Release, 0), V(2, 0, 0, kVersionStage_Release, 1)},
        {V(2, 0, 0, kVersionStage_Beta, 1), V(2, 0, 0, kVersionStage_Beta, 0)},
        {V(3, 1), V(3, 0, 0, kVersionStage_Release, 5)},
        {V(3, 1, 0, kVersionStage_Development, 0), V(3, 0)},
        {V(2, 0, 0, kVersionStage_Release, 1), V(2, 0, 0, kVersionStage_Beta, 9)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.newer.Compare(c.older), V::kCompare_Newer) << c.newer.ToText() << " vs " << c.older.ToText();
        EXPECT_EQ(c.older.Compare(c.newer), V::kCompare_Older);
        EXPECT_TRUE(c.newer.IsAtLeast(c.older));
        EXPECT_FALSE(c.older.IsAtLeast(c.newer));
    }
    EXPECT_TRUE(V(1, 0, 0, kVersionStage_Release, 0, 5) == V(1, 0, 0, kVersionStage_Release, 0, 9));
    EXPECT_TRUE(V(1, 5).IsWithin(V(1, 0), V(1, 9)));
    // The minor part of the upper bound does not cut off later 1.x versions: 1.99.99 counts as
    // within 1.0 to 1.9, but 2.0 does not.
    EXPECT_TRUE(V(1, 99, 99).IsWithin(V(1, 0), V(1, 9)));
    EXPECT_FALSE(V(2, 0).IsWithin(V(1, 0), V(1, 9)));
    EXPECT_FALSE(V(0, 9).IsWithin(V(1, 0), V(1, 9)));
    EXPECT_TRUE(V().IsNull());
    // A build alone makes the version non-null, although == would not see it.
    EXPECT_FALSE(V(0, 0, 0, kVersionStage_Release, 0, 1).IsNull());
    uint8_t pair[2];
    // Only two parts are stored, so 3.7.9 comes back as 3.7.
    V(3, 7, 9).ToMajorMinorBytes(pair);
    EXPECT_TRUE(V::FromMajorMinorBytes(pair) == V(3, 7));
}

TEST(VersionNumber, TextForms)
{
    using V = CVersionNumber;
    struct Case
    {
        V version;
        const char* text;
    };
    // The patch is left out when it is zero, and so is the number of a release. The other stages
    // always show theirs, as in 3.0.1d0, and a build is appended in brackets.
    const Case cases[] = {
        {V(1, 5, 2, kVersionStage_Release, 0, 77), "1.5.2 (build 77)"},
        {V(2, 0, 0, kVersionStage_Beta, 3), "2.0b3"},
        {V(2, 1, 0, kVersionStage_Release, 1), "2.1f1"},
        {V(3, 0, 1, kVersionStage_Development, 0), "3.0.1d0"},
        {V(0, 0, 0, kVersionStage_Release, 0, 5), "0.0 (build 5)"},
        {V(1, 2, 0, kVersionStage_Alpha, 0), "1.2a0"},
        {V(), "n/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.version.ToText(), c.text);

    struct Parse
    {
        const char* text;
        V expected;
    };
    const Parse parses[] = {
        {"1.2.3b4", V(1, 2, 3, kVersionStage_Beta, 4)},       {"2.0", V(2, 0)}, {"1.0f", V(1, 0)},
        {"1.2 (build 7)", V(1, 2, 0, kVersionStage_Beta, 0)}, {"", V()},        {"n/a", V()},
    };
    for (const Parse& p : parses) {
        const V parsed = V::FromText(p.text);
        EXPECT_TRUE(parsed == p.expected) << p.text << " gave " << parsed.ToText();
        // Compared as well as the version, so a mismatch in the stage is reported on its own.
        EXPECT_EQ(parsed.GetStage(), p.expected.GetStage()) << p.text;
    }
}

TEST(StoredText, ByteForms)
{
    // Text that fits code page 1252 is stored as a big-endian 32-bit length and one byte per
    // character.
    EXPECT_EQ(Written(u"Loop"), (TBytes{0, 0, 0, 4, 'L', 'o', 'o', 'p'}));
    EXPECT_EQ(Written(u"Win"), (TBytes{0, 0, 0, 3, 'W', 'i', 'n'}));
    EXPECT_EQ(Written(u""), (TBytes{0, 0, 0, 0}));
    // Omega is not in code page 1252, so the extended form is used: four 0xFF bytes where the
    // length would be, 0xBC, the form version 1, three more bytes, the length and then UTF-8. The
    // length counts bytes, hence 2 for one character.
    EXPECT_EQ(Written(u"\u03A9"), (TBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 1, 0, 0, 0, 0, 0, 0, 2, 0xCE, 0xA9}));
    // Code page 1252 holds the euro sign at 0x80.
    EXPECT_EQ(Written(u"\u20AC"), (TBytes{0, 0, 0, 1, 0x80}));
}

TEST(StoredText, RoundTripsAndLineBreaks)
{
    // One character outside code page 1252 is enough to move the whole second text to UTF-8,
    // including the euro sign.
    for (const std::u16string& text : {std::u16string(u"Loop"), std::u16string(u"\u03A9 and \u20AC"),
                                       std::u16string(u"a\u2029b"), std::u16string(u"")})
        EXPECT_EQ(ReadBack(Written(text)), text);

    struct Case
    {
        TBytes bytes;
        std::u16string expected;
    };
    // CR LF, a lone CR and a lone LF each become one U+2029, so CR CR LF gives two. A NUL ends the
    // text even if the length goes further, and the 7 after the form version is ignored.
    const Case cases[] = {
        {{0, 0, 0, 4, 0x41, 0x0D, 0x0A, 0x42}, u"A\u2029B"},
        {{0, 0, 0, 5, 0x41, 0x0D, 0x0D, 0x0A, 0x42}, u"A\u2029\u2029B"},
        {{0, 0, 0, 1, 0x0A}, u"\u2029"},
        {{0, 0, 0, 3, 'a', 0, 'b'}, u"a"},
        {{0, 0, 0, 0}, u""},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 1, 7, 0, 0, 0, 0, 0, 1, 'x'}, u"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBack(c.bytes), c.expected);
    // A CR does not survive the round trip as such, because reading turns it into U+2029.
    EXPECT_EQ(ReadBack(Written(u"a\rb")), u"a\u2029b");
}

TEST(StoredText, BadInput)
{
    // The length promises ten bytes and nine follow.
    TBytes tenWithNine = {0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_THROW(ReadBack(tenWithNine), NSCorvel::XFormatViolation);
    // The length 0xFFFFFFF0 is followed by a single byte, so it has to be rejected against what
    // the media holds.
    TBytes hugeUTF8 = {0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 'x'};
    EXPECT_THROW(ReadBack(hugeUTF8), NSCorvel::XFormatViolation);
    TBytes version2 = {0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 2, 0, 0, 0, 0, 0, 0, 1, 'x'};
    EXPECT_THROW(ReadBack(version2), NSCorvel::XUnsupportedFormat);
    // 0x80 is a UTF-8 continuation byte and cannot start a character.
    TBytes badUTF8 = {0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 1, 0, 0, 0, 0, 0, 0, 1, 0x80};
    EXPECT_THROW(ReadBack(badUTF8), NSCorvel::XFormatViolation);
    // Here the length field itself is cut, so the media's XRead comes through.
    TBytes cutLength = {0, 0};
    EXPECT_THROW(ReadBack(cutLength), NSCorvel::XRead);

    // Announces 0x4000 = 16384 with nothing behind it.
    TBytes utf8Only = {0, 0, 0x40, 0x00};
    CMemoryMedia media(4, utf8Only.data());
    EXPECT_THROW(ReadUTF8TextFromMedia(media), NSCorvel::XFormatViolation);
    COwnedMemoryMedia roundTrip;
    WriteUTF8TextToMedia(roundTrip, u"\u03A9x");
    // Writing leaves the position at the end, so it has to go back before reading.
    roundTrip.SetPosition(0);
    EXPECT_EQ(ReadUTF8TextFromMedia(roundTrip), u"\u03A9x");
}

TEST(FormatStamp, RecordAndPacking)
{
    const CFormatStamp stamp(0x54657374, CVersionNumber(1, 2, 3), "line\none\r");
    COwnedMemoryMedia media;
    stamp.WriteTo(media);
    const TBytes bytes = Bytes(media);
    // The record has a fixed size: four bytes of code, the five-byte short version, and the rest
    // for the text.
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 9), (TBytes{'T', 'e', 's', 't', 0xBC, 1, 2, 3, 0}));
    // Writing drops the LF and keeps the CR. Reading turns the CR into CR LF, so the text does not
    // come back unchanged.
    EXPECT_EQ(std::string(bytes.begin() + 9, bytes.begin() + 17), "lineone\r");
    media.SetPosition(0);
    const CFormatStamp read(media);
    EXPECT_EQ(read.GetCode(), 0x54657374u);
    EXPECT_TRUE(read.GetVersion() == CVersionNumber(1, 2, 3));
    EXPECT_EQ(read.GetText(), "lineone\r\n");

    EXPECT_EQ(GetSevenBitPackedSize(0), 0u);
    // Up to seven source bytes take a group of eight, so 8 bytes already need 16.
    EXPECT_EQ(GetSevenBitPackedSize(1), 8u);
    EXPECT_EQ(GetSevenBitPackedSize(7), 8u);
    EXPECT_EQ(GetSevenBitPackedSize(8), 16u);
    const uint8_t source[7] = {0x80, 1, 2, 3, 4, 5, 0xFF};
    uint8_t packed[8];
    PackSevenBit(packed, source, 7);
    // The top bits are collected in the eighth byte, with bit i for source byte i. The first byte
    // 0x80 sets 0x01 and the seventh, 0xFF, sets 0x40, which gives 0x41.
    EXPECT_EQ(TBytes(packed, packed + 8), (TBytes{0, 1, 2, 3, 4, 5, 0x7F, 0x41}));
    uint8_t unpacked[7];
    UnpackSevenBit(packed, unpacked, 7);
    EXPECT_EQ(TBytes(unpacked, unpacked + 7), TBytes(source, source + 7));
}
