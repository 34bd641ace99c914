/*
 * Compares, case-maps, formats, parses and rewrites 16-bit text, with ICU doing the collation and
 * C++ locales the numbers. Comparison drops a leading mark, folds character widths and then uses a
 * collator held by the calling thread. Formatting, ParseInteger and ParseFloat share two
 * process-wide locales, with and without grouping. InitNumberFormatting replaces these without a
 * lock, so it has to finish before other threads use them. TextToInteger and TextToFloat bypass
 * both and read the same under any user setting.
 */
#include "base/TextFormatting.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/uloc.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace NSTextPackage {

using namespace NSCorvel;

namespace {

std::u16string WithoutMark(const std::u16string& text)
{
    if (!text.empty() && text[0] == 0xFEFF)
        return text.substr(1);
    return text;
}

// Full-width and half-width forms become their ordinary counterparts before collating; every other
// compatibility form (superscripts, ligatures, Roman numerals) stays as it is.
std::u16string FoldWidth(const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status))
        return text;
    std::u16string out;
    out.reserve(text.size());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, length, c);
        const int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            UChar folded[8];
            status = U_ZERO_ERROR;
            // The raw mapping is a single step of decomposition: U+FF21 (full-width A) gives
            // U+0041. If it fails or needs more than eight units, control falls through and the
            // original units are kept.
            const int32_t units = unorm2_getRawDecomposition(nfkd, c, folded, 8, &status);
            if (U_SUCCESS(status) && units > 0) {
                out.append(reinterpret_cast<const char16_t*>(folded), static_cast<size_t>(units));
                continue;
            }
        }
        out.append(text, static_cast<size_t>(start), static_cast<size_t>(i - start));
    }
    return out;
}

// Owns two ICU collators for one locale. caseless is cloned from exact and lowered to secondary
// strength, where "a" and "A" are equal while "a" and "á" still differ. Either pointer can stay
// null when ICU fails, which Compare checks. Pass the object by reference: a copy would close the
// same handles twice.
struct TCollators
{
    TCollators()
    {
        // The POSIX locale's tailoring orders every capital before every small letter, which
        // would make case-blind comparison see case: it collates with the root rules instead.
        const char* name = uloc_getDefault();
        if (name == nullptr || std::strstr(name, "POSIX") != nullptr)
            name = "";
        UErrorCode status = U_ZERO_ERROR;
        exact = ucol_open(name, &status);
        if (U_FAILURE(status)) {
            // ICU functions return at once when status already holds a failure, so it is reset
            // before the root rules are tried.
            status = U_ZERO_ERROR;
            exact = ucol_open("", &status);
        }
        if (exact != nullptr) {
            ucol_setStrength(exact, UCOL_TERTIARY);
            status = U_ZERO_ERROR;
            caseless = ucol_clone(exact, &status);
            if (caseless != nullptr)
                ucol_setStrength(caseless, UCOL_SECONDARY);
        }
    }
    ~TCollators()
    {
        if (caseless != nullptr)
            ucol_close(caseless);
        if (exact != nullptr)
            ucol_close(exact);
    }
    UCollator* exact{nullptr};
    UCollator* caseless{nullptr};
};

// Each thread collates with collators of its own.
TCollators& Collators()
{
    // Built on a thread's first comparison. The default locale is read just then, so a thread
    // keeps its rules even if the default changes later.
    thread_local TCollators collators;
    return collators;
}

// Both sides get the same preparation, so U+FEFF U+FF21 and "A" compare as equal under either
// collator. The collator's strength alone decides whether case counts. A null collator ends in an
// exception, not in a guessed order.
ECompareResult Compare(const UCollator* collator, const std::u16string& a, const std::u16string& b)
{
    if (collator == nullptr)
        ThrowWithObjectType(std::exception(), "unicode");
    std::u16string left = FoldWidth(WithoutMark(a));
    std::u16string right = FoldWidth(WithoutMark(b));
    switch (ucol_strcoll(collator, left.data(), static_cast<int32_t>(left.size()), right.data(),
                         static_cast<int32_t>(right.size()))) {
    case UCOL_LESS:
        return kCompare_Less;
    case UCOL_EQUAL:
        return kCompare_Equal;
    case UCOL_GREATER:
        return kCompare_Greater;
    }
    ThrowWithObjectType(std::logic_error(""), "unicode");
}

