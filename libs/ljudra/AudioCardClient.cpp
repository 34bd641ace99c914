/*
 * Puts one open sound driver handle behind calls that answer result codes and do not let
 * exceptions out. Calls that open, change or query the driver go through Guarded, which refuses
 * them while another is in progress; the hardware controls go through Boundary, which only
 * translates exceptions. The client passes itself to the handle as its renderer, so audio arrives
 * in Render, is stamped with the time and is passed on to the host's renderer. The host has to
 * call Idle regularly: it compares that stamp with the clock, falls back from a silent or
 * unplugged driver and sends the notices.
 */
#include "libs/ljudra/AudioCardClient.h"

#include "libs/ljudra/AsioSoundDriver.h"
#include "libs/ljudra/HevoLibHandler.h"
#include "libs/ljudra/LjudraImpl.h"

#include "libs/ljudra/LjudraFailure.h"

#include <algorithm>
#include <cstring>

namespace NSLjudra2 {

using NSTrasko::CSoundDriverSettings;

namespace {

// Used twice in a row by Watchdog, so a silent driver is given up after a little more than 10000
// milliseconds, not 5000.
constexpr uint32_t kWatchdogMs = 5000;
uint32_t gLiveClients = 0;

// Marks the client as busy for the length of a scope and clears the mark on an exception too. The
// count is a plain integer: it detects calls that come back in while one is running and is no lock
// between threads.
class CBusyGuard
{
public:
    explicit CBusyGuard(uint32_t& depth) : fDepth(depth) { ++fDepth; }
    ~CBusyGuard() { --fDepth; }

private:
    uint32_t& fDepth;
};

// Copies the values, because the driver info they come from is gone when the calling method
// returns.
template <class Value>
IVector<uint32_t>* NewNumberVector(const Value& values)
{
    return new CVectorU32(std::vector<uint32_t>(values.begin(), values.end()));
}

} // namespace

uint32_t GetLiveClientCount() { return gLiveClients; }

// Enable bytes must be exactly 0 or 1. ConvertSettingsRecord reads them as "not 0" and SetSettings
// as "equal to 1", and the two agree only on such records. Clock source and channel settings are
// not examined.
bool IsValidSettingsRecord(const CDriverSettings& record)
{
    if (record.fSampleRate == 0 || record.fBufferSize == 0) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        if (record.fInputEnables[i] > 1 || record.fOutputEnables[i] > 1) {
            return false;
        }
    }
    return true;
}

CSoundDriverSettings ConvertSettingsRecord(const CDriverSettings& record)
{
    // The mask ends at the last enabled pair: enables 1, 0, 1 followed by zeros give last = 2 and
    // a mask of three bits, on, off, on. With nothing enabled last stays -1 and the mask is empty.
    auto maskOf = [](const uint8_t(&enables)[256]) {
        int last = -1;
        for (int i = 0; i < 256; ++i) {
            if (enables[i] != 0) {
                last = i;
            }
        }
        NSTrasko::CPairMask mask(static_cast<size_t>(last + 1));
        for (int i = 0; i <= last; ++i) {
            mask[i] = enables[i] != 0;
        }
        return mask;
    };
    CSoundDriverSettings settings;
    settings.fSampleRate = record.fSampleRate;
    settings.fBufferSize = record.fBufferSize;
    settings.fClockSource = record.fClockSource;
    settings.fMonitoringOn = record.fApplyDirectMonitoring != 0;
    settings.fInputPairs = maskOf(record.fInputEnables);
    settings.fOutputPairs = maskOf(record.fOutputEnables);
    // Two records for every bit of the input mask, enabled or not.
    const size_t inputBits = settings.fInputPairs.size();
    // At most 256 mask bits make 512 records, so the bound on k never cuts a pair short.
    for (size_t k = 0; k < 2 * inputBits && k < 512; ++k) {
        const CChannelSetting& c = record.fChannelSettings[k];
        // Only the value 1 switches a monitor on; anything else counts as off.
        settings.fMonitors.emplace_back(c.fOn == 1 ? 1 : 0, c.fPan, c.fOutputPair, c.fGainDB);
    }
    return settings;
}

