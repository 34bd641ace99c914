// The root interface and the library's own heap, through which every object it hands out is
// allocated and freed.
#pragma once

#include <cstddef>

#include "libs/pelvo/Pelvo.h"

namespace NSPelvoInternal {

// Throws std::bad_alloc when memory is exhausted.
void* Allocate(size_t size);
void Free(void* block) noexcept;

// Base of every object handed to the host: its deleting destructor frees on the library's heap.
class CPelvoObject
{
public:
    static void* operator new(size_t size) { return Allocate(size); }
    static void operator delete(void* block) noexcept { Free(block); }
};

class CPelvoImpl final : public NSPelvo::IPelvo, public CPelvoObject
{
public:
    bool IsValid() const override { return true; }
    uint32_t Shutdown(uint32_t flags) override;
    NSPelvo::IFrameReader* CreateFrameReader(NSPelvo::IByteReader* source, int64_t size, NSPelvo::CFormat* format,
                                             NSPelvo::CAppChunk* appChunk, uint32_t* code) override;
    NSPelvo::IFrameWriter* CreateFrameWriter(NSPelvo::IByteWriter* sink, const NSPelvo::CFormat* format,
                                             const NSPelvo::CAppChunk* appChunk, uint32_t* code) override;
};

// Accepts only the interface name "IPelvo".
NSPelvo::IPelvo* CreatePelvo(const char* interfaceName, uint32_t* code);

} // namespace NSPelvoInternal
