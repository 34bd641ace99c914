#include "framework/services/ProgramLibraries.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

#include <system_error>

namespace NSProgramLibraries {

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return path.is_absolute() && fs::is_regular_file(path, error);
}

// The function, or null with what went wrong in reason.
void* FindFunction(const char* fileName, const char* functionName, std::string& reason)
{
    const fs::path path = FindProgramLibrary(fileName);
    if (path.empty()) {
        reason = std::string(fileName) + ": not found in " + ProgramLibraryFolder().string();
        return nullptr;
    }
    // Never closed: objects and code of the library stay in use until the process ends.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* loader = ::dlerror();
        reason = loader ? loader : path.string();
        return nullptr;
    }
    void* function = ::dlsym(library, functionName);
    if (!function)
        reason = path.string() + ": no " + functionName;
    return function;
}

// The last library that could not be opened: its failure loses its words and reason when it
// crosses a library that passes failures on as codes (the window library, around drawing).
std::mutex gLastFailureLock;
std::optional<TLibraryFailure> gLastFailure;

void* FindFunctionSayingWhy(const char* fileName, const char* functionName, std::string& reason)
{
    void* function = FindFunction(fileName, functionName, reason);
    if (!function)
        std::fprintf(stderr, "%s\n", reason.c_str());
    return function;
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
    std::string reason;
    return FindFunctionSayingWhy(fileName, functionName, reason);
}

void* OpenLibraryFunction(const char* fileName, const char* functionName, const char* failure)
{
    std::string reason;
    void* function = FindFunctionSayingWhy(fileName, functionName, reason);
    if (!function) {
        {
            const std::lock_guard<std::mutex> hold(gLastFailureLock);
            gLastFailure = TLibraryFailure{failure, reason};
        }
        NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
        builder.AttachException(NSCorvel::XOpen(failure));
        builder.SetTargetObjectType(NSCorvel::CShortName("dll"));
        builder.SetField(NSCorvel::ErrorStringField(reason.c_str()));
        NSCorvel::ThrowException(builder);
    }
    return function;
}

std::optional<TLibraryFailure> FindLibraryFailure(const std::exception* failure)
{
    if (!failure || !dynamic_cast<const NSCorvel::XOpen*>(failure))
        return std::nullopt;
    const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(failure);
    if (!NSCorvel::IsTargetObjectType(body, NSCorvel::CShortName("dll")))
        return std::nullopt;
    TLibraryFailure found{failure->what(), NSTextPackage::UnicodeToUTF8(
                                               NSCorvel::GetFieldText(body, NSCorvel::FieldKeyErrorString()), false)};
    if (found.fWords.empty()) {
        // Passed on as a code on the way: the failure is the last one the opener met.
        const std::lock_guard<std::mutex> hold(gLastFailureLock);
        if (!gLastFailure)
            return std::nullopt;
        found = *gLastFailure;
    }
    return found;
}

} // namespace NSProgramLibraries
