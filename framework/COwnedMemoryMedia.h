/*
 * Declares a memory media that has sole ownership of its bytes, so a copy duplicates the content
 * and assignment is disabled.
 */
#pragma once

#include "framework/CMedia.h"

#include <cstdint>

namespace NSTrasko {

// A growable media over bytes it owns. A write beyond the end leaves zero
// bytes in the gap.
class COwnedMemoryMedia : public CMedia
{
public:
    COwnedMemoryMedia() = default;
    explicit COwnedMemoryMedia(int64_t capacity);
    COwnedMemoryMedia(int64_t count, const uint8_t* bytes);
    explicit COwnedMemoryMedia(const CMedia& source);
    COwnedMemoryMedia(const COwnedMemoryMedia& source) : COwnedMemoryMedia(static_cast<const CMedia&>(source)) {}
    COwnedMemoryMedia& operator=(const COwnedMemoryMedia&) = delete;
    ~COwnedMemoryMedia() override;

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override { return fSize; }

    // Null while no capacity has been allocated; growth may move the block and invalidate the
    // pointer.
    uint8_t* GetBuffer() const { return fBytes; }
    int64_t GetCapacity() const { return fCapacity; }
    uint8_t* ReserveForWrite(int64_t count);

private:
    void EnsureSize(int64_t neededEnd);

    // Released with free, so it must come from the malloc family.
    uint8_t* fBytes{nullptr};
    int64_t fSize{0};
    // Bytes allocated, at least fSize; those beyond fSize are uninitialised.
    int64_t fCapacity{0};
};

} // namespace NSTrasko