CAudioCardClient::CAudioCardClient(CLjudraImpl* library, IRenderer* renderer, NSTrasko::CRegisteredDriverPtr driver,
                                   const CSoundDriverSettings* settings)
    : fLibrary(library), fRenderer(renderer), fLastRenderTime(NSTrasko::GetMilliseconds()),
      fSuspicionStart(fLastRenderTime.load())
{
    // Opening counts as busy, so a guarded call made from inside it is refused before it can touch
    // fHandle, which is not set yet.
    CBusyGuard busy(fBusyDepth);
    // The handle receives this object as its renderer and may call Render before the constructor
    // ends. Render needs fRenderer and fLastRenderTime, which the initialiser list has already
    // set.
    fHandle = settings != nullptr
                  ? std::make_unique<NSTrasko::COpenSoundDriverHandle>(std::move(driver), *settings, this, Glue())
                  : std::make_unique<NSTrasko::COpenSoundDriverHandle>(std::move(driver), this, Glue());
    // A driver that failed while opening is marked as reported here, so Idle sends no
    // OnDriverFailed for it.
    fFailureReported = fHandle->IsFailed() ? 1 : 0;
    WatchHardwareDevice();
    ++gLiveClients;
    // Changes from before the client existed bring no notice.
    NSTrasko::CSoundDriverRegistryUser user;
    (void)user.Registry().TakeListChanged();
}

CAudioCardClient::~CAudioCardClient()
{
    CLjudraCallScope scope;
    // The handler was given a raw device pointer that comes from the handle, so it has to let go
    // of it before the handle is destroyed.
    if (CHevoLibHandler* hevo = Hevo()) {
        hevo->SetDevice(nullptr);
        hevo->SetButtonListener(nullptr);
    }
    try {
        // Comes before fRenderer is cleared, because the open driver may call Render until the
        // handle is gone. An exception must not leave the destructor.
        fHandle.reset();
    } catch (...) {}
    fLibrary = nullptr;
    fRenderer = nullptr;
    --gLiveClients;
}

// Runs work with the busy mark set. A call made from within another guarded call gets
// kLjudraNotReady and its work is not run. The mark lies inside the try block, so it is already
// cleared when an exception is turned into a result code.
template <class Work>
uint32_t CAudioCardClient::Guarded(Work&& work)
{
    if (fBusyDepth > 0) {
        return kLjudraNotReady;
    }
    CLjudraCallScope scope;
    try {
        CBusyGuard busy(fBusyDepth);
        return work();
    } catch (...) {
        return LjudraResultFromException();
    }
}

void CAudioCardClient::Render(uint32_t frames, const NSTrasko::CBufferList& inputs,
                              const NSTrasko::CBufferList& outputs, uint64_t inputTime, uint64_t inputPosition,
                              uint64_t outputTime, uint64_t outputPosition)
{
    // The stamp that Watchdog reads. Render does not check fBusyDepth, so audio goes on while
    // another call is in progress.
    fLastRenderTime.exchange(NSTrasko::GetMilliseconds());
    const CTimeInfo inputInfo{inputPosition, inputTime};
    const CTimeInfo outputInfo{outputPosition, outputTime};
    // An empty channel list goes to the host as a null pointer with a count of 0.
    fRenderer->Render(this, frames, inputs.empty() ? nullptr : const_cast<float**>(inputs.data()),
                      static_cast<uint32_t>(inputs.size()), &inputInfo,
                      outputs.empty() ? nullptr : const_cast<float**>(outputs.data()),
                      static_cast<uint32_t>(outputs.size()), &outputInfo);
}

// Ends each call that changes the driver. A failure the caller learns of through driverWorking is
// marked as reported, so Idle does not announce it again; a working driver clears the mark, so a
// later failure is announced.
void CAudioCardClient::NoteDriverState(uint32_t* driverWorking)
{
    const bool failed = fHandle->IsFailed();
    fFailureReported = failed ? 1 : 0;
    if (driverWorking != nullptr) {
        *driverWorking = failed ? 0 : 1;
    }
}

