// The program's own shared libraries, opened by absolute path only: never through a search
// path, the working folder or the environment.
#pragma once

#include <filesystem>

namespace NSProgramLibraries {

// The library file in the running program's folder, else in the folder the build put the
// libraries in; empty when neither holds it.
std::filesystem::path FindProgramLibrary(const char* fileName);

// The address of an exported function of that library, which stays loaded for the life of the
// process; null when the library is missing, cannot be loaded or lacks the function.
void* FindLibraryFunction(const char* fileName, const char* functionName);

} // namespace NSProgramLibraries
