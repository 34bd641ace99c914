/*
 * Plays looping ring buffers on output devices behind a DirectSound-like interface. BuiltinCreate
 * turns a GUID into a device index, CDirectSound hands that index to the buffers it makes, and
 * Play on a secondary buffer opens the stream whose pulls read the ring and advance the play
 * cursor. Writers fill a plain copy between Lock and Unlock, so new sound reaches the ring only at
 * Unlock. Objects keep no reference count: one Release deletes them. gLock guards the library
 * choice and the set of live secondary buffers, while the ring, play cursor and lost flag are
 * atomics shared with the pulls.
 */
#include "platform/winaudio/DirectSound.h"

#include "platform/winaudio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace NSWinAudio {

namespace {

// Largest secondary ring: 1048576 bytes are 262144 frames of 4 bytes, about 5.9 seconds at 44100
// Hz.
constexpr uint32_t kMaxRingBytes = 1 << 20;
// Frames requested per pull when a stream is opened; GetCurrentPosition also uses it as the
// distance from play to write cursor.
constexpr uint32_t kPullFrames = 256;

std::mutex gLock;
const TDirectSoundLibrary* gLibrary = nullptr;
// Kept apart from gLibrary because a null gLibrary is a valid replacement, meaning no library at
// all.
bool gLibraryReplaced = false;
// Atomic because Restore reads it without taking gLock.
std::atomic<bool> gRestoreFails{false};

class CSecondaryBuffer;
// Callers hold gLock around every use, since buffers enter, leave and are walked from different
// calls.
std::set<CSecondaryBuffer*>& LiveBuffers()
{
    static std::set<CSecondaryBuffer*> buffers;
    return buffers;
}

// A stable GUID per listed device, made from its name and position.
TGuid DeviceGuid(const std::u16string& name, uint32_t index)
{
    // Only this half is seeded with the index. Each step below is reversible for a given
    // character, so two devices with the same name at different positions still end with different
    // values here, and all 64 bits go into the GUID. The GUID therefore changes when a device
    // moves in the list.
    uint64_t a = 0xcbf29ce484222325ULL ^ index;
    uint64_t b = 0x84222325cbf29ce4ULL;
    for (char16_t c : name) {
        a = (a ^ c) * 0x100000001b3ULL;
        b = (b ^ (c + 0x9E37u)) * 0x100000001b3ULL;
    }
    TGuid guid{};
    guid.fData1 = static_cast<uint32_t>(a >> 32);
    guid.fData2 = static_cast<uint16_t>(a >> 16);
    guid.fData3 = static_cast<uint16_t>(a);
    for (int i = 0; i < 8; ++i) {
        guid.fData4[i] = static_cast<uint8_t>(b >> (i * 8));
    }
    return guid;
}

// A byte compare is enough because the fields of TGuid (4 + 2 + 2 + 8 bytes) leave no padding.
bool SameGuid(const TGuid& x, const TGuid& y) { return std::memcmp(&x, &y, sizeof(TGuid)) == 0; }

// Holds no sound: it checks and remembers an output format, and the secondary buffers open their
// streams with their own format instead.
class CPrimaryBuffer final : public IDirectSoundBuffer
{
public:
    CPrimaryBuffer(std::shared_ptr<IAudioDevices> devices, uint32_t index) : fDevices(std::move(devices)), fIndex(index)
    {}

    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        *play = 0;
        *write = 0;
        return kDSOk;
    }
    int32_t SetFormat(const TWaveFormat* format) override
    {
        if (format == nullptr || format->fFormatTag != kWaveFormatPCM || format->fChannels != 2 ||
            format->fBitsPerSample != 16) {
            return kDSErrBadFormat;
        }
        // Asks whether the device could run at this rate without opening a stream. The format is
        // stored only on success, so after a refusal GetFormat still returns the previous one.
        switch (fDevices->QueryOutput(fIndex, format->fSamplesPerSec)) {
        case EFormatSupport::kSupported:
            fFormat = *format;
            return kDSOk;
        case EFormatSupport::kBusy:
            return kDSErrAllocated;
        case EFormatSupport::kUnsupported:
            return kDSErrBadFormat;
        }
        return kDSErrBadFormat;
    }
    int32_t GetFormat(TWaveFormat* format, uint32_t size, uint32_t* written) override
    {
        if (format == nullptr || size < 18) {
            return kDSErrInvalidParam;
        }
        *format = fFormat;
        if (written != nullptr) {
            *written = 18;
        }
        return kDSOk;
    }
    int32_t Play(uint32_t, uint32_t, uint32_t) override { return kDSOk; }
    int32_t Stop() override { return kDSOk; }
    int32_t Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) override
    {
        return kDSErrInvalidCall;
    }
    int32_t Unlock(void*, uint32_t, void*, uint32_t) override { return kDSErrInvalidCall; }
    int32_t Restore() override { return kDSOk; }
    uint32_t Release() override
    {
        delete this;
        return 0;
    }

