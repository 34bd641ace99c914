/*
 * Converts chunk and container headers to and from bytes and, on top of that, reads and writes one
 * container of plain chunks. The reader walks the headers from the front and stops at the data of
 * the chunk it wants. The writer puts a placeholder size in each header it opens and patches in
 * the real one on close. It remembers one chunk start and one container start, so chunks can't
 * nest, and a chunk has to be closed before its container.
 */
#include "framework/CABCChildMedia.h"
#include "framework/CIFFReader.h"
#include "framework/CIFFWriter.h"
#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

using NSFrameworkErrors::ThrowFormatViolation;

namespace {

uint32_t LoadSize(const uint8_t* bytes, bool littleEndian)
{
    return littleEndian ? LoadUInt32LE(bytes) : LoadUInt32BE(bytes);
}

void StoreSize(uint32_t size, uint8_t* bytes, bool littleEndian)
{
    if (littleEndian)
        StoreUInt32LE(size, bytes);
    else
        StoreUInt32BE(size, bytes);
}

} // namespace

// Takes 8 bytes. The id is big-endian in both byte orders; the flag affects the size alone.
void TIFFChunkHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    size = LoadSize(bytes + 4, littleEndian);
}

void TIFFChunkHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreSize(size, bytes + 4, littleEndian);
}

// Takes 12 bytes: id, size, then the type, which is big-endian like the id.
void TIFFContainerHeader::SetFromBytes(const uint8_t* bytes, bool littleEndian)
{
    id = LoadUInt32BE(bytes);
    size = LoadSize(bytes + 4, littleEndian);
    type = LoadUInt32BE(bytes + 8);
}

void TIFFContainerHeader::ToBytes(uint8_t* bytes, bool littleEndian) const
{
    StoreUInt32BE(id, bytes);
    StoreSize(size, bytes + 4, littleEndian);
    StoreUInt32BE(type, bytes + 8);
}

CIFFReader::CIFFReader(CMedia& media, const uint32_t& containerId)
    : fContainerId(containerId)
    , fMedia(&media)
{
}

bool CIFFReader::IsExpectedContainer(const TIFFContainerHeader& header) const
{
    return header.id == fContainerId && header.size >= 4;
}

void CIFFReader::ReadChunkHeader(TIFFChunkHeader& out)
{
    const int64_t position = fMedia->GetPosition();
    const int64_t size = fMedia->GetSize();
    // The first two tests make sure the position lies inside the media, so the subtraction gives
    // the true number of bytes left.
    if (position < 0 || position > size || size - position < 8)
        ThrowFormatViolation();
    uint8_t bytes[8];
    fMedia->Read(8, bytes);
    out.SetFromBytes(bytes, fLittleEndian);
}

bool CIFFReader::FindChunk(const uint32_t& id, uint64_t& size)
{
    fMedia->SetPosition(0);
    const int64_t mediaSize = fMedia->GetSize();
    if (mediaSize < 12)
        ThrowFormatViolation();
    uint8_t bytes[12];
    fMedia->Read(12, bytes);
    TIFFContainerHeader container;
    container.SetFromBytes(bytes, fLittleEndian);
    if (!IsExpectedContainer(container))
        ThrowFormatViolation();
    // All arithmetic in 64 bits: a crafted size can neither wrap the walk
    // back nor hold it in place, since every step moves at least 8 bytes.
    int64_t end = int64_t(container.size) + 8;
    if (end > mediaSize)
        end = mediaSize;
    TIFFChunkHeader header;
    ReadChunkHeader(header);
    // Holds the start of the current header, not the media's position, which is already past it.
    // With padding on, chunks of sizes 5 and 10 put the headers at 12, 26 and 44.
    int64_t position = 12;
    while (header.id != id) {
        position += int64_t(header.size) + 8;
        if (fPadding && (header.size & 1))
            position += 1;
        if (position + 8 >= end)
            return false;
        fMedia->SetPosition(position);
        ReadChunkHeader(header);
    }
    // Reading the matching header has just moved the media to the chunk's data, so no seek is
    // needed.
    size = header.size;
    return true;
}

