// One opened ASIO driver: its buffer set, its configuration, and the real-time path from the
// driver's buffer switch through sample conversion to the renderer and back. Only one engine
// runs at a time: the host layer has one current driver and the callbacks find the engine
// through one process-wide pointer.
#pragma once

#include "libs/ljudra/AsioHostLayer.h"
#include "libs/ljudra/SoundDriver.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace NSTrasko {

class CASIOEngine;

// A lock the control thread may hold across calls and the driver's thread only tries.
class CEngineLock
{
public:
    // The exchange returns the flag's earlier value, so the call succeeds just when the lock was
    // free. Acquire here pairs with the release in Unlock, so the winner sees what the last holder
    // wrote. The lock is not recursive: a second TryLock by its holder fails.
    bool TryLock() { return !fHeld.exchange(true, std::memory_order_acquire); }
    void Lock();
    void Unlock() { fHeld.store(false, std::memory_order_release); }

private:
    std::atomic<bool> fHeld{true}; // created owned by the constructing thread
};

// Holds the converted sample buffers of one configuration next to the driver's own buffer records.
// Copying is deleted because fOwned is the sole owner of its sample arrays.
class CASIOBufferSet
{
public:
    CASIOBufferSet(CASIOEngine& engine, int32_t frames, const CPairMask& inputPairs, const CPairMask& outputPairs);
    ~CASIOBufferSet();
    CASIOBufferSet(const CASIOBufferSet&) = delete;
    CASIOBufferSet& operator=(const CASIOBufferSet&) = delete;

    // half is the ASIO double-buffer index, 0 or 1, and picks one of the two driver buffers each
    // channel has.
    void ConvertInputs(uint32_t half, uint32_t frames);
    void ConvertOutputs(uint32_t half, uint32_t frames);
    void PrefillOutputs();
    // Silence into one half of every enabled output (a period that was not rendered).
    void SilenceOutputs(uint32_t half);
    // Because this is noexcept, an exception leaving it would end the process, so failures have to
    // be absorbed inside.
    void Release() noexcept;

    uint16_t InputSlot(uint32_t channel) const;
    uint16_t OutputOrdinal(uint32_t channel) const;
    int32_t GetFrameCount() const { return fFrames; }
    const CBufferList& InputBuffers() const { return fInputs; }
    const CBufferList& OutputBuffers() const { return fOutputs; }

private:
    int32_t fFrames;
    std::vector<float> fSilence;
    std::vector<std::unique_ptr<float[]>> fOwned;
    CBufferList fInputs;
    CBufferList fOutputs;
    std::vector<NSWinAudio::ASIOBufferInfo> fInfos;
    std::vector<uint16_t> fInputSlots;
    std::vector<uint16_t> fOutputSlots;
    std::vector<uint32_t> fInputTypes;
    std::vector<uint32_t> fOutputTypes;
    bool fReleased{false};
};

class CASIOEngine
{
public:
    CASIOEngine(std::u16string driverName, MSoundRenderer* renderer, bool hardwareControl);
    CASIOEngine(std::u16string driverName, const CSoundDriverSettings& settings, MSoundRenderer* renderer,
                bool hardwareControl);
    ~CASIOEngine();
    CASIOEngine(const CASIOEngine&) = delete;
    CASIOEngine& operator=(const CASIOEngine&) = delete;

    // Control thread.
    void Configure(uint32_t bufferSize, CPairMask inputPairs, CPairMask outputPairs, bool start);
    void ApplySettings(const CSoundDriverSettings& settings);
    void SetSettings(const CSoundDriverSettings& settings);
    void Reopen(const CPairMask& inputPairs, const CPairMask& outputPairs);
    void Restart();
    bool ShowControlPanel();
    void Idle();
    CSoundDriverSettings GetSettings() const;
    bool CanMonitorInputs();
    void SetInputMonitor(uint32_t channel, const CDirectMonitorSetting& record);
    CDirectMonitorSetting GetInputMonitor(uint32_t channel) const;
    void Start();
    void Stop() noexcept;
    void StopQuietly() noexcept;
    // Reads and clears the flag in one atomic step. A change is reported to one caller only, and
    // one raised just after the exchange stays set for the next call.
    bool TakeFormatChanged() { return fFormatChanged.exchange(false); }

