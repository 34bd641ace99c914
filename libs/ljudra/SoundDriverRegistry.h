// The process-wide list of registered drivers. Reference counted: the library object, every
// driver family and every open-driver handle hold a CSoundDriverRegistryUser. The null driver
// is registered when the registry is created, so it is always the first entry.
#pragma once

#include "libs/ljudra/SoundDriver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace NSTrasko {

using CRegisteredDriverPtr = std::shared_ptr<CABCRegisteredSoundDriver>;

class CInternalSoundDriverRegistry
{
public:
    CInternalSoundDriverRegistry();
    ~CInternalSoundDriverRegistry();

    std::vector<CRegisteredDriverPtr> GetDrivers();
    // Takes the driver: true when it is listed; false for a duplicate key, and the driver is
    // deleted. A failure deletes it too and leaves the list as it was.
    bool RegisterDriver(std::unique_ptr<CABCRegisteredSoundDriver> driver);
    void UnregisterDriver(CABCRegisteredSoundDriver* driver);
    void UnregisterFamily(const std::u16string& family);
    bool TakeListChanged();

    static CInternalSoundDriverRegistry& Get(); // while a user is held

private:
    std::vector<CRegisteredDriverPtr> fEntries;
    std::atomic<uint32_t> fListChanged{0};
    std::mutex fLock;
};

class CSoundDriverRegistryUser
{
public:
    CSoundDriverRegistryUser();
    ~CSoundDriverRegistryUser();
    CSoundDriverRegistryUser(const CSoundDriverRegistryUser&) = delete;
    CSoundDriverRegistryUser& operator=(const CSoundDriverRegistryUser&) = delete;
    CInternalSoundDriverRegistry& Registry() const { return CInternalSoundDriverRegistry::Get(); }
};

extern const char16_t kFamilyOff[];
extern const char16_t kFamilyMME[];
extern const char16_t kFamilyASIO[];
extern const char16_t kFamilyDX[];

} // namespace NSTrasko
