/*
 * Keeps content in a realloc-grown block that stays null until capacity is first needed. WriteAt
 * and ReserveForWrite both grow the block before raising fSize, so a failed allocation leaves the
 * content intact. They differ in clearing: ReserveForWrite zeroes all the bytes it adds, as the
 * caller may not fill them, while WriteAt clears just the gap.
 */
#include "framework/COwnedMemoryMedia.h"

#include "framework/FrameworkErrors.h"
#include "framework/MediaRange.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace NSTrasko {

using NSFrameworkErrors::ThrowRead;
using NSFrameworkErrors::ThrowWrite;

namespace {

uint8_t* Reallocate(uint8_t* bytes, int64_t capacity)
{
    if (capacity < 0 || uint64_t(capacity) > SIZE_MAX / 2)
        throw std::bad_alloc();
    // With a null pointer realloc allocates afresh, so this serves first use as well as growth. On
    // failure the throw comes before the caller assigns fBytes, which still holds the old block.
    void* grown = std::realloc(bytes, capacity > 0 ? size_t(capacity) : 1);
    if (grown == nullptr)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(grown);
}

} // namespace

COwnedMemoryMedia::COwnedMemoryMedia(int64_t capacity)
{
    // A zero or negative capacity allocates nothing and leaves the buffer null.
    if (capacity > 0) {
        fBytes = Reallocate(nullptr, capacity);
        fCapacity = capacity;
    }
}

COwnedMemoryMedia::COwnedMemoryMedia(int64_t count, const uint8_t* bytes) : COwnedMemoryMedia(count)
{
    if (count > 0) {
        std::memcpy(fBytes, bytes, size_t(count));
        fSize = count;
    }
}

COwnedMemoryMedia::COwnedMemoryMedia(const CMedia& source) : CMedia(source)
{
    const int64_t size = source.GetSize();
    if (size > 0) {
        uint8_t* bytes = Reallocate(nullptr, size);
        try {
            source.ReadAt(0, size, bytes);
        } catch (...) {
            // No member holds this block yet, and the destructor does not run after a throw here.
            std::free(bytes);
            throw;
        }
        fBytes = bytes;
        fSize = size;
        fCapacity = size;
    }
}

COwnedMemoryMedia::~COwnedMemoryMedia() { std::free(fBytes); }

void COwnedMemoryMedia::ReadAt(int64_t position, int64_t count, void* destination) const
{
    if (!NSMediaRange::IsInside(position, count, fSize))
        ThrowRead();
    if (count > 0)
        std::memcpy(destination, fBytes + position, size_t(count));
}

// Makes bytes up to neededEnd part of the content, zeroing those beyond the old size. A smaller
// neededEnd changes nothing; the media never shrinks here.
void COwnedMemoryMedia::EnsureSize(int64_t neededEnd)
{
    if (neededEnd > fCapacity) {
        const int64_t capacity = NSMediaRange::GrownCapacity(fCapacity, neededEnd);
        fBytes = Reallocate(fBytes, capacity);
        fCapacity = capacity;
    }
    if (neededEnd > fSize) {
        std::memset(fBytes + fSize, 0, size_t(neededEnd - fSize));
        fSize = neededEnd;
    }
}

void COwnedMemoryMedia::WriteAt(int64_t position, int64_t count, const void* source)
{
    const int64_t end = NSMediaRange::EndOfWrite(position, count);
    if (end < 0)
        ThrowWrite();
    // Returning before any growth means an empty write past the end leaves the size unchanged, and
    // source is not looked at.
    if (count == 0)
        return;
    if (end > fCapacity) {
        const int64_t capacity = NSMediaRange::GrownCapacity(fCapacity, end);
        fBytes = Reallocate(fBytes, capacity);
        fCapacity = capacity;
    }
    // Only the gap before the write needs clearing; the written bytes follow.
    if (position > fSize)
        std::memset(fBytes + fSize, 0, size_t(position - fSize));
    std::memcpy(fBytes + position, source, size_t(count));
    if (end > fSize)
        fSize = end;
}

// Works from the current position without moving it, yet returns the start of the store; add
// GetPosition() to find the reserved bytes.
uint8_t* COwnedMemoryMedia::ReserveForWrite(int64_t count)
{
    const int64_t end = NSMediaRange::EndOfWrite(GetPosition(), count);
    if (end < 0)
        ThrowWrite();
    EnsureSize(end);
    return fBytes;
}

} // namespace NSTrasko
