/*
 * Keeps the list of registered drivers behind a mutex, with an atomic flag that reports changes to
 * it. Adding a driver or erasing one raises the flag, and TakeListChanged consumes it. The list
 * itself lives on the heap: the first CSoundDriverRegistryUser creates it and the last one deletes
 * it, so Get has something to return only while a user exists.
 */
#include "libs/ljudra/SoundDriverRegistry.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/NullSoundDriver.h"

namespace NSTrasko {

const char16_t kFamilyOff[] = u"Off";
const char16_t kFamilyMME[] = u"MME";
const char16_t kFamilyASIO[] = u"ASIO";
const char16_t kFamilyDX[] = u"DX";

namespace {

// Changed on the host's main thread only.
uint32_t gUserCount = 0;
CInternalSoundDriverRegistry* gRegistry = nullptr;

} // namespace

CInternalSoundDriverRegistry::CInternalSoundDriverRegistry()
{
    RegisterDriver(std::make_unique<CNullRegisteredDriver>());
}

CInternalSoundDriverRegistry::~CInternalSoundDriverRegistry() { UnregisterFamily(kFamilyOff); }

CInternalSoundDriverRegistry& CInternalSoundDriverRegistry::Get() { return *gRegistry; }

std::vector<CRegisteredDriverPtr> CInternalSoundDriverRegistry::GetDrivers()
{
    std::lock_guard<std::mutex> guard(fLock);
    // The caller gets a copy that shares ownership, so it can walk the drivers without the lock
    // while entries are being unregistered.
    return fEntries;
}

bool CInternalSoundDriverRegistry::RegisterDriver(std::unique_ptr<CABCRegisteredSoundDriver> driver)
{
    const std::u16string key = driver->GetInfo().fKey;
    std::lock_guard<std::mutex> guard(fLock);
    for (const auto& entry : fEntries) {
        if (entry->GetInfo().fKey == key) {
            return false;
        }
    }
    // A control block that cannot be made leaves the driver to its unique pointer, an entry that
    // cannot be made to the shared one: either deletes it as the failure passes on.
    CRegisteredDriverPtr owned(std::move(driver));
    fEntries.push_back(std::move(owned));
    fListChanged = 1;
    return true;
}

void CInternalSoundDriverRegistry::UnregisterDriver(CABCRegisteredSoundDriver* driver)
{
    std::lock_guard<std::mutex> guard(fLock);
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
        if (it->get() == driver) {
            fEntries.erase(it);
            fListChanged = 1;
            return;
        }
    }
}

void CInternalSoundDriverRegistry::UnregisterFamily(const std::u16string& family)
{
    std::lock_guard<std::mutex> guard(fLock);
    bool erased = false;
    for (auto it = fEntries.begin(); it != fEntries.end();) {
        // This copy keeps the driver alive through the erase below, so its destructor cannot run
        // in the middle of changing the vector.
        CRegisteredDriverPtr entry = *it;
        std::u16string entryFamily;
        try {
            NSLjudra2::CLjudraCallScope scope;
            entryFamily = entry->GetInfo().fFamily;
        } catch (...) {
            // A driver that cannot describe itself is removed.
        }
        // An empty family counts as a match, so the entry goes both when GetInfo threw and when it
        // reported no family.
        if (!entryFamily.empty() && entryFamily != family) {
            ++it;
        } else {
            it = fEntries.erase(it);
            erased = true;
        }
    }
    if (erased) {
        fListChanged = 1;
    }
}

bool CInternalSoundDriverRegistry::TakeListChanged()
{
    uint32_t expected = 1;
    // Test and reset are one atomic step, so one caller gets the notice. Several changes between
    // two calls give a single true.
    return fListChanged.compare_exchange_strong(expected, 0);
}

CSoundDriverRegistryUser::CSoundDriverRegistryUser()
{
    if (gUserCount == 0) {
        gRegistry = new CInternalSoundDriverRegistry();
    }
    ++gUserCount;
}

CSoundDriverRegistryUser::~CSoundDriverRegistryUser()
{
    if (--gUserCount == 0) {
        delete gRegistry;
        gRegistry = nullptr;
    }
}

} // namespace NSTrasko
