/*
 * Drives the single current ASIO driver of the process and records how far it has been set up:
 * idle, listed, initialised, prepared, running. Listing, loading, creating buffers and starting
 * each move the state up one step. The matching teardown functions each undo one step and do
 * nothing in any other state, so a full shutdown has to stop, dispose, exit and release in that
 * order. The remaining functions query the driver and turn its answers into bounded rates, sizes,
 * names and channel pair masks, mostly throwing when a query fails.
 */
#include "libs/ljudra/AsioHostLayer.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/LjudraImpl.h"
#include "base/CExceptionBodyBuilder.h"
#include "base/FailureCodes.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace NSTrasko {

using namespace NSWinAudio;

namespace {

std::atomic<uint32_t> gHostState{kASIOHostIdle};
// Only the state above is atomic. The list has no guard of its own, so calls that replace it or
// walk through it must not overlap.
std::unique_ptr<CAsioDrivers> gDriverList;

void SetHostState(EASIOHostState state) { gHostState = state; }

// Keep these ascending: ProbeASIOSampleRates collects them in this order and sorts only when it
// adds the current rate.
constexpr uint32_t kCandidateRates[] = {44100, 48000, 88200, 96000, 192000};

std::vector<std::u16string> ListChannelNames(int32_t count, bool isInput)
{
    std::vector<std::u16string> names;
    // A negative count becomes 0 and yields an empty list.
    count = std::clamp(count, 0, kMaxASIOChannels);
    for (int32_t c = 0; c < count; ++c) {
        const ASIOChannelInfo info = GetASIOChannelInfo(c, isInput);
        std::u16string name;
        // The fallback covers a name that cannot be converted and uses the zero-based channel
        // number, such as "Input 0". A name that converts to empty text is kept as it is.
        if (!ReadDriverSuppliedName(info.name, sizeof(info.name), name))
            name = (isInput ? u"Input " : u"Output ") + NSTextPackage::IntegerToDecimalText(c);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

void ThrowPlainException()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, std::exception());
}

// Differs from ThrowPlainException in the exception type, which lets a handler tell a failed
// sample rate read from the other failed queries.
void ThrowPlainRuntimeError()
{
    NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
    NSCorvel::ThrowException(builder, std::runtime_error(""));
}

EASIOHostState GetASIOHostState() { return static_cast<EASIOHostState>(gHostState.load()); }

// Replaces an earlier list and sets the state to listed whatever it was before, so call it before
// a driver is loaded, not while one is in use.
std::vector<std::u16string> ListASIODriverNames()
{
    try {
        gDriverList = std::make_unique<CAsioDrivers>();
        std::vector<std::u16string> names = gDriverList->GetDriverNames(200);
        SetHostState(kASIOHostListed);
        return names;
    } catch (...) {
        ReleaseASIODriverList();
        throw;
    }
}

void ReleaseASIODriverList()
{
    // An initialised driver keeps the list alive.
    if (GetASIOHostState() == kASIOHostListed) {
        gDriverList.reset();
        SetHostState(kASIOHostIdle);
    }
}

// Takes the first entry whose name matches exactly. On false, including when no list exists,
// *classID is left untouched.
bool FindASIODriverClassID(const std::u16string& driverName, std::string* classID)
{
    if (!gDriverList) {
        return false;
    }
    for (const auto& entry : gDriverList->Entries()) {
        if (entry.fName == driverName) {
            *classID = entry.fClass;
            return true;
        }
    }
    return false;
}

// Acts only on an initialised driver. A running or prepared one is left alone, so StopASIODriver
// and DisposeASIOBuffers have to come first. The driver is closed while still current and then
// removed from the list, which itself survives for another load.
void ExitASIODriver()
{
    if (GetASIOHostState() == kASIOHostInitialised) {
        ASIOExit();
        if (gDriverList) {
            gDriverList->RemoveCurrentDriver();
        }
        SetHostState(kASIOHostListed);
    }
}

void DisposeASIOBuffers()
{
    if (GetASIOHostState() == kASIOHostPrepared) {
        ASIODisposeBuffers();
        SetHostState(kASIOHostInitialised);
    }
}

// Falls back to prepared, so StartASIODriver can run again with the same buffers. The result of
// ASIOStop is not consulted; the state moves on either way.
void StopASIODriver()
{
    if (GetASIOHostState() == kASIOHostRunning) {
        ASIOStop();
        SetHostState(kASIOHostPrepared);
    }
}

// The state changes only after a successful start. A failure leaves a prepared driver prepared,
// and DisposeASIOBuffers still applies to it.
void StartASIODriver()
{
    if (ASIOStart() != ASE_OK) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
    SetHostState(kASIOHostRunning);
}

void CreateASIOBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, const ASIOCallbacks* callbacks)
{
    const ASIOError result = ASIOCreateBuffers(infos, count, frames, callbacks);
    if (result == ASE_NoMemory) {
        throw std::bad_alloc();
    }
    if (result != ASE_OK) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
    // The buffers exist from here; a missing pointer still fails the set.
    SetHostState(kASIOHostPrepared);
    // Since prepared is already recorded, a caller that catches this failure can still give the
    // buffers back through DisposeASIOBuffers.
    for (int32_t i = 0; i < count; ++i) {
        if (infos[i].buffers[0] == nullptr || infos[i].buffers[1] == nullptr) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
    }
}

