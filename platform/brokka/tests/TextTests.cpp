/*
 * Draws text into a small memory surface and checks measured widths, ink positions and shortened
 * strings against expected values. The fixture puts a device context over a pixel vector and a
 * canvas on that context, so what the canvas draws can be read straight from fPixels. Ink reduces
 * those pixels to a bounding box by comparing them with the black that SetUp fills in, so a test
 * that draws several times has to refill the surface in between. Font file choice, decoding and
 * truncation are checked by calling NSText directly, without the canvas.
 */
#include "platform/brokka/BrokkaImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace NSBrokka;

namespace {

// The name is copied without its terminator; the zeroed record supplies it, so the name has to be
// shorter than the face array.
TFontRecord Font(const char16_t* face, float size, uint32_t bold = 0)
{
    TFontRecord f{};
    std::u16string_view name = face;
    std::copy(name.begin(), name.end(), f.face);
    f.size = size;
    f.bold = bold;
    return f;
}

// Bounding box of drawn pixels, with right and bottom exclusive: a single pixel at (5, 7) gives
// left 5, right 6, top 7, bottom 8.
struct TInk
{
    // The box starts inside out, so the first pixel found replaces all four values, and right
    // stays -1 when there is none.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Any() const { return right >= 0; }
};

// The text tests run on the DejaVu Sans files pinned in data/fonts (the test's
// fontconfig sees no others), so widths and positions are recorded numbers.
class Text : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fFont = Font(u"Segoe UI", 12);
        fFile = NSText::FontFileFor(fFont);
        // Checked first, because the recorded numbers hold for this font only. A failure leaves
        // SetUp here with fDC still null, and TearDown runs all the same.
        ASSERT_EQ(fFile, std::string(PINNED_FONT_DIR) + "/DejaVuSans.ttf");
        fBrokka.reset(NewBrokka("IBrokka", nullptr));
        // Opaque black is the value Ink takes for background.
        fPixels.assign(size_t(kW * kH), 0xFF000000u);
        fSurface = {fPixels.data(), kW, kH, kW * 4};
        fDC = gdi::CreateDCOnSurface(fSurface);
        uint32_t code = 0;
        fCanvas.reset(fBrokka->CreateCanvasOnDeviceContext(&fDC, &code));
        fBrokka->GetTextMeasurer(&fMeasurer);
    }
    void TearDown() override
    {
        // The canvas was created on the device context, so it goes before the context is deleted.
        fCanvas.reset();
        if (fDC)
            gdi::DeleteDC(fDC);
    }
    // Looks only at rows fromY up to but not including toY, yet reports positions on the whole
    // surface.
    TInk Ink(int fromY = 0, int toY = kH) const
    {
        TInk ink;
        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < kW; ++x)
                if (fPixels[size_t(y * kW + x)] != 0xFF000000u) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x + 1);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y + 1);
                }
        return ink;
    }
    float Width(const char16_t* text)
    {
        TSize size;
        EXPECT_EQ(fMeasurer->MeasureText(text, &fFont, &size), kBrokkaOK);
        return size.width;
    }

    static constexpr int kW = 300, kH = 120;
    TFontRecord fFont{};
    std::string fFile;
    std::unique_ptr<IBrokka> fBrokka;
    std::vector<uint32_t> fPixels;
    PixelSurface fSurface{};
    gdi::HDC fDC{nullptr};
    std::unique_ptr<ICanvas> fCanvas;
    // Obtained from fBrokka; the fixture does not delete it.
    ITextMeasurer* fMeasurer{nullptr};
    const TColor fWhite{255, 255, 255, 255};
};

} // namespace

TEST_F(Text, WidthsAreTheFontsHintedAdvances)
{
    // The pinned font's hinted advances at 12 pixels, summed and rounded.
    struct Case
    {
        const char16_t* text;
        float width;
    } cases[] = {{u"Hello, world", 70}, {u"Bars:", 30}, {u"WWWW iiii", 64}, {u"1.2.3b2", 48}};
    for (const Case& c : cases)
        EXPECT_EQ(Width(c.text), c.width) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    float ascent = 0, lineHeight = 0;
    EXPECT_EQ(fMeasurer->GetFontMetrics(&fFont, &ascent, &lineHeight), kBrokkaOK);
    EXPECT_EQ(ascent, 12);
    EXPECT_EQ(lineHeight, 15);
    // The bold face is its own file and measures wider; an empty text is 0 wide and a line high.
    TFontRecord bold = Font(u"MS Shell Dlg 2", 12, 1);
    EXPECT_EQ(NSText::FontFileFor(bold), std::string(PINNED_FONT_DIR) + "/DejaVuSans-Bold.ttf");
    TSize boldSize;
    fMeasurer->MeasureText(u"Hello, world", &bold, &boldSize);
    EXPECT_EQ(boldSize.width, 81);
    TSize empty;
    fMeasurer->MeasureText(u"", &fFont, &empty);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, lineHeight);
}

TEST_F(Text, DrawTextItemsStartsAtTheBaseline)
{
    TTextItem item{20, 50, u"Hxg"};
    EXPECT_EQ(fCanvas->DrawTextItems(&item, 1, &fFont, &fWhite), kBrokkaOK);
    // The ink as the pinned font puts it: H from one pixel right of the start up
    // to nine rows above the baseline, g three rows below it.
    TInk ink = Ink();
    ASSERT_TRUE(ink.Any());
    EXPECT_EQ(ink.left, 21);
    EXPECT_EQ(ink.top, 41);
    EXPECT_EQ(ink.right, 43);
    // Bottom is exclusive: with the baseline at 50, the H fills rows 41 to 49 and the g reaches
    // row 52, hence 53.
    EXPECT_EQ(ink.bottom, 53);
    EXPECT_EQ(Ink(0, 50).bottom, 50); // the H's foot is the row just above the baseline
}

