// The window library's memory functions as the program calls them: forwarded to the exports of
// the library opened by absolute path, so the program needs the library only once it runs.
#include "framework/services/ProgramLibraries.h"

#include "platform/skarv/Skarv.h"

#include <new>

namespace {

template <typename Function>
Function ImportedSkarvFunction(const char* name)
{
    return reinterpret_cast<Function>(NSProgramLibraries::FindLibraryFunction("libskarv.so", name));
}

} // namespace

extern "C" void* Skarv_New(uint64_t size)
{
    static const auto allocate = ImportedSkarvFunction<void* (*)(uint64_t)>("Skarv_New");
    if (!allocate)
        throw std::bad_alloc();
    return allocate(size);
}

extern "C" void Skarv_Delete(void* memory)
{
    static const auto release = ImportedSkarvFunction<void (*)(void*)>("Skarv_Delete");
    if (release)
        release(memory);
}
