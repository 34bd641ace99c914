#pragma once
// Small edits of short texts. A "set" is a 16-bit text whose characters form the set.
#include <cstdint>
#include <string>

namespace NSTrasko {

void ReplaceCharsInSet(std::u16string& text, const std::u16string& set, char16_t replacement);
void ReplaceCharsNotInSet(std::u16string& text, const std::u16string& set, char16_t replacement);
uint64_t CountCharsInSet(const std::u16string& text, const std::u16string& set);
void RemoveCharsInSet(std::u16string& text, const std::u16string& set);
void TrimLeadingChars(std::u16string& text, const std::u16string& set);
void TrimTrailingChars(std::u16string& text, const std::u16string& set);
// Pad characters in front up to the width; a text as long or longer comes back unchanged.
std::u16string PadLeft(const std::u16string& text, uint64_t width, char16_t pad);

// Copies up to maxCount characters and a NUL (destination holds maxCount + 1 bytes); answers
// the number copied.
uint32_t CopyTextBounded(char* destination, const char* source, int32_t maxCount);
// Zeroes destination[0..n], then copies source without its line feeds, at most n characters.
void CopyTextWithoutLineFeeds(char* destination, uint64_t n, const std::string& source);
// A line feed after every carriage return of the NUL-terminated text.
std::string ExpandCRToCRLF(const char* text);
std::string TextFromBytes(const uint8_t* bytes, uint16_t count);

} // namespace NSTrasko
