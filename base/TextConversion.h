#pragma once

// Conversions between 16-bit text (UTF-16 in char16_t) and every encoding the program meets.
// Bad input raises XFormatViolation whose body names the object type "unicode".

#include "base/IByteReader.h"
#include "base/IByteWriter.h"

#include <cstdint>
#include <string>

namespace NSTextPackage {

enum ETextEncoding : uint32_t {
    kTextEncoding_UTF8 = 1900,
    kTextEncoding_UTF32LE = 1901,
    kTextEncoding_UTF32BE = 1902,
    kTextEncoding_UTF16BE = 1903,
    kTextEncoding_UTF16LE = 1904,
    kTextEncoding_Unmarked = 1905
};

constexpr uint32_t kCodePageANSI = 0; // the system ANSI code page, which is 1252 here
constexpr uint32_t kCodePage1252 = 1252;
constexpr uint32_t kCodePageMacRoman = 10000;

// ASCII: bytes above 127 become the replacement, or raise when it is 0.
std::u16string ASCIIToUnicode(const std::string& text, char16_t replacement);
// Units above 127 (each surrogate half too) become the replacement byte.
std::string UnicodeToASCII(const std::u16string& text, char replacement);
inline std::string NarrowToASCII(const std::u16string& text, char replacement)
{
    return UnicodeToASCII(text, replacement);
}

// UTF-8 decoding never reads past the input: a cut-off sequence, a bad lead byte, a missing
// continuation byte or a value above U+10FFFF raises. Overlong forms are accepted; encoded
// surrogates pass through as units (base/UTF8.h, the lenient form).
std::u16string UTF8ToUnicode(const std::string& text);
// The standard's UTF-8 with each invalid sequence (overlong forms and surrogates among them)
// becoming one replacement unit.
std::u16string DecodeUTF8Text(const std::string& text, char16_t replacement = u'?');
// Raises for an unpaired surrogate.
std::string UnicodeToUTF8(const std::u16string& text, bool withMark);
void WriteUTF8(NSCorvel::IByteWriter& writer, int64_t* position, const std::u16string& text, bool withMark);
// At most maxBytes bytes, never splitting a multi-byte character.
std::string CutUTF8(const std::string& text, size_t maxBytes);

// A file's path as text and back to the same bytes (base/UTF8.h: a byte that is no part of
// valid UTF-8 is carried by a lone surrogate). Reading never fails; writing raises for an
// unpaired surrogate that carries no byte.
std::u16string PathToUnicode(const std::string& bytes);
std::string UnicodeToPath(const std::u16string& text);
// A name or path as the user is shown it: carried bytes as U+FFFD, control characters escaped.
std::u16string PathToDisplayText(const std::u16string& path);

std::u16string UTF32ToUnicode(const std::u32string& text);
std::u32string UnicodeToUTF32(const std::u16string& text);
std::u32string UTF8ToUTF32(const std::string& text);
std::string UTF32ToUTF8(const std::u32string& text);

ETextEncoding DetectByteOrderMark(NSCorvel::IByteReader& reader, int64_t position, int64_t available,
                                  int64_t* markLength);
std::u16string ReadUTF8Text(NSCorvel::IByteReader& reader, int64_t* position, int64_t count);
// Invalid sequences become the replacement unit as in DecodeUTF8Text (0 raises like the form above).
std::u16string ReadUTF8Text(NSCorvel::IByteReader& reader, int64_t* position, int64_t count, char16_t replacement);
std::u16string ReadUTF16Text(NSCorvel::IByteReader& reader, int64_t* position, int64_t count);
std::u16string ReadASCIIText(NSCorvel::IByteReader& reader, int64_t* position, int64_t count, char16_t replacement);
std::u16string ReadCP1252Text(NSCorvel::IByteReader& reader, int64_t* position, int64_t count);
std::u16string ReadMacRomanText(NSCorvel::IByteReader& reader, int64_t* position, int64_t count);

// Code pages 1252 and 10000 (and 0 for ANSI, which is 1252). Characters a page cannot hold become
// the replacement byte, or '?' when it is 0. An unknown page raises.
std::u16string CodePageToUnicode(const std::string& text, uint32_t codePage);
std::string UnicodeToCodePage(const std::u16string& text, char replacement, uint32_t codePage);
std::u16string ANSIToUnicode(const std::string& text);
std::string UnicodeToANSI(const std::u16string& text, char replacement);
std::u16string CP1252ToUnicode(const std::string& text);
std::string UnicodeToCP1252(const std::u16string& text, char replacement);
std::u16string MacRomanToUnicode(const std::string& text);
std::string UnicodeToMacRoman(const std::u16string& text, char replacement);

// The system wide string is UTF-32 here: these convert rather than copy unit for unit.
std::u16string FromWideString(const std::wstring& text);
std::wstring ToWideString(const std::u16string& text);

// Pascal string: a length byte and at most 255 bytes; the destination holds 256 bytes.
void StringToPascal(const std::string& text, unsigned char* destination);
std::string PascalToString(const unsigned char* pascal);

// Exact comparison; an empty prefix or suffix never matches.
bool RemovePrefix(std::u16string& text, const std::u16string& prefix);
bool RemoveSuffix(std::u16string& text, const std::u16string& suffix);

} // namespace NSTextPackage
