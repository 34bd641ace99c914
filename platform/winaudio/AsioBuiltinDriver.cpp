// The built-in ASIO-shaped driver: two output channels of 16-bit little-endian samples over the
// first output of the audio-device layer. The device thread plays one buffer half while the
// host fills the other; every finished half is handed back through the buffer-switch callback.
#include "platform/winaudio/AsioHost.h"
#include "platform/winaudio/AudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace NSWinAudio {

namespace {

constexpr uint32_t kSampleTypeInt16LSB = 16;
constexpr int32_t kMinFrames = 64;
constexpr int32_t kMaxFrames = 8192;
constexpr int32_t kPreferredFrames = 1024;
// The order matters: Init keeps the supported rates in this order and starts with the first, so
// 44100 is the default wherever the device supports it.
constexpr uint32_t kCandidateRates[] = {44100, 48000, 88200, 96000, 192000};

// A host calls Init, then CreateBuffers, then Start; Stop keeps the buffers and DisposeBuffers
// gives them up. Two fields carry the state: fFrames is non-zero while buffers exist, and fStream
// is non-null while playing. While a stream is open, its thread calls Pull, which advances the
// play position and calls back into the host.
class CBuiltinASIODriver final : public IASIODriver, private IAudioSource
{
public:
    // The stream must end before the members go, because its thread reads the buffers and
    // callbacks through this object.
    ~CBuiltinASIODriver() override { Stop(); }

    bool Init(void*) override
    {
        fDevices = GetAudioDevices();
        if (!fDevices || fDevices->ListOutputs().empty()) {
            return false;
        }
        for (uint32_t rate : kCandidateRates) {
            if (fDevices->QueryOutput(0, rate) == EFormatSupport::kSupported) {
                fRates.push_back(rate);
            }
        }
        if (fRates.empty()) {
            return false;
        }
        fRate = fRates.front();
        return true;
    }

    int32_t GetDriverVersion() override { return 1; }

    ASIOError Start() override
    {
        // Starting needs existing buffers and no open stream, so a second Start without a Stop is
        // refused.
        if (fFrames == 0 || fStream) {
            return ASE_InvalidMode;
        }
        // These are set before the stream opens because Pull works from them. With half 1 playing
        // and a switch pending, the first Pull asks the host for half 0 before it copies anything.
        fPlayHalf = 1; // the host rendered half 1 before starting
        fPlayOffset = 0;
        fSwitchPending = true;
        fPosition = 0;
        EOpenResult result = EOpenResult::kFailed;
        fStream = fDevices->OpenOutput(0, fRate, static_cast<uint32_t>(fFrames), *this, &result);
        // After a failed open fStream stays null, so Start can be tried again with the same
        // buffers.
        return fStream ? ASE_OK : ASE_HWMalfunction;
    }

    ASIOError Stop() override
    {
        fStream.reset(); // returns once no pull runs
        return ASE_OK;
    }

    ASIOError GetChannels(int32_t* inputs, int32_t* outputs) override
    {
        *inputs = 0;
        *outputs = 2;
        return ASE_OK;
    }

    ASIOError GetLatencies(int32_t* input, int32_t* output) override
    {
        *input = 0;
        *output = fFrames != 0 ? fFrames : kPreferredFrames;
        // Output latency is one buffer half, or the preferred size while no buffers exist.
        return ASE_OK;
    }

    ASIOError GetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override
    {
        *minimum = kMinFrames;
        *maximum = kMaxFrames;
        *preferred = kPreferredFrames;
        *granularity = -1;
        // In ASIO a granularity of -1 means that sizes go in powers of two: 64, 128 and so on up
        // to 8192.
        return ASE_OK;
    }

    ASIOError CanSampleRate(double rate) override
    {
        // The stored integers are compared with the double itself, so 44100.5 matches nothing and
        // is not truncated to a supported rate.
        return std::find(fRates.begin(), fRates.end(), rate) != fRates.end() ? ASE_OK : ASE_NoClock;
    }

    ASIOError GetSampleRate(double* rate) override
    {
        *rate = fRate;
        return ASE_OK;
    }

    ASIOError SetSampleRate(double rate) override
    {
        if (CanSampleRate(rate) != ASE_OK) {
            return ASE_NoClock;
        }
        // The stream was opened at fRate, so the rate cannot change until Stop. An unsupported
        // rate is reported as ASE_NoClock first, even while playing.
        if (fStream) {
            return ASE_InvalidMode;
        }
        fRate = static_cast<uint32_t>(rate);
        return ASE_OK;
    }

    ASIOError GetClockSources(ASIOClockSource* sources, int32_t* count) override
    {
        // On entry count is the room in the host's array, and on return it is the number of
        // entries filled in.
        if (*count < 1) {
            return ASE_InvalidParameter;
        }
        sources[0] = ASIOClockSource{0, -1, 0, 1, "Internal"};
        *count = 1;
        return ASE_OK;
    }

    ASIOError SetClockSource(int32_t index) override { return index == 0 ? ASE_OK : ASE_InvalidParameter; }

    ASIOError GetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override
    {
        Split(fPosition, position);
        // The stamp comes from the same steady clock as the system time passed in Switch, so a
        // host can compare the two.
        Split(NowNs(), stamp);
        return ASE_OK;
    }

    ASIOError GetChannelInfo(ASIOChannelInfo* info) override
    {
        if (info->isInput != 0 || info->channel < 0 || info->channel > 1) {
            return ASE_InvalidParameter;
        }
        info->isActive = fFrames != 0 ? 1 : 0;
        info->channelGroup = 0;
        info->type = kSampleTypeInt16LSB;
        std::snprintf(info->name, sizeof(info->name), "%s", info->channel == 0 ? "Left" : "Right");
        return ASE_OK;
    }

