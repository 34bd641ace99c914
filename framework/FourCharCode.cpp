/*
 * Spreads a 32-bit code into four characters, high byte first: 0x52494646 gives "RIFF".
 */
#include "framework/FourCharCode.h"

namespace NSTrasko {

std::u16string FourCharCodeToText(uint32_t code)
{
    std::u16string text(4, u'\0');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char16_t((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

} // namespace NSTrasko
