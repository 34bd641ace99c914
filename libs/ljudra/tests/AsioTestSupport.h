// A simulated ASIO driver whose answers and failures a test sets, registered with the host
// layer under the class "sim", and a fixture that points the driver list at a file of its own.
#pragma once

#include "TestSupport.h"

#include "platform/winaudio/AsioHost.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace NSLjudraTest {

// The defaults describe a driver that opens without trouble. The simulated driver reads these
// values on each call, so a change made while it is open takes effect at the next call that uses
// it.
struct TSimConfig
{
    int32_t fInputs{2};
    int32_t fOutputs{4};
    uint32_t fSampleType{18}; // 32-bit integer, little-endian
    // A granularity of -1 asks for doubling, so these limits give the sizes 64, 128 and so on up
    // to 2048.
    int32_t fMin{64}, fMax{2048}, fPreferred{256}, fGranularity{-1};
    std::vector<double> fRates{44100, 48000};
    double fRate{48000};
    int32_t fInputLatency{64}, fOutputLatency{128};
    // The first clock is marked as the current one. The second has no name, which makes the engine
    // supply one.
    std::vector<NSWinAudio::ASIOClockSource> fClocks{{0, -1, 0, 1, "Internal"}, {1, -1, 0, 0, ""}};
    std::set<std::string> fFailing;     // calls that answer ASE_HWMalfunction
    std::set<int32_t> fFailBufferSizes; // CreateBuffers fails for these sizes
    bool fNullBuffer{false};            // CreateBuffers leaves one pointer null
    bool fInitFails{false};
    bool fHasIdentity{false};
    std::u16string fIdentifier;
    bool fCanMonitor{true};
};

class CSimDriver;

// Lives outside the driver objects, so that the counters and the configuration carry on when the
// engine unloads one driver and loads the next.
struct TSimState
{
    TSimConfig fConfig;
    // Not owned: set and cleared by the driver itself, and null while none is loaded. It changes
    // on a restart, so a test should fetch it again afterwards.
    CSimDriver* fCurrent{nullptr};
    int fLoads{0};
    int fStarts{0};
    int fOutputReady{0};
    int32_t fSelectedClock{-1};
    std::vector<NSWinAudio::ASIOInputMonitor> fMonitors;
};

// One state shared by the tests and the drivers the host creates, since the host's factory has no
// other way to hand a test its driver.
inline TSimState& Sim()
{
    static TSimState state;
    return state;
}

// Plays both ends of the interface. The engine calls the overridden methods, while a test calls
// Switch, SwitchWithTime and Message to act as the hardware. Those go through the callbacks stored
// by CreateBuffers, so they may be used only after it has succeeded.
class CSimDriver final : public NSWinAudio::IASIODriver
{
public:
    CSimDriver()
    {
        Sim().fCurrent = this;
        ++Sim().fLoads;
    }
    ~CSimDriver() override
    {
        // If a newer driver has already taken the place, its pointer must stay.
        if (Sim().fCurrent == this) {
            Sim().fCurrent = nullptr;
        }
    }