// Channels are handled in pairs, so an odd count is refused: 3 inputs throw, while 0 inputs with 2
// outputs pass. After a throw the two results may hold the refused values and must not be used.
void GetASIOChannelCounts(int32_t* inputs, int32_t* outputs)
{
    *inputs = 0;
    *outputs = 0;
    if (ASIOGetChannels(inputs, outputs) != ASE_OK || *inputs % 2 != 0 || *outputs % 2 != 0 || *inputs < 0 ||
        *outputs < 0 || *inputs > kMaxASIOChannels || *outputs > kMaxASIOChannels) {
        ThrowPlainException();
    }
}

ASIOChannelInfo GetASIOChannelInfo(int32_t channel, bool isInput)
{
    ASIOChannelInfo info{};
    // channel and isInput are inputs to the query: they select which channel the driver describes,
    // so they must be set before the call.
    info.channel = channel;
    info.isInput = isInput ? 1 : 0;
    if (ASIOGetChannelInfo(&info) != ASE_OK) {
        ThrowPlainException();
    }
    return info;
}

int32_t GetASIOPreferredBufferSize()
{
    int32_t minimum = 666, maximum = 666, preferred = 666, granularity = 666;
    if (ASIOGetBufferSize(&minimum, &maximum, &preferred, &granularity) != ASE_OK || preferred < 1 ||
        preferred > kMaxASIOFrames) {
        ThrowPlainException();
    }
    return preferred;
}

// ASIO reports both directions in one call, in sample frames; the output figure is dropped here
// and the input figure in GetASIOOutputLatency.
int32_t GetASIOInputLatency()
{
    int32_t input = 0, output = 0;
    if (ASIOGetLatencies(&input, &output) != ASE_OK) {
        ThrowPlainException();
    }
    return input;
}

int32_t GetASIOOutputLatency()
{
    int32_t input = 0, output = 0;
    if (ASIOGetLatencies(&input, &output) != ASE_OK) {
        ThrowPlainException();
    }
    return output;
}

void SelectASIOClockSource(int32_t index)
{
    if (ASIOSetClockSource(index) != ASE_OK) {
        ThrowPlainException();
    }
}

// Returns 0 for "no usable rate": when there is no clock, or when the driver reports a rate out of
// range. Other errors throw, so callers must handle both.
uint32_t GetASIOSampleRate()
{
    double rate = 0.0;
    const ASIOError result = ASIOGetSampleRate(&rate);
    if (result == ASE_NoClock) {
        return 0;
    }
    if (result != ASE_OK) {
        ThrowPlainRuntimeError();
    }
    // Written as a negation so that NaN, which fails every comparison, is caught as well. This
    // also keeps the cast below within the range of uint32_t; it drops any fraction.
    if (!(rate >= 0.0) || rate > 200000.0) {
        return 0;
    }
    return static_cast<uint32_t>(rate);
}

// Returns the rate read back from the driver, which may differ from the one asked for. If 96000 is
// requested but the driver answers ASE_InvalidMode and stays at 48000, the result is 48000 and
// nothing is thrown.
uint32_t SetASIOSampleRate(uint32_t rate)
{
    if (GetASIOSampleRate() != rate) {
        const ASIOError result = ASIOSetSampleRate(rate);
        if (result != ASE_OK && result != ASE_NoClock && result != ASE_InvalidMode) {
            ThrowPlainException();
        }
    }
    return GetASIOSampleRate();
}

void OpenASIOControlPanel() { ASIOControlPanel(); }

// Asks a separately created driver object, so the current driver and the host state are not
// touched. True means the driver answered; the identifier is still empty if its result code was
// not 0.
bool QueryASIODeviceIdentifier(const std::u16string& driverName, std::u16string* identifier)
{
    identifier->clear();
    std::string classID;
    if (!FindASIODriverClassID(driverName, &classID)) {
        return false;
    }
    std::unique_ptr<IASIODriver> object = CreateASIODriverObject(classID);
    if (!object) {
        return false;
    }
    int32_t result = -1;
    std::u16string found;
    if (!object->GetDeviceIdentifier(&result, &found)) {
        return false;
    }
    if (result == 0) {
        *identifier = found;
    }
    return true;
}

