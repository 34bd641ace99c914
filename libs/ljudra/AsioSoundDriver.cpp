/*
 * Publishes the drivers of the ASIO host list in the sound driver registry and opens them on
 * request. RegisterASIODrivers makes one shared family object, whose scan adds an entry for each
 * usable name and drops entries it no longer finds usable. Opening an entry builds a
 * COpenASIOSoundDriver, which creates a CASIOEngine from the driver name and then, if hardware
 * glue is given, asks the glue for the device behind that driver. After that, calls mostly go
 * straight to the engine, with range checks and unit conversion added on the way.
 */
#include "libs/ljudra/AsioSoundDriver.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SoundDriverRegistry.h"
#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <algorithm>

namespace NSTrasko {

namespace {

// Lives while at least one user is registered. The names are read once, in the constructor; a
// later Scan walks the same names again and changes only what the registry holds.
class CASIODriverFamily
{
public:
    explicit CASIODriverFamily(bool hardwareControl) : fHardwareControl(hardwareControl)
    {
        // A constructor that throws never gets its destructor run, so the cleanup has to be called
        // by hand here.
        try {
            fNames = ListASIODriverNames();
            Scan();
        } catch (...) {
            // Drivers listed before the failure go with the family that is not made.
            Teardown();
            throw;
        }
    }

    ~CASIODriverFamily() { Teardown(); }

    void Scan()
    {
        CInternalSoundDriverRegistry& registry = fUser.Registry();
        // Keys registered in this pass. A name that is skipped or throws leaves no key, so an
        // entry it had from an earlier scan is removed below.
        std::vector<std::u16string> seen;
        for (uint16_t i = 0; i < fNames.size(); ++i) {
            try {
                const std::u16string& name = fNames[i];
                std::u16string device = name;
                // A listed "ASIO Foo" is shown as "Foo"; a name that is only "ASIO " leaves
                // nothing and is skipped.
                if (device.rfind(u"ASIO ", 0) == 0) {
                    device.erase(0, 5);
                }
                if (device.empty()) {
                    continue;
                }
                if (fHardwareControl) {
                    std::u16string identifier;
                    // Only a query that succeeds with an empty identifier rules a driver out; when
                    // the query fails, the driver is kept.
                    if (QueryASIODeviceIdentifier(name, &identifier) && identifier.empty()) {
                        continue;
                    }
                }
                auto driver = std::make_unique<CASIORegisteredSoundDriver>(name, device);
                // Read before the move below, which leaves driver null.
                const std::u16string key = driver->GetInfo().fKey;
                registry.RegisterDriver(std::move(driver));
                seen.push_back(key);
            } catch (...) {}
        }
        // Gathered first and removed in a second loop, so the registry's list does not change
        // while it is being walked.
        std::vector<CABCRegisteredSoundDriver*> stale;
        for (const auto& driver : registry.GetDrivers()) {
            const CRegisteredSoundDriverInfo info = driver->GetInfo();
            if (info.fFamily == kFamilyASIO && std::find(seen.begin(), seen.end(), info.fKey) == seen.end()) {
                stale.push_back(driver.get());
            }
        }
        for (CABCRegisteredSoundDriver* driver : stale) {
            registry.UnregisterDriver(driver);
        }
    }

private:
    // Serves both the destructor and the failed constructor, so nothing may escape. The driver
    // list is released even when unregistering throws.
    void Teardown() noexcept
    {
        try {
            fUser.Registry().UnregisterFamily(kFamilyASIO);
        } catch (...) {}
        ReleaseASIODriverList();
    }

