#include "libs/pelvo/IFFChunks.h"

#include <algorithm>

#include "libs/pelvo/ByteOrder.h"
#include "libs/pelvo/PelvoErrors.h"

namespace NSPelvoInternal::NSTrasko {

namespace {

// The medium's bytes a block at a time, for walking chunk headers with few reads.
class CHeaderBlock
{
public:
    explicit CHeaderBlock(CMedia& media) : fMedia(media), fEnd(media.GetSize()) {}

    // The eight bytes at position, or null when they do not all lie within the medium.
    const uint8_t* Header(int64_t position)
    {
        constexpr int64_t kHeaderBytes = 8;
        if (position < 0 || position > fEnd - kHeaderBytes)
            return nullptr;
        if (position < fStart || position + kHeaderBytes > fStart + fLength) {
            fStart = position;
            fLength = std::min<int64_t>(kBlockBytes, fEnd - position);
            fBytes.resize(size_t(kBlockBytes));
            fMedia.ReadAt(fStart, fLength, fBytes.data());
        }
        return fBytes.data() + (position - fStart);
    }

private:
    static constexpr int64_t kBlockBytes = 65536;
    CMedia& fMedia;
    int64_t fEnd;
    std::vector<uint8_t> fBytes;
    int64_t fStart = 0;
    int64_t fLength = 0;
};

} // namespace

template <typename Visit>
bool CIFFReader::Walk(Visit&& visit)
{
    const int64_t mediaSize = fMedia.GetSize();
    if (mediaSize < 12)
        throw XBadFormat();
    uint8_t header[12];
    fMedia.ReadAt(0, 12, header);
    // Unsigned, as every chunk size: a file may hold up to 4 GiB.
    const uint32_t formSize = ReadBE32(header + 4);
    if (ReadBE32(header) != fContainerId || formSize < 4)
        throw XBadFormat();
    // A container that claims more than the medium holds is searched up to the medium's end.
    const int64_t containerEnd = 8 + std::min<int64_t>(formSize, mediaSize - 8);

    // The first chunk header is always read. Sizes are unsigned and offsets 64-bit, so every
    // step moves forward and the walk ends.
    CHeaderBlock block(fMedia);
    int64_t offset = 12;
    const uint8_t* chunk = block.Header(offset);
    if (!chunk)
        throw XBadFormat();
    for (;;) {
        const uint32_t chunkSize = ReadBE32(chunk + 4);
        if (visit(TChunkPlace{ReadBE32(chunk), chunkSize, offset + 8}))
            return true;
        offset += 8 + int64_t(chunkSize) + (chunkSize & 1);
        // A header cut off by the end of the medium ends the walk like the container's end.
        if (offset >= containerEnd)
            return false;
        chunk = block.Header(offset);
        if (!chunk)
            return false;
    }
}

void CIFFReader::NoteFirstPlaces()
{
    fFirstPlaces.clear();
    bool allNoted = true;
    uint32_t previousId = 0;
    Walk([&](const TChunkPlace& place) {
        // Runs of one id, as a flood of empty chunks makes them, are noted at their first chunk.
        if (!fFirstPlaces.empty() && place.fId == previousId)
            return false;
        previousId = place.fId;
        const bool noted = std::any_of(fFirstPlaces.begin(), fFirstPlaces.end(),
                                       [&](const TChunkPlace& first) { return first.fId == place.fId; });
        if (!noted && fFirstPlaces.size() < kMaxNotedIds)
            fFirstPlaces.push_back(place);
        else if (!noted)
            allNoted = false;
        return false;
    });
    fWalked = true;
    fAllNoted = allNoted;
}

bool CIFFReader::FindChunk(uint32_t id, uint32_t* size)
{
    if (!fWalked)
        NoteFirstPlaces();
    TChunkPlace found{};
    const auto noted = std::find_if(fFirstPlaces.begin(), fFirstPlaces.end(),
                                    [&](const TChunkPlace& place) { return place.fId == id; });
    if (noted != fFirstPlaces.end())
        found = *noted;
    else if (fAllNoted || !Walk([&](const TChunkPlace& place) {
                 found = place;
                 return place.fId == id;
             }))
        return false;
    if (size)
        *size = found.fSize;
    fMedia.SetPosition(found.fData);
    return true;
}

bool CIFFReader::ReadChunkData(uint32_t id, void* destination, int64_t offset, int64_t count)
{
    uint32_t size = 0;
    if (!FindChunk(id, &size))
        return false;
    const int64_t dataStart = fMedia.GetPosition();
    // The chunk's own size is not consulted: only the end of the medium bounds the read.
    if (offset < 0 || count < 0 || offset + count > fMedia.GetSize() - dataStart)
        throw XBadFormat();
    fMedia.ReadAt(dataStart + offset, count, destination);
    return true;
}

void CIFFWriter::BeginForm(uint32_t id, uint32_t type)
{
    if (fFormStart != kNothingOpen)
        throw XInvariantCorrupt();
    fFormStart = fMedia.GetPosition();
    fMedia.WriteU32(id);
    fMedia.WriteU32(kPlaceholderSize);
    fMedia.WriteU32(type);
}

void CIFFWriter::BeginChunk(uint32_t id)
{
    if (fChunkStart != kNothingOpen)
        throw XInvariantCorrupt();
    fChunkStart = fMedia.GetPosition();
    fMedia.WriteU32(id);
    fMedia.WriteU32(kPlaceholderSize);
}

void CIFFWriter::EndChunk()
{
    if (fChunkStart == kNothingOpen)
        throw XInvariantCorrupt();
    const int64_t start = fChunkStart;
    fChunkStart = kNothingOpen;
    Close(start);
}

void CIFFWriter::EndForm()
{
    if (fFormStart == kNothingOpen || fChunkStart != kNothingOpen)
        throw XInvariantCorrupt();
    const int64_t start = fFormStart;
    fFormStart = kNothingOpen;
    Close(start);
}

void CIFFWriter::WriteChunk(uint32_t id, const void* data, int64_t count)
{
    BeginChunk(id);
    WriteBytes(count, data);
    EndChunk();
}

void CIFFWriter::Close(int64_t start)
{
    const int64_t end = fMedia.GetPosition();
    const int64_t size = end - start - 8;
    if (size < 0 || size > int64_t(UINT32_MAX))
        throw XInvariantCorrupt();
    fMedia.SetPosition(start + 4);
    fMedia.WriteU32(uint32_t(size));
    fMedia.SetPosition(end);
    // The pad byte is not counted in the size.
    if ((end - start) & 1) {
        const uint8_t pad = 0;
        fMedia.Write(1, &pad);
    }
}

} // namespace NSPelvoInternal::NSTrasko
