// The version record read from a program file: the ELF header, its section table and names, and
// the record's fields, from a file whose bytes are the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/BuildInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int file = memfd_create("program", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size))
        return 0;
    try {
        const NSTrasko::TVersionResourceValues values = NSTrasko::ReadVersionResource(path);
        if (values.build > NSTrasko::GetMaxBuildNumber() || values.productVersion.size() > 64)
            __builtin_trap();
        NSTrasko::GetSpecialBuildKind(path);
    } catch (...) {}
    return 0;
}