private:
    std::shared_ptr<IAudioDevices> fDevices;
    uint32_t fIndex;
    // Reported until SetFormat succeeds: 22050 frames of 4 bytes each give 88200 bytes per second.
    TWaveFormat fFormat{kWaveFormatPCM, 2, 22050, 22050 * 4, 4, 16, 0};
};

// The ring holds one 32-bit atomic per frame, so that the device's pulls and the writer's
// unlocks never touch the same bytes as plain memory: a frame the writer replaces while it
// plays comes out old or new, as on a card. A lock hands out a copy of the locked bytes and
// the unlock stores them into the ring.
class CSecondaryBuffer final : public IDirectSoundBuffer, private IAudioSource
{
public:
    CSecondaryBuffer(std::shared_ptr<IAudioDevices> devices, uint32_t index, uint32_t bytes, const TWaveFormat& format)
        : fDevices(std::move(devices)), fIndex(index), fBytes(bytes), fRing(new std::atomic<uint32_t>[bytes / 4]),
          fLocked(bytes, 0), fFormat(format)
    {
        // Fresh atomics from new[] are not sure to hold zero in older language standards, so each
        // frame is set to silence explicitly.
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            fRing[i].store(0, std::memory_order_relaxed);
        }
        // Registered last, when all members are ready, because from here on LoseDirectSoundBuffers
        // can reach the buffer from another thread.
        std::lock_guard<std::mutex> guard(gLock);
        LiveBuffers().insert(this);
    }

    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        const uint32_t p = fPlay.load();
        if (play != nullptr) {
            *play = p;
        }
        // The write cursor runs one pull (1024 bytes) ahead of the play cursor and wraps with the
        // ring: in an 8192-byte ring, play at 7680 gives (7680 + 1024) % 8192 = 512. In a ring of
        // exactly 1024 bytes both cursors are equal.
        if (write != nullptr) {
            *write = (p + kPullFrames * 4) % fBytes;
        }
        return kDSOk;
    }
    int32_t SetFormat(const TWaveFormat*) override { return kDSErrInvalidCall; }
    int32_t GetFormat(TWaveFormat* format, uint32_t size, uint32_t* written) override
    {
        if (format == nullptr || size < 18) {
            return kDSErrInvalidParam;
        }
        *format = fFormat;
        if (written != nullptr) {
            *written = 18;
        }
        return kDSOk;
    }
    // Starts pulling from wherever the play cursor stands. fStream is a plain pointer without a
    // lock, so Play, Stop and Release must not run at the same time on one buffer.
    int32_t Play(uint32_t, uint32_t, uint32_t flags) override
    {
        // Pull always wraps around the ring and has no end to stop at, so a one-shot play is
        // refused.
        if ((flags & kDSBPlayLooping) == 0) {
            return kDSErrInvalidParam;
        }
        if (fLost.load()) {
            return kDSErrBufferLost;
        }
        // Already playing: a second stream would pull from the same cursor, so the running one is
        // kept.
        if (fStream) {
            return kDSOk;
        }
        EOpenResult result = EOpenResult::kFailed;
        fStream = fDevices->OpenOutput(fIndex, fFormat.fSamplesPerSec, kPullFrames, *this, &result);
        if (fStream) {
            return kDSOk;
        }
        return result == EOpenResult::kBusy       ? kDSErrAllocated
               : result == EOpenResult::kNoMemory ? kDSErrOutOfMemory
                                                  : kDSErrNoDriver;
    }
    // Leaves fPlay alone, so a later Play goes on from the same position instead of the start of
    // the ring.
    int32_t Stop() override
    {
        fStream.reset(); // no pull runs afterwards
        return kDSOk;
    }
    int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes, uint32_t) override
    {
        if (fLost.load()) {
            return kDSErrBufferLost;
        }
        // Offsets must fall on a frame. The bytes are held to the ring size, so a region wraps at
        // most once and its two parts never overlap.
        if (first == nullptr || firstBytes == nullptr || offset >= fBytes || bytes == 0 || bytes > fBytes ||
            offset % 4 != 0) {
            return kDSErrInvalidParam;
        }
        // Splits the region at the end of the ring. With a 4096-byte ring, offset 4000 and 200
        // bytes, the first part has 96 bytes at 4000 and the second 104 bytes at 0. Without a wrap
        // the rest is 0, the second copy does nothing and the second pointer is null.
        const uint32_t head = std::min(bytes, fBytes - offset);
        const uint32_t rest = bytes - head;
        CopyOut(offset, head);
        CopyOut(0, rest);
        *first = fLocked.data() + offset;
        *firstBytes = head;
        if (second != nullptr) {
            *second = rest != 0 ? fLocked.data() : nullptr;
        }
        if (secondBytes != nullptr) {
            *secondBytes = rest;
        }
        return kDSOk;
    }
    // Makes the written frames audible. The caller passes back the pointers from Lock, since
    // CopyIn works out the ring position from the address alone. On a lost buffer nothing is
    // stored, and the caller has to Restore and write again.
    int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) override
    {
        if (fLost.load()) {
            return kDSErrBufferLost;
        }
        if (!CopyIn(first, firstBytes) || !CopyIn(second, secondBytes)) {
            return kDSErrInvalidParam;
        }
        return kDSOk;
    }
    int32_t Restore() override
    {
        if (gRestoreFails.load()) {
            return kDSErrBufferLost;
        }
        // Clears only the flag. Ring contents, play cursor and a running stream survive, so a
        // buffer that was playing when lost is heard again from the next pull.
        fLost = false;
        return kDSOk;
    }
    uint32_t Release() override
    {
        // The stream must end before anything is freed, because Pull reads the ring through this
        // object.
        Stop();
        {
            // Once erased under the lock, the buffer can't be reached by LoseDirectSoundBuffers,
            // so the delete below can't pull it away during that walk.
            std::lock_guard<std::mutex> guard(gLock);
            LiveBuffers().erase(this);
        }
        delete this;
        return 0;
    }

    void Lose() { fLost = true; }

