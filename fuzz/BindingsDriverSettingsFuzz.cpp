// Reads arbitrary bytes as stored driver settings, as the preferences do; what is read is
// written and read again and must come back equal.
#include "bindings/ljudra/CDriverSettings.h"

#include "framework/CMemoryMedia.h"
#include "framework/COwnedMemoryMedia.h"

#include "fuzz/FuzzStartUp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NSFuzz::StartUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSLjudraUtils::CDriverSettings settings;
    try {
        NSTrasko::CMemoryMedia media(int64_t(size), data);
        settings.Read(media);
    } catch (const std::exception&) {
        return 0;
    }
    NSTrasko::COwnedMemoryMedia copy;
    settings.Write(copy);
    copy.SetPosition(0);
    NSLjudraUtils::CDriverSettings again(copy);
    if (!(again == settings) || again.GetInputCount() != settings.GetInputCount() ||
        again.GetOutputCount() != settings.GetOutputCount())
        std::abort();
    return 0;
}
