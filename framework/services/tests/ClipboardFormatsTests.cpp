/*
 * Checks how four-character codes become clipboard formats and how data put under a code comes
 * back. The tests that use the clipboard create a headless window library first and keep it alive
 * to their end, while the last one needs none to be installed. The private data cases build byte
 * strings by hand, so they fix the stored layout: a four-byte magic, a big-endian length and then
 * the payload.
 */
#include "framework/FourCharCode.h"
#include "framework/services/ClipboardFormats.h"

#include "framework/CMemoryMedia.h"
#include "framework/services/tests/ServicesTestKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace NSTrasko;
using NSServicesTest::BytesOf;
using NSServicesTest::ThrowsWithType;

namespace {

// The size is taken from the string, so zero bytes inside the data count.
COwnedMemoryMedia MediaOf(const std::string& bytes)
{
    return COwnedMemoryMedia(int64_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
}

} // namespace

TEST(ClipboardFormats, CodesMapToTheTextAndWaveFormatsOrToOneRegisteredNumberEach)
{
    // 13 and 12 are the standard Windows numbers for Unicode text and wave data. Registered
    // formats start at 0xC000 there, hence the lower bound for "MIDI" below.
    EXPECT_EQ(GetClipboardFormatForCode(MakeFourCharCode("utxt")), 13u);
    EXPECT_EQ(GetClipboardFormatForCode(MakeFourCharCode("WAVE")), 12u);
    const uint32_t midi = GetClipboardFormatForCode(MakeFourCharCode("MIDI"));
    const uint32_t vek2 = GetClipboardFormatForCode(MakeFourCharCode("VEK2"));
    EXPECT_GE(midi, 0xC000u);
    EXPECT_NE(midi, vek2);
    // Asking again must give the number already registered, or data put earlier could not be
    // found.
    EXPECT_EQ(GetClipboardFormatForCode(MakeFourCharCode("MIDI")), midi);
    EXPECT_EQ(GetClipboardFormatName(MakeFourCharCode("MIDI")), u"TRASKO_MIDI");
    // A standard format keeps its bare name; the prefix belongs to the registered ones.
    EXPECT_EQ(GetClipboardFormatName(MakeFourCharCode("WAVE")), u"WAVE");
}

TEST(ClipboardFormats, ItemsAndPrivateDataGoRoundTheClipboard)
{
    NSServicesTest::CHeadlessSkarv skarv;
    ASSERT_NE(skarv.Get(), nullptr);
    const uint32_t midi = MakeFourCharCode("MIDI");
    EXPECT_FALSE(IsClipboardDataAvailable(midi));
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([&] { GetClipboardItem(midi); }));

    COwnedMemoryMedia data = MediaOf("MThd-bytes");
    data.SetPosition(5); // the whole media goes, whatever its position
    PutClipboardItem(midi, data);
    EXPECT_TRUE(IsClipboardDataAvailable(midi));
    const CClipboardItem item = GetClipboardItem(midi);
    EXPECT_EQ(item.GetCode(), midi);
    EXPECT_EQ(BytesOf(item.GetMedia()), "MThd-bytes");
    const CClipboardItem copy = item; // copies its own bytes
    // Writing into the original shows whether the copy shares its bytes: a shared buffer would
    // make the copy read "XThd-bytes".
    item.GetMedia().SeekAndWrite(0, 1, "X");
    EXPECT_EQ(BytesOf(copy.GetMedia()), "MThd-bytes");

    // Private data: the header, then the bytes from the media's position on.
    COwnedMemoryMedia body = MediaOf("..payload");
    body.SetPosition(2);
    PutPrivateClipboardData(midi, body);
    // Nine bytes with the position at 2 leave seven, so the length field holds 7 and the whole is
    // 4 + 4 + 7 = 15 bytes. The explicit 15 is needed because the literal contains zero bytes.
    EXPECT_EQ(BytesOf(GetClipboardItem(midi).GetMedia()), std::string("\xC9\x21\x03\xFA\0\0\0\7payload", 15));
    auto unwrapped = GetPrivateClipboardData(midi);
    EXPECT_EQ(BytesOf(*unwrapped), "payload");
    // The unwrapped media starts at the payload, ready to be read without a seek.
    EXPECT_EQ(unwrapped->GetPosition(), 0);

    COwnedMemoryMedia empty;
    PutPrivateClipboardData(midi, empty);
    // An empty body still gets its header, magic and length, which makes 8 bytes.
    EXPECT_EQ(GetClipboardItem(midi).GetMedia().GetSize(), 8);
    EXPECT_EQ(GetPrivateClipboardData(midi)->GetSize(), 0);