bool CIFFReader::ReadChunk(const uint32_t& id, void* destination, int64_t offset, int64_t count, uint64_t& size)
{
    if (!FindChunk(id, size))
        return false;
    const int64_t data = fMedia->GetPosition();
    const int64_t mediaSize = fMedia->GetSize();
    if (offset < 0 || count < 0 || offset > mediaSize - data || count > mediaSize - data - offset)
        ThrowFormatViolation();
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

CIFFWriter::CIFFWriter(CMedia& media)
    : fMedia(&media)
{
}

void CIFFWriter::OpenContainer(const uint32_t& id, const uint32_t& type)
{
    // Taken before the header is written, because PatchSize measures from the header's first byte.
    fContainerStart = fMedia->GetPosition();
    uint8_t bytes[12];
    TIFFContainerHeader(id, type, kSizePlaceholder).ToBytes(bytes, fLittleEndian);
    fMedia->Write(12, bytes);
}

void CIFFWriter::OpenChunk(const uint32_t& id)
{
    fChunkStart = fMedia->GetPosition();
    uint8_t bytes[8];
    TIFFChunkHeader header(id);
    header.size = kSizePlaceholder;
    header.ToBytes(bytes, fLittleEndian);
    fMedia->Write(8, bytes);
}

void CIFFWriter::WriteBytes(int64_t count, const void* source)
{
    fMedia->Write(count, source);
}

// The size is everything after the 8-byte id and size, so a container's size includes its type and
// the pad bytes of its chunks. A chunk opened at 12 with 5 bytes of data ends at 25: 25 - 12 - 8 =
// 5 goes to offset 16, and a zero byte moves the end to 26.
void CIFFWriter::PatchSize(int64_t start)
{
    const int64_t end = fMedia->GetPosition();
    const int64_t size = end - start - 8;
    // A negative size means the position was moved back into or before the header. Both cases
    // throw before the placeholder is touched.
    if (size < 0 || size > int64_t(UINT32_MAX))
        NSFrameworkErrors::ThrowWrite();
    uint8_t bytes[4];
    StoreSize(uint32_t(size), bytes, fLittleEndian);
    fMedia->SeekAndWrite(start + 4, 4, bytes);
    // Back to the end, so that the pad byte and later writes land behind the data instead of
    // inside the header.
    fMedia->SetPosition(end);
    if (fPadding && (size & 1))
        fMedia->WriteUInt8(0);
}

void CIFFWriter::SyncChildMedia()
{
    // For a media that isn't a child the cast gives null and nothing happens.
    if (auto* child = dynamic_cast<CABCChildMedia*>(fMedia))
        child->SyncParentPosition(false);
}

void CIFFWriter::CloseChunk()
{
    if (fChunkStart == kNothingOpen)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    const int64_t start = fChunkStart;
    // Cleared before patching, so if PatchSize throws, a second CloseChunk reports a wrong call
    // order instead of patching again.
    fChunkStart = kNothingOpen;
    PatchSize(start);
    SyncChildMedia();
}

void CIFFWriter::CloseContainer()
{
    if (fContainerStart == kNothingOpen)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    const int64_t start = fContainerStart;
    fContainerStart = kNothingOpen;
    PatchSize(start);
    SyncChildMedia();
}

// Uses the same start field as OpenChunk, so it can't be called while a chunk is open: that
// chunk's start would be lost and its own CloseChunk would throw. A count of 0 leaves a bare
// header with size 0.
void CIFFWriter::WriteChunk(const uint32_t& id, const void* source, int64_t count)
{
    OpenChunk(id);
    WriteBytes(count, source);
    SyncChildMedia();
    CloseChunk();
}

} // namespace NSTrasko
