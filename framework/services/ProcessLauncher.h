#pragma once
// Starting programs: always from an argument vector, never through a shell, optionally in a
// given folder; a started child is reaped when it ends. Tests install a spawner of their own.
#include <string>
#include <vector>

namespace NSTrasko {

class IProcessSpawner
{
public:
    virtual ~IProcessSpawner() = default;
    // True when the program started. argv[0] is the program: a name looked up on the PATH, or
    // a path; folder, when not empty, is the child's working folder.
    virtual bool Spawn(const std::vector<std::string>& argv, const std::string& folder) = 0;
};

// Installs a spawner (not owned; null restores the real one) and answers the previous one.
IProcessSpawner* InstallProcessSpawner(IProcessSpawner* spawner);
bool SpawnProcess(const std::vector<std::string>& argv, const std::string& folder = std::string());
// Whether an executable of that name is on the PATH.
bool IsProgramOnPath(const std::string& name);

} // namespace NSTrasko
