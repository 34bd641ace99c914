#include "bindings/loader/ProgramLibraries.h"

#include <dlfcn.h>

#include <system_error>

namespace NSProgramLibraries {

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

fs::path FindProgramLibrary(const char* fileName)
{
    const fs::path beside = ProgramFolder() / fileName;
    if (beside.is_absolute() && IsRegularFile(beside))
        return beside;
#ifdef TAVORIN_LIBRARY_DIR
    // Tests and tools run from the build tree, where the libraries sit in one folder of their own.
    const fs::path built = fs::path(TAVORIN_LIBRARY_DIR) / fileName;
    if (built.is_absolute() && IsRegularFile(built))
        return built;
#endif
    return {};
}

void* FindLibraryFunction(const char* fileName, const char* functionName)
{
    const fs::path path = FindProgramLibrary(fileName);
    if (path.empty())
        return nullptr;
    // Never closed: objects and code of the library stay in use until the process ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    return ::dlsym(library, functionName);
}

} // namespace NSProgramLibraries
