// The library's only exports: its allocator pair and its factory.
#include "platform/vindel/VindelImpl.h"

extern "C" void* Vindel_New(size_t size)
{
    try {
        return NSVindelInternal::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

extern "C" void Vindel_Delete(void* block) { NSVindelInternal::Free(block); }

extern "C" NSVindel::IVindel* Vindel_Create(const char* interfaceName, uint32_t* code)
{
    return NSVindelInternal::CreateVindel(interfaceName, code);
}
