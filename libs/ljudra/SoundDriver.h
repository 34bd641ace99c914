// The driver model every driver family is built from: a registered driver stands for one
// selectable device, an open driver is one opened device that calls the renderer mix-in on
// every buffer. Channels come in stereo pairs: masks have one bit per pair, buffer lists two
// entries per pair (null for a disabled pair).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

using CPairMask = std::vector<bool>;
using CBufferList = std::vector<float*>;

// The renderer side of the audio client; called on the driver's real-time thread.
class MSoundRenderer
{
public:
    virtual void Render(uint32_t frames, const CBufferList& inputs, const CBufferList& outputs, uint64_t inputTime,
                        uint64_t inputPosition, uint64_t outputTime, uint64_t outputPosition) = 0;

protected:
    ~MSoundRenderer() = default;
};

struct CDirectMonitorSetting
{
    uint8_t fOn{0};
    float fPan{0.0f};
    uint32_t fOutputPair{0};
    float fGainDB{0.0f};

    CDirectMonitorSetting() = default;
    CDirectMonitorSetting(uint8_t on, float pan, uint32_t outputPair, float gainDB)
        : fOn(on), fPan(pan), fOutputPair(outputPair), fGainDB(gainDB)
    {}
    bool operator==(const CDirectMonitorSetting& other) const
    {
        return fOn == other.fOn && fOutputPair == other.fOutputPair && !(fPan < other.fPan || fPan > other.fPan) &&
               !(fGainDB < other.fGainDB || fGainDB > other.fGainDB);
    }
};

struct CSoundDriverSettings
{
    uint32_t fSampleRate{44100};
    uint32_t fBufferSize{1024};
    CPairMask fInputPairs;
    CPairMask fOutputPairs;
    uint32_t fClockSource{0};
    bool fMonitoringOn{false};
    std::vector<CDirectMonitorSetting> fMonitors;

    CSoundDriverSettings() = default;
    CSoundDriverSettings(uint32_t rate, uint32_t bufferSize, CPairMask inputs, CPairMask outputs, uint32_t clockSource,
                         bool monitoringOn, std::vector<CDirectMonitorSetting> monitors)
        : fSampleRate(rate), fBufferSize(bufferSize), fInputPairs(std::move(inputs)), fOutputPairs(std::move(outputs)),
          fClockSource(clockSource), fMonitoringOn(monitoringOn), fMonitors(std::move(monitors))
    {}
    bool operator==(const CSoundDriverSettings&) const = default;
};

struct CRegisteredSoundDriverInfo
{
    std::u16string fKey;
    std::u16string fFamily;
    std::u16string fDeviceName;
    std::u16string fVersion;
    std::u16string fMaker;
    bool fCanPlay{false};
    bool fCanRecord{false};
    bool fFlag3{false};
    bool fFlag4{false};
};

struct COpenSoundDriverInfo
{
    std::vector<uint32_t> fSampleRates{44100};
    std::vector<std::u16string> fInputNames;
    std::vector<std::u16string> fOutputNames;
    std::vector<uint32_t> fBufferSizes{1024};
    std::vector<std::u16string> fClockSources{u"Internal"};
    bool operator==(const COpenSoundDriverInfo&) const = default;
};

class CABCOpenSoundDriver;

// Hardware-control glue of the makers' interfaces; not present in this build.
class IHardwareGlue;
class IHardwareDevice;

class CABCRegisteredSoundDriver
{
public:
    virtual ~CABCRegisteredSoundDriver() = default;
    virtual CABCOpenSoundDriver* OpenWithSettings(const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                                                  IHardwareGlue* glue) = 0;
    virtual CABCOpenSoundDriver* Open(MSoundRenderer* renderer, IHardwareGlue* glue) = 0;
    virtual CRegisteredSoundDriverInfo GetInfo() = 0;
};

class CABCOpenSoundDriver
{
public:
    // Stops the real-time mechanism: no Render call is running or starts afterwards.
    virtual ~CABCOpenSoundDriver() = default;
    virtual CSoundDriverSettings GetSettings() = 0;
    virtual void SetSettings(const CSoundDriverSettings& settings) = 0;
    virtual bool TakeFormatChanged() = 0;
    virtual COpenSoundDriverInfo GetInfo() = 0;
    virtual uint64_t GetInputLatency() = 0;
    virtual uint64_t GetOutputLatency() = 0;
    virtual bool CanMonitorInputs() = 0;
    virtual void GetInputMonitor(uint32_t input, CDirectMonitorSetting& out) = 0;
    virtual void SetInputMonitor(uint32_t input, const CDirectMonitorSetting& setting) = 0;
    virtual bool HasControlPanel() = 0;
    virtual bool HasHardwareControls() = 0;
    virtual IHardwareDevice* GetHardwareDevice() = 0;
    virtual bool ShowControlPanel() = 0;
    // Main-thread housekeeping; throws XNotReady ("audio_driver") when the driver can no
    // longer work.
    virtual void Idle() = 0;
};

// The answers of a driver family without input monitoring, control panel or hardware
// controls, and (unless it says otherwise) without input latency.
class CPlainOpenSoundDriver : public CABCOpenSoundDriver
{
public:
    uint64_t GetInputLatency() override { return 0; }
    bool CanMonitorInputs() override { return false; }
    void GetInputMonitor(uint32_t, CDirectMonitorSetting&) override {}
    void SetInputMonitor(uint32_t, const CDirectMonitorSetting&) override {}
    bool HasControlPanel() override { return false; }
    bool HasHardwareControls() override { return false; }
    IHardwareDevice* GetHardwareDevice() override { return nullptr; }
    bool ShowControlPanel() override { return true; }
};

// Channel buffers in which every enabled pair shares one silent input and one scratch output.
class CScratchBufferSet
{
public:
    CScratchBufferSet(uint32_t frames, const CPairMask& inputs, const CPairMask& outputs);
    uint32_t GetFrameCount() const { return fFrames; }
    const CBufferList& GetInputBuffers() const { return fInputs; }
    const CBufferList& GetOutputBuffers() const { return fOutputs; }
    CPairMask GetInputPairs() const { return MaskOf(fInputs); }
    CPairMask GetOutputPairs() const { return MaskOf(fOutputs); }

private:
    static CPairMask MaskOf(const CBufferList& list);

    uint32_t fFrames;
    std::vector<float> fSilentInput;
    std::vector<float> fScratchOutput;
    CBufferList fInputs;
    CBufferList fOutputs;
};

// The library's clock: milliseconds of a monotonic 32-bit timer that wraps. Tests may replace
// the source to drive time-dependent code.
uint32_t GetMilliseconds();
int64_t GetClockTime();
int64_t ClockUnitsToMicroseconds(int64_t units);
int64_t ClockUnitsToMilliseconds(int64_t units);
int64_t GetClockMicroseconds();
void SleepMilliseconds(uint32_t ms);
// Ticks of 1/60 s, in 64-bit arithmetic so that long uptimes do not overflow.
uint64_t GetTicks();
uint64_t MillisecondsToTicks(uint64_t ms);
uint64_t TicksToMilliseconds(uint64_t ticks);
void SleepTicks(uint64_t ticks);
using TClockSource = uint32_t (*)();
void SetClockSource(TClockSource source); // null restores the system clock

} // namespace NSTrasko
