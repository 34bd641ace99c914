#pragma once

#include "framework/CIFFChunkInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NSTrasko {

class CIFFWriter2;
class CMedia;

// Writes a nested chunk tree with flat calls: open a container or chunk,
// write inside it, close it. Levels close innermost first.
class CIFFFileWriter
{
public:
    CIFFFileWriter(CMedia& media, uint32_t byteOrder);
    CIFFFileWriter(const CIFFFileWriter&) = delete;
    CIFFFileWriter& operator=(const CIFFFileWriter&) = delete;
    // Closes every level still open; failures are dropped. Call CloseLevel
    // for each level first to learn whether the file was closed correctly.
    virtual ~CIFFFileWriter();

    void OpenForm(const uint32_t& type);
    void OpenCat(const uint32_t& type);
    void OpenList(const uint32_t& type);
    void OpenChunk(const uint32_t& id);
    CMedia* GetMedia() const;
    void CloseLevel();
    size_t GetLevelCount() const { return fLevels.size(); }

    struct CIFFFileLevel
    {
        std::shared_ptr<CIFFWriter2> parent;
        std::shared_ptr<CIFFWriter2> child;
        CIFFChunkInfo chunk;
    };

private:
    void PushLevel(const CIFFChunkInfo& chunk);

    std::shared_ptr<CIFFWriter2> fCurrent;
    std::vector<std::shared_ptr<CIFFFileLevel>> fLevels;
};

} // namespace NSTrasko
