/*
 * Checks text comparison, case mapping, number formatting and parsing, and template replacement by
 * passing in literal UTF-16 text and comparing results. The formatting calls take no locale
 * argument: they use whatever InitNumberFormatting installed last, so the tests share that
 * setting. A test that installs its own punctuation therefore ends with a call without arguments,
 * and the parsing test first installs the classic locale. ApplyNumberPunctuation is different: it
 * changes a locale object passed to it, which the tests then read back through a stream of their
 * own.
 */
#include "StorageFixture.h"

#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace NSTextPackage;

namespace {

// An English-style grouped punctuation, so the tests need no installed locale.
struct CGroupedPunctuation : std::numpunct<wchar_t>
{
    wchar_t do_decimal_point() const override { return L'.'; }
    wchar_t do_thousands_sep() const override { return L','; }
    // The string is a list of group sizes held as bytes: a single 3, and the last size repeats, so
    // 1234567 becomes 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

// Swaps the two marks of the grouped punctuation, so a result shows whether the decimal mark came
// from the locale or was fixed as a point.
struct CCommaDecimal : std::numpunct<wchar_t>
{
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

using TextFormatting = StorageTest;

// A U+FEFF at the start of either text takes no part in the comparison, so it neither makes equal
// texts differ nor affects their order. Both argument positions are tried, since each side has to
// skip its own mark.
TEST_F(TextFormatting, ComparisonSkipsTheMarkAndFoldsCaseOnlyWhenAsked)
{
    EXPECT_EQ(CompareTextIgnoringCase(u"\uFEFFabc", u"ABC"), kCompare_Equal);
    EXPECT_EQ(CompareTextIgnoringCase(u"abc", u"\uFEFFABC"), kCompare_Equal);
    EXPECT_EQ(CompareTextIgnoringCase(u"a", u"b"), kCompare_Less);
    EXPECT_EQ(CompareTextIgnoringCase(u"B", u"a"), kCompare_Greater);
    EXPECT_EQ(CompareTextIgnoringCase(u"", u""), kCompare_Equal);
    EXPECT_EQ(CompareText(u"", u""), kCompare_Equal);
    EXPECT_NE(CompareText(u"a", u"A"), kCompare_Equal);
    EXPECT_NE(CompareTextIgnoringCase(u"e", u"\u00E9"), kCompare_Equal) << "accents still count";
}

// Exact comparison ignores width only: a full-width or half-width form equals its ordinary one,
// while superscripts, ligatures and Roman numerals stay different from the letters they stand for.
TEST_F(TextFormatting, ExactComparisonFoldsWidthAndNoOtherCompatibilityForm)
{
    const struct
    {
        const char16_t* fLeft;
        const char16_t* fRight;
        bool fEqual;
    } cases[] = {
        {u"\uFF21", u"A", true},          // full-width A
        {u"\uFF41\uFF42c", u"abc", true}, // full-width a and b
        {u"\uFF76", u"\u30AB", true},     // half-width katakana ka
        {u"x\u3000y", u"x y", true},      // ideographic space
        {u"abc", u"\uFEFFabc", true},     // a mark on the second text
        {u"\u00B2", u"2", false},         // superscript two
        {u"\uFB01", u"fi", false},        // the fi ligature
        {u"\u216B", u"XII", false},       // Roman numeral twelve
        {u"\u2460", u"1", false},         // circled one
        {u"\uFF21", u"a", false},         // width folds, case does not
    };
    for (const auto& c : cases) {
        // Every row runs through the same two expectations, so the trace is what tells a reader
        // which pair failed.
        SCOPED_TRACE(NSTextPackage::UnicodeToUTF8(c.fLeft, false) + " / " +
                     NSTextPackage::UnicodeToUTF8(c.fRight, false));
        EXPECT_EQ(CompareText(c.fLeft, c.fRight) == kCompare_Equal, c.fEqual);
        // Equality has to hold whichever text comes first. Running the pair both ways catches
        // folding applied to one argument only.
        EXPECT_EQ(CompareText(c.fRight, c.fLeft) == kCompare_Equal, c.fEqual);
    }
}

TEST_F(TextFormatting, CaseMappingKeepsTheLength)
{
    // The sharp s stays as it is because its full uppercase form is two letters, which would break
    // the rule of one unit out for each unit in.
    EXPECT_EQ(ToUpper(u"abc\u00E9\u00DF"), u"ABC\u00C9\u00DF");
    EXPECT_EQ(ToLower(u"ABC\u00C9"), u"abc\u00E9");
    // A surrogate pair, U+1F600 here. Neither half may be changed on its own, or the text would no
    // longer be valid UTF-16.
    std::u16string pair{0xD83D, 0xDE00};
    EXPECT_EQ(ToLower(pair), pair);
    EXPECT_EQ(ToUpper(u""), u"");
}

TEST_F(TextFormatting, NumbersWithAGroupedLocale)
{
    // The locale takes ownership of the facet and deletes it with the last locale that uses it, so
    // the plain new needs no matching delete.
    InitNumberFormatting(std::locale(std::locale::classic(), new CGroupedPunctuation));
    EXPECT_EQ(FormatInteger(1234567, kNumberPunctuation_Locale), u"1,234,567");
    EXPECT_EQ(FormatInteger(1234567, kNumberPunctuation_NoGrouping), u"1234567");
    EXPECT_EQ(FormatInteger(-5, kNumberPunctuation_Locale), u"-5");
    // 1 is a selector value other than the two named ones; in FormatInteger it still gives the
    // locale's grouping.
    EXPECT_EQ(FormatInteger(1234, static_cast<ENumberPunctuation>(1)), u"1,234");
    EXPECT_EQ(FormatFloat(0.125, 3, kNumberPunctuation_Locale), u"0.125");
    EXPECT_EQ(FormatFloat(0.125, 0, kNumberPunctuation_Locale), u"0");
    EXPECT_EQ(FormatFloat(1234.5, 1, kNumberPunctuation_Locale), u"1,234.5");

    InitNumberFormatting(std::locale(std::locale::classic(), new CCommaDecimal));
    // Switching grouping off drops only the thousands mark. The comma stays as decimal mark, and
    // the fraction is padded to the two digits asked for.
    EXPECT_EQ(FormatFloat(1234.5, 2, kNumberPunctuation_NoGrouping), u"1234,50");
    double parsed = 0;
    // Parsing follows the installed locale as well: the comma is read as the decimal mark, and
    // reading stops at the space before the unit.
    EXPECT_TRUE(ParseFloat(u"2,5 ms", &parsed));
    EXPECT_EQ(parsed, 2.5);
    InitNumberFormatting();
}

namespace {

// Makes the English (United States) locale loadable by name for its lifetime: where the system
// lacks it, it is built into the test's temporary folder once and found there through LOCPATH.
// glibc keeps a little memory for every locale found through LOCPATH; that is not the program's
// leak, so the leak checker looks away meanwhile.
class CEnglishLocale
{
public:
    CEnglishLocale()
    {
        if (Loads())
            return;
        const char* tmp = std::getenv("TMPDIR");
        // Static, so that the folder name and the build result serve the whole process and
        // localedef runs at most once. The process number keeps test programs running side by side
        // out of each other's folder.
        static const std::string folder =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/locales-" + std::to_string(::getpid());
        static const bool built = std::system(("mkdir -p '" + folder + "' && localedef -i en_US -f UTF-8 '" + folder +
                                               "/en_US.UTF-8' > /dev/null 2>&1")
                                                  .c_str()) == 0;
        if (!built) {
            fWhy = "the en_US.UTF-8 locale is not installed and localedef could not build it";
            return;
        }
#if defined(__SANITIZE_ADDRESS__)
        // Affects only allocations made by this thread from here on, and each disable needs one
        // enable. The flag makes sure the destructor calls it only after this line has run.
        __lsan_disable();
        fLeakCheckOff = true;
#endif
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* previous = std::getenv("LOCPATH"))
            fPreviousPath = previous;
        setenv("LOCPATH", folder.c_str(), 1);
        fPathSet = true;
        if (!Loads())
            fWhy = "the en_US.UTF-8 locale built by localedef does not load";
    }
    // Undoes only what the constructor reached. When the locale loaded at once or could not be
    // built, LOCPATH was never touched and stays as it is.
    ~CEnglishLocale()
    {
        if (fPathSet && fPreviousPath)
            setenv("LOCPATH", fPreviousPath->c_str(), 1);
        else if (fPathSet)
            unsetenv("LOCPATH");
#if defined(__SANITIZE_ADDRESS__)
        if (fLeakCheckOff)
            __lsan_enable();
#endif
    }
    // A copy would restore LOCPATH and switch the leak checker back on a second time.
    CEnglishLocale(const CEnglishLocale&) = delete;
    CEnglishLocale& operator=(const CEnglishLocale&) = delete;

