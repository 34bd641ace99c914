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

    void Write(int64_t count, const void* source) { WriteAt(GetPosition(), count, source); }
    void WriteU32(uint32_t value);
};

} // namespace NSPelvoInternal::NSTrasko
