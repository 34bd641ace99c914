// The program's own shared libraries, opened by absolute path only: never through a search
// path, the working folder or the environment.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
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

// The same, or NSCorvel::XOpen with the message (the opener's "Failed to open ... support
// library"), the target object type "dll" and, as its error string, what went wrong with the file.
void* OpenLibraryFunction(const char* fileName, const char* functionName, const char* failure);

// A support library that could not be opened, as OpenLibraryFunction's failure tells it: the
// opener's words and what went wrong with the file ("liblumso.so: not found in /opt/x/lib").
struct TLibraryFailure
{
    std::string fWords;
    std::string fReason;
};
// Null for any other failure.
std::optional<TLibraryFailure> FindLibraryFailure(const std::exception* failure);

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
