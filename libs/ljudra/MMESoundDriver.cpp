/*
 * Plays stereo 16-bit sound through the wave-out device layer. Registration lists the usable
 * devices as drivers, and opening one probes its sample rates, allocates a ring of buffers, fills
 * the queue while paused and starts a service thread. That thread counts the buffers still queued
 * and renders as many chunks as are missing. The thread and the caller's side share atomic values
 * for queue depth, running and failure; a render or write failure is only flagged on the thread
 * and thrown later from Idle. Closing must stop the thread before it touches the device or the
 * buffers.
 */
#include "libs/ljudra/MMESoundDriver.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/SampleConversion.h"
#include "libs/ljudra/SoundDriverRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace NSTrasko {

using namespace NSWinAudio;

namespace {

// Must stay in rising order: opening without settings takes the first rate that the device
// accepts.
constexpr uint32_t kCandidateRates[] = {44100, 48000, 88200, 96000, 192000};
constexpr uint32_t kMaxMMEDevices = 256;

// The family exists while registered at least once; it is itself a registry user.
class CMMEDriverFamily
{
public:
    // A failed enumeration does not fail the registration: drivers already added are taken out
    // again and the family stays, with an empty list.
    CMMEDriverFamily()
    {
        NSLjudra2::CLjudraCallScope scope;
        try {
            EnumerateDevices();
        } catch (...) {
            try {
                fUser.Registry().UnregisterFamily(kFamilyMME);
            } catch (...) {}
        }
    }

    ~CMMEDriverFamily() { fUser.Registry().UnregisterFamily(kFamilyMME); }

private:
    void EnumerateDevices()
    {
        // A device list is short; a runaway count from the device layer is cut off.
        const uint32_t count = std::min<uint32_t>(WaveOutGetNumDevs(), kMaxMMEDevices);
        for (uint32_t i = 0; i < count; ++i) {
            TWaveOutCaps caps;
            if (WaveOutGetDevCaps(i, &caps, sizeof(caps)) != kMMSysErrNoError) {
                // Skipped devices still use up their index, so i remains the device layer's own
                // number for those that follow.
                continue;
            }
            // Needs at least one of the three stereo formats, two channels and a name.
            if ((caps.fFormats & (kWaveFormat1S16 | kWaveFormat2S16 | kWaveFormat4S16)) == 0 || caps.fChannels < 2 ||
                caps.fProductName[0] == 0) {
                continue;
            }
            std::u16string name;
            // Stops at 32 units even without a terminating NUL.
            for (size_t k = 0; k < 32 && caps.fProductName[k] != 0; ++k) {
                name.push_back(caps.fProductName[k]);
            }
            // High byte, dot, low byte, without padding: 0x0105 gives "1.5".
            const std::u16string version =
                Decimal(caps.fDriverVersion >> 8 & 0xFF) + u"." + Decimal(caps.fDriverVersion & 0xFF);
            fUser.Registry().RegisterDriver(std::make_unique<CMMESoundRegisteredSoundDriver>(i, name, u"", version));
        }
    }

    static std::u16string Decimal(uint32_t value)
    {
        const std::string text = std::to_string(value);
        // Decimal digits are plain ASCII, so widening them unit by unit is correct UTF-16.
        return std::u16string(text.begin(), text.end());
    }

