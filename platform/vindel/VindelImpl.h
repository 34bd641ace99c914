// The root interface, the frame reader and writer, and the library's own heap, through which
// every object it hands out is allocated and freed.
#pragma once

#include "platform/vindel/StreamMedia.h"
#include "platform/vindel/Vindel.h"
#include "platform/vindel/WaveHeader.h"

#include "framework/CIFFChunkInfo.h"
#include "framework/CIFFWriter2.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace NSVindelInternal {

// Throws std::bad_alloc when memory is exhausted.
void* Allocate(size_t size);
void Free(void* block) noexcept;

// Base of every object handed to the host: its deleting destructor frees on the library's heap.
class CVindelObject
{
public:
    static void* operator new(size_t size) { return Allocate(size); }
    static void operator delete(void* block) noexcept { Free(block); }
};

class CVindelImpl final : public NSVindel::IVindel, public CVindelObject
{
public:
    CVindelImpl();
    ~CVindelImpl() override;
    bool IsValid() const override { return true; }
    uint32_t Shutdown(uint32_t flags) override;
    NSVindel::IFrameReader* CreateFrameReader(NSVindel::IByteReader* source, int64_t size, NSVindel::CFormat* format,
                                              NSVindel::CAppChunkInfo* appChunk, uint32_t* code) override;
    NSVindel::IFrameWriter* CreateFrameWriter(NSVindel::IByteWriter* sink, const NSVindel::CFormat* format,
                                              const NSVindel::CAppChunk* appChunk, uint32_t* code) override;
};

class CFrameReaderImpl final : public NSVindel::IFrameReader, public CVindelObject
{
public:
    CFrameReaderImpl(NSVindel::IByteReader* source, int64_t size, const TWaveHeader& header)
        : fMedia(source, size), fHeader(header)
    {}

    bool IsValid() const override { return true; }
    uint32_t ReadFrames(uint32_t first, float* buffer, uint32_t count) override;
    uint32_t ReadFramesInt16(uint32_t first, int16_t* buffer, uint32_t count) override;
    uint32_t ReadFramesInt24(uint32_t first, int32_t* buffer, uint32_t count) override;

private:
    template <typename TValue>
    void Read(uint32_t first, TValue* buffer, uint32_t count);

    CReadMedia fMedia;
    TWaveHeader fHeader;
    std::vector<uint8_t> fBytes; // kept between calls so that reading allocates once
};

class CFrameWriterImpl final : public NSVindel::IFrameWriter, public CVindelObject
{
public:
    CFrameWriterImpl(NSVindel::IByteWriter* sink, const NSVindel::CFormat& format);

    bool IsValid() const override { return true; }
    uint32_t WriteFrames(uint32_t count, const float* frames) override;
    uint32_t Finish() override;

    // Writes everything up to the first sample; throws on failure.
    void Open(const NSVindel::CAppChunk* appChunk);

private:
    void Write(uint32_t count, const float* frames);
    void Close();

    CWriteMedia fMedia;
    NSTrasko::CRIFFWriter2 fWriter;
    NSVindel::CFormat fFormat; // its frame count counts the frames written
    uint32_t fBlockAlign;
    NSTrasko::CIFFChunkInfo fRIFF;
    NSTrasko::CIFFChunkInfo fData;
    bool fOpen{false};
    std::vector<uint8_t> fBytes;
};

// Accepts only the interface name "IVindel".
NSVindel::IVindel* CreateVindel(const char* interfaceName, uint32_t* code);

} // namespace NSVindelInternal
