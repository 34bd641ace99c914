/*
 * Streams IFF chunks to a media, leaving a placeholder where a size belongs and filling it in on
 * close. Opening records where the header starts; closing measures from there to the media's
 * current position, so the media must then stand at the end of the content. Chunk and container
 * starts are kept apart, which lets a container's size take in the chunks closed inside it.
 */
#include "framework/CIFFWriter.h"

#include "framework/CABCChildMedia.h"
#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"
#include "framework/IFFHeaders.h"

namespace NSTrasko {

CIFFWriter::CIFFWriter(CMedia& media) : fMedia(&media) {}

void CIFFWriter::OpenContainer(const uint32_t& id, const uint32_t& type)
{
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

void CIFFWriter::WriteBytes(int64_t count, const void* source) { fMedia->Write(count, source); }

void CIFFWriter::PatchSize(int64_t start)
{
    const int64_t end = fMedia->GetPosition();
    // The 8 bytes taken off are the id and the size field; a container's 4-byte type stays
    // counted. A chunk opened at 12 with 5 content bytes ends at 25: 5 is stored at 16, and the
    // pad byte at 25 is not counted.
    const int64_t size = end - start - 8;
    if (size < 0 || size > int64_t(UINT32_MAX))
        NSFrameworkErrors::ThrowWrite();
    uint8_t bytes[4];
    StoreUInt32(uint32_t(size), bytes, fLittleEndian);
    fMedia->SeekAndWrite(start + 4, 4, bytes);
    fMedia->SetPosition(end);
    if (fPadding && (size & 1))
        fMedia->WriteUInt8(0);
}

void CIFFWriter::SyncChildMedia()
{
    if (auto* child = dynamic_cast<CABCChildMedia*>(fMedia))
        child->SyncParentPosition(false);
}

void CIFFWriter::CloseChunk()
{
    if (fChunkStart == kNothingOpen)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    const int64_t start = fChunkStart;
    // Cleared first, so the chunk counts as closed even when PatchSize throws.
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

void CIFFWriter::WriteChunk(const uint32_t& id, const void* source, int64_t count)
{
    OpenChunk(id);
    WriteBytes(count, source);
    SyncChildMedia();
    CloseChunk();
}

} // namespace NSTrasko
