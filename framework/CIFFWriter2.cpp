/*
 * Writes nested IFF or RIFF chunks whose content length comes from the caller, not from the
 * media's position. A Begin method puts a header at the current position and returns a record of
 * it; content follows, directly or through a window or sub-writer, and EndChunk uses the record to
 * patch the size. Inner chunks must be ended before the one around them, since ending a chunk
 * moves the position to its end. Records made by a sub-writer hold positions relative to its
 * window, so they go back to that same writer.
 */
#include "framework/CIFFWriter2.h"

#include "framework/CPartialMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

CIFFWriter2::CIFFWriter2(CMedia& media, uint32_t byteOrder) : fMedia(&media), fByteOrder(CheckedIFFByteOrder(byteOrder))
{}

CIFFWriter2::CIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk)
    : CIFFWriter2(parent, chunk, parent.fByteOrder)
{}

CIFFWriter2::CIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk, uint32_t byteOrder)
    : fOwner(&parent), fChunk(chunk), fByteOrder(CheckedIFFByteOrder(byteOrder))
{
    // The window derives its position from the parent's, so a sub-writer made right after Begin
    // starts at the first content byte. fMedia then points into this object's own fWindow.
    fWindow.emplace(*parent.fMedia, chunk.GetStart() + chunk.GetHeaderSize());
    fMedia = &*fWindow;
}

CIFFWriter2::~CIFFWriter2() = default;

void CIFFWriter2::EncodeSize(uint32_t size, uint8_t* bytes) const
{
    StoreUInt32(size, bytes, fByteOrder == kIFFByteOrder_LittleEndian);
}

CIFFChunkInfo CIFFWriter2::BeginContainer(uint32_t containerId, int32_t kind, uint32_t type)
{
    const int64_t start = fMedia->GetPosition();
    uint8_t header[12];
    // Ids and types are stored big-endian in either byte order; only the size follows fByteOrder.
    StoreUInt32BE(containerId, header);
    EncodeSize(0, header + 4);
    StoreUInt32BE(type, header + 8);
    fMedia->Write(12, header);
    if (kind == CIFFChunkInfo::kKind_TypedContainer) {
        CIFFChunkInfo info = CIFFChunkInfo::MakeTypedContainer(containerId, type, start, 4);
        return info;
    }
    return CIFFChunkInfo(kind, type, start, 0);
}

CIFFChunkInfo CIFFWriter2::BeginForm(uint32_t type)
{
    return BeginContainer(kIFFFormID, CIFFChunkInfo::kKind_Form, type);
}

CIFFChunkInfo CIFFWriter2::BeginCat(uint32_t type) { return BeginContainer(kIFFCatID, CIFFChunkInfo::kKind_Cat, type); }

CIFFChunkInfo CIFFWriter2::BeginList(uint32_t type)
{
    return BeginContainer(kIFFListID, CIFFChunkInfo::kKind_List, type);
}

CIFFChunkInfo CIFFWriter2::BeginChunk(uint32_t id)
{
    const int64_t start = fMedia->GetPosition();
    uint8_t header[8];
    StoreUInt32BE(id, header);
    EncodeSize(0, header + 4);
    fMedia->Write(8, header);
    return CIFFChunkInfo(CIFFChunkInfo::kKind_Chunk, id, start, 0);
}

void CIFFWriter2::EndChunk(const CIFFChunkInfo& chunk, int64_t length)
{
    // A container's size includes its 4-byte type, which the given length leaves out: 14 content
    // bytes store 18. The longest container content is therefore 4294967291 bytes.
    const int64_t stored = chunk.GetKind() == CIFFChunkInfo::kKind_Chunk ? length : length + 4;
    // A size field holds 32 bits; a longer chunk cannot be stored.
    if (length < 0 || stored > int64_t(UINT32_MAX))
        NSFrameworkErrors::ThrowWrite();
    uint8_t size[4];
    EncodeSize(uint32_t(stored), size);
    fMedia->SeekAndWrite(chunk.GetStart() + 4, 4, size);
    // Worked out from the record, because content written through a window does not move this
    // media's position. The parity of the end decides the pad: a plain chunk at 12 with 5 bytes
    // ends at 25, so a zero follows and the position becomes 26.
    const int64_t end = chunk.GetStart() + chunk.GetHeaderSize() + length;
    fMedia->SetPosition(end);
    if (end & 1)
        fMedia->WriteUInt8(0);
    SyncMedia();
}

// Passes the position up one level only; media further out keep theirs until they are synced in
// turn.
void CIFFWriter2::SyncMedia()
{
    if (fWindow)
        fWindow->SyncParentPosition(false);
    else if (auto* child = dynamic_cast<CABCChildMedia*>(fMedia))
        child->SyncParentPosition(false);
}

int64_t CIFFWriter2::WriteChunk(uint32_t id, int64_t count, const void* source)
{
    const CIFFChunkInfo chunk = BeginChunk(id);
    {
        std::unique_ptr<CPartialMedia> window(OpenChunkMedia(chunk));
        window->Write(count, source);
    }
    EndChunk(chunk, count);
    // EndChunk has moved the position past the pad, so a 5-byte chunk at 12 gives 26 - 12 = 14.
    return fMedia->GetPosition() - chunk.GetStart();
}

CPartialMedia* CIFFWriter2::OpenChunkMedia(const CIFFChunkInfo& chunk)
{
    return new CPartialMedia(*fMedia, chunk.GetStart() + chunk.GetHeaderSize());
}

CRIFFWriter2::CRIFFWriter2(CMedia& media) : CIFFWriter2(media, kIFFByteOrder_LittleEndian) {}

CRIFFWriter2::CRIFFWriter2(CIFFWriter2& parent, const CIFFChunkInfo& chunk)
    : CIFFWriter2(parent, chunk, kIFFByteOrder_LittleEndian)
{}

CIFFChunkInfo CRIFFWriter2::BeginRIFF(uint32_t type)
{
    return BeginContainer(kRIFFID, CIFFChunkInfo::kKind_TypedContainer, type);
}

} // namespace NSTrasko
