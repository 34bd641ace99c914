// The library's only exports: its allocator pair and its factory.
#include "libs/pelvo/PelvoImpl.h"

extern "C" void* Pelvo_New(size_t size) { return NSPelvoInternal::Allocate(size); }

extern "C" void Pelvo_Delete(void* block) { NSPelvoInternal::Free(block); }

extern "C" NSPelvo::IPelvo* Pelvo_Create(const char* interfaceName, uint32_t* code)
{
    return NSPelvoInternal::CreatePelvo(interfaceName, code);
}
