// The MME family: one driver per wave-out device that plays 16-bit stereo. An open driver
// keeps a queue of 512-frame buffers filled from a service thread that polls every
// millisecond and asks the renderer for float audio.
#pragma once

#include "libs/ljudra/PeriodicCallbackThread.h"
#include "libs/ljudra/SoundDriver.h"
#include "platform/winaudio/WaveOut.h"

#include <atomic>
#include <memory>

namespace NSTrasko {

void RegisterMMEDrivers();
void UnregisterMMEDrivers();

class CMMESoundRegisteredSoundDriver : public CABCRegisteredSoundDriver
{
public:
    CMMESoundRegisteredSoundDriver(uint32_t deviceIndex, std::u16string deviceName, std::u16string maker,
                                   std::u16string version);
    // The result is a raw pointer that the caller has to own: COpenSoundDriverHandle puts it
    // straight into its owning pointer and then calls it, so a driver that can't be opened must be
    // reported by an exception.
    CABCOpenSoundDriver* OpenWithSettings(const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                                          IHardwareGlue* glue) override;
    CABCOpenSoundDriver* Open(MSoundRenderer* renderer, IHardwareGlue* glue) override;
    CRegisteredSoundDriverInfo GetInfo() override;
    uint32_t GetDeviceIndex() const { return fDeviceIndex; }

private:
    uint32_t fDeviceIndex;
    std::u16string fDeviceName;
    std::u16string fMaker;
    std::u16string fVersion;
};

// IThreadFunction is a private base, so callers can't reach Run through this type. The control
// methods and the service loop live in one object and share its members.
class COpenMMESoundDriver : public CPlainOpenSoundDriver, private IThreadFunction
{
public:
    // One queue entry is 512 stereo frames, which is 1024 samples or 2048 bytes at 16 bits. At
    // 44100 Hz it lasts about 11.6 ms, well above the 1 ms poll.
    static constexpr uint32_t kChunkFrames = 512;
    // 32 chunks of 512 frames make 16384, equal to kRenderFrames and kMaxFrames; these values have
    // to change together. The default of 8192 frames corresponds to 16 chunks.
    static constexpr uint32_t kHeaderCount = 32;
    static constexpr uint32_t kRenderFrames = 16384;
    static constexpr uint32_t kDefaultFrames = 8192;
    // The header regions and render buffers hold 512 .. 16384 frames; other sizes are clamped.
    static constexpr uint32_t kMinFrames = 512;
    static constexpr uint32_t kMaxFrames = 16384;

    COpenMMESoundDriver(CMMESoundRegisteredSoundDriver* driver, MSoundRenderer* renderer);
    COpenMMESoundDriver(CMMESoundRegisteredSoundDriver* driver, MSoundRenderer* renderer,
                        const CSoundDriverSettings& settings);
    ~COpenMMESoundDriver() override;

    CSoundDriverSettings GetSettings() override;
    void SetSettings(const CSoundDriverSettings& settings) override;
    bool TakeFormatChanged() override;
    COpenSoundDriverInfo GetInfo() override;
    uint64_t GetOutputLatency() override;
    void Idle() override;

    uint32_t GetQueueDepth() const { return fQueueDepth.load(); }

private:
    bool CanPlayRate(uint32_t rate);
    void FindSupportedRates();
    void Start(uint32_t rate, uint32_t frames);
    void Close() noexcept;
    bool Refill();
    void WriteChunk(uint32_t chunk, NSWinAudio::TWaveHeader& header);
    void Run() override;
    uint32_t CountQueued() const;

    CMMESoundRegisteredSoundDriver* fRegisteredDriver;
    MSoundRenderer* fRenderer;
    std::vector<uint32_t> fSupportedRates;
    // A plain field, unlike the atomics around it, so it must not be written while the service
    // thread may read it.
    uint32_t fSampleRate{0};
    std::atomic<uint32_t> fBufferSize{0};
    bool fFormatChanged{false};
    // Members are destroyed in reverse order, so the stop signal, headers and sample buffers below
    // go before this pointer. The thread therefore has to be finished before member destruction
    // begins.
    std::unique_ptr<CThread> fThread;
    CStopSignal fStop;
    std::atomic<bool> fFailed{false};
    NSWinAudio::HWaveOut fDevice{nullptr};
    std::unique_ptr<NSWinAudio::TWaveHeader[]> fHeaders;
    std::atomic<uint32_t> fQueueDepth{1};
    uint32_t fNextHeader{0};
    std::unique_ptr<int16_t[]> fSampleMemory;
    CBufferList fInputBuffers;
    CBufferList fOutputBuffers;
    std::unique_ptr<float[]> fLeft;
    std::unique_ptr<float[]> fRight;
    std::atomic<bool> fRunning{false};
};

} // namespace NSTrasko
