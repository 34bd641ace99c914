/*
 * Checks dialog templates and the conversion of dialog units to pixels. The template tests read a
 * description compiled at build time, send a template built in memory through the writer and back
 * through the reader, and feed faulty descriptions to the compiler. The unit tests compare mapped
 * rectangles with values worked out by hand, and the fixed base units with text measured by the
 * pixel library. The tests share no state, only the two small helpers for names and numbers.
 */
#include "platform/brokka/BrokkaImpl.h"
#include "platform/resources/DialogDescription.h"
#include "platform/resources/DialogUnits.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

using namespace NSResources;

namespace {

TNameOrOrdinal Ordinal(uint16_t n) { return {true, n, {}}; }

TNameOrOrdinal Name(const char16_t* s) { return {false, 0, s}; }

} // namespace

TEST(DialogTemplates, CompiledDescriptionReadsBackFieldByField)
{
    const TResource* r = FindResource("DLOG", 1116);
    ASSERT_NE(r, nullptr);
    // Extended form: version 1, signature 0xFFFF.
    ASSERT_GE(r->size, 4u);
    EXPECT_EQ(r->data[0], 1);
    EXPECT_EQ(r->data[2], 0xFF);
    EXPECT_EQ(r->data[3], 0xFF);
    TDialogTemplate d;
    std::string why;
    ASSERT_TRUE(ReadDialogTemplate(r->data, r->size, d, &why)) << why;
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, 0x80C800C8u);
    EXPECT_EQ(d.cx, 192);
    EXPECT_EQ(d.cy, 63);
    EXPECT_EQ(d.title, u"Export Settings");
    // A dialog without a menu reads back as the default value.
    EXPECT_EQ(d.menu, TNameOrOrdinal{});
    EXPECT_EQ(d.pointSize, 9);
    EXPECT_EQ(d.weight, 400);
    EXPECT_EQ(d.charset, 1);
    EXPECT_EQ(d.typeface, u"Segoe UI");
    struct Item
    {
        uint32_t id;
        TNameOrOrdinal windowClass;
        TNameOrOrdinal title;
        int16_t x, y, cx, cy;
        uint32_t style;
    };
    // Classes and titles each occur both as a number and as a name, so both encodings of both
    // fields are read. The ampersands in "A&&B" must come back as written.
    const Item expected[] = {
        {100, Ordinal(0x82), Name(u"&Format:"), 7, 9, 40, 8, 0x50000000},
        {101, Ordinal(0x85), Name(u""), 50, 7, 80, 60, 0x50010003},
        {102, Ordinal(0x80), Name(u"&Use slices"), 7, 25, 100, 10, 0x50010003},
        {103, Name(u"msctls_trackbar32"), Name(u""), 7, 40, 120, 15, 0x50000000},
        {104, Ordinal(0x82), Name(u"A&&B"), 135, 9, 50, 8, 0x50000002},
        {1, Ordinal(0x80), Name(u"OK"), 135, 42, 50, 14, 0x50010001},
        {105, Ordinal(0x82), Ordinal(7), 170, 5, 20, 20, 0x50000003},
    };
    // Stops the test on a mismatch, since the loop indexes expected by the position in d.items.
    ASSERT_EQ(d.items.size(), std::size(expected));
    for (size_t i = 0; i < d.items.size(); ++i) {
        const TDialogItemTemplate& item = d.items[i];
        const Item& e = expected[i];
        EXPECT_EQ(item.id, e.id) << i;
        EXPECT_EQ(item.windowClass, e.windowClass) << i;
        EXPECT_EQ(item.title, e.title) << i;
        EXPECT_EQ(item.x, e.x) << i;
        EXPECT_EQ(item.y, e.y) << i;
        EXPECT_EQ(item.cx, e.cx) << i;
        EXPECT_EQ(item.cy, e.cy) << i;
        EXPECT_EQ(item.style, e.style) << i;
        EXPECT_TRUE(item.creationData.empty());
    }
}

