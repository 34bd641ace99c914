/*
 * Keeps one library client open and stands between it and the host renderer. Calls go down through
 * Library(), and result codes come back as exceptions; callbacks come up through Swallowing, which
 * lets no exception out into the library. Failure and format notices take one of two paths,
 * straight to the host or, while fDeferring is set, into the fDeferred fields, which Idle empties
 * before it calls the library. Operations that switch, release, reopen or reconfigure the driver
 * clear those fields first, so notices about the earlier state are not delivered afterwards.
 */
#include "bindings/ljudra/CClient.h"

#include <cstring>
#include <memory>
#include <utility>

#include "base/CallScopes.h"
#include "base/IExceptionBodyStorage.h"
#include "bindings/codes/LjudraFailureCodes.h"

namespace NSLjudraUtils {

using namespace NSLjudra2;

namespace {

uint32_t Nearest(const std::vector<uint32_t>& list, uint32_t wanted)
{
    if (list.empty())
        return wanted;
    uint32_t best = list[0];
    auto distance = [wanted](uint32_t value) {
        // The unsigned subtraction wraps and the cast restores the sign: wanted 44100 against
        // 48000 gives -3900, so a distance of 3900. This holds for values less than 2^31 apart.
        const int32_t difference = static_cast<int32_t>(wanted - value);
        // Widened before it is negated, because the lowest int32_t has no positive counterpart in
        // 32 bits.
        return difference < 0 ? -static_cast<int64_t>(difference) : static_cast<int64_t>(difference);
    };
    // The strict comparison keeps the earlier entry on a tie: for 46050 in {44100, 48000} both
    // distances are 1950 and 44100 stays.
    for (size_t i = 1; i < list.size(); ++i)
        if (distance(list[i]) < distance(best))
            best = list[i];
    return best;
}

// A call scope of the base library around a callback, when the program has its storage.
class CCallbackScope
{
public:
    CCallbackScope() noexcept : fEntered(NSCorvel::GetExceptionBodyStorage() != nullptr)
    {
        if (fEntered) {
            try {
                NSCorvel::EnterCallScope();
            } catch (...) {
                // A failed entry must not be matched by a leave, so the flag is taken back and the
                // callback runs without a scope.
                fEntered = false;
            }
        }
    }
    ~CCallbackScope()
    {
        if (fEntered)
            NSCorvel::LeaveCallScope();
    }
    CCallbackScope(const CCallbackScope&) = delete;
    CCallbackScope& operator=(const CCallbackScope&) = delete;

private:
    bool fEntered;
};

// Runs the work of a library callback and drops whatever it throws, so a failure in the host is
// not reported to the library. The scope is opened outside the try block, which means a caught
// exception is finished with before the scope is left.
template <class Work>
void Swallowing(Work&& work) noexcept
{
    CCallbackScope scope;
    try {
        work();
    } catch (...) {}
}

} // namespace

COpenSoundDriverInfo::COpenSoundDriverInfo() : fSampleRates{44100}, fBufferSizes{1024}, fClockSources{u"Internal"} {}

uint32_t NearestSampleRate(const std::vector<uint32_t>& rates, uint32_t wanted) { return Nearest(rates, wanted); }

uint32_t NearestBufferSize(const std::vector<uint32_t>& sizes, uint32_t wanted) { return Nearest(sizes, wanted); }

// The host is stored before the library receives this object, so a callback made during OpenClient
// already finds it. The spec is owned here and lent to the library as a plain pointer.
CClient::CClient(IRenderer* host, IButtonListener* buttons) : fHost(host)
{
    TDriverSpecPtr spec = GetDefaultDriverSpec();
    uint32_t working = 0;
    uint32_t code = kLjudraSuccess;
    fLibraryClient = GetLjudra()->OpenClient(this, buttons, spec.get(), &working, &code);
    if (code != kLjudraSuccess) {
        // The destructor does not run when a constructor throws, so a client returned along with a
        // failure code has to be deleted here.
        delete fLibraryClient;
        fLibraryClient = nullptr;
        ThrowLjudraFailure(code);
    }
    // Success without a client counts as a logic error; once construction is over, Library() can
    // therefore dereference the pointer without a test.
    if (fLibraryClient == nullptr)
        ThrowLjudraFailure(kLjudraLogicError);
}

CClient::~CClient()
{
    delete fLibraryClient;
    fLibraryClient = nullptr;
}

IClient& CClient::Library() { return *fLibraryClient; }

// Sorts the outcome of a driver switch in three: success is true, a driver that was not found is
// false for the caller to handle, and other codes throw.
bool CClient::FinishDriverSwitch(uint32_t code)
{
    if (code == kLjudraSuccess)
        return true;
    if (code == kLjudraNotFound)
        return false;
    ThrowLjudraFailure(code);
}

bool CClient::SetDriverSpec(const IDriverSpec& spec)
{
    ResetDeferredCallbacks();
    return FinishDriverSwitch(Library().SetDriverSpec(&spec, &fDriverWorking));
}

bool CClient::SetDriverSpecWithSettings(const IDriverSpec& spec, const CDriverSettings& settings)
{
    // Here the settings go to the library as given. The fitting done by ApplySettings asks the
    // driver that is open now, and this call is about to replace it.
    ResetDeferredCallbacks();
    const NSLjudra2::CDriverSettings record = settings.Record();
    return FinishDriverSwitch(Library().SetDriverSpecWithSettings(&spec, &record, &fDriverWorking));
}

void CClient::ReleaseDriver()
{
    ResetDeferredCallbacks();
    ThrowIfLjudraFailure(Library().ReleaseDriver());
}

void CClient::ReopenDriver()
{
    ResetDeferredCallbacks();
    ThrowIfLjudraFailure(Library().ReopenDriver(&fDriverWorking));
}

void CClient::ApplySettings(const CDriverSettings& settings)
{
    ResetDeferredCallbacks();
    // A copy, because fitting changes the rate, buffer size or clock source and the caller's
    // settings must stay as they were.
    NSLjudra2::CDriverSettings record = settings.Record();
    FitSettingsToDriver(record);
    ThrowIfLjudraFailure(Library().SetSettings(&record, &fDriverWorking));
}

void CClient::Idle()
{
    // Runs before the library's own idle work. A kept failure is thrown from here, and then the
    // library is not called in this round.
    ReplayDeferredCallbacks();
    const uint32_t code = Library().Idle();
    // kLjudraNotReady is tolerated, which is what lets a re-entrant call pass quietly.
    if (code != kLjudraSuccess && code != kLjudraNotReady)
        ThrowLjudraFailure(code);
}

void CClient::IdleDeferringCallbacks()
{
    // While this is set, the callbacks record notices and do not call the host. The catch block
    // swallows everything, so the line that clears it below is reached on failure too.
    fDeferring = true;
    fDeferredResult = kLjudraSuccess;
    try {
        const uint32_t code = Library().Idle();
        if (code != kLjudraSuccess)
            fDeferredResult = code;
    } catch (...) {
        fDeferredResult = LjudraResultFromException();
    }
    fDeferring = false;
}

void CClient::ReplayDeferredCallbacks()
{
    // The exchange clears the code before throwing, so one failure is reported once. Notices still
    // pending are untouched and wait for the next call.
    if (fDeferredResult != kLjudraSuccess)
        ThrowLjudraFailure(std::exchange(fDeferredResult, kLjudraSuccess));
    if (fDeferredFailure) {
        // Cleared before the host is called, so a host that calls Idle from its handler does not
        // get the same notice again. Unlike in the direct callbacks, an exception from the host
        // reaches the caller of Idle.
        fDeferredFailure = false;
        if (fLibraryClient != nullptr)
            fHost->OnDriverFailed(fLibraryClient);
    }
    if (fDeferredFormatChange) {
        fDeferredFormatChange = false;
        // Copied out first, since the stored record is wiped before the host sees it and a new
        // notice could overwrite it during the call.
        const NSLjudra2::CDriverSettings settings = fDeferredSettings;
        std::memset(&fDeferredSettings, 0, sizeof(fDeferredSettings));
        if (fLibraryClient != nullptr)
            fHost->OnDriverFormatChanged(fLibraryClient, &settings);
    }
}

void CClient::ResetDeferredCallbacks()
{
    fDeferredResult = kLjudraSuccess;
    fDeferredFailure = false;
    if (fDeferredFormatChange) {
        fDeferredFormatChange = false;
        std::memset(&fDeferredSettings, 0, sizeof(fDeferredSettings));
    }
}

TDriverSpecPtr CClient::GetDriverSpec()
{
    uint32_t code = kLjudraSuccess;
    TDriverSpecPtr spec(Library().GetDriverSpec(&code));
    ThrowIfLjudraFailure(code);
    if (!spec)
        ThrowLjudraFailure(kLjudraLogicError);
    return spec;
}

CDriverSpecRecord* CClient::GetDriverSpecRecord(CDriverSpecRecord* out)
{
    ThrowIfLjudraFailure(GetDriverSpec()->GetRecord(out));
    return out;
}

// Calls the list getter it is given and copies the result. The library's list is owned from the
// moment it is returned, so it is freed even when the code then throws. On failure the output
// keeps its old content; a null list with a success code empties it.
void CClient::GetNumbers(IVector<uint32_t>* (IClient::*list)(uint32_t*), std::vector<uint32_t>& out)
{
    uint32_t code = kLjudraSuccess;
    std::unique_ptr<IVector<uint32_t>> numbers((Library().*list)(&code));
    ThrowIfLjudraFailure(code);
    out.clear();
    if (numbers)
        out.assign(numbers->GetData(), numbers->GetData() + numbers->GetCount());
}

void CClient::GetNames(IVector<const char16_t*>* (IClient::*list)(uint32_t*), std::vector<std::u16string>& out)
{
    uint32_t code = kLjudraSuccess;
    std::unique_ptr<IVector<const char16_t*>> names((Library().*list)(&code));
    ThrowIfLjudraFailure(code);
    out.clear();
    // Null entries become empty strings and are not skipped, so positions still match the
    // library's indexes.
    if (names)
        for (uint32_t i = 0; i < names->GetCount(); ++i)
            out.emplace_back(names->GetData()[i] != nullptr ? names->GetData()[i] : u"");
}

void CClient::GetSampleRates(std::vector<uint32_t>& out) { GetNumbers(&IClient::GetSampleRates, out); }

void CClient::GetBufferSizes(std::vector<uint32_t>& out) { GetNumbers(&IClient::GetBufferSizes, out); }

void CClient::GetInputChannelNames(std::vector<std::u16string>& out) { GetNames(&IClient::GetInputChannelNames, out); }

void CClient::GetOutputChannelNames(std::vector<std::u16string>& out)
{
    GetNames(&IClient::GetOutputChannelNames, out);
}

void CClient::GetClockSourceNames(std::vector<std::u16string>& out) { GetNames(&IClient::GetClockSourceNames, out); }

void CClient::GetSettings(CDriverSettings& out)
{
    NSLjudra2::CDriverSettings record;
    ThrowIfLjudraFailure(Library().GetSettings(&record));
    std::vector<std::u16string> inputs, outputs;
    GetInputChannelNames(inputs);
    GetOutputChannelNames(outputs);
    // Enables are per pair while names are per channel, so the counts are halved: 8 names give 4
    // pairs, and 5 names give 2.
    out = CDriverSettings(record, static_cast<uint32_t>(inputs.size() / 2), static_cast<uint32_t>(outputs.size() / 2));
}

uint32_t CClient::GetSampleRate()
{
    CDriverSettings settings;
    GetSettings(settings);
    return settings.GetSampleRate();
}

void CClient::GetEnables(std::vector<bool>& inputs, std::vector<bool>& outputs)
{
    CDriverSettings settings;
    GetSettings(settings);
    inputs = settings.GetInputEnables();
    outputs = settings.GetOutputEnables();
}

uint64_t CClient::GetInputLatency()
{
    uint64_t value = 0;
    ThrowIfLjudraFailure(Library().GetInputLatency(&value));
    return value;
}

uint64_t CClient::GetOutputLatency()
{
    uint64_t value = 0;
    ThrowIfLjudraFailure(Library().GetOutputLatency(&value));
    return value;
}

bool CClient::HasControlPanel()
{
    uint32_t value = 0;
    ThrowIfLjudraFailure(Library().HasControlPanel(&value));
    return value == 1;
}

void CClient::ShowControlPanel() { ThrowIfLjudraFailure(Library().ShowControlPanel()); }

bool CClient::HasHardwareControls()
{
    uint8_t value = 0;
    ThrowIfLjudraFailure(Library().HasHardwareControls(&value));
    return value != 0;
}

uint32_t CClient::GetGainSafePaddedChannel(uint32_t channel)
{
    uint32_t value = 0xFFFFFFFF;
    ThrowIfLjudraFailure(Library().GetGainSafePaddedChannel(channel, &value));
    return value;
}

float CClient::GetGainSafePaddingDB(uint32_t channel)
{
    float value = 0.0f;
    ThrowIfLjudraFailure(Library().GetGainSafePaddingDB(channel, &value));
    return value;
}

void CClient::SetGainSafeRoutingEnable(uint32_t channel, bool on)
{
    ThrowIfLjudraFailure(Library().SetGainSafeRoutingEnable(channel, on ? 1 : 0));
}

void CClient::SetChannelActiveIndicator(uint32_t channel, bool on)
{
    ThrowIfLjudraFailure(Library().SetChannelActiveIndicator(channel, on ? 1 : 0));
}

void CClient::SetGainSafeIndicator(uint32_t mode) { ThrowIfLjudraFailure(Library().SetGainSafeIndicator(mode)); }

void CClient::DisableDirectMonitoring() { ThrowIfLjudraFailure(Library().DisableDirectMonitoring()); }

void CClient::GetDriverInfo(COpenSoundDriverInfo& out)
{
    // Filled in a local object and moved at the end, so a getter that throws halfway leaves the
    // caller's object unchanged.
    COpenSoundDriverInfo info;
    GetSampleRates(info.fSampleRates);
    GetInputChannelNames(info.fInputNames);
    GetOutputChannelNames(info.fOutputNames);
    GetBufferSizes(info.fBufferSizes);
    GetClockSourceNames(info.fClockSources);
    out = std::move(info);
}

// Changes the record in place to values the open driver lists. A rate of 50000 with {44100, 48000,
// 96000} becomes 48000, and clock source 5 with three clocks becomes 2, the last one.
void CClient::FitSettingsToDriver(NSLjudra2::CDriverSettings& record)
{
    std::vector<uint32_t> rates, sizes;
    std::vector<std::u16string> clocks;
    GetSampleRates(rates);
    GetBufferSizes(sizes);
    GetClockSourceNames(clocks);
    record.fSampleRate = NearestSampleRate(rates, record.fSampleRate);
    record.fBufferSize = NearestBufferSize(sizes, record.fBufferSize);
    const uint32_t count = static_cast<uint32_t>(clocks.size());
    if (record.fClockSource >= count)
        record.fClockSource = count - 1;
}

void CClient::Render(IClient* client, uint32_t frames, float** inputs, uint32_t inputCount, const CTimeInfo* inputTime,
                     float** outputs, uint32_t outputCount, const CTimeInfo* outputTime)
{
    Swallowing([&] { fHost->Render(client, frames, inputs, inputCount, inputTime, outputs, outputCount, outputTime); });
}

void CClient::OnDriverFailed(IClient* client)
{
    Swallowing([&] {
        if (fDeferring)
            fDeferredFailure = true;
        else
            fHost->OnDriverFailed(client);
    });
}

void CClient::OnDriverFormatChanged(IClient* client, const NSLjudra2::CDriverSettings* settings)
{
    Swallowing([&] {
        if (fDeferring) {
            // Several format changes in one deferred run collapse into a single notice carrying
            // the latest settings. The record is copied, because the replay happens after this
            // callback has returned.
            fDeferredFormatChange = true;
            if (settings != nullptr)
                fDeferredSettings = *settings;
        } else {
            fHost->OnDriverFormatChanged(client, settings);
        }
    });
}

void CClient::OnDriverListChanged(IClient* client)
{
    // List changes have no deferred form: one that arrives while deferring is dropped and not
    // replayed.
    Swallowing([&] {
        if (!fDeferring)
            fHost->OnDriverListChanged(client);
    });
}

} // namespace NSLjudraUtils