    // Empty when the locale loads; else why it does not.
    const std::string& Why() const { return fWhy; }

private:
    static bool Loads()
    {
        // The constructor of std::locale throws runtime_error for a name it cannot find, so
        // building a temporary is the whole test.
        try {
            std::locale("en_US.UTF-8");
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }

    std::string fWhy;
    // Holds no value when LOCPATH was unset, which the destructor must bring back with unsetenv
    // rather than by setting an empty string.
    std::optional<std::string> fPreviousPath;
    bool fPathSet{false};
    bool fLeakCheckOff{false};
};

// Writes the number through a stream that carries the given locale, so the result shows that
// object's own grouping and not the setting of InitNumberFormatting.
std::u16string Format(int64_t value, const std::locale& locale)
{
    std::wostringstream stream;
    stream.imbue(locale);
    stream << value;
    std::u16string out;
    for (wchar_t c : stream.str())
        out.push_back(char16_t(c));
    return out;
}

} // namespace

// The locale selector gives a named locale its own grouping back after the other selector took it
// away, however often the two alternate; a locale without grouping of its own stays without.
TEST_F(TextFormatting, TheLocaleSelectorGivesGroupingBackToALocaleThatHadItSwitchedOff)
{
    // Has to stay alive for the whole test, because the locale is loaded by name again further
    // down.
    const CEnglishLocale available;
    if (!available.Why().empty())
        GTEST_SKIP() << available.Why();
    std::locale english("en_US.UTF-8");
    ASSERT_EQ(Format(1234567, english), u"1,234,567");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ApplyNumberPunctuation(kNumberPunctuation_NoGrouping, english);
        EXPECT_EQ(Format(1234567, english), u"1234567");
        ApplyNumberPunctuation(kNumberPunctuation_Locale, english);
        EXPECT_EQ(Format(1234567, english), u"1,234,567");
        // Asking for the locale's grouping twice in a row must leave it on; the selector sets a
        // state and does not toggle it.
        ApplyNumberPunctuation(kNumberPunctuation_Locale, english);
        EXPECT_EQ(Format(1234567, english), u"1,234,567");
    }
    ApplyNumberPunctuation(kNumberPunctuation_NoGrouping, english);
    ApplyNumberPunctuation(static_cast<ENumberPunctuation>(1), english);
    EXPECT_EQ(Format(1234567, english), u"1234567") << "other selectors change nothing";