// Needs the list from ListASIODriverNames, since the driver is loaded out of it. The identifier is
// read before ASIOInit but stored for the caller only after it succeeds, so a failed load leaves
// *deviceIdentifier unchanged. Without hardwareControl a successful load sets it to empty.
int32_t LoadASIODriver(const std::u16string& driverName, bool hardwareControl, std::string* deviceIdentifier)
{
    if (!gDriverList || !gDriverList->LoadDriver(driverName)) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
    try {
        std::string identifier;
        IASIODriver* driver = GetCurrentASIODriver();
        if (hardwareControl && driver != nullptr) {
            int32_t result = -1;
            std::u16string found;
            if (driver->GetDeviceIdentifier(&result, &found) && result == 0 && !found.empty()) {
                identifier = NSTextPackage::UnicodeToUTF8(found, false);
            }
        }
        ASIODriverInfo info{};
        info.asioVersion = 2;
        info.sysRef = NSLjudra2::GetHostWindow();
        if (ASIOInit(&info) != ASE_OK) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
        SetHostState(kASIOHostInitialised);
        *deviceIdentifier = identifier;
        return info.driverVersion;
    } catch (...) {
        // Undoes LoadDriver and returns to listed, so another driver can be tried from the same
        // list.
        gDriverList->RemoveCurrentDriver();
        SetHostState(kASIOHostListed);
        throw;
    }
}

// Asks the driver about each candidate except the current rate, which is accepted as already in
// use. With 44100 current and 48000 and 96000 supported, the loop gives 48000, 96000, and the
// current rate is then added and sorted to the front. The result is never empty.
std::vector<uint32_t> ProbeASIOSampleRates()
{
    uint32_t current = 0;
    try {
        current = GetASIOSampleRate();
    } catch (...) {
        current = 0;
    }
    std::vector<uint32_t> rates;
    for (uint32_t candidate : kCandidateRates) {
        if (candidate != current && ASIOCanSampleRate(candidate) == ASE_OK) {
            rates.push_back(candidate);
        }
    }
    if (current != 0 && std::find(rates.begin(), rates.end(), current) == rates.end()) {
        rates.push_back(current);
        std::sort(rates.begin(), rates.end());
    }
    if (rates.empty()) {
        rates.push_back(44100);
    }
    return rates;
}

uint32_t DefaultASIOSampleRate(const std::vector<uint32_t>& rates)
{
    if (std::find(rates.begin(), rates.end(), 44100u) != rates.end() || rates.empty()) {
        return 44100;
    }
    // Lists from ProbeASIOSampleRates are ascending, so this is the lowest rate offered.
    return rates.front();
}