// A number punctuation with its own grouping; the rest comes from the locale it was made from,
// whose name it keeps: a locale combined with it has no name of its own any more.
class CNumPunctGroupingOverride : public std::numpunct<wchar_t>
{
public:
    CNumPunctGroupingOverride(const std::locale& from, std::string localeName, std::string grouping)
        : fDecimalPoint(std::use_facet<std::numpunct<wchar_t>>(from).decimal_point()),
          fThousandsSeparator(std::use_facet<std::numpunct<wchar_t>>(from).thousands_sep()),
          fTrueName(std::use_facet<std::numpunct<wchar_t>>(from).truename()),
          fFalseName(std::use_facet<std::numpunct<wchar_t>>(from).falsename()), fLocaleName(std::move(localeName)),
          fGrouping(std::move(grouping))
    {}
    const std::string& LocaleName() const { return fLocaleName; }

protected:
    wchar_t do_decimal_point() const override { return fDecimalPoint; }
    wchar_t do_thousands_sep() const override { return fThousandsSeparator; }
    std::string do_grouping() const override { return fGrouping; }
    std::wstring do_truename() const override { return fTrueName; }
    std::wstring do_falsename() const override { return fFalseName; }

private:
    wchar_t fDecimalPoint;
    wchar_t fThousandsSeparator;
    std::wstring fTrueName;
    std::wstring fFalseName;
    std::string fLocaleName;
    std::string fGrouping;
};

// The name the locale was made from: its own, or the one its grouping override keeps; "*" when
// neither is known.
std::string LocaleNameOf(const std::locale& locale)
{
    const std::string name = locale.name();
    if (name != "*")
        return name;
    const auto* override =
        dynamic_cast<const CNumPunctGroupingOverride*>(&std::use_facet<std::numpunct<wchar_t>>(locale));
    return override != nullptr ? override->LocaleName() : name;
}

struct CNumberFormatLocales
{
    std::unique_ptr<std::locale> fLocale;
    std::unique_ptr<std::locale> fNoGrouping;
};

CNumberFormatLocales& NumberLocales()
{
    static CNumberFormatLocales locales;
    return locales;
}

std::locale UserLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        // The user's locale is not installed: numbers fall back to the classic punctuation.
        return std::locale::classic();
    }
}

std::u16string FromWide(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out.push_back(c <= 0xFFFF ? static_cast<char16_t>(c) : u'?');
    return out;
}

// Cuts the text before the first unit that can't belong to a number in this locale: with '.' as
// decimal point "12.5kg" yields "12.5". How much of the run is really used is left to the stream
// extraction in Parse.
std::wstring AcceptedRun(const std::u16string& text, const std::locale& locale)
{
    const auto& punctuation = std::use_facet<std::numpunct<wchar_t>>(locale);
    std::wstring accepted = L"0123456789abcdefABCDEF+- ";
    accepted.push_back(punctuation.decimal_point());
    accepted.push_back(punctuation.thousands_sep());
    std::wstring run;
    for (char16_t unit : text) {
        if (accepted.find(static_cast<wchar_t>(unit)) == std::wstring::npos)
            break;
        run.push_back(static_cast<wchar_t>(unit));
    }
    return run;
}

