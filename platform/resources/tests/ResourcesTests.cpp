/*
 * Checks lookup, text lists and cursors against the resources compiled into the test program, and
 * the list parser against short texts written in place. The last test follows a cursor from lookup
 * through its hot spot to decoded pixels, using a small in-memory reader and writer to connect it
 * to the PNG decoder.
 */
#include "platform/lumso/Lumso.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace NSResources;

TEST(Resources, FoundByTypeAndNumberOrName)
{
    const TResource* png = FindResource("PNGF", 17);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->size, 71u);
    const TResource* named = FindResource("PNGF", std::string_view("logo"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size, png->size);
    EXPECT_EQ(std::memcmp(named->data, png->data, png->size), 0);
    EXPECT_EQ(FindResource("PNGF", 18), nullptr);
    EXPECT_EQ(FindResource("pngf", 17), nullptr);
    EXPECT_EQ(FindResource("ICON", 17), nullptr);
    EXPECT_NE(FindResource("ICON", 1), nullptr);
    // The digits as a name do not find the resource numbered 17.
    EXPECT_EQ(FindResource("PNGF", std::string_view("17")), nullptr);
}

TEST(Resources, TextEntriesPreferTheWindowsForm)
{
    struct Case
    {
        const char* type;
        int32_t list;
        uint32_t entry;
        std::optional<std::u16string> expected;
    };
    // Entry 4000 is in list 129 but not in list 130, so lists of one type stay apart. The SMNU
    // text shows that line breaks and tabs inside the braces are kept.
    const Case cases[] = {
        {"SSTR", 129, 4000, u"Normalize"},
        {"SSTR", 129, 5001, u"Bars:"},
        {"SSTR", 129, 960, u"Undo ^0"},
        {"SSTR", 129, 20204, u"Zoom \u201cIn\u201d"},
        {"SSTR", 129, 6000, u"Windows only"},
        {"SSTR", 129, 6001, std::nullopt},
        {"SSTR", 129, 1, std::nullopt},
        {"SSTR", 130, 4000, std::nullopt},
        {"SALR", 129, 2610, u"[NOTE]This sample is already normalized! No processing will take place.[OK]"},
        {"SMNU", 128, 12, u"_View;\r\n\tZoom _In#+=20301;\r\n\tZoom _Out#-=20302"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTextEntry(c.type, c.list, c.entry), c.expected) << c.type << "/" << c.list << "/" << c.entry;
}

TEST(Resources, TextListFormatErrorsAreRefused)
{
    struct Case
    {
        const char* text;
        bool ok;
        size_t entries;
    };
    // Comment and blank lines add no entries, and a text over two lines is one entry. The last two
    // rows are malformed UTF-8: a lead byte without its continuation byte, and an encoded
    // surrogate (U+D800).
    const Case cases[] = {
        {"", true, 0},
        {"1 {a}\r\n2\t{b}", true, 2},
        {"1 {a}\n\n// c {x}\n  \t\n3 {multi\r\nline}\r\n", true, 2},
        {" 1 {indented}", false, 0},
        {"1{no space}", false, 0},
        {"1 no brace", false, 0},
        {"1 {never closed", false, 0},
        {"1 {a{b}", false, 0},
        {"1 {a} trailing", false, 0},
        {"1 {a}\r\n1 {again}", false, 0},
        {"1-Win {a}\r\n1 {b}\r\n1-Mac {c}", true, 3},
        {"1-Linux {a}", false, 0},
        {"70000 {too big}", false, 0},
        {"1 {\xC3\x28}", false, 0},
        {"1 {\xED\xA0\x80}", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<TTextEntry> entries;
        std::string why;
        const bool ok = ParseTextList(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text), entries, &why);
        EXPECT_EQ(ok, c.ok) << c.text << " " << why;
        // The count matters only on success, as a refused list may leave earlier entries behind.
        if (ok)
            EXPECT_EQ(entries.size(), c.entries) << c.text;
        else
            EXPECT_NE(why.find("line"), std::string::npos);
    }
}

namespace {

struct TSink final : NSLumso::IPixelWriter
{
    uint32_t BeginImage(uint32_t w, uint32_t h, uint32_t f) override
    {
        width = w;
        height = h;
        format = f;
        return NSLumso::kLumsoOK;
    }
    uint32_t WriteScanLine(uint32_t, const uint8_t* p) override
    {
        // Needs the width from BeginImage. Each line replaces the one before, so pixels holds the
        // whole picture only when it is one line high.
        pixels.assign(p, p + width * 4);
        return NSLumso::kLumsoOK;
    }
    uint32_t width = 0, height = 0, format = 0;
    std::vector<uint8_t> pixels;
};

struct TSource final : NSLumso::IByteReader
{
    explicit TSource(const uint8_t* d) : data(d) {}
    uint32_t ReadAt(int64_t position, int64_t count, void* buffer) override
    {
        std::memcpy(buffer, data + position, size_t(count));
        return NSLumso::kLumsoOK;
    }
    const uint8_t* data;
};

} // namespace

TEST(Resources, PicturesAndCursorsDecode)
{
    const TResource* cursor = FindResource("CURS", 1400);
    ASSERT_NE(cursor, nullptr);
    auto c = ReadCursor(*cursor);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hotspotX, 1);
    EXPECT_EQ(c->hotspotY, 0);
    uint32_t code = 0;
    std::unique_ptr<NSLumso::ILumso> lumso(Lumso_Create("ILumso", &code));
    TSink sink;
    // Starts at the PNG, so the decoder's position 0 is the byte after the hot spot.
    TSource source(c->png);
    EXPECT_EQ(lumso->Decode(&source, int64_t(c->pngSize), &sink), NSLumso::kLumsoOK);
    EXPECT_EQ(sink.format, NSLumso::kPixelFormatRGBA);
    // Two pixels of four bytes: opaque red, then blue with alpha 128.
    EXPECT_EQ(sink.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
    // One byte short of the four that the hot spot takes.
    TResource tooShort{"CURS", 1, nullptr, cursor->data, 3};
    EXPECT_FALSE(ReadCursor(tooShort));
}
