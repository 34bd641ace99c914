/*
 * Converts chunk and container headers between their fields and raw bytes: id, size and, for
 * containers, type, four bytes each. Callers supply 8 bytes for a chunk and 12 for a container.
 */
#include "framework/IFFHeaders.h"

#include "framework/CMedia.h"

namespace NSTrasko {

void TIFFChunkHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    // With littleEndian set, the bytes 10 00 00 00 (hex) give size 16.
    size = LoadUInt32(bytes + 4, littleEndian);
}

void TIFFChunkHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreUInt32(size, bytes + 4, littleEndian);
}

void TIFFContainerHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    size = LoadUInt32(bytes + 4, littleEndian);
    type = LoadUInt32BE(bytes + 8);
}

void TIFFContainerHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreUInt32(size, bytes + 4, littleEndian);
    StoreUInt32BE(type, bytes + 8);
}

} // namespace NSTrasko
