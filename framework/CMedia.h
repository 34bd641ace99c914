#pragma once

#include "framework/FourCharCode.h" // codes stored in media
#include "framework/IMediaImplementation.h"

#include <cstdint>

namespace NSTrasko {

// A random-access byte store with a current position. The position is not
// part of the content: it may be moved on a read-only media and may lie
// anywhere. It moves only after the underlying operation succeeded.
// ReadAt and WriteAt (the implementation operations) never move it;
// SeekAndRead and SeekAndWrite read or write at a position and leave the
// current position after the bytes. Reading outside the data throws XRead.
class CMedia : public IMediaImplementation
{
public:
    CMedia() = default;
    CMedia(const CMedia& other) : IMediaImplementation(), fPosition(other.fPosition) {}
    CMedia& operator=(const CMedia& other)
    {
        fPosition = other.fPosition;
        return *this;
    }
    virtual ~CMedia() = default;

    // Whether ReadAt may be called from several threads at once.
    virtual bool CanReadAtOnce() const { return false; }

    void SeekAndRead(int64_t position, int64_t count, void* destination);
    void Read(int64_t count, void* destination);
    void SeekAndWrite(int64_t position, int64_t count, const void* source);
    void Write(int64_t count, const void* source);

    int64_t GetPosition() const { return fPosition; }
    void SetPosition(int64_t position) { fPosition = position; }
    void Skip(int64_t delta) { fPosition += delta; }

    uint8_t ReadUInt8();
    uint8_t PeekUInt8() const;
    uint16_t ReadUInt16BE();
    uint32_t ReadUInt32BE();
    double ReadExtended80();

    void WriteUInt8(uint8_t value);
    void WriteUInt16BE(uint16_t value);
    void WriteUInt32BE(uint32_t value);
    void WriteExtended80(double value);

private:
    int64_t fPosition{0};
};

// Copies count bytes from the source's position to the destination's position
// through a buffer of chunkSize bytes. Both positions advance by count, and
// neither moves when a read or write fails.
void CopyMedia(CMedia& destination, int64_t count, const CMedia& source, int64_t chunkSize);

// Lays a 32-bit value out most significant byte first.
inline void StoreUInt32BE(uint32_t value, uint8_t* bytes)
{
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

inline uint32_t LoadUInt32BE(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

inline void StoreUInt32LE(uint32_t value, uint8_t* bytes)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}

inline uint32_t LoadUInt32LE(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

inline void StoreUInt16LE(uint16_t value, uint8_t* bytes)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

inline uint16_t LoadUInt16LE(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// Chunk sizes come in either byte order, chosen per file.
inline void StoreUInt32(uint32_t value, uint8_t* bytes, bool littleEndian)
{
    if (littleEndian)
        StoreUInt32LE(value, bytes);
    else
        StoreUInt32BE(value, bytes);
}

inline uint32_t LoadUInt32(const uint8_t* bytes, bool littleEndian)
{
    return littleEndian ? LoadUInt32LE(bytes) : LoadUInt32BE(bytes);
}

} // namespace NSTrasko
