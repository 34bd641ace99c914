#pragma once

#include <cstdint>

namespace NSTrasko {

// Header records of the first-generation chunk code. Ids and types are
// always big-endian; sizes in either byte order.
struct TIFFChunkHeader
{
    static constexpr uint32_t kUnknownID = 0x3F3F3F3F;

    TIFFChunkHeader() = default;
    explicit TIFFChunkHeader(uint32_t chunkId) : id(chunkId), size(0) {}

    void SetFromBytes(const uint8_t* bytes, bool littleEndian = false);
    void ToBytes(uint8_t* bytes, bool littleEndian = false) const;

    uint32_t id{kUnknownID};
    uint32_t size{0xFFFFFFFF};
};

struct TIFFContainerHeader
{
    TIFFContainerHeader() = default;
    TIFFContainerHeader(uint32_t containerId, uint32_t containerType, uint32_t containerSize)
        : id(containerId), size(containerSize), type(containerType)
    {}

    void SetFromBytes(const uint8_t* bytes, bool littleEndian = false);
    void ToBytes(uint8_t* bytes, bool littleEndian = false) const;

    uint32_t id{TIFFChunkHeader::kUnknownID};
    uint32_t size{0xFFFFFFFF};
    uint32_t type{TIFFChunkHeader::kUnknownID};
};

} // namespace NSTrasko
