#pragma once

#include <cstdint>
#include <string>

namespace NSTrasko {

// The four characters of a code, most significant byte first, each byte
// becoming one 16-bit unit of the same value.
std::u16string FourCharCodeToText(uint32_t code);

} // namespace NSTrasko
