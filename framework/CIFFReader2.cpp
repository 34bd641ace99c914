/*
 * Reads the chunk headers of one level of a tree and turns each into a CIFFChunkInfo, from which
 * later calls find the next sibling, open a window on the content or build a sub-reader. Walking,
 * searching and probing all go through the virtual ReadChunkHeader, so the same loops serve both
 * IFF and RIFF header rules. Offsets count from the start of the reader's own media, which for a
 * sub-reader is the content of its container.
 */
#include "framework/CIFFReader2.h"

#include "framework/CPartialMedia.h"
#include "framework/FrameworkErrors.h"

namespace NSTrasko {

using NSFrameworkErrors::ThrowFormatViolation;

namespace {

// The form id is the one that differs between the two formats, so the caller passes it in. An id
// that matches none of the three is a plain chunk.
int32_t ContainerKind(uint32_t id, uint32_t formId)
{
    if (id == formId)
        return CIFFChunkInfo::kKind_Form;
    if (id == kIFFCatID)
        return CIFFChunkInfo::kKind_Cat;
    if (id == kIFFListID)
        return CIFFChunkInfo::kKind_List;
    return CIFFChunkInfo::kKind_Chunk;
}

} // namespace

CIFFReader2::CIFFReader2(CMedia& media, uint32_t byteOrder) : fMedia(&media), fByteOrder(CheckedIFFByteOrder(byteOrder))
{}

CIFFReader2::CIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk)
    : CIFFReader2(parent, chunk, parent.fByteOrder)
{}

// Lays a window over the chunk's content, past its header, so positions in the sub-reader start at
// 0 there. The window is built on the parent's own window when it has one, otherwise on the
// parent's media. The owner is held as a plain pointer, so the parent has to outlive any use of
// GetOwner.
CIFFReader2::CIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk, uint32_t byteOrder)
    : fOwner(&parent), fChunk(chunk), fByteOrder(CheckedIFFByteOrder(byteOrder))
{
    const int64_t offset = chunk.GetStart() + chunk.GetHeaderSize();
    const int64_t length = chunk.GetContentSize();
    if (parent.fWindow)
        fWindow.emplace(*parent.fWindow, offset, length);
    else
        fWindow.emplace(*static_cast<const CMedia*>(parent.fMedia), offset, length);
    // Points into this object, which holds because the class can't be copied.
    fMedia = &*fWindow;
}

CIFFReader2::~CIFFReader2() = default;

uint32_t CIFFReader2::DecodeSize(const uint8_t* bytes) const
{
    return LoadUInt32(bytes, fByteOrder == kIFFByteOrder_LittleEndian);
}

void CIFFReader2::ReadChunkHeader(CIFFChunkInfo& out)
{
    CMedia& media = *fMedia;
    const int64_t size = media.GetSize();
    const int64_t start = media.GetPosition();
    // Tells whether count more bytes lie between the position and the end of the level. It asks
    // for the position each time, because every read moves it.
    auto fits = [&](int64_t count) {
        const int64_t position = media.GetPosition();
        return position >= 0 && position <= size && count <= size - position;
    };
    uint8_t bytes[4];
    if (!fits(4))
        ThrowFormatViolation("chunk id cut short by the end of its container");
    media.Read(4, bytes);
    // Ids and container types are big-endian in either byte order; only the size goes through
    // DecodeSize.
    const uint32_t id = LoadUInt32BE(bytes);
    if (!IsValidChunkID(id))
        ThrowFormatViolation("invalid chunk id " + NSFrameworkErrors::QuotedCode(id));
    if (!fits(4))
        ThrowFormatViolation("size of chunk " + NSFrameworkErrors::QuotedCode(id) + " cut short");
    media.Read(4, bytes);
    const uint32_t chunkSize = DecodeSize(bytes);
    // In a level of 100 bytes with a header at 20, 72 bytes follow the header, so a size of 72
    // passes and 73 throws.
    if (int64_t(chunkSize) > size - media.GetPosition())
        ThrowFormatViolation("chunk " + NSFrameworkErrors::QuotedCode(id) + " is larger than what holds it");
    const int32_t kind = ContainerKind(id, kIFFFormID);
    if (kind == CIFFChunkInfo::kKind_Chunk) {
        out = CIFFChunkInfo(kind, id, start, chunkSize);
        return;
    }
    if (!fits(4))
        ThrowFormatViolation("type of container " + NSFrameworkErrors::QuotedCode(id) + " cut short");
    media.Read(4, bytes);
    const uint32_t type = LoadUInt32BE(bytes);
    if (!IsValidChunkID(type))
        ThrowFormatViolation("invalid container type " + NSFrameworkErrors::QuotedCode(type));
    // A container is recorded under its type, and its own id survives only as the kind. That is
    // why FindForm, FindCat and FindList can compare a type with GetId.
    out = CIFFChunkInfo(kind, type, start, chunkSize);
}

