// The ASIO host layer's reader of outside data: the driver list file in the user's config folder.
#include "platform/winaudio/AsioHost.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto entries = NSWinAudio::ParseASIODriverList(reinterpret_cast<const char*>(data), size);
    if (entries.size() > NSWinAudio::kMaxASIODrivers) {
        std::abort();
    }
    for (const auto& entry : entries) {
        if (entry.fName.empty() || entry.fClass.empty() || entry.fName.size() > NSWinAudio::kMaxASIONameBytes ||
            entry.fClass.size() > NSWinAudio::kMaxASIOClassBytes) {
            std::abort();
        }
    }
    return 0;
}
