/*
 * Holds the size arithmetic for chunk records, in which a container's stored size includes the
 * four bytes of its type.
 */
#include "framework/CIFFChunkInfo.h"

#include "framework/CMedia.h"
#include "framework/FrameworkErrors.h"
#include "framework/IFFChunkIDs.h"

namespace NSTrasko {

uint32_t CheckedIFFByteOrder(uint32_t byteOrder)
{
    if (byteOrder != kIFFByteOrder_BigEndian && byteOrder != kIFFByteOrder_LittleEndian)
        NSFrameworkErrors::ThrowIllegalCallSequence();
    return byteOrder;
}

CIFFChunkInfo::CIFFChunkInfo(int32_t kind, uint32_t id, int64_t start, int64_t size)
    : fKind(kind), fId(id), fStart(start), fSize(size)
{}

CIFFChunkInfo CIFFChunkInfo::MakeTypedContainer(uint32_t containerId, uint32_t type, int64_t start, int64_t size)
{
    CIFFChunkInfo info(kKind_TypedContainer, type, start, size - 4);
    info.fContainerId = containerId;
    return info;
}

bool CIFFChunkInfo::IsTypedContainer(uint32_t containerId) const
{
    return fKind == kKind_TypedContainer && fContainerId == containerId;
}

int64_t CIFFChunkInfo::GetHeaderSize() const
{
    // A plain header is id and size; a container's header also has the type. A record of kind none
    // has no header and throws.
    if (fKind == kKind_Chunk)
        return 8;
    if (fKind >= kKind_Form && fKind <= kKind_TypedContainer)
        return 12;
    NSFrameworkErrors::ThrowPlainException();
}

int64_t CIFFChunkInfo::GetContentSize() const
{
    if (fKind == kKind_Chunk)
        return fSize;
    // A FORM with size 100 holds 96 bytes of content; a size under 4 could not hold the type and
    // would give a negative result.
    if (fSize < 4)
        NSFrameworkErrors::ThrowFormatViolation("container too small for its type");
    return fSize - 4;
}

void CIFFChunkInfo::SetFromHeaderBytes(const uint8_t* bytes)
{
    fKind = kKind_Chunk;
    fContainerId = 0;
    fId = LoadUInt32BE(bytes);
    fSize = LoadUInt32BE(bytes + 4);
}

} // namespace NSTrasko
