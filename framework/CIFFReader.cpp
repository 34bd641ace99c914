/*
 * Looks up a chunk by id in the one container at the start of a media. FindChunk checks the
 * container header, walks the chunk headers behind it and leaves the position at the data of the
 * match, where ReadChunk skips and copies. Every lookup starts again from the front, so no call
 * depends on where an earlier one left the media.
 */
#include "framework/CIFFReader.h"

#include "framework/CChunkHeaderBlock.h"
#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

using NSFrameworkErrors::ThrowFormatViolation;

CIFFReader::CIFFReader(CMedia& media, const uint32_t& containerId) : fContainerId(containerId), fMedia(&media) {}

bool CIFFReader::IsExpectedContainer(const TIFFContainerHeader& header) const
{
    // The size counts the four-byte container type, so a smaller value can't be valid.
    return header.id == fContainerId && header.size >= 4;
}

void CIFFReader::ReadChunkHeader(TIFFChunkHeader& out)
{
    const int64_t position = fMedia->GetPosition();
    const int64_t size = fMedia->GetSize();
    if (position < 0 || position > size || size - position < 8)
        ThrowFormatViolation("chunk header cut short by the end of the file");
    uint8_t bytes[8];
    fMedia->Read(8, bytes);
    out.SetFromBytes(bytes, fLittleEndian);
}

bool CIFFReader::FindChunk(const uint32_t& id, uint64_t& size)
{
    fMedia->SetPosition(0);
    const int64_t mediaSize = fMedia->GetSize();
    if (mediaSize < 12)
        ThrowFormatViolation("file too short for a container header");
    uint8_t bytes[12];
    fMedia->Read(12, bytes);
    TIFFContainerHeader container;
    container.SetFromBytes(bytes, fLittleEndian);
    if (!IsExpectedContainer(container))
        ThrowFormatViolation("file does not start with the expected container");
    // All arithmetic in 64 bits: a crafted size can neither wrap the walk
    // back nor hold it in place, since every step moves at least 8 bytes.
    int64_t end = int64_t(container.size) + 8;
    if (end > mediaSize)
        end = mediaSize;
    TIFFChunkHeader header;
    ReadChunkHeader(header);
    // The headers after the first are read a block at a time: a file of many small chunks is
    // walked in a few reads.
    CChunkHeaderBlock headers(*fMedia, end);
    int64_t position = 12;
    // The walk steps from header to header: a first chunk of size 5 puts the next header at 12 + 5
    // + 8 = 25, or at 26 with padding on.
    while (header.id != id) {
        position += int64_t(header.size) + 8;
        if (fPadding && (header.size & 1))
            position += 1;
        if (position + 8 >= end)
            return false;
        header.SetFromBytes(headers.Get(position, 8), fLittleEndian);
    }
    // The headers came through the block, so the position has to be set here; ReadChunk relies on
    // it.
    fMedia->SetPosition(position + 8);
    size = header.size;
    return true;
}

bool CIFFReader::ReadChunk(const uint32_t& id, void* destination, int64_t offset, int64_t count, uint64_t& size)
{
    if (!FindChunk(id, size))
        return false;
    const int64_t data = fMedia->GetPosition();
    const int64_t mediaSize = fMedia->GetSize();
    // Subtracting from the bytes left, instead of adding offset and count, can't overflow. With
    // 100 bytes left and an offset of 30, a count of 70 passes and 71 throws.
    if (offset < 0 || count < 0 || offset > mediaSize - data || count > mediaSize - data - offset)
        ThrowFormatViolation("chunk read reaches past the end of the file");
    fMedia->Skip(offset);
    fMedia->Read(count, destination);
    return true;
}

bool CIFFReader::ReadChunk(const uint32_t& id, void* destination, int64_t offset, int64_t count)
{
    uint64_t size = 0;
    return ReadChunk(id, destination, offset, count, size);
}

bool CIFFReader::ReadChunk(const uint32_t& id, void* destination, int64_t count)
{
    return ReadChunk(id, destination, 0, count);
}

} // namespace NSTrasko
