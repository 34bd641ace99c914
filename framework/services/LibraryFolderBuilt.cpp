/*
 * Lets libraries also be found in TAVORIN_LIBRARY_DIR, then beside the executable.
 */
#include "framework/services/ProgramLibraries.h"

std::vector<std::filesystem::path> NSProgramLibraries::BuiltLibraryFolders()
{
    return {TAVORIN_LIBRARY_DIR, ExecutableFolder()};
}
