#pragma once

#include "framework/CIFFChunkInfo.h"
#include "framework/CPartialMedia.h"
#include "framework/IFFChunkIDs.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace NSTrasko {

// Second-generation chunk reader: one level of a chunk tree. A sub-reader
// reads inside one container through a read-only window of its parent's
// media. Every header is checked: ids must be valid and no chunk may claim
// more bytes than its level holds.
class CIFFReader2
{
public:
    CIFFReader2(CMedia& media, uint32_t byteOrder);
    CIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk);
    CIFFReader2(const CIFFReader2&) = delete;
    CIFFReader2& operator=(const CIFFReader2&) = delete;
    virtual ~CIFFReader2();

    virtual void ReadChunkHeader(CIFFChunkInfo& out);

    bool GetFirstChunk(CIFFChunkInfo& out);
    bool GetNextChunk(const CIFFChunkInfo& previous, CIFFChunkInfo& out);
    bool FindChunk(uint32_t id, CIFFChunkInfo& out);
    bool FindForm(uint32_t type, CIFFChunkInfo& out);
    bool FindCat(uint32_t type, CIFFChunkInfo& out);
    bool FindList(uint32_t type, CIFFChunkInfo& out);
    uint32_t CountChunks();

    // New read-only window over the chunk's content; the caller owns it.
    CPartialMedia* CreateContentMedia(const CIFFChunkInfo& chunk) const;
    CPartialMedia* FindChunkMedia(uint32_t id);
    void ReadChunkContent(const CIFFChunkInfo& chunk, void* destination);

    static bool LooksLikeIFF(CMedia& media, uint32_t byteOrder);

    CMedia* GetMedia() const { return fMedia; }
    // The content window of a sub-reader; null for a reader over a whole media.
    CPartialMedia* GetWindow() { return fWindow ? &*fWindow : nullptr; }
    const CIFFChunkInfo& GetChunk() const { return fChunk; }
    CIFFReader2* GetOwner() const { return fOwner; }
    uint32_t GetByteOrder() const { return fByteOrder; }

protected:
    CIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk, uint32_t byteOrder);
    uint32_t DecodeSize(const uint8_t* bytes) const;
    bool Find(int32_t kind, uint32_t id, CIFFChunkInfo& out);

private:
    CIFFReader2* fOwner{nullptr};
    CMedia* fMedia{nullptr};
    std::optional<CPartialMedia> fWindow;
    CIFFChunkInfo fChunk;
    uint32_t fByteOrder{kIFFByteOrder_BigEndian};
};

// Reader for RIFF trees: little-endian sizes, "RIFF" as the form id.
class CRIFFReader2 : public CIFFReader2
{
public:
    explicit CRIFFReader2(CMedia& media);
    CRIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk);

    void ReadChunkHeader(CIFFChunkInfo& out) override;

    static bool LooksLikeRIFF(CMedia& media);
};

} // namespace NSTrasko
