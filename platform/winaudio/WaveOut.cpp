/*
 * Plays caller-owned sound blocks on an output device behind waveOut-style functions. WaveOutWrite
 * pushes a prepared header onto an inbox, the device's pull moves the inbox into the play queue
 * and copies the bytes out, and a finished header gets its done flag, which tells the caller it
 * may be reused. The free functions check handles and arguments, then pass on to CWaveOut. The
 * needed order is open, prepare, write, wait for done or reset, unprepare, close; headers and
 * their data must stay in place while queued.
 */
#include "platform/winaudio/WaveOut.h"

#include "platform/winaudio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace NSWinAudio {

// The device pulls from the queue of written headers; a header leaves the queue done when the
// device has taken all its bytes. While paused, or when the queue runs dry, it plays silence.
//
// Writers never wait for the device: a written header goes onto a lock-free inbox (a stack the
// device takes whole and reverses into its play order). The device's own lock only keeps the
// control calls (reset, idle test) apart from a pull, and a pull never waits for it: when a
// control call holds it, the pull plays silence, which is what a reset wants anyway.
class CWaveOut final : public IAudioSource
{
public:
    explicit CWaveOut(std::shared_ptr<IAudioDevices> devices) : fDevices(std::move(devices)) {}

    uint32_t Open(uint32_t device, uint32_t rate)
    {
        EOpenResult result = EOpenResult::kFailed;
        // The device pulls 512 frames at a time, 2048 bytes, from this object, so it must outlive
        // the stream.
        fStream = fDevices->OpenOutput(device, rate, 512, *this, &result);
        switch (result) {
        case EOpenResult::kOpened:
            return kMMSysErrNoError;
        case EOpenResult::kBadDevice:
            return kMMSysErrBadDeviceId;
        case EOpenResult::kBusy:
            return kMMSysErrAllocated;
        case EOpenResult::kBadFormat:
            return kWaveErrBadFormat;
        case EOpenResult::kNoMemory:
            return kMMSysErrNoMem;
        case EOpenResult::kFailed:
            return kMMSysErrError;
        }
        return kMMSysErrError;
    }

    void Pull(int16_t* interleaved, uint32_t frames) override
    {
        auto* out = reinterpret_cast<char*>(interleaved);
        size_t wanted = static_cast<size_t>(frames) * 4;
        std::unique_lock<std::mutex> lock(fLock, std::try_to_lock);
        // While paused the queue and fOffset stay untouched, so a restart goes on at the exact
        // byte where the sound stopped.
        if (lock.owns_lock() && !fPaused.load(std::memory_order_acquire)) {
            TakeInbox();
            while (wanted > 0 && fHead != nullptr) {
                TWaveHeader* header = fHead;
                // One pull may span several headers: for 2048 wanted bytes, a header with 1500
                // left is used up and the next gives 548. A longer header stays at the head with
                // fOffset marking the place.
                const size_t left = header->fBufferLength - fOffset;
                const size_t n = std::min(left, wanted);
                std::memcpy(out, header->fData + fOffset, n);
                out += n;
                wanted -= n;
                fOffset += n;
                if (fOffset == header->fBufferLength) {
                    // The next header must be read before Finish, which clears fNext and lets the
                    // owner reuse the header at once.
                    fHead = header->fNext;
                    if (fHead == nullptr) {
                        fTail = nullptr;
                    }
                    Finish(header);
                    fOffset = 0;
                }
            }
        }
        // Whatever the queue didn't fill becomes silence; with the lock missed or the device
        // paused, that is the whole buffer.
        std::memset(out, 0, wanted);
    }