    bool Init(void*) override { return !Sim().fConfig.fInitFails; }
    int32_t GetDriverVersion() override { return 7; }
    NSWinAudio::ASIOError Start() override
    {
        if (Fails("Start"))
            return NSWinAudio::ASE_HWMalfunction;
        ++Sim().fStarts;
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError Stop() override { return NSWinAudio::ASE_OK; }
    NSWinAudio::ASIOError GetChannels(int32_t* inputs, int32_t* outputs) override
    {
        *inputs = Config().fInputs;
        *outputs = Config().fOutputs;
        // The values are written even when the call fails, so the engine has to go by the result
        // and not by what it finds in them.
        return Fails("GetChannels") ? NSWinAudio::ASE_NotPresent : NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError GetLatencies(int32_t* input, int32_t* output) override
    {
        *input = Config().fInputLatency;
        *output = Config().fOutputLatency;
        return Fails("GetLatencies") ? NSWinAudio::ASE_NotPresent : NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError GetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                        int32_t* granularity) override
    {
        *minimum = Config().fMin;
        *maximum = Config().fMax;
        *preferred = Config().fPreferred;
        *granularity = Config().fGranularity;
        return Fails("GetBufferSize") ? NSWinAudio::ASE_NotPresent : NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError CanSampleRate(double rate) override
    {
        for (double r : Config().fRates) {
            if (r == rate)
                return NSWinAudio::ASE_OK;
        }
        return NSWinAudio::ASE_NoClock;
    }
    NSWinAudio::ASIOError GetSampleRate(double* rate) override
    {
        *rate = Config().fRate;
        return Fails("GetSampleRate") ? NSWinAudio::ASE_HWMalfunction : NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError SetSampleRate(double rate) override
    {
        // A refused rate leaves the current one as it was. An accepted one is kept in the shared
        // configuration and so survives a reload.
        if (Fails("SetSampleRate") || CanSampleRate(rate) != NSWinAudio::ASE_OK) {
            return NSWinAudio::ASE_HWMalfunction;
        }
        Config().fRate = rate;
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError GetClockSources(NSWinAudio::ASIOClockSource* sources, int32_t* count) override
    {
        // Copies no more entries than the caller has room for, but reports the full number below.
        const int32_t n = std::min<int32_t>(*count, static_cast<int32_t>(Config().fClocks.size()));
        for (int32_t i = 0; i < n; ++i) {
            sources[i] = Config().fClocks[i];
        }
        *count = static_cast<int32_t>(Config().fClocks.size());
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError SetClockSource(int32_t index) override
    {
        Sim().fSelectedClock = index;
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError GetSamplePosition(NSWinAudio::ASIOSamples* position,
                                            NSWinAudio::ASIOTimeStamp* stamp) override
    {
        *position = {0, 1000};
        *stamp = {1, 0};
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError GetChannelInfo(NSWinAudio::ASIOChannelInfo* info) override
    {
        info->type = Config().fSampleType;
        // Channels count from 0 and names from 1, so input channel 0 becomes "In 1".
        std::snprintf(info->name, sizeof(info->name), "%s %d", info->isInput ? "In" : "Out", info->channel + 1);
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError CreateBuffers(NSWinAudio::ASIOBufferInfo* infos, int32_t count, int32_t frames,
                                        const NSWinAudio::ASIOCallbacks* callbacks) override
    {
        if (Fails("CreateBuffers") || Config().fFailBufferSizes.count(frames) != 0) {
            return NSWinAudio::ASE_InvalidMode;
        }
        // Copied, so the caller's structure need not outlive this call.
        fCallbacks = *callbacks;
        fFrames = frames;
        fInfos.assign(infos, infos + count);
        // Two blocks per channel: slot 2 uses blocks 4 and 5 for its halves. The filling of 0x55
        // is not silence, so zeros found later were written by the engine. The vector is not
        // resized until the next CreateBuffers, which keeps the pointers handed out below valid.
        fMemory.assign(static_cast<size_t>(count) * 2, std::vector<int32_t>(static_cast<size_t>(frames), 0x55));
        for (int32_t i = 0; i < count; ++i) {
            infos[i].buffers[0] = fMemory[i * 2].data();
            infos[i].buffers[1] = fMemory[i * 2 + 1].data();
        }
        // Only the last channel's second half is missing, so checking just the first pointer would
        // not find it.
        if (Config().fNullBuffer && count > 0) {
            infos[count - 1].buffers[1] = nullptr;
        }
        // Stored again, because the copy made above lacks the buffer pointers.
        fInfos.assign(infos, infos + count);
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError DisposeBuffers() override
    {
        // The sample memory is kept, so Buffer can still be read after the engine has disposed of
        // its buffers.
        fInfos.clear();
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError ControlPanel() override
    {
        // The hook runs while the engine is still inside its ControlPanel call, as changes made by
        // a user would.
        if (fOnPanel)
            fOnPanel();
        return NSWinAudio::ASE_OK;
    }
    NSWinAudio::ASIOError Future(int32_t selector, void* options) override
    {
        if (selector == NSWinAudio::kAsioCanInputMonitor) {
            *static_cast<int64_t*>(options) = Config().fCanMonitor ? 1 : 0;
            // Future reports success with ASE_SUCCESS, not with the ASE_OK that other calls use.
            return NSWinAudio::ASE_SUCCESS;
        }
        // When monitoring is off, the request falls through to the error below and is not
        // recorded.
        if (selector == NSWinAudio::kAsioSetInputMonitor && Config().fCanMonitor) {
            Sim().fMonitors.push_back(*static_cast<NSWinAudio::ASIOInputMonitor*>(options));
            return NSWinAudio::ASE_SUCCESS;
        }
        return NSWinAudio::ASE_InvalidParameter;
    }
    NSWinAudio::ASIOError OutputReady() override
    {
        ++Sim().fOutputReady;
        return NSWinAudio::ASE_OK;
    }
    bool GetDeviceIdentifier(int32_t* result, std::u16string* identifier) override
    {
        // False means that the driver has no identity at all. That differs from an empty
        // identifier, which says that no device is present.
        if (!Config().fHasIdentity)
            return false;
        *result = 0;
        *identifier = Config().fIdentifier;
        return true;
    }

    // The driver's side of one buffer period.
    void Switch(int32_t half) { fCallbacks.bufferSwitch(half, 0); }
    void SwitchWithTime(int32_t half, double rate)
    {
        NSWinAudio::ASIOTimeInfo info{};
        info.sampleRate = rate;
        // Only the rate is marked valid; the other fields stay zero.
        info.flags = NSWinAudio::kSampleRateValid;
        fCallbacks.bufferSwitchTimeInfo(&info, half, 0);
    }
    int32_t Message(int32_t selector, int32_t value)
    {
        return fCallbacks.asioMessage(selector, value, nullptr, nullptr);
    }
    // Samples of buffer info `slot`, half `half`.
    const std::vector<int32_t>& Buffer(size_t slot, int half) const { return fMemory[slot * 2 + half]; }
    const std::vector<NSWinAudio::ASIOBufferInfo>& Infos() const { return fInfos; }
    int32_t Frames() const { return fFrames; }

    std::function<void()> fOnPanel;

private:
    static TSimConfig& Config() { return Sim().fConfig; }
    // The name must match the text used in the method exactly. One that no method asks for has no
    // effect.
    static bool Fails(const char* call) { return Config().fFailing.count(call) != 0; }

    NSWinAudio::ASIOCallbacks fCallbacks{};
    int32_t fFrames{0};
    std::vector<NSWinAudio::ASIOBufferInfo> fInfos;
    std::vector<std::vector<int32_t>> fMemory;
};

// Points the driver list at a file of this test's own (never the user's) and registers "sim".
class CAsioFixture : public CLjudraFixture
{
protected:
    // Derived fixtures call this before they register drivers, since the list file, the variable
    // that leads to it and the "sim" class must be in place by then.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CLjudraFixture::SetUp());
        const char* tmp = std::getenv("TMPDIR");
        // The results of creating the directories are ignored, because they usually remain from an
        // earlier test: the clean-up removes only the list file.
        fConfigHome = std::string(tmp != nullptr ? tmp : "/tmp") + "/asio-config";
        ::mkdir(fConfigHome.c_str(), 0700);
        ::mkdir((fConfigHome + "/tavorin").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", fConfigHome.c_str(), 1);
        WriteList("ASIO Sim = sim\nASIO Tavorin Output = builtin\n");
        // Clears what the test before left in the shared state.
        Sim() = TSimState();
        NSWinAudio::RegisterASIODriverClass("sim", [] { return std::make_unique<CSimDriver>(); });
    }
    void TearDown() override
    {
        NSWinAudio::UnregisterASIODriverClass("sim");
        std::remove((fConfigHome + "/tavorin/asio-drivers").c_str());
        CLjudraFixture::TearDown();
    }
    void WriteList(const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file before anything reads it. Earlier content is replaced.
        std::ofstream(fConfigHome + "/tavorin/asio-drivers", std::ios::binary) << text;
    }

    std::string fConfigHome;
};

} // namespace NSLjudraTest
