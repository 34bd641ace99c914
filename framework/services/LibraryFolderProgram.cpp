#include "framework/services/ProgramLibraries.h"

// The program finds its libraries in its own library folder only.
std::vector<std::filesystem::path> NSProgramLibraries::BuiltLibraryFolders() { return {}; }