    uint32_t Write(TWaveHeader* header)
    {
        const uint32_t flags = header->fFlags.load();
        if (!(flags & kWaveHeaderPrepared)) {
            return kWaveErrUnprepared;
        }
        // A queued header is already linked through its fNext, so queueing it twice would break
        // the list.
        if (flags & kWaveHeaderInQueue) {
            return kWaveErrStillPlaying;
        }
        // Marked queued before the push, because the device may take and finish the header right
        // after it; setting flags later could wipe out the done flag.
        header->fFlags = (flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
        // With nothing to play, the header is done at once on the caller's thread, even while
        // paused.
        if (header->fBufferLength == 0) {
            Finish(header);
            return kMMSysErrNoError;
        }
        // Push onto the inbox; the release publishes the header's data to the device.
        TWaveHeader* top = fInbox.load(std::memory_order_relaxed);
        // A failed exchange reloads top, so fNext is set anew on each try. Comparing only the
        // pointer is enough, since the device takes the whole stack and never pops a single
        // header.
        do {
            header->fNext = top;
        } while (!fInbox.compare_exchange_weak(top, header, std::memory_order_release, std::memory_order_relaxed));
        return kMMSysErrNoError;
    }

    void SetPaused(bool paused) { fPaused.store(paused, std::memory_order_release); }

    // Gives all queued headers back as done without playing the rest. The pause state isn't
    // changed.
    void Reset()
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Headers still in the inbox must be returned too, or their owners would wait for a done
        // flag while the device went on to play them.
        TakeInbox();
        for (TWaveHeader* header = fHead; header != nullptr;) {
            TWaveHeader* next = header->fNext;
            Finish(header);
            header = next;
        }
        fHead = fTail = nullptr;
        fOffset = 0;
    }

    bool IsIdle()
    {
        // TakeInbox moves headers only under this lock, so none can be missed between inbox and
        // queue.
        std::lock_guard<std::mutex> guard(fLock);
        return fHead == nullptr && fInbox.load(std::memory_order_acquire) == nullptr;
    }

    // Stops the device; no pull runs afterwards.
    void StopDevice() { fStream.reset(); }

private:
    static void Finish(TWaveHeader* header)
    {
        header->fNext = nullptr;
        // The flags come last: once done is visible, the owner may write the header again, and a
        // later change to fNext would damage the new link.
        header->fFlags = (header->fFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone;
    }

    // With fLock held: moves every written header, oldest first, to the end of the play queue.
    void TakeInbox()
    {
        // Takes the whole stack in one step; the acquire pairs with the release in Write. Written
        // as A, B, C, the stack reads C, B, A, and the loop turns it back into A, B, C.
        TWaveHeader* taken = fInbox.exchange(nullptr, std::memory_order_acquire);
        TWaveHeader* ordered = nullptr;
        while (taken != nullptr) {
            TWaveHeader* next = taken->fNext;
            taken->fNext = ordered;
            ordered = taken;
            taken = next;
        }
        for (TWaveHeader* header = ordered; header != nullptr;) {
            TWaveHeader* next = header->fNext;
            header->fNext = nullptr;
            if (fTail != nullptr) {
                fTail->fNext = header;
            } else {
                fHead = header;
            }
            fTail = header;
            header = next;
        }
    }

    std::shared_ptr<IAudioDevices> fDevices;
    std::unique_ptr<IAudioStream> fStream;
    std::atomic<TWaveHeader*> fInbox{nullptr}; // written, newest first
    std::mutex fLock;
    TWaveHeader* fHead{nullptr}; // in play order, oldest first
    TWaveHeader* fTail{nullptr};
    // Bytes already played from the header at fHead; back to 0 whenever that header leaves the
    // queue.
    size_t fOffset{0};
    std::atomic<bool> fPaused{false};
};

namespace {

// Only 16-bit stereo PCM passes, because Pull counts 4 bytes per frame and copies without
// converting.
bool IsPlayableFormat(const TWaveFormat* format)
{
    return format != nullptr && format->fFormatTag == kWaveFormatPCM && format->fChannels == 2 &&
           format->fBitsPerSample == 16 && format->fBlockAlign == 4 && format->fSamplesPerSec != 0;
}

} // namespace

uint32_t WaveOutGetNumDevs() { return static_cast<uint32_t>(GetAudioDevices()->ListOutputs().size()); }

uint32_t WaveOutGetDevCaps(uint32_t device, TWaveOutCaps* caps, uint32_t capsSize)
{
    if (caps == nullptr || capsSize < sizeof(TWaveOutCaps)) {
        return kMMSysErrInvalParam;
    }
    const auto list = GetAudioDevices()->ListOutputs();
    if (device >= list.size()) {
        return kMMSysErrBadDeviceId;
    }
    const TAudioDeviceInfo& info = list[device];
    std::memset(static_cast<void*>(caps), 0, sizeof(TWaveOutCaps));
    caps->fDriverVersion = info.fDriverVersion;
    // At most 31 characters are copied, so a 40-character name is cut; the memset above supplies
    // the ending zero.
    const size_t n = std::min<size_t>(info.fName.size(), 31);
    std::copy_n(info.fName.data(), n, caps->fProductName);
    caps->fFormats = kWaveFormat1S16 | kWaveFormat2S16 | kWaveFormat4S16;
    caps->fChannels = static_cast<uint16_t>(std::min<uint32_t>(info.fChannels, 0xFFFF));
    return kMMSysErrNoError;
}

uint32_t WaveOutOpen(HWaveOut* handle, uint32_t device, const TWaveFormat* format, uint32_t flags)
{
    if (!IsPlayableFormat(format)) {
        return kWaveErrBadFormat;
    }
    auto devices = GetAudioDevices();
    // A query opens nothing and needs no handle, so the handle is checked only afterwards.
    if (flags & kWaveFormatQuery) {
        switch (devices->QueryOutput(device, format->fSamplesPerSec)) {
        case EFormatSupport::kSupported:
            return kMMSysErrNoError;
        case EFormatSupport::kBusy:
            return kMMSysErrAllocated;
        case EFormatSupport::kUnsupported:
            break;
        }
        // An unsupported answer doesn't say why, so the index decides between a bad format and a
        // missing device.
        return device < devices->ListOutputs().size() ? kWaveErrBadFormat : kMMSysErrBadDeviceId;
    }
    if (handle == nullptr) {
        return kMMSysErrInvalParam;
    }
    auto* out = new (std::nothrow) CWaveOut(std::move(devices));
    if (out == nullptr) {
        return kMMSysErrNoMem;
    }
    const uint32_t result = out->Open(device, format->fSamplesPerSec);
    if (result != kMMSysErrNoError) {
        delete out;
        return result;
    }
    *handle = out;
    return kMMSysErrNoError;
}

uint32_t WaveOutClose(HWaveOut handle)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    // Headers held back by a pause count as well, so a paused device with queued sound must be
    // reset before it closes.
    if (!handle->IsIdle()) {
        return kWaveErrStillPlaying;
    }
    // Needed before the delete: fLock and the queue are declared after fStream and would be
    // destroyed while it could still pull.
    handle->StopDevice();
    delete handle;
    return kMMSysErrNoError;
}