    InitNumberFormatting(std::locale("en_US.UTF-8"));
    std::locale prepared = GetNumberFormatLocale(kNumberPunctuation_NoGrouping);
    ApplyNumberPunctuation(kNumberPunctuation_Locale, prepared);
    EXPECT_EQ(Format(1234567, prepared), u"1,234,567");

    std::locale classic = std::locale::classic();
    ApplyNumberPunctuation(kNumberPunctuation_NoGrouping, classic);
    ApplyNumberPunctuation(kNumberPunctuation_Locale, classic);
    EXPECT_EQ(Format(1234567, classic), u"1234567");
    InitNumberFormatting();
}

TEST_F(TextFormatting, MissingUserLocaleFallsBack)
{
    const char* saved = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate the pointer. Afterwards the pointer serves
    // only to tell an unset variable from an empty one.
    std::string keep = saved != nullptr ? saved : "";
    // LC_ALL outranks the other locale variables, so a name that does not exist makes the user's
    // locale fail to load. The number then comes out without grouping.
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
        // Starts at -1 so that the 0 expected for "x1" proves the function writes its output even
        // when it finds no number. A lone sign, by contrast, counts as found, with value 0.
        int64_t out = -1;
        EXPECT_EQ(TextToInteger(c.text, &out), c.found);
        EXPECT_EQ(out, c.value);
    }
    double real = -1;
    EXPECT_TRUE(TextToFloat(u" 2.75s", &real));
    EXPECT_EQ(real, 2.75);
    // The lowest 64-bit value is written as a subtraction because its magnitude does not fit a
    // signed literal. For the same reason it cannot simply be negated to get its digits.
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
    // A caret followed by digits is an index into the parameters, and an index past the end yields
    // nothing, even one too large for 32 bits. A caret with no digit after it stays as text, so
    // "^^0" keeps the first caret and replaces the second with its digit, giving "^A".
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
    // Not every control character is reserved: 0x1A stays while 0x01 is replaced.
    EXPECT_EQ(ReplaceCharacters(u"a\x1A\x01", FileNameReservedCharacters(), u'_'), u"a\x1A_");
}