// An empty list returns the requested rate unchanged. On a tie the earlier entry wins because the
// comparison is strict: 46050 lies 1950 from both 44100 and 48000, and gives 44100 from an
// ascending list.
uint32_t NearestASIOSampleRate(const std::vector<uint32_t>& rates, uint32_t rate)
{
    if (rates.empty()) {
        return rate;
    }
    if (rates.size() < 2) {
        return rates.front();
    }
    uint32_t best = rates.front();
    // Widened to 64 bits first, because an unsigned subtraction would wrap when the rate is above
    // the candidate.
    int64_t bestDistance = std::llabs(static_cast<int64_t>(best) - rate);
    for (uint32_t candidate : rates) {
        const int64_t distance = std::llabs(static_cast<int64_t>(candidate) - rate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::vector<uint32_t> MakeASIOBufferSizes(int32_t minimum, int32_t maximum, int32_t preferred, int32_t granularity)
{
    // A driver's answer is bounded: sizes from 1 to kMaxASIOFrames, at most kMaxASIOBufferSizes
    // entries, and a granularity that cannot step forward doubles instead.
    const int64_t low = std::max<int64_t>(minimum, 1);
    const int64_t high = std::clamp<int64_t>(maximum, 0, kMaxASIOFrames);
    // Starting at 1 or more, the size grows with every doubling, so the loop ends; 64 bits keep
    // the product from overflowing. From 100 with an upper bound of 1000 it gives 100, 200, 400,
    // 800.
    auto doubling = [&] {
        std::vector<uint32_t> sizes;
        for (int64_t size = low; size <= high && sizes.size() < kMaxASIOBufferSizes; size *= 2) {
            sizes.push_back(static_cast<uint32_t>(size));
        }
        return sizes;
    };
    std::vector<uint32_t> sizes;
    if (granularity <= 0) {
        sizes = doubling();
    } else {
        for (int64_t size = low; size <= high; size += granularity) {
            // Stops one entry short to leave room for the preferred size. When the steps are too
            // fine to fit, the partial list is thrown away and doubling covers the range instead.
            if (sizes.size() >= kMaxASIOBufferSizes - 1) {
                sizes = doubling();
                break;
            }
            sizes.push_back(static_cast<uint32_t>(size));
        }
    }
    // The preferred size is added even if it is off the grid or outside the range. Minimum 64,
    // maximum 256, step 64 and preferred 100 give 64, 100, 128, 192, 256. The list can still be
    // empty, when the maximum lies below the minimum and the preferred size is out of bounds.
    if (preferred >= 1 && preferred <= kMaxASIOFrames &&
        std::find(sizes.begin(), sizes.end(), static_cast<uint32_t>(preferred)) == sizes.end()) {
        sizes.push_back(static_cast<uint32_t>(preferred));
        std::sort(sizes.begin(), sizes.end());
    }
    return sizes;
}

std::vector<uint32_t> ListASIOBufferSizes()
{
    int32_t minimum = 666, maximum = 666, preferred = 666, granularity = 666;
    if (ASIOGetBufferSize(&minimum, &maximum, &preferred, &granularity) != ASE_OK) {
        ThrowPlainException();
    }
    return MakeASIOBufferSizes(minimum, maximum, preferred, granularity);
}

std::vector<ASIOClockSource> ListASIOClockSources()
{
    std::vector<ASIOClockSource> sources(kMaxASIOClockSources);
    // Goes in as the capacity of the array and comes back as the number of sources.
    int32_t count = kMaxASIOClockSources;
    const ASIOError result = ASIOGetClockSources(sources.data(), &count);
    if (result != ASE_OK && result != 1) {
        ThrowPlainException();
    }
    if (count > kMaxASIOClockSources) {
        count = 1;
    }
    if (count < 0) {
        count = 0;
    }
    // A single source is taken as the current one even if the driver did not mark it.
    if (count == 1 && sources[0].isCurrentSource == 0) {
        sources[0].isCurrentSource = 1;
    }
    sources.resize(static_cast<size_t>(count));
    return sources;
}

bool ReadDriverSuppliedName(const char* field, size_t fieldSize, std::u16string& name)
{
    // At most 32 bytes, up to the first zero, in the system's ANSI code page.
    char bytes[33] = {};
    // The 33rd byte stays zero, so a name that fills all 32 bytes without a terminator still ends
    // there.
    std::memcpy(bytes, field, std::min<size_t>(fieldSize, 32));
    try {
        name = NSTextPackage::ANSIToUnicode(std::string(bytes));
        return true;
    } catch (...) {
        name.clear();
        return false;
    }
}

std::vector<std::u16string> GetASIOClockSourceNames(const std::vector<ASIOClockSource>& sources)
{
    std::vector<std::u16string> names;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::u16string name;
        // Unlike channel names, an empty name is replaced too. Each source gets exactly one name,
        // so positions in both lists match.
        if (!ReadDriverSuppliedName(sources[i].name, sizeof(sources[i].name), name) || name.empty()) {
            name = u"Clock Source " + NSTextPackage::IntegerToDecimalText(static_cast<int64_t>(i));
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Returns a position in the list, not the driver's own index for the source. It is 0 both when the
// first source is current and when none is marked or the list is empty, so check for an empty list
// before using it.
uint32_t CurrentASIOClockSource(const std::vector<ASIOClockSource>& sources)
{
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].isCurrentSource != 0) {
            return static_cast<uint32_t>(i);
        }
    }
    return 0;
}

std::vector<std::u16string> ListASIOInputChannelNames(int32_t count) { return ListChannelNames(count, true); }

std::vector<std::u16string> ListASIOOutputChannelNames(int32_t count) { return ListChannelNames(count, false); }

// Fits a mask to the driver's pair count: extra pairs are cut and new ones start disabled. On,
// off, on becomes on, off for two pairs, and on, off, on, off for four.
CPairMask BuildPairMask(const CPairMask& mask, uint32_t pairCount)
{
    CPairMask out(pairCount, false);
    for (size_t i = 0; i < std::min<size_t>(pairCount, mask.size()); ++i) {
        out[i] = mask[i];
    }
    return out;
}

// An empty mask stays empty, so a device without inputs is accepted.
void EnsureOneInputPair(CPairMask& mask)
{
    if (!mask.empty() && std::find(mask.begin(), mask.end(), true) == mask.end()) {
        mask[0] = true;
    }
}

// Here an empty mask grows to one enabled pair, so at least one output pair is enabled afterwards,
// even if the mask had no entries.
void EnsureOneOutputPair(CPairMask& mask)
{
    if (std::find(mask.begin(), mask.end(), true) == mask.end()) {
        if (mask.empty()) {
            mask.push_back(true);
        } else {
            mask[0] = true;
        }
    }
}

} // namespace NSTrasko
