// Byte-order helpers over byte arrays, and four-character codes as big-endian numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NSPelvoInternal::NSTrasko {

inline uint16_t ReadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
// 24-bit samples, sign-extended from bit 23.
inline int32_t ReadBE24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8) >> 8; }
inline int32_t ReadLE24(const uint8_t* p) { return int32_t(uint32_t(p[2]) << 24 | p[1] << 16 | p[0] << 8) >> 8; }

inline void WriteBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline void WriteLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// The low 24 bits.
inline void WriteBE24(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void WriteLE24(uint8_t* p, int32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Swaps the two bytes of each of the count 16-bit words in place.
inline void SwapBytes16(uint8_t* words, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t first = words[2 * i];
        words[2 * i] = words[2 * i + 1];
        words[2 * i + 1] = first;
    }
}

// Each byte as two nibbles, the high one first unless lowFirst; and back.
inline void SplitNibbles(const uint8_t* bytes, size_t count, uint8_t* nibbles, bool lowFirst)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t high = bytes[i] >> 4, low = bytes[i] & 0x0F;
        nibbles[2 * i] = lowFirst ? low : high;
        nibbles[2 * i + 1] = lowFirst ? high : low;
    }
}
inline void JoinNibbles(const uint8_t* nibbles, size_t count, uint8_t* bytes, bool lowFirst)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t first = nibbles[2 * i] & 0x0F, second = nibbles[2 * i + 1] & 0x0F;
        bytes[i] = lowFirst ? uint8_t(second << 4 | first) : uint8_t(first << 4 | second);
    }
}

// A text that its rule keeps in shape; texts compare case-sensitively.
template <class TRule>
class CRulingString
{
public:
    CRulingString() = default;
    explicit CRulingString(std::string_view text) : fText(TRule::Shape(text)) {}
    virtual ~CRulingString() = default;
    const std::string& GetText() const { return fText; }
    bool IsValid() const { return TRule::IsValid(fText); }
    bool operator==(const CRulingString& other) const { return fText == other.fText; }

private:
    std::string fText;
};

// Four-character codes: at most the first four characters of a text; a code is valid when it
// has four printable characters and does not begin with a space.
struct CFourCharCodeRule
{
    static std::string Shape(std::string_view text) { return std::string(text.substr(0, 4)); }
    static bool IsValid(const std::string& text)
    {
        if (text.size() != 4 || text[0] == ' ')
            return false;
        for (const char c : text)
            if (c < 32 || c > 126)
                return false;
        return true;
    }
};
using CFourCharCodeText = CRulingString<CFourCharCodeRule>;

// The code's bytes from the most significant down, up to the first zero byte.
inline CFourCharCodeText FourCharCodeToText(uint32_t code)
{
    char text[4];
    size_t length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(code >> shift);
        if (c == 0)
            break;
        text[length++] = c;
    }
    return CFourCharCodeText(std::string_view(text, length));
}

constexpr uint32_t FourCharCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kFORMCode = FourCharCode("FORM");
constexpr uint32_t kAIFFCode = FourCharCode("AIFF");
constexpr uint32_t kCOMMCode = FourCharCode("COMM");
constexpr uint32_t kSSNDCode = FourCharCode("SSND");
constexpr uint32_t kMARKCode = FourCharCode("MARK");
constexpr uint32_t kINSTCode = FourCharCode("INST");
constexpr uint32_t kAPPLCode = FourCharCode("APPL");
constexpr uint32_t kNONECode = FourCharCode("NONE");
constexpr uint32_t kSowtCode = FourCharCode("sowt");

} // namespace NSPelvoInternal::NSTrasko
