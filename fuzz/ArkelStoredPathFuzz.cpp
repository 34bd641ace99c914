// Alias files and stored volume specs: any bytes must give a path or a format failure.
#include "libs/arkel/FileFunctionsPosix.h"

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CThreadSafeExceptionBodyStorage storage;
    static const bool installed = (NSCorvel::SetExceptionBodyStorage(&storage), true);
    (void)installed;
    if (size > NSArkelInternals::kMaxAliasFileBytes)
        return 0; // alias files larger than this are refused before they are read
    try {
        const std::u16string path = NSArkelInternals::ParseAliasData(data, size);
        if (!NSArkelInternals::IsValidPath(path))
            std::abort();
    } catch (const std::exception&) {}
    return 0;
}
