// The audio-device layer under the waveOut-shaped queue (and later the other driver shapes):
// output devices that pull interleaved signed 16-bit stereo frames from a source on their own
// thread. Three implementations: SDL2 audio (a real card), a clocked null sink, and an
// in-process capture sink for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NSWinAudio {

struct TAudioDeviceInfo
{
    std::u16string fName;
    uint32_t fChannels{2};
    uint32_t fDriverVersion{0}; // major in the high byte, minor in the low byte
};

enum class EFormatSupport { kSupported, kUnsupported, kBusy };

// Every device here plays 16-bit stereo at rates from 8 kHz to 192 kHz and refuses the others:
// at a rate of a few hertz a device would take minutes over one block, and its thread would
// hold up every close.
constexpr uint32_t kMinDeviceRate = 8000;
constexpr uint32_t kMaxDeviceRate = 192000;
constexpr bool IsDeviceRate(uint32_t rate) { return rate >= kMinDeviceRate && rate <= kMaxDeviceRate; }
enum class EOpenResult { kOpened, kBadDevice, kBusy, kBadFormat, kNoMemory, kFailed };

// Called on the device's thread for every block it needs. Must not block for long.
class IAudioSource
{
public:
    virtual void Pull(int16_t* interleaved, uint32_t frames) = 0;

protected:
    ~IAudioSource() = default;
};

// An open output; its destruction stops the pulls (none is running or starts afterwards).
class IAudioStream
{
public:
    virtual ~IAudioStream() = default;
};

class IAudioDevices
{
public:
    virtual ~IAudioDevices() = default;
    virtual std::vector<TAudioDeviceInfo> ListOutputs() = 0;
    virtual EFormatSupport QueryOutput(uint32_t index, uint32_t rate) = 0;
    // Opens 16-bit stereo output at `rate`, pulling about `blockFrames` frames at a time.
    virtual std::unique_ptr<IAudioStream> OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames,
                                                     IAudioSource& source, EOpenResult* result) = 0;
};

// The process-wide devices the drivers use; SDL2 audio unless replaced (tests).
std::shared_ptr<IAudioDevices> GetAudioDevices();
void SetAudioDevices(std::shared_ptr<IAudioDevices> devices);

std::shared_ptr<IAudioDevices> MakeSDLAudioDevices();

// One device that consumes audio at real-time pace and drops it.
std::shared_ptr<IAudioDevices> MakeNullSinkDevices(const std::u16string& name);

// One device that records what it pulls. Pumped by hand (Pump) or, when clocked, by a thread
// at real-time pace. Rates outside `rates` are refused; an empty list accepts every device rate.
class CCaptureSink : public IAudioDevices
{
public:
    CCaptureSink(std::u16string name, bool clocked, std::vector<uint32_t> rates = {});
    ~CCaptureSink() override;

    std::vector<TAudioDeviceInfo> ListOutputs() override;
    EFormatSupport QueryOutput(uint32_t index, uint32_t rate) override;
    std::unique_ptr<IAudioStream> OpenOutput(uint32_t index, uint32_t rate, uint32_t blockFrames, IAudioSource& source,
                                             EOpenResult* result) override;

    // Pulls `frames` frames from the open stream on the calling thread; false when none is open.
    bool Pump(uint32_t frames);
    std::vector<int16_t> TakeCaptured();
    uint32_t GetOpenRate() const { return fOpenRate.load(); }
    uint32_t GetOpenCount() const { return fOpenCount.load(); }
    void SetBusy(bool busy) { fBusy = busy; }

private:
    class CStream;
    friend class CStream;
    void Append(const int16_t* samples, size_t count);

    std::u16string fName;
    bool fClocked;
    std::vector<uint32_t> fRates;
    std::atomic<bool> fBusy{false};
    std::mutex fLock;
    CStream* fStream{nullptr};
    std::vector<int16_t> fCaptured;
    std::atomic<uint32_t> fOpenRate{0};
    std::atomic<uint32_t> fOpenCount{0};
};

} // namespace NSWinAudio