private:
    // The current ring frames into the locked copy.
    void CopyOut(uint32_t offset, uint32_t bytes)
    {
        // Whole frames only: a length of 10 copies 8 bytes. The sum can't overflow, as
        // CreateSoundBuffer limits the ring to kMaxRingBytes.
        for (uint32_t b = offset; b + 4 <= offset + bytes; b += 4) {
            const uint32_t frame = fRing[b / 4].load(std::memory_order_relaxed);
            std::memcpy(fLocked.data() + b, &frame, 4);
        }
    }

    // A region given back by an unlock into the ring, whole frames only; false when the region
    // is not one this buffer handed out.
    bool CopyIn(const void* region, uint32_t bytes)
    {
        // An empty part counts as success, because Lock returns a null second part whenever the
        // region doesn't wrap.
        if (region == nullptr || bytes == 0) {
            return true;
        }
        const auto* p = static_cast<const uint8_t*>(region);
        if (p < fLocked.data() || p >= fLocked.data() + fBytes) {
            return false;
        }
        const auto offset = static_cast<uint32_t>(p - fLocked.data());
        // Compared as a remainder, so a huge length can't overflow a sum and slip past the end of
        // the ring.
        if (offset % 4 != 0 || bytes > fBytes - offset) {
            return false;
        }
        for (uint32_t b = offset; b + 4 <= offset + bytes; b += 4) {
            uint32_t frame = 0;
            std::memcpy(&frame, fLocked.data() + b, 4);
            fRing[b / 4].store(frame, std::memory_order_relaxed);
        }
        return true;
    }

    // On the device's thread: plays from the play cursor and moves it on; a lost buffer plays
    // silence.
    void Pull(int16_t* interleaved, uint32_t frames) override
    {
        // The cursor is stored in bytes but walked in frames. In a 1024-byte ring (256 frames)
        // with the cursor at frame 250, a pull of 10 frames plays 250 to 255 and then 0 to 3, and
        // leaves fPlay at 16.
        const uint32_t ringFrames = fBytes / 4;
        uint32_t play = fPlay.load() / 4;
        // Read once, so a pull is either wholly silent or wholly from the ring. The cursor moves
        // on in both cases.
        const bool lost = fLost.load();
        for (uint32_t i = 0; i < frames; ++i) {
            const uint32_t frame = lost ? 0 : fRing[play].load(std::memory_order_relaxed);
            std::memcpy(interleaved + 2 * i, &frame, 4);
            play = play + 1 == ringFrames ? 0 : play + 1;
        }
        // Published once per pull, so callers of GetCurrentPosition see it jump by a whole pull.
        fPlay = play * 4;
    }

    std::shared_ptr<IAudioDevices> fDevices;
    uint32_t fIndex;
    uint32_t fBytes;
    std::unique_ptr<std::atomic<uint32_t>[]> fRing;
    std::vector<uint8_t> fLocked;
    TWaveFormat fFormat;
    std::atomic<uint32_t> fPlay{0};
    std::atomic<bool> fLost{false};
    // Set while playing. Declared last and so destroyed first, before the ring its pulls read.
    std::unique_ptr<IAudioStream> fStream;
};

