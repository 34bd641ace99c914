// The widget library's memory functions as the program calls them: forwarded to the exports of
// the library opened by absolute path, so the program needs the library only once it runs.
#include "libs/tindra/Tindra.h"

#include "framework/services/ProgramLibraries.h"

#include <new>

namespace {

template <typename Function>
Function ImportedTindraFunction(const char* name)
{
    return reinterpret_cast<Function>(NSProgramLibraries::FindLibraryFunction("libtindra.so", name));
}

} // namespace

extern "C" void* Tindra_New(size_t size)
{
    static const auto allocate = ImportedTindraFunction<void* (*)(size_t)>("Tindra_New");
    if (!allocate)
        throw std::bad_alloc();
    return allocate(size);
}

extern "C" void Tindra_Delete(void* block)
{
    static const auto release = ImportedTindraFunction<void (*)(void*)>("Tindra_Delete");
    if (release)
        release(block);
}