TEST(DialogTemplates, BothFormsRoundTripAndItemsAreAligned)
{
    TDialogTemplate d;
    d.style = 0x80C800C8;
    d.cx = 214;
    d.cy = 95;
    d.title = u"M";
    d.pointSize = 8;
    d.typeface = u"MS Shell Dlg 2";
    TDialogItemTemplate ok;
    ok.style = 0x50000001;
    ok.x = 51;
    ok.y = 74;
    ok.cx = 50;
    ok.cy = 14;
    ok.id = 1;
    ok.windowClass = Ordinal(0x80);
    ok.title = Name(u"OK");
    TDialogItemTemplate tab = ok;
    tab.windowClass = Name(u"SysTabControl32");
    // Three bytes end off a four-byte boundary, so the item after this one reads back correctly
    // only if writer and reader agree on the padding.
    tab.creationData = {1, 2, 3};
    tab.id = 7;
    d.items = {ok, tab, ok};
    // The same template goes through both forms; fields the older form cannot carry are copied
    // over before the comparison.
    for (bool extended : {true, false}) {
        d.extended = extended;
        const std::vector<uint8_t> bytes = WriteDialogTemplate(d);
        TDialogTemplate back;
        std::string why;
        ASSERT_TRUE(ReadDialogTemplate(bytes.data(), bytes.size(), back, &why)) << why;
        if (!extended) {
            // The older form has no weight, italic flag or character set.
            back.weight = d.weight;
            back.italic = d.italic;
            back.charset = d.charset;
        }
        EXPECT_EQ(back, d) << "extended " << extended;
        // Every shorter prefix fails cleanly.
        for (size_t n = 0; n < bytes.size(); ++n) {
            TDialogTemplate cut;
            EXPECT_FALSE(ReadDialogTemplate(bytes.data(), n, cut, nullptr)) << n;
        }
    }
    // An item count far beyond the data is refused before reserving anything.
    d.extended = true;
    d.items.clear();
    std::vector<uint8_t> bytes = WriteDialogTemplate(d);
    // The item count of the extended form is at offset 16, after two 2-byte fields and three
    // 4-byte ones. It now claims 65535 items while the data holds none.
    bytes[16] = 0xFF;
    bytes[17] = 0xFF;
    TDialogTemplate back;
    EXPECT_FALSE(ReadDialogTemplate(bytes.data(), bytes.size(), back, nullptr));
}

TEST(DialogTemplates, DescriptionErrorsNameTheLine)
{
    struct Case
    {
        const char* text;
        const char* line;
    };
    // In order: no text, an item before its dialog, a missing number, a size above 32767, an
    // unknown item kind, an unknown option, an unclosed quote and an unknown line. The empty text
    // leaves the line number open.
    const Case cases[] = {
        {"", "line"},
        {"item button 1 \"OK\" 0 0 1 1", "line 1"},
        {"dialog \"T\" 0 0 10 10\nitem button 1 \"OK\" 0 0 1", "line 2"},
        {"dialog \"T\" 0 0 10 40000", "line 1"},
        {"dialog \"T\" 0 0 10 10\nitem gadget 1 \"OK\" 0 0 1 1", "line 2"},
        {"dialog \"T\" 0 0 10 10\nitem button 1 \"OK\" 0 0 1 1 colour 3", "line 2"},
        {"dialog \"T 0 0 10 10", "line 1"},
        {"dialog \"T\" 0 0 10 10\nwhatever", "line 2"},
    };
    for (const Case& c : cases) {
        TDialogTemplate d;
        std::string why;
        EXPECT_FALSE(CompileDialogDescription(c.text, d, &why)) << c.text;
        // rfind with position 0 matches only at the start, so the message must begin with the
        // line.
        EXPECT_EQ(why.rfind(c.line, 0), 0u) << c.text << " -> " << why;
    }
}

TEST(DialogUnits, MapsEachEdge)
{
    struct Case
    {
        TDialogBaseUnits base;
        int32_t x, y, w, h;
        TPixelRect expected;
    };
    // The third row has exact halves: 4.5 must become 5, where rounding to even would give 4. The
    // last row has negative edges: -5.25 must become -5, where rounding down would give -6. Base
    // (6, 13) belongs to no font kind, as the mapping takes whatever base it is given.
    const Case cases[] = {
        {{7, 15}, 0, 0, 192, 63, {0, 0, 336, 118}},     // 63 * 15 / 8 = 118.125
        {{7, 15}, 51, 74, 50, 14, {89, 139, 177, 165}}, // 89.25, 138.75, 176.75, 165
        {{6, 13}, 1, 1, 2, 2, {2, 2, 5, 5}},            // 1.5, 1.625, 4.5, 4.875
        {{7, 15}, -3, -5, 3, 5, {-5, -9, 0, 0}},        // -5.25, -9.375
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDialogRect(c.base, c.x, c.y, c.w, c.h), c.expected) << c.x << "," << c.y;
    EXPECT_FALSE(GetDialogBaseUnits(2));
}

TEST(DialogUnits, BaseUnitsAreTheDrawnFontsMetrics)
{
    using namespace NSBrokka;
    TFontRecord font{};
    std::u16string_view face = u"Segoe UI";
    std::copy(face.begin(), face.end(), font.face);
    // The fixed base units hold for this font file only, so without it there is nothing to
    // compare.
    if (NSText::FontFileFor(font).find("DejaVuSansCondensed.ttf") == std::string::npos)
        GTEST_SKIP() << "DejaVu Sans Condensed is not installed";
    for (uint32_t kind : {0u, 1u}) {
        font.size = *GetDialogFontPixels(kind);
        const int32_t letters = NSText::Width(font, U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const TDialogBaseUnits base = *GetDialogBaseUnits(kind);
        // 52 letters divided by 26 give twice the average width; adding 1 before halving rounds to
        // the nearest pixel. A width of 338 gives 13, then 14 / 2 = 7.
        EXPECT_EQ(base.x, (letters / 26 + 1) / 2) << kind;
        EXPECT_EQ(base.y, NSText::Metrics(font).lineHeight) << kind;
    }
}
