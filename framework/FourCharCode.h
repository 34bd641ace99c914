#pragma once

#include <cstdint>
#include <string>

namespace NSTrasko {

// Four-character code with the first character in the most significant byte.
constexpr uint32_t MakeFourCharCode(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint32_t(uint8_t(text[3]));
}

// The four characters of a code, most significant byte first, each byte
// becoming one 16-bit unit of the same value.
std::u16string FourCharCodeToText(uint32_t code);

} // namespace NSTrasko
