#pragma once

#include "framework/CABCChildMedia.h"

#include <cstdint>

namespace NSTrasko {

// A window onto a stretch of a parent media, which must outlive it. A
// read-only window has a fixed length; a writable one reaches to the
// parent's current end. Reads and writes go straight to the parent's
// implementation, so the parent's position moves only by SyncParentPosition.
class CPartialMedia : public CABCChildMedia
{
public:
    CPartialMedia(const CMedia& parent, int64_t offset, int64_t length);
    // The same for a parent known to be a window (no type test needed).
    CPartialMedia(const CPartialMedia& parent, int64_t offset, int64_t length);
    CPartialMedia(CMedia& parent, int64_t offset);
    CPartialMedia(const CPartialMedia&) = delete;
    CPartialMedia& operator=(const CPartialMedia&) = delete;
    ~CPartialMedia() override = default;

    void ReadAt(int64_t position, int64_t count, void* destination) const override;
    void WriteAt(int64_t position, int64_t count, const void* source) override;
    int64_t GetSize() const override;
    void SyncParentPosition(bool recursive) override;

    int64_t GetOffset() const { return fOffset; }
    bool IsWritable() const { return fWritableParent != nullptr; }

private:
    void NestIn(const CPartialMedia& window);

    CMedia* fWritableParent{nullptr};
    const CMedia* fReadOnlyParent{nullptr};
    int64_t fOffset{0};
    int64_t fLength{-1};

    // Read-only windows nested in read-only windows read straight from the
    // outermost media, so a deep tree of windows costs one call per read.
    const CMedia* fRoot{nullptr};
    int64_t fRootOffset{0};
    int64_t fRootLimit{0};
};

} // namespace NSTrasko
