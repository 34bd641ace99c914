// Counted strings (one count byte, then the characters), as marker names are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NSPelvoInternal::NSTrasko {

// The caller guarantees that bytes[0] + 1 bytes are readable.
std::string CountedStringToText(const uint8_t* bytes);
// The count byte is the text's length modulo 256; no terminating zero.
std::vector<uint8_t> TextToCountedString(const std::string& text);

} // namespace NSPelvoInternal::NSTrasko
