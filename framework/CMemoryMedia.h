#pragma once

#include "framework/CMedia.h"

#include <cstdint>

namespace NSTrasko {

// A media over one contiguous buffer, either its own (it grows) or a
// caller's (fixed capacity; the caller keeps it alive and unchanged).
class CMemoryMedia : public CMedia
{
public:
    enum EOwnership : uint32_t {
        kOwnership_Owned = 69,
        kOwnership_Borrowed = 70,
        kOwnership_BorrowedAlternate = 71,
    };
    struct TBorrowAlternate
    {};

    explicit CMemoryMedia(int64_t capacity);
    CMemoryMedia(int64_t size, uint8_t* data);
    CMemoryMedia(int64_t size, uint8_t* data, TBorrowAlternate);
    // Over bytes the media may only read: every write fails (XIllegalCallSequence).
    CMemoryMedia(int64_t size, const uint8_t* data);
    explicit CMemoryMedia(const CMedia& source);
    CMemoryMedia(const CMemoryMedia& source) : CMemoryMedia(static_cast<const CMedia&>(source)) {}
    CMemoryMedia& operator=(const CMemoryMedia&) = delete;
    ~CMemoryMedia() override;

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override { return fSize; }

    uint8_t* GetBuffer() const { return fBuffer; }
    uint32_t GetOwnership() const { return fOwnership; }
    int64_t GetCapacity() const { return fCapacity; }
    // Room for count bytes at the position; returns the first byte of the store.
    uint8_t* ReserveForWrite(int64_t count);

private:
    void EnsureCapacity(int64_t neededEnd);

    uint32_t fOwnership{kOwnership_Owned};
    bool fReadOnly{false};
    uint8_t* fBuffer{nullptr};
    int64_t fCapacity{0};
    int64_t fSize{0};
};

} // namespace NSTrasko
