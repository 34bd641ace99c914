/*
 * Converts between text and bytes led by a count, where that one byte limits what is stored.
 */
#include "libs/pelvo/CountedString.h"

namespace NSPelvoInternal::NSTrasko {

std::string CountedStringToText(const uint8_t* bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
}

std::vector<uint8_t> TextToCountedString(const std::string& text)
{
    // A text of 300 characters gives 44, and only its first 44 characters are copied.
    const uint8_t count = uint8_t(text.size());
    std::vector<uint8_t> bytes;
    bytes.reserve(count + 1u);
    bytes.push_back(count);
    bytes.insert(bytes.end(), text.begin(), text.begin() + count);
    return bytes;
}

} // namespace NSPelvoInternal::NSTrasko
