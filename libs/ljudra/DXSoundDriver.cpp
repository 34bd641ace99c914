/*
 * Offers DirectSound output devices as registered drivers and plays the host's audio through them.
 * Registration enumerates the devices, drops the unsuitable ones and adds one registered driver
 * for each that remains; opening one probes its sample rates and starts a looping ring buffer.
 * From then on a service thread follows the play cursor, asks the renderer for float audio,
 * converts it to 16-bit stereo and copies it into the ring. The host's thread and the service
 * thread share atomic counters, sizes and a failure flag. The stream must be stopped before its
 * buffers are released or a new rate is started.
 */
#include "libs/ljudra/DXSoundDriver.h"

#include "libs/ljudra/LjudraFailure.h"
#include "libs/ljudra/LjudraImpl.h"
#include "libs/ljudra/SampleConversion.h"
#include "libs/ljudra/SoundDriverRegistry.h"
#include "base/TextConversion.h"
#include "base/TextFormatting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace NSTrasko {

using namespace NSWinAudio;

namespace {

constexpr uint32_t kCandidateRates[] = {44100, 48000, 88200, 96000, 192000};
// A frame is two 16-bit samples, 4 bytes, so the ring takes 16384 * 4 = 65536 bytes.
constexpr uint32_t kRingBytes = COpenDirectSoundDriver::kRingFrames * 4;

// Interleaved 16-bit stereo PCM, 4 bytes a frame: at 44100 Hz this gives 176400 bytes per second.
// The 4 here, the byte offsets in WriteBlock and the division in DirectSoundPlayFrame must agree.
TWaveFormat FamilyFormat(uint32_t rate) { return TWaveFormat{kWaveFormatPCM, 2, rate, rate * 4, 4, 16, 0}; }

std::u16string Hex(uint32_t value, int digits)
{
    // Room for the eight digits and the NUL that the callers here ask for; snprintf cuts off
    // anything longer.
    char text[16];
    std::snprintf(text, sizeof(text), "%0*x", digits, value);
    return NSTextPackage::ASCIIToUnicode(text, u'?');
}

// Holds its own copies of the GUID and the texts, so an entry stays usable after the callback has
// returned. fHasGuid is false for the default device, which DirectSound announces with a null
// GUID.
struct TDirectSoundDeviceEntry
{
    bool fHasGuid;
    TGuid fGuid;
    std::u16string fDescription;
    std::u16string fModule;
};

int DirectSoundEnumerateCallback(const TGuid* guid, const char16_t* description, const char16_t* module, void* context)
{
    auto* list = static_cast<std::vector<TDirectSoundDeviceEntry>*>(context);
    // A device list is short; a runaway enumeration is cut off.
    if (list->size() < 256) {
        list->push_back(TDirectSoundDeviceEntry{guid != nullptr, guid != nullptr ? *guid : TGuid{},
                                                description != nullptr ? description : u"",
                                                module != nullptr ? module : u""});
    }
    // A nonzero result asks DirectSound to go on. Once the list is full, further devices are still
    // announced but no longer stored.
    return 1;
}

class CDirectSoundDriverFamily
{
public:
    CDirectSoundDriverFamily()
    {
        // Errors end here: a system where enumeration fails gets no drivers of this family, and
        // registration still returns normally. Teardown withdraws whatever had been registered
        // before the error.
        NSLjudra2::CLjudraCallScope scope;
        try {
            Start();
        } catch (...) {
            Teardown();
        }
    }

    ~CDirectSoundDriverFamily() { Teardown(); }

private:
    void Start()
    {
        fLibrary = LoadDirectSoundLibrary();
        // Without the library there is nothing to register, and Teardown later sees the null
        // pointer and does nothing.
        if (fLibrary == nullptr) {
            return;
        }
        if (fLibrary->fCreate == nullptr || fLibrary->fEnumerate == nullptr || fLibrary->fCaptureCreate == nullptr) {
            ThrowPlain();
        }
        std::vector<TDirectSoundDeviceEntry> entries;
        // The devices are collected first and opened afterwards, so no DirectSound object is
        // created from within the enumeration callback.
        ThrowDirectSoundError(fLibrary->fEnumerate(&DirectSoundEnumerateCallback, &entries));
        for (const TDirectSoundDeviceEntry& entry : entries) {
            // Each device gets its own try block, so one that throws is skipped and the ones after
            // it are still registered.
            try {
                TDSCaps caps{};
                if (!GetCaps(entry.fHasGuid ? &entry.fGuid : nullptr, &caps) ||
                    !IsUsableDirectSoundDevice(caps.fFlags)) {
                    continue;
                }
                const std::u16string name = CleanDirectSoundName(entry.fDescription);
                // A description such as "DirectSound ()" cleans down to nothing, and a driver
                // without a name is not offered.
                if (name.empty()) {
                    continue;
                }
                fUser.Registry().RegisterDriver(
                    std::make_unique<CDirectSoundRegisteredSoundDriver>(entry.fHasGuid ? &entry.fGuid : nullptr, name));
            } catch (...) {}
        }
    }

