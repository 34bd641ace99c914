#pragma once

// Locale-aware comparison, case mapping, numbers as text and template expansion on 16-bit text.

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

namespace NSTextPackage {

enum ECompareResult : uint32_t { kCompare_Less = 17014, kCompare_Greater = 17015, kCompare_Equal = 17016 };

// 7481: the user's locale with its grouping; 7482: the same without grouping. Others act as 7481.
enum ENumberPunctuation : uint32_t { kNumberPunctuation_Locale = 7481, kNumberPunctuation_NoGrouping = 7482 };

// Case and width respected / case ignored; a leading U+FEFF on either side is skipped.
ECompareResult CompareText(const std::u16string& a, const std::u16string& b);
ECompareResult CompareTextIgnoringCase(const std::u16string& a, const std::u16string& b);

// Unit for unit: the length never changes.
std::u16string ToUpper(const std::u16string& text);
std::u16string ToLower(const std::u16string& text);
inline std::u16string ToLowerCase(const std::u16string& text) { return ToLower(text); }

// Prepares the two number locales from the user's locale, or the classic one when the user's is
// missing. Called once at start-up before any number is formatted.
void InitNumberFormatting();
// The same from a given locale (tests set up a grouped locale with it).
void InitNumberFormatting(const std::locale& user);
inline void SetUpNumberFormatting() { InitNumberFormatting(); }
void ApplyNumberPunctuation(ENumberPunctuation selector, std::locale& locale);
const std::locale& GetNumberFormatLocale(ENumberPunctuation selector);

std::u16string FormatInteger(int64_t value, ENumberPunctuation selector);
std::u16string FormatFloat(double value, uint32_t decimals, ENumberPunctuation selector);
// Read with the 7481 locale; false when no number was read.
bool ParseInteger(const std::u16string& text, int64_t* value);
bool ParseFloat(const std::u16string& text, double* value);

// Locale-independent forms.
std::u16string IntegerToDecimalText(int64_t value);
bool TextToInteger(const std::u16string& text, int64_t* value);
bool TextToFloat(const std::u16string& text, double* value);

// "^n" becomes the n-th text of the list (nothing when there is none).
std::u16string ReplaceParameters(const std::u16string& pattern, const std::vector<std::u16string>& parameters);
// Every unit found in the set becomes the replacement.
std::u16string ReplaceCharacters(const std::u16string& text, const std::string& characters, char16_t replacement);
// The characters that may not stand in a file name: controls 1..31 but 26, and * ? < > " | \ / :
const std::string& FileNameReservedCharacters();

} // namespace NSTextPackage
