// Names a driver hands the audio library (clock sources, channels) in fixed fields: any bytes
// give a bounded name or the library's own, never a crash or a read past the field.
#include "libs/ljudra/AsioHostLayer.h"
#include "libs/ljudra/LjudraFailure.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (NSLjudra2::InstallExceptionStorage(), true);
    (void)installed;
    NSLjudra2::CLjudraCallScope scope;
    // Each 48 bytes are one clock source record as a driver fills it.
    std::vector<NSWinAudio::ASIOClockSource> sources(
        std::min<size_t>(size / sizeof(NSWinAudio::ASIOClockSource), NSTrasko::kMaxASIOClockSources));
    for (size_t i = 0; i < sources.size(); ++i)
        std::memcpy(&sources[i], data + i * sizeof(NSWinAudio::ASIOClockSource), sizeof(NSWinAudio::ASIOClockSource));
    const std::vector<std::u16string> names = NSTrasko::GetASIOClockSourceNames(sources);
    if (names.size() != sources.size())
        std::abort();
    for (const std::u16string& name : names)
        if (name.empty() || name.size() > 32 + 20)
            std::abort();
    if (!sources.empty())
        NSTrasko::CurrentASIOClockSource(sources);
    // A field shorter than the 32 bytes is read only as far as it goes.
    std::u16string name;
    if (NSTrasko::ReadDriverSuppliedName(reinterpret_cast<const char*>(data), std::min<size_t>(size, 32), name) &&
        name.size() > size)
        std::abort();
    return 0;
}