    // Opens the device briefly just to read its capabilities. A device that can't be created gives
    // false and is skipped quietly, while a failing capability query throws, but only after the
    // object is released.
    bool GetCaps(const TGuid* guid, TDSCaps* caps)
    {
        std::memset(caps, 0, sizeof(TDSCaps));
        IDirectSound* object = nullptr;
        if (fLibrary->fCreate(guid, &object, nullptr) != kDSOk || object == nullptr) {
            return false;
        }
        caps->fSize = sizeof(TDSCaps);
        const int32_t result = object->GetCaps(caps);
        object->Release();
        ThrowDirectSoundError(result);
        return true;
    }

    void Teardown() noexcept
    {
        // The library pointer doubles as the mark that there may be something to unregister.
        // Clearing it makes a second call harmless, which matters because the destructor calls
        // Teardown too.
        if (fLibrary != nullptr) {
            try {
                fUser.Registry().UnregisterFamily(kFamilyDX);
            } catch (...) {}
            fLibrary = nullptr;
        }
    }

    [[noreturn]] static void ThrowPlain() { throw std::runtime_error(""); }

    CSoundDriverRegistryUser fUser;
    const TDirectSoundLibrary* fLibrary{nullptr};
};

uint32_t gRegistrations = 0;
CDirectSoundDriverFamily* gFamily = nullptr;

} // namespace

void RegisterDirectSoundDrivers()
{
    // Calls are counted: the first one builds the family and later ones only add to the count. The
    // count rises after the construction, so an allocation that throws leaves it at zero.
    if (gRegistrations == 0) {
        gFamily = new CDirectSoundDriverFamily();
    }
    ++gRegistrations;
}

void UnregisterDirectSoundDrivers()
{
    // The last matching call deletes the family, which withdraws its drivers. A call without an
    // earlier registration is ignored, so the unsigned count can't wrap below zero.
    if (gRegistrations > 0 && --gRegistrations == 0) {
        delete gFamily;
        gFamily = nullptr;
    }
}

// Builds the text that identifies a device in the registry and in stored driver specs, so a
// changed format would stop stored keys from matching. With fData1 = 1, fData2 = 2, fData3 = 3 and
// fData4 = 01 to 08, the four groups are 00000001, 00020003, 01020304 and 05060708.
std::u16string MakeDirectSoundDriverKey(const TGuid* guid)
{
    if (guid == nullptr) {
        return u"Trasko Default DirectSound Sound Output Driver";
    }
    auto bytes = [&](int from) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Puts the first byte in the highest place, so the digits appear in the order of the
            // bytes in memory.
            value = value << 8 | guid->fData4[from + i];
        }
        return Hex(value, 8);
    };
    return NSTextPackage::ReplaceParameters(
        u"Trasko DirectSound ^0-^1-^2-^3",
        {Hex(guid->fData1, 8), Hex(static_cast<uint32_t>(guid->fData2) << 16 | guid->fData3, 8), bytes(0), bytes(4)});
}

std::u16string CleanDirectSoundName(const std::u16string& description)
{
    std::u16string name = description;
    // At most one of the two prefixes is taken off, as the second is tried only when the first is
    // absent.
    if (!NSTextPackage::RemovePrefix(name, u"DirectSound ")) {
        NSTextPackage::RemovePrefix(name, u"DirectX ");
    }
    // A description that is nothing but the prefix is shown unchanged rather than as an empty
    // name.
    if (name.empty()) {
        return description;
    }
    // Works on a copy because both brackets must be there: "DirectSound (Speakers)" becomes
    // "Speakers", while "DirectSound (Speakers" has already lost its bracket in the copy and so
    // returns the untouched "(Speakers".
    std::u16string inner = name;
    if (NSTextPackage::RemovePrefix(inner, u"(") && NSTextPackage::RemoveSuffix(inner, u")")) {
        return inner;
    }
    return name;
}