template <typename T>
bool Parse(const std::u16string& text, T* value)
{
    const std::locale& locale = GetNumberFormatLocale(kNumberPunctuation_Locale);
    std::wistringstream stream(AcceptedRun(text, locale));
    stream.imbue(locale);
    // Read into a local so that *value keeps its old content on failure. Failure covers an empty
    // run, a number out of range and misplaced separators: with a comma and groups of three,
    // "1,234" reads as 1234 but "12,34" is refused.
    T read{};
    stream >> read;
    if (stream.fail() || stream.bad())
        return false;
    *value = read;
    return true;
}

// Skips spaces and plus signs in any mix, then collects. Minus signs are taken wherever they
// stand, so "1-2" is returned whole and strtoll uses the 1. Only ASCII gets in, which makes the
// narrowing cast lossless.
std::string LeadingRun(const std::u16string& text, bool withPoint)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'+'))
        ++i;
    std::string run;
    for (; i < text.size(); ++i) {
        char16_t unit = text[i];
        if ((unit >= u'0' && unit <= u'9') || unit == u'-' || (withPoint && unit == u'.'))
            run.push_back(static_cast<char>(unit));
        else
            break;
    }
    return run;
}

} // namespace

ECompareResult CompareText(const std::u16string& a, const std::u16string& b)
{
    return Compare(Collators().exact, a, b);
}

ECompareResult CompareTextIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return Compare(Collators().caseless, a, b);
}

// Uses ICU's one-to-one case mapping, so "ß" stays as it is instead of becoming "SS". Surrogate
// units are passed over, as half of a pair has no case of its own; characters beyond U+FFFF thus
// stay unchanged.
std::u16string ToUpper(const std::u16string& text)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        if (unit < 0xD800 || unit >= 0xE000)
            unit = static_cast<char16_t>(u_toupper(unit));
    return out;
}

std::u16string ToLower(const std::u16string& text)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        if (unit < 0xD800 || unit >= 0xE000)
            unit = static_cast<char16_t>(u_tolower(unit));
    return out;
}

void InitNumberFormatting() { InitNumberFormatting(UserLocale()); }

void InitNumberFormatting(const std::locale& user)
{
    CNumberFormatLocales& locales = NumberLocales();
    locales.fLocale = std::make_unique<std::locale>(user);
    // ApplyNumberPunctuation changes a locale in place, so the second one starts as its own copy
    // and fLocale keeps the user's grouping.
    auto noGrouping = std::make_unique<std::locale>(user);
    ApplyNumberPunctuation(kNumberPunctuation_NoGrouping, *noGrouping);
    locales.fNoGrouping = std::move(noGrouping);
}

// Turns grouping off or back on in place. Turning it off puts in a facet with empty grouping that
// remembers the locale's name; turning it on uses that name to load the grouping again. For
// en_US.UTF-8, 1234567 prints as "1234567" after the first and "1,234,567" after the second. A
// locale that already has grouping, a name of "*" or one that can't be loaded is left alone by the
// second.
void ApplyNumberPunctuation(ENumberPunctuation selector, std::locale& locale)
{
    if (selector == kNumberPunctuation_NoGrouping) {
        locale = std::locale(locale, new CNumPunctGroupingOverride(locale, LocaleNameOf(locale), std::string()));
    } else if (selector == kNumberPunctuation_Locale) {
        if (!std::use_facet<std::numpunct<wchar_t>>(locale).grouping().empty())
            return;
        const std::string name = LocaleNameOf(locale);
        if (name == "*")
            return;
        try {
            std::locale fresh(name.c_str());
            std::string grouping = std::use_facet<std::numpunct<wchar_t>>(fresh).grouping();
            if (!grouping.empty())
                locale = std::locale(locale, new CNumPunctGroupingOverride(locale, name, grouping));
        } catch (const std::runtime_error&) {}
    }
}

// The reference points into the shared pair and dies at the next InitNumberFormatting, so use it
// at once and don't store it; a stream keeps its own copy through imbue.
const std::locale& GetNumberFormatLocale(ENumberPunctuation selector)
{
    CNumberFormatLocales& locales = NumberLocales();
    if (!locales.fLocale)
        InitNumberFormatting();
    return selector == kNumberPunctuation_NoGrouping ? *locales.fNoGrouping : *locales.fLocale;
}