bool CIFFReader2::GetFirstChunk(CIFFChunkInfo& out)
{
    fMedia->SetPosition(0);
    // A level too short for one header counts as empty, not as malformed.
    if (fMedia->GetSize() < 8)
        return false;
    ReadChunkHeader(out);
    return true;
}

bool CIFFReader2::GetNextChunk(const CIFFChunkInfo& previous, CIFFChunkInfo& out)
{
    // Sizes are at most 32 bits and starts lie inside the media, so this
    // never overflows and always lands past the previous header.
    int64_t next = previous.GetStart() + previous.GetSize() + 8;
    // Chunks start on even offsets: one at 12 with size 5 ends at 25, so the next is looked for at
    // 26.
    if (next & 1)
        ++next;
    // A last chunk of odd size may lack its pad byte: in a level of 25 bytes the next offset of 26
    // simply ends the walk.
    if (next >= fMedia->GetSize())
        return false;
    fMedia->SetPosition(next);
    ReadChunkHeader(out);
    return true;
}

// Returns the first match, so later duplicates are not seen, and leaves out untouched when there
// is none. The kind is compared too, because a container type and a plain chunk id can have the
// same value. Containers are not descended into.
bool CIFFReader2::Find(int32_t kind, uint32_t id, CIFFChunkInfo& out)
{
    CIFFChunkInfo chunk;
    bool found = GetFirstChunk(chunk);
    while (found) {
        if (chunk.GetKind() == kind && chunk.GetId() == id) {
            out = chunk;
            return true;
        }
        const CIFFChunkInfo previous = chunk;
        found = GetNextChunk(previous, chunk);
    }
    return false;
}

bool CIFFReader2::FindChunk(uint32_t id, CIFFChunkInfo& out) { return Find(CIFFChunkInfo::kKind_Chunk, id, out); }

bool CIFFReader2::FindForm(uint32_t type, CIFFChunkInfo& out) { return Find(CIFFChunkInfo::kKind_Form, type, out); }

bool CIFFReader2::FindCat(uint32_t type, CIFFChunkInfo& out) { return Find(CIFFChunkInfo::kKind_Cat, type, out); }

bool CIFFReader2::FindList(uint32_t type, CIFFChunkInfo& out) { return Find(CIFFChunkInfo::kKind_List, type, out); }

// Counts this level alone, a container as one chunk. The position is put back when the walk ends
// normally; a bad header throws and leaves it where the walk stopped.
uint32_t CIFFReader2::CountChunks()
{
    const int64_t position = fMedia->GetPosition();
    uint32_t count = 0;
    CIFFChunkInfo chunk;
    bool found = GetFirstChunk(chunk);
    while (found) {
        ++count;
        const CIFFChunkInfo previous = chunk;
        found = GetNextChunk(previous, chunk);
    }
    fMedia->SetPosition(position);
    return count;
}

CPartialMedia* CIFFReader2::CreateContentMedia(const CIFFChunkInfo& chunk) const
{
    const int64_t offset = chunk.GetStart() + chunk.GetHeaderSize();
    const int64_t length = chunk.GetContentSize();
    if (fWindow)
        return new CPartialMedia(*fWindow, offset, length);
    return new CPartialMedia(*static_cast<const CMedia*>(fMedia), offset, length);
}

