// The DirectSound family: one driver per usable output device, keyed by its GUID. An open
// driver plays a looping 16-bit stereo ring of 16384 frames and keeps up to one buffer size
// written ahead of the play cursor from a service thread that polls every millisecond.
#pragma once

#include "libs/ljudra/PeriodicCallbackThread.h"
#include "libs/ljudra/SoundDriver.h"
#include "platform/winaudio/DirectSound.h"

#include <atomic>
#include <memory>

namespace NSTrasko {

void RegisterDirectSoundDrivers();
void UnregisterDirectSoundDrivers();

std::u16string MakeDirectSoundDriverKey(const NSWinAudio::TGuid* guid);
// The device name shown for a DirectSound description.
std::u16string CleanDirectSoundName(const std::u16string& description);
bool IsUsableDirectSoundDevice(uint32_t capsFlags);
// Raises the exception of a DirectSound result; returns for 0 only.
void ThrowDirectSoundError(int32_t result);

// One poll of the service thread, as arithmetic: the frames to write now.
uint32_t DirectSoundServiceBlock(uint32_t framesWritten, uint32_t framesPlayed, uint32_t bufferSize,
                                 uint32_t minimumBlock);
uint32_t DirectSoundPlayFrame(uint32_t playCursorBytes);

class CDirectSoundRegisteredSoundDriver : public CABCRegisteredSoundDriver
{
public:
    CDirectSoundRegisteredSoundDriver(const NSWinAudio::TGuid* guid, std::u16string deviceName);
    CABCOpenSoundDriver* OpenWithSettings(const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                                          IHardwareGlue* glue) override;
    CABCOpenSoundDriver* Open(MSoundRenderer* renderer, IHardwareGlue* glue) override;
    CRegisteredSoundDriverInfo GetInfo() override;
    const NSWinAudio::TGuid* GetGuid() const { return fHasGuid ? &fGuid : nullptr; }
    bool IsOutput() const { return true; }

private:
    bool fHasGuid;
    NSWinAudio::TGuid fGuid{};
    std::u16string fDeviceName;
};

class COpenDirectSoundDriver : public CPlainOpenSoundDriver, private IThreadFunction
{
public:
    static constexpr uint32_t kRingFrames = 16384;
    static constexpr uint32_t kDefaultFrames = 4096;
    // Sizes beyond the offered list would let the writer lap the play cursor.
    static constexpr uint32_t kMinFrames = 256;
    static constexpr uint32_t kMaxFrames = 8192;

    COpenDirectSoundDriver(CDirectSoundRegisteredSoundDriver* driver, MSoundRenderer* renderer,
                           const CSoundDriverSettings* settings);
    ~COpenDirectSoundDriver() override;

    CSoundDriverSettings GetSettings() override;
    void SetSettings(const CSoundDriverSettings& settings) override;
    bool TakeFormatChanged() override;
    COpenSoundDriverInfo GetInfo() override;
    uint64_t GetOutputLatency() override;
    void Idle() override;

    uint32_t GetFramesWritten() const { return fFramesWritten.load(); }
    uint32_t GetFramesPlayed() const { return fFramesPlayed.load(); }

private:
    void FindSupportedRates();
    std::vector<uint32_t> ProbeRates();
    void Start(uint32_t rate, uint32_t frames);
    void Stop() noexcept;
    void Close() noexcept;
    void Run() override;
    bool Service();
    void WriteBlock(uint32_t position, uint32_t frames);
    void ClearBuffer();
    uint32_t GetPlayFrame();

    CDirectSoundRegisteredSoundDriver* fRegisteredDriver;
    MSoundRenderer* fRenderer;
    const NSWinAudio::TDirectSoundLibrary* fLibrary;
    std::vector<uint32_t> fSupportedRates;
    uint32_t fSampleRate{0};
    std::atomic<uint32_t> fBufferSize{0};
    std::atomic<bool> fFormatChanged{false};
    std::unique_ptr<CThread> fThread;
    CStopSignal fStop;
    uint32_t fLastPlayFrame{0};
    std::atomic<uint32_t> fFramesWritten{0};
    std::atomic<uint32_t> fFramesPlayed{0};
    std::atomic<uint32_t> fMinimumBlock{64};
    NSWinAudio::IDirectSound* fDevice{nullptr};
    NSWinAudio::IDirectSoundBuffer* fPrimary{nullptr};
    NSWinAudio::IDirectSoundBuffer* fSecondary{nullptr};
    bool fBufferLost{false};
    std::atomic<bool> fFailed{false};
    CBufferList fInputBuffers;
    CBufferList fOutputBuffers;
    std::unique_ptr<float[]> fLeft;
    std::unique_ptr<float[]> fRight;
    std::unique_ptr<int16_t[]> fStaging;
};

} // namespace NSTrasko
