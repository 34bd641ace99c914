#include "libs/pelvo/Media.h"

#include "libs/pelvo/ByteOrder.h"

namespace NSPelvoInternal::NSTrasko {

uint16_t CMedia::ReadU16() {
  uint8_t b[2];
  Read(2, b);
  return ReadBE16(b);
}

uint32_t CMedia::ReadU32() {
  uint8_t b[4];
  Read(4, b);
  return ReadBE32(b);
}

void CMedia::WriteU16(uint16_t value) {
  uint8_t b[2];
  WriteBE16(b, value);
  Write(2, b);
}

void CMedia::WriteU32(uint32_t value) {
  uint8_t b[4];
  WriteBE32(b, value);
  Write(4, b);
}

}  // namespace NSPelvoInternal::NSTrasko