    ASIOError CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames,
                            const ASIOCallbacks* callbacks) override
    {
        if (fStream || fFrames != 0) {
            return ASE_InvalidMode;
        }
        if (frames < kMinFrames || frames > kMaxFrames || count < 0 || count > 2 || callbacks == nullptr) {
            return ASE_InvalidMode;
        }
        // The whole list is checked before anything is stored, so a refused call leaves the driver
        // as it was.
        for (int32_t i = 0; i < count; ++i) {
            if (infos[i].isInput != 0 || infos[i].channelNum < 0 || infos[i].channelNum > 1) {
                return ASE_InvalidParameter;
            }
        }
        fCallbacks = *callbacks;
        fFrames = frames;
        // Both channels get storage in both halves even if the host asked for one, and zeros play
        // as silence until the host writes. The pointers handed out below stay valid until the
        // next successful CreateBuffers, which DisposeBuffers must precede.
        for (auto& half : fHalves) {
            for (auto& channel : half) {
                channel.assign(static_cast<size_t>(frames), 0);
            }
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t c = infos[i].channelNum;
            fUsed[c] = true;
            infos[i].buffers[0] = fHalves[0][c].data();
            infos[i].buffers[1] = fHalves[1][c].data();
        }
        // The time-info callback is used only if the host supplies it and answers 1 when asked.
        // The question is put during this call, so the host's asioMessage must already be able to
        // reply.
        fTimeInfo = fCallbacks.asioMessage != nullptr && fCallbacks.bufferSwitchTimeInfo != nullptr &&
                    fCallbacks.asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
        return ASE_OK;
    }

    ASIOError DisposeBuffers() override
    {
        // Playback ends first because Pull uses fFrames as the length of a half.
        Stop();
        fFrames = 0;
        fUsed[0] = fUsed[1] = false;
        return ASE_OK;
    }

    ASIOError ControlPanel() override { return ASE_OK; }
    ASIOError Future(int32_t, void*) override { return ASE_NotPresent; }
    ASIOError OutputReady() override { return ASE_OK; }

private:
    static uint64_t NowNs()
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    static void Split(uint64_t value, ASIOSamples* out)
    {
        // For example, 5000000000 splits into hi 1 and lo 705032704.
        out->hi = static_cast<uint32_t>(value >> 32);
        out->lo = static_cast<uint32_t>(value);
    }

    // On the device's thread.
    void Pull(int16_t* interleaved, uint32_t frames) override
    {
        // A device request need not match the buffer size. With halves of 64 and a first request
        // for 100 frames, the loop asks the host for half 0, plays the 64 frames of half 1, asks
        // for half 1, then plays 36 frames of half 0. The next call goes on at offset 36.
        const uint32_t half = static_cast<uint32_t>(fFrames);
        uint32_t done = 0;
        while (done < frames) {
            // The switch is left until more frames are needed, not made when a half runs out. It
            // runs on this thread before the copying, so fPlayHalf already names the half about to
            // play and the host gets the other one.
            if (fSwitchPending) {
                fSwitchPending = false;
                Switch(fPlayHalf ^ 1);
            }
            // A copy never crosses the end of a half, so the offset reaches exactly half and the
            // test below can use equality.
            const uint32_t take = std::min(frames - done, half - fPlayOffset);
            for (uint32_t i = 0; i < take; ++i) {
                for (uint32_t c = 0; c < 2; ++c) {
                    // A channel the host did not request plays as silence.
                    interleaved[(done + i) * 2 + c] = fUsed[c] ? fHalves[fPlayHalf][c][fPlayOffset + i] : 0;
                }
            }
            fPlayOffset += take;
            fPosition += take;
            done += take;
            if (fPlayOffset == half) {
                fPlayHalf ^= 1;
                fPlayOffset = 0;
                fSwitchPending = true;
            }
        }
    }

    void Switch(uint32_t fillHalf)
    {
        // The host gets one of the two callbacks, not both. fPosition is the count of frames
        // copied out before this switch: 0 at the first, 64 at the second with halves of 64. With
        // neither callback in use, the half keeps its old samples.
        if (fTimeInfo) {
            ASIOTimeInfo info{};
            info.speed = 1.0;
            Split(NowNs(), &info.systemTime);
            Split(fPosition, &info.samplePosition);
            info.sampleRate = fRate;
            info.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
            fCallbacks.bufferSwitchTimeInfo(&info, static_cast<int32_t>(fillHalf), 0);
        } else if (fCallbacks.bufferSwitch != nullptr) {
            fCallbacks.bufferSwitch(static_cast<int32_t>(fillHalf), 0);
        }
    }

    std::shared_ptr<IAudioDevices> fDevices;
    std::vector<uint32_t> fRates;
    uint32_t fRate{0};
    int32_t fFrames{0};
    ASIOCallbacks fCallbacks{};
    bool fTimeInfo{false};
    // Indexed by half first, then by channel.
    std::vector<int16_t> fHalves[2][2];
    bool fUsed[2]{false, false};
    std::unique_ptr<IAudioStream> fStream;
    uint32_t fPlayHalf{1};
    uint32_t fPlayOffset{0};
    bool fSwitchPending{false};
    uint64_t fPosition{0};
};

} // namespace

std::unique_ptr<IASIODriver> MakeBuiltinASIODriver() { return std::make_unique<CBuiltinASIODriver>(); }

} // namespace NSWinAudio
