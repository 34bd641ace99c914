#include "framework/services/ProgramLibraries.h"

#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <cstdio>
#include <dlfcn.h>

#include <system_error>

namespace NSProgramLibraries {

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return path.is_absolute() && fs::is_regular_file(path, error);
}

} // namespace

fs::path ExecutableFolder()
{
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute())
        return {};
    return program.parent_path();
}

fs::path ProgramLibraryFolder()
{
    const fs::path folder = ExecutableFolder();
    return folder.empty() ? folder : folder.parent_path() / "lib";
}

fs::path FindProgramLibrary(const char* fileName)
{
    const fs::path name(fileName);
    if (name.empty() || name != name.filename() || name == "." || name == "..")
        return {};
    std::vector<fs::path> folders{ProgramLibraryFolder()};
    for (const fs::path& folder : BuiltLibraryFolders())
        folders.push_back(folder);
    for (const fs::path& folder : folders)
        if (!folder.empty() && IsRegularFile(folder / name))
            return folder / name;
    return {};
}

void* FindLibraryFunction(const char* fileName, const char* functionName)
{
    // What went wrong goes to the standard error stream as well: the boxes of the binders do not
    // name the library file.
    const fs::path path = FindProgramLibrary(fileName);
    if (path.empty()) {
        const fs::path folder = ProgramLibraryFolder();
        std::fprintf(stderr, "%s: not found in %s\n", fileName, folder.c_str());
        return nullptr;
    }
    // Never closed: objects and code of the library stay in use until the process ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        std::fprintf(stderr, "%s\n", reason ? reason : path.c_str());
        return nullptr;
    }
    void* function = ::dlsym(library, functionName);
    if (!function)
        std::fprintf(stderr, "%s: no %s\n", path.c_str(), functionName);
    return function;
}

void* OpenLibraryFunction(const char* fileName, const char* functionName, const char* failure)
{
    void* function = FindLibraryFunction(fileName, functionName);
    if (!function)
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen(failure), "dll");
    return function;
}

} // namespace NSProgramLibraries
