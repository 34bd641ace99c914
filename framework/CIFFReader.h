#pragma once

#include "framework/IFFHeaders.h"

#include <cstdint>

namespace NSTrasko {

class CMedia;

// First-generation chunk reader: one container at position 0 holding plain
// chunks. The container's size is clamped to the media.
class CIFFReader
{
public:
    CIFFReader(CMedia& media, const uint32_t& containerId);
    virtual ~CIFFReader() = default;

    void DisablePadding() { fPadding = false; }
    void SetLittleEndian() { fLittleEndian = true; }
    CMedia* GetMedia() const { return fMedia; }

    bool IsExpectedContainer(const TIFFContainerHeader& header) const;
    void ReadChunkHeader(TIFFChunkHeader& out);

    // Finds a chunk by id inside the container and leaves the position at its data.
    bool FindChunk(const uint32_t& id, uint64_t& size);
    bool ReadChunk(const uint32_t& id, void* destination, int64_t offset, int64_t count, uint64_t& size);
    bool ReadChunk(const uint32_t& id, void* destination, int64_t offset, int64_t count);
    bool ReadChunk(const uint32_t& id, void* destination, int64_t count);

private:
    bool fPadding{true};
    bool fLittleEndian{false};
    uint32_t fContainerId;
    CMedia* fMedia;
};

} // namespace NSTrasko