std::u16string FormatInteger(int64_t value, ENumberPunctuation selector)
{
    std::wostringstream stream;
    stream.imbue(GetNumberFormatLocale(selector));
    stream << value;
    return FromWide(stream.str());
}

std::u16string FormatFloat(double value, uint32_t decimals, ENumberPunctuation selector)
{
    std::wostringstream stream;
    stream.imbue(GetNumberFormatLocale(selector));
    // Fixed notation makes precision count the digits after the decimal point: 1234.5 with two
    // decimals gives "1234.50" when the point is '.' and grouping is off.
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(static_cast<std::streamsize>(decimals));
    stream << value;
    return FromWide(stream.str());
}

bool ParseInteger(const std::u16string& text, int64_t* value) { return Parse(text, value); }
bool ParseFloat(const std::u16string& text, double* value) { return Parse(text, value); }

std::u16string IntegerToDecimalText(int64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return ASCIIToUnicode(buffer, 0);
}

// False means that no digit or '-' follows the skipped spaces and plus signs. strtoll clamps
// numbers out of range to the nearest int64_t limit.
bool TextToInteger(const std::u16string& text, int64_t* value)
{
    std::string run = LeadingRun(text, false);
    if (run.empty()) {
        *value = 0;
        return false;
    }
    *value = std::strtoll(run.c_str(), nullptr, 10);
    return true;
}

bool TextToFloat(const std::u16string& text, double* value)
{
    std::string run = LeadingRun(text, true);
    if (run.empty()) {
        *value = 0;
        return false;
    }
    // The run holds only digits, '-' and '.', so the C locale's decimal point applies.
    std::istringstream stream(run);
    stream.imbue(std::locale::classic());
    double read = 0;
    stream >> read;
    *value = stream.fail() ? 0.0 : read;
    return true;
}

// Works in a single pass and stops at the pattern's first zero unit. Numbers count from 0 and take
// all the digits that follow: "a^1b" with {x, y} gives "ayb", and "^12" asks for entry 12, not for
// entry 1 and a 2. Inserted text isn't scanned again, so a '^' inside a parameter stays literal.
std::u16string ReplaceParameters(const std::u16string& pattern, const std::vector<std::u16string>& parameters)
{
    std::u16string out;
    size_t end = pattern.find(u'\0');
    if (end == std::u16string::npos)
        end = pattern.size();
    for (size_t i = 0; i < end; ++i) {
        char16_t unit = pattern[i];
        if (unit == u'^' && i + 1 < end && pattern[i + 1] >= u'0' && pattern[i + 1] <= u'9') {
            uint64_t n = 0;
            bool tooLarge = false;
            size_t k = i + 1;
            for (; k < end && pattern[k] >= u'0' && pattern[k] <= u'9'; ++k) {
                n = n * 10 + (pattern[k] - u'0');
                // The flag stays set while the remaining digits are consumed, and n restarts at 0
                // so that a long digit string can't overflow it.
                if (n > 0xFFFFFFFFu) {
                    tooLarge = true;
                    n = 0;
                }
            }
            if (!tooLarge && n < parameters.size())
                out += parameters[n];
            i = k - 1;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// The test against 0x80 comes before the narrowing cast. Without it U+0141 would shrink to 0x41
// and be taken for 'A'.
std::u16string ReplaceCharacters(const std::u16string& text, const std::string& characters, char16_t replacement)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        if (unit < 0x80 && characters.find(static_cast<char>(unit)) != std::string::npos)
            unit = replacement;
    return out;
}

const std::string& FileNameReservedCharacters()
{
    static const std::string characters = [] {
        std::string set;
        for (char c = 1; c <= 31; ++c)
            if (c != 26)
                set.push_back(c);
        return set + "*?<>\"|\\/:";
    }();
    return characters;
}

} // namespace NSTextPackage
