/*
 * Refills the block that Get serves headers from, whenever the requested header is not wholly
 * inside it.
 */
#include "framework/CChunkHeaderBlock.h"

#include "framework/CMedia.h"

#include <algorithm>

namespace NSTrasko {

CChunkHeaderBlock::CChunkHeaderBlock(const CMedia& media, int64_t end) : fMedia(media), fEnd(end) {}

CChunkHeaderBlock::~CChunkHeaderBlock() = default;

const uint8_t* CChunkHeaderBlock::Read(int64_t position, int64_t count)
{
    // Subtracting from fEnd avoids the overflow that position + count could have.
    if (position < 0 || count < 0 || count > kMaxHeaderBytes || position > fEnd || count > fEnd - position)
        return nullptr;
    if (!fBytes)
        fBytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(kBlockBytes));
    fStart = position;
    // Near the end the block is shorter, so it never passes fEnd.
    fLength = std::min(kBlockBytes, fEnd - position);
    fMedia.ReadAt(fStart, fLength, fBytes.get());
    return fBytes.get();
}

} // namespace NSTrasko
