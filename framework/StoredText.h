#pragma once

#include <cstdint>
#include <string>

namespace NSTrasko {

class CMedia;

// Text on media: a 32-bit big-endian length and code page 1252 bytes, or
// 0xFFFFFFFF, the compact text-encoding version, a length and UTF-8 bytes.
void WriteText(CMedia& media, const std::u16string& text);
std::u16string ReadText(CMedia& media);

// A 32-bit byte count and UTF-8 bytes; at most 16383 bytes are read.
void WriteUTF8TextToMedia(CMedia& media, const std::u16string& text);
std::u16string ReadUTF8TextFromMedia(CMedia& media);

uint32_t ReadBigEndianUInt32(CMedia& media);
void WriteBigEndianUInt32(CMedia& media, uint32_t value);

} // namespace NSTrasko