// Buffers take their own share of the device layer, so they keep working after this object is
// released.
class CDirectSound final : public IDirectSound
{
public:
    CDirectSound(std::shared_ptr<IAudioDevices> devices, uint32_t index) : fDevices(std::move(devices)), fIndex(index)
    {}

    int32_t GetCaps(TDSCaps* caps) override
    {
        // The caller must fill in fSize beforehand. The rates below are fixed limits, not asked of
        // the device, and fOther is left as it was.
        if (caps == nullptr || caps->fSize != sizeof(TDSCaps)) {
            return kDSErrInvalidParam;
        }
        caps->fFlags = kDSCapsPrimaryStereo | kDSCapsPrimary16Bit | kDSCapsContinuousRate;
        caps->fMinSecondaryRate = 8000;
        caps->fMaxSecondaryRate = 192000;
        return kDSOk;
    }
    int32_t SetCooperativeLevel(void*, uint32_t) override { return kDSOk; }
    int32_t CreateSoundBuffer(const TDSBufferDesc* desc, IDirectSoundBuffer** buffer, void*) override
    {
        if (desc == nullptr || buffer == nullptr || desc->fSize != sizeof(TDSBufferDesc)) {
            return kDSErrInvalidParam;
        }
        *buffer = nullptr;
        // A primary buffer has neither size nor format in its description; its format comes later
        // through SetFormat.
        if ((desc->fFlags & kDSBCapsPrimaryBuffer) != 0) {
            if (desc->fBufferBytes != 0 || desc->fFormat != nullptr) {
                return kDSErrInvalidParam;
            }
            *buffer = new CPrimaryBuffer(fDevices, fIndex);
            return kDSOk;
        }
        const TWaveFormat* format = desc->fFormat;
        if (format == nullptr || format->fFormatTag != kWaveFormatPCM || format->fChannels != 2 ||
            format->fBitsPerSample != 16 || format->fBlockAlign != 4) {
            return kDSErrBadFormat;
        }
        // The size must be whole frames, at least one: Pull wraps by frame count and
        // GetCurrentPosition divides by the byte size. The sample rate isn't checked here, so a
        // rate the device refuses shows up only in Play.
        if (desc->fBufferBytes < 4 || desc->fBufferBytes > kMaxRingBytes || desc->fBufferBytes % 4 != 0) {
            return kDSErrInvalidParam;
        }
        *buffer = new CSecondaryBuffer(fDevices, fIndex, desc->fBufferBytes, *format);
        return kDSOk;
    }
    uint32_t Release() override
    {
        delete this;
        return 0;
    }

private:
    std::shared_ptr<IAudioDevices> fDevices;
    uint32_t fIndex;
};

