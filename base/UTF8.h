#pragma once

// UTF-8 and UTF-16 with no other dependency, so the platform layers can link it alone. Every
// UTF-8 decoder of the program reads sequences here.
//
// A sequence is a lead byte and the continuation bytes (10xxxxxx) it announces. It is invalid
// when a byte that should continue it does not (the sequence then ends before that byte, which
// starts the next one), when the input ends inside it, when its lead byte can start nothing
// (a stray continuation byte or 0xFF), or when the form refuses its value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NSTextPackage {

enum class EUTF8Form {
    // The program's own stored text: leads of up to seven bytes, overlong forms and encoded
    // surrogates (which pass through as single units) are read; only values past U+10FFFF are not.
    kLenient,
    // Text from outside: the shortest forms of values up to U+10FFFF, surrogates excluded.
    kStrict
};

constexpr uint32_t kMaxUnicodeCodePoint = 0x10FFFF;

// Reads the sequence that starts at data[i] and moves i past it (or past the bytes of an
// invalid one). False for an invalid sequence.
bool DecodeUTF8Sequence(const unsigned char* data, size_t size, size_t& i, uint32_t& value, EUTF8Form form);

// A code point below 0x110000 as one unit or a surrogate pair.
void AppendUTF16(std::u16string& out, uint32_t codePoint);
// A code point below 0x200000 in one to four bytes.
void AppendUTF8(std::string& out, uint32_t codePoint);

// The whole text, or false at its first invalid sequence (out is then unspecified).
bool TryUTF8ToUTF16(std::string_view text, std::u16string& out, EUTF8Form form = EUTF8Form::kStrict);
// Each invalid sequence becomes one replacement unit.
std::u16string UTF8ToUTF16Replacing(std::string_view text, char16_t replacement, EUTF8Form form = EUTF8Form::kStrict);

// False at an unpaired surrogate (out is then unspecified).
bool TryUTF16ToUTF8(std::u16string_view text, std::string& out);
// Each unpaired surrogate becomes the replacement code point.
std::string UTF16ToUTF8Replacing(std::u16string_view text, uint32_t replacement);

// Names and paths of files. The system takes any bytes in them, the program's text is UTF-16:
// each byte that is no part of valid UTF-8 (a Latin-1 name's 0xE9, say) is carried as the lone
// low surrogate U+DC80..U+DCFF, which valid UTF-16 never holds alone. Every path thus reads
// into text and writes back to the same bytes.
std::u16string PathBytesToUTF16(std::string_view bytes);
// False at an unpaired surrogate that carries no byte (out is then unspecified).
bool TryUTF16ToPathBytes(std::u16string_view text, std::string& out);
// A name or path as the user is shown it: each carried byte becomes U+FFFD, each control
// character (C0, DEL, C1) an escape ("\t", "\n", "\r", "\x01", "\u009B"); other text stays.
std::u16string PathDisplayText(std::u16string_view text);
// The same straight from the bytes.
inline std::u16string PathBytesDisplayText(std::string_view bytes) { return PathDisplayText(PathBytesToUTF16(bytes)); }

} // namespace NSTextPackage
