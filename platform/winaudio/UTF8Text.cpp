/*
 * Turns UTF-8 bytes into UTF-16 in one pass: the lead byte sets how many continuation bytes
 * follow, and their bits are joined into one code point.
 */
#include "platform/winaudio/UTF8Text.h"

#include <cstdint>

namespace NSWinAudio {

std::u16string DecodeUTF8Name(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = static_cast<unsigned char>(text[i++]);
        int extra = 0;
        if (c >= 0xF0 && c < 0xF8) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0 && c < 0xF0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0 && c < 0xE0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            out.push_back(u'?');
            continue;
        }
        bool ok = true;
        for (int k = 0; k < extra; ++k) {
            // The offending byte isn't consumed, so decoding resumes with it: E2 41 gives "?A".
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = c << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out.push_back(u'?');
        } else if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

} // namespace NSWinAudio