TEST_F(Text, InRectAlignsAndWraps)
{
    float ascent = 0, lineHeight = 0;
    fMeasurer->GetFontMetrics(&fFont, &ascent, &lineHeight);
    struct Case
    {
        uint32_t alignment;
        int expectedLeft;
    };
    const int width = int(Width(u"Stop"));
    // The rectangle is 100 wide from x = 10. Were the text 30 wide, it would start at 45 when
    // centred and at 80 when right-aligned. The tolerance of 2 below covers the gap between a
    // glyph's origin and its first inked column.
    for (Case c : {Case{kAlignLeft, 10}, Case{kAlignCentre, 10 + (100 - width) / 2}, Case{kAlignRight, 110 - width}}) {
        std::fill(fPixels.begin(), fPixels.end(), 0xFF000000u);
        TRect r{10, 5, 110, 40};
        fCanvas->DrawTextInRect(&r, u"Stop", &fFont, c.alignment, &fWhite);
        TInk ink = Ink();
        EXPECT_NEAR(ink.left, c.expectedLeft, 2) << c.alignment;
        EXPECT_LE(ink.right, 110);
        EXPECT_GE(ink.top, 5);
    }
    // Three words that fit two to a line give two lines, each a line height apart.
    const char16_t* text = u"alpha beta gamma";
    // Two spare pixels let the first two words share a line while the third still has to wrap.
    const float w = Width(u"alpha beta") + 2;
    float height = 0;
    EXPECT_EQ(fMeasurer->MeasureTextInWidth(text, &fFont, kAlignLeft, w, &height), kBrokkaOK);
    EXPECT_EQ(height, 2 * lineHeight);
    fMeasurer->MeasureTextInWidth(text, &fFont, kAlignLeft, 1000, &height);
    EXPECT_EQ(height, lineHeight);
    // At width 1000 only the explicit breaks make lines, and each \r\n pair has to count as one
    // break, giving 3 lines rather than 5.
    fMeasurer->MeasureTextInWidth(u"one\r\ntwo\r\nthree", &fFont, kAlignLeft, 1000, &height);
    EXPECT_EQ(height, 3 * lineHeight);
    std::fill(fPixels.begin(), fPixels.end(), 0xFF000000u);
    TRect r{0, 0, w, 100};
    fCanvas->DrawTextInRect(&r, text, &fFont, kAlignLeft, &fWhite);
    EXPECT_TRUE(Ink(int(lineHeight), int(2 * lineHeight)).Any());
    EXPECT_FALSE(Ink(int(2 * lineHeight), kH).Any());
    // The rectangle clips: a rect one line high shows one line only.
    std::fill(fPixels.begin(), fPixels.end(), 0xFF000000u);
    // The text still wraps into two lines at this width, so the second would show below the
    // rectangle if drawing were not clipped.
    TRect small{0, 0, w, lineHeight};
    fCanvas->DrawTextInRect(&small, text, &fFont, kAlignLeft, &fWhite);
    EXPECT_FALSE(Ink(int(lineHeight), kH).Any());
}

TEST_F(Text, TruncationEndsOrSplitsWithAnEllipsis)
{
    const std::u32string text = NSText::Decode(u"Export Settings of the loop");
    const double full = Width(u"Export Settings of the loop");
    EXPECT_EQ(NSText::Truncate(fFont, text, full, false), text);
    for (bool middle : {false, true}) {
        // One pixel too narrow, half the width, and room for only a few characters.
        for (double width : {full - 1, full / 2, 20.0}) {
            const std::u32string cut = NSText::Truncate(fFont, text, width, middle);
            ASSERT_FALSE(cut.empty());
            EXPECT_LE(NSText::Width(fFont, cut), width);
            EXPECT_NE(cut.find(char32_t(0x2026)), std::u32string::npos);
            EXPECT_EQ(cut.front(), U'E');
            // A middle cut keeps the end of the text, the p of "loop"; a result of one or two
            // characters may have no room for it.
            if (middle && cut.size() > 2) {
                EXPECT_EQ(cut.back(), U'p');
            }
            if (!middle) {
                EXPECT_EQ(cut.back(), char32_t(0x2026));
            }
        }
    }
    // One pixel is too narrow for any result, so an empty string is expected instead of a lone
    // ellipsis.
    EXPECT_TRUE(NSText::Truncate(fFont, text, 1, false).empty());
    // Drawn truncated text stays within its width.
    TPoint at{10, 10};
    fCanvas->DrawTextTruncated(&at, u"Export Settings of the loop", 60, 0, &fFont, &fWhite);
    TInk ink = Ink();
    EXPECT_TRUE(ink.Any());
    // The text may reach 10 + 60 = 70; the check allows one column more.
    EXPECT_LE(ink.right, 71);
    EXPECT_GE(ink.top, 10);
}

TEST_F(Text, SurrogatesAndClipping)
{
    EXPECT_EQ(NSText::Decode(u"a\U0001F600b"), std::u32string(U"a\U0001F600b"));
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
    EXPECT_EQ(NSText::Decode(lone), std::u32string(U"a\uFFFDb"));
    TRect clip{0, 0, 30, 120};
    fCanvas->ClipToRect(&clip);
    TTextItem item{0, 40, u"A long line that runs past the clip"};
    fCanvas->DrawTextItems(&item, 1, &fFont, &fWhite);
    EXPECT_LE(Ink().right, 30);
}
