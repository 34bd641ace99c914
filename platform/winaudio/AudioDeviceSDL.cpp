// SDL2 audio: a real card through PipeWire, PulseAudio or ALSA, or SDL's dummy and disk
// drivers (SDL_AUDIODRIVER) in CI. With no usable audio driver the list is empty.
#include "platform/winaudio/AudioDevice.h"
#include "base/UTF8.h"

#include <SDL.h>

namespace NSWinAudio {

namespace {

// Keeps SDL's audio subsystem up while held; SDL counts the references.
class CSDLAudioUse
{
public:
    // SDL_InitSubSystem returns 0 on success; after a failed start there is no reference for the
    // destructor to give back.
    CSDLAudioUse() : fOk(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~CSDLAudioUse()
    {
        if (fOk) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    CSDLAudioUse(const CSDLAudioUse&) = delete;
    CSDLAudioUse& operator=(const CSDLAudioUse&) = delete;
    bool IsOk() const { return fOk; }

private:
    bool fOk;
};

uint32_t SDLVersionWord()
{
    SDL_version v;
    SDL_GetVersion(&v);
    // Major 2 and minor 5 give 0x0205, the layout fDriverVersion asks for.
    return static_cast<uint32_t>(v.major) << 8 | v.minor;
}

class CSDLStream : public IAudioStream
{
public:
    CSDLStream(std::unique_ptr<CSDLAudioUse> use, IAudioSource& source) : fUse(std::move(use)), fSource(source) {}

    ~CSDLStream() override
    {
        if (fDevice != 0) {
            // Returns only after the callback has finished.
            SDL_CloseAudioDevice(fDevice);
        }
    }

    EOpenResult Open(const char* name, uint32_t rate, uint32_t blockFrames)
    {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // Tested before the cast to 16 bits, which would turn 65536 into 0. Both 0 and anything
        // above 8192 fall back to 512 frames.
        want.samples = static_cast<Uint16>(blockFrames == 0 || blockFrames > 8192 ? 512 : blockFrames);
        want.callback = &CSDLStream::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The final 0 allows no format changes, so SDL converts where needed and the callback gets
        // 16-bit stereo at the requested rate. On failure fDevice is 0 and the destructor has
        // nothing to close.
        fDevice = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (fDevice == 0) {
            return EOpenResult::kFailed;
        }
        // SDL opens devices paused; pulls start with this call.
        SDL_PauseAudioDevice(fDevice, 0);
        return EOpenResult::kOpened;
    }

private:
    static void SDLCALL Callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<CSDLStream*>(user);
        // The length is in bytes and a frame is two 2-byte samples: 2048 bytes make 512 frames.
        self->fSource.Pull(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
    }

    // Released after the destructor body, so the subsystem is still up when the device is closed.
    std::unique_ptr<CSDLAudioUse> fUse;
    IAudioSource& fSource;
    SDL_AudioDeviceID fDevice{0};
};

class CSDLAudioDevices : public IAudioDevices
{
public:
    std::vector<TAudioDeviceInfo> ListOutputs() override
    {
        std::lock_guard<std::mutex> guard(fLock);
        return Refresh();
    }

    EFormatSupport QueryOutput(uint32_t index, uint32_t rate) override
    {
        // SDL converts the rate to what the device runs at.
        return DeviceName(index).empty() || !IsDeviceRate(rate) ? EFormatSupport::kUnsupported
                                                                : EFormatSupport::kSupported;
    }

    std::unique_ptr<IAudioStream> OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames, IAudioSource& source,
                                             EOpenResult* result) override
    {
        // A copy of the name, so a refresh on another thread cannot change it while the device
        // opens. The index refers to the latest listing.
        const std::string name = DeviceName(index);
        if (name.empty()) {
            *result = EOpenResult::kBadDevice;
            return nullptr;
        }
        if (!IsDeviceRate(rate)) {
            *result = EOpenResult::kBadFormat;
            return nullptr;
        }
        // The stream takes over this reference; if Open fails, destroying the stream drops it.
        auto use = std::make_unique<CSDLAudioUse>();
        if (!use->IsOk()) {
            *result = EOpenResult::kBadDevice;
            return nullptr;
        }
        auto stream = std::make_unique<CSDLStream>(std::move(use), source);
        *result = stream->Open(name.c_str(), rate, blockFrames);
        if (*result != EOpenResult::kOpened) {
            return nullptr;
        }
        return stream;
    }

private:
    // Lists the devices and remembers their SDL names by index. Called with fLock held.
    std::vector<TAudioDeviceInfo> Refresh()
    {
        std::vector<TAudioDeviceInfo> out;
        // Cleared first, so when the subsystem cannot start no old names linger.
        fNames.clear();
        CSDLAudioUse use;
        if (!use.IsOk()) {
            return out;
        }
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            // Nameless devices are left out of both lists, which keeps their indexes equal: with
            // SDL devices "A", unnamed, "B", B gets index 1.
            if (name != nullptr && *name != 0) {
                out.push_back(TAudioDeviceInfo{NSTextPackage::UTF8ToUTF16Replacing(name, u'?'), 2, SDLVersionWord()});
                // Kept as SDL spells it, because SDL_OpenAudioDevice wants the original name and
                // the UTF-16 conversion can replace characters.
                fNames.emplace_back(name);
            }
        }
        return out;
    }

    std::string DeviceName(uint32_t index)
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Lets a caller query or open by index before it has listed the devices.
        if (fNames.empty()) {
            Refresh();
        }
        return index < fNames.size() ? fNames[index] : std::string();
    }

    std::mutex fLock;
    std::vector<std::string> fNames;
};

} // namespace

std::shared_ptr<IAudioDevices> MakeSDLAudioDevices() { return std::make_shared<CSDLAudioDevices>(); }

} // namespace NSWinAudio