// Null means that no plain chunk of this level has the id; a bad header met on the way still
// throws.
CPartialMedia* CIFFReader2::FindChunkMedia(uint32_t id)
{
    CIFFChunkInfo chunk;
    if (!FindChunk(id, chunk))
        return nullptr;
    return CreateContentMedia(chunk);
}

// No length is passed in, so destination must have room for the chunk's whole content size.
void CIFFReader2::ReadChunkContent(const CIFFChunkInfo& chunk, void* destination)
{
    std::unique_ptr<CPartialMedia> window(CreateContentMedia(chunk));
    const int64_t count = chunk.GetContentSize();
    if (count > window->GetSize() - window->GetPosition())
        ThrowFormatViolation("content of chunk " + NSFrameworkErrors::QuotedCode(chunk.GetId()) + " cut short");
    window->Read(count, destination);
    window->SyncParentPosition(false);
}

// Accepts a media whose first chunk is a container that fits in it whole; any exception on the way
// counts as no. The probe moves the media's position, so a caller that reads on has to set it
// again.
bool CIFFReader2::LooksLikeIFF(CMedia& media, uint32_t byteOrder)
{
    try {
        CIFFReader2 reader(media, byteOrder);
        CIFFChunkInfo chunk;
        return reader.GetFirstChunk(chunk) && chunk.GetKind() >= CIFFChunkInfo::kKind_Form &&
               chunk.GetKind() <= CIFFChunkInfo::kKind_List && chunk.GetTotalSize() <= media.GetSize();
    } catch (...) {
        return false;
    }
}

CRIFFReader2::CRIFFReader2(CMedia& media) : CIFFReader2(media, kIFFByteOrder_LittleEndian) {}

// Fixes little-endian sizes whatever the parent uses. Levels below a RIFF reader need this class
// as well: a plain CIFFReader2 would take over the byte order but test for the IFF form id.
CRIFFReader2::CRIFFReader2(CIFFReader2& parent, const CIFFChunkInfo& chunk)
    : CIFFReader2(parent, chunk, kIFFByteOrder_LittleEndian)
{}

void CRIFFReader2::ReadChunkHeader(CIFFChunkInfo& out)
{
    // Headers cut short fail in the media's own read.
    CMedia& media = *GetMedia();
    const int64_t start = media.GetPosition();
    uint8_t bytes[4];
    media.Read(4, bytes);
    const uint32_t id = LoadUInt32BE(bytes);
    if (!IsValidChunkID(id))
        ThrowFormatViolation("invalid chunk id " + NSFrameworkErrors::QuotedCode(id));
    media.Read(4, bytes);
    const uint32_t chunkSize = DecodeSize(bytes);
    if (int64_t(chunkSize) > media.GetSize() - media.GetPosition())
        ThrowFormatViolation("chunk " + NSFrameworkErrors::QuotedCode(id) + " is larger than the file");
    const int32_t kind = ContainerKind(id, kRIFFID);
    if (kind == CIFFChunkInfo::kKind_Chunk) {
        out = CIFFChunkInfo(kind, id, start, chunkSize);
        return;
    }
    media.Read(4, bytes);
    const uint32_t type = LoadUInt32BE(bytes);
    if (!IsValidChunkID(type))
        ThrowFormatViolation("invalid container type " + NSFrameworkErrors::QuotedCode(type));
    out = CIFFChunkInfo(kind, type, start, chunkSize);
}

// Sizes are read little-endian here: the bytes 24 00 00 00 give 36, while read big-endian they
// would give 603979776, more than a small file holds.
bool CRIFFReader2::LooksLikeRIFF(CMedia& media)
{
    try {
        CRIFFReader2 reader(media);
        CIFFChunkInfo chunk;
        return reader.GetFirstChunk(chunk) && chunk.GetKind() >= CIFFChunkInfo::kKind_Form &&
               chunk.GetKind() <= CIFFChunkInfo::kKind_List && chunk.GetTotalSize() <= media.GetSize();
    } catch (...) {
        return false;
    }
}

} // namespace NSTrasko