bool IsUsableDirectSoundDevice(uint32_t flags)
{
    // The open driver writes 16-bit stereo only, so the device must offer both. Emulated devices,
    // which have no DirectSound driver of their own, are left out.
    return (flags & kDSCapsPrimary16Bit) != 0 && (flags & kDSCapsPrimaryStereo) != 0 &&
           (flags & kDSCapsEmulDriver) == 0;
}

void ThrowDirectSoundError(int32_t result)
{
    // Compared as unsigned because the codes with the top bit set are negative as int32_t. The
    // cases have no break: they rely on the Throw functions not returning.
    switch (static_cast<uint32_t>(result)) {
    case 0:
        return;
    case 0x80004001:
    case 0x80070057:
    case 0x88780046:
    case 0x887800AA:
        NSLjudra2::ThrowInvalidArgument();
    case 0x80004005:
    case 0x80040110:
    case 0x88780032:
    case 0x88780082:
        NSLjudra2::ThrowAudioDriverRuntimeError();
    case 0x8007000E:
        throw std::bad_alloc();
    case 0x88780096:
        NSLjudra2::ThrowAudioDriverNotReady();
    default:
        // Any unlisted nonzero result ends here, positive ones included, so a call that may answer
        // with another success code must not be passed through this function.
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
}

uint32_t DirectSoundPlayFrame(uint32_t playCursorBytes)
{
    // Rounds down to a whole frame: byte 65532 is frame 16383. A cursor at or past the end, such
    // as byte 65536, counts as frame 0, so the result is always a valid ring index.
    const uint32_t frame = playCursorBytes / 4;
    return frame >= COpenDirectSoundDriver::kRingFrames ? 0 : frame;
}

uint32_t DirectSoundServiceBlock(uint32_t framesWritten, uint32_t framesPlayed, uint32_t bufferSize,
                                 uint32_t minimumBlock)
{
    // The counters run on and wrap at 32 bits. Subtracting them unsigned and then reading the
    // result as signed keeps the distance right across the wrap, as long as it stays below 2^31.
    int32_t lead = static_cast<int32_t>(framesWritten - framesPlayed);
    if (lead < 0) {
        lead = 0; // the play cursor overtook the written audio
    }
    // Written 5000, played 1000 and a size of 4096 give a lead of 4000 and room for 96 frames,
    // which rounds down to a block of 64. After a cut from 4096 to 1024 the room can be negative;
    // nothing is written then until playback has used up the surplus.
    const int64_t room = static_cast<int64_t>(bufferSize) - lead;
    const uint32_t block = room < 0 ? 0 : static_cast<uint32_t>(room) / 64 * 64;
    return block < minimumBlock ? 0 : block;
}

// Registered driver

CDirectSoundRegisteredSoundDriver::CDirectSoundRegisteredSoundDriver(const TGuid* guid, std::u16string deviceName)
    : fHasGuid(guid != nullptr), fDeviceName(std::move(deviceName))
{
    if (guid != nullptr) {
        fGuid = *guid;
    }
}

CABCOpenSoundDriver* CDirectSoundRegisteredSoundDriver::OpenWithSettings(const CSoundDriverSettings& settings,
                                                                         MSoundRenderer* renderer, IHardwareGlue*)
{
    // The open driver keeps this object as a plain pointer and asks it for the GUID at every
    // start, so the registered driver has to outlive it. The settings are only read during
    // construction.
    return new COpenDirectSoundDriver(this, renderer, &settings);
}

CABCOpenSoundDriver* CDirectSoundRegisteredSoundDriver::Open(MSoundRenderer* renderer, IHardwareGlue*)
{
    return new COpenDirectSoundDriver(this, renderer, nullptr);
}

CRegisteredSoundDriverInfo CDirectSoundRegisteredSoundDriver::GetInfo()
{
    return CRegisteredSoundDriverInfo{
        MakeDirectSoundDriverKey(GetGuid()), kFamilyDX, fDeviceName, u"", u"", true, false, false, false};
}

// Open driver

COpenDirectSoundDriver::COpenDirectSoundDriver(CDirectSoundRegisteredSoundDriver* driver, MSoundRenderer* renderer,
                                               const CSoundDriverSettings* settings)
    : fRegisteredDriver(driver), fRenderer(renderer), fLibrary(LoadDirectSoundLibrary()),
      fStaging(new int16_t[kRingFrames * 2]())
{
    try {
        if (fLibrary == nullptr || fLibrary->fCreate == nullptr) {
            NSLjudra2::ThrowAudioDriverOpenFailure();
        }
        FindSupportedRates();
        if (settings != nullptr) {
            Start(settings->fSampleRate, settings->fBufferSize);
        } else {
            // The lowest supported rate is the one nearest to 44100 Hz.
            Start(fSupportedRates.front(), kDefaultFrames);
        }
    } catch (...) {
        // The destructor doesn't run when a constructor throws, so the DirectSound objects, held
        // as raw pointers, have to be released here.
        Close();
        throw;
    }
}

COpenDirectSoundDriver::~COpenDirectSoundDriver() { Close(); }

void COpenDirectSoundDriver::FindSupportedRates()
{
    std::vector<uint32_t> rates = ProbeRates();
    if (rates.empty()) {
        NSLjudra2::ThrowAudioDriverOpenFailure();
    }
    fSupportedRates = std::move(rates);
}

// Finds the usable rates by setting each one on a temporary primary buffer and reading it back.
// The objects made here are released before the function returns, and Start creates its own.
std::vector<uint32_t> COpenDirectSoundDriver::ProbeRates()
{
    NSLjudra2::CLjudraCallScope scope;
    std::vector<uint32_t> kept;
    IDirectSound* object = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    // Buffer first, then the device that made it. Clearing the pointers lets the same code run
    // from the normal path and from both handlers.
    auto release = [&] {
        if (primary != nullptr) {
            primary->Release();
            primary = nullptr;
        }
        if (object != nullptr) {
            object->Release();
            object = nullptr;
        }
    };
    try {
        ThrowDirectSoundError(fLibrary->fCreate(fRegisteredDriver->GetGuid(), &object, nullptr));
        if (object == nullptr) {
            NSLjudra2::ThrowInvalidArgument();
        }
        // DirectSound lets a program change the primary buffer's format only at priority level or
        // above, so this comes before the SetFormat calls.
        ThrowDirectSoundError(object->SetCooperativeLevel(NSLjudra2::GetHostWindow(), kDSSCLPriority));
        TDSCaps caps{};
        caps.fSize = sizeof(TDSCaps);
        ThrowDirectSoundError(object->GetCaps(&caps));
        std::vector<uint32_t> candidates;
        for (uint32_t rate : kCandidateRates) {
            // The reported limits narrow the list only for a device with a continuous rate range.
            // For the others every candidate goes on to be tried.
            if ((caps.fFlags & kDSCapsContinuousRate) == 0 ||
                (caps.fMinSecondaryRate <= rate && rate <= caps.fMaxSecondaryRate)) {
                candidates.push_back(rate);
            }
        }
        // DirectSound wants a size of zero and no format when a primary buffer is created; the
        // format is set afterwards.
        TDSBufferDesc desc{sizeof(TDSBufferDesc), kDSBCapsPrimaryBuffer | kDSBCapsGetCurrentPosition2, 0, 0, nullptr};
        ThrowDirectSoundError(object->CreateSoundBuffer(&desc, &primary, nullptr));
        for (uint32_t rate : candidates) {
            const TWaveFormat format = FamilyFormat(rate);
            if (primary->SetFormat(&format) != kDSOk) {
                continue;
            }
            TWaveFormat back{};
            uint32_t written = 0;
            // A device may accept a rate and still run at another one, so a rate counts only if
            // the buffer reports it back.
            if (primary->GetFormat(&back, 18, &written) == kDSOk && back.fSamplesPerSec == rate) {
                kept.push_back(rate);
            }
        }
        release();
    } catch (const std::exception& caught) {
        release();
        // A driver runtime error ends the probe but keeps the rates found so far. If there are
        // none, FindSupportedRates turns the empty list into an open failure.
        if (!NSLjudra2::IsAudioDriverRuntimeError(caught)) {
            throw;
        }
    } catch (...) {
        release();
        throw;
    }
    return kept;
}

void COpenDirectSoundDriver::Start(uint32_t rate, uint32_t frames)
{
    fFormatChanged = true;
    // Checked before anything is touched, so an unsupported rate throws with the existing objects
    // as they were.
    if (std::find(fSupportedRates.begin(), fSupportedRates.end(), rate) == fSupportedRates.end()) {
        NSLjudra2::ThrowInvalidArgument();
    }
    frames = std::clamp(frames, kMinFrames, kMaxFrames);
    try {
        // Stop leaves the device object in place, so a restart finds the old one here and replaces
        // it.
        if (fDevice != nullptr) {
            fDevice->Release();
            fDevice = nullptr;
        }
        ThrowDirectSoundError(fLibrary->fCreate(fRegisteredDriver->GetGuid(), &fDevice, nullptr));
        if (fDevice == nullptr) {
            NSLjudra2::ThrowInvalidArgument();
        }
        ThrowDirectSoundError(fDevice->SetCooperativeLevel(NSLjudra2::GetHostWindow(), kDSSCLPriority));
        TDSBufferDesc primaryDesc{sizeof(TDSBufferDesc), kDSBCapsPrimaryBuffer | kDSBCapsGetCurrentPosition2, 0, 0,
                                  nullptr};
        ThrowDirectSoundError(fDevice->CreateSoundBuffer(&primaryDesc, &fPrimary, nullptr));
        TWaveFormat format = FamilyFormat(rate);
        ThrowDirectSoundError(fPrimary->SetFormat(&format));
        TWaveFormat back{};
        uint32_t written = 0;
        uint32_t deviceRate = rate;
        // The secondary buffer follows what the primary reports, and the reported rate is the one
        // published in fSampleRate. When the query fails, the requested format stands.
        if (fPrimary->GetFormat(&back, 18, &written) == kDSOk) {
            format = back;
            deviceRate = back.fSamplesPerSec;
        }
        TDSBufferDesc desc{sizeof(TDSBufferDesc), kDSBCapsGetCurrentPosition2 | kDSBCapsGlobalFocus | kDSBCapsStatic,
                           kRingBytes, 0, &format};
        int32_t result = fDevice->CreateSoundBuffer(&desc, &fSecondary, nullptr);
        // Some devices refuse the global focus flag, which keeps the sound audible while another
        // window is in front. A second try without it is better than no sound.
        if (result == kDSErrInvalidParam) {
            desc.fFlags &= ~kDSBCapsGlobalFocus;
            result = fDevice->CreateSoundBuffer(&desc, &fSecondary, nullptr);
        }
        ThrowDirectSoundError(result);
        // Sized for the whole ring, the most that WriteBlock ever asks for. fOutputBuffers holds
        // bare pointers into these arrays, so they must be replaced and released together.
        fLeft.reset(new float[kRingFrames]());
        fRight.reset(new float[kRingFrames]());
        fOutputBuffers = {fLeft.get(), fRight.get()};
        fInputBuffers.clear();
        fLastPlayFrame = 0;
        fFramesWritten = 0;
        fFramesPlayed = 0;
        fBufferLost = false;
        // Must come before Play: a new buffer's contents are undefined and would be heard until
        // the first blocks are written.
        ClearBuffer();
        ThrowDirectSoundError(fSecondary->Play(0, 0, kDSBPlayLooping));
        fSampleRate = deviceRate;
        fBufferSize = frames;
        // Keeps the thread from writing tiny pieces. At the largest size 8192 / 256 is only 32, so
        // the floor of 64 decides.
        fMinimumBlock = std::max<uint32_t>(64, frames / 256);
        // An earlier Stop leaves the signal set, and a new thread would then leave its loop at
        // once.
        fStop.Reset();
        // Started last, since Run may call Service immediately and needs the buffers, counters and
        // sizes in place.
        fThread = std::make_unique<CThread>(static_cast<IThreadFunction*>(this), 'S', "DirectSound service");
    } catch (...) {
        Stop();
        throw;
    }
}

// Polls every millisecond; takes no lock, so that the host's thread never holds it up.
void COpenDirectSoundDriver::Run()
{
    NSLjudra2::CLjudraCallScope scope;
    while (!fStop.IsStopped()) {
        try {
            Service();
        } catch (...) {}
        // Waits on the stop signal rather than sleeping, so the pause and the request to end are
        // handled in one place.
        fStop.WaitFor(1);
    }
}

uint32_t COpenDirectSoundDriver::GetPlayFrame()
{
    uint32_t play = 0, write = 0;
    ThrowDirectSoundError(fSecondary->GetCurrentPosition(&play, &write));
    return DirectSoundPlayFrame(play);
}

bool COpenDirectSoundDriver::Service()
{
    if (fFailed.load()) {
        return false;
    }
    try {
        const uint32_t p = GetPlayFrame();
        // The cursor runs in a circle, so a smaller value means that it passed the end: from 16000
        // to 200 gives -15800 + 16384 = 584 frames. This counts right only when less than one full
        // ring has played since the last poll.
        int32_t advance = static_cast<int32_t>(p) - static_cast<int32_t>(fLastPlayFrame);
        if (advance < 0) {
            advance += kRingFrames;
        }
        // While the stream runs only this thread changes the count, so a separate load and store
        // are enough. It is atomic for the sake of readers on other threads.
        fFramesPlayed = fFramesPlayed.load() + static_cast<uint32_t>(advance);
        fLastPlayFrame = p;
        const uint32_t written = fFramesWritten.load();
        const uint32_t block =
            DirectSoundServiceBlock(written, fFramesPlayed.load(), fBufferSize.load(), fMinimumBlock.load());
        if (block == 0) {
            return false;
        }
        // The mask replaces a remainder and needs a ring length that is a power of two: a count of
        // 16448 lands on frame 64.
        WriteBlock(written & (kRingFrames - 1), block);
        return true;
    } catch (...) {
        // Exceptions can't reach the host from this thread, so the failure is kept as a flag.
        // Later polls return at once, and Idle raises the error on the host's thread.
        fFailed = true;
        return false;
    }
}

void COpenDirectSoundDriver::WriteBlock(uint32_t position, uint32_t frames)
{
    // The float and staging arrays hold one ring of frames, so a larger block would run past their
    // ends.
    const uint32_t n = std::min(frames, kRingFrames);
    // The block counts as written however this ends, but the count is published only once the
    // block is in the ring, so that other threads never see a count ahead of the audio.
    struct TPublish
    {
        std::atomic<uint32_t>& fWritten;
        uint32_t fFrames;
        ~TPublish() { fWritten.store(fWritten.load() + fFrames); }
    } publish{fFramesWritten, n};
    // The renderer is called even while the buffer is lost, so the host's audio keeps moving in
    // step with the count. This family has no times or positions to pass and gives zeros.
    fRenderer->Render(n, fInputBuffers, fOutputBuffers, 0, 0, 0, 0);
    FloatPairToInterleavedInt16(fLeft.get(), fRight.get(), fStaging.get(), n);
    if (fBufferLost) {
        if (fSecondary->Restore() != kDSOk) {
            return; // the block is dropped
        }
        fBufferLost = false;
    }
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // The lock comes back in two parts when the block crosses the end of the ring. At frame 16320
    // with 128 frames, the first part is the last 256 bytes and the second is 256 bytes at the
    // start.
    int32_t result = fSecondary->Lock(position * 4, n * 4, &first, &firstBytes, &second, &secondBytes, 0);
    if (result == kDSErrBufferLost) {
        if (fSecondary->Restore() != kDSOk) {
            // Remembered so that the next block tries Restore before it locks. Until one succeeds,
            // blocks are dropped without setting fFailed.
            fBufferLost = true;
            return;
        }
        result = fSecondary->Lock(position * 4, n * 4, &first, &firstBytes, &second, &secondBytes, 0);
    }
    ThrowDirectSoundError(result);
    // The regions never hold more than the block: the layer is outside code.
    firstBytes = std::min(firstBytes, n * 4);
    secondBytes = std::min(secondBytes, n * 4 - firstBytes);
    if (first != nullptr && firstBytes >= 4) {
        std::memcpy(first, fStaging.get(), firstBytes / 4 * 4);
    }
    if (second != nullptr && secondBytes >= 4) {
        // Continues in the staging audio where the first part ended; the byte cast is needed
        // because firstBytes counts bytes, not samples.
        std::memcpy(second, reinterpret_cast<uint8_t*>(fStaging.get()) + firstBytes, secondBytes / 4 * 4);
    }
    ThrowDirectSoundError(fSecondary->Unlock(first, firstBytes, second, secondBytes));
}

void COpenDirectSoundDriver::ClearBuffer()
{
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    int32_t result = fSecondary->Lock(0, kRingBytes, &first, &firstBytes, &second, &secondBytes, 0);
    if (result == kDSErrBufferLost) {
        // Unlike in WriteBlock, a failed Restore throws here, so Start fails instead of playing a
        // buffer that couldn't be cleared.
        ThrowDirectSoundError(fSecondary->Restore());
        result = fSecondary->Lock(0, kRingBytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    ThrowDirectSoundError(result);
    firstBytes = std::min(firstBytes, kRingBytes);
    secondBytes = std::min(secondBytes, kRingBytes - firstBytes);
    if (first != nullptr && firstBytes >= 4) {
        std::memset(first, 0, firstBytes);
    }
    if (second != nullptr && secondBytes >= 4) {
        std::memset(second, 0, secondBytes);
    }
    ThrowDirectSoundError(fSecondary->Unlock(first, firstBytes, second, secondBytes));
}

void COpenDirectSoundDriver::Stop() noexcept
{
    // The thread goes first, because Service uses the buffers and arrays released below. Each step
    // checks for null, so Stop also works after a start that got only halfway and may be called
    // twice.
    if (fThread) {
        fStop.Stop();
        fThread.reset(); // joins: a poll never blocks
    }
    if (fSecondary != nullptr) {
        fSecondary->Stop();
        fSecondary->Release();
        fSecondary = nullptr;
    }
    if (fPrimary != nullptr) {
        fPrimary->Release();
        fPrimary = nullptr;
    }
    fOutputBuffers.clear();
    fInputBuffers.clear();
    // fStaging is kept: only the constructor allocates it, and a restart uses it again.
    fLeft.reset();
    fRight.reset();
}

void COpenDirectSoundDriver::Close() noexcept
{
    Stop();
    if (fDevice != nullptr) {
        fDevice->Release();
        fDevice = nullptr;
    }
}

CSoundDriverSettings COpenDirectSoundDriver::GetSettings()
{
    return CSoundDriverSettings(fSampleRate, fBufferSize.load(), {}, {true}, 0, false, {});
}

void COpenDirectSoundDriver::SetSettings(const CSoundDriverSettings& settings)
{
    fFormatChanged = true;
    if (settings.fSampleRate == fSampleRate) {
        // The service thread picks the new size up at its next poll.
        const uint32_t frames = std::clamp(settings.fBufferSize, kMinFrames, kMaxFrames);
        // With the rate unchanged, nothing is stopped: two atomic stores are enough, and the sound
        // goes on without a gap.
        fBufferSize = frames;
        fMinimumBlock = std::max<uint32_t>(64, frames / 256);
        return;
    }
    // Read before Stop and Start, as they are needed to go back if the new rate is refused.
    const uint32_t oldRate = fSampleRate;
    const uint32_t oldFrames = fBufferSize.load();
    Stop();
    try {
        Start(settings.fSampleRate, settings.fBufferSize);
    } catch (...) {
        // The change is dropped: back to what played before.
        Stop();
        // If the old settings start again, the call returns normally and GetSettings shows the old
        // values. Only when that fails too does the caller get an exception, and the stream stays
        // stopped.
        try {
            Start(oldRate, oldFrames);
        } catch (...) {
            Stop();
            throw;
        }
    }
}

// Reads and clears in one step, so a change flagged at the same moment is reported now or next
// time, but not lost.
bool COpenDirectSoundDriver::TakeFormatChanged() { return fFormatChanged.exchange(false); }

COpenSoundDriverInfo COpenDirectSoundDriver::GetInfo()
{
    COpenSoundDriverInfo info;
    info.fSampleRates = fSupportedRates;
    info.fOutputNames = {u"Left", u"Right"};
    info.fBufferSizes.clear();
    // Gives 125 sizes, from kMinFrames to kMaxFrames. The step of 64 matches the unit that
    // DirectSoundServiceBlock rounds to.
    for (uint32_t size = 256; size <= 8192; size += 64) {
        info.fBufferSizes.push_back(size);
    }
    info.fClockSources = {u"Internal"};
    return info;
}

uint64_t COpenDirectSoundDriver::GetOutputLatency()
{
    const CSoundDriverSettings settings = GetSettings();
    // The latency is one buffer size in microseconds: 4096 frames at 44100 Hz give 92879. The
    // product needs 64 bits, as 8192 * 1000000 no longer fits in 32. A rate of zero gives zero
    // instead of a division by zero.
    return settings.fSampleRate == 0
               ? 0
               : static_cast<uint64_t>(static_cast<int64_t>(settings.fBufferSize) * 1000000 / settings.fSampleRate);
}

void COpenDirectSoundDriver::Idle()
{
    if (fFailed.load()) {
        NSLjudra2::ThrowAudioDriverNotReady();
    }
}

} // namespace NSTrasko
