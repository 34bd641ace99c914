/*
 * Builds the byte, big-endian and copy helpers on the medium's virtual position, ReadAt and
 * WriteAt calls, so what those throw reaches the caller unchanged.
 */
#include "libs/pelvo/Media.h"

#include "libs/pelvo/ByteOrder.h"

#include <algorithm>

namespace NSPelvoInternal::NSTrasko {

void CMedia::Skip(int64_t count)
{
    if (count != 0)
        SetPosition(GetPosition() + count);
}

uint8_t CMedia::ReadByteAt(int64_t position)
{
    // ReadAt leaves the position just past the byte, so the old one is noted first and put back.
    const int64_t saved = GetPosition();
    uint8_t value = 0;
    ReadAt(position, 1, &value);
    SetPosition(saved);
    return value;
}

uint8_t CMedia::ReadU8()
{
    uint8_t value = 0;
    Read(1, &value);
    return value;
}

void CMedia::WriteU8(uint8_t value) { Write(1, &value); }

uint16_t CMedia::ReadU16()
{
    uint8_t b[2];
    Read(2, b);
    return ReadBE16(b);
}

void CMedia::WriteU16(uint16_t value)
{
    uint8_t b[2];
    WriteBE16(b, value);
    Write(2, b);
}

uint32_t CMedia::ReadU32()
{
    uint8_t b[4];
    Read(4, b);
    return ReadBE32(b);
}

void CMedia::WriteU32(uint32_t value)
{
    uint8_t b[4];
    WriteBE32(b, value);
    Write(4, b);
}

void CopyMedia(CMedia& destination, int64_t count, CMedia& source)
{
    uint8_t buffer[8192];
    while (count > 0) {
        // A count of 20000 goes as 8192, 8192 and 3616; zero or a negative count copies nothing.
        const int64_t piece = std::min<int64_t>(count, sizeof buffer);
        source.Read(piece, buffer);
        destination.Write(piece, buffer);
        count -= piece;
    }
}

} // namespace NSPelvoInternal::NSTrasko
