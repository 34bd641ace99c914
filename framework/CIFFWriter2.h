#pragma once

#include "framework/CIFFChunkInfo.h"
#include "framework/CPartialMedia.h"
#include "framework/IFFChunkIDs.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace NSTrasko {

// Second-generation chunk writer. Begin writes a header with size 0;
// EndChunk patches the size from the content length the caller gives and
// adds the pad byte. A sub-writer writes a container's content through a
// writable window of its parent's media.
class CIFFWriter2
{
public:
    CIFFWriter2(CMedia& media, uint32_t byteOrder);
    CIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk);
    CIFFWriter2(const CIFFWriter2&) = delete;
    CIFFWriter2& operator=(const CIFFWriter2&) = delete;
    virtual ~CIFFWriter2();

    CIFFChunkInfo BeginForm(uint32_t type);
    CIFFChunkInfo BeginCat(uint32_t type);
    CIFFChunkInfo BeginList(uint32_t type);
    CIFFChunkInfo BeginChunk(uint32_t id);
    void BeginForm(CIFFChunkInfo& out, uint32_t type) { out = BeginForm(type); }
    void BeginList(CIFFChunkInfo& out, uint32_t type) { out = BeginList(type); }

    void EndChunk(const CIFFChunkInfo& chunk, int64_t length);
    // Writes a whole plain chunk; returns the bytes it occupies, pad included.
    int64_t WriteChunk(uint32_t id, int64_t count, const void* source);

    // New writable window from after the chunk's header to the media's end;
    // the caller owns it.
    CPartialMedia* OpenChunkMedia(const CIFFChunkInfo& chunk);

    CMedia* GetMedia() const { return fMedia; }
    // The content window of a sub-writer; null for a writer over a whole media.
    CPartialMedia* GetWindow() { return fWindow ? &*fWindow : nullptr; }
    const CIFFChunkInfo& GetChunk() const { return fChunk; }
    CIFFWriter2* GetOwner() const { return fOwner; }
    uint32_t GetByteOrder() const { return fByteOrder; }

protected:
    CIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk, uint32_t byteOrder);
    CIFFChunkInfo BeginContainer(uint32_t containerId, int32_t kind, uint32_t type);
    void EncodeSize(uint32_t size, uint8_t* bytes) const;
    void SyncMedia();

private:
    CIFFWriter2* fOwner{nullptr};
    CMedia* fMedia{nullptr};
    std::optional<CPartialMedia> fWindow;
    CIFFChunkInfo fChunk;
    uint32_t fByteOrder{kIFFByteOrder_BigEndian};
};

// Writer for RIFF trees: little-endian sizes and "RIFF" forms.
class CRIFFWriter2 : public CIFFWriter2
{
public:
    explicit CRIFFWriter2(CMedia& media);
    CRIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk);

    CIFFChunkInfo BeginRIFF(uint32_t type);
};

} // namespace NSTrasko
