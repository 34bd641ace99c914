// Byte-order helpers over byte arrays, and four-character codes as big-endian numbers.
#pragma once

#include <cstdint>

namespace NSPelvoInternal::NSTrasko {

inline uint16_t ReadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t ReadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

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
