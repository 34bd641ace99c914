#include "StorageFixture.h"

#include "base/TextFormatting.h"

#include <locale>

using namespace NSTextPackage;

namespace {

// An English-style grouped punctuation, so the tests need no installed locale.
struct CGroupedPunctuation : std::numpunct<wchar_t>
{
    wchar_t do_decimal_point() const override { return L'.'; }
    wchar_t do_thousands_sep() const override { return L','; }
    std::string do_grouping() const override { return "\3"; }
};

struct CCommaDecimal : std::numpunct<wchar_t>
{
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

using TextFormatting = StorageTest;

TEST_F(TextFormatting, ComparisonSkipsTheMarkAndFoldsCaseOnlyWhenAsked)
{
    EXPECT_EQ(CompareTextIgnoringCase(u"\uFEFFabc", u"ABC"), kCompare_Equal);
    EXPECT_EQ(CompareTextIgnoringCase(u"a", u"b"), kCompare_Less);
    EXPECT_EQ(CompareTextIgnoringCase(u"B", u"a"), kCompare_Greater);
    EXPECT_EQ(CompareTextIgnoringCase(u"", u""), kCompare_Equal);
    EXPECT_EQ(CompareText(u"", u""), kCompare_Equal);
    EXPECT_NE(CompareText(u"a", u"A"), kCompare_Equal);
    EXPECT_EQ(CompareText(u"\uFF21", u"A"), kCompare_Equal) << "width is ignored";
    EXPECT_NE(CompareTextIgnoringCase(u"e", u"\u00E9"), kCompare_Equal) << "accents still count";
}

TEST_F(TextFormatting, CaseMappingKeepsTheLength)
{
    EXPECT_EQ(ToUpper(u"abc\u00E9\u00DF"), u"ABC\u00C9\u00DF");
    EXPECT_EQ(ToLower(u"ABC\u00C9"), u"abc\u00E9");
    std::u16string pair{0xD83D, 0xDE00};
    EXPECT_EQ(ToLower(pair), pair);
    EXPECT_EQ(ToUpper(u""), u"");
}

TEST_F(TextFormatting, NumbersWithAGroupedLocale)
{
    InitNumberFormatting(std::locale(std::locale::classic(), new CGroupedPunctuation));
    EXPECT_EQ(FormatInteger(1234567, kNumberPunctuation_Locale), u"1,234,567");
    EXPECT_EQ(FormatInteger(1234567, kNumberPunctuation_NoGrouping), u"1234567");
    EXPECT_EQ(FormatInteger(-5, kNumberPunctuation_Locale), u"-5");
    EXPECT_EQ(FormatInteger(1234, static_cast<ENumberPunctuation>(1)), u"1,234");
    EXPECT_EQ(FormatFloat(0.125, 3, kNumberPunctuation_Locale), u"0.125");
    EXPECT_EQ(FormatFloat(0.125, 0, kNumberPunctuation_Locale), u"0");
    EXPECT_EQ(FormatFloat(1234.5, 1, kNumberPunctuation_Locale), u"1,234.5");

    InitNumberFormatting(std::locale(std::locale::classic(), new CCommaDecimal));
    EXPECT_EQ(FormatFloat(1234.5, 2, kNumberPunctuation_NoGrouping), u"1234,50");
    double parsed = 0;
    EXPECT_TRUE(ParseFloat(u"2,5 ms", &parsed));
    EXPECT_EQ(parsed, 2.5);
    InitNumberFormatting();
}

TEST_F(TextFormatting, MissingUserLocaleFallsBack)
{
    const char* saved = std::getenv("LC_ALL");
    std::string keep = saved != nullptr ? saved : "";
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    InitNumberFormatting();
    EXPECT_EQ(FormatInteger(1234567, kNumberPunctuation_Locale), u"1234567");
    if (saved != nullptr)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    InitNumberFormatting();
}

TEST_F(TextFormatting, Parsing)
{
    InitNumberFormatting(std::locale::classic());
    int64_t value = -1;
    EXPECT_TRUE(ParseInteger(u"12 bars", &value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(ParseInteger(u"x12", &value));
    EXPECT_FALSE(ParseInteger(u"", &value));

    struct Case
    {
        const char16_t* text;
        bool found;
        int64_t value;
    };
    const Case cases[] = {
        {u"  +42", true, 42}, {u"-", true, 0}, {u"x1", false, 0}, {u"12-3", true, 12}, {u"--5", true, 0},
    };
    for (const Case& c : cases) {
        int64_t out = -1;
        EXPECT_EQ(TextToInteger(c.text, &out), c.found);
        EXPECT_EQ(out, c.value);
    }
    double real = -1;
    EXPECT_TRUE(TextToFloat(u" 2.75s", &real));
    EXPECT_EQ(real, 2.75);
    EXPECT_EQ(IntegerToDecimalText(-9223372036854775807LL - 1), u"-9223372036854775808");
}

TEST_F(TextFormatting, TemplatesAndCharacterReplacement)
{
    struct Case
    {
        const char16_t* pattern;
        std::vector<std::u16string> parameters;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"^1 of ^0", {u"A", u"B"}, u"B of A"},
        {u"^5", {u"A", u"B"}, u""},
        {u"5^", {u"A"}, u"5^"},
        {u"^^0", {u"A"}, u"^A"},
        {u"^99999999999x", {u"A"}, u"x"},
        {u"^0^0", {u"A"}, u"AA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceParameters(c.pattern, c.parameters), c.expected);
    EXPECT_EQ(ReplaceCharacters(u"a:b", FileNameReservedCharacters(), u'_'), u"a_b");
    EXPECT_EQ(ReplaceCharacters(u"a\x1A\x01", FileNameReservedCharacters(), u'_'), u"a\x1A_");
}
