// The program's own shared libraries, opened by absolute path only: never through a search
// path, the working folder or the environment.
#pragma once

#include <filesystem>
#include <vector>

namespace NSProgramLibraries {

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// The program's library folder: "lib" beside the folder of the running executable.
std::filesystem::path ProgramLibraryFolder();

// The library file in the program's library folder, else in a folder of BuiltLibraryFolders; empty
// when none holds it. A name is a file name, never a path.
std::filesystem::path FindProgramLibrary(const char* fileName);

// The address of an exported function of that library, which stays loaded for the life of the
// process; null when the library is missing, cannot be loaded or lacks the function, which is
// then said on the standard error stream.
void* FindLibraryFunction(const char* fileName, const char* functionName);

// The same, or NSCorvel::XOpen with the message and the target object type "dll" when there is none.
void* OpenLibraryFunction(const char* fileName, const char* functionName, const char* failure);

template <typename Function>
Function OpenLibraryFunction(const char* fileName, const char* functionName, const char* failure)
{
    return reinterpret_cast<Function>(OpenLibraryFunction(fileName, functionName, failure));
}

// Where executables that link the libraries (tests, tools, benchmarks, fuzz targets) look after
// the program's library folder: the folder the build put the libraries in, then their own folder.
// None in the program, which links no library. Each executable gets one of the two definitions
// at link time.
std::vector<std::filesystem::path> BuiltLibraryFolders();

} // namespace NSProgramLibraries
