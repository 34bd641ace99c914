#include "libs/pelvo/Media.h"

#include "libs/pelvo/ByteOrder.h"

namespace NSPelvoInternal::NSTrasko {

void CMedia::WriteU32(uint32_t value)
{
    uint8_t b[4];
    WriteBE32(b, value);
    Write(4, b);
}

} // namespace NSPelvoInternal::NSTrasko
