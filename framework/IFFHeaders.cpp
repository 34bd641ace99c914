#include "framework/IFFHeaders.h"

#include "framework/CMedia.h"

namespace NSTrasko {

namespace {

uint32_t LoadSize(const uint8_t* bytes, bool littleEndian)
{
    return littleEndian ? LoadUInt32LE(bytes) : LoadUInt32BE(bytes);
}

void StoreSize(uint32_t size, uint8_t* bytes, bool littleEndian)
{
    if (littleEndian)
        StoreUInt32LE(size, bytes);
    else
        StoreUInt32BE(size, bytes);
}

} // namespace

void TIFFChunkHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    size = LoadSize(bytes + 4, littleEndian);
}

void TIFFChunkHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreSize(size, bytes + 4, littleEndian);
}

void TIFFContainerHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    size = LoadSize(bytes + 4, littleEndian);
    type = LoadUInt32BE(bytes + 8);
}

void TIFFContainerHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreSize(size, bytes + 4, littleEndian);
    StoreUInt32BE(type, bytes + 8);
}

} // namespace NSTrasko