uint32_t WaveOutPrepareHeader(HWaveOut handle, TWaveHeader* header, uint32_t headerSize)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    if (header == nullptr || headerSize < sizeof(TWaveHeader) || header->fData == nullptr) {
        return kMMSysErrInvalParam;
    }
    // Only adds the prepared flag, which Write demands; the other flags are kept.
    header->fFlags = header->fFlags.load() | kWaveHeaderPrepared;
    return kMMSysErrNoError;
}

uint32_t WaveOutUnprepareHeader(HWaveOut handle, TWaveHeader* header, uint32_t headerSize)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    if (header == nullptr || headerSize < sizeof(TWaveHeader)) {
        return kMMSysErrInvalParam;
    }
    // The device still reads a queued header's data and link, so it can't be given back yet.
    if (header->fFlags.load() & kWaveHeaderInQueue) {
        return kWaveErrStillPlaying;
    }
    header->fFlags = header->fFlags.load() & ~kWaveHeaderPrepared;
    return kMMSysErrNoError;
}

uint32_t WaveOutWrite(HWaveOut handle, TWaveHeader* header, uint32_t headerSize)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    if (header == nullptr || headerSize < sizeof(TWaveHeader)) {
        return kMMSysErrInvalParam;
    }
    return handle->Write(header);
}

uint32_t WaveOutPause(HWaveOut handle)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    handle->SetPaused(true);
    return kMMSysErrNoError;
}

uint32_t WaveOutRestart(HWaveOut handle)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    handle->SetPaused(false);
    return kMMSysErrNoError;
}

uint32_t WaveOutReset(HWaveOut handle)
{
    if (handle == nullptr) {
        return kMMSysErrInvalHandle;
    }
    handle->Reset();
    return kMMSysErrNoError;
}

} // namespace NSWinAudio
