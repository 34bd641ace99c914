// The library's memory, exported: objects the library deletes are made by their callers with
// Skarv_New, and the library itself makes its own objects with it too.

#include <cstdlib>

#include "platform/skarv/Skarv.h"

extern "C" __attribute__((visibility("default"))) void* Skarv_New(uint64_t size)
{
    return std::malloc(size_t(size ? size : 1));
}

extern "C" __attribute__((visibility("default"))) void Skarv_Delete(void* memory) { std::free(memory); }
