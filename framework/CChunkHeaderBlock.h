#pragma once
// Chunk headers read a block of the media at a time: a walk over a file of millions of tiny
// chunks costs a few large reads instead of one small read for each header.
#include <cstdint>
#include <memory>

namespace NSTrasko {

class CMedia;

class CChunkHeaderBlock
{
public:
    static constexpr int64_t kBlockBytes = 65536;
    static constexpr int64_t kMaxHeaderBytes = 16;

    // Headers are read from [0, end) of the media, which must not change during the walk.
    CChunkHeaderBlock(const CMedia& media, int64_t end);
    CChunkHeaderBlock(const CChunkHeaderBlock&) = delete;
    CChunkHeaderBlock& operator=(const CChunkHeaderBlock&) = delete;
    ~CChunkHeaderBlock();

    // The count bytes at position (at most kMaxHeaderBytes), valid until the next call; null
    // when they do not all lie before the end.
    const uint8_t* Get(int64_t position, int64_t count)
    {
        // The block never reaches past the end, so bytes inside it are before the end.
        if (position >= fStart && count >= 0 && count <= kMaxHeaderBytes && position <= fStart + fLength - count)
            return fBytes.get() + (position - fStart);
        return Read(position, count);
    }

private:
    const uint8_t* Read(int64_t position, int64_t count);

    const CMedia& fMedia;
    int64_t fEnd;
    std::unique_ptr<uint8_t[]> fBytes;
    int64_t fStart{0};
    int64_t fLength{0};
};

} // namespace NSTrasko