    bool fHardwareControl;
    CSoundDriverRegistryUser fUser;
    std::vector<std::u16string> fNames;
};

// Set while gFamilyUsers is above zero. If making the family throws, pointer and count stay as
// they were, and the next RegisterASIODrivers tries again.
CASIODriverFamily* gFamily = nullptr;
uint32_t gFamilyUsers = 0;

} // namespace

// Only the call that makes the family decides hardwareControl; later calls just raise the count.
void RegisterASIODrivers(bool hardwareControl)
{
    if (gFamilyUsers == 0) {
        gFamily = new CASIODriverFamily(hardwareControl);
    }
    ++gFamilyUsers;
}

// The last user deletes the family. A call with no user left does nothing, so the count cannot
// wrap below zero.
void UnregisterASIODrivers()
{
    if (gFamilyUsers > 0 && --gFamilyUsers == 0) {
        delete gFamily;
        gFamily = nullptr;
    }
}

void RescanASIODrivers()
{
    if (gFamily != nullptr) {
        gFamily->Scan();
    }
}

// Registered driver

CASIORegisteredSoundDriver::CASIORegisteredSoundDriver(std::u16string driverName, std::u16string deviceName)
    : fDriverName(std::move(driverName)), fDeviceName(std::move(deviceName))
{}

CABCOpenSoundDriver* CASIORegisteredSoundDriver::OpenWithSettings(const CSoundDriverSettings& settings,
                                                                  MSoundRenderer* renderer, IHardwareGlue* glue)
{
    return new COpenASIOSoundDriver(fDriverName, settings, renderer, glue);
}

CABCOpenSoundDriver* CASIORegisteredSoundDriver::Open(MSoundRenderer* renderer, IHardwareGlue* glue)
{
    return new COpenASIOSoundDriver(fDriverName, renderer, glue);
}

CRegisteredSoundDriverInfo CASIORegisteredSoundDriver::GetInfo()
{
    // One pass: placeholders inside a driver name stay as they are.
    static const std::u16string pattern = NSTextPackage::ASCIIToUnicode("Trasko ASIO ^0", u'?');
    // The full listed name goes in: "ASIO Foo" gives "Trasko ASIO ASIO Foo", while the device name
    // beside it is "Foo".
    return CRegisteredSoundDriverInfo{NSTextPackage::ReplaceParameters(pattern, {fDriverName}),
                                      kFamilyASIO,
                                      fDeviceName,
                                      u"",
                                      u"",
                                      true,
                                      true,
                                      true,
                                      true};
}

// Open driver

COpenASIOSoundDriver::COpenASIOSoundDriver(const std::u16string& driverName, MSoundRenderer* renderer,
                                           IHardwareGlue* glue)
    : fEngine(std::make_unique<CASIOEngine>(driverName, renderer, glue != nullptr))
{
    OpenHardwareDevice(glue);
}

COpenASIOSoundDriver::COpenASIOSoundDriver(const std::u16string& driverName, const CSoundDriverSettings& settings,
                                           MSoundRenderer* renderer, IHardwareGlue* glue)
    : fEngine(std::make_unique<CASIOEngine>(driverName, settings, renderer, glue != nullptr))
{
    OpenHardwareDevice(glue);
}

// The engine goes first, while the hardware device still exists. Left to the members' reverse
// order of declaration, the device would be released before the engine.
COpenASIOSoundDriver::~COpenASIOSoundDriver()
{
    ReleaseEngine();
    fHardwareDevice.reset();
}

void COpenASIOSoundDriver::ReleaseEngine() noexcept
{
    NSLjudra2::CLjudraCallScope scope;
    try {
        if (fEngine) {
            fEngine->StopQuietly();
            fEngine.reset();
        }
    } catch (...) {}
}

// Without glue, or with an engine that has no device identifier, the driver simply runs without a
// hardware device.
void COpenASIOSoundDriver::OpenHardwareDevice(IHardwareGlue* glue)
{
    if (glue == nullptr || fEngine->GetDeviceIdentifier().empty()) {
        return;
    }
    NSLjudra2::CLjudraCallScope scope;
    try {
        fHardwareDevice = glue->OpenDevice(fEngine->GetDeviceIdentifier());
    } catch (const NSCorvel::XOpen&) {
        // The engine is stopped and released before the failure leaves the constructor. A failed
        // device open becomes the library's own driver open failure; other exceptions pass
        // unchanged.
        ReleaseEngine();
        NSLjudra2::ThrowAudioDriverOpenFailure();
    } catch (...) {
        ReleaseEngine();
        throw;
    }
}

CSoundDriverSettings COpenASIOSoundDriver::GetSettings()
{
    CSoundDriverSettings settings = fEngine->GetSettings();
    // Monitors are rebuilt as two records for each bit of the input mask, so 3 pairs give 6.
    // Inputs past the engine's channel count keep the default record.
    settings.fMonitors.clear();
    for (uint32_t i = 0; i < settings.fInputPairs.size() * 2; ++i) {
        CDirectMonitorSetting record;
        GetInputMonitor(i, record);
        settings.fMonitors.push_back(record);
    }
    return settings;
}

void COpenASIOSoundDriver::SetSettings(const CSoundDriverSettings& settings) { fEngine->SetSettings(settings); }

bool COpenASIOSoundDriver::TakeFormatChanged() { return fEngine->TakeFormatChanged(); }

COpenSoundDriverInfo COpenASIOSoundDriver::GetInfo()
{
    COpenSoundDriverInfo info;
    info.fSampleRates = fEngine->GetSampleRates();
    info.fInputNames = fEngine->GetInputNames();
    info.fOutputNames = fEngine->GetOutputNames();
    info.fBufferSizes = fEngine->GetBufferSizes();
    const uint32_t current = fEngine->GetBufferSize();
    // The size in use must appear among the choices even if the driver's list omits it: 64, 128,
    // 256 with 192 in use becomes 64, 128, 192, 256.
    if (std::find(info.fBufferSizes.begin(), info.fBufferSizes.end(), current) == info.fBufferSizes.end()) {
        info.fBufferSizes.push_back(current);
        std::sort(info.fBufferSizes.begin(), info.fBufferSizes.end());
    }
    info.fClockSources = GetASIOClockSourceNames(fEngine->GetClockSources());
    return info;
}

namespace {

// Rounds down: 512 frames at 48000 give 10666. The widening to 64 bits comes before the
// multiplication, which would overflow 32 bits from 2148 frames on. A zero rate would divide by
// zero, so it answers 0.
uint64_t FramesToMicroseconds(int32_t frames, uint32_t rate)
{
    if (rate == 0 || frames <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(static_cast<int64_t>(frames) * 1000000 / rate);
}

} // namespace

uint64_t COpenASIOSoundDriver::GetInputLatency()
{
    return FramesToMicroseconds(fEngine->GetInputLatency(), fEngine->GetSampleRate());
}

uint64_t COpenASIOSoundDriver::GetOutputLatency()
{
    return FramesToMicroseconds(fEngine->GetOutputLatency(), fEngine->GetSampleRate());
}

bool COpenASIOSoundDriver::CanMonitorInputs() { return fEngine->CanMonitorInputs(); }

void COpenASIOSoundDriver::GetInputMonitor(uint32_t input, CDirectMonitorSetting& out)
{
    // An input out of range leaves out untouched, which GetSettings relies on for its default
    // records.
    if (input < fEngine->GetInputChannelCount()) {
        out = fEngine->GetInputMonitor(input);
    }
}

void COpenASIOSoundDriver::SetInputMonitor(uint32_t input, const CDirectMonitorSetting& setting)
{
    if (input < fEngine->GetInputChannelCount()) {
        fEngine->SetInputMonitor(input, setting);
    }
}

// Without a hardware device the panel is assumed to exist; with one, the device decides.
bool COpenASIOSoundDriver::HasControlPanel() { return fHardwareDevice ? fHardwareDevice->HasControlPanel() : true; }

bool COpenASIOSoundDriver::HasHardwareControls() { return fHardwareDevice != nullptr; }

IHardwareDevice* COpenASIOSoundDriver::GetHardwareDevice() { return fHardwareDevice.get(); }

bool COpenASIOSoundDriver::ShowControlPanel() { return fEngine->ShowControlPanel(); }

void COpenASIOSoundDriver::Idle() { fEngine->Idle(); }

} // namespace NSTrasko