int32_t BuiltinEnumerate(TDSEnumerateCallback callback, void* context)
{
    if (callback == nullptr) {
        return kDSErrInvalidParam;
    }
    const std::vector<TAudioDeviceInfo> devices = GetAudioDevices()->ListOutputs();
    if (devices.empty()) {
        return kDSOk;
    }
    // The entry without a GUID stands for the default device, which BuiltinCreate maps to index 0.
    // A callback returning 0 ends the listing, and that still counts as success.
    if (callback(nullptr, u"Primary Sound Driver", u"", context) == 0) {
        return kDSOk;
    }
    for (uint32_t i = 0; i < devices.size(); ++i) {
        // The GUID and the name live only during the callback, so a callback that wants them later
        // has to copy them.
        const TGuid guid = DeviceGuid(devices[i].fName, i);
        if (callback(&guid, devices[i].fName.c_str(), u"tavorin", context) == 0) {
            break;
        }
    }
    return kDSOk;
}

int32_t BuiltinCreate(const TGuid* guid, IDirectSound** object, void*)
{
    if (object == nullptr) {
        return kDSErrInvalidParam;
    }
    *object = nullptr;
    auto devices = GetAudioDevices();
    const std::vector<TAudioDeviceInfo> list = devices->ListOutputs();
    if (list.empty()) {
        return kDSErrNoDriver;
    }
    uint32_t index = 0;
    if (guid != nullptr) {
        // The list size serves as "not found". GUIDs are computed again from the current list, so
        // one from an earlier listing fails with kDSErrNoDriver if its device has since changed
        // name or position.
        index = static_cast<uint32_t>(list.size());
        for (uint32_t i = 0; i < list.size(); ++i) {
            if (SameGuid(DeviceGuid(list[i].fName, i), *guid)) {
                index = i;
                break;
            }
        }
        if (index == list.size()) {
            return kDSErrNoDriver;
        }
    }
    *object = new CDirectSound(std::move(devices), index);
    return kDSOk;
}

// Capture isn't offered: the result is an error whatever the GUID, with the object nulled when
// there is one.
int32_t BuiltinCaptureCreate(const TGuid*, void** object, void*)
{
    if (object != nullptr) {
        *object = nullptr;
    }
    return kDSErrNoDriver;
}

// The capture listing entry is null, so callers must test it before calling.
const TDirectSoundLibrary kBuiltin{&BuiltinCreate, &BuiltinCaptureCreate, &BuiltinEnumerate, nullptr};

} // namespace

const TDirectSoundLibrary* GetBuiltinDirectSoundLibrary() { return &kBuiltin; }

const TDirectSoundLibrary* LoadDirectSoundLibrary()
{
    std::lock_guard<std::mutex> guard(gLock);
    return gLibraryReplaced ? gLibrary : &kBuiltin;
}

void SetDirectSoundLibrary(const TDirectSoundLibrary* library)
{
    std::lock_guard<std::mutex> guard(gLock);
    gLibrary = library;
    // Passing the built-in table undoes a replacement, while null counts as one.
    gLibraryReplaced = library != &kBuiltin;
}

// gLock is held for the whole walk, so no buffer can be deleted under it. Streams keep running in
// silence, and buffers created afterwards start out not lost.
void LoseDirectSoundBuffers()
{
    std::lock_guard<std::mutex> guard(gLock);
    for (CSecondaryBuffer* buffer : LiveBuffers()) {
        buffer->Lose();
    }
}

void SetDirectSoundRestoreFails(bool fails) { gRestoreFails = fails; }

} // namespace NSWinAudio
