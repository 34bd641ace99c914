/*
 * Checks the rounding, parsing and text formatting of numbers shown to the user against tables of
 * inputs and expected results. The fixture fills the fake program services with the unit words of
 * string list 129 before each test, because several formatted texts end in them. The tests call
 * the functions directly, without a document or a host.
 */
#include <gtest/gtest.h>

#include "base/TextConversion.h"
#include "document/DisplayFormatting.h"
#include "document/tests/DocumentTestSupport.h"

namespace {

using namespace NSTavorin;

class DisplayFormatting : public ::testing::Test
{
protected:
    DisplayFormatting()
    {
        for (const NSDocumentTest::TText& text : NSDocumentTest::Texts())
            fServices.AddText(NSTrasko::StringResourceID(129, text.fEntry), text.fText);
    }
    NSTestSupport::CFakeProgramServices fServices;
};

TEST_F(DisplayFormatting, RoundToSignificantDigits)
{
    struct Case
    {
        int32_t fValue;
        int32_t fDigits;
        int32_t fExpected;
    };
    // The step follows from the digit count: 12345 at 2 digits is rounded to whole thousands,
    // 12000. 9960 carries into a new power of ten, and halves go away from zero, 1250 to 1300 and
    // -1250 to -1300. The extremes must not overflow int32_t.
    for (const Case& c : {Case{150, 2, 150}, Case{12345, 2, 12000}, Case{-12345, 2, -12000}, Case{99, 2, 99},
                          Case{9960, 2, 10000}, Case{999, 2, 1000}, Case{1250, 2, 1300}, Case{-1250, 2, -1300},
                          Case{INT32_MAX, 2, 2100000000}, Case{INT32_MIN, 2, -2100000000}})
        EXPECT_EQ(RoundToSignificantDigits(c.fValue, c.fDigits), c.fExpected) << c.fValue << " " << c.fDigits;
}

TEST_F(DisplayFormatting, RoundToMultipleRoundsHalvesAwayFromZero)
{
    EXPECT_DOUBLE_EQ(RoundToMultiple(2.5, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(RoundToMultiple(-2.5, 1.0), -3.0);
    EXPECT_DOUBLE_EQ(RoundToMultiple(2.4, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(RoundToMultiple(-2.4, 1.0), -2.0);
    // 1.96 is about 19.6 steps of 0.1 and rounds to 20 of them; 20 x 0.1 need not be exact in
    // binary, hence the tolerance.
    EXPECT_NEAR(RoundToMultiple(1.96, 0.1), 2.0, 1e-12);
}

// Typed tempos: the decimal text is rounded, never its binary double, and never cut short.
TEST_F(DisplayFormatting, ParseThousandthsRoundsTheTypedDecimals)
{
    struct Case
    {
        std::u16string fText;
        bool fParses;
        int64_t fValue;
    };
    // 64.0015 is 64001.5 thousandths and rounds up to 64002, while 64.0024999 stays below the
    // half. A point or a comma starts the decimals, but a second separator fails the parse. A
    // number too large is held at 10^15 and still parses.
    const Case cases[] = {
        {u"64.002", true, 64002},
        {u"64,002", true, 64002},
        {u"64.0015", true, 64002},
        {u"64.0025", true, 64003},
        {u"64.0024999", true, 64002},
        {u"99.9996", true, 100000},
        {u" 120 ", true, 120000},
        {u"+7", true, 7000},
        {u"-2.5", true, -2500},
        {u".5", true, 500},
        {u"5.", true, 5000},
        {u"99999999999999999999", true, 1'000'000'000'000'000},
        {u"", false, 0},
        {u"-", false, 0},
        {u",", false, 0},
        {u"64,002.5", false, 0},
        {u"64.0.1", false, 0},
        {u"64abc", false, 0},
        {u"1e2", false, 0},
        {u"6 4", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so it shows that a failed parse leaves the variable as it was.
        int64_t value = -1;
        EXPECT_EQ(ParseThousandths(c.fText, value), c.fParses) << NSTextPackage::NarrowToASCII(c.fText, '?');
        EXPECT_EQ(value, c.fParses ? c.fValue : -1) << NSTextPackage::NarrowToASCII(c.fText, '?');
    }
}

TEST_F(DisplayFormatting, Texts)
{
    struct Case
    {
        std::u16string fActual;
        std::u16string fExpected;
    };
    // Times are rounded to two digits before the unit is chosen, so 999 ms reads 1.0 s.
    const Case cases[] = {
        {FormatMilliseconds(1234), u"1.2 s"},
        {FormatMilliseconds(9960), u"10 s"},
        {FormatMilliseconds(999), u"1.0 s"},
        {FormatMilliseconds(95), u"95 ms"},
        {FormatMilliseconds(0), u"0 ms"},
        {FormatMilliseconds(123456), u"120 s"},
        {FormatByteSize(1536), u"1 kB"},
        {FormatByteSize(2047), u"2 kB"},
        {FormatByteSize(1048576), u"1.0 MB"},
        {FormatByteSize(int64_t{3} << 30), u"3.0 GB"},
        {FormatByteSize(0), u"0 bytes"},
        {FormatByteSize(1), u"1 byte"},
        {FormatByteSize(1023), u"1023 bytes"},
        {FormatByteSize(-5), u"-5 bytes"},
        {FormatSampleRate(44100), u"44.1 kHz"},
        {FormatSampleRate(48000), u"48 kHz"},
        {FormatSampleRate(22050), u"22.050 kHz"},
        {FormatSampleRate(999), u"999 Hz"},
        {FormatBitDepth(24), u"24 bits"},
        {FormatBitDepth(8), u"8 bits"},
        {FormatBitDepth(12), u""},
        {FormatThousandths(120000), u"120.000"},
        {FormatThousandths(-1500), u"-1.500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fActual, c.fExpected) << std::string(c.fExpected.begin(), c.fExpected.end());
}

} // namespace
