// IFF chunk reading and writing over a medium: big-endian sizes, chunks padded to even length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/pelvo/Media.h"

namespace NSPelvoInternal::NSTrasko {

// The medium must not change while a reader is used: the container is walked once, reading its
// chunk headers a block at a time, and later lookups are answered from what that walk noted.
class CIFFReader
{
public:
    CIFFReader(CMedia& media, uint32_t containerId) : fContainerId(containerId), fMedia(media) {}
    CMedia& GetMedia() { return fMedia; }

    // True when the container holds the chunk; the medium is then left at its first data byte.
    // A malformed container header is XBadFormat.
    bool FindChunk(uint32_t id, uint32_t* size);
    // False when the chunk is absent; reading past the end of the medium is XBadFormat.
    bool ReadChunkData(uint32_t id, void* destination, int64_t offset, int64_t count);

private:
    struct TChunkPlace
    {
        uint32_t fId;
        uint32_t fSize;
        int64_t fData; // the first data byte
    };
    // Ids beyond this many distinct ones are not noted; lookups of those walk again.
    static constexpr size_t kMaxNotedIds = 32;

    // Calls visit(place) for each chunk in order until it answers true; true when it did.
    template <typename Visit>
    bool Walk(Visit&& visit);
    void NoteFirstPlaces();

    uint32_t fContainerId;
    CMedia& fMedia;
    std::vector<TChunkPlace> fFirstPlaces;
    bool fWalked = false;
    bool fAllNoted = false;
};

class CIFFWriter
{
public:
    explicit CIFFWriter(CMedia& media) : fMedia(media) {}
    CMedia& GetMedia() { return fMedia; }

    void BeginForm(uint32_t id, uint32_t type);
    void BeginChunk(uint32_t id);
    void WriteBytes(int64_t count, const void* data) { fMedia.Write(count, data); }
    void EndChunk();
    void EndForm();
    void WriteChunk(uint32_t id, const void* data, int64_t count);

    // The size field of an open chunk until it is closed.
    static constexpr uint32_t kPlaceholderSize = 0xADDE1AB0;

private:
    void Close(int64_t start);

    static constexpr int64_t kNothingOpen = -1;
    int64_t fFormStart = kNothingOpen;
    int64_t fChunkStart = kNothingOpen;
    CMedia& fMedia;
};

} // namespace NSPelvoInternal::NSTrasko
