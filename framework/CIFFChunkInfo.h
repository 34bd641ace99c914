#pragma once

#include <cstdint>

namespace NSTrasko {

// Description of one chunk: its kind, id (or container type), where its
// header starts in the media of the reader or writer that made the record,
// and its stored size field.
class CIFFChunkInfo
{
public:
    enum EKind : int32_t {
        kKind_None = -1,
        kKind_Chunk = 0,
        kKind_Form = 1,
        kKind_Cat = 2,
        kKind_List = 3,
        kKind_TypedContainer = 4,
    };

    CIFFChunkInfo() = default;
    CIFFChunkInfo(int32_t kind, uint32_t id, int64_t start, int64_t size);
    // A typed container such as "RIFF"; stores size - 4.
    static CIFFChunkInfo MakeTypedContainer(uint32_t containerId, uint32_t type, int64_t start, int64_t size);

    int32_t GetKind() const { return fKind; }
    uint32_t GetContainerId() const { return fContainerId; }
    uint32_t GetId() const { return fId; }
    int64_t GetStart() const { return fStart; }
    int64_t GetSize() const { return fSize; }
    bool HasId(uint32_t code) const { return fId == code; }
    bool IsTypedContainer(uint32_t containerId) const;
    bool IsContainer() const { return fKind >= kKind_Form && fKind <= kKind_TypedContainer; }

    int64_t GetTotalSize() const { return fSize + 8; }
    int64_t GetHeaderSize() const;
    int64_t GetContentSize() const;

    // Plain chunk from an 8-byte big-endian header; the start is kept.
    void SetFromHeaderBytes(const uint8_t* bytes);

    bool operator==(const CIFFChunkInfo&) const = default;

private:
    int32_t fKind{kKind_None};
    uint32_t fContainerId{0};
    uint32_t fId{0};
    int64_t fStart{0};
    int64_t fSize{0};
};

} // namespace NSTrasko
