#pragma once
// A benchmark's own folder for the files it writes: made fresh under TMPDIR (or /tmp) by mkdtemp,
// so no entry another user planted at a name it writes can be waiting there, and removed with what
// it holds when the object goes.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

class CBenchFolder
{
public:
    explicit CBenchFolder(const std::string& prefix)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no folder for the benchmark's files at " + pattern + ": " + std::strerror(errno));
        fPath = pattern;
    }
    ~CBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    // The folder's path, with a slash at its end.
    std::string Slashed() const { return fPath + "/"; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};
