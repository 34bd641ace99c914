// A random-access byte store with a current position. Positions and sizes are 64-bit so that
// no arithmetic near the 2 GiB limits of the format can wrap.
#pragma once

#include <cstdint>

namespace NSPelvoInternal::NSTrasko {

class CMedia
{
public:
    virtual ~CMedia() = default;
    virtual int64_t GetSize() = 0;
    virtual int64_t GetPosition() = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Both leave the current position at position + count.
    virtual void ReadAt(int64_t position, int64_t count, void* destination) = 0;
    virtual void WriteAt(int64_t position, int64_t count, const void* source) = 0;

    // At the current position, which moves on.
    void Read(int64_t count, void* destination) { ReadAt(GetPosition(), count, destination); }
    void Write(int64_t count, const void* source) { WriteAt(GetPosition(), count, source); }
    void Skip(int64_t count);
    // One byte at the position; the current position stays where it was.
    uint8_t ReadByteAt(int64_t position);
    uint8_t ReadU8();
    void WriteU8(uint8_t value);
    // Big-endian at the current position.
    uint16_t ReadU16();
    void WriteU16(uint16_t value);
    uint32_t ReadU32();
    void WriteU32(uint32_t value);
};

// Copies count bytes from the source's position to the destination's, at most 8192 at a time.
void CopyMedia(CMedia& destination, int64_t count, CMedia& source);

} // namespace NSPelvoInternal::NSTrasko
