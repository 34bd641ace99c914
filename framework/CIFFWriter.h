#pragma once

#include <cstdint>

namespace NSTrasko {

class CMedia;

// First-generation chunk writer: at most one container and one chunk in it
// open at a time; sizes are patched from the media's position on close.
class CIFFWriter
{
public:
    static constexpr int64_t kNothingOpen = 0xADDE1AB0;
    static constexpr uint32_t kSizePlaceholder = 0xADDE1AB0;

    explicit CIFFWriter(CMedia& media);
    virtual ~CIFFWriter() = default;

    void DisablePadding() { fPadding = false; }
    void SetLittleEndian() { fLittleEndian = true; }
    CMedia* GetMedia() const { return fMedia; }

    void OpenContainer(const uint32_t& id, const uint32_t& type);
    void OpenChunk(const uint32_t& id);
    void WriteBytes(int64_t count, const void* source);
    void CloseChunk();
    void CloseContainer();
    void WriteChunk(const uint32_t& id, const void* source, int64_t count);

private:
    void PatchSize(int64_t start);
    void SyncChildMedia();

    bool fPadding{true};
    bool fLittleEndian{false};
    int64_t fContainerStart{kNothingOpen};
    int64_t fChunkStart{kNothingOpen};
    CMedia* fMedia;
};

} // namespace NSTrasko
