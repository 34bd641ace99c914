/*
 * Checks how knob values become display texts and how time signatures are looked up. The fixture
 * registers templates with the fake services, and the formatters round a value, pick a template
 * and fill in the number. The time signature test needs no texts and so runs without the fixture.
 */
#include "app/shell/KnobTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/shell/ResourceIDs.h"
#include "base/TextFormatting.h"
#include "framework/tests/FakeProgramServices.h"

using namespace NSTavorin;

namespace {

class KnobTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classic locale fixes the point as decimal sign and leaves out digit grouping, as the
        // expected "2000000.0 dB" needs.
        NSTextPackage::InitNumberFormatting(std::locale::classic());
        fServices.AddText(kDecibelText, u"^0 dB");
        fServices.AddText(kMinusInfinityDecibelText, u"-∞ dB");
        fServices.AddText(kHertzText, u"^0 Hz");
        fServices.AddText(kKilohertzText, u"^0 kHz");
    }
    NSTestSupport::CFakeProgramServices fServices;
};

} // namespace

TEST_F(KnobTexts, DecibelsShowWhatAKnobCanTell)
{
    // Only values below -1000 read as minus infinity; -1000.0 itself is still a number. 1e12 is
    // held at 2000000. As a double, 0.95 lies just under the tie, so "1.0" needs rounding after
    // scaling by ten: 9.5 becomes 10.
    struct Case
    {
        double decibels;
        std::u16string text;
    } cases[] = {{0.04, u"0.0 dB"},    {-0.06, u"-0.1 dB"},      {3.456, u"3.5 dB"}, {12.34, u"12.3 dB"},
                 {-1000.5, u"-∞ dB"},  {-1000.0, u"-1000.0 dB"}, {0.0, u"0.0 dB"},   {0.95, u"1.0 dB"},
                 {-24.0, u"-24.0 dB"}, {1e12, u"2000000.0 dB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decibels);
        EXPECT_EQ(FormatKnobValueText(c.decibels), c.text);
    }
}

TEST_F(KnobTexts, FrequenciesKeepTwoSignificantDigits)
{
    // Rounding comes before the choice of unit: 999 becomes 1000 and shows as "1.0 kHz", and 9960
    // becomes 10000, whose two digits leave no decimal.
    struct Case
    {
        uint32_t hertz;
        std::u16string text;
    } cases[] = {{987, u"990 Hz"}, {1234, u"1.2 kHz"}, {15678, u"16 kHz"}, {440, u"440 Hz"},
                 {20, u"20 Hz"},   {999, u"1.0 kHz"},  {9960, u"10 kHz"},  {20000, u"20 kHz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        EXPECT_EQ(FormatEqualizerValueText(c.hertz), c.text);
    }
}

TEST(TimeSignatures, TableLookups)
{
    EXPECT_EQ(FindTimeSignatureIndex(6, 8), 4);
    EXPECT_EQ(FindTimeSignatureIndex(3, 8), -1);
    EXPECT_EQ(FindTimeSignatureIndex(2, 4), 0);
    EXPECT_EQ(FindTimeSignatureIndex(7, 8), 5);
    // The round trip holds only while no pair occurs twice in the table.
    for (int32_t i = 0; i < kTimeSignatureCount; ++i)
        EXPECT_EQ(FindTimeSignatureIndex(GetTimeSignatureNumerator(i), GetTimeSignatureDenominator(i)), i);
    // -1 and 6 lie just outside the valid indexes 0 to 5.
    EXPECT_THROW(GetTimeSignatureNumerator(-1), std::out_of_range);
    EXPECT_THROW(GetTimeSignatureDenominator(6), std::out_of_range);
}
