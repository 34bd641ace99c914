/*
 * Serves reads and writes from one contiguous block, which fOwnership marks as the media's own or
 * a caller's. Both writing paths, WriteAt and ReserveForWrite, first refuse a read-only media,
 * then have EnsureCapacity make room, and only then touch bytes and raise fSize. A failed check or
 * allocation therefore leaves content and size as they were. Only an owned block grows or is
 * freed.
 */
#include "framework/CMemoryMedia.h"

#include "framework/FrameworkErrors.h"
#include "framework/MediaRange.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace NSTrasko {

using NSFrameworkErrors::ThrowIllegalCallSequence;
using NSFrameworkErrors::ThrowRead;
using NSFrameworkErrors::ThrowWrite;

namespace {

uint8_t* AllocateBytes(int64_t count)
{
    if (count < 0 || uint64_t(count) > SIZE_MAX / 2)
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure, so an empty media still gets one
    // byte.
    void* bytes = std::malloc(count > 0 ? size_t(count) : 1);
    if (bytes == nullptr)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(bytes);
}

} // namespace

CMemoryMedia::CMemoryMedia(int64_t capacity) : fBuffer(AllocateBytes(capacity)), fCapacity(capacity) {}

// Size and capacity start equal, so a borrowed buffer can be overwritten in place but never
// extended.
CMemoryMedia::CMemoryMedia(int64_t size, uint8_t* data)
    : fOwnership(kOwnership_Borrowed), fBuffer(data), fCapacity(size), fSize(size)
{}

CMemoryMedia::CMemoryMedia(int64_t size, uint8_t* data, TBorrowAlternate)
    : fOwnership(kOwnership_BorrowedAlternate), fBuffer(data), fCapacity(size), fSize(size)
{}

CMemoryMedia::CMemoryMedia(int64_t size, const uint8_t* data)
    : fOwnership(kOwnership_Borrowed), fReadOnly(true), fBuffer(const_cast<uint8_t*>(data)), fCapacity(size),
      fSize(size)
{}

// Copies the whole content from byte 0, whatever the source's position, and takes that position
// over. The result owns its block even if the source borrowed one.
CMemoryMedia::CMemoryMedia(const CMedia& source) : CMedia(source)
{
    const int64_t size = source.GetSize();
    uint8_t* buffer = AllocateBytes(size);
    try {
        source.ReadAt(0, size, buffer);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the block is freed here.
        std::free(buffer);
        throw;
    }
    fBuffer = buffer;
    fCapacity = size;
    fSize = size;
}

CMemoryMedia::~CMemoryMedia()
{
    if (fOwnership == kOwnership_Owned)
        std::free(fBuffer);
}

void CMemoryMedia::ReadAt(int64_t position, int64_t count, void* destination) const
{
    if (!NSMediaRange::IsInside(position, count, fSize))
        ThrowRead();
    if (count > 0)
        std::memcpy(destination, fBuffer + position, size_t(count));
}

void CMemoryMedia::EnsureCapacity(int64_t neededEnd)
{
    if (neededEnd <= fCapacity)
        return;
    // A caller's buffer is never released or replaced.
    if (fOwnership != kOwnership_Owned)
        ThrowIllegalCallSequence();
    const int64_t capacity = NSMediaRange::GrownCapacity(fCapacity, neededEnd);
    if (uint64_t(capacity) > SIZE_MAX / 2)
        throw std::bad_alloc();
    // A failed realloc leaves the old block valid and still held by fBuffer. A successful one may
    // move it, so pointers from GetBuffer or ReserveForWrite do not outlive growth.
    void* grown = std::realloc(fBuffer, size_t(capacity));
    if (grown == nullptr)
        throw std::bad_alloc();
    fBuffer = static_cast<uint8_t*>(grown);
    fCapacity = capacity;
}

void CMemoryMedia::WriteAt(int64_t position, int64_t count, const void* source)
{
    if (fReadOnly)
        ThrowIllegalCallSequence();
    const int64_t end = NSMediaRange::EndOfWrite(position, count);
    if (end < 0)
        ThrowWrite();
    EnsureCapacity(end);
    // Bytes between the old end and a write beyond it read as zero.
    if (position > fSize)
        std::memset(fBuffer + fSize, 0, size_t(position - fSize));
    if (count > 0)
        std::memcpy(fBuffer + position, source, size_t(count));
    if (end > fSize)
        fSize = end;
}

// Raises the size at once, with the added bytes zeroed and existing ones kept, but does not move
// the position. The pointer returned is the start of the store, so the caller adds GetPosition()
// to reach the reserved bytes.
uint8_t* CMemoryMedia::ReserveForWrite(int64_t count)
{
    if (fReadOnly)
        ThrowIllegalCallSequence();
    const int64_t end = NSMediaRange::EndOfWrite(GetPosition(), count);
    if (end < 0)
        ThrowWrite();
    EnsureCapacity(end);
    if (end > fSize) {
        std::memset(fBuffer + fSize, 0, size_t(end - fSize));
        fSize = end;
    }
    return fBuffer;
}

} // namespace NSTrasko
