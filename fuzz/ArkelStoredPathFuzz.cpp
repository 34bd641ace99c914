// Alias files and stored volume specs: any bytes must give a path or a format failure.
#include "libs/arkel/FileFunctionsPosix.h"

#include "fuzz/FuzzStartUp.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSFuzz::StartUpOnce();
    if (size > NSArkelInternals::kMaxAliasFileBytes)
        return 0; // alias files larger than this are refused before they are read
    try {
        const std::u16string path = NSArkelInternals::ParseAliasData(data, size);
        if (!NSArkelInternals::IsValidPath(path))
            std::abort();
    } catch (const std::exception&) {}
    return 0;
}
