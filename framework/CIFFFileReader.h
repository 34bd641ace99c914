#pragma once

#include "framework/CIFFChunkInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class CIFFReader2;
class CMedia;
class CPartialMedia;

// Reads a nested chunk tree with flat calls: enter a container or chunk,
// read inside it, leave it.
class CIFFFileReader
{
public:
    CIFFFileReader(CMedia& media, uint32_t byteOrder);
    CIFFFileReader(const CIFFFileReader&) = delete;
    CIFFFileReader& operator=(const CIFFFileReader&) = delete;
    virtual ~CIFFFileReader();

    bool EnterForm(const uint32_t& type);
    bool EnterCat(const uint32_t& type);
    bool EnterList(const uint32_t& type);
    bool EnterChunk(const uint32_t& id);
    void RequireForm(const uint32_t& type);
    void RequireCat(const uint32_t& type);
    void RequireList(const uint32_t& type);
    void RequireChunk(const uint32_t& id);
    bool EnterFirstChunk();
    // Leaves the top level and enters the chunk after it; false at the end
    // of the level, which has then been left.
    bool EnterNextChunk();
    void LeaveChunk();

    const CIFFChunkInfo& GetCurrentChunk() const;
    int64_t GetCurrentContentSize() const;
    int64_t GetChunkContentSize() const { return GetCurrentContentSize(); }
    CMedia* GetChunkMedia() const;
    uint32_t CountChunks();
    CPartialMedia* FindChunkMedia(const uint32_t& id);
    void ReadCurrentChunk(void* destination);
    void ReadRequiredChunk(const uint32_t& id, void* destination);
    size_t GetLevelCount() const { return fLevels.size(); }

    struct CIFFFileLevel
    {
        std::shared_ptr<CIFFReader2> parent;
        std::shared_ptr<CIFFReader2> child;
        CIFFChunkInfo chunk;
    };

private:
    void PushLevel(const CIFFChunkInfo& chunk);
    void RequireLevel() const;

    std::shared_ptr<CIFFReader2> fCurrent;
    std::vector<std::shared_ptr<CIFFFileLevel>> fLevels;
};

// Writes a readable listing of the chunk tree in source to output.
void DumpIFFTree(CMedia& source, CMedia& output, int indent);

} // namespace NSTrasko