// Shared by both ways of changing the driver; null settings mean a switch without any.
uint32_t CAudioCardClient::Switch(const IDriverSpec* spec, const CDriverSettings* settings, uint32_t* driverWorking)
{
    return Guarded([&]() -> uint32_t {
        uint32_t code = kLjudraRuntimeError;
        auto driver = FindRegisteredDriver(spec, &code);
        // The code decides whether the lookup worked, not the pointer; it starts as an error in
        // case the lookup leaves it alone.
        if (code != kLjudraSuccess) {
            return code;
        }
        // Cleared before the attempt: if the switch throws out of here, NoteDriverState is skipped
        // and Idle can still announce a failed handle.
        fFailureReported = 0;
        try {
            if (settings != nullptr) {
                fHandle->SwitchDriverWithSettings(std::move(driver), ConvertSettingsRecord(*settings), Glue());
            } else {
                fHandle->SwitchDriver(std::move(driver), Glue());
            }
        } catch (const std::exception& caught) {
            // A driver that is not ready is no error of the call: the answer is still success, and
            // driverWorking is 0 if the handle has failed. Other exceptions become result codes in
            // Guarded.
            if (!IsAudioDriverNotReady(caught)) {
                throw;
            }
        }
        NoteDriverState(driverWorking);
        // The new driver may have another hardware device or none, so the handler's pointer has to
        // be renewed.
        WatchHardwareDevice();
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::SetDriverSpec(const IDriverSpec* spec, uint32_t* driverWorking)
{
    return Switch(spec, nullptr, driverWorking);
}

uint32_t CAudioCardClient::SetDriverSpecWithSettings(const IDriverSpec* spec, const CDriverSettings* settings,
                                                     uint32_t* driverWorking)
{
    // Refused here, because Switch would take null as a wish to switch without settings.
    if (settings == nullptr) {
        return kLjudraInvalidArgument;
    }
    return Switch(spec, settings, driverWorking);
}

IDriverSpec* CAudioCardClient::GetDriverSpec(uint32_t* code)
{
    IDriverSpec* result = nullptr;
    const uint32_t answer = Guarded([&]() -> uint32_t {
        result = new CDriverSpecImpl(MakeDriverSpec(fHandle->GetRegisteredDriver()->GetInfo()));
        return kLjudraSuccess;
    });
    if (code != nullptr) {
        *code = answer;
    }
    return answer == kLjudraSuccess ? result : nullptr;
}

// Each list method asks the handle for its info anew and builds the list inside Guarded. On
// failure the caller gets null and the reason in code, which may itself be null.
#define LJUDRA_LIST_SLOT(Name, Type, Make)                                                                             \
    Type* CAudioCardClient::Name(uint32_t* code)                                                                       \
    {                                                                                                                  \
        Type* result = nullptr;                                                                                        \
        const uint32_t answer = Guarded([&]() -> uint32_t {                                                            \
            const NSTrasko::COpenSoundDriverInfo info = fHandle->GetInfo();                                            \
            result = Make;                                                                                             \
            return kLjudraSuccess;                                                                                     \
        });                                                                                                            \
        if (code != nullptr) {                                                                                         \
            *code = answer;                                                                                            \
        }                                                                                                              \
        return answer == kLjudraSuccess ? result : nullptr;                                                            \
    }

LJUDRA_LIST_SLOT(GetSampleRates, IVector<uint32_t>, NewNumberVector(info.fSampleRates))
LJUDRA_LIST_SLOT(GetBufferSizes, IVector<uint32_t>, NewNumberVector(info.fBufferSizes))
LJUDRA_LIST_SLOT(GetInputChannelNames, IVector<const char16_t*>, new CStringVector(info.fInputNames))
LJUDRA_LIST_SLOT(GetOutputChannelNames, IVector<const char16_t*>, new CStringVector(info.fOutputNames))
LJUDRA_LIST_SLOT(GetClockSourceNames, IVector<const char16_t*>, new CStringVector(info.fClockSources))

#undef LJUDRA_LIST_SLOT

void CAudioCardClient::ReadSettingsRecord(CDriverSettings* out)
{
    // Cleared first, so pairs and monitors the driver does not have read as off with zero values.
    std::memset(out, 0, sizeof(*out));
    const CSoundDriverSettings settings = fHandle->GetSettings();
    out->fSampleRate = settings.fSampleRate;
    out->fBufferSize = settings.fBufferSize;
    out->fClockSource = settings.fClockSource;
    // The record has room for 256 pairs and 512 monitors; what a driver has beyond that is left
    // out.
    for (size_t i = 0; i < settings.fInputPairs.size() && i < 256; ++i) {
        out->fInputEnables[i] = settings.fInputPairs[i] ? 1 : 0;
    }
    for (size_t i = 0; i < settings.fOutputPairs.size() && i < 256; ++i) {
        out->fOutputEnables[i] = settings.fOutputPairs[i] ? 1 : 0;
    }
    for (size_t k = 0; k < settings.fMonitors.size() && k < 512; ++k) {
        const auto& m = settings.fMonitors[k];
        out->fChannelSettings[k] = CChannelSetting{m.fOn ? 1u : 0u, m.fPan, m.fOutputPair, m.fGainDB};
    }
}

uint32_t CAudioCardClient::GetSettings(CDriverSettings* out)
{
    if (out == nullptr) {
        return kLjudraInvalidArgument;
    }
    return Guarded([&]() -> uint32_t {
        ReadSettingsRecord(out);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::SetSettings(const CDriverSettings* record, uint32_t* driverWorking)
{
    if (record == nullptr) {
        return kLjudraInvalidArgument;
    }
    return Guarded([&]() -> uint32_t {
        // Starts from the current settings and overwrites only entries that exist, so the masks
        // keep the driver's own length. With 4 input pairs just the first 4 enables are read,
        // whereas ConvertSettingsRecord sizes its masks by the record.
        CSoundDriverSettings settings = fHandle->GetSettings();
        settings.fSampleRate = record->fSampleRate;
        settings.fBufferSize = record->fBufferSize;
        for (size_t i = 0; i < settings.fInputPairs.size() && i < 256; ++i) {
            settings.fInputPairs[i] = record->fInputEnables[i] == 1;
        }
        for (size_t i = 0; i < settings.fOutputPairs.size() && i < 256; ++i) {
            settings.fOutputPairs[i] = record->fOutputEnables[i] == 1;
        }
        for (size_t k = 0; k < settings.fMonitors.size() && k < 512; ++k) {
            const CChannelSetting& c = record->fChannelSettings[k];
            settings.fMonitors[k] =
                NSTrasko::CDirectMonitorSetting(c.fOn == 1 ? 1 : 0, c.fPan, c.fOutputPair, c.fGainDB);
        }
        settings.fClockSource = record->fClockSource;
        fFailureReported = 0;
        try {
            fHandle->SetSettings(settings);
        } catch (const std::exception& caught) {
            // As in Switch, a driver that is not ready shows in driverWorking and not in the
            // result code.
            if (!IsAudioDriverNotReady(caught)) {
                throw;
            }
        }
        NoteDriverState(driverWorking);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::GetInputLatency(uint64_t* microseconds)
{
    return Guarded([&]() -> uint32_t {
        // Asked even when the out pointer is null, so the result code still tells whether the
        // query works.
        const uint64_t value = fHandle->GetInputLatency();
        if (microseconds != nullptr) {
            *microseconds = value;
        }
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::GetOutputLatency(uint64_t* microseconds)
{
    return Guarded([&]() -> uint32_t {
        const uint64_t value = fHandle->GetOutputLatency();
        if (microseconds != nullptr) {
            *microseconds = value;
        }
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::CanMonitorInputs(uint8_t* out)
{
    return Guarded([&]() -> uint32_t {
        const bool can = fHandle->CanMonitorInputs();
        if (out != nullptr) {
            *out = can ? 1 : 0;
        }
        return kLjudraSuccess;
    });
}

// Hardware controls act on the open driver's hardware device, through the library's
// hardware-control handler; without one no driver has a device.

namespace {

// Unlike Guarded it does not look at fBusyDepth, so hardware controls also work while another call
// of this client is running.
template <class Work>
uint32_t Boundary(Work&& work)
{
    CLjudraCallScope scope;
    try {
        return work();
    } catch (...) {
        return LjudraResultFromException();
    }
}

} // namespace

// Null when the library has no handler, and also once the destructor has cleared fLibrary.
CHevoLibHandler* CAudioCardClient::Hevo() const { return fLibrary != nullptr ? fLibrary->GetHevoHandler() : nullptr; }

NSTrasko::IHardwareGlue* CAudioCardClient::Glue() const { return Hevo(); }

// A null device is passed on too, which tells the handler that the current driver has none. With a
// failed handle the handler is left as it is.
void CAudioCardClient::WatchHardwareDevice()
{
    CHevoLibHandler* hevo = Hevo();
    if (hevo != nullptr && !fHandle->IsFailed()) {
        hevo->SetDevice(fHandle->GetHardwareDevice());
    }
}

// The cast gives null both for no device and for one of another type, and both end in the same
// not-found failure. The returned reference belongs to the open driver's device, so use it within
// the call and do not keep it across a driver change.
const NSHevoGlue::CDevicePtr& CAudioCardClient::RequiredHardwareDevice()
{
    auto* device = dynamic_cast<CHevoHardwareDevice*>(fHandle->GetHardwareDevice());
    if (device == nullptr) {
        ThrowNotFoundFailure("GetRequiredHevoDeviceFromOpenSoundDriverHandle()");
    }
    return device->Device();
}

// Depends on the input pairs in force at this moment, so a mapped channel must not be kept across
// a change of settings.
uint32_t CAudioCardClient::MappedInputChannel(uint32_t channel)
{
    return MapInputChannel(fHandle->GetSettings().fInputPairs, channel);
}

uint32_t CAudioCardClient::HasHardwareControls(uint8_t* out)
{
    return Boundary([&]() -> uint32_t {
        const bool has = fHandle->HasHardwareControls();
        if (out != nullptr) {
            *out = has ? 1 : 0;
        }
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::GetGainSafePaddedChannel(uint32_t channel, uint32_t* out)
{
    return Boundary([&]() -> uint32_t {
        // Fetched before the channel is mapped, so a missing device is reported whatever the
        // channel is.
        const auto& device = RequiredHardwareDevice();
        const uint32_t value = NSHevoGlue::GetDeviceChannelGainSafePaddedChannel(device, MappedInputChannel(channel));
        if (out != nullptr) {
            *out = value;
        }
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::GetGainSafePaddingDB(uint32_t channel, float* out)
{
    return Boundary([&]() -> uint32_t {
        const auto& device = RequiredHardwareDevice();
        const float value = NSHevoGlue::GetDeviceChannelGainSafePaddingDB(device, MappedInputChannel(channel));
        if (out != nullptr) {
            *out = value;
        }
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::SetGainSafeRoutingEnable(uint32_t channel, uint32_t enable)
{
    return Boundary([&]() -> uint32_t {
        const auto& device = RequiredHardwareDevice();
        NSHevoGlue::SetDeviceChannelGainSafeRoutingEnable(device, MappedInputChannel(channel), enable != 0);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::SetGainSafeIndicator(uint32_t mode)
{
    return Boundary([&]() -> uint32_t {
        // Without a hardware device every mode answers the missing device.
        const auto& device = RequiredHardwareDevice();
        // The modes 777, 778 and 779 become 0, 1 and 2 for the device. Checking the range first
        // also keeps the unsigned subtraction from wrapping.
        if (mode < 777 || mode > 779) {
            return kLjudraInvalidArgument;
        }
        NSHevoGlue::SetDeviceGainSafeIndicator(device, mode - 777);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::SetChannelActiveIndicator(uint32_t channel, uint32_t active)
{
    return Boundary([&]() -> uint32_t {
        const auto& device = RequiredHardwareDevice();
        NSHevoGlue::SetDeviceChannelActiveIndicator(device, MappedInputChannel(channel), active != 0);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::DisableDirectMonitoring()
{
    return Boundary([&]() -> uint32_t {
        NSHevoGlue::SetDirectMonitoring(RequiredHardwareDevice(), false);
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::ReleaseDriver()
{
    return Guarded([&]() -> uint32_t {
        fHandle->ReleaseDriver();
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::ReopenDriver(uint32_t* driverWorking)
{
    return Guarded([&]() -> uint32_t {
        try {
            // Catches everything and then asks the handle, where Switch and SetSettings judge by
            // the kind of exception.
            fHandle->ReopenDriver(Glue());
        } catch (...) {
            // A driver that fails to reopen leaves the handle failed, rendering silence; the
            // caller learns of it through the out value. Anything else is an error.
            if (!fHandle->IsFailed()) {
                throw;
            }
        }
        NoteDriverState(driverWorking);
        // Reopening may have produced a different hardware device, so the handler is given the new
        // pointer.
        WatchHardwareDevice();
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::ShowControlPanel()
{
    return Guarded([&]() -> uint32_t {
        fHandle->ShowControlPanel();
        return kLjudraSuccess;
    });
}

uint32_t CAudioCardClient::HasControlPanel(uint32_t* out)
{
    return Guarded([&]() -> uint32_t {
        const bool has = fHandle->HasControlPanel();
        if (out != nullptr) {
            *out = has ? 1 : 0;
        }
        return kLjudraSuccess;
    });
}

// Works in two stages. If the last render was at 0, an Idle at 5001 raises the suspicion and one
// at 10002 switches to the fallback, unless audio came in between. The second stage matters after
// a long gap between Idle calls: the first call back only starts the wait and gives the driver
// time to render again.
void CAudioCardClient::Watchdog()
{
    const uint32_t now = NSTrasko::GetMilliseconds();
    const uint32_t last = fLastRenderTime.load();
    // The unsigned difference survives a wrap of the clock: now 5 and last 4294967290 give 11. The
    // signed comparison covers a Render that stamps after now was read: now 1000 and last 1001
    // give -1, which is not silent.
    const bool silent = static_cast<int32_t>(now - last) > static_cast<int32_t>(kWatchdogMs);
    if (fWatchdogState == 0) {
        if (silent) {
            fWatchdogState = 1;
            fSuspicionStart = now;
        }
    } else if (!silent) {
        fWatchdogState = 0;
    } else if (static_cast<int32_t>(now - fSuspicionStart) > static_cast<int32_t>(kWatchdogMs)) {
        if (!fHandle->IsFailed()) {
            fHandle->SwitchToFallback();
        }
        // Measuring starts afresh whether or not a switch took place; a handle that has already
        // failed is not switched again.
        fWatchdogState = 0;
    }
}

void CAudioCardClient::CheckHardwarePresence()
{
    CHevoLibHandler* hevo = Hevo();
    if (hevo == nullptr || !hevo->ConsumeConnectionChange()) {
        return;
    }
    // Comes before the device checks, so the registry follows a connection change even when the
    // open driver has no hardware device.
    NSTrasko::RescanASIODrivers();
    auto* device = dynamic_cast<CHevoHardwareDevice*>(fHandle->GetHardwareDevice());
    if (device == nullptr || !hevo->GetGlue()) {
        return;
    }
    std::vector<std::string> connected;
    NSHevoGlue::GetCurrentDevices(hevo->GetGlue(), connected);
    const std::string& id = NSHevoGlue::GetDeviceId(device->Device());
    // The device of the open driver is no longer among the connected ones, so the driver is given
    // up at once without waiting for the watchdog.
    if (std::find(connected.begin(), connected.end(), id) == connected.end() && !fHandle->IsFailed()) {
        fHandle->SwitchToFallback();
    }
}

// Does not use Guarded, because the busy mark has to end before the notices go out while the
// exception handling still covers them.
uint32_t CAudioCardClient::Idle()
{
    if (fBusyDepth > 0) {
        return kLjudraNotReady;
    }
    CLjudraCallScope scope;
    try {
        bool formatChanged = false;
        bool listChanged = false;
        CDriverSettings settings;
        {
            CBusyGuard busy(fBusyDepth);
            try {
                fHandle->Idle();
            } catch (const std::exception& caught) {
                // A driver that is not ready must not keep the watchdog and the presence check
                // below from running.
                if (!IsAudioDriverNotReady(caught)) {
                    throw;
                }
            }
            Watchdog();
            CheckHardwarePresence();
            if (fHandle->TakeFormatChanged()) {
                formatChanged = true;
                // Read while still guarded into a local record, so the notice can be sent after
                // the mark is cleared.
                ReadSettingsRecord(&settings);
            }
            NSTrasko::CSoundDriverRegistryUser user;
            // Taken after CheckHardwarePresence, so a list change made by its rescan is announced
            // in this same call.
            listChanged = user.Registry().TakeListChanged();
        }
        // The guard has ended: the host may call this client from its notices.
        if (formatChanged) {
            fRenderer->OnDriverFormatChanged(this, &settings);
        }
        if (listChanged) {
            fRenderer->OnDriverListChanged(this);
        }
        // Looked at last: the fallback switches above may just have failed the handle, and the
        // host may have changed the driver from one of the notices, so the state is asked for
        // again under a new guard.
        if (fFailureReported == 0) {
            bool failed;
            {
                CBusyGuard busy(fBusyDepth);
                failed = fHandle->IsFailed();
            }
            if (failed) {
                // Set before the notice, so an Idle that the host calls from inside OnDriverFailed
                // does not send it a second time.
                fFailureReported = 1;
                fRenderer->OnDriverFailed(this);
            }
        }
        return kLjudraSuccess;
    } catch (...) {
        return LjudraResultFromException();
    }
}

} // namespace NSLjudra2