    CSoundDriverRegistryUser fUser;
};

uint32_t gFamilyCount = 0;
CMMEDriverFamily* gFamily = nullptr;

std::u16string DecimalText(uint32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// A frame is two channels of two bytes, 4 in all; 44100 Hz gives 176400 bytes a second.
TWaveFormat StereoPCM16(uint32_t rate) { return TWaveFormat{kWaveFormatPCM, 2, rate, rate * 4, 4, 16, 0}; }

// Returns only on success. The runtime error helper does not return, so the listed cases cannot
// fall into the default.
void ThrowWaveOutError(uint32_t result)
{
    switch (result) {
    case kMMSysErrNoError:
        return;
    case kMMSysErrNoMem:
        throw std::bad_alloc();
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 32:
    case 33:
    case 34:
    case 35:
        NSLjudra2::ThrowAudioDriverRuntimeError();
    default: // 2, 3, 4, 6 and every unknown result
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
}

} // namespace

void RegisterMMEDrivers()
{
    if (gFamilyCount == 0) {
        // Created before the count rises: if this throws, the count is still 0 and the next call
        // tries again.
        gFamily = new CMMEDriverFamily();
    }
    ++gFamilyCount;
}

void UnregisterMMEDrivers()
{
    // Surplus calls at zero are ignored rather than wrapping the unsigned count.
    if (gFamilyCount > 0 && --gFamilyCount == 0) {
        delete gFamily;
        gFamily = nullptr;
    }
}

CMMESoundRegisteredSoundDriver::CMMESoundRegisteredSoundDriver(uint32_t deviceIndex, std::u16string deviceName,
                                                               std::u16string maker, std::u16string version)
    : fDeviceIndex(deviceIndex), fDeviceName(std::move(deviceName)), fMaker(std::move(maker)),
      fVersion(std::move(version))
{}

CABCOpenSoundDriver* CMMESoundRegisteredSoundDriver::OpenWithSettings(const CSoundDriverSettings& settings,
                                                                      MSoundRenderer* renderer, IHardwareGlue*)
{
    return new COpenMMESoundDriver(this, renderer, settings);
}

CABCOpenSoundDriver* CMMESoundRegisteredSoundDriver::Open(MSoundRenderer* renderer, IHardwareGlue*)
{
    return new COpenMMESoundDriver(this, renderer);
}

// The key contains the device index, so two devices of the same name stay distinct. Index 2, no
// maker, name "Speakers" and version "1.5" give "Trasko MME 2:  Speakers 1.5"; the double space
// comes from the empty maker.
CRegisteredSoundDriverInfo CMMESoundRegisteredSoundDriver::GetInfo()
{
    // Built in one pass, so that placeholders inside a device name stay as they are.
    std::u16string key =
        u"Trasko MME " + DecimalText(fDeviceIndex) + u": " + fMaker + u" " + fDeviceName + u" " + fVersion;
    return CRegisteredSoundDriverInfo{std::move(key), kFamilyMME, fDeviceName, fVersion, fMaker,
                                      true,           false,      false,       false};
}

// Open driver

COpenMMESoundDriver::COpenMMESoundDriver(CMMESoundRegisteredSoundDriver* driver, MSoundRenderer* renderer)
    : fRegisteredDriver(driver), fRenderer(renderer)
{
    // The destructor does not run when a constructor throws, so the catch closes whatever is open.
    // Start may have closed already; Close can be repeated.
    try {
        FindSupportedRates();
        // The supported rate nearest to 44100 Hz; the candidates rise from there.
        Start(fSupportedRates.front(), kDefaultFrames);
    } catch (...) {
        Close();
        throw;
    }
}

COpenMMESoundDriver::COpenMMESoundDriver(CMMESoundRegisteredSoundDriver* driver, MSoundRenderer* renderer,
                                         const CSoundDriverSettings& settings)
    : fRegisteredDriver(driver), fRenderer(renderer)
{
    try {
        FindSupportedRates();
        Start(settings.fSampleRate, settings.fBufferSize);
    } catch (...) {
        Close();
        throw;
    }
}

COpenMMESoundDriver::~COpenMMESoundDriver() { Close(); }

// Only queries the format and opens nothing. A device that is already allocated throws instead of
// answering false, since otherwise it would look as if the rate were unsupported.
bool COpenMMESoundDriver::CanPlayRate(uint32_t rate)
{
    const TWaveFormat format = StereoPCM16(rate);
    const uint32_t result = WaveOutOpen(nullptr, fRegisteredDriver->GetDeviceIndex(), &format, kWaveFormatQuery);
    if (result == kMMSysErrNoError) {
        return true;
    }
    if (result == kMMSysErrAllocated) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
    return false;
}

void COpenMMESoundDriver::FindSupportedRates()
{
    for (uint32_t rate : kCandidateRates) {
        if (CanPlayRate(rate)) {
            fSupportedRates.push_back(rate);
        }
    }
    if (fSupportedRates.empty()) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
}

// Opens the device, queues the first buffers and starts the service thread; on failure it closes
// everything and rethrows. The frame count is clamped, then rounded up to whole chunks for the
// queue depth: one frame more than two chunks gives a depth of 3. fBufferSize keeps the clamped
// count, not the rounded one.
void COpenMMESoundDriver::Start(uint32_t rate, uint32_t frames)
{
    fFormatChanged = true;
    frames = std::clamp(frames, kMinFrames, kMaxFrames);
    const uint32_t depth = (frames + kChunkFrames - 1) / kChunkFrames;
    try {
        const TWaveFormat format = StereoPCM16(rate);
        ThrowWaveOutError(WaveOutOpen(&fDevice, fRegisteredDriver->GetDeviceIndex(), &format, kWaveAllowSync));
        fHeaders = std::make_unique<TWaveHeader[]>(kHeaderCount);
        const size_t sampleCount = static_cast<size_t>(kHeaderCount) * frames * 2;
        fSampleMemory.reset(new int16_t[sampleCount]());
        for (uint32_t i = 0; i < kHeaderCount; ++i) {
            TWaveHeader& header = fHeaders[i];
            header.fData = reinterpret_cast<char*>(fSampleMemory.get() + static_cast<size_t>(i) * frames * 2);
            // In bytes, at 4 per stereo frame. Each buffer carries one chunk, whatever the buffer
            // size.
            header.fBufferLength = kChunkFrames * 4;
            header.fUser = i;
            ThrowWaveOutError(WaveOutPrepareHeader(fDevice, &header, sizeof(header)));
        }
        fNextHeader = 0;
        // Nothing sounds until the restart below, so playback begins with the full depth queued.
        ThrowWaveOutError(WaveOutPause(fDevice));
        // Must hold the largest request made of Render, which is depth * kChunkFrames frames.
        fLeft.reset(new float[kRenderFrames]());
        fRight.reset(new float[kRenderFrames]());
        fOutputBuffers = {fLeft.get(), fRight.get()};
        fInputBuffers.clear();
        // Prefill while paused, on the opening thread.
        fRenderer->Render(depth * kChunkFrames, fInputBuffers, fOutputBuffers, 0, 0, 0, 0);
        for (uint32_t c = 0; c < depth; ++c) {
            WriteChunk(c, fHeaders[c]);
        }
        ThrowWaveOutError(WaveOutRestart(fDevice));
        fSampleRate = rate;
        fQueueDepth = depth;
        fBufferSize = frames;
        // Close leaves the stop signal set; without this reset, a restarted thread would end at
        // once.
        fStop.Reset();
        // Set before the thread starts, because Refill does nothing while it is false. The thread
        // comes last, when all that it uses is ready.
        fRunning = true;
        fThread = std::make_unique<CThread>(static_cast<IThreadFunction*>(this), 'S', "MME service");
    } catch (...) {
        Close();
        throw;
    }
}

// Converts one chunk of the render buffers and queues it. The chunk counts from the start of the
// last render, while the header comes from the ring, so the two numbers are independent.
void COpenMMESoundDriver::WriteChunk(uint32_t chunk, TWaveHeader& header)
{
    const size_t offset = static_cast<size_t>(chunk) * kChunkFrames;
    FloatPairToInterleavedInt16(fLeft.get() + offset, fRight.get() + offset, reinterpret_cast<int16_t*>(header.fData),
                                kChunkFrames);
    // A done flag left from the last round would make CountQueued miss this buffer while it waits.
    header.fFlags = header.fFlags.load() & ~kWaveHeaderDone;
    ThrowWaveOutError(WaveOutWrite(fDevice, &header, sizeof(header)));
    // Moves on only after a successful write.
    ++fNextHeader;
}

uint32_t COpenMMESoundDriver::CountQueued() const
{
    uint32_t queued = 0;
    for (uint32_t i = 0; i < kHeaderCount; ++i) {
        const uint32_t flags = fHeaders[i].fFlags.load();
        if ((flags & kWaveHeaderInQueue) && !(flags & kWaveHeaderDone)) {
            ++queued;
        }
    }
    return queued;
}

// Tops the queue up to the wanted depth: with depth 4 and one buffer queued, it renders three
// chunks in one call and writes them to the next three headers. It counts again afterwards, since
// buffers may have finished meanwhile.
bool COpenMMESoundDriver::Refill()
{
    if (!fRunning.load() || fFailed.load()) {
        return false;
    }
    bool wrote = false;
    try {
        const uint32_t depth = fQueueDepth.load();
        uint32_t queued = CountQueued();
        uint32_t written = 0;
        // The second condition bounds the loop when the device finishes buffers as fast as they
        // come: at depth 4, no new pass starts once 8 are written.
        while (queued < depth && written < 2 * depth) {
            const uint32_t n = depth - queued;
            fRenderer->Render(n * kChunkFrames, fInputBuffers, fOutputBuffers, 0, 0, 0, 0);
            written += n;
            for (uint32_t c = 0; c < n; ++c) {
                WriteChunk(c, fHeaders[fNextHeader % kHeaderCount]);
                wrote = true;
            }
            queued = CountQueued();
        }
    } catch (...) {
        // Only flagged, as this runs on the service thread; later calls return at once, and Idle
        // reports it.
        fFailed = true;
    }
    return wrote;
}

// Polls every millisecond; takes no lock, so that the host's thread never holds it up.
void COpenMMESoundDriver::Run()
{
    while (!fStop.IsStopped()) {
        Refill();
        fStop.WaitFor(1);
    }
}

// Can be called in any state and more than once. The thread goes first, so that nobody writes to
// the device during the reset, and the sample memory is freed only after the device is closed.
void COpenMMESoundDriver::Close() noexcept
{
    if (fThread) {
        fStop.Stop();
        fThread.reset(); // joins: the service loop never blocks without a bound
    }
    fRunning = false;
    if (fDevice != nullptr) {
        WaveOutReset(fDevice);
        // Reset returns every buffer; the wait is bounded all the same.
        for (int tries = 0; tries < 100 && CountQueued() > 0; ++tries) {
            SleepMilliseconds(20);
        }
        for (uint32_t i = 0; i < kHeaderCount; ++i) {
            WaveOutUnprepareHeader(fDevice, &fHeaders[i], sizeof(TWaveHeader));
        }
        WaveOutClose(fDevice);
        fDevice = nullptr;
    }
    fHeaders.reset();
    fSampleMemory.reset();
    fInputBuffers.clear();
    fOutputBuffers.clear();
    fLeft.reset();
    fRight.reset();
}

CSoundDriverSettings COpenMMESoundDriver::GetSettings()
{
    // No inputs and a single output pair, enabled.
    return CSoundDriverSettings(fSampleRate, fBufferSize.load(), {}, {true}, 0, false, {});
}

// At an unchanged rate the device keeps playing and only the queue depth changes; a smaller depth
// takes effect as the queue drains. Another rate needs a full close and start.
void COpenMMESoundDriver::SetSettings(const CSoundDriverSettings& settings)
{
    fFormatChanged = true;
    const uint32_t frames = std::clamp(settings.fBufferSize, kMinFrames, kMaxFrames);
    if (settings.fSampleRate == fSampleRate) {
        // The service thread picks the new depth up at its next poll.
        fQueueDepth = (frames + kChunkFrames - 1) / kChunkFrames;
        fBufferSize = frames;
        return;
    }
    const uint32_t oldRate = fSampleRate;
    const uint32_t oldFrames = fBufferSize.load();
    Close();
    try {
        Start(settings.fSampleRate, frames);
    } catch (...) {
        // The change is dropped: back to what played before.
        Close();
        // If this fails too, the exception reaches the caller and the driver stays closed.
        Start(oldRate, oldFrames);
    }
}

// Reads and clears, so several changes between two calls are reported once.
bool COpenMMESoundDriver::TakeFormatChanged()
{
    const bool changed = fFormatChanged;
    fFormatChanged = false;
    return changed;
}

COpenSoundDriverInfo COpenMMESoundDriver::GetInfo()
{
    COpenSoundDriverInfo info;
    info.fSampleRates = fSupportedRates;
    info.fOutputNames = {u"Left", u"Right"};
    info.fBufferSizes.clear();
    for (uint32_t size = 1024; size <= kMaxFrames; size += kChunkFrames) {
        info.fBufferSizes.push_back(size);
    }
    info.fClockSources = {u"Internal"};
    return info;
}

// Length of the buffer in microseconds, rounded down: 1024 frames at 44100 Hz give 23219. The
// product is formed in 64 bits because 32 would overflow from 4295 frames on. A rate of 0 answers
// 0 instead of dividing.
uint64_t COpenMMESoundDriver::GetOutputLatency()
{
    const CSoundDriverSettings settings = GetSettings();
    return settings.fSampleRate == 0 ? 0 : static_cast<uint64_t>(settings.fBufferSize) * 1000000 / settings.fSampleRate;
}

// Brings a failure of the service thread to the calling thread as an exception; the flag is not
// cleared, so further calls throw again.
void COpenMMESoundDriver::Idle()
{
    if (fFailed.load()) {
        NSLjudra2::ThrowAudioDriverNotReady();
    }
}

} // namespace NSTrasko