    // Text goes under the text format with its terminator.
    const std::u16string text = u"loop";
    // Four letters and the terminator at two bytes each make 10 bytes; the same 10 must come back
    // below.
    COwnedMemoryMedia textMedia(10, reinterpret_cast<const uint8_t*>(u"loop"));
    PutClipboardItem(MakeFourCharCode("utxt"), textMedia);
    EXPECT_TRUE(IsClipboardDataAvailable(MakeFourCharCode("utxt")));
    EXPECT_EQ(GetClipboardItem(MakeFourCharCode("utxt")).GetMedia().GetSize(), 10);

    ClearClipboard();
    EXPECT_FALSE(IsClipboardDataAvailable(midi));
    EXPECT_FALSE(IsClipboardDataAvailable(MakeFourCharCode("utxt")));
}

// A code with bytes above 127 is asked about under the very name its data was put under, and
// never under another code's.
TEST(ClipboardFormats, CodesWithBytesAbove127AreFoundUnderTheirOwnName)
{
    NSServicesTest::CHeadlessSkarv skarv;
    ASSERT_NE(skarv.Get(), nullptr);
    // 0x5F is '_'. If high bytes were replaced by an underscore in the name, the fourth and the
    // last pair would share one format and the wrong code would find the data.
    const struct
    {
        uint32_t fPut;
        uint32_t fAsked;
        bool fAvailable;
    } cases[] = {
        {0x41E94243, 0x41E94243, true},  // "A\xE9BC"
        {0x80FF7F20, 0x80FF7F20, true},  // the bytes around 127 and the last one
        {0xC9E8A0B1, 0xC9E8A0B1, true},  // four high bytes
        {0x415F4243, 0x41E94243, false}, // "A_BC" is not "A\xE9BC"
        {0x41E94243, 0x41E84243, false}, // nor is one high byte another
        {0x41E94243, 0x415F4243, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fPut << " asked as " << c.fAsked);
        COwnedMemoryMedia data = MediaOf("bytes");
        // A put has to replace what the earlier cases left: the fourth case asks for the code
        // under which the first one stored its data and must not find it.
        PutClipboardItem(c.fPut, data);
        EXPECT_TRUE(IsClipboardDataAvailable(c.fPut));
        EXPECT_EQ(IsClipboardDataAvailable(c.fAsked), c.fAvailable);
        if (c.fAvailable)
            EXPECT_EQ(BytesOf(GetClipboardItem(c.fAsked).GetMedia()), "bytes");
        else
            EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([&] { GetClipboardItem(c.fAsked); }));
    }
    // The byte E9 becomes the character U+00E9, so different high bytes give different names.
    EXPECT_EQ(GetClipboardFormatName(0x41E94243), u"TRASKO_A\u00E9BC");
}

TEST(ClipboardFormats, MalformedPrivateDataIsAFormatViolation)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    // The eight header bytes come first, so 11 bytes hold a payload of 3. The length 0xFFFFFFFF
    // matters because adding 8 to it in 32 bits wraps to 7, which would seem to fit; it has to be
    // compared with the bytes left.
    const Case cases[] = {
        {std::string("\xC9\x21\x03\xFA\0\0\0\3abc", 11), true},      // length equal to what is there
        {std::string("\xC9\x21\x03\xFA\0\0\0\4abc", 11), false},     // one more than is there
        {std::string("\xC9\x21\x03\xFA\xFF\xFF\xFF\xFF", 8), false}, // a huge length
        {std::string("\xC9\x21\x03\xFB\0\0\0\0", 8), false},         // another magic
        {std::string("\xC9\x21\x03", 3), false},                     // shorter than the header
    };
    for (const Case& c : cases) {
        COwnedMemoryMedia media = MediaOf(c.bytes);
        if (c.valid)
            EXPECT_EQ(BytesOf(*UnwrapPrivateClipboardData(media)), "abc");
        else
            EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { UnwrapPrivateClipboardData(media); }));
    }
}

TEST(ClipboardFormats, WithoutAWindowLibraryTheClipboardIsNotReady)
{
    // The tests above must have taken their window library away again, or the error expected here
    // could not occur.
    ASSERT_EQ(FindServicesSkarv(), nullptr);
    COwnedMemoryMedia data = MediaOf("x");
    EXPECT_TRUE(
        ThrowsWithType<NSCorvel::XNotReady>([&] { PutClipboardItem(MakeFourCharCode("MIDI"), data); }, "interface"));
    ClearClipboard(); // quietly nothing
}