    // Driver thread.
    void ProcessBuffer(uint32_t half, uint64_t systemTimeNs, int64_t samplePosition);
    void BufferSwitch(int32_t half, int32_t directProcess);
    NSWinAudio::ASIOTimeInfo* BufferSwitchTimeInfo(NSWinAudio::ASIOTimeInfo* info, int32_t half, int32_t directProcess);
    void SetCurrentSampleRate(uint32_t rate);
    int32_t HandleMessage(int32_t selector, int32_t value, void* message, double* options);

    // Returns a reference to a member, so a pointer to the table is valid only while this engine
    // lives. The deleted copy operations also rule out moves, which keeps its address fixed.
    const NSWinAudio::ASIOCallbacks& Callbacks() const { return fCallbacks; }
    uint32_t GetSampleRate() const { return fSampleRate.load(); }
    // Unlike the sample rate above, this is a plain field. Reading it on one thread while another
    // changes it would be a data race.
    uint32_t GetBufferSize() const { return fBufferSize; }
    // This and the other list getters return references to the engine's own vectors. Take a copy
    // if the data must outlast the engine or a change of its configuration.
    const std::vector<uint32_t>& GetSampleRates() const { return fSampleRates; }
    const std::vector<uint32_t>& GetBufferSizes() const { return fBufferSizes; }
    const std::vector<std::u16string>& GetInputNames() const { return fInputNames; }
    const std::vector<std::u16string>& GetOutputNames() const { return fOutputNames; }
    const std::vector<NSWinAudio::ASIOClockSource>& GetClockSources() const { return fClockSources; }
    int32_t GetInputLatency() const { return fInputLatency; }
    int32_t GetOutputLatency() const { return fOutputLatency; }
    // Counts the channels of disabled pairs too: a mask of four pairs with one enabled gives 8.
    uint32_t GetInputChannelCount() const { return static_cast<uint32_t>(fInputPairs.size() * 2); }
    const std::string& GetDeviceIdentifier() const { return fDeviceIdentifier; }
    bool IsFailed() const { return fFailed.load(); }
    // The engine lock, as the driver's callbacks see it.
    CEngineLock& Lock() { return fLock; }

    static uint32_t GetStartGeneration();
    static CASIOEngine* GetCurrentEngine();

private:
    template <typename Work>
    void SwitchBuffer(uint32_t which, Work work);
    void Init();

    NSWinAudio::ASIOCallbacks fCallbacks{};
    std::u16string fDriverName;
    MSoundRenderer* fRenderer;
    // Members are destroyed in reverse order of declaration, so the buffer set goes before
    // fCallbacks, the table its driver buffers were created with. Keep it declared after
    // fCallbacks.
    std::unique_ptr<CASIOBufferSet> fBufferSet;
    CEngineLock fLock;
    // Starts true because fLock is constructed already held, so flag and lock agree from the
    // beginning.
    bool fControlHoldsLock{true};
    // The atomics from here to fSampleRate can be set on one thread and read on another without
    // fLock. The plain members after them have no such protection of their own.
    std::atomic<bool> fResetRequested{false};
    std::atomic<bool> fOutputReadyPending{false};
    std::atomic<bool> fFailed{false};
    std::atomic<bool> fFormatChanged{false};
    std::atomic<uint32_t> fDriverSampleRate{0};
    // Kept apart from fDriverSampleRate; GetSampleRate reports this one.
    std::atomic<uint32_t> fSampleRate{0};
    uint32_t fBufferSize{0};
    std::vector<uint32_t> fBufferSizes;
    std::vector<uint32_t> fSampleRates;
    std::vector<std::u16string> fInputNames;
    CPairMask fInputPairs;
    std::vector<std::u16string> fOutputNames;
    CPairMask fOutputPairs;
    int32_t fInputLatency{0};
    int32_t fOutputLatency{0};
    std::vector<NSWinAudio::ASIOClockSource> fClockSources;
    bool fMonitoringOn{false};
    std::vector<CDirectMonitorSetting> fInputMonitors;
    uint32_t fLastRatePoll{0};
    bool fRatePolled{false};
    bool fHardwareControl;
    std::string fDeviceIdentifier;
};

} // namespace NSTrasko
